// The runners as the program uses them: a job in its job file, started from the main form, run in
// its popup against the real service, logged, stamped and saved.
#include "AnaForm.h"
#include "FirebirdFixture.h"
#include "Globals.h"
#include "JobTableFile.h"
#include "JobTables.h"
#include "PopupFrame.h"
#include "ScriptedPrompt.h"
#include "TempProgramDir.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {
// Member initializers run before the constructor body, so saved holds a copy of the shared default
// timing as it was before the body zeroes it, and the destructor puts that copy back.
struct FastPopups {
    PopupFrame::Timing saved = PopupFrame::defaultTiming();
    FastPopups() {
        // All four delays of the shared default timing go to zero for as long as this object
        // lives.
        PopupFrame::Timing &t = PopupFrame::defaultTiming();
        t.lingerMs = 0;
        t.slideIntervalMs = 0;
        t.hideIntervalMs = 0;
        t.pauseMs = 0;
    }
    ~FastPopups() { PopupFrame::defaultTiming() = saved; }
};

// A main form over a program folder whose Data/ holds the given Firebird job.
struct Program {
    // Members are built in declaration order and destroyed in reverse, so the program folder,
    // registry and timing exist before the form and outlive it.
    TempProgramDir dir;
    QTemporaryDir registry;
    FastPopups fast;
    std::unique_ptr<TAnaFormF> form;

    explicit Program(const QList<QPair<QString, QString>> &fbJob) {
        // Later QSettings objects of native format and system scope read and write under the
        // temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, registry.path());
        // The one-row job table is built from the given field pairs and saved as Data/FBBackup.BSD
        // before the form is made.
        TMemTable t;
        t.setFieldDefs(firebirdJobFields());
        t.open();
        t.append();
        for (const auto &[k, v] : fbJob)
            t.fieldByName(k)->setAsString(v);
        t.post();
        saveDataSetToFile(t, dir.file("Data/FBBackup.BSD"));
        // The form gets no parent and a ScriptedPrompt in place of a real prompt.
        form = std::make_unique<TAnaFormF>(nullptr, std::make_unique<ScriptedPrompt>());
    }
    // Reads backup2.ask with an ANSI fallback and splits it into lines, one per logged run.
    QStringList logLines() const {
        QString text;
        readTextFile(dir.file("backup2.ask"), TextFallback::Ansi, &text);
        return splitLines(text);
    }
    // Loads the job file from disk again, so the value is what the run saved, not what the
    // constructor wrote.
    QString stored(const QString &field) {
        TMemTable t;
        t.setFieldDefs(firebirdJobFields());
        loadDataSetFromFile(t, dir.file("Data/FBBackup.BSD"));
        return t.fieldByName(field)->asString();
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
    // The second argument is true here and false in the failure test, and the log's MODUL reads
    // "Manuel" here and "Otomatik" there.
    p.form->FBYedekBaslat("Muhasebe.Ana", true, true);
    // After the run, OtoYedekFBF is expected to be null.
    EXPECT_TRUE(OtoYedekFBF.isNull());

    QStringList backups;
    // The backup is searched for in subfolders too, because it lands inside a run folder below the
    // target.
    QDirIterator it(target.path(), {"*.fbk"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        backups << it.next();
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups[0].contains("/Muhasebe_Ana_")); // the job's dots are "_" in its run folder
    EXPECT_GT(QFileInfo(backups[0]).size(), 0);

    const QStringList lines = p.logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("MODUL=Manuel FB Yedekleme|YEDEKADI=Muhasebe.Ana|")) << lines[0];
    EXPECT_TRUE(lines[0].endsWith("DURUMU=Başarılı")) << lines[0];
    // The logged line must not carry the job's password.
    EXPECT_FALSE(lines[0].contains(serverLogin().password));
    // A successful run writes the last backup day into the job file.
    EXPECT_FALSE(p.stored("SON_YEDEK_GUNU").isEmpty());
    // The form's in-memory log matches the log file line for line.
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
    // Started as an automatic run, so the line reads "Otomatik FB Yedekleme".
    p.form->FBYedekBaslat("Eksik", false, true);
    const QStringList lines = p.logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("MODUL=Otomatik FB Yedekleme|YEDEKADI=Eksik|")) << lines[0];
    EXPECT_TRUE(lines[0].contains("DURUMU=Başarısız.")) << lines[0];
    // The failed run leaves the last backup day empty, so the job stays due.
    EXPECT_TRUE(p.stored("SON_YEDEK_GUNU").isEmpty());
    EXPECT_TRUE(QDir(target.path("Eksik_20000101_0000")).exists());
}

