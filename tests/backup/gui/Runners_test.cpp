// The runners as the program uses them: a job in its job file, started from the main form, run in
// its popup against the real service, logged, stamped and saved.
#include "EngineRunners.h"
#include "FbServices.h"
#include "FileTreeHelpers.h"
#include "FirebirdBackup.h"
#include "FirebirdFixture.h"
#include "FirebirdRestore.h"
#include "Globals.h"
#include "JobTableFile.h"
#include "JobTables.h"
#include "MainForm.h"
#include "PopupFrame.h"
#include "PopupLabelChecks.h"
#include "ProgramFixture.h"
#include "RunContexts.h"
#include "RunnerPopup.h"
#include "Scheduler.h"
#include "ScriptedPrompt.h"
#include "TempProgramDir.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {
// Writes the job file of a kind in the program folder with one job of the given field texts;
// returns its path.
QString writeJob(const TempProgramDir &dir, JobKind kind, const QList<QPair<QString, QString>> &values) {
    TMemTable t;
    t.setFieldDefs(jobFields(kind));
    t.open();
    t.append();
    for (const auto &[k, v] : values)
        t.fieldByName(k)->setAsString(v);
    t.post();
    const QString file = dir.file("Data/" + jobFileName(kind));
    saveDataSetToFile(t, file);
    return file;
}

// A main form over a program folder whose Data/ holds the given Firebird job.
struct Program : ProgramFixture {
    explicit Program(const QList<QPair<QString, QString>> &fbJob) {
        writeJob(dir, JobKind::Firebird, fbJob);
        start();
    }
    QStringList logLines() const {
        QString text;
        readTextFile(dir.file("backup2.ask"), TextFallback::Ansi, &text);
        return splitLines(text);
    }
    QString stored(const QString &field) {
        TMemTable t;
        t.setFieldDefs(firebirdJobFields());
        loadDataSetFromFile(t, dir.file("Data/FBBackup.BSD"));
        return t.fieldByName(field)->asString();
    }
};
// Reads the Firebird popup's size and end text while it is open (a run that waits for its popup
// keeps the event loop running meanwhile).
struct FirebirdPopupWatch {
    QTimer timer;
    QString kapasite, tamam, hedefTooltip;
    bool overlap = false;
    FirebirdPopupWatch() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *p = qobject_cast<PopupFrame *>(OtoYedekFBF.data());
            if (!p)
                return;
            kapasite = p->label("LabelKAPASITE")->text();
            hedefTooltip = p->label("LabelHDDIZIN")->toolTip();
            QLabel *done = p->label("LabelTAMAM");
            if (done->isHidden())
                return;
            tamam = done->text();
            for (QLabel *l : p->findChildren<QLabel *>())
                if (l != done && !l->isHidden() && l->geometry().intersects(done->geometry()))
                    overlap = true;
        });
        timer.start();
    }
};
} // namespace

TEST(FirebirdRunner, ManualRunBacksUpLogsAndStampsTheJob) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    ServerFolder target;
    Program p({{"YEDEK_ADI", "Muhasebe.Ana"},
               {"KAYNAK_DOSYA", "127.0.0.1:" + database},
               {"USERNAME", serverLogin().user},
               {"USERPWD", serverLogin().password},
               {"HEDEF_DIZIN", target.path()},
               {"AKTIF", "True"},
               {"YEDEK_ZAMANI", "1"},
               {"PERYOT", "1"}});
    FirebirdPopupWatch watch;
    p.form->FBYedekBaslat("Muhasebe.Ana", true, true);
    ASSERT_TRUE(p.waitForRuns());
    EXPECT_TRUE(OtoYedekFBF.isNull());

    QStringList backups;
    QDirIterator it(target.path(), {"*.fbk"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        backups << it.next();
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups[0].contains("/Muhasebe_Ana_")); // the job's dots are "_" in its run folder
    EXPECT_GT(QFileInfo(backups[0]).size(), 0);
    // "Kapasite" shows the backup's size (a small sample database: kilobytes); the target's
    // tooltip is the backup file itself.
    EXPECT_EQ(watch.kapasite, KapasiteMetni(double(QFileInfo(backups[0]).size())));
    EXPECT_TRUE(watch.kapasite.endsWith(" kB")) << watch.kapasite;
    EXPECT_EQ(watch.hedefTooltip, backups[0]);

    const QStringList lines = p.logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("MODUL=Manuel FB Yedekleme|YEDEKADI=Muhasebe.Ana|")) << lines[0];
    EXPECT_TRUE(lines[0].endsWith("DURUMU=Başarılı")) << lines[0];
    EXPECT_FALSE(lines[0].contains(serverLogin().password));
    EXPECT_FALSE(p.stored("SON_YEDEK_GUNU").isEmpty());
    EXPECT_EQ(p.form->RichBackup, lines);
}

