/*
 * The restore dialog has three pages: a folder copy, a zip archive and a Firebird backup file.
 * Each page's click method runs a handler through runHandler. The handler checks the fields, and
 * refuse reports the first problem and throws SilentAbort, which ends it. When every check passes,
 * the handler makes a popup, fills it from the fields and calls RestoreAyarla, so a click returns
 * nullptr whenever nothing was started. The Firebird page keeps a target file name up to date from
 * the backup file, folder and extension. It caches the folder listing per folder and the server's
 * answer per name.
 */
#include "RestoreDialog.h"

#include "BackupStamp.h"
#include "FileIO.h"
#include "FirebirdRestore.h"
#include "FirebirdTargetLookup.h"
#include "FormHeader.h"
#include "Globals.h"
#include "ProgramFolders.h"
#include "RestorePopups.h"
#include "SilentAbort.h"
#include "SystemErrorText.h"
#include "WindowServices.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zb::backup {
namespace {

// Without the general component the Turkish text is returned unchanged.
QString tr_(const QString &s) {
    return GenelCmp ? GenelCmp->_(s) : s;
}

// Two translated texts on two lines.
QString lines(const QString &first, const QString &second) {
    // Each part is translated on its own, so a shared text such as kCheck needs one entry; the
    // parts are joined with CRLF.
    return tr_(first) + QStringLiteral("\r\n") + tr_(second);
}
QString lines(const QString &first, const QString &second, const QString &third) {
    return lines(first, second) + QStringLiteral("\r\n") + tr_(third);
}

// Shows why the handler stops (focusing control when given) and ends it.
[[noreturn]] void refuse(const QString &text, QWidget *control = nullptr) {
    if (GenelCmp)
        GenelCmp->MesajBilgiExit(true, text, 1, control);
    else
        qWarning().noquote() << text;
    // Thrown so that nothing after a refuse runs; since it comes before *started is set, the click
    // method returns nullptr.
    throw SilentAbort();
}

bool blank(const QLineEdit *edit) {
    return edit->text().trimmed().isEmpty();
}

// Without the general component a failure is only written to the debug log.
void runHandler(const std::function<void()> &handler) {
    if (GenelCmp)
        GenelCmp->guard(handler);
    else
        runGuarded(handler, [](const QString &text) { qWarning().noquote() << text; });
}

QString homeFolder(const QString &name) {
    return withSlash(QDir::homePath()) + name;
}

// Kept in Turkish and translated at each use through tr_ or lines.
const QString kRunning = QStringLiteral("Şu an geri yükleme yapılıyor.");
const QString kLater = QStringLiteral("Daha sonra yeniden deneyiniz.");
const QString kCheck = QStringLiteral("Lütfen kontrol ediniz.");
const QString kAskRestore = QStringLiteral("Geri yükleme yapılsın mı?");
const QString kTargetFolderExists = QStringLiteral("Hedef dizin mevcut.");
const QString kOverwriteFolder = QStringLiteral(
    "İşleme devam ederseniz hedef dizinde bulunan dosyaların üzerine geri yükleme yapılacaktır.");

} // namespace

TK_YedekGirF::TK_YedekGirF(WindowServices *services, QWidget *parent)
    : QDialog(parent), m_services(services) {
    setObjectName(QStringLiteral("K_YedekGirF"));
    // Replaceable members; the defaults open Qt's standard choosers starting at the edit's current
    // text.
    chooseFolder = [](QWidget *p, const QString &start) {
        return QFileDialog::getExistingDirectory(p, {}, start);
    };
    chooseFile = [](QWidget *p, const QString &start, const QString &filter) {
        return QFileDialog::getOpenFileName(p, {}, start, filter);
    };
    listFolder = listFolderFiles;
    buildForm();
    // Runs after buildForm, so every named control already exists when the texts are translated.
    if (GenelCmp)
        GenelCmp->ControlDilYukle(this);
}

TK_YedekGirF::~TK_YedekGirF() = default;

