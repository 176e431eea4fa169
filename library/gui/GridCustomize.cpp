/*
 * A dialog for choosing which grid columns are shown, their order, and each column's font and
 * background colour, plus the fixed-column count. It works on m_work, a copy of the columns, so
 * the caller's list changes only if it reads the result after an accepted dialog. The list rows
 * mirror m_work: each row keeps its field name in Qt::UserRole, and takeItems copies names and
 * check marks back into the column at the same index. Moving a row swaps the matching columns
 * first, which keeps the two in step. OK refuses to close while no column is checked.
 */
#include "GridCustomize.h"

#include "Prompt.h"
#include "SilentAbort.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace zb {

// These class-wide hooks replace the standard font and colour dialogs when set. An empty optional
// means nothing was chosen.
TCustomizeForm::FontChooser TCustomizeForm::fontChooser;
TCustomizeForm::ColorChooser TCustomizeForm::colorChooser;

TCustomizeForm::TCustomizeForm(const QList<TColumn> &columns, const QStringList &titles, int fixedCols,
                               TZbGenelCmp *genel, QWidget *parent)
    : QDialog(parent), m_genel(genel), m_work(columns) {
    setObjectName(QStringLiteral("TCustomizeForm"));
    setWindowTitle(QStringLiteral("Tablo Özelleştirme"));
    resize(432, 477);

    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    const auto button = [this](const char *name, const QString &text) {
        auto *b = new TsBitBtnZB(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        return b;
    };
    BitBtn1 = button("BitBtn1", QStringLiteral("Tamam"));
    BitBtn2 = button("BitBtn2", QStringLiteral("Vazgeç"));
    BitBtn3 = button("BitBtn3", QStringLiteral("Yukarı"));
    BitBtn4 = button("BitBtn4", QStringLiteral("Aşağı"));
    BitBtn5 = button("BitBtn5", QStringLiteral("Font"));
    BitBtn6 = button("BitBtn6", QStringLiteral("Renk"));
    BitBtn1->setDefault(true);
    // The move, font and colour buttons stay disabled until a row is selected; itemClick turns
    // them on.
    for (TsBitBtnZB *b : {BitBtn3, BitBtn4, BitBtn5, BitBtn6})
        b->setEnabled(false);
    auto *Label1 = new QLabel(QStringLiteral("Sabit Sütun Sayısı"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    RxCalcEdit1 = new QSpinBox(this);
    RxCalcEdit1->setObjectName(QStringLiteral("RxCalcEdit1"));
    RxCalcEdit1->setRange(0, 999);
    CheckBox1 = new QCheckBox(QStringLiteral("Hepsini Kaldır"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The box starts checked with the text "Hepsini Kaldır", so the first click unchecks every
    // row.
    CheckBox1->setChecked(true);
    auto *StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto *panel0 = new QLabel(QStringLiteral("Toplam Sütun Sayısı : "), StatusBar1);
    panel0->setObjectName(QStringLiteral("StatusPanel0"));
    m_countLabel = new QLabel(StatusBar1);
    m_countLabel->setObjectName(QStringLiteral("StatusPanel1"));
    StatusBar1->addWidget(panel0);
    StatusBar1->addWidget(m_countLabel);

    auto *side = new QVBoxLayout;
    for (TsBitBtnZB *b : {BitBtn3, BitBtn4, BitBtn5, BitBtn6})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(Label1);
    side->addWidget(RxCalcEdit1);
    side->addStretch();
    side->addWidget(BitBtn1);
    side->addWidget(BitBtn2);
    auto *left = new QVBoxLayout;
    left->addWidget(CheckBox1);
    left->addWidget(CheckListBox1);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(side);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(body);
    outer->addWidget(StatusBar1);

    connect(CheckListBox1, &QListWidget::currentRowChanged, this, &TCustomizeForm::itemClick);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { move(-1); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { move(1); });
    connect(BitBtn5, &QPushButton::clicked, this, &TCustomizeForm::fontClick);
    connect(BitBtn6, &QPushButton::clicked, this, &TCustomizeForm::colorClick);
    connect(CheckBox1, &QCheckBox::clicked, this, &TCustomizeForm::checkAllClick);
    // okClick throws SilentAbort when no column is checked, which is why it runs through
    // runGuarded.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { runGuarded([this] { okClick(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    if (m_genel)
        m_genel->ControlDilYukle(this);
    fill(titles, fixedCols);
}

int TCustomizeForm::FixedCols() const {
    return RxCalcEdit1->value();
}

void TCustomizeForm::fill(const QStringList &titles, int fixedCols) {
    CheckListBox1->clear();
    for (int i = 0; i < m_work.size(); ++i) {
        const TColumn &c = m_work[i];
        // titles.value gives an empty title when there are fewer titles than columns. Example: the
        // title "Ad" and field AD show as "Ad-AD".
        const QString title = titles.value(i);
        auto *item = new QListWidgetItem(title + u'-' + c.FieldName, CheckListBox1);
        // The field name travels with the item, so a title holding "-" cannot change it.
        item->setData(Qt::UserRole, c.FieldName);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.Visible ? Qt::Checked : Qt::Unchecked);
    }
    m_countLabel->setText(QString::number(m_work.size()));
    RxCalcEdit1->setValue(fixedCols);
}

void TCustomizeForm::itemClick() {
    // currentRow is -1 when the list is emptied or nothing is selected, which disables the four
    // buttons again.
    const bool selected = CheckListBox1->currentRow() >= 0;
    for (TsBitBtnZB *b : {BitBtn3, BitBtn4, BitBtn5, BitBtn6})
        b->setEnabled(selected);
}

void TCustomizeForm::takeItems() {
    // Rows and columns are paired by index up to the shorter of the two lists. This matches only
    // because move swaps both sides.
    for (int j = 0; j < CheckListBox1->count() && j < m_work.size(); ++j) {
        const QListWidgetItem *item = CheckListBox1->item(j);
        m_work[j].FieldName = item->data(Qt::UserRole).toString();
        m_work[j].Visible = item->checkState() == Qt::Checked;
    }
}

void TCustomizeForm::move(int delta) {
    const int i = CheckListBox1->currentRow();
    const int to = i + delta;
    // A delta of -1 moves up and +1 moves down; a move past either end is ignored.
    if (i < 0 || to < 0 || to >= CheckListBox1->count() || to >= m_work.size())
        return;
    // The whole look of the column travels with it; its field and check mark come from the list.
    std::swap(m_work[i], m_work[to]);
    // Example: with rows A, B, C and B current, a delta of -1 swaps columns 0 and 1 and puts B's
    // item at row 0, and row 0 becomes current.
    QListWidgetItem *item = CheckListBox1->takeItem(i);
    CheckListBox1->insertItem(to, item);
    CheckListBox1->setCurrentRow(to);
    CheckListBox1->setFocus();
    takeItems();
}

void TCustomizeForm::fontClick() {
    const int i = CheckListBox1->currentRow();
    if (i < 0 || i >= m_work.size())
        return;
    std::optional<QFont> font;
    if (fontChooser) {
        font = fontChooser(m_work[i].Font, this);
    } else {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, m_work[i].Font, this);
        if (ok)
            font = chosen;
    }
    // A cancelled choice leaves the column's font unchanged.
    if (font)
        m_work[i].Font = *font;
}

void TCustomizeForm::colorClick() {
    const int i = CheckListBox1->currentRow();
    if (i < 0 || i >= m_work.size())
        return;
    std::optional<QColor> colour;
    // The column's colour is converted to a QColor for the dialog and converted back when a colour
    // is chosen.
    const QColor start = colorFromWin(m_work[i].Color);
    if (colorChooser) {
        colour = colorChooser(start, this);
    } else {
        const QColor chosen = QColorDialog::getColor(start, this);
        // An invalid colour means the dialog was cancelled.
        if (chosen.isValid())
            colour = chosen;
    }
    if (colour)
        m_work[i].Color = winFromColor(*colour);
}

void TCustomizeForm::checkAllClick() {
    const bool on = CheckBox1->isChecked();
    // The text names what the next click will do.
    CheckBox1->setText(on ? QStringLiteral("Hepsini Kaldır") : QStringLiteral("Hepsini İşaretle"));
    for (int j = 0; j < CheckListBox1->count(); ++j)
        CheckListBox1->item(j)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TCustomizeForm::okClick() {
    // The check marks are taken into m_work first, so the test below sees the user's choices.
    takeItems();
    bool any = false;
    for (const TColumn &c : m_work)
        any = any || c.Visible;
    if (!any) {
        PromptRequest request;
        request.caption = QStringLiteral("Bilgi");
        request.text = QStringLiteral("En az bir tane alan seçmelisiniz");
        request.icon = PromptIcon::Information;
        if (m_genel)
            m_genel->prompt().ask(request);
        else
            ShowComponentMessage(request.text, CheckListBox1);
        // Throwing here means accept is never reached, so the dialog stays open for another
        // choice.
        throw SilentAbort();
    }
    accept();
}

} // namespace zb