TEST(FirebirdRunner, FailedRunIsLoggedAndLeavesTheJobDue) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder target;
    Program p({{"YEDEK_ADI", "Eksik"},
               {"KAYNAK_DOSYA", target.path("yok.fdb")},
               {"USERNAME", serverLogin().user},
               {"USERPWD", serverLogin().password},
               {"HEDEF_DIZIN", target.path()},
               {"YEDEKSIL", "1"},
               {"YEDEK_ZAMANI", "1"}});
    QDir().mkpath(target.path("Eksik_20000101_0000")); // an old run the cleanup must not touch
    p.form->FBYedekBaslat("Eksik", false, true);
    ASSERT_TRUE(p.waitForRuns());
    const QStringList lines = p.logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("MODUL=Otomatik FB Yedekleme|YEDEKADI=Eksik|")) << lines[0];
    EXPECT_TRUE(lines[0].contains("DURUMU=Başarısız.")) << lines[0];
    EXPECT_TRUE(p.stored("SON_YEDEK_GUNU").isEmpty());
    EXPECT_TRUE(QDir(target.path("Eksik_20000101_0000")).exists());
}

TEST(MSSQLRunner, UnreachableServerIsAFailureLine) {
    ProgramFixture p;
    QTemporaryDir target;
    const QString file = writeJob(p.dir, JobKind::MSSQL,
                                  {{"YEDEK_ADI", "Satis"},
                                   {"INSTANCE", "127.0.0.1,1"}, // nothing listens on port 1
                                   {"KAYNAK_DOSYA", "Satis DB"},
                                   {"USERNAME", "sa"},
                                   {"USERPWD", "gizli-parola"},
                                   {"HEDEF_DIZIN", target.path()}});
    p.start();
    TAnaFormF &form = *p.form;
    form.MSYedekBaslat("Satis", true, true);
    ASSERT_TRUE(p.waitForRuns());
    ASSERT_EQ(form.RichBackup.size(), 1);
    EXPECT_TRUE(form.RichBackup[0].startsWith("MODUL=Manuel MSSQL Yedekleme|YEDEKADI=Satis|"))
        << form.RichBackup[0];
    EXPECT_TRUE(form.RichBackup[0].contains("DURUMU=Başarısız.")) << form.RichBackup[0];
    EXPECT_FALSE(form.RichBackup[0].contains("gizli-parola"));
    TMemTable t;
    t.setFieldDefs(mssqlJobFields());
    loadDataSetFromFile(t, file);
    EXPECT_TRUE(t.fieldByName("SON_YEDEK_GUNU")->isNull());
}

