/*
 * Drives the restore dialog TK_YedekGirF inside a started program whose message boxes are
 * scripted: each test queues the expected message and answer with `program.prompt->expect` before
 * calling a button's click method, then reads back what was shown. The dialog's three pages each
 * have a click method (KlasorGeriYukleClick, ZipGeriYukleClick, FBGeriYukleClick); each returns
 * the restore popup it started, or nullptr when a check or a No answer stops it. The Firebird
 * page's target file name is rebuilt from the backup name, folder and extension on every change,
 * and matched against the folder's files by letter case, through the replaceable `listFolder` hook
 * or the server. The globals FBGeriYukleniyor, DosyaGeriYukleniyor, RestoreFBF and RestoreDosyaF
 * are shared across tests, so tests set them before relying on them. Tests marked
 * SKIP_WITHOUT_FIREBIRD need a local server, and one also needs root.
 */
#include "FbServices.h"
#include "FileTreeHelpers.h"
#include "FirebirdFixture.h"
#include "FirebirdRestore.h"
#include "FirebirdTargetLookup.h"
#include "FormHeader.h"
#include "FormHeaderProbe.h"
#include "Globals.h"
#include "MainForm.h"
#include "PopupFrame.h"
#include "ProgramFixture.h"
#include "RestoreDialog.h"
#include "RestorePopups.h"
#include "RunResult.h"
#include "ZbButtons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

// Bounds every signal wait in this file, for a restore's end and a popup's deletion; a wait that
// reaches it returns false and fails its assertion.
constexpr int kWaitMs = 60000;

// A started program with scripted messages, and a dialog made in it.
struct Program : ProgramFixture {
    // Passing false leaves the program unstarted, so a test can first write Ayar.ini or language
    // files into `dir` for start to read, as TranslatesItselfWhenCreated does.
    explicit Program(bool start = true) {
        if (start)
            this->start();
    }
    // The one message shown since the last call.
    zb::PromptRequest lastPrompt() {
        // Exactly one message must have been shown; with none, a default request is returned
        // instead of calling last() on an empty list, so the test fails on its expectations rather
        // than crashing.
        EXPECT_EQ(prompt->shown().size(), 1);
        const zb::PromptRequest r = prompt->shown().isEmpty() ? zb::PromptRequest{} : prompt->shown().last();
        // Every queued expect must have been used, and clear() empties both the shown list and the
        // queue so the next call sees only later messages.
        EXPECT_TRUE(prompt->allAnswered());
        prompt->clear();
        return r;
    }
};

// Only visible dialogs count, so one that was hidden but is not yet deleted is left out.
QList<TK_YedekGirF *> openDialogs() {
    QList<TK_YedekGirF *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TK_YedekGirF *>(w); d && d->isVisible())
            out << d;
    return out;
}

// A null pointer, as a QPointer to an already deleted object converts to, counts as gone at once;
// the spy is made only on a living object.
bool waitGone(QObject *o) {
    QPointer<QObject> alive(o);
    if (!alive)
        return true;
    QSignalSpy destroyed(o, &QObject::destroyed);
    // True once `destroyed` is emitted within kWaitMs; false on timeout.
    return destroyed.wait(kWaitMs);
}

// Read once at start; the dialog's default folders are all built under the home folder, as the
// first test checks.
const QString kHome = QDir::homePath();

} // namespace

