/*
 * Builds the database job editor on top of TJobEditor. It adds the user, password and
 * source-database edits bound to fields of Yedek_T, then the two shared target-folder edits. It
 * ends with finishCreation, which orders the Tab stops over the finished layout and translates the
 * form.
 */
#include "FirebirdJobEditor.h"

#include "ZbDBEdits.h"

namespace zb::backup {

TK_FBYedeklemeF::TK_FBYedeklemeF(WindowServices &services, QWidget *parent)
    : TJobEditor(JobKind::Firebird, services, parent) {
    setObjectName(QStringLiteral("K_FBYedeklemeF"));
    EditUSER = makeEdit(QStringLiteral("EditUSER"), QStringLiteral("USERNAME"));
    EditPAS = makeEdit(QStringLiteral("EditPAS"), QStringLiteral("USERPWD"), true);
    ZbDBFileEdit1 = new TZbDBFileEdit(this);
    ZbDBFileEdit1->setObjectName(QStringLiteral("ZbDBFileEdit1"));
    ZbDBFileEdit1->ZbWinButton()->SetGlyphKind(TZbEditButton::gkDefault);
    ZbDBFileEdit1->SetDataSource(Yedek_T);
    ZbDBFileEdit1->SetDataField(QStringLiteral("KAYNAK_DOSYA"));
    ZbDBFileEdit1->OpenDialog()->SetTitle(tr_(QStringLiteral("Dosya Seç")));
    ZbDBFileEdit1->setMinimumWidth(320);
    addFolderRow(QStringLiteral("Kullanıcı Adı"), EditUSER);
    addFolderRow(QStringLiteral("Kullanıcı Parolası"), EditPAS);
    addFolderRow(QStringLiteral("Kaynak Veritabanı"), ZbDBFileEdit1);
    // addTargetEdits creates HedefEdit and Hedef2Edit; the two kind-specific members below only
    // alias them, so both names point at the same widgets.
    addTargetEdits(QStringLiteral("ZbDBBtnEdit1"), QStringLiteral("ZbDBBtnEdit2"));
    ZbDBBtnEdit1 = HedefEdit;
    ZbDBBtnEdit2 = Hedef2Edit;
    // Its record actions name no data set: they work on the focused data-aware control's.
    setRecordActionsFollowFocus(true);
    // This stays last: finishCreation orders Tab stops and translates only the controls that
    // already exist in the layouts.
    finishCreation(QStringLiteral("Firebird Yedekleme"));
}

// FormShow gives this edit the focus after the job file has been loaded and the record chosen.
QWidget *TK_FBYedeklemeF::focusOnShow() const {
    return EditUSER;
}

} // namespace zb::backup