TEST(FolderRunner, ZipJobMakesAnArchiveUnzipOpens) {
    ProgramFixture p;
    QTemporaryDir work;
    const QString source = work.filePath("Belgeler");
    for (const auto &[name, text] : QList<QPair<QString, QByteArray>>{
             {"a.txt", "birinci"}, {"alt/b.txt", "ikinci"}, {"c.doc", "atlanır"}})
        writeFile(source + "/" + name, text);
    const QString file = writeJob(p.dir, JobKind::Folder,
                                  {{"YEDEK_ADI", "Belge"},
                                   {"KAYNAK_DIZIN", source},
                                   {"HEDEF_DIZIN", work.filePath("Yedek")},
                                   {"ZIP_YEDEKLE", "True"},
                                   {"ALT_DIZIN", "True"},
                                   {"ZIP_PAROLA1", "s3cret"},
                                   {"DOSYA_TURU1", "*.txt"}});
    p.start();
    TAnaFormF &form = *p.form;
    form.DosyaYedekBaslat("Belge", true, true);
    ASSERT_TRUE(p.waitForRuns());

    QStringList archives;
    QDirIterator it(work.filePath("Yedek"), {"*.Zip"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        archives << it.next();
    ASSERT_EQ(archives.size(), 1);
    EXPECT_TRUE(archives[0].endsWith("/Belgeler.Zip"));
    ASSERT_EQ(form.RichBackup.size(), 1);
    EXPECT_TRUE(form.RichBackup[0].startsWith("MODUL=Manuel Yedekleme(ZIP)|YEDEKADI=Belge|"))
        << form.RichBackup[0];
    EXPECT_TRUE(form.RichBackup[0].endsWith("DURUMU=Başarılı")) << form.RichBackup[0];
    TMemTable t;
    t.setFieldDefs(folderJobFields());
    loadDataSetFromFile(t, file);
    EXPECT_FALSE(t.fieldByName("SON_YEDEK_GUNU")->isNull());

    if (!QFile::exists("/usr/bin/unzip"))
        GTEST_SKIP() << "unzip is not installed";
    QProcess unzip;
    unzip.start("/usr/bin/unzip", {"-P", "s3cret", "-p", archives[0], "alt/b.txt"});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.readAllStandardOutput(), QByteArray("ikinci"));
    QProcess wrong;
    wrong.start("/usr/bin/unzip", {"-P", "yanlis", "-p", archives[0], "a.txt"});
    ASSERT_TRUE(wrong.waitForFinished(30000));
    EXPECT_NE(wrong.readAllStandardOutput(), QByteArray("birinci"));
}

TEST(FolderRunner, MissingSourceIsAFailureAndTheJobStaysDue) {
    ProgramFixture p;
    QTemporaryDir work;
    const QString file = writeJob(p.dir, JobKind::Folder,
                                  {{"YEDEK_ADI", "Yok"},
                                   {"KAYNAK_DIZIN", work.filePath("olmayan")},
                                   {"HEDEF_DIZIN", work.filePath("Yedek")},
                                   {"DOSYA_TURU1", "*.*"}});
    p.start();
    TAnaFormF &form = *p.form;
    form.DosyaYedekBaslat("Yok", false, true);
    ASSERT_TRUE(p.waitForRuns());
    ASSERT_EQ(form.RichBackup.size(), 1);
    EXPECT_TRUE(form.RichBackup[0].startsWith("MODUL=Otomatik Yedekleme|YEDEKADI=Yok|"))
        << form.RichBackup[0];
    EXPECT_TRUE(form.RichBackup[0].contains("DURUMU=Başarısız.")) << form.RichBackup[0];
    TMemTable t;
    t.setFieldDefs(folderJobFields());
    loadDataSetFromFile(t, file);
    EXPECT_TRUE(t.fieldByName("SON_YEDEK_GUNU")->isNull());
}

// Two folder jobs in Data/, the program started and its tick reached: the run folders hold exactly
// the matching trees, the archive opens with its password, the log lines are exact, the jobs are
// stamped and the hourly copy job with rule "1" keeps its newest two backups.
TEST(FolderRunner, TickRunsCopyAndZipJobsEndToEnd) {
    ProgramFixture p;
    QTemporaryDir work;
    const QString src = work.filePath("Kaynak");
    writeFile(src + "/a.txt", "a");
    writeFile(src + "/.gizli", "hidden file");
    writeFile(src + "/noext", "no dot");
    writeFile(src + "/alt/b.txt", "b");
    writeFile(src + "/alt/c.bin", "c");
    writeFile(src + "/.git/config", "dot folder");
    writeFile(src + "/.config/a.txt", "dot folder, zipped only");
    const QString copyTarget = work.filePath("Kopya");
    const QString zipTarget = work.filePath("Arsiv");
    for (const char *old : {"Kopya_Is_20110310_0900", "Kopya_Is_20110311_0900", "Kopya_Is_20110312_0900"})
        QDir().mkpath(copyTarget + "/" + old);
    QDir().mkpath(copyTarget + "/Kopya_Is_1_20110301_0900"); // job "Kopya.Is.1": never touched

    TMemTable t;
    t.setFieldDefs(folderJobFields());
    t.open();
    auto add = [&](const QList<QPair<QString, QString>> &values) {
        t.append();
        for (const auto &[k, v] : values)
            t.fieldByName(k)->setAsString(v);
        t.post();
    };
    add({{"YEDEK_ADI", "Kopya.Is"},
         {"AKTIF", "True"},
         {"KAYNAK_DIZIN", src + "/"},
         {"HEDEF_DIZIN", copyTarget},
         {"ALT_DIZIN", "True"},
         {"DOSYA_TURU1", "*.*"},
         {"YEDEK_ZAMANI", "1"},
         {"PERYOT", "1"},
         {"YEDEKSIL", "1"},
         {"SILGUN", "2"}});
    add({{"YEDEK_ADI", "Zip"},
         {"AKTIF", "True"},
         {"KAYNAK_DIZIN", src},
         {"HEDEF_DIZIN", zipTarget},
         {"ALT_DIZIN", "True"},
         {"DOSYA_TURU1", "*.txt"},
         {"ZIP_YEDEKLE", "True"},
         {"ZIP_PAROLA1", "pw"},
         {"YEDEK_ZAMANI", "2"},
         {"PERYOT", "1"}});
    add({{"YEDEK_ADI", "Pasif"},
         {"AKTIF", "False"},
         {"KAYNAK_DIZIN", src},
         {"HEDEF_DIZIN", zipTarget},
         {"DOSYA_TURU1", "*.*"},
         {"YEDEK_ZAMANI", "1"},
         {"PERYOT", "1"}});
    saveDataSetToFile(t, p.dir.file("Data/FileBackup.BSD"));

    p.start();
    TAnaFormF &form = *p.form;
    const QDateTime now(QDate(2011, 3, 12), QTime(14, 5, 30));
    form.scheduler()->clock = [now] { return now; };
    form.TimerOTOTimer();
    ASSERT_TRUE(p.waitForRuns());

    // Copy job: exactly the matching tree ("*.*" matches names without a dot; hidden files are
    // listed; dot-folders are skipped).
    const QString run = copyTarget + "/Kopya_Is_20110312_1405";
    EXPECT_EQ(filesBelow(run), (QStringList{".gizli", "a.txt", "alt/b.txt", "alt/c.bin", "noext"}));
    // Rule "1" with X = 2 keeps the newest two of this job's runs, and nothing of another job.
    QStringList runs = QDir(copyTarget).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(runs,
              (QStringList{"Kopya_Is_1_20110301_0900", "Kopya_Is_20110312_0900", "Kopya_Is_20110312_1405"}))
        << runs.join(",").toStdString();

    // Zip job: one archive named after the source's last folder.
    const QString archive = zipTarget + "/Zip_20110312_1405/Kaynak.Zip";
    ASSERT_TRUE(QFile::exists(archive));
    if (QFile::exists("/usr/bin/unzip")) {
        QProcess list;
        list.start("/usr/bin/unzip", {"-Z1", archive});
        ASSERT_TRUE(list.waitForFinished(30000));
        QStringList entries = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        entries.sort();
        // A zip archive takes the folders whose name begins with "." too; the copy above does not.
        EXPECT_EQ(entries, (QStringList{".config/a.txt", "a.txt", "alt/b.txt"}));
        QProcess good;
        good.start("/usr/bin/unzip", {"-P", "pw", "-p", archive, "alt/b.txt"});
        ASSERT_TRUE(good.waitForFinished(30000));
        EXPECT_EQ(good.readAllStandardOutput(), QByteArray("b"));
        QProcess none;
        none.start("/usr/bin/unzip", {"-P", "", "-p", archive, "a.txt"});
        ASSERT_TRUE(none.waitForFinished(30000));
        EXPECT_NE(none.readAllStandardOutput(), QByteArray("a"));
    }

    // The two log lines, exact; the inactive job did not run.
    EXPECT_EQ(form.RichBackup,
              (QStringList{
                  "MODUL=Otomatik Yedekleme|YEDEKADI=Kopya.Is|TARIH=12.03.2011|SAAT=14:05:30|KAYNAK=" + src +
                      "/|HEDEF=" + run + "|DURUMU=Başarılı",
                  "MODUL=Otomatik Yedekleme(ZIP)|YEDEKADI=Zip|TARIH=12.03.2011|SAAT=14:05:30|KAYNAK=" + src +
                      "|HEDEF=" + zipTarget + "/Zip_20110312_1405|DURUMU=Başarılı"}));

    // Both jobs stamped, the inactive one not.
    TMemTable back;
    back.setFieldDefs(folderJobFields());
    loadDataSetFromFile(back, p.dir.file("Data/FileBackup.BSD"));
    for (const char *name : {"Kopya.Is", "Zip"}) {
        ASSERT_TRUE(back.locate("YEDEK_ADI", QString::fromLatin1(name)));
        EXPECT_FALSE(back.fieldByName("SON_YEDEK_GUNU")->isNull()) << name;
        EXPECT_FALSE(back.fieldByName("SON_YEDEK_SAATI")->isNull()) << name;
    }
    ASSERT_TRUE(back.locate("YEDEK_ADI", QStringLiteral("Pasif")));
    EXPECT_TRUE(back.fieldByName("SON_YEDEK_GUNU")->isNull());
}

TEST(FirebirdRunner, TickMakesABackupThatRestoresTheRows) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data, "STOK.FDB");
    // A fresh folder of the user's own, as the default target is: the server cannot write there.
    QTemporaryDir target;
    ASSERT_TRUE(QFile::setPermissions(target.path(), QFileDevice::Permissions(0x7755)));
    Program p({{"YEDEK_ADI", "Stok"},
               {"KAYNAK_DOSYA", database},
               {"USERNAME", serverLogin().user},
               {"USERPWD", serverLogin().password},
               {"HEDEF_DIZIN", target.path()},
               {"AKTIF", "True"},
               {"YEDEK_ZAMANI", "2"},
               {"PERYOT", "1"}});
    const QDateTime now(QDate(2011, 3, 12), QTime(14, 5, 30));
    p.form->scheduler()->clock = [now] { return now; };
    p.form->TimerOTOTimer();
    ASSERT_TRUE(p.waitForRuns());

    const QString fbk = target.filePath("Stok_20110312_1405/STOK.fbk");
    ASSERT_TRUE(QFile::exists(fbk));
    EXPECT_EQ(QFileInfo(fbk).ownerId(), ::geteuid());
    EXPECT_EQ(QFileInfo(fbk).groupId(), ::getegid());
    EXPECT_EQ(
        p.logLines(),
        (QStringList{"MODUL=Otomatik FB Yedekleme|YEDEKADI=Stok|TARIH=12.03.2011|SAAT=14:05:30|KAYNAK=" +
                     database + "|HEDEF=" + fbk + "|DURUMU=Başarılı"}));
    EXPECT_FALSE(p.stored("SON_YEDEK_GUNU").isEmpty());

    // The restore dialog's engine sends the file to the server.
    FirebirdRestoreJob job;
    job.kaynakDosya = fbk;
    job.hedefDosya = data.path("GERI.FDB");
    job.kullaniciAdi = serverLogin().user;
    job.kullaniciSifre = serverLogin().password;
    const FirebirdRestoreResult restored = restoreFirebird(job);
    ASSERT_TRUE(restored.ok()) << restored.message;
    QString error;
    EXPECT_EQ(readRows(job.hedefDosya, &error), sampleRows()) << error;
}