// Checks the defaults of every control, the header's look and texts, the object names other tests
// look up with findChild, and what showing and Esc do.
TEST(YedekGirForm, StartsWithItsControlsAndTakesTheMainFormsCaption) {
    Program program;
    TK_YedekGirF dialog;
    EXPECT_EQ(dialog.EditMASK->text(), QStringLiteral("*.*"));
    EXPECT_EQ(dialog.DirEditKAYNAK->text(), kHome + "/ZB_YEDEK");
    EXPECT_EQ(dialog.DirEditHEDEF->text(), kHome + "/ZEMBRAKO");
    EXPECT_FALSE(dialog.CheckUZYAZDG->isChecked());
    EXPECT_TRUE(dialog.CheckALTDIZIN->isChecked());
    EXPECT_EQ(dialog.FileEditKAYNAK->text(), kHome + "/ZB_YEDEK");
    EXPECT_EQ(dialog.DirEditZHEDEF->text(), kHome + "/ZEMBRAKO");
    EXPECT_TRUE(dialog.EditZIPPWD->text().isEmpty());
    EXPECT_EQ(dialog.EditZIPPWD->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog.CheckZUZYAZZIP->isChecked());
    EXPECT_EQ(dialog.EditUSER->text(), QStringLiteral("SYSDBA"));
    EXPECT_TRUE(dialog.EditPAS->text().isEmpty());
    EXPECT_EQ(dialog.EditPAS->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.FilenameEdit1->text(), kHome + "/ZB_YEDEK/");
    // The server writes a restored database as its own user: its own data folder where there is
    // one (the Debian layout), else the user's folder.
    const QString serverData = localServerDataFolder();
    // With no server data folder found, the default is the home-based ZEMBRAKO folder; either way
    // the text ends in '/' so a file name can be appended directly.
    EXPECT_EQ(dialog.DirectoryEdit1->text(), serverData.isEmpty() ? kHome + "/ZEMBRAKO/" : serverData + u'/');
    if (QFileInfo::exists(QStringLiteral("/var/lib/firebird/3.0"))) {
        EXPECT_EQ(serverData, QStringLiteral("/var/lib/firebird/3.0/data"));
    }
    EXPECT_TRUE(dialog.EditHDDOSYA->isReadOnly());
    EXPECT_TRUE(dialog.EditHDDOSYA->text().isEmpty());
    EXPECT_EQ(dialog.ComboEXT->count(), 2);
    EXPECT_EQ(dialog.ComboEXT->itemText(0), QStringLiteral("FDB"));
    EXPECT_EQ(dialog.ComboEXT->itemText(1), QStringLiteral("GDB"));
    // No extension is chosen at first, which is why the computed target EditHDDOSYA starts empty.
    EXPECT_EQ(dialog.ComboEXT->currentIndex(), -1);
    EXPECT_FALSE(dialog.CheckUZYAZ->isChecked());
    EXPECT_EQ(dialog.ZBFormHeader1->Title(), QStringLiteral("Geri Yükleme"));
    EXPECT_EQ(zbtest::headerLook(&dialog),
              (zbtest::HeaderLook{42, QStringLiteral("MS Sans Serif"), 19, true, QColor(Qt::white),
                                  QStringLiteral("TOOLBAR")}));
    EXPECT_EQ(dialog.LabelNOT->text(), QStringLiteral("Önemli Not : Yedekleme işlemine başlamadan önce yedek "
                                                      "alacağınız programın çalışmadığından emin olun."));
    EXPECT_EQ(dialog.PageControl1->tabText(0), QStringLiteral("Dosya Geri Yükleme"));
    EXPECT_EQ(dialog.PageControl1->tabText(1), QStringLiteral("Firebird Geri Yükleme"));
    EXPECT_EQ(dialog.PageControl2->tabText(0), QStringLiteral("Klasör Geri Yükleme"));
    EXPECT_EQ(dialog.PageControl2->tabText(1), QStringLiteral("ZIP Geri Yükleme"));
    // These object names must stay as they are: the focus checks further down find controls by
    // them.
    for (const char *name :
         {"EditMASK", "DirEditKAYNAK", "DirEditHEDEF", "CheckUZYAZDG", "CheckALTDIZIN", "FileEditKAYNAK",
          "DirEditZHEDEF", "EditZIPPWD", "CheckZUZYAZZIP", "EditUSER", "EditPAS", "FilenameEdit1",
          "DirectoryEdit1", "EditHDDOSYA", "ComboEXT", "CheckUZYAZ"})
        EXPECT_NE(dialog.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    for (QPushButton *b : {dialog.BtnKLASOR, dialog.BtnZIP, dialog.BtnFB})
        EXPECT_EQ(b->text(), QStringLiteral("Geri Yükleme"));

    // Both tab controls are moved to their second page before showing, so the checks after show()
    // prove showing brings each back to its first page.
    dialog.PageControl1->setCurrentIndex(1);
    dialog.PageControl2->setCurrentIndex(1);
    dialog.show();
    // The caption is taken from the main form when the dialog is shown.
    EXPECT_EQ(dialog.windowTitle(), program.form->windowTitle());
    EXPECT_EQ(dialog.PageControl1->currentIndex(), 0);
    EXPECT_EQ(dialog.PageControl2->currentIndex(), 0);
    // Esc hides the dialog without any message, as the empty shown list confirms.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(program.prompt->shown().isEmpty());
}

TEST(YedekGirForm, TranslatesItselfWhenCreated) {
    Program program(false);
    // The language file maps Turkish texts to English ones line by line; only the three mapped
    // texts are checked, and the dialog translates them when it is constructed after start.
    program.dir.writeBytes("Ayar.ini", "[ZbStored]\r\nDIL=English\r\n");
    program.dir.writeBytes("Language/English.lng",
                           "Klasör Geri Yükleme=Folder restore\r\nHedef Dizin=Target "
                           "folder\r\nAlt Dizinleri de Kopyala=Include sub-folders\r\n");
    program.start();
    TK_YedekGirF dialog;
    EXPECT_EQ(dialog.PageControl2->tabText(0), QStringLiteral("Folder restore"));
    EXPECT_EQ(dialog.findChild<QLabel *>("LabelHEDEF")->text(), QStringLiteral("Target folder"));
    EXPECT_EQ(dialog.CheckALTDIZIN->text(), QStringLiteral("Include sub-folders"));
}

TEST(YedekGirForm, FirebirdTargetIsFolderBaseNameAndTheChosenExtension) {
    struct Case {
        const char *backup, *folder, *extension, *target;
    };
    // The base name is the backup's file name without its last extension (DB.FBK gives DB,
    // Muhasebe.2011.fbk gives Muhasebe.2011), placed in the folder with the chosen extension; a
    // dot in a folder name is no extension, a trailing '/' is not doubled, and an empty backup,
    // folder or extension, or a backup ending in '/', gives an empty name.
    const Case cases[] = {
        {"/y/DB.FBK", "/h", "FDB", "/h/DB.FDB"},
        {"/y/DB.FBK", "/h/", "GDB", "/h/DB.GDB"},
        {"/y/DB.FBK", "/h.FBK", "FDB", "/h.FBK/DB.FDB"},
        {"/y.FBK/DB.FBK", "/h", "FDB", "/h/DB.FDB"},
        {"/y/DB", "/h", "FDB", "/h/DB.FDB"},
        {"/y/Muhasebe.2011.fbk", "/h", "GDB", "/h/Muhasebe.2011.GDB"},
        {"/y/DB.FBK", "/h", "", ""},
        {"/y/DB.FBK", "", "FDB", ""},
        {"", "/h", "FDB", ""},
        {"/y/", "/h", "FDB", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TK_YedekGirF::hedefDosyaAdi(c.backup, c.folder, c.extension), QString::fromUtf8(c.target))
            << c.backup << " " << c.folder << " " << c.extension;

    // Recomputed on every change of the three.
    Program program;
    TK_YedekGirF dialog;
    dialog.FilenameEdit1->setText("/y/DB.FBK");
    // The combo box still has no current item, so there is no target yet.
    EXPECT_EQ(dialog.EditHDDOSYA->text(), QString());
    dialog.ComboEXT->setCurrentIndex(0);
    // DirectoryEdit1 starts with its default folder ending in '/', so the name is appended without
    // another separator.
    EXPECT_EQ(dialog.EditHDDOSYA->text(), dialog.DirectoryEdit1->text() + "DB.FDB"); // the default folder
    dialog.DirectoryEdit1->setText("/veri");
    EXPECT_EQ(dialog.EditHDDOSYA->text(), QStringLiteral("/veri/DB.FDB"));
    dialog.ComboEXT->setCurrentIndex(1);
    EXPECT_EQ(dialog.EditHDDOSYA->text(), QStringLiteral("/veri/DB.GDB"));
    // Quotes around the backup's path are dropped: "/y/Kasa.FBK" in quotes gives /veri/Kasa.GDB.
    dialog.FilenameEdit1->setText("\"/y/Kasa.FBK\"");
    EXPECT_EQ(dialog.EditHDDOSYA->text(), QStringLiteral("/veri/Kasa.GDB"));
    dialog.FilenameEdit1->clear();
    EXPECT_EQ(dialog.EditHDDOSYA->text(), QString());
}

// Databases here are mostly named in small letters while the extensions of the list are capitals:
// a file of the target folder whose name differs from the computed one only in letter case is the
// target the window shows (and checks, asks about and restores into).
TEST(YedekGirForm, FirebirdTargetIsTheFolderFileDifferingOnlyInLetterCase) {
    struct Case {
        const char *label;
        // Names are relative to the target folder, and a trailing '/' makes the test create a
        // folder instead of a file.
        QStringList files; // in the target folder; a name ending in "/" is a folder
        const char *backup;
        int extension; // 0: FDB, 1: GDB
        const char *target;
    };
    const Case cases[] = {
        {"small letters", {"musteri.fdb"}, "musteri.fbk", 0, "musteri.fdb"},
        {"nothing there", {}, "musteri.fbk", 0, "musteri.FDB"},
        {"another extension only", {"musteri.gdb"}, "musteri.fbk", 0, "musteri.FDB"},
        {"the other list entry", {"musteri.fdb", "musteri.gdb"}, "musteri.fbk", 1, "musteri.gdb"},
        {"the name as built is there too", {"musteri.fdb", "musteri.FDB"}, "musteri.fbk", 0, "musteri.FDB"},
        {"fewest letters differing",
         {"MUSTERI.FDB", "Musteri.fdb", "musteri.fdb"},
         "musteri.fbk",
         0,
         "musteri.fdb"},
        {"fewest letters differing, in the name",
         {"Musteri.FDB", "musteri.fdb"},
         "musteri.fbk",
         0,
         "Musteri.FDB"},
        {"a tie goes by the characters' codes", {"aB.FDB", "Ab.FDB"}, "ab.fbk", 0, "Ab.FDB"},
        {"a folder is no database", {"musteri.fdb/"}, "musteri.fbk", 0, "musteri.FDB"},
        {"capital backup name", {"muhasebe.fdb"}, "MUHASEBE.FBK", 0, "muhasebe.fdb"},
        {"Turkish letters with cases", {"şube_özgür.fdb"}, "ŞUBE_ÖZGÜR.FBK", 0, "şube_özgür.fdb"},
        {"I and i", {"irmak.fdb"}, "IRMAK.FBK", 0, "irmak.fdb"},
        {"dotless ı is not I", {"kırmızı.fdb"}, "KIRMIZI.FBK", 0, "KIRMIZI.FDB"},
        {"İ is not i", {"izmir.fdb"}, "İZMİR.FBK", 0, "İZMİR.FDB"},
    };
    // One program serves every case; each case gets its own temporary folder and dialog so files
    // from one case cannot match in another.
    Program program;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir work;
        const QString folder = work.filePath("Hedef");
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString &file : c.files) {
            if (file.endsWith(u'/'))
                ASSERT_TRUE(QDir().mkpath(folder + u'/' + file));
            else
                writeFile(folder + u'/' + file, "database");
        }
        // The backup is written beside the target folder; only its base name feeds the computed
        // target.
        writeFile(work.filePath(QString::fromUtf8(c.backup)), "backup");
        TK_YedekGirF dialog;
        dialog.FilenameEdit1->setText(work.filePath(QString::fromUtf8(c.backup)));
        dialog.DirectoryEdit1->setText(folder);
        dialog.ComboEXT->setCurrentIndex(c.extension);
        EXPECT_EQ(dialog.EditHDDOSYA->text(), folder + u'/' + QString::fromUtf8(c.target));
    }

    // A missing folder gives the name as built.
    TK_YedekGirF dialog;
    dialog.FilenameEdit1->setText("/y/musteri.fbk");
    dialog.DirectoryEdit1->setText("/yok/hedef");
    dialog.ComboEXT->setCurrentIndex(0);
    EXPECT_EQ(dialog.EditHDDOSYA->text(), QStringLiteral("/yok/hedef/musteri.FDB"));
}

