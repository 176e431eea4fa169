// The old-backup cleanup of folder jobs as the program does it: the real folder runner started by
// the run queue, which cleans up by the job's rule when the run closes, as for every kind; and
// what the runs of several jobs leave inside each other's sources.
#include "BackupStamp.h"
#include "EngineRunners.h"
#include "FileTreeHelpers.h"
#include "JobFiles.h"
#include "JobTables.h"
#include "RunLog.h"
#include "RunLogBook.h"
#include "RunQueue.h"
#include "RunService.h"
#include "Schedule.h"
#include "TempProgramDir.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <map>
#include <memory>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {
const QDate kDate(2011, 3, 12);

// The job tables in a program folder of their own, the run queue with the real runners and no
// window: each run begins at once and closes when it has finished.
struct Service {
    TempProgramDir dir;
    QDateTime now;
    JobTableSet tables = emptyJobTables();
    RunLogBook book;
    RunQueue queue;

    Service() {
        wireRunQueue(queue, tables, book, [this] { return now; });
    }
    void load() { loadJobTables(tables); }
    // Runs the folder job by hand with the clock at the given time of kDate (the run folder's stamp
    // is that minute) and waits until its run has closed.
    bool run(const QString &name, const QTime &at) {
        now = QDateTime(kDate, at.addSecs(30));
        if (queue.start(JobKind::Folder, name, true, false) != RunQueue::StartOutcome::Started)
            return false;
        return QTest::qWaitFor([this] { return queue.idle(); }, 30000);
    }
    QStringList statuses() const { return backupStatuses(book); }
};