// A run that makes nothing leaves nothing behind and keeps the job due: three ticks, three failure
// lines, no run folder.
TEST(FirebirdRunner, WrongPasswordAtThreeTicksLeavesNoRunFolder) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    QTemporaryDir target;
    Program p({{"YEDEK_ADI", "Muh.2011"},
               {"KAYNAK_DOSYA", database},
               {"USERNAME", serverLogin().user},
               {"USERPWD", "yanlis-parola"},
               {"HEDEF_DIZIN", target.path()},
               {"AKTIF", "True"},
               {"YEDEK_ZAMANI", "2"},
               {"PERYOT", "1"}});
    QDateTime now(QDate(2011, 3, 12), QTime(14, 5, 30));
    p.form->scheduler()->clock = [&now] { return now; };
    for (int tick = 0; tick < 3; ++tick) {
        p.form->TimerOTOTimer();
        ASSERT_TRUE(p.waitForRuns());
        now = now.addSecs(300);
    }
    const QStringList lines = p.logLines();
    ASSERT_EQ(lines.size(), 3);
    for (const QString &line : lines)
        EXPECT_TRUE(line.section("DURUMU=", 1).startsWith("Başarısız.")) << line;
    EXPECT_TRUE(QDir(target.path()).isEmpty());
    EXPECT_TRUE(p.stored("SON_YEDEK_GUNU").isEmpty()) << "the job stays due";
}