// The user's "musteri.fdb" is the database the window knows as "musteri.FDB": it is not replaced
// without "Üzerine Yaz", and with it (after the question) the server restores into it, leaving no
// second database beside it.
TEST(YedekGirForm, AFirebirdRestoreReplacesTheDatabaseNamedInSmallLetters) {
    // Needs a local Firebird server; the test is skipped without one.
    SKIP_WITHOUT_FIREBIRD();
    Program program;
    ServerFolder folder;
    const QString source = sampleDatabase(folder, QStringLiteral("Kaynak.fdb"));
    const QString backup = folder.path("musteri.fbk");
    {
        // Scoped so the services object ends before the dialog starts its own work with the
        // server.
        FbServices services;
        ASSERT_TRUE(services.attach(kLocalFirebirdServer, serverLogin().user, serverLogin().password) &&
                    services.backup(source, backup, {}, false))
            << services.errorText().toStdString();
    }
    const QString database = folder.path("musteri.fdb");
    // Rows the restore must replace; they differ from sampleRows, so reading them back tells which
    // database is in the file.
    const Rows usersRows = {{10, QStringLiteral("Ali")},
                            {11, QStringLiteral("Ayşe")},
                            {12, QStringLiteral("Işık")},
                            {13, QStringLiteral("İnci")}};
    ASSERT_EQ(createDatabase(database), QString());
    ASSERT_EQ(fillDatabase(database, usersRows), QString());
    // Drops the source, the user's database and also musteri.FDB, in case a second database was
    // made beside it, whatever the test's outcome.
    const auto cleanUp = qScopeGuard([&] {
        for (const QString &made : {source, database, folder.path("musteri.FDB")})
            if (QFileInfo::exists(made))
                dropDatabase(made);
    });
    // The folder's file names before the restore, compared at the end to show no file was added.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files, QDir::Name);

    TK_YedekGirF dialog;
    dialog.EditUSER->setText(serverLogin().user);
    dialog.EditPAS->setText(serverLogin().password);
    dialog.FilenameEdit1->setText(backup);
    dialog.DirectoryEdit1->setText(folder.path());
    dialog.ComboEXT->setCurrentIndex(0); // "FDB"
    // The window already shows the user's small-letter file, not the name as built.
    EXPECT_EQ(dialog.EditHDDOSYA->text(), database);

    // Without "Üzerine Yaz" it is refused, and the database keeps its rows.
    program.prompt->expect(QStringLiteral("Hedef dosya mevcut."));
    // Without CheckUZYAZ an existing target is refused with an information message, no restore
    // flag is set and the database keeps its rows.
    EXPECT_EQ(dialog.FBGeriYukleClick(), nullptr);
    EXPECT_EQ(program.lastPrompt().text, QStringLiteral("Hedef dosya mevcut."));
    EXPECT_FALSE(FBGeriYukleniyor);
    QString error;
    EXPECT_EQ(readRows(database, &error), usersRows) << error.toStdString();

    // With it, the question comes first, then the restore into the user's database.
    dialog.CheckUZYAZ->setChecked(true);
    const QString question =
        QStringLiteral("Hedef dosya mevcut.\r\nİşleme devam ederseniz hedef dosyanın üzerine geri yükleme "
                       "yapılacaktır.\r\nGeri yükleme yapılsın mı?");
    // The answer Yes is queued before the click, which asks the question synchronously.
    program.prompt->expect(question, zb::IdYes);
    TRestoreFBF *popup = dialog.FBGeriYukleClick();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(program.lastPrompt().text, question);
    EXPECT_EQ(popup->HedefDosya, database);
    EXPECT_TRUE(popup->UzerineYaz);
    // Both spies are made before returning to the event loop, so neither the finished signal nor
    // the popup's deletion can be missed.
    QSignalSpy finished(popup, &TRestoreFBF::restoreFinished);
    QSignalSpy destroyed(popup, &QObject::destroyed);
    ASSERT_TRUE(finished.wait(kWaitMs));
    const RunResult result = finished.first().at(0).value<RunResult>();
    // On failure the first log entry's status text is printed, or nothing when the log is empty.
    EXPECT_TRUE(result.whole()) << (result.logEntries.isEmpty()
                                        ? std::string()
                                        : result.logEntries.first().statusText().toStdString());
    // The popup deletes itself after reporting its result.
    ASSERT_TRUE(destroyed.wait(kWaitMs));

    // The sample rows now in musteri.fdb show the restore went into the user's file, and the
    // unchanged listing shows no musteri.FDB was made.
    EXPECT_EQ(readRows(database, &error), sampleRows()) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.path("musteri.FDB")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), before);
}