// An hourly folder job over a small source tree, with the given extra fields.
QVariantMap folderJob(const QString &name, const QString &source, const QString &target,
                      const QVariantMap &extra = {}) {
    QVariantMap m{{"YEDEK_ADI", name},    {"AKTIF", true},          {"YEDEK_ZAMANI", SuHours},
                  {"PERYOT", 1},          {"KAYNAK_DIZIN", source}, {"HEDEF_DIZIN", target},
                  {"DOSYA_TURU1", "*.*"}, {"ALT_DIZIN", true},      {"ZIP_YEDEKLE", false},
                  {"UZERINE_YAZ", false}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

struct Trees {
    QTemporaryDir source, target;
    Trees() {
        writeFile(source.filePath("a.txt"), "a");
        writeFile(source.filePath("alt/b.txt"), "bb");
    }
    QString runFolder(const QString &job, const QTime &at) const {
        return target.filePath(runFolderName(job, kDate, at));
    }
};
} // namespace

TEST(FolderBackupCleanup, HourlyRuleOneKeepsTheNewestAfterASuccessfulRun) {
    Trees t;
    Service s;
    writeJobs(JobKind::Folder,
              {folderJob("Belgeler", t.source.path(), t.target.path(),
                         {{"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "p"}, {"YEDEKSIL", "1"}, {"SILGUN", 3}})});
    s.load();
    QStringList older;
    for (int hour : {9, 10, 11, 12}) {
        older << t.runFolder("Belgeler", QTime(hour, 0));
        ASSERT_TRUE(QDir().mkpath(older.last()));
    }
    // Another job's run folders beside them.
    const QString foreign = t.runFolder("Muhasebe", QTime(9, 0));
    ASSERT_TRUE(QDir().mkpath(foreign));

    ASSERT_TRUE(s.run("Belgeler", QTime(14, 5)));
    ASSERT_TRUE(lastRunInFile(JobKind::Folder, "Belgeler").isValid());
    EXPECT_FALSE(QFileInfo::exists(older[0]));
    EXPECT_FALSE(QFileInfo::exists(older[1]));
    EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Belgeler"),
              (QStringList{TarihSaatCevir(kDate, QTime(11, 0)), TarihSaatCevir(kDate, QTime(12, 0)),
                           TarihSaatCevir(kDate, QTime(14, 5))}));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_EQ(QDir(t.runFolder("Belgeler", QTime(14, 5))).entryList({"*.Zip"}, QDir::Files).size(), 1);
    EXPECT_EQ(s.statuses(), QStringList{"Başarılı"});
}

// Old backups go only after a whole backup: not when nothing was backed up, and not beside a
// backup that is not whole (it is stamped all the same).
TEST(FolderBackupCleanup, NoCleanupWhenNothingWasBackedUp) {
    struct Case {
        const char *name;
        QVariantMap extra;
        QTime at;
        bool stamped;
    };
    const Case cases[] = {
        // The run folder of this minute exists already and may not be overwritten.
        {"same minute", {}, QTime(10, 0), false},
        {"source gone", {{"KAYNAK_DIZIN", "/nonexistent/zb-kaynak"}}, QTime(14, 5), false},
        {"nothing matched", {{"DOSYA_TURU1", "*.xyz"}}, QTime(14, 5), false},
        // A second target that cannot be made: a partial backup, stamped, older ones kept.
        {"second target fails", {}, QTime(14, 5), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Trees t;
        QVariantMap extra = c.extra;
        extra.insert("YEDEKSIL", "1");
        extra.insert("SILGUN", 1);
        if (QByteArray(c.name) == "second target fails") {
            const QString file = t.target.filePath("Hedef2");
            writeFile(file, "a file, not a folder");
            extra.insert("HEDEFDIZIN2", file);
        }
        Service s;
        writeJobs(JobKind::Folder, {folderJob("Yedek", t.source.path(), t.target.path(), extra)});
        s.load();
        const QString older = t.runFolder("Yedek", QTime(9, 0));
        const QString older2 = t.runFolder("Yedek", QTime(10, 0));
        ASSERT_TRUE(QDir().mkpath(older) && QDir().mkpath(older2));

        ASSERT_TRUE(s.run("Yedek", c.at));
        EXPECT_EQ(lastRunInFile(JobKind::Folder, "Yedek").isValid(), c.stamped);
        EXPECT_TRUE(QFileInfo::exists(older));
        EXPECT_TRUE(QFileInfo::exists(older2));
    }
}

// "Muh.2011" and "Muh_2011" make the same run folders: a cleanup that cannot tell whose they are
// deletes nothing and says why; left alone, the rule deletes as before.
TEST(FolderBackupCleanup, WhereAnotherJobSharesTheNamesNothingIsDeleted) {
    Trees t;
    for (const char *old : {"Muh_2011_20110310_1000", "Muh_2011_20110311_1000"})
        writeFile(t.target.filePath(QString::fromLatin1(old) + "/muh.fbk"), "baska isin yedegi");
    Service s;
    writeJobs(JobKind::Folder, {folderJob("Muh.2011", t.source.path(), t.target.path(),
                                          {{"YEDEKSIL", "1"}, {"SILGUN", 1}, {"ALT_DIZIN", false}})});
    writeJobs(JobKind::Firebird, {{{"YEDEK_ADI", "Muh_2011"},
                                   {"AKTIF", false},
                                   {"KAYNAK_DOSYA", "/veri/muh.fdb"},
                                   {"HEDEF_DIZIN", t.target.path()}}});
    s.load();

    ASSERT_TRUE(s.run("Muh.2011", QTime(14, 0)));
    EXPECT_TRUE(lastRunInFile(JobKind::Folder, "Muh.2011").isValid());
    EXPECT_TRUE(QFileInfo::exists(t.target.filePath("Muh_2011_20110310_1000/muh.fbk")));
    EXPECT_TRUE(QFileInfo::exists(t.target.filePath("Muh_2011_20110311_1000/muh.fbk")));
    QStringList statuses = s.statuses();
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_EQ(statuses.at(0), "Başarılı");
    EXPECT_TRUE(statuses.at(1).startsWith("Eski yedekler silinmedi")) << statuses.at(1).toStdString();
    EXPECT_TRUE(statuses.at(1).contains("Muh_2011"));
    EXPECT_FALSE(statuses.at(1).startsWith("Başar"));

    // The other job is gone: the rule deletes all but the newest run.
    writeJobs(JobKind::Firebird, {});
    s.load();
    ASSERT_TRUE(s.run("Muh.2011", QTime(14, 5)));
    EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Muh.2011"), QStringList{"20110312_1405"});
    EXPECT_TRUE(QFileInfo::exists(t.target.filePath("Muh_2011_20110312_1405/a.txt")));
    EXPECT_EQ(s.statuses().size(), 3);
}

// Jobs of all three kinds that keep their backups in folders inside one tree (one folder job right
// in it), which five folder jobs back up: every run leaves the others' backups (and its own) out,
// so round after round each run folder holds just the tree's own files.
TEST(FolderBackupTargets, JobsBackingUpOneTreeIntoItNeverTakeEachOthersBackups) {
    QTemporaryDir tree, outside;
    const QString root = tree.path();
    const QByteArray a(10000, 'a'), b(20000, 'b');
    writeFile(root + "/a.txt", a);
    writeFile(root + "/alt/b.txt", b);
    // What earlier runs of a Firebird and an MS SQL job left in their folders inside the tree.
    writeFile(root + "/FB/FB_20110311_1000/muh.fbk", QByteArray(50000, 'f'));
    writeFile(root + "/MS2/MS_20110311_1000/muh.bak", QByteArray(50000, 'm'));

    Service s;
    writeJobs(JobKind::Folder,
              {folderJob("Kopya1", root, root + "/Yedek1"),
               folderJob("Kopya2", root, root + "/Yedek2", {{"HEDEFDIZIN2", root + "/Yedek2b"}}),
               folderJob("Arsiv", root, root + "/Arsiv", {{"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "p"}}),
               folderJob("Disari", root, outside.path(), {{"HEDEFDIZIN2", root + "/Ikinci/"}}),
               folderJob("Kok", root, root)});
    writeJobs(JobKind::Firebird, {{{"YEDEK_ADI", "FB"},
                                   {"AKTIF", false},
                                   {"KAYNAK_DOSYA", "/veri/muh.fdb"},
                                   {"HEDEF_DIZIN", root + "/FB"}}});
    writeJobs(JobKind::MSSQL, {{{"YEDEK_ADI", "MS"},
                                {"AKTIF", false},
                                {"KAYNAK_DOSYA", "MUH"},
                                {"HEDEF_DIZIN", outside.path() + "/ms"},
                                {"HEDEFDIZIN2", root + "/MS2"}}});
    s.load();

    const QStringList own = {"a.txt", "alt/b.txt"};
    int lines = 0;
    for (const QTime &at : {QTime(14, 0), QTime(14, 5), QTime(14, 10)}) {
        SCOPED_TRACE(at.toString().toStdString());
        for (const char *name : {"Kopya1", "Kopya2", "Arsiv", "Disari", "Kok"})
            ASSERT_TRUE(s.run(name, at)) << name;
        const auto run = [&](const QString &base, const QString &job) {
            return base + "/" + runFolderName(job, kDate, at);
        };
        for (const QString &folder : {run(root + "/Yedek1", "Kopya1"), run(root + "/Yedek2", "Kopya2"),
                                      run(root + "/Yedek2b", "Kopya2"), run(outside.path(), "Disari"),
                                      run(root + "/Ikinci", "Disari"), run(root, "Kok")}) {
            EXPECT_EQ(filesBelow(folder), own) << folder.toStdString();
            EXPECT_EQ(QFileInfo(folder + "/a.txt").size() + QFileInfo(folder + "/alt/b.txt").size(),
                      a.size() + b.size());
        }
        int err = 0;
        const QString archive = run(root + "/Arsiv", "Arsiv") + "/" + QFileInfo(root).fileName() + ".Zip";
        zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        ASSERT_NE(za, nullptr) << archive.toStdString();
        QStringList entries;
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
            entries << QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
        zip_discard(za);
        entries.sort();
        EXPECT_EQ(entries, own);
        // One line per run and one more for each second target; every one a success.
        lines += 7;
        const QStringList statuses = s.statuses();
        EXPECT_EQ(statuses.size(), lines);
        EXPECT_EQ(statuses.count("Başarılı"), statuses.size()) << statuses.join('|').toStdString();
    }
}