TEST(FirebirdRunner, WrongPasswordLogsTheServersMessage) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    ServerFolder target;
    Program p({{"YEDEK_ADI", "Yanlis"},
               {"KAYNAK_DOSYA", database},
               {"USERNAME", serverLogin().user},
               {"USERPWD", "yanlis-parola"},
               {"HEDEF_DIZIN", target.path()},
               {"YEDEKSIL", "1"},
               {"YEDEK_ZAMANI", "1"}});
    QDir().mkpath(target.path("Yanlis_20000101_0000"));
    FirebirdPopupWatch watch;
    p.form->FBYedekBaslat("Yanlis", true, true);
    ASSERT_TRUE(p.waitForRuns());
    const QStringList lines = p.logLines();
    ASSERT_EQ(lines.size(), 1);
    const QString status = lines[0].section("DURUMU=", 1);
    EXPECT_TRUE(status.startsWith("Başarısız.")) << lines[0];
    // The popup: the status, then the server's whole message on lines of its own, over nothing.
    EXPECT_TRUE(watch.tamam.startsWith("Başarısız.\n")) << watch.tamam;
    // Both lead with the Turkish statement of the refused login, the server's text after it.
    EXPECT_TRUE(status.startsWith("Başarısız.Kullanıcı adı ya da parola yanlış. ")) << lines[0];
    EXPECT_TRUE(watch.tamam.startsWith("Başarısız.\nKullanıcı adı ya da parola yanlış. ")) << watch.tamam;
    EXPECT_TRUE(
        watch.tamam.contains(status.mid(QString("Başarısız.").size()).trimmed().section(u'\n', 0, 0)));
    EXPECT_FALSE(watch.overlap);
    EXPECT_GT(status.size(), QString("Başarısız.").size()) << "the server's message follows";
    EXPECT_FALSE(lines[0].contains("yanlis-parola"));
    EXPECT_TRUE(QDir(target.path("Yanlis_20000101_0000")).exists()); // no cleanup after a failure
    EXPECT_TRUE(p.stored("SON_YEDEK_GUNU").isEmpty());
}

