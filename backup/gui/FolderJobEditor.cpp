/*
 * Builds the folder job editor and its file-mask dialog. The editor adds a source-folder edit, the
 * shared target edits, the sub-folder and zip options with a password pair, and a button that
 * opens TK_DosyaTuruF modally. Toggling the zip box runs applyChatRule, which enables the password
 * group and shows or hides the hand-over controls. The mask dialog edits DOSYA_TURU1 to
 * DOSYA_TURU10 directly in the editor's Yedek_T record, so nothing is copied back. On every close
 * it puts "*.*" into the first mask when all ten are empty.
 */
#include "FolderJobEditor.h"

#include "WindowServices.h"
#include "ZbButtons.h"
#include "ZbDBEdits.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zb::backup {

TK_DosyaYedeklemeF::TK_DosyaYedeklemeF(WindowServices &services, QWidget *parent)
    : TJobEditor(JobKind::Folder, services, parent) {
    setObjectName(QStringLiteral("K_DosyaYedeklemeF"));

    ZbDBBtnEdit1 = new TZbDBBtnEdit(this);
    ZbDBBtnEdit1->setObjectName(QStringLiteral("ZbDBBtnEdit1"));
    ZbDBBtnEdit1->ZbWinButton()->SetGlyphKind(TZbEditButton::gkDefault);
    ZbDBBtnEdit1->SetDataSource(Yedek_T);
    ZbDBBtnEdit1->SetDataField(QStringLiteral("KAYNAK_DIZIN"));
    ZbDBBtnEdit1->setMinimumWidth(320);
    // The button fills the field only through browseFolder, which starts an edit just when a
    // different folder is chosen.
    connect(ZbDBBtnEdit1, &TZbDBBtnEdit::OnBtnClick, this, [this](TZbDBBtnEdit *sender) {
        browseFolder(sender, tr_(QStringLiteral("Kaynak dizini seçiniz.")));
    });
    addFolderRow(QStringLiteral("Kaynak Dizin"), ZbDBBtnEdit1);
    addTargetEdits(QStringLiteral("ZbDBBtnEdit2"), QStringLiteral("ZbDBBtnEdit3"));
    ZbDBBtnEdit2 = HedefEdit;
    ZbDBBtnEdit3 = Hedef2Edit;

    CheckALTDZ = makeCheck(QStringLiteral("CheckALTDZ"), QStringLiteral("ALT_DIZIN"),
                           QStringLiteral("Alt Dizinleri de Yedekle"));
    CheckZIP = makeCheck(QStringLiteral("CheckZIP"), QStringLiteral("ZIP_YEDEKLE"),
                         QStringLiteral("ZIP Olarak Yedekle"));
    GroupZIP = new QGroupBox(optionsBox());
    GroupZIP->setObjectName(QStringLiteral("GroupZIP"));
    auto *zipForm = new QFormLayout(GroupZIP);
    EditPWD1 = makeEdit(QStringLiteral("EditPWD1"), QStringLiteral("ZIP_PAROLA1"), true);
    EditPWD2 = makeEdit(QStringLiteral("EditPWD2"), QStringLiteral("ZIP_PAROLA2"), true);
    zipForm->addRow(new QLabel(QStringLiteral("Parola"), GroupZIP), EditPWD1);
    zipForm->addRow(new QLabel(QStringLiteral("Parola Tekrar"), GroupZIP), EditPWD2);
    // Starts disabled; applyChatRule sets it from the zip box once FormShow has loaded a record.
    GroupZIP->setEnabled(false);
    GroupZIP->setSizePolicy([&] {
        QSizePolicy policy = GroupZIP->sizePolicy();
        policy.setRetainSizeWhenHidden(true); // zip on or off, the editor keeps its size
        return policy;
    }());
    BtnDosyaTurleri = new TsBitBtnZB(optionsBox());
    BtnDosyaTurleri->setObjectName(QStringLiteral("BtnDosyaTurleri"));
    BtnDosyaTurleri->setText(QStringLiteral("Yedeklenecek Dosyalar"));
    BtnDosyaTurleri->setAutoDefault(false);
    connect(BtnDosyaTurleri, &QPushButton::clicked, this, [this] { DosyaTurleriAc(); });
    optionsLayout()->addWidget(CheckALTDZ);
    optionsLayout()->addWidget(CheckZIP);
    optionsLayout()->addWidget(GroupZIP);
    optionsLayout()->addWidget(BtnDosyaTurleri);

    // setChecked from the data link also emits toggled, so the zip-dependent controls follow loads
    // and record moves as well as clicks.
    connect(CheckZIP, &QCheckBox::toggled, this, [this] { applyChatRule(); });
    finishCreation(QStringLiteral("Dosya Yedekleme"));
}