// The target folder is listed once per change of the folder, not on each key press in the backup
// file's name or each change of the extension; the restore lists it afresh.
TEST(YedekGirForm, TheFirebirdTargetFolderIsListedOncePerChangeOfFolder) {
    Program program;
    QTemporaryDir work;
    const QString folder = work.filePath("Hedef");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/musteri.fdb"), "database");
    TK_YedekGirF dialog;
    QStringList listed;
    // Records each listing while still listing for real, so the matching behaves as without the
    // hook.
    dialog.listFolder = [&listed](const QString &path) {
        listed << path;
        return listFolderFiles(path);
    };
    dialog.ComboEXT->setCurrentIndex(0);
    dialog.DirectoryEdit1->setText(folder);
    // Typed one key at a time, so the target is recomputed after every character; still only one
    // listing is expected.
    QTest::keyClicks(dialog.FilenameEdit1, work.filePath("MUSTERI.FBK"));
    EXPECT_EQ(dialog.EditHDDOSYA->text(), folder + QStringLiteral("/musteri.fdb"));
    // Switching the extension away and back recomputes the target without listing the folder
    // again.
    dialog.ComboEXT->setCurrentIndex(1);
    dialog.ComboEXT->setCurrentIndex(0);
    EXPECT_EQ(listed, QStringList{folder});
    // Another folder is listed once.
    const QString other = work.filePath("Diger");
    ASSERT_TRUE(QDir().mkpath(other));
    dialog.DirectoryEdit1->setText(other);
    // The new folder is empty, so the name is built from MUSTERI.FBK with the capital extension,
    // after a single new listing.
    EXPECT_EQ(dialog.EditHDDOSYA->text(), other + QStringLiteral("/MUSTERI.FDB"));
    EXPECT_EQ(listed, (QStringList{folder, other}));
}

namespace {
// A database of the server's in `folder` with the user's rows, the backup "MUSTERI.FBK" of another
// one beside it, and what the test made dropped at its end.
struct UsersDatabase {
    // Path of the backup made from the sample database; the database below holds `rows`, so a
    // restore into it changes what is read back.
    QString backup;
    QString database;
    Rows rows{{10, QStringLiteral("Ali")}, {11, QStringLiteral("Ayşe")}};
    // Returns the first error text met, or an empty string once the backup, the database and its
    // rows are all made.
    QString make(const ServerFolder &sources, const QString &folder) {
        const QString source = sampleDatabase(sources, QStringLiteral("Kaynak.fdb"));
        backup = sources.path("MUSTERI.FBK");
        FbServices services;
        if (!services.attach(kLocalFirebirdServer, serverLogin().user, serverLogin().password) ||
            !services.backup(source, backup, {}, false))
            return services.errorText();
        ::chmod(QFile::encodeName(backup).constData(), 0644);
        database = folder + QStringLiteral("/musteri.fdb");
        const QString error = createDatabase(database);
        // A failed create skips the fill and returns the create's error.
        return error.isEmpty() ? fillDatabase(database, rows) : error;
    }
};
} // namespace

// Where the target folder cannot be listed (a folder only the server's group may read, as the
// server's own data folder is for a user outside it), the server is asked: the user's
// "musteri.fdb" is the target for the backup "MUSTERI.FBK", the window asks before replacing it and
// no "musteri.FDB" is made; where the server cannot tell either, the window says so before
// restoring, and No starts nothing.
TEST(YedekGirForm, AFolderThatCannotBeListedIsAskedAboutThroughTheServer) {
    // Needs a local Firebird server; the test is skipped without one.
    SKIP_WITHOUT_FIREBIRD();
    Program program;
    ServerFolder sources;
    ServerFolder folder;
    UsersDatabase users;
    ASSERT_EQ(users.make(sources, folder.path()), QString());
    const auto cleanUp = qScopeGuard([&] {
        for (const QString &made : {users.database, folder.path("musteri.FDB"), folder.path("MUSTERI.FDB")})
            if (QFileInfo::exists(made))
                dropDatabase(made);
    });
    TK_YedekGirF dialog;
    // An empty optional stands for a folder that cannot be listed, which sends the dialog to ask
    // the server about the target instead.
    dialog.listFolder = [](const QString &) { return std::optional<QStringList>(); };
    dialog.EditUSER->setText(serverLogin().user);
    dialog.EditPAS->setText(serverLogin().password);
    dialog.FilenameEdit1->setText(users.backup);
    dialog.DirectoryEdit1->setText(folder.path());
    dialog.ComboEXT->setCurrentIndex(0); // "FDB"
    // Even unlisted, the target shown is the user's small-letter file, as found through the
    // server.
    EXPECT_EQ(dialog.EditHDDOSYA->text(), users.database);

    // A login the server refuses: nothing can be found out, and the window says so first.
    dialog.EditPAS->setText(serverLogin().password + QStringLiteral("-yanlis"));
    const QString unknown = QStringLiteral(
        "Hedef dizin listelenemediği için hedef dosyanın mevcut olup olmadığı anlaşılamadı.\r\nGeri yükleme "
        "yapılsın mı?");
    program.prompt->expect(unknown, zb::IdNo);
    EXPECT_EQ(dialog.FBGeriYukleClick(), nullptr);
    EXPECT_EQ(program.lastPrompt().text, unknown);
    EXPECT_FALSE(FBGeriYukleniyor);

    // With the login, the question before the replace, then the restore into the user's database.
    dialog.EditPAS->setText(serverLogin().password);
    dialog.CheckUZYAZ->setChecked(true);
    const QString question =
        QStringLiteral("Hedef dosya mevcut.\r\nİşleme devam ederseniz hedef dosyanın üzerine geri yükleme "
                       "yapılacaktır.\r\nGeri yükleme yapılsın mı?");
    program.prompt->expect(question, zb::IdYes);
    TRestoreFBF *popup = dialog.FBGeriYukleClick();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(program.lastPrompt().text, question);
    EXPECT_EQ(popup->HedefDosya, users.database);
    EXPECT_TRUE(popup->UzerineYaz);
    QSignalSpy finished(popup, &TRestoreFBF::restoreFinished);
    QSignalSpy destroyed(popup, &QObject::destroyed);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_TRUE(finished.first().at(0).value<RunResult>().whole());
    ASSERT_TRUE(destroyed.wait(kWaitMs));
    QString error;
    EXPECT_EQ(readRows(users.database, &error), sampleRows()) << error.toStdString();
    // The folder holds only the user's file afterwards: no capital-letter copy was made and the
    // backup lives in the other folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("musteri.fdb")});
}