// A job with a 30-character name over a database that is not there, on the real server: the popup
// shows the name whole or ending in "…" (whole in its tooltip) and the server's message, with its
// long path, whole; the log line holds the whole name and the whole path.
TEST(FirebirdRunner, ALongNameAndTheServersLongMessageAreNeverCutOffSilently) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder target;
    const QString name = QStringLiteral("Olmayan_DB_Cok_Uzun_Isimli_Is1");
    ASSERT_EQ(name.size(), 30);
    const QString database =
        target.path(QStringLiteral("olmayan_klasor/Olmayan_Veritabani_Cok_Uzun_Isimli_Dosya_2026.fdb"));
    Program p({{"YEDEK_ADI", name},
               {"KAYNAK_DOSYA", "127.0.0.1:" + database},
               {"USERNAME", serverLogin().user},
               {"USERPWD", serverLogin().password},
               {"HEDEF_DIZIN", target.path()}});
    QString jobText, jobTooltip, doneText;
    zbtest::Shown jobShown = zbtest::Shown::Cut, doneShown = zbtest::Shown::Cut;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *popup = qobject_cast<PopupFrame *>(OtoYedekFBF.data());
        if (!popup)
            return;
        QLabel *job = popup->label("LabelYEDEK");
        jobText = job->text();
        jobTooltip = job->toolTip();
        jobShown = zbtest::shownAs(*job, name);
        QLabel *done = popup->label("LabelTAMAM");
        if (done->isHidden())
            return;
        doneText = done->text();
        doneShown = zbtest::shownAs(*done, popup->labelText("LabelTAMAM"));
    });
    timer.start();
    p.form->FBYedekBaslat(name, true, true);
    ASSERT_TRUE(p.waitForRuns());
    timer.stop();

    const QStringList lines = p.logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("|YEDEKADI=" + name + "|")) << lines[0];
    const QString status = lines[0].section("DURUMU=", 1);
    EXPECT_TRUE(status.startsWith("Başarısız.")) << lines[0];
    EXPECT_TRUE(status.contains(database)) << "the server's message names the whole path: " << lines[0];

    EXPECT_EQ(jobShown, zbtest::Shown::Elided) << jobText;
    EXPECT_EQ(jobTooltip, name);
    ASSERT_FALSE(doneText.isEmpty());
    EXPECT_EQ(doneShown, zbtest::Shown::Whole) << zbtest::shownName(doneShown) << ": " << doneText;
    QString shown = doneText;
    EXPECT_TRUE(shown.remove(u'\n').contains(QString(database).remove(u'\n'))) << doneText;
}