TEST(MSSQLRunner, UnreachableServerIsAFailureLine) {
    TempProgramDir dir;
    QTemporaryDir registry;
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, registry.path());
    FastPopups fast;
    QTemporaryDir target;
    TMemTable t;
    t.setFieldDefs(mssqlJobFields());
    t.open();
    t.append();
    t.fieldByName("YEDEK_ADI")->setAsString("Satis");
    t.fieldByName("INSTANCE")->setAsString("127.0.0.1,1"); // nothing listens on port 1
    t.fieldByName("KAYNAK_DOSYA")->setAsString("Satis DB");
    t.fieldByName("USERNAME")->setAsString("sa");
    t.fieldByName("USERPWD")->setAsString("gizli-parola");
    t.fieldByName("HEDEF_DIZIN")->setAsString(target.path());
    t.post();
    saveDataSetToFile(t, dir.file("Data/MSSQLBackup.BSD"));
    // The job file is saved before the form is constructed.
    TAnaFormF form(nullptr, std::make_unique<ScriptedPrompt>());
    form.MSYedekBaslat("Satis", true, true);
    // Only the form's RichBackup is checked here; this test never reads the log file.
    ASSERT_EQ(form.RichBackup.size(), 1);
    EXPECT_TRUE(form.RichBackup[0].startsWith("MODUL=Manuel MSSQL Yedekleme|YEDEKADI=Satis|")) << form.RichBackup[0];
    EXPECT_TRUE(form.RichBackup[0].contains("DURUMU=Başarısız.")) << form.RichBackup[0];
    EXPECT_FALSE(form.RichBackup[0].contains("gizli-parola"));
    loadDataSetFromFile(t, dir.file("Data/MSSQLBackup.BSD"));
    // The table is reloaded from disk, so the null shows the failed run saved no backup day.
    EXPECT_TRUE(t.fieldByName("SON_YEDEK_GUNU")->isNull());
}

namespace {
// Writes one folder job to Data/FileBackup.BSD and returns that path, so a test can reload the job
// after the run.
QString writeFolderJob(TempProgramDir &dir, const QList<QPair<QString, QString>> &values) {
    TMemTable t;
    t.setFieldDefs(folderJobFields());
    t.open();
    t.append();
    for (const auto &[k, v] : values)
        t.fieldByName(k)->setAsString(v);
    t.post();
    saveDataSetToFile(t, dir.file("Data/FileBackup.BSD"));
    return dir.file("Data/FileBackup.BSD");
}
} // namespace