void TK_DosyaYedeklemeF::applyChatRule() {
    const bool zip = CheckZIP->isChecked();
    GroupZIP->setEnabled(zip);
    GroupZIP->setVisible(zip);
    // This replaces the base rule rather than extending it: without zip the hand-over check box
    // hides as well, and its panel shows only when both boxes are on.
    CheckMessenger->setVisible(zip);
    PanelMessenger->setVisible(zip && CheckMessenger->isChecked());
    // Without zip the hand-over box goes as a whole (keeping its room): no empty frame is left.
    if (QWidget *chatBox = findChild<QWidget *>(QStringLiteral("GroupBoxMessenger")))
        chatBox->setVisible(zip);
}

void TK_DosyaYedeklemeF::DosyaTurleriAc() {
    guarded([this] {
        // Built on the stack with the editor as parent; its edits work on the live record, so
        // there is nothing to copy back after runModal returns.
        TK_DosyaTuruF masks(this);
        runModal(masks);
    });
}

// ---------------------------------------------------------------------------------------------
// TK_DosyaTuruF

TK_DosyaTuruF::TK_DosyaTuruF(TK_DosyaYedeklemeF *editor) : QDialog(editor), m_editor(editor) {
    setObjectName(QStringLiteral("K_DosyaTuruF"));
    // Only a title and a close box: no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    // Fixed size: the dialog is exactly as large as its ten rows and the close button need.
    root->setSizeConstraint(QLayout::SetFixedSize);
    auto *title = new QLabel(QStringLiteral("Yedeklenecek Dosya Türleri;"), this);
    title->setObjectName(QStringLiteral("Label1"));
    root->addWidget(title);
    auto *form = new QFormLayout;
    root->addLayout(form);
    // The loop numbers run from 1 to 10 so that object names, field names
    // DOSYA_TURU1..DOSYA_TURU10 and the labels "1 -)".."10 -)" all match.
    for (int i = 1; i <= 10; ++i) {
        auto *edit = new TZbDBCustomEdit(this);
        edit->setObjectName(QStringLiteral("EditDOSYA_TURU%1").arg(i));
        edit->SetButtonWidth(0);
        edit->SetDataSource(editor->Yedek_T);
        edit->SetDataField(QStringLiteral("DOSYA_TURU%1").arg(i));
        edit->setMinimumWidth(200);
        auto *label = new QLabel(QStringLiteral("%1 -)").arg(i), this);
        label->setObjectName(QStringLiteral("LabelDOSYA_TURU%1").arg(i));
        form->addRow(label, edit);
        m_masks << edit;
    }
    BtnKapat = new TsBitBtnZB(this);
    BtnKapat->setObjectName(QStringLiteral("BtnKapat"));
    BtnKapat->setText(QStringLiteral("Kapat"));
    BtnKapat->setAutoDefault(false);
    // Kapat accepts, while Esc and the close box reject; every one of these ends in done, so the
    // empty-mask rule runs whichever way the dialog is closed.
    connect(BtnKapat, &QPushButton::clicked, this, &QDialog::accept);
    root->addWidget(BtnKapat, 0, Qt::AlignRight);
    // Translation runs after every text has been set, so the title label, the row labels and the
    // button are all covered.
    editor->services().translateForm(this);
}

void TK_DosyaTuruF::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The caption is taken from the services on each show, after the base class has handled the
    // event.
    setWindowTitle(m_editor->services().caption());
}

// Runs on every close, accepted or rejected, before the base class hides the dialog.
void TK_DosyaTuruF::done(int result) {
    m_editor->guarded([this] {
        TDataSet *t = m_editor->Yedek_T;
        // Nothing to fill when the table is closed, or when it has no record and none is being
        // inserted or edited.
        if (!t->active() || (t->isEmpty() && !t->isEditing()))
            return;
        bool allEmpty = true;
        // The loop stops at the first non-empty mask. For example, with masks 1 and 2 empty and
        // mask 3 "*.doc", allEmpty turns false at i = 3 and the record stays as it is.
        for (int i = 1; i <= 10 && allEmpty; ++i)
            allEmpty = t->fieldByName(QStringLiteral("DOSYA_TURU%1").arg(i))->asString().isEmpty();
        if (!allEmpty)
            return;
        // Puts the record into edit mode if it is not there yet. The default is left unposted, for
        // the user to save or cancel in the editor.
        if (!t->isEditing())
            t->edit();
        t->fieldByName(QStringLiteral("DOSYA_TURU1"))->setAsString(QStringLiteral("*.*"));
    });
    // Called whatever the guarded block did, so the dialog closes even when filling the default
    // failed.
    QDialog::done(result);
}

} // namespace zb::backup
