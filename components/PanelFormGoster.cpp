// The panel dialog lives in the components library rather than beside the general component in
// core/gui: it carries a TZBFormHeader, and core/gui stays free of any dependency on the components.
#include "PanelFormGoster.h"

#include "FormHeader.h"
#include "Prompt.h"
#include "ZbGenel.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace zb {
namespace {

// Where the panel sat in its parent's layout, so that it can go back to the same place.
struct LayoutSlot {
    QPointer<QLayout> layout;
    int index = -1;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    int stretch = 0;
    Qt::Alignment alignment;

    void remember(QWidget *panel) {
        QWidget *parent = panel->parentWidget();
        if (!parent || !parent->layout())
            return;
        QLayout *l = parent->layout();
        index = l->indexOf(panel);
        if (index < 0)
            return;
        layout = l;
        alignment = l->itemAt(index)->alignment();
        if (auto *grid = qobject_cast<QGridLayout *>(l))
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        else if (auto *box = qobject_cast<QBoxLayout *>(l))
            stretch = box->stretch(index);
    }

    void restore(QWidget *panel) const {
        if (!layout || layout->indexOf(panel) >= 0)
            return;
        if (auto *grid = qobject_cast<QGridLayout *>(layout.data()))
            grid->addWidget(panel, row, column, rowSpan, columnSpan, alignment);
        else if (auto *box = qobject_cast<QBoxLayout *>(layout.data()))
            box->insertWidget(qMin(index, box->count()), panel, stretch, alignment);
        else
            layout->addWidget(panel);
    }
};

// The temporary window. Whatever ends it - the modal loop finishing, an error on the way, or the
// window being deleted while it is shown - its destructor hands the panel back first, so a panel
// never dies with a window that was only lent to it.
class PanelHostDialog : public QDialog {
public:
    PanelHostDialog(QWidget *panel, const QString &caption, const QString &title)
        : QDialog(nullptr,
                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          m_panel(panel), m_parent(panel->parentWidget()), m_hadParent(panel->parentWidget() != nullptr),
          m_geometry(panel->geometry()) {
        setObjectName(QStringLiteral("PanelForm"));
        setWindowTitle(caption);
        setSizeGripEnabled(false);

        m_header = new TZBFormHeader(this);
        m_header->setObjectName(QStringLiteral("ZBFormHeader"));
        m_header->setTitle(title);
        m_header->setFixedHeight(m_header->height());

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_header);

        m_slot.remember(panel);
        const QSize size = m_geometry.size();
        panel->setParent(this);
        layout->addWidget(panel, 1);
        panel->show();

        // Esc and the close box both end the dialog with reject(), the Cancel result.
        resize(size.width() + 5, m_header->height() + size.height() + 10);
        QScreen *screen = m_parent ? m_parent->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            move(screen->availableGeometry().center() - rect().center());
    }

    ~PanelHostDialog() override { giveBack(); }

    void giveBack() {
        if (!m_panel || m_panel->parentWidget() != this)
            return;
        // The panel's own form is gone: the panel goes with this window, as it would have gone
        // with its form.
        if (m_hadParent && !m_parent)
            return;
        m_panel->hide();
        m_panel->setParent(m_parent);
        m_panel->setGeometry(m_geometry);
        m_slot.restore(m_panel);
    }

private:
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_parent;
    bool m_hadParent;
    QRect m_geometry;
    LayoutSlot m_slot;
    TZBFormHeader *m_header = nullptr;
};

} // namespace

int PanelFormGoster(TZbGenelCmp &genel, QWidget *panel, const QString &title) {
    if (!panel)
        return IdCancel;
    // The dialog's caption is the caption of the main form, the component's owner.
    QString caption = TZbGenelCmp::applicationTitle();
    if (auto *owner = qobject_cast<QWidget *>(genel.parent()))
        caption = owner->windowTitle();

    QPointer<QWidget> lent(panel);
    QPointer<QWidget> form(panel->window());
    int result = IdCancel;
    {
        QPointer<PanelHostDialog> dialog = new PanelHostDialog(panel, caption, title);
        // Deletes the dialog (which gives the panel back) on every way out of this block.
        struct Release {
            QPointer<PanelHostDialog> &d;
            ~Release() { delete d.data(); }
        } release{dialog};
        const int code = dialog->exec();
        // A deleted dialog, or one that could not be shown, counts as cancelled.
        if (dialog && code > QDialog::Rejected)
            result = code;
    }
    if (lent)
        genel.ThemeControlRefresh(lent->window());
    else if (form)
        genel.ThemeControlRefresh(form);
    return result;
}

} // namespace zb
