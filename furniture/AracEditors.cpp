/*
 * Builds the two dialogs of the tools-menu editor over one ToolMenuEntries: a list dialog that
 * shows the fixed entries (Sabitler) and then the user entries (Tanimlar), and an entry dialog it
 * opens modally to add or edit one entry. Because fixed entries come first, a list row maps to a
 * Tanimlar index by subtracting Sabitler.count(). The entry dialog reads the list's current row
 * when first shown and writes straight into the entries on "Tamam". The list dialog then refills
 * itself from the entries, so the list and the entries stay in the same order.
 */
#include "AracEditors.h"

#include "AracRecords.h"
#include "FormHeader.h"
#include "ShortcutText.h"
#include "ZbButtons.h"
#include "ZbDBEdits.h"
#include "ZbGenel.h"

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace zb {

namespace {
// autoDefault is turned off so that pressing Enter in a field of the dialog does not press one of
// these buttons.
TsBitBtnZB *button(QWidget *parent, const char *name, const QString &text, QStyle::StandardPixmap icon) {
    auto *b = new TsBitBtnZB(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoDefault(false);
    return b;
}

// The caption of the application's main window, which the editors take.
QString mainCaption(const QWidget *self) {
    // Walks up the parents to the top-level window and takes its title only when that title is not
    // empty; for example, an editor under a window titled "X" gets "X".
    for (QWidget *w = self->parentWidget(); w; w = w->parentWidget())
        if (!w->parentWidget() && !w->windowTitle().isEmpty())
            return w->windowTitle();
    // Without a titled parent, the first top-level QMainWindow that has a title is used, and
    // failing that the application name.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow") && !w->windowTitle().isEmpty())
            return w->windowTitle();
    return QApplication::applicationName();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// TK_ZbAracMenuF

TK_ZbAracMenuF::TK_ZbAracMenuF(ToolMenuEntries *araclar, QWidget *parent)
    : QDialog(parent), m_araclar(araclar) {
    setObjectName(QStringLiteral("K_ZbAracMenuF"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    // SetFixedSize sizes the dialog to its layout's hint, so the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);
    ZBFormHeader1 = new TZBFormHeader(this, QStringLiteral("Araçlar Menüsünü Düzenle"));
    ZBFormHeader1->setObjectName(QStringLiteral("ZBFormHeader1"));
    setUpFormHeader(ZBFormHeader1, 30, QStringLiteral("Tahoma"), Qt::white);
    root->addWidget(ZBFormHeader1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    auto *left = new QVBoxLayout;
    Label1 = new QLabel(QStringLiteral("Araçlar Menüsü Elemanları"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMinimumSize(280, 220);
    left->addWidget(Label1);
    left->addWidget(ListBox1);
    body->addLayout(left, 1);
    auto *buttons = new QVBoxLayout;
    BtnEkle = button(this, "BtnEkle", QStringLiteral("Ekle"), QStyle::SP_FileDialogNewFolder);
    BtnKaldir = button(this, "BtnKaldir", QStringLiteral("Kaldır"), QStyle::SP_TrashIcon);
    BtnDuzenle = button(this, "BtnDuzenle", QStringLiteral("Düzenle"), QStyle::SP_FileDialogDetailedView);
    BtnKapat = button(this, "BtnKapat", QStringLiteral("Kapat"), QStyle::SP_DialogCloseButton);
    // The spacing equals the label's height, so the first button lines up with the top of the list
    // rather than with the label.
    buttons->addSpacing(Label1->sizeHint().height());
    buttons->addWidget(BtnEkle);
    buttons->addWidget(BtnKaldir);
    buttons->addWidget(BtnDuzenle);
    buttons->addStretch();
    buttons->addWidget(BtnKapat);
    body->addLayout(buttons);
    root->addLayout(body);

    // Each selection change decides again whether "Kaldır" applies.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { selectionChanged(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this,
            [this] { RunComponentHandler([this] { EkleDuzenle(false); }); });
    connect(BtnKaldir, &QPushButton::clicked, this, [this] { RunComponentHandler([this] { Kaldir(); }); });
    connect(BtnEkle, &QPushButton::clicked, this,
            [this] { RunComponentHandler([this] { EkleDuzenle(true); }); });
    connect(BtnDuzenle, &QPushButton::clicked, this,
            [this] { RunComponentHandler([this] { EkleDuzenle(false); }); });
    connect(BtnKapat, &QPushButton::clicked, this, &QDialog::accept);
    // Stays disabled until selectionChanged finds a user row.
    BtnKaldir->setEnabled(false);
}

// Translates through the entries' general component when there is one; otherwise the text is
// returned as given.
QString TK_ZbAracMenuF::tr_(const QString &text) const {
    return m_araclar && m_araclar->ZbGenel ? m_araclar->ZbGenel->_(text) : text;
}

void TK_ZbAracMenuF::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring from minimized, are skipped, so the language and the
    // list are reloaded only when the program itself shows the dialog.
    if (event->spontaneous())
        return;
    if (m_araclar && m_araclar->ZbGenel)
        m_araclar->ZbGenel->ControlDilYukle(this);
    setWindowTitle(mainCaption(this));
    ListeyiDoldur();
}

void TK_ZbAracMenuF::ListeyiDoldur() {
    ListBox1->clear();
    if (!m_araclar)
        return;
    // Fixed captions are translated, while user captions are shown exactly as typed.
    for (const TAraclarItem &item : m_araclar->Sabitler.items())
        ListBox1->addItem(tr_(item.Caption));
    for (const TAraclarItem &item : m_araclar->Tanimlar.items())
        ListBox1->addItem(item.Caption);
    // clear() leaves no current row, so this call disables "Kaldır" until a row is chosen again.
    selectionChanged();
}

bool TK_ZbAracMenuF::isUserRow(int row) const {
    // For example, with 2 fixed and 3 user entries, rows 2 to 4 are user rows, and rows -1, 0 and
    // 1 are not.
    return m_araclar && row >= m_araclar->Sabitler.count() && row < ListBox1->count();
}

void TK_ZbAracMenuF::selectionChanged() {
    BtnKaldir->setEnabled(isUserRow(ListBox1->currentRow()));
}

void TK_ZbAracMenuF::Kaldir() {
    const int row = ListBox1->currentRow();
    if (row < 0) {
        ShowComponentMessage(tr_(QStringLiteral("Düzenlenecek elemanı seçiniz")), ListBox1);
        return;
    }
    if (!isUserRow(row))
        return; // fixed entries are the host's
    // The translated template has its "%s" replaced by the row's text; this is a plain text
    // replace, not QString::arg.
    const QString question = tr_(QStringLiteral("%s menüsünü silmek istiyor musunuz?"))
                                 .replace(QStringLiteral("%s"), ListBox1->item(row)->text());
    // Falls back to GenelCmp when the entries carry no general component; with neither, nothing is
    // removed.
    TZbGenelCmp *genel = m_araclar->ZbGenel ? m_araclar->ZbGenel : GenelCmp;
    // MbDefButton2 makes the second button the default, so pressing Enter leaves the entry in
    // place.
    if (!genel || genel->MesajYESNO(question, MbDefButton2, MbIconQuestion) != IdYes)
        return;
    // For example, row 3 with 2 fixed entries removes Tanimlar[1]. The entry and its list item are
    // both removed, so the two stay aligned.
    m_araclar->Tanimlar.removeAt(row - m_araclar->Sabitler.count());
    // takeItem hands the item over to the caller, so it is deleted here.
    delete ListBox1->takeItem(row);
    selectionChanged();
}

void TK_ZbAracMenuF::EkleDuzenle(bool adding) {
    // Only editing needs a selection; adding works without one.
    if (!adding && ListBox1->currentRow() < 0) {
        ShowComponentMessage(tr_(QStringLiteral("Düzenlenecek elemanı seçiniz")), ListBox1);
        return;
    }
    {
        // The entry dialog lives only inside this block and is destroyed once exec returns.
        TK_ZbAracEkleF entry(this, m_araclar, adding, this);
        entry.exec();
    }
    // The row is kept before ListeyiDoldur clears the list and drops the selection.
    const int row = ListBox1->currentRow();
    ListeyiDoldur();
    // The list is refilled whether the entry dialog was accepted or cancelled. After adding, the
    // last row is chosen, because a new entry is appended to Tanimlar, the end of the list. After
    // editing, the old row is chosen again, clamped to the last row; for example, row 7 in a list
    // of 5 rows becomes row 4.
    ListBox1->setCurrentRow(adding ? ListBox1->count() - 1 : std::min(row, ListBox1->count() - 1));
}

// ---------------------------------------------------------------------------------------------
// TK_ZbAracEkleF

TK_ZbAracEkleF::TK_ZbAracEkleF(TK_ZbAracMenuF *listDialog, ToolMenuEntries *araclar, bool adding,
                               QWidget *parent)
    : QDialog(parent), m_list(listDialog), m_araclar(araclar), m_adding(adding) {
    setObjectName(QStringLiteral("K_ZbAracEkleF"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSizeConstraint(QLayout::SetFixedSize);
    ZBFormHeader1 = new TZBFormHeader(this, QStringLiteral("Menü Ekle/Düzenle"));
    ZBFormHeader1->setObjectName(QStringLiteral("ZBFormHeader1"));
    setUpFormHeader(ZBFormHeader1, 30, QStringLiteral("Tahoma"), Qt::white);
    root->addWidget(ZBFormHeader1);

    auto *form = new QFormLayout;
    form->setContentsMargins(8, 4, 8, 4);
    EditNAME = new QLineEdit(this);
    EditNAME->setObjectName(QStringLiteral("EditNAME"));
    EditNAME->setMinimumWidth(320);
    EditYOL = new TZbBtnEdit(this);
    EditYOL->setObjectName(QStringLiteral("EditYOL"));
    HotKey1 = new QKeySequenceEdit(this);
    HotKey1->setObjectName(QStringLiteral("HotKey1"));
    // A menu shortcut is one key combination; the edit records up to four, so what it recorded
    // is cut to the first, and the edit shows what will be stored.
    connect(HotKey1, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence &keys) {
        // For example, a recorded "Ctrl+K, Ctrl+C" becomes "Ctrl+K".
        if (keys.count() > 1)
            HotKey1->setKeySequence(QKeySequence(keys[0]));
    });
    auto label = [this](const char *name, const char *text) {
        // The label texts are Turkish literals, so they are read as UTF-8.
        auto *l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    form->addRow(label("Label1", "Program Adı"), EditNAME);
    form->addRow(label("Label2", "Program Yolu"), EditYOL);
    form->addRow(label("Label3", "Kısayol"), HotKey1);
    root->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    BtnTamam = button(this, "BtnTamam", QStringLiteral("Tamam"), QStyle::SP_DialogOkButton);
    BtnIptal = button(this, "BtnIptal", QStringLiteral("İptal"), QStyle::SP_DialogCancelButton);
    buttons->addStretch();
    buttons->addWidget(BtnTamam);
    buttons->addWidget(BtnIptal);
    root->addLayout(buttons);

    connect(EditYOL, &TZbBtnEdit::OnButtonClick, this,
            [this] { RunComponentHandler([this] { ProgramSec(); }); });
    connect(BtnTamam, &QPushButton::clicked, this, [this] {
        // The flag is captured by reference. If Tamam does not run or returns false, the dialog
        // stays open.
        bool close = false;
        RunComponentHandler([&] { close = Tamam(); });
        if (close)
            accept();
    });
    connect(BtnIptal, &QPushButton::clicked, this, &QDialog::reject);
}

QString TK_ZbAracEkleF::tr_(const QString &text) const {
    return m_araclar && m_araclar->ZbGenel ? m_araclar->ZbGenel->_(text) : text;
}

// After the message, focus goes to the field that caused it, so the user can correct it at once.
void TK_ZbAracEkleF::message(const QString &text, QWidget *control) {
    ShowComponentMessage(text, control);
    if (control)
        control->setFocus();
}

void TK_ZbAracEkleF::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // m_shownOnce makes the setup below run only on the first non-spontaneous show. Showing the
    // dialog again keeps whatever the user has typed.
    if (m_shownOnce || event->spontaneous())
        return;
    m_shownOnce = true;
    if (m_araclar && m_araclar->ZbGenel)
        m_araclar->ZbGenel->ControlDilYukle(this);
    setWindowTitle(mainCaption(this));
    // The header's title color and gradient are copied from the list dialog, so both headers look
    // alike.
    if (m_list) {
        const TZBFormHeader *from = m_list->ZBFormHeader1;
        ZBFormHeader1->setTitleFontColor(from->palette().color(QPalette::WindowText));
        ZBFormHeader1->setStartColor(from->StartColor());
        ZBFormHeader1->setEndColor(from->EndColor());
    }
    // When adding, the fields stay empty, and m_row and m_index stay -1.
    if (m_adding || !m_list || !m_araclar)
        return;
    m_row = m_list->ListBox1->currentRow();
    const int fixedCount = m_araclar->Sabitler.count();
    m_fixed = m_row < fixedCount;
    // For example, with 2 fixed entries, row 1 is Sabitler[1] and row 3 is Tanimlar[1].
    m_index = m_fixed ? m_row : m_row - fixedCount;
    TAraclarItems &items = m_fixed ? m_araclar->Sabitler : m_araclar->Tanimlar;
    // When there is no selection, row -1 counts as fixed with index -1. An index past the end is
    // also rejected. Both cases reset m_row and m_index to -1, so Tamam then stores nothing.
    if (m_row < 0 || m_index >= items.count()) {
        m_row = m_index = -1;
        return;
    }
    const TAraclarItem &item = items.GetItem(m_index);
    // The name of a fixed entry cannot be changed, since Tamam never stores it.
    EditNAME->setEnabled(!m_fixed);
    // The name is taken from the list's text, which for a fixed entry is its translated caption.
    EditNAME->setText(m_list->ListBox1->item(m_row)->text());
    EditYOL->setText(item.FileName);
    HotKey1->setKeySequence(textToShortCut(item.ShortCut));
}

void TK_ZbAracEkleF::ProgramSec() {
    TZbFileOpDl dialog(this);
    dialog.SetTitle(tr_(QStringLiteral("Program Yolu")));
    // The file dialog starts in the folder of the current path.
    dialog.SetInitialDir(QFileInfo(EditYOL->text()).absolutePath());
    if (!dialog.Execute(this))
        return;
    EditYOL->setText(dialog.FileName());
    // The name follows the chosen file only when it can be edited; for example, picking
    // C:/x/calc.exe sets the name to "calc.exe".
    if (EditNAME->isEnabled())
        EditNAME->setText(QFileInfo(dialog.FileName()).fileName());
}

bool TK_ZbAracEkleF::Tamam() {
    // Without the entries, the dialog closes without storing anything.
    if (!m_araclar)
        return true;
    const QString name = EditNAME->text().trimmed();
    if (name.isEmpty()) {
        message(tr_(QStringLiteral("Program adını girmelisiniz.")), EditNAME);
        return false;
    }
    const QString path = EditYOL->text().trimmed();
    const QKeySequence keys = HotKey1->keySequence();
    const QString shortcut = shortCutToText(keys);
    // What the record files cannot hold is refused here, before anything changes.
    if (!m_fixed) {
        if (const QString problem = toolrecord::fieldProblem(name, toolrecord::kCaptionMax);
            !problem.isEmpty()) {
            message(tr_(QStringLiteral("Program adı kaydedilemez:")) + u' ' + problem, EditNAME);
            return false;
        }
    }
    if (const QString problem = toolrecord::fieldProblem(path, toolrecord::kFileNameMax);
        !problem.isEmpty()) {
        message(tr_(QStringLiteral("Program yolu kaydedilemez:")) + u' ' + problem, EditYOL);
        return false;
    }
    // An empty key sequence means no shortcut and is allowed. A recorded key for which
    // shortCutToText gives no text is refused.
    if (!keys.isEmpty() && shortcut.isEmpty()) {
        message(tr_(QStringLiteral("Bu kısayol kullanılamaz; başka bir tuş seçiniz.")), HotKey1);
        return false;
    }
    TAraclarItem *item = nullptr;
    if (m_adding) {
        // A new entry is appended to Tanimlar with no image (-1), which matches the list's last
        // row after the refill.
        item = &m_araclar->Tanimlar.AddItem();
        item->ImageIndex = -1;
    } else if (m_index >= 0) {
        item = &(m_fixed ? m_araclar->Sabitler : m_araclar->Tanimlar).GetItem(m_index);
    }
    // An edit whose row was rejected in showEvent closes without changing anything.
    if (!item)
        return true;
    if (!m_fixed)
        item->Caption = name; // a fixed entry keeps its declared caption
    item->FileName = path;
    item->ShortCut = shortcut;
    return true;
}

} // namespace zb
