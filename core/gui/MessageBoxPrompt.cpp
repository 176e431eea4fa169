#include "MessageBoxPrompt.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolTip>
#include <QWidget>

namespace zb {
namespace {
QMessageBox::StandardButton toStandard(int code) {
    switch (code) {
    case IdYes:
        return QMessageBox::Yes;
    case IdNo:
        return QMessageBox::No;
    case IdCancel:
        return QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

int fromStandard(int button) {
    switch (button) {
    case QMessageBox::Yes:
        return IdYes;
    case QMessageBox::No:
        return IdNo;
    case QMessageBox::Cancel:
        return IdCancel;
    default:
        return IdOk;
    }
}

// A message box is at least as wide as its caption: the window manager draws the caption in a
// bold title font beside the window's icon and its buttons, and a box sized to a short message
// alone cuts it ("ZEMBRAKO ... ervisi - Bilgi"). Qt's own allowance for the title is too small
// for that, so the box's layout gets a row of that width.
void leaveRoomForTitle(QMessageBox &box) {
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid || box.windowTitle().isEmpty())
        return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // A title bar's buttons are about as wide as the bar is high. The caption may be centred on
    // the whole bar, so the room of the three buttons is kept on both sides of it.
    const int bar = metrics.height() + 8;
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 6 * bar;
    const QMargins margins = grid->contentsMargins();
    grid->addItem(
        new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, qMax(1, grid->columnCount()));
}

QMessageBox::Icon toIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}
} // namespace

QString MessageBoxPrompt::buttonText(int code) const {
    QString text;
    switch (code) {
    case IdYes:
        text = QStringLiteral("&Evet");
        break;
    case IdNo:
        text = QStringLiteral("&Hayır");
        break;
    case IdCancel:
        text = QStringLiteral("İptal");
        break;
    default:
        text = QStringLiteral("Tamam");
        break;
    }
    if (m_translate) {
        // Translate without the accelerator mark, then put it back in front.
        const bool accel = text.startsWith(u'&');
        text = m_translate(text);
        if (accel && !text.contains(u'&'))
            text.prepend(u'&');
    }
    return text;
}

int MessageBoxPrompt::ask(const PromptRequest &request) {
    if (request.balloon) {
        if (auto *w = qobject_cast<QWidget *>(request.anchor)) {
            const QPoint at = w->mapToGlobal(QPoint(w->width() / 2, w->height()));
            QToolTip::showText(at,
                               QStringLiteral("<b>%1</b><br>%2")
                                   .arg(request.caption.toHtmlEscaped(), request.text.toHtmlEscaped()),
                               w, QRect(), request.balloonMs);
        }
        return IdOk;
    }
    if (request.modeless) {
        // Stays until closed; the program (its scheduler included) goes on meanwhile.
        auto *box =
            new QMessageBox(toIcon(request.icon), request.caption, request.text, QMessageBox::NoButton);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setTextFormat(Qt::PlainText);
        box->setModal(false);
        box->addButton(QMessageBox::Ok)->setText(buttonText(IdOk));
        leaveRoomForTitle(*box);
        box->show();
        return IdOk;
    }
    QMessageBox box(toIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // The buttons speak the program's language, as the system's own boxes did on Turkish Windows.
    for (int code : request.buttons) {
        QPushButton *button = box.addButton(toStandard(code));
        button->setText(buttonText(code));
    }
    box.setDefaultButton(toStandard(request.defaultButton));
    if (request.buttons.contains(IdCancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (request.buttons.contains(IdNo))
        box.setEscapeButton(QMessageBox::No);
    leaveRoomForTitle(box);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (!clicked)
        return request.buttons.contains(IdCancel) ? IdCancel : request.defaultButton;
    return fromStandard(box.standardButton(clicked));
}

std::optional<QString> MessageBoxPrompt::askText(const TextPromptRequest &request) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(request.caption);
    dialog.setLabelText(request.label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(request.text);
    if (request.maxLength > 0) {
        if (auto *edit = dialog.findChild<QLineEdit *>())
            edit->setMaxLength(request.maxLength);
    }
    dialog.setOkButtonText(buttonText(IdOk));
    dialog.setCancelButtonText(buttonText(IdCancel));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace zb