void TK_YedekGirF::buildForm() {
    setWindowTitle(QStringLiteral("Geri Yükleme"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 6);

    ZBFormHeader1 = new TZBFormHeader(this, QStringLiteral("Geri Yükleme"));
    ZBFormHeader1->setObjectName(QStringLiteral("ZBFormHeader1"));
    setUpFormHeader(ZBFormHeader1, 42, QStringLiteral("MS Sans Serif"), Qt::white);
    outer->addWidget(ZBFormHeader1);

    auto named = [](auto *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    auto caption = [&](QWidget *owner, const char *name, const QString &text, QWidget *buddy) {
        auto *l = named(new QLabel(text, owner), name);
        l->setBuddy(buddy);
        return l;
    };
    auto folderEdit = [&](QWidget *owner, const char *name, const QString &start) {
        auto *e = named(new TZbBtnEdit(owner), name);
        e->setText(start);
        // The edit's button opens a folder chooser; a cancelled choice leaves the text as it was.
        connect(e, &TZbBtnEdit::OnButtonClick, this, [this, e] { browseFolder(e); });
        return e;
    };
    auto fileEdit = [&](QWidget *owner, const char *name, const QString &start, const QString &filter) {
        auto *e = named(new TZbBtnEdit(owner), name);
        e->setText(start);
        connect(e, &TZbBtnEdit::OnButtonClick, this, [this, e, filter] { browseFile(e, filter); });
        return e;
    };
    auto restoreButton = [&](QWidget *owner, const char *name) {
        auto *b = named(new QPushButton(QStringLiteral("Geri Yükleme"), owner), name);
        b->setAutoDefault(false);
        return b;
    };
    auto page = [&](QTabWidget *tabs, const char *name, const QString &title) {
        auto *w = named(new QWidget(tabs), name);
        tabs->addTab(w, title);
        return w;
    };
    // The stretching row pushes the button to the bottom of the page, at the right.
    auto buttonRow = [](QGridLayout *grid, int row, QPushButton *button) {
        grid->setRowStretch(row, 1);
        grid->addWidget(button, row + 1, 1, Qt::AlignRight);
    };

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    outer->addWidget(PageControl1, 1);
    QWidget *tabDosya = page(PageControl1, "TabDOSYA", QStringLiteral("Dosya Geri Yükleme"));
    QWidget *tabFirebird = page(PageControl1, "TabFIREBIRD", QStringLiteral("Firebird Geri Yükleme"));

    auto *dosyaLayout = new QVBoxLayout(tabDosya);
    PageControl2 = named(new QTabWidget(tabDosya), "PageControl2");
    dosyaLayout->addWidget(PageControl2);
    QWidget *tabKlasor = page(PageControl2, "TabKLASOR", QStringLiteral("Klasör Geri Yükleme"));
    QWidget *tabZip = page(PageControl2, "TabZIP", QStringLiteral("ZIP Geri Yükleme"));

    // Folder tab.
    {
        auto *grid = new QGridLayout(tabKlasor);
        EditMASK = named(new QLineEdit(QStringLiteral("*.*"), tabKlasor), "EditMASK");
        DirEditKAYNAK = folderEdit(tabKlasor, "DirEditKAYNAK", homeFolder(QStringLiteral("ZB_YEDEK")));
        DirEditHEDEF = folderEdit(tabKlasor, "DirEditHEDEF", homeFolder(QStringLiteral("ZEMBRAKO")));
        CheckUZYAZDG = named(new QCheckBox(QStringLiteral("Hedef Dizin Mevcutsa Üzerine Yaz"), tabKlasor),
                             "CheckUZYAZDG");
        CheckALTDIZIN =
            named(new QCheckBox(QStringLiteral("Alt Dizinleri de Kopyala"), tabKlasor), "CheckALTDIZIN");
        // Subfolders are copied unless the user turns this off.
        CheckALTDIZIN->setChecked(true);
        BtnKLASOR = restoreButton(tabKlasor, "BtnKLASOR");
        grid->addWidget(caption(tabKlasor, "LabelMASK", QStringLiteral("Geri Yüklenecek Dosyalar"), EditMASK),
                        0, 0);
        grid->addWidget(EditMASK, 0, 1);
        grid->addWidget(caption(tabKlasor, "LabelKAYNAK", QStringLiteral("Kaynak Dizin"), DirEditKAYNAK), 1,
                        0);
        grid->addWidget(DirEditKAYNAK, 1, 1);
        grid->addWidget(caption(tabKlasor, "LabelHEDEF", QStringLiteral("Hedef Dizin"), DirEditHEDEF), 2, 0);
        grid->addWidget(DirEditHEDEF, 2, 1);
        grid->addWidget(CheckUZYAZDG, 3, 1);
        grid->addWidget(CheckALTDIZIN, 4, 1);
        buttonRow(grid, 5, BtnKLASOR);
        connect(BtnKLASOR, &QPushButton::clicked, this, [this] { KlasorGeriYukleClick(); });
    }

    // Zip tab.
    {
        auto *grid = new QGridLayout(tabZip);
        FileEditKAYNAK = fileEdit(tabZip, "FileEditKAYNAK", homeFolder(QStringLiteral("ZB_YEDEK")),
                                  QStringLiteral("ZIP (*.zip *.Zip *.ZIP);;* (*)"));
        DirEditZHEDEF = folderEdit(tabZip, "DirEditZHEDEF", homeFolder(QStringLiteral("ZEMBRAKO")));
        EditZIPPWD = named(new QLineEdit(tabZip), "EditZIPPWD");
        EditZIPPWD->setEchoMode(QLineEdit::Password);
        CheckZUZYAZZIP = named(new QCheckBox(QStringLiteral("Hedef Dizin Mevcutsa Üzerine Yaz"), tabZip),
                               "CheckZUZYAZZIP");
        BtnZIP = restoreButton(tabZip, "BtnZIP");
        grid->addWidget(caption(tabZip, "LabelZKAYNAK", QStringLiteral("Kaynak Dosya"), FileEditKAYNAK), 0,
                        0);
        grid->addWidget(FileEditKAYNAK, 0, 1);
        grid->addWidget(caption(tabZip, "LabelZHEDEF", QStringLiteral("Hedef Dizin"), DirEditZHEDEF), 1, 0);
        grid->addWidget(DirEditZHEDEF, 1, 1);
        grid->addWidget(caption(tabZip, "LabelZIPPWD", QStringLiteral("Parola"), EditZIPPWD), 2, 0);
        grid->addWidget(EditZIPPWD, 2, 1);
        grid->addWidget(CheckZUZYAZZIP, 3, 1);
        buttonRow(grid, 4, BtnZIP);
        connect(BtnZIP, &QPushButton::clicked, this, [this] { ZipGeriYukleClick(); });
    }

    // Firebird tab.
    {
        auto *grid = new QGridLayout(tabFirebird);
        EditUSER = named(new QLineEdit(QStringLiteral("SYSDBA"), tabFirebird), "EditUSER");
        EditPAS = named(new QLineEdit(tabFirebird), "EditPAS");
        EditPAS->setEchoMode(QLineEdit::Password);
        FilenameEdit1 =
            fileEdit(tabFirebird, "FilenameEdit1", withSlash(homeFolder(QStringLiteral("ZB_YEDEK"))),
                     QStringLiteral("Firebird Yedek Dosyaları (*.FBK *.fbk)"));
        // The server writes the restored database itself, as its own user: its own database
        // folder is the one it surely may write into.
        const QString serverFolder = localServerDataFolder();
        // When the server's data folder cannot be found (empty), the home folder's ZEMBRAKO is
        // offered instead.
        DirectoryEdit1 = folderEdit(
            tabFirebird, "DirectoryEdit1",
            withSlash(serverFolder.isEmpty() ? homeFolder(QStringLiteral("ZEMBRAKO")) : serverFolder));
        EditHDDOSYA = named(new QLineEdit(tabFirebird), "EditHDDOSYA");
        // Read-only: the name is derived by HedefDosyaHesapla and only shown here.
        EditHDDOSYA->setReadOnly(true);
        ComboEXT = named(new QComboBox(tabFirebird), "ComboEXT");
        ComboEXT->addItems({QStringLiteral("FDB"), QStringLiteral("GDB")});
        // No extension is chosen at first, so the target name stays empty until the user picks
        // one.
        ComboEXT->setCurrentIndex(-1);
        CheckUZYAZ = named(new QCheckBox(QStringLiteral("Hedef Dosya Mevcutsa Üzerine Yaz"), tabFirebird),
                           "CheckUZYAZ");
        BtnFB = restoreButton(tabFirebird, "BtnFB");
        grid->addWidget(caption(tabFirebird, "LabelUSER", QStringLiteral("Kullanıcı Adı"), EditUSER), 0, 0);
        grid->addWidget(EditUSER, 0, 1);
        grid->addWidget(caption(tabFirebird, "LabelPAS", QStringLiteral("Kullanıcı Parolası"), EditPAS), 1,
                        0);
        grid->addWidget(EditPAS, 1, 1);
        grid->addWidget(caption(tabFirebird, "LabelFBKAYNAK", QStringLiteral("Kaynak Dosya"), FilenameEdit1),
                        2, 0);
        grid->addWidget(FilenameEdit1, 2, 1);
        grid->addWidget(caption(tabFirebird, "LabelFBHEDEF", QStringLiteral("Hedef Dizin"), DirectoryEdit1),
                        3, 0);
        grid->addWidget(DirectoryEdit1, 3, 1);
        grid->addWidget(caption(tabFirebird, "LabelEXT", QStringLiteral("Dosya Uzantısı"), ComboEXT), 4, 0);
        grid->addWidget(ComboEXT, 4, 1, Qt::AlignLeft);
        grid->addWidget(caption(tabFirebird, "LabelHDDOSYA", QStringLiteral("Hedef Dosya"), EditHDDOSYA), 5,
                        0);
        grid->addWidget(EditHDDOSYA, 5, 1);
        grid->addWidget(CheckUZYAZ, 6, 1);
        buttonRow(grid, 7, BtnFB);
        connect(BtnFB, &QPushButton::clicked, this, [this] { FBGeriYukleClick(); });
        // A change to any of the three inputs recomputes the target name.
        connect(FilenameEdit1, &QLineEdit::textChanged, this, &TK_YedekGirF::HedefDosyaHesapla);
        connect(DirectoryEdit1, &QLineEdit::textChanged, this, &TK_YedekGirF::HedefDosyaHesapla);
        connect(ComboEXT, &QComboBox::currentIndexChanged, this, &TK_YedekGirF::HedefDosyaHesapla);
    }

    // Enter starts the restore of the page in view: its button is the dialog's default one.
    const auto followPage = [this] {
        // Index 0 of PageControl1 is the file page and index 0 inside it is the folder page; on
        // the Firebird page BtnFB becomes the default.
        QPushButton *shown = PageControl1->currentIndex() != 0   ? BtnFB
                             : PageControl2->currentIndex() == 0 ? BtnKLASOR
                                                                 : BtnZIP;
        for (QPushButton *b : {BtnKLASOR, BtnZIP, BtnFB})
            b->setDefault(b == shown);
    };
    connect(PageControl1, &QTabWidget::currentChanged, this, followPage);
    connect(PageControl2, &QTabWidget::currentChanged, this, followPage);
    // Called once so a default button exists before any tab is changed.
    followPage();

    LabelNOT =
        named(new QLabel(QStringLiteral("Önemli Not : Yedekleme işlemine başlamadan önce yedek alacağınız "
                                        "programın çalışmadığından emin olun."),
                         this),
              "LabelNOT");
    LabelNOT->setWordWrap(true);
    LabelNOT->setContentsMargins(8, 0, 8, 0);
    outer->addWidget(LabelNOT);
    resize(480, 380);
}

// Only a show the program asks for resets the title and returns to the folder page; a show coming
// from the window system keeps the page in view.
void TK_YedekGirF::showEvent(QShowEvent *event) {
    if (!event->spontaneous()) {
        setWindowTitle(m_services ? m_services->caption() : kProgramTitle + u' ' + kVersion);
        PageControl1->setCurrentIndex(0);
        PageControl2->setCurrentIndex(0);
    }
    QDialog::showEvent(event);
}

// QDialog::done only hides the dialog, so a dialog marked to be deleted on close is deleted here
// after accept or reject as well.
void TK_YedekGirF::done(int result) {
    QDialog::done(result);
    if (testAttribute(Qt::WA_DeleteOnClose) && !isVisible())
        deleteLater();
}

// One pair of surrounding quotes is removed: "\"a b.fbk\"" gives a b.fbk. A lone quote character
// is kept, because two characters are needed.
QString TK_YedekGirF::fileNameOf(const QLineEdit *edit) {
    QString name = edit->text();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    return name;
}

// completeBaseName drops only the last suffix ("yedek.2024.fbk" gives "yedek.2024"); an empty
// part, or a path ending in a separator, gives an empty name.
QString TK_YedekGirF::hedefDosyaAdi(const QString &backupFile, const QString &folder,
                                    const QString &extension) {
    const QString base = QFileInfo(backupFile).completeBaseName();
    if (backupFile.isEmpty() || QFileInfo(backupFile).fileName().isEmpty() || folder.isEmpty() ||
        extension.isEmpty())
        return {};
    return BackSlash(folder) + base + u'.' + extension;
}

void TK_YedekGirF::HedefDosyaHesapla() {
    // With no extension chosen (index -1) the built name is empty, so the target field is cleared.
    const QString extension = ComboEXT->currentIndex() >= 0 ? ComboEXT->currentText() : QString();
    const QString built = hedefDosyaAdi(fileNameOf(FilenameEdit1), DirectoryEdit1->text(), extension);
    // The extensions of the list are in capitals while databases here are mostly named in small
    // letters: the user's "musteri.fdb" is the database meant by "musteri.FDB", and is the one to
    // be told of, asked about and replaced, never a second database beside it.
    EditHDDOSYA->setText(built.isEmpty() ? built : findTarget(built, false).path);
}

// fresh forces a new listing; otherwise the folder is listed again only when the built name's
// folder changes, and each new listing forgets the server's last answer.
FirebirdTargetFile TK_YedekGirF::findTarget(const QString &built, bool fresh) {
    const QString folder = QFileInfo(built).path();
    if (fresh || m_listedFolder != folder) {
        m_listedFolder = folder;
        m_listed = listFolder(folder);
        m_askedFor.clear();
    }
    // m_listed holds a listing only when the folder could be read; the match is then taken from
    // that list.
    if (m_listed)
        return targetFromList(built, *m_listed);
    // A folder only the server's group may read: the server tells, once per name, with a login.
    if (EditUSER->text().isEmpty() || EditPAS->text().isEmpty())
        return {built, FirebirdTargetFile::Presence::Unknown};
    // The server is asked again only for a name it was not last asked about, and with the login as
    // it is at that time.
    if (m_askedFor != built) {
        m_asked = targetFromServer(built, kLocalFirebirdServer, EditUSER->text(), EditPAS->text());
        m_askedFor = built;
    }
    return m_asked;
}

// Defaults to No; without the general component the answer is always false, so nothing is
// overwritten.
bool TK_YedekGirF::askOverwrite(const QString &text) {
    if (!GenelCmp)
        return false;
    PromptRequest request;
    request.caption = tr_(TZbGenelCmp::kSoru);
    request.text = text;
    request.icon = PromptIcon::Question;
    request.buttons = {IdYes, IdNo};
    request.defaultButton = IdNo;
    return GenelCmp->prompt().ask(request) == IdYes;
}

void TK_YedekGirF::browseFolder(QLineEdit *edit) {
    // An empty result, a cancelled chooser, leaves the edit's text unchanged.
    const QString folder = chooseFolder ? chooseFolder(this, edit->text()) : QString();
    if (!folder.isEmpty())
        edit->setText(folder);
}

void TK_YedekGirF::browseFile(QLineEdit *edit, const QString &filter) {
    const QString file = chooseFile ? chooseFile(this, edit->text(), filter) : QString();
    if (!file.isEmpty())
        edit->setText(file);
}

// ---------------------------------------------------------------------------------------------
// Folder

TRestoreDosyaF *TK_YedekGirF::KlasorGeriYukleClick() {
    // Stays nullptr unless the handler reaches the end and stores the popup it made.
    TRestoreDosyaF *started = nullptr;
    runHandler([this, &started] { KlasorGeriYukle(&started); });
    return started;
}

void TK_YedekGirF::KlasorGeriYukle(TRestoreDosyaF **started) {
    if (blank(EditMASK))
        refuse(tr_(QStringLiteral("Lütfen geri yüklenecek dosya tipini belirleyiniz.")), EditMASK);
    if (blank(DirEditKAYNAK))
        refuse(tr_(QStringLiteral("Lütfen kaynak dizini belirtiniz.")), DirEditKAYNAK);
    if (!QFileInfo(DirEditKAYNAK->text()).isDir())
        refuse(lines(QStringLiteral("Kaynak dizin bulunamadı."), kCheck), DirEditKAYNAK);
    if (blank(DirEditHEDEF))
        refuse(tr_(QStringLiteral("Lütfen hedef dizini belirtiniz.")), DirEditHEDEF);
    // An existing target folder needs both the checkbox and a Yes; a No ends the handler with no
    // further message.
    if (QFileInfo(DirEditHEDEF->text()).isDir()) {
        if (!CheckUZYAZDG->isChecked())
            refuse(tr_(kTargetFolderExists));
        if (!askOverwrite(lines(kTargetFolderExists, kOverwriteFolder, kAskRestore)))
            return;
    }
    // On this page the running-restore check comes after the field checks; the zip page makes it
    // first.
    if (DosyaGeriYukleniyor)
        refuse(lines(kRunning, kLater));

    // The popup is made and stored in RestoreDosyaF before its fields are set and RestoreAyarla is
    // called.
    auto *popup = new TRestoreDosyaF();
    popup->Services = m_services;
    RestoreDosyaF = popup;
    popup->KaynakDizin = DirEditKAYNAK->text();
    popup->HedefDizin = DirEditHEDEF->text();
    popup->UzerineYaz = CheckUZYAZDG->isChecked();
    popup->AltDizin = CheckALTDIZIN->isChecked();
    popup->Maske = EditMASK->text();
    popup->ZipGeriYukleme = false;
    popup->RestoreAyarla();
    *started = popup;
}

// ---------------------------------------------------------------------------------------------
// Zip

TRestoreDosyaF *TK_YedekGirF::ZipGeriYukleClick() {
    TRestoreDosyaF *started = nullptr;
    runHandler([this, &started] { ZipGeriYukle(&started); });
    return started;
}

void TK_YedekGirF::ZipGeriYukle(TRestoreDosyaF **started) {
    if (DosyaGeriYukleniyor)
        refuse(lines(kRunning, kLater));
    const QString archive = fileNameOf(FileEditKAYNAK);
    // The quotes are removed first; a missing path and a folder both fail isFile.
    if (!QFileInfo(archive).isFile())
        refuse(lines(QStringLiteral("Geri yüklenecek dosya bulunamadı."), kCheck));
    if (blank(DirEditZHEDEF))
        refuse(tr_(QStringLiteral("Lütfen hedef dizini belirtiniz.")), DirEditZHEDEF);
    if (QFileInfo(DirEditZHEDEF->text()).isDir()) {
        if (!CheckZUZYAZZIP->isChecked())
            refuse(lines(kTargetFolderExists, kCheck));
        if (!askOverwrite(lines(kTargetFolderExists, kOverwriteFolder, kAskRestore)))
            return;
    }

    auto *popup = new TRestoreDosyaF();
    popup->Services = m_services;
    RestoreDosyaF = popup;
    popup->ZipDosyasi = archive;
    popup->HedefDizin = DirEditZHEDEF->text();
    popup->UzerineYaz = CheckZUZYAZZIP->isChecked();
    popup->ZipGeriYukleme = true;
    popup->ZipSifre = EditZIPPWD->text();
    popup->RestoreAyarla();
    *started = popup;
}

// ---------------------------------------------------------------------------------------------
// Firebird

TRestoreFBF *TK_YedekGirF::FBGeriYukleClick() {
    TRestoreFBF *started = nullptr;
    runHandler([this, &started] { FBGeriYukle(&started); });
    return started;
}

// Reports a folder the local server cannot create or write before the restore begins; it refuses
// when the folder could not be made or when the server has no write access.
void TK_YedekGirF::refuseFolderTheServerCannotWrite(const QString &targetFolder) {
    // A folder the server cannot write into is told now, not by the server's English answer after
    // the restore has begun; it is never opened to everyone on the user's behalf.
    const ServerTargetCheck check =
        checkServerTarget(kLocalFirebirdServer, EditUSER->text(), EditPAS->text(), targetFolder);
    // A non-empty makeError means the folder could not be made; the system's statements in it are
    // translated.
    if (!check.makeError.isEmpty())
        refuse(tr_(status::kHedefOlusturulamadi) + QStringLiteral("\r\n") +
               translateSystemStatements(check.makeError, tr_));
    if (check.access == ServerAccess::No) {
        QString text =
            tr_(QStringLiteral("Firebird sunucusu hedef dizine yazamıyor:")) + QStringLiteral("\r\n") +
            targetFolder + QStringLiteral("\r\n") +
            tr_(QStringLiteral("Geri yüklenen veritabanını sunucu kendi kullanıcısı ile yazar: ")) +
            check.accountName;
        // Never the folder just refused.
        if (!check.dataFolder.isEmpty() && QDir::cleanPath(check.dataFolder) != QDir::cleanPath(targetFolder))
            text += QStringLiteral("\r\n") +
                    tr_(QStringLiteral("Lütfen sunucunun yazabildiği bir dizin seçiniz, örneğin sunucunun "
                                       "veritabanı dizini: ")) +
                    check.dataFolder;
        refuse(text);
    }
}

void TK_YedekGirF::FBGeriYukle(TRestoreFBF **started) {
    if (FBGeriYukleniyor)
        refuse(tr_(QStringLiteral("Şu an geri yükleme yapılıyor.^MLütfen daha sonra deneyiniz.")));

    // Every empty field is tested; the last one found is the one reported.
    QString missing;
    // For example, with both the user name and the password empty, only the password message is
    // shown.
    if (EditUSER->text().isEmpty())
        missing = QStringLiteral("Lütfen kullanıcı adını giriniz.");
    if (EditPAS->text().isEmpty())
        missing = QStringLiteral("Lütfen kullanıcı parolasını giriniz.");
    const QString backupFile = fileNameOf(FilenameEdit1);
    if (backupFile.isEmpty())
        missing = QStringLiteral("Lütfen yedeklenecek dosyayı belirleyiniz.");
    if (DirectoryEdit1->text().isEmpty())
        missing = QStringLiteral("Lütfen hedef dizini belirtiniz.");
    if (!missing.isEmpty())
        refuse(tr_(missing));

    // Checked after the empty-field test, so an empty name is reported as missing, not as not
    // found.
    if (!QFileInfo(backupFile).isFile())
        refuse(lines(QStringLiteral("Kaynak dosya bulunamadı."), kCheck));
    // The database file is named after the chosen extension; without one there is no name.
    if (ComboEXT->currentIndex() < 0)
        refuse(tr_(QStringLiteral("Lütfen dosya uzantısını seçiniz.")));
    // The folder as it is now, and the server asked again with the login as it is now.
    const FirebirdTargetFile found =
        findTarget(hedefDosyaAdi(backupFile, DirectoryEdit1->text(), ComboEXT->currentText()), true);
    // The field shows the name actually found, for example an existing file whose name uses small
    // letters, and the restore writes to that name.
    EditHDDOSYA->setText(found.path);
    const QString target = found.path;
    // Absolute paths catch the same file spelt differently even when the target does not exist
    // yet; canonical paths also catch a link to the backup file.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(backupFile).absoluteFilePath() ||
        QFileInfo(target).canonicalFilePath() == QFileInfo(backupFile).canonicalFilePath())
        refuse(tr_(QStringLiteral("Hedef dosya kaynak dosya ile aynı olamaz.")));
    // Runs before any overwrite question, so the user is never asked about a file the server could
    // not write.
    refuseFolderTheServerCannotWrite(QFileInfo(target).absolutePath());
    bool replace = false; // only what the user agreed to replace
    // When presence is unknown, a Yes continues with replace still false.
    if (found.presence == FirebirdTargetFile::Presence::Unknown &&
        !askOverwrite(lines(QStringLiteral("Hedef dizin listelenemediği için hedef dosyanın mevcut olup "
                                           "olmadığı anlaşılamadı."),
                            kAskRestore)))
        return;
    // An existing file needs both the checkbox and a Yes; only then does the popup get UzerineYaz
    // = true.
    if (found.presence == FirebirdTargetFile::Presence::Present) {
        if (!CheckUZYAZ->isChecked())
            refuse(tr_(QStringLiteral("Hedef dosya mevcut.")));
        if (!askOverwrite(lines(QStringLiteral("Hedef dosya mevcut."),
                                QStringLiteral("İşleme devam ederseniz hedef dosyanın üzerine geri yükleme "
                                               "yapılacaktır."),
                                kAskRestore)))
            return;
        replace = true;
    }

    // The popup is stored in RestoreFBF and given the source, target and login, then RestoreAyarla
    // is called.
    auto *popup = new TRestoreFBF();
    popup->Services = m_services;
    popup->UzerineYaz = replace;
    RestoreFBF = popup;
    popup->KaynakDosya = backupFile;
    popup->HedefDosya = target;
    popup->KullaniciAdi = EditUSER->text();
    popup->KullaniciSifre = EditPAS->text();
    popup->RestoreAyarla();
    *started = popup;
}

} // namespace zb::backup