TEST(FolderRunner, ZipJobMakesAnArchiveUnzipOpens) {
    TempProgramDir dir;
    QTemporaryDir registry;
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, registry.path());
    FastPopups fast;
    QTemporaryDir work;
    const QString source = work.filePath("Belgeler");
    QDir().mkpath(source + "/alt");
    // c.doc does not match the job's only pattern, *.txt, and b.txt sits in the alt subfolder,
    // which ALT_DIZIN lets in.
    for (const auto &[name, text] : QList<QPair<QString, QByteArray>>{
             {"a.txt", "birinci"}, {"alt/b.txt", "ikinci"}, {"c.doc", "atlanır"}}) {
        QFile f(source + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const QString file = writeFolderJob(dir, {{"YEDEK_ADI", "Belge"},
                                              {"KAYNAK_DIZIN", source},
                                              {"HEDEF_DIZIN", work.filePath("Yedek")},
                                              {"ZIP_YEDEKLE", "True"},
                                              {"ALT_DIZIN", "True"},
                                              {"ZIP_PAROLA1", "s3cret"},
                                              {"DOSYA_TURU1", "*.txt"}});
    TAnaFormF form(nullptr, std::make_unique<ScriptedPrompt>());
    form.DosyaYedekBaslat("Belge", true, true);

    QStringList archives;
    // The pattern "*.Zip" keeps the capital Z of the archive's name.
    QDirIterator it(work.filePath("Yedek"), {"*.Zip"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        archives << it.next();
    ASSERT_EQ(archives.size(), 1);
    // The archive takes its name from the source folder, Belgeler.
    EXPECT_TRUE(archives[0].endsWith("/Belgeler.Zip"));
    ASSERT_EQ(form.RichBackup.size(), 1);
    EXPECT_TRUE(form.RichBackup[0].startsWith("MODUL=Manuel Yedekleme(ZIP)|YEDEKADI=Belge|")) << form.RichBackup[0];
    EXPECT_TRUE(form.RichBackup[0].endsWith("DURUMU=Başarılı")) << form.RichBackup[0];
    TMemTable t;
    t.setFieldDefs(folderJobFields());
    loadDataSetFromFile(t, file);
    EXPECT_FALSE(t.fieldByName("SON_YEDEK_GUNU")->isNull());

    // The skip comes after the run, log and stamp checks have already passed.
    if (!QFile::exists("/usr/bin/unzip"))
        GTEST_SKIP() << "unzip is not installed";
    QProcess unzip;
    // -P gives the password and -p writes the named entry to standard output, so a match shows the
    // subfolder path and the password both hold.
    unzip.start("/usr/bin/unzip", {"-P", "s3cret", "-p", archives[0], "alt/b.txt"});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.readAllStandardOutput(), QByteArray("ikinci"));
    QProcess wrong;
    // With the wrong password the entry's text must not come out.
    wrong.start("/usr/bin/unzip", {"-P", "yanlis", "-p", archives[0], "a.txt"});
    ASSERT_TRUE(wrong.waitForFinished(30000));
    EXPECT_NE(wrong.readAllStandardOutput(), QByteArray("birinci"));
}

TEST(FolderRunner, MissingSourceIsAFailureAndTheJobStaysDue) {
    TempProgramDir dir;
    QTemporaryDir registry;
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, registry.path());
    FastPopups fast;
    QTemporaryDir work;
    const QString file = writeFolderJob(dir, {{"YEDEK_ADI", "Yok"},
                                              {"KAYNAK_DIZIN", work.filePath("olmayan")},
                                              {"HEDEF_DIZIN", work.filePath("Yedek")},
                                              {"DOSYA_TURU1", "*.*"}});
    TAnaFormF form(nullptr, std::make_unique<ScriptedPrompt>());
    // An automatic run whose source folder does not exist.
    form.DosyaYedekBaslat("Yok", false, true);
    ASSERT_EQ(form.RichBackup.size(), 1);
    EXPECT_TRUE(form.RichBackup[0].startsWith("MODUL=Otomatik Yedekleme|YEDEKADI=Yok|")) << form.RichBackup[0];
    EXPECT_TRUE(form.RichBackup[0].contains("DURUMU=Başarısız.")) << form.RichBackup[0];
    TMemTable t;
    t.setFieldDefs(folderJobFields());
    loadDataSetFromFile(t, file);
    // As with the other failures, no backup day is stored.
    EXPECT_TRUE(t.fieldByName("SON_YEDEK_GUNU")->isNull());
}