// A partial backup is stamped like a run: a daily job whose second target cannot be made runs once
// at the first tick, logs the failure with its reason, and waits for its next day; its cleanup does
// not run, so older whole backups stay.
TEST(FolderRunner, APartialBackupIsStampedAndNotRepeatedAtEveryTick) {
    ProgramFixture p;
    QTemporaryDir work;
    const QString src = work.filePath("Kaynak");
    writeFile(src + "/a.txt", "a");
    const QString target = work.filePath("Yedek");
    const QString blocked = work.filePath("Dosya");
    writeFile(blocked, "a file where the second target's folder should be");
    writeJob(p.dir, JobKind::Folder,
             {{"YEDEK_ADI", "Gunluk"},
              {"AKTIF", "True"},
              {"KAYNAK_DIZIN", src},
              {"HEDEF_DIZIN", target},
              {"HEDEFDIZIN2", blocked + "/Ikinci"},
              {"DOSYA_TURU1", "*.*"},
              {"YEDEK_ZAMANI", "2"},
              {"PERYOT", "1"}});
    p.start();
    TAnaFormF &form = *p.form;
    QDateTime now(QDate(2011, 3, 12), QTime(14, 5, 30));
    form.scheduler()->clock = [&now] { return now; };
    for (int tick = 0; tick < 3; ++tick) {
        form.TimerOTOTimer();
        ASSERT_TRUE(p.waitForRuns());
        now = now.addSecs(300);
    }
    EXPECT_EQ(QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Gunluk_20110312_1405"});
    ASSERT_EQ(form.RichBackup.size(), 2) << form.RichBackup.join("\n").toStdString();
    EXPECT_TRUE(form.RichBackup[0].endsWith("DURUMU=Başarılı")) << form.RichBackup[0];
    EXPECT_TRUE(form.RichBackup[1].contains("DURUMU=Başarısız.İkinci hedefe kopyalanamadı."))
        << form.RichBackup[1];
    EXPECT_TRUE(form.RichBackup[1].contains(blocked)) << "the reason names the place";
    TMemTable back;
    back.setFieldDefs(folderJobFields());
    loadDataSetFromFile(back, p.dir.file("Data/FileBackup.BSD"));
    ASSERT_TRUE(back.locate("YEDEK_ADI", QStringLiteral("Gunluk")));
    EXPECT_FALSE(back.fieldByName("SON_YEDEK_GUNU")->isNull()) << "stamped like a run";
}

// The popup closed while its folder run still works (the program is ending): the run is stopped
// with the popup, the log says it brought no result, a result that still arrives is ignored, and
// the job stays due.
TEST(FolderRunner, ClosingThePopupWhileItWorksLeavesTheJobDue) {
    QTemporaryDir work;
    const QString source = work.filePath("Kaynak");
    for (int i = 0; i < 200; ++i)
        writeFile(source + QStringLiteral("/d%1/f%2.txt").arg(i % 10).arg(i), QByteArray(20000, 'x'));

    TMemTable table;
    table.setFieldDefs(folderJobFields());
    table.open();
    table.append();
    const QList<QPair<QString, QString>> fields = {{"YEDEK_ADI", "Kapat"},
                                                   {"KAYNAK_DIZIN", source},
                                                   {"HEDEF_DIZIN", work.filePath("Yedek")},
                                                   {"ALT_DIZIN", "True"},
                                                   {"DOSYA_TURU1", "*.*"}};
    for (const auto &[k, v] : fields)
        table.fieldByName(k)->setAsString(v);
    table.post();
    RunContext ctx = runContext(JobRecord::fromCurrentRecord(JobKind::Folder, table),
                                QDateTime(QDate(2011, 3, 12), QTime(14, 5)));
    ctx.table = &table;
    QStringList lines;
    ctx.log = [&lines](const QString &modul, const QString &kaynak, const QString &hedef,
                       const QString &durum) {
        lines << modul + u'|' + kaynak + u'|' + hedef + u'|' + durum;
    };

    FastPopups fast;
    QPointer<RunnerPopup> popup = createRunnerPopup(new BackupRun(ctx, makeRunner(ctx)));
    QPointer<WorkerRunner> runner = popup->findChild<WorkerRunner *>();
    ASSERT_TRUE(runner);
    // The first progress report comes from the worker thread while it works: close then.
    bool closed = false, completeWhenClosed = true;
    QStringList linesWhenClosed;
    QObject::connect(runner, &BackupRunner::progress, popup, [&] {
        if (closed)
            return;
        closed = true;
        popup->close();
        completeWhenClosed = popup->BackupComplete;
        linesWhenClosed = lines;
    });
    QSignalSpy gone(popup.data(), &QObject::destroyed);
    popup->YedekAyarla();
    // Deleting the popup stops the worker and waits for it; nothing reaches the gone popup.
    ASSERT_TRUE(gone.wait(60000));
    EXPECT_TRUE(runner.isNull());
    ASSERT_TRUE(closed);
    EXPECT_FALSE(completeWhenClosed);
    EXPECT_EQ(linesWhenClosed, QStringList{"Otomatik Yedekleme|" + source + u'|' + work.filePath("Yedek") +
                                           "|Başarısız.Yedekleme sonuçlanmadan sona erdi."});
    QCoreApplication::processEvents();
    EXPECT_EQ(lines, linesWhenClosed);
    EXPECT_TRUE(table.fieldByName("SON_YEDEK_GUNU")->isNull());
}

// A job file that cannot be read as a job table is reported at start and left as it is; the jobs
// of the other kinds still run at the tick.
TEST(FolderRunner, ADamagedJobFileOfAnotherKindDoesNotStopTheTick) {
    ProgramFixture p;
    QTemporaryDir work;
    const QString src = work.filePath("Kaynak");
    writeFile(src + "/a.txt", "a");
    const QString target = work.filePath("Yedek");
    writeJob(p.dir, JobKind::Folder,
             {{"YEDEK_ADI", "Belgeler"},
              {"AKTIF", "True"},
              {"KAYNAK_DIZIN", src},
              {"HEDEF_DIZIN", target},
              {"DOSYA_TURU1", "*.*"},
              {"YEDEK_ZAMANI", "1"},
              {"PERYOT", "1"}});
    const QString damaged = p.dir.file("Data/FBBackup.BSD");
    const QByteArray garbage("\x00\x01[RecNo1]\x00YEDEK_ADI=\xff\xfe", 24);
    writeFile(damaged, garbage);
    p.start();
    TAnaFormF &form = *p.form;
    ASSERT_FALSE(p.prompt->shown().isEmpty()) << "the damaged file is reported";
    EXPECT_TRUE(p.prompt->shown().first().modeless) << "a start-up error never blocks the scheduler";
    EXPECT_TRUE(p.prompt->shown().first().text.contains("FBBackup.BSD"))
        << p.prompt->shown().first().text.toStdString();

    QDateTime now(QDate(2011, 3, 12), QTime(14, 5, 30));
    form.scheduler()->clock = [&now] { return now; };
    form.TimerOTOTimer();
    ASSERT_TRUE(p.waitForRuns());
    EXPECT_EQ(QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"Belgeler_20110312_1405"});
    ASSERT_EQ(form.RichBackup.size(), 1) << form.RichBackup.join("\n").toStdString();
    EXPECT_TRUE(form.RichBackup[0].endsWith("DURUMU=Başarılı")) << form.RichBackup[0];
    QFile again(damaged);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), garbage) << "a file that is not a job table is never written over";
}