// The same with a real folder of the server's own (its user and group, group access only), looked
// at by a user outside the group: the window shows the user's "musteri.fdb".
TEST(YedekGirForm, TheServersOwnFolderShowsTheUsersDatabaseToAUserOutsideItsGroup) {
    // Needs a local Firebird server; the test is skipped without one.
    SKIP_WITHOUT_FIREBIRD();
    // getpwnam's answer is overwritten by the next call: each is copied.
    const passwd *entry = ::getpwnam("firebird");
    ASSERT_NE(entry, nullptr);
    // Only pw_uid and pw_gid of the copies are read; their string members still point into
    // getpwnam's buffer.
    const passwd server = *entry;
    entry = ::getpwnam("nobody");
    ASSERT_NE(entry, nullptr);
    const passwd user = *entry;
    // Changing the effective user and group below needs an effective user of root.
    ASSERT_EQ(::geteuid(), 0u) << "the test takes another user's rights for a moment";
    Program program;
    ServerFolder sources;
    ServerFolder base;
    const QString folder = base.path("data");
    ASSERT_TRUE(QDir().mkdir(folder));
    // Owned by the server's user and group with mode 0770, the folder gives nothing to other users
    // such as nobody.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), server.pw_uid, server.pw_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
    UsersDatabase users;
    ASSERT_EQ(users.make(sources, folder), QString());
    const auto cleanUp = qScopeGuard([&] { dropDatabase(users.database); });
    TK_YedekGirF dialog;
    dialog.EditUSER->setText(serverLogin().user);
    dialog.EditPAS->setText(serverLogin().password);
    dialog.FilenameEdit1->setText(users.backup);
    dialog.ComboEXT->setCurrentIndex(0); // "FDB"
    // The group is changed first: once the effective user is nobody, the process could no longer
    // change its group.
    ASSERT_EQ(::setegid(user.pw_gid), 0);
    ASSERT_EQ(::seteuid(user.pw_uid), 0);
    // Set while acting as nobody, so the dialog's own listing of the folder fails and the target
    // must come from the server.
    dialog.DirectoryEdit1->setText(folder);
    const QString shown = dialog.EditHDDOSYA->text();
    // The user is restored first, since without root as effective user the group cannot go back to
    // 0.
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(::setegid(0), 0);
    // Compared only after root rights are back, so a failure here does not leave the process
    // acting as nobody.
    EXPECT_EQ(shown, users.database);
}

TEST(YedekGirForm, FirebirdChecksTellWhatIsMissingAndStartNothing) {
    Program program;
    QTemporaryDir work;
    const QString backup = work.filePath("DB.FBK");
    writeFile(backup, "backup");
    writeFile(work.filePath("Var/DB.FDB"), "database");
    // A backup named like the target it would produce, so source and target are the same file.
    writeFile(work.filePath("Ayni/DB.FDB"), "backup named like a database");

    struct Case {
        const char *label;
        bool running;
        const char *user, *password;
        QString file, folder;
        int extension;
        const char *message;
    };
    // Order of the checks, as these cases show: running restore first (even with every field
    // empty), then target folder, user, password, backup name, backup existence, extension,
    // existing target, and target equal to the backup. "user and folder empty" gets the folder
    // message, so the folder comes before the user; a password of spaces passes.
    const Case cases[] = {
        {"a restore runs",
         true,
         "",
         "",
         {},
         {},
         -1,
         "Şu an geri yükleme yapılıyor.\r\nLütfen daha sonra deneyiniz."},
        {"user and folder empty", false, "", "x", backup, {}, 0, "Lütfen hedef dizini belirtiniz."},
        {"user empty", false, "", "x", backup, work.filePath("Yeni"), 0, "Lütfen kullanıcı adını giriniz."},
        {"password empty", false, "SYSDBA", "", backup, work.filePath("Yeni"), 0,
         "Lütfen kullanıcı parolasını giriniz."},
        {"file empty",
         false,
         "SYSDBA",
         "x",
         {},
         work.filePath("Yeni"),
         0,
         "Lütfen yedeklenecek dosyayı belirleyiniz."},
        {"file missing, blank password passes", false, "SYSDBA", "   ", work.filePath("YOK.FBK"),
         work.filePath("Yeni"), 0, "Kaynak dosya bulunamadı.\r\nLütfen kontrol ediniz."},
        {"no extension", false, "SYSDBA", "x", backup, work.filePath("Yeni"), -1,
         "Lütfen dosya uzantısını seçiniz."},
        {"target exists", false, "SYSDBA", "x", backup, work.filePath("Var"), 0, "Hedef dosya mevcut."},
        {"target is the backup", false, "SYSDBA", "x", work.filePath("Ayni/DB.FDB"), work.filePath("Ayni"), 0,
         "Hedef dosya kaynak dosya ile aynı olamaz."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TK_YedekGirF dialog;
        // Set for every case, so a flag left by an earlier case or test does not decide the
        // outcome.
        FBGeriYukleniyor = c.running;
        // A running folder restore is set to show it does not block the Firebird page.
        DosyaGeriYukleniyor = true; // a folder restore does not stop a Firebird one
        dialog.EditUSER->setText(c.user);
        dialog.EditPAS->setText(c.password);
        dialog.FilenameEdit1->setText(c.file);
        dialog.DirectoryEdit1->setText(c.folder);
        dialog.ComboEXT->setCurrentIndex(c.extension);
        program.prompt->expect(QString::fromUtf8(c.message));
        EXPECT_EQ(dialog.FBGeriYukleClick(), nullptr);
        const zb::PromptRequest shown = program.lastPrompt();
        EXPECT_EQ(shown.text, QString::fromUtf8(c.message));
        // Every refusal is an information message with only OK; no popup is stored in RestoreFBF
        // and the running flag keeps the value the case gave it.
        EXPECT_EQ(shown.icon, zb::PromptIcon::Information);
        EXPECT_EQ(shown.buttons, QList<int>{zb::IdOk});
        EXPECT_TRUE(RestoreFBF.isNull());
        EXPECT_EQ(FBGeriYukleniyor, c.running);
    }
}

TEST(YedekGirForm, OverwriteQuestionsDefaultToNoAndNoStartsNothing) {
    Program program;
    QTemporaryDir work;
    writeFile(work.filePath("Kaynak/a.txt"), "a");
    writeFile(work.filePath("Hedef/eski.txt"), "old");
    writeFile(work.filePath("arsiv.zip"), "zip");
    writeFile(work.filePath("DB.FBK"), "backup");
    writeFile(work.filePath("Hedef/DB.FDB"), "database");
    // The folder and zip pages ask the same question; the Firebird page asks about a file instead.
    const QString folderText =
        QStringLiteral("Hedef dizin mevcut.\r\nİşleme devam ederseniz hedef dizinde bulunan "
                       "dosyaların üzerine geri yükleme yapılacaktır.\r\nGeri yükleme "
                       "yapılsın mı?");

    TK_YedekGirF dialog;
    dialog.DirEditKAYNAK->setText(work.filePath("Kaynak"));
    dialog.DirEditHEDEF->setText(work.filePath("Hedef"));
    // Each page's overwrite box is checked so an existing target leads to the question rather than
    // a refusal.
    dialog.CheckUZYAZDG->setChecked(true);
    dialog.FileEditKAYNAK->setText(work.filePath("arsiv.zip"));
    dialog.DirEditZHEDEF->setText(work.filePath("Hedef"));
    dialog.CheckZUZYAZZIP->setChecked(true);
    // A password is needed for the Firebird page's checks to reach the existing target; the user
    // keeps its SYSDBA default.
    dialog.EditPAS->setText("x");
    dialog.FilenameEdit1->setText(work.filePath("DB.FBK"));
    dialog.DirectoryEdit1->setText(work.filePath("Hedef"));
    dialog.ComboEXT->setCurrentIndex(0);
    dialog.CheckUZYAZ->setChecked(true);

    struct Case {
        const char *label;
        std::function<bool()> click;
        QString text;
    };
    const Case cases[] = {
        {"folder", [&] { return dialog.KlasorGeriYukleClick() != nullptr; }, folderText},
        {"zip", [&] { return dialog.ZipGeriYukleClick() != nullptr; }, folderText},
        {"firebird", [&] { return dialog.FBGeriYukleClick() != nullptr; },
         QStringLiteral("Hedef dosya mevcut.\r\nİşleme devam ederseniz hedef dosyanın üzerine geri yükleme "
                        "yapılacaktır.\r\nGeri yükleme yapılsın mı?")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each question is answered No.
        program.prompt->expect(c.text, zb::IdNo);
        EXPECT_FALSE(c.click());
        const zb::PromptRequest asked = program.lastPrompt();
        EXPECT_EQ(asked.text, c.text);
        // Each question has caption Soru, a question icon, Yes and No, with No as default; after
        // No no restore flag is set.
        EXPECT_EQ(asked.caption, QStringLiteral("Soru"));
        EXPECT_EQ(asked.icon, zb::PromptIcon::Question);
        EXPECT_EQ(asked.buttons, (QList<int>{zb::IdYes, zb::IdNo}));
        EXPECT_EQ(asked.defaultButton, zb::IdNo);
        EXPECT_FALSE(DosyaGeriYukleniyor);
        EXPECT_FALSE(FBGeriYukleniyor);
    }
    // Hedef keeps just its two files, so none of the three pages copied, extracted or restored
    // anything.
    EXPECT_EQ(entriesBelow(work.filePath("Hedef")), (QStringList{"DB.FDB", "eski.txt"}));
}

TEST(YedekGirForm, FolderChecksStopAtTheFirstAndFocusItsControl) {
    Program program;
    QTemporaryDir work;
    writeFile(work.filePath("Kaynak/a.txt"), "a");
    writeFile(work.filePath("Var/x.txt"), "x");

    struct Case {
        const char *label;
        const char *mask;
        QString source, target;
        const char *message;
        const char *focus; // nullptr: no control named
    };
    // Folder checks in order: mask, source blank, source missing, target blank, existing target
    // without overwrite. A mask or source of spaces counts as blank.
    const Case cases[] = {
        {"mask blank", "  ", work.filePath("Kaynak"), work.filePath("Yeni"),
         "Lütfen geri yüklenecek dosya tipini belirleyiniz.", "EditMASK"},
        {"source blank", "*.*", " ", work.filePath("Yeni"), "Lütfen kaynak dizini belirtiniz.",
         "DirEditKAYNAK"},
        {"source missing", "*.*", work.filePath("Yok"), work.filePath("Yeni"),
         "Kaynak dizin bulunamadı.\r\nLütfen kontrol ediniz.", "DirEditKAYNAK"},
        {"target blank", "*.*", work.filePath("Kaynak"), "", "Lütfen hedef dizini belirtiniz.",
         "DirEditHEDEF"},
        {"target exists", "*.*", work.filePath("Kaynak"), work.filePath("Var"), "Hedef dizin mevcut.",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TK_YedekGirF dialog;
        // Shown so focus can move; the Firebird page is brought forward so the checks must bring
        // the folder page back to show the named control.
        dialog.show();
        dialog.PageControl1->setCurrentIndex(1); // the control's tab comes forward
        dialog.EditMASK->setText(c.mask);
        dialog.DirEditKAYNAK->setText(c.source);
        dialog.DirEditHEDEF->setText(c.target);
        // Focus starts elsewhere, so the existing-target case, which names no control, can show
        // focus was left where it was.
        dialog.EditUSER->setFocus();
        program.prompt->expect(QString::fromUtf8(c.message));
        EXPECT_EQ(dialog.KlasorGeriYukleClick(), nullptr);
        EXPECT_EQ(program.lastPrompt().text, QString::fromUtf8(c.message));
        if (c.focus) {
            EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QWidget *>(QLatin1String(c.focus)));
            // The page holding the named control becomes current.
            EXPECT_EQ(dialog.PageControl1->currentIndex(), 0);
        } else {
            EXPECT_EQ(dialog.focusWidget(), dialog.EditUSER);
        }
        // No popup is stored in RestoreDosyaF for any refused case, and Var keeps its one file.
        EXPECT_TRUE(RestoreDosyaF.isNull());
    }
    EXPECT_EQ(entriesBelow(work.filePath("Var")), QStringList{"x.txt"});
}

TEST(YedekGirForm, ZipChecksAndAnExistingTargetExtractsNothing) {
    Program program;
    QTemporaryDir work;
    writeFile(work.filePath("arsiv.zip"), "zip");
    writeFile(work.filePath("Var/x.txt"), "x");

    struct Case {
        const char *label;
        QString archive, target;
        const char *message;
        const char *focus;
    };
    // A path that names a folder counts as a missing archive; a target of spaces is blank; an
    // existing target is refused with a request to check, with no overwrite question since
    // CheckZUZYAZZIP stays off.
    const Case cases[] = {
        {"archive missing", work.filePath("yok.zip"), work.filePath("Yeni"),
         "Geri yüklenecek dosya bulunamadı.\r\nLütfen kontrol ediniz.", nullptr},
        {"archive is a folder", work.path(), work.filePath("Yeni"),
         "Geri yüklenecek dosya bulunamadı.\r\nLütfen kontrol ediniz.", nullptr},
        {"target blank", work.filePath("arsiv.zip"), " ", "Lütfen hedef dizini belirtiniz.", "DirEditZHEDEF"},
        {"target exists", work.filePath("arsiv.zip"), work.filePath("Var"),
         "Hedef dizin mevcut.\r\nLütfen kontrol ediniz.", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TK_YedekGirF dialog;
        dialog.show();
        dialog.FileEditKAYNAK->setText(c.archive);
        dialog.DirEditZHEDEF->setText(c.target);
        program.prompt->expect(QString::fromUtf8(c.message));
        EXPECT_EQ(dialog.ZipGeriYukleClick(), nullptr);
        EXPECT_EQ(program.lastPrompt().text, QString::fromUtf8(c.message));
        if (c.focus) {
            // Only the blank target case names a control to focus.
            EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QWidget *>(QLatin1String(c.focus)));
        }
        EXPECT_TRUE(RestoreDosyaF.isNull());
    }
    EXPECT_EQ(entriesBelow(work.filePath("Var")), QStringList{"x.txt"});
}

TEST(YedekGirForm, ARunningFolderOrZipRestoreRefusesTheNextAtItsStep) {
    Program program;
    QTemporaryDir work;
    writeFile(work.filePath("Kaynak/a.txt"), "a");
    writeFile(work.filePath("Var/x.txt"), "x");
    const QString running = QStringLiteral("Şu an geri yükleme yapılıyor.\r\nDaha sonra yeniden deneyiniz.");
    TK_YedekGirF dialog;
    // A folder restore is marked as running before either page is tried.
    DosyaGeriYukleniyor = true;

    // The folder tab checks and asks first.
    dialog.DirEditKAYNAK->setText(work.filePath("Kaynak"));
    dialog.DirEditHEDEF->setText(work.filePath("Var"));
    dialog.CheckUZYAZDG->setChecked(true);
    // The folder page runs its checks and its overwrite question before noticing the running
    // restore, so two messages come: the question answered Yes, then the refusal.
    program.prompt->expect(QStringLiteral("Geri yükleme yapılsın mı?"), zb::IdYes);
    program.prompt->expect(running);
    EXPECT_EQ(dialog.KlasorGeriYukleClick(), nullptr);
    // Asserted first so last() is never called on a list with fewer than two texts.
    ASSERT_EQ(program.prompt->shownTexts().size(), 2);
    EXPECT_EQ(program.prompt->shownTexts().last(), running);
    EXPECT_TRUE(program.prompt->allAnswered());
    program.prompt->clear();

    // The zip tab tells it first, even before a missing archive.
    dialog.FileEditKAYNAK->setText(work.filePath("yok.zip"));
    program.prompt->expect(running);
    EXPECT_EQ(dialog.ZipGeriYukleClick(), nullptr);
    EXPECT_EQ(program.lastPrompt().text, running);
    // Nothing was copied or extracted into Var.
    EXPECT_EQ(entriesBelow(work.filePath("Var")), QStringList{"x.txt"});
}

TEST(YedekGirForm, AFolderRestoreGetsTheInputsAndBlocksASecondUntilItCloses) {
    Program program;
    QTemporaryDir work;
    writeFile(work.filePath("Kaynak/a.TXT"), "a");
    writeFile(work.filePath("Kaynak/b.doc"), "b");
    writeFile(work.filePath("Kaynak/Alt/c.txt"), "c");
    writeFile(work.filePath("arsiv.zip"), "zip");
    const QString target = work.filePath("Geri");

    TK_YedekGirF dialog;
    dialog.show();
    // With the mask *.txt and sub-folders off, only a.TXT is expected in the target: the mask's
    // letter case does not matter, b.doc does not match and Alt/c.txt is below the source.
    dialog.EditMASK->setText("*.txt");
    dialog.DirEditKAYNAK->setText(work.filePath("Kaynak"));
    dialog.DirEditHEDEF->setText(target);
    dialog.CheckALTDIZIN->setChecked(false);
    dialog.FileEditKAYNAK->setText(work.filePath("arsiv.zip"));
    dialog.DirEditZHEDEF->setText(work.filePath("ZipHedef"));

    TRestoreDosyaF *popup = dialog.KlasorGeriYukleClick();
    ASSERT_NE(popup, nullptr);
    // The started popup is kept in the global RestoreDosyaF while it runs.
    EXPECT_EQ(RestoreDosyaF, popup);
    EXPECT_EQ(popup->KaynakDizin, work.filePath("Kaynak"));
    // The target folder is passed on with a trailing '/'.
    EXPECT_EQ(popup->HedefDizin, target + "/");
    EXPECT_EQ(popup->Maske, QStringLiteral("*.txt"));
    EXPECT_FALSE(popup->AltDizin);
    EXPECT_FALSE(popup->UzerineYaz);
    EXPECT_FALSE(popup->ZipGeriYukleme);
    EXPECT_TRUE(dialog.isVisible()); // the dialog stays open
    EXPECT_TRUE(DosyaGeriYukleniyor);

    // Only the message's opening sentence is given here; allAnswered confirms that a message came
    // and no restore was started.
    program.prompt->expect(QStringLiteral("Şu an geri yükleme yapılıyor."));
    EXPECT_EQ(dialog.ZipGeriYukleClick(), nullptr);
    EXPECT_TRUE(program.prompt->allAnswered());
    program.prompt->clear();

    // The popup deletes itself when done, which clears the running flag.
    ASSERT_TRUE(waitGone(popup));
    EXPECT_FALSE(DosyaGeriYukleniyor);
    EXPECT_EQ(entriesBelow(target), QStringList{"a.TXT"});
    // Nothing was shown after the refusal above was cleared, so the finished restore raised no
    // message.
    EXPECT_TRUE(program.prompt->shown().isEmpty());
}

TEST(YedekGirForm, TheTrayOpensOneMoreDialogPerClick) {
    Program program;
    // Dialogs already open are set aside so only the two opened here are counted.
    const QList<TK_YedekGirF *> before = openDialogs(); // left by other tests, if any
    program.form->GeriYkleme2Click();
    program.form->GeriYkleme2Click();
    QList<TK_YedekGirF *> dialogs = openDialogs();
    dialogs.removeIf([&](TK_YedekGirF *d) { return before.contains(d); });
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_NE(dialogs[0], dialogs[1]);
    for (TK_YedekGirF *d : dialogs) {
        // Tray dialogs are not modal, so several can be open at once, each with the main form's
        // caption.
        EXPECT_FALSE(d->isModal());
        EXPECT_EQ(d->windowTitle(), program.form->windowTitle());
    }
    // Closed by its close box or by Esc, a dialog of the tray goes away.
    QPointer<TK_YedekGirF> first(dialogs[0]);
    QPointer<TK_YedekGirF> second(dialogs[1]);
    // Closing is enough for the dialog to be destroyed; the other stays visible.
    first->close();
    ASSERT_TRUE(waitGone(first));
    EXPECT_TRUE(second && second->isVisible());
    QTest::keyClick(second, Qt::Key_Escape);
    // Deleted later, as from the program's own event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitGone(second));
    EXPECT_TRUE(program.prompt->shown().isEmpty());
}

TEST(YedekGirForm, EnterStartsTheRestoreOfThePageInView) {
    Program program;
    QTemporaryDir work;
    TK_YedekGirF dialog;
    dialog.show();
    // The window must be active for the key presses below to reach its controls.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Each page's inputs are left so that its checks refuse with a message of their own.
    dialog.EditMASK->clear();
    dialog.FileEditKAYNAK->setText(work.filePath("yok.zip"));
    dialog.EditUSER->setText("SYSDBA");
    dialog.EditPAS->clear();
    struct Case {
        int page1, page2;
        QWidget *typedIn;
        QPushButton *button;
        const char *message;
    };
    const Case cases[] = {
        {0, 0, dialog.DirEditHEDEF, dialog.BtnKLASOR, "Lütfen geri yüklenecek dosya tipini belirleyiniz."},
        {0, 1, dialog.DirEditZHEDEF, dialog.BtnZIP,
         "Geri yüklenecek dosya bulunamadı.\r\nLütfen kontrol ediniz."},
        {1, 0, dialog.EditUSER, dialog.BtnFB, "Lütfen kullanıcı parolasını giriniz."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        dialog.PageControl1->setCurrentIndex(c.page1);
        dialog.PageControl2->setCurrentIndex(c.page2);
        // Changing pages makes that page's restore button the default one.
        EXPECT_TRUE(c.button->isDefault());
        QSignalSpy clicked(c.button, &QPushButton::clicked);
        program.prompt->expect(c.message);
        c.typedIn->setFocus(Qt::TabFocusReason);
        // Return in a line edit clicks the default button exactly once; the message shown proves
        // which page's checks ran.
        QTest::keyClick(c.typedIn, Qt::Key_Return);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(program.lastPrompt().text, QString::fromUtf8(c.message));
        // Set ZB_SCREENSHOT_DIR to save an image of each page combination; otherwise nothing is
        // saved.
        if (const QByteArray dir = qgetenv("ZB_SCREENSHOT_DIR"); !dir.isEmpty())
            dialog.grab().save(QString::fromLocal8Bit(dir) +
                               QStringLiteral("/RestoreDialog_%1%2.png").arg(c.page1).arg(c.page2));
    }
}

// A target folder the server cannot write into (the user's own) is named before anything starts,
// in Turkish, with the server's own folder to choose instead; no folder is made, none opened up.
TEST(YedekGirForm, AFolderTheServerCannotWriteIsToldBeforeTheRestoreStarts) {
    // Needs a local Firebird server; the test is skipped without one.
    SKIP_WITHOUT_FIREBIRD();
    Program program;
    QTemporaryDir work;
    // Mode 0700 keeps everyone but the owner out, so the server, running as its own user, cannot
    // write a new folder inside.
    ASSERT_EQ(QFile::setPermissions(work.path(),
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner),
              true);
    writeFile(work.filePath("DB.FBK"), "backup");
    TK_YedekGirF dialog;
    dialog.EditUSER->setText(serverLogin().user);
    dialog.EditPAS->setText(serverLogin().password);
    dialog.FilenameEdit1->setText(work.filePath("DB.FBK"));
    dialog.DirectoryEdit1->setText(work.filePath("Yeni"));
    dialog.ComboEXT->setCurrentIndex(0);
    program.prompt->expect(QStringLiteral("Firebird sunucusu hedef dizine yazamıyor"));
    EXPECT_EQ(dialog.FBGeriYukleClick(), nullptr);
    const zb::PromptRequest told = program.lastPrompt();
    // The message opens with the folder the server cannot write to, then names the server's data
    // folder or, where there is none, asks the user to choose another.
    EXPECT_TRUE(told.text.startsWith(QStringLiteral("Firebird sunucusu hedef dizine yazamıyor:\r\n") +
                                     work.filePath("Yeni")))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(localServerDataFolder().isEmpty() ? QStringLiteral("Lütfen")
                                                                     : localServerDataFolder()))
        << told.text.toStdString();
    EXPECT_FALSE(FBGeriYukleniyor);
    // The target folder was not created and the parent gained no write right for others.
    EXPECT_FALSE(QFileInfo::exists(work.filePath("Yeni")));
    EXPECT_EQ(QFile::permissions(work.path()) & QFileDevice::WriteOther, 0);
}

// The target folder is judged once made: one that cannot be made (a file stands where a folder of
// its way should be) is told as such, with the system's reason in Turkish, before anything starts.
TEST(YedekGirForm, AFirebirdTargetFolderThatCannotBeMadeIsToldBeforeTheRestoreStarts) {
    // Needs a local Firebird server; the test is skipped without one.
    SKIP_WITHOUT_FIREBIRD();
    Program program;
    QTemporaryDir work;
    writeFile(work.filePath("DB.FBK"), "backup");
    // A file where the path expects a folder, so dosya/Yeni cannot be made.
    writeFile(work.filePath("dosya"), "a file where a folder should be");
    TK_YedekGirF dialog;
    dialog.EditUSER->setText(serverLogin().user);
    dialog.EditPAS->setText(serverLogin().password);
    dialog.FilenameEdit1->setText(work.filePath("DB.FBK"));
    dialog.DirectoryEdit1->setText(work.filePath("dosya/Yeni"));
    dialog.ComboEXT->setCurrentIndex(0);
    program.prompt->expect(QStringLiteral("Hedef dizin oluşturulamadı."));
    EXPECT_EQ(dialog.FBGeriYukleClick(), nullptr);
    const zb::PromptRequest told = program.lastPrompt();
    // The message names the path that stands in the way, dosya, after its first line.
    EXPECT_TRUE(
        told.text.startsWith(QStringLiteral("Hedef dizin oluşturulamadı.\r\n") + work.filePath("dosya")))
        << told.text.toStdString();
    // The system's reason is given in Turkish; no restore starts.
    EXPECT_TRUE(told.text.contains(QStringLiteral("Yoldaki bir ad klasör değil"))) << told.text.toStdString();
    EXPECT_FALSE(FBGeriYukleniyor);
}
