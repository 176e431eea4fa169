// Scheduled runs over simulated days with the real runners and real job files: a last-run time that
// cannot be written, a clock that was ahead, a shared target written two ways.
#include "BackupStamp.h"
#include "CLibraryLocale.h"
#include "EngineRunners.h"
#include "FirebirdFixture.h"
#include "JobFiles.h"
#include "JobTables.h"
#include "RunFolder.h"
#include "RunLogBook.h"
#include "RunQueue.h"
#include "RunService.h"
#include "Schedule.h"
#include "SmallFileSystem.h"
#include "TempProgramDir.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {
const QDate kDay(2011, 3, 12);

// The job tables of the program folder and the run queue with the real runners, no window: each run
// begins at once and closes when it has finished. The clock is the test's.
struct Service {
    QDateTime now{kDay, QTime(12, 0)};
    JobTableSet tables = emptyJobTables();
    RunLogBook book;
    RunQueue queue;
    QStringList notices; // what the tray would show

    Service() {
        wireRunQueue(queue, tables, book, [this] { return now; });
        QObject::connect(&queue, &RunQueue::lastRunNotSaved, &queue,
                         [this](const QString &text) { notices << text; });
    }
    void load() { loadJobTables(tables); }
    bool tickAt(const QDateTime &at) {
        now = at;
        queue.tick();
        return QTest::qWaitFor([this] { return queue.idle(); }, 60000);
    }
    // Starts the folder job by hand with the clock at `at` and waits until its run has closed.
    bool startAt(const QString &name, const QDateTime &at) {
        now = at;
        if (queue.start(JobKind::Folder, name, true, false) != RunQueue::StartOutcome::Started)
            return false;
        return QTest::qWaitFor([this] { return queue.idle(); }, 60000);
    }
    // The status texts of the job's log lines, in order.
    QStringList statusesOf(const QString &job) const { return backupStatuses(book, job); }
    // A tick every 5 minutes from `from` to `to`, each one's runs closed before the next.
    bool tickEvery5Minutes(const QDateTime &from, const QDateTime &to) {
        for (QDateTime at = from; at <= to; at = at.addSecs(300))
            if (!tickAt(at))
                return false;
        return true;
    }
};

void writeFile(const QString &path, const QByteArray &bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(writeFileAtomic(path, bytes));
}

struct Trees {
    QTemporaryDir source, target;
    Trees() {
        writeFile(source.filePath("a.txt"), "a");
        writeFile(source.filePath("alt/b.txt"), "bb");
    }
};

QVariantMap folderJob(const QString &name, const Trees &t, int unit, const QVariantMap &extra = {}) {
    QVariantMap m{{"YEDEK_ADI", name},
                  {"AKTIF", true},
                  {"YEDEK_ZAMANI", unit},
                  {"PERYOT", 1},
                  {"KAYNAK_DIZIN", t.source.path()},
                  {"HEDEF_DIZIN", t.target.path()},
                  {"DOSYA_TURU1", "*.*"},
                  {"ALT_DIZIN", true},
                  {"ZIP_YEDEKLE", false},
                  {"UZERINE_YAZ", false}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

double dayValue(const QDate &d) {
    return double(QDate(1899, 12, 30).daysTo(d));
}
double timeValue(const QTime &t) {
    return t.msecsSinceStartOfDay() / 86400000.0;
}

// Sets the environment variable for the life of the object (TempProgramDir restores it later).
void pointProgramFolderAt(const QString &folder) {
    qputenv("ZB_PROGRAM_DIR", QFile::encodeName(folder));
}
} // namespace

// The program folder's file system is full: the backup is made, its time cannot be written. The
// time is kept in memory, so each job runs once per due time (not at every tick), the user is told
// once, and the time reaches the file as soon as there is room again.
TEST(LastRunNotSaved, AFullFileSystemCostsOneRunPerDueTimeAndOneMessage) {
    const struct {
        const char *what;
        bool wholeProgramFolder;
    } cases[] = {{"Data/ on a full file system", false}, {"the whole program folder on it", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SmallFileSystem fs(64);
        REQUIRE_SMALL_FILE_SYSTEM(fs);
        TempProgramDir dir;
        if (c.wholeProgramFolder)
            pointProgramFolderAt(fs.path());
        else
            ASSERT_EQ(::symlink(QFile::encodeName(fs.path()).constData(),
                                QFile::encodeName(dir.file("Data")).constData()),
                      0);
        Trees t;
        writeJobs(JobKind::Folder, {folderJob("Gunluk", t, SuDays), folderJob("Saatlik", t, SuHours)});
        Service s;
        s.load();
        fs.fill();

        // From 22:52 to 00:32 of the next day: the daily job is due at the first tick of each day,
        // the hourly one at 22:52, 23:52 and on the new day.
        const QDateTime from(kDay, QTime(22, 52)), to(kDay.addDays(1), QTime(0, 32));
        ASSERT_TRUE(s.tickEvery5Minutes(from, to));
        EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Gunluk"),
                  (QStringList{"20110312_2251", "20110313_0001"}));
        EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Saatlik"),
                  (QStringList{"20110312_2251", "20110312_2351", "20110313_0001"}));
        ASSERT_EQ(s.notices.size(), 1) << s.notices.join("\n").toStdString();
        EXPECT_TRUE(s.notices[0].contains("Gunluk")) << s.notices[0].toStdString();
        EXPECT_TRUE(s.notices[0].contains(zbtest::cSystemText(ENOSPC))) << s.notices[0].toStdString();
        EXPECT_EQ(s.queue.unsavedLastRunCount(), 2);
        EXPECT_FALSE(lastRunInFile(JobKind::Folder, "Gunluk").isValid());
        if (!c.wholeProgramFolder) {
            // The run log (elsewhere) says it as well, for each run.
            int lines = 0;
            for (const QString &line : s.book.backupLines())
                lines += line.contains("Yedekleme zamanı iş dosyasına yazılamadı") ? 1 : 0;
            EXPECT_EQ(lines, 5);
        }

        // Room again: the next tick writes both times, and runs nothing.
        fs.drain();
        ASSERT_TRUE(s.tickAt(QDateTime(kDay.addDays(1), QTime(0, 37))));
        EXPECT_EQ(s.queue.unsavedLastRunCount(), 0);
        EXPECT_EQ(lastRunInFile(JobKind::Folder, "Gunluk"), QDateTime(kDay.addDays(1), QTime(0, 2)));
        EXPECT_EQ(lastRunInFile(JobKind::Folder, "Saatlik"), QDateTime(kDay.addDays(1), QTime(0, 2)));
        EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Gunluk").size(), 2);
        EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Saatlik").size(), 3);

        // Full again later: the user is told again, once.
        fs.fill();
        ASSERT_TRUE(s.tickEvery5Minutes(QDateTime(kDay.addDays(1), QTime(1, 2)),
                                        QDateTime(kDay.addDays(1), QTime(1, 32))));
        EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Saatlik").size(), 4);
        EXPECT_EQ(s.notices.size(), 2);
        fs.drain();
    }
}

// The same for a Firebird job on the real server: one run in 40 minutes, not one per tick.
TEST(LastRunNotSaved, AFirebirdJobRunsOncePerDueTimeToo) {
    SKIP_WITHOUT_FIREBIRD();
    SmallFileSystem fs(64);
    REQUIRE_SMALL_FILE_SYSTEM(fs);
    TempProgramDir dir;
    ASSERT_EQ(
        ::symlink(QFile::encodeName(fs.path()).constData(), QFile::encodeName(dir.file("Data")).constData()),
        0);
    ServerFolder data;
    const QString database = sampleDatabase(data);
    QTemporaryDir target;
    writeJobs(JobKind::Firebird, {{{"YEDEK_ADI", "Muhasebe"},
                                   {"AKTIF", true},
                                   {"YEDEK_ZAMANI", SuDays},
                                   {"PERYOT", 1},
                                   {"KAYNAK_DOSYA", database},
                                   {"USERNAME", serverLogin().user},
                                   {"USERPWD", serverLogin().password},
                                   {"HEDEF_DIZIN", target.path()}}});
    Service s;
    s.load();
    fs.fill();
    ASSERT_TRUE(s.tickEvery5Minutes(QDateTime(kDay, QTime(9, 0)), QDateTime(kDay, QTime(9, 40))));
    EXPECT_EQ(YedekListesiOlustur(target.path(), "Muhasebe"), QStringList{"20110312_0859"});
    EXPECT_FALSE(QDir(target.filePath("Muhasebe_20110312_0859")).isEmpty());
    EXPECT_EQ(s.notices.size(), 1);
    fs.drain();
}

// A clock that was ahead when the jobs last ran: eight days later than now. Every kind of schedule
// runs at the first tick, and the run stamps the present time.
TEST(ClockWasAhead, JobsLastRunInTheFutureRunAtTheFirstTickAndAreStampedNow) {
    TempProgramDir dir;
    Trees t;
    const QDate ahead = kDay.addDays(8);
    const QVariantMap last{{"SON_YEDEK_GUNU", dayValue(ahead)}, {"SON_YEDEK_SAATI", timeValue(QTime(9, 0))}};
    auto with = [&](QVariantMap extra) {
        extra.insert(last);
        return extra;
    };
    writeJobs(JobKind::Folder,
              {folderJob("Saatlik", t, SuHours, last), folderJob("Gunluk", t, SuDays, last),
               folderJob("Gunluk14", t, SuDays, with({{"GHA_YEDEK_SAATI", timeValue(QTime(14, 0))}})),
               folderJob("Haftalik", t, SuWeeks, with({{"PERYOT", 2}})),
               folderJob("Aylik", t, SuMonths, last),
               folderJob("Pasif", t, SuDays, with({{"AKTIF", false}}))});
    Service s;
    s.load();
    const QDateTime first(kDay, QTime(12, 0));
    ASSERT_TRUE(s.tickAt(first));
    for (const char *name : {"Saatlik", "Gunluk", "Gunluk14", "Haftalik", "Aylik"}) {
        EXPECT_EQ(YedekListesiOlustur(t.target.path(), name), QStringList{"20110312_1159"}) << name;
        EXPECT_EQ(lastRunInFile(JobKind::Folder, name), first) << name;
    }
    EXPECT_TRUE(YedekListesiOlustur(t.target.path(), "Pasif").isEmpty());
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "Pasif"), QDateTime(ahead, QTime(9, 0)));

    // Stamped now, they follow their schedules again: nothing at the next tick.
    ASSERT_TRUE(s.tickAt(first.addSecs(300)));
    EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Gunluk").size(), 1);
    EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Saatlik").size(), 1);
}

// Runs on 20 March at 14:02 and 16:02, then the clock set back: by eight days, or by four hours on
// the same day. Whatever the rule, each run after that keeps the backup it made and every one made
// since, the ones dated after now stay, and the log says that backups dated after now were found.
TEST(ClockWasSetBack, ARunKeepsTheBackupItMadeAndSaysThatBackupsDatedAfterNowWereFound) {
    const QDate march20(2011, 3, 20);
    const struct {
        const char *what;
        QDateTime back;
    } cases[] = {{"eight days back", QDateTime(kDay, QTime(14, 2, 30))},
                 {"four hours back", QDateTime(march20, QTime(12, 2, 30))}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramDir dir;
        Trees t;
        const QStringList jobs{"Son2", "Gun2", "Gunluk2"};
        writeJobs(JobKind::Folder, {folderJob("Son2", t, SuHours, {{"YEDEKSIL", "1"}, {"SILGUN", 2}}),
                                    folderJob("Gun2", t, SuHours, {{"YEDEKSIL", "2"}, {"SILGUN", 2}}),
                                    folderJob("Gunluk2", t, SuHours, {{"YEDEKSIL", "3"}, {"SILGUN", 2}})});
        Service s;
        s.load();
        ASSERT_TRUE(s.tickAt(QDateTime(march20, QTime(14, 2, 30))));
        ASSERT_TRUE(s.tickAt(QDateTime(march20, QTime(16, 2, 30))));
        const QStringList ahead{"20110320_1402", "20110320_1602"};
        QStringList made;
        for (int hour = 0; hour < 2; ++hour) {
            const QDateTime at = c.back.addSecs(hour * 3600);
            SCOPED_TRACE(at.toString().toStdString());
            ASSERT_TRUE(s.tickAt(at));
            const QDateTime stamp = at.addSecs(-5);
            made << TarihSaatCevir(stamp.date(), stamp.time());
            QStringList expected = made + ahead;
            expected.sort();
            for (const QString &job : jobs) {
                EXPECT_EQ(YedekListesiOlustur(t.target.path(), job), expected) << job.toStdString();
                EXPECT_TRUE(QFileInfo::exists(t.target.path() + "/" + job + "_" + made.last() + "/alt/b.txt"))
                    << job.toStdString();
                const QStringList statuses = s.statusesOf(job);
                EXPECT_EQ(statuses.count("Başarılı"), 3 + hour) << statuses.join('\n').toStdString();
                ASSERT_FALSE(statuses.isEmpty());
                EXPECT_TRUE(statuses.last().startsWith("Tarihi şu andan sonra olan yedekler bulundu"))
                    << statuses.last().toStdString();
                EXPECT_TRUE(statuses.last().contains(job + "_20110320_1602"))
                    << statuses.last().toStdString();
            }
        }
    }
}

// "Sym.1" writes into T, "Sym_1" into the same folder written another way: their run folders have
// the same names, so the cleanup of one must not delete the other's backups.
TEST(SharedTarget, ACleanupNeverDeletesRunFoldersOfAJobWhoseTargetIsTheSameFolderWrittenAnotherWay) {
    const struct {
        const char *what;
        std::function<QString(const QString &target, const QString &links)> otherWay;
    } cases[] = {
        {"a symbolic link to the folder",
         [](const QString &target, const QString &links) {
             const QString link = links + "/T-link";
             EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
                       0);
             return link;
         }},
        {"a symbolic link to its parent",
         [](const QString &target, const QString &links) {
             const QString link = links + "/parent-link";
             const QString parent = QFileInfo(target).path();
             EXPECT_EQ(::symlink(QFile::encodeName(parent).constData(), QFile::encodeName(link).constData()),
                       0);
             return link + "/" + QFileInfo(target).fileName() + "/";
         }},
        {"dots and doubled slashes",
         [](const QString &target, const QString &) {
             return target + "/.//../" + QFileInfo(target).fileName();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramDir dir;
        Trees t;
        QTemporaryDir links;
        const QString target = t.target.path();
        const QStringList older{"Sym_1_20110310_1000", "Sym_1_20110311_1000", "Sym_1_20110311_1100"};
        for (const QString &name : older)
            writeFile(target + "/" + name + "/muhasebe.dat", "Sym.1'in yedegi");
        const QString otherWay = c.otherWay(target, links.path());
        writeJobs(
            JobKind::Folder,
            {folderJob("Sym.1", t, SuHours, {{"AKTIF", false}, {"YEDEKSIL", "1"}, {"SILGUN", 1}}),
             folderJob("Sym_1", t, SuHours, {{"HEDEF_DIZIN", otherWay}, {"YEDEKSIL", "1"}, {"SILGUN", 1}})});
        Service s;
        s.load();
        ASSERT_TRUE(s.tickAt(QDateTime(kDay, QTime(14, 0))));
        EXPECT_TRUE(lastRunInFile(JobKind::Folder, "Sym_1").isValid());
        for (const QString &name : older)
            EXPECT_TRUE(QFileInfo::exists(target + "/" + name + "/muhasebe.dat")) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(target + "/Sym_1_20110312_1359/a.txt"));
        bool told = false;
        for (const QString &line : s.book.backupLines())
            told = told || line.contains("Eski yedekler silinmedi");
        EXPECT_TRUE(told) << s.book.backupLines().join("\n").toStdString();
    }
}

// "Two.2" backs up into T1 and keeps its second copies in T2, where "Two_2" (keep the last one)
// makes its backups: their run folders in T2 carry the same names, so Two_2's cleanup must leave
// Two.2's copies alone, round after round, also when T2 is written another way.
TEST(SharedTarget, ASecondTargetCountsAmongTheTargetsJobsShare) {
    for (const bool throughALink : {false, true}) {
        SCOPED_TRACE(throughALink ? "T2 through a symbolic link" : "T2 as it is");
        TempProgramDir dir;
        Trees t;
        QTemporaryDir t2, links;
        QString t2OfTwo_2 = t2.path();
        if (throughALink) {
            t2OfTwo_2 = links.filePath("T2-link");
            ASSERT_EQ(
                ::symlink(QFile::encodeName(t2.path()).constData(), QFile::encodeName(t2OfTwo_2).constData()),
                0);
        }
        writeJobs(
            JobKind::Folder,
            {folderJob("Two.2", t, SuHours, {{"HEDEFDIZIN2", t2.path()}}),
             folderJob("Two_2", t, SuHours, {{"HEDEF_DIZIN", t2OfTwo_2}, {"YEDEKSIL", "1"}, {"SILGUN", 1}})});
        Service s;
        s.load();
        QStringList copies; // Two.2's second copies in T2
        for (int round = 0; round < 3; ++round) {
            const QDateTime at(kDay, QTime(14, 5 * round, 30));
            ASSERT_TRUE(s.startAt("Two.2", at));
            ASSERT_TRUE(s.startAt("Two_2", at.addSecs(60)));
            copies << t2.path() + "/" + runFolderName("Two.2", kDay, QTime(14, 5 * round));
            for (const QString &copy : copies)
                EXPECT_TRUE(QFileInfo::exists(copy + "/alt/b.txt")) << copy.toStdString();
        }
        EXPECT_EQ(YedekListesiOlustur(t2.path(), "Two_2").size(), 6);
        const QStringList statuses = s.statusesOf("Two_2");
        ASSERT_FALSE(statuses.isEmpty());
        EXPECT_TRUE(statuses.last().startsWith("Eski yedekler silinmedi")) << statuses.last().toStdString();
        EXPECT_TRUE(statuses.last().contains("Two.2")) << statuses.last().toStdString();
    }
}

// "Zip.1" packs into T and "Zip_1" into a link to T, both due in the same minute, with or without
// overwriting: their run folders carry one name. The later run never works in the earlier one's
// folder: two whole archives in two run folders, or one and a failure line; never one archive
// under two "Başarılı" lines.
TEST(SharedTarget, JobsSharingTheNamesNeverWriteIntoOneRunFolder) {
    const auto entriesOf = [](const QString &archive) {
        QStringList entries;
        int err = 0;
        zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!za)
            return entries;
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
            entries << QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
        zip_discard(za);
        return entries;
    };
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite on" : "overwrite off");
        TempProgramDir dir;
        QTemporaryDir a, b, target, links;
        writeFile(a.filePath("src/a.txt"), "Zip.1'in verisi");
        writeFile(b.filePath("src/b.txt"), "Zip_1'in verisi");
        const QString link = links.filePath("T-link");
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target.path()).constData(), QFile::encodeName(link).constData()), 0);
        const auto zipJob = [&](const QString &name, const QString &source, const QString &into) {
            return QVariantMap{{"YEDEK_ADI", name},    {"AKTIF", true},           {"YEDEK_ZAMANI", SuHours},
                               {"PERYOT", 1},          {"KAYNAK_DIZIN", source},  {"HEDEF_DIZIN", into},
                               {"DOSYA_TURU1", "*.*"}, {"ALT_DIZIN", true},       {"ZIP_YEDEKLE", true},
                               {"ZIP_PAROLA1", "p"},   {"UZERINE_YAZ", overwrite}};
        };
        writeJobs(JobKind::Folder, {zipJob("Zip.1", a.filePath("src"), target.path()),
                                    zipJob("Zip_1", b.filePath("src"), link)});
        Service s;
        s.load();
        ASSERT_TRUE(s.tickAt(QDateTime(kDay, QTime(14, 0, 30))));
        const QString archive = target.path() + "/Zip_1_20110312_1400/src.Zip";
        EXPECT_EQ(entriesOf(archive), QStringList{"a.txt"});
        EXPECT_EQ(s.statusesOf("Zip.1"), QStringList{"Başarılı"});
        EXPECT_TRUE(lastRunInFile(JobKind::Folder, "Zip.1").isValid());
        const QStringList later = s.statusesOf("Zip_1");
        EXPECT_EQ(later.count("Başarılı"), 0) << later.join('\n').toStdString();
        if (overwrite) {
            ASSERT_EQ(later.size(), 1);
            EXPECT_TRUE(later[0].startsWith("Başarısız.")) << later[0].toStdString();
            EXPECT_TRUE(later[0].contains(kRunFolderOfAnotherJob)) << later[0].toStdString();
        }
        // The later job stays due and makes its own run folder at the next tick.
        EXPECT_FALSE(lastRunInFile(JobKind::Folder, "Zip_1").isValid());
        ASSERT_TRUE(s.tickAt(QDateTime(kDay, QTime(14, 5, 30))));
        EXPECT_EQ(entriesOf(target.path() + "/Zip_1_20110312_1405/src.Zip"), QStringList{"b.txt"});
        EXPECT_EQ(entriesOf(archive), QStringList{"a.txt"});
        EXPECT_EQ(s.statusesOf("Zip_1").count("Başarılı"), 1);
        EXPECT_EQ(s.statusesOf("Zip.1"), QStringList{"Başarılı"});
    }
}

TEST(SharedTarget, SameTargetFolderComparesTheFolderNotItsSpelling) {
    QTemporaryDir base;
    ASSERT_TRUE(QDir().mkpath(base.filePath("T")));
    ASSERT_TRUE(QDir().mkpath(base.filePath("U")));
    ASSERT_EQ(::symlink("T", QFile::encodeName(base.filePath("L")).constData()), 0);
    const QString t = base.filePath("T");
    EXPECT_TRUE(sameTargetFolder(t, base.filePath("L")));
    EXPECT_TRUE(sameTargetFolder(t, t + "/"));
    EXPECT_TRUE(sameTargetFolder(t, base.filePath("U/../T")));
    // Folders that do not exist yet: the existing part is resolved, the rest compared as written.
    EXPECT_TRUE(sameTargetFolder(t + "/yeni/alt", base.filePath("L/yeni/alt/")));
    EXPECT_FALSE(sameTargetFolder(t + "/yeni", base.filePath("L/baska")));
    EXPECT_FALSE(sameTargetFolder(t, base.filePath("U")));
    EXPECT_FALSE(sameTargetFolder(t, QString()));
    EXPECT_FALSE(sameTargetFolder(QStringLiteral(" "), QStringLiteral(" ")));
}

// A job file whose sections would merge ("[RecNo1]" twice, "[RecNo2" without its "]"): every job
// runs once and is stamped in its own record; none runs again at the next tick.
TEST(JobFileSectionsRun, EveryJobOfRepeatedOrDamagedSectionsRunsOnceAndIsStamped) {
    TempProgramDir dir;
    Trees t;
    const auto section = [&t](const QString &header, const QString &name) {
        return header + "\r\nAKTIF=1\r\nKAYNAK_DIZIN=" + t.source.path() +
               "\r\nHEDEF_DIZIN=" + t.target.path() +
               "\r\nDOSYA_TURU1=*.*\r\nALT_DIZIN=1\r\nYEDEK_ZAMANI=2\r\nPERYOT=1\r\nYEDEK_ADI=" + name +
               "\r\n\r\n";
    };
    writeFile(jobFilePath(JobKind::Folder), (section("[RecNo1]", "Alfa") + section("[RecNo1]", "Beta") +
                                             section("[RecNo2", "Gama") + section("[RecNo3]", "Delta"))
                                                .toLatin1());
    Service s;
    s.load();
    const QDateTime first(kDay, QTime(12, 0));
    ASSERT_TRUE(s.tickAt(first));
    ASSERT_TRUE(s.tickAt(first.addSecs(300)));
    for (const char *name : {"Alfa", "Beta", "Gama", "Delta"}) {
        EXPECT_EQ(YedekListesiOlustur(t.target.path(), name), QStringList{"20110312_1159"}) << name;
        EXPECT_EQ(lastRunInFile(JobKind::Folder, name), first) << name;
    }
    EXPECT_EQ(jobNames(JobKind::Folder), (QStringList{"Alfa", "Beta", "Gama", "Delta"}));
}

// A job whose description is one character too long for its field (a hand-edited file): it loads
// without the description, runs at its time like any other job, and its file keeps the
// description as it was, also when the run's last-run time is written into it.
TEST(OverLongValue, AJobWhoseDescriptionDoesNotFitRunsAtItsTimeAndItsFileKeepsTheText) {
    TempProgramDir dir;
    Trees t;
    writeJobs(JobKind::Folder, {folderJob("Saatlik", t, SuHours)});
    const QString description = QString(195, u'a') + QStringLiteral("şğüİıç");
    ASSERT_EQ(description.size(), 201);
    setJobFileText(JobKind::Folder, "Saatlik", "ACIKLAMA", description);
    const QByteArray written = fileBytes(jobFilePath(JobKind::Folder));

    Service s;
    JobLoadReport report;
    TabloYukle(*s.tables[JobKind::Folder], jobFilePath(JobKind::Folder), &report);
    EXPECT_EQ(report.leftOutValues, QStringList{"RecNo1 (Saatlik): ACIKLAMA, 201 > 200"});
    EXPECT_TRUE(report.skippedRecords.isEmpty());
    EXPECT_FALSE(report.messageLines({}).isEmpty());
    ASSERT_EQ(s.tables[JobKind::Folder]->recordCount(), 1);
    EXPECT_EQ(fileBytes(jobFilePath(JobKind::Folder)), written); // loading writes nothing

    const QDateTime first(kDay, QTime(12, 0));
    ASSERT_TRUE(s.tickAt(first));
    EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Saatlik"), QStringList{"20110312_1159"});
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "Saatlik"), first);
    EXPECT_TRUE(s.book.backupLines().join("\n").contains("Saatlik"))
        << s.book.backupLines().join("\n").toStdString();
    EXPECT_EQ(jobFileText(JobKind::Folder, "Saatlik", "ACIKLAMA"), description);

    // Stamped, it follows its schedule: nothing at the next tick, the next run an hour later.
    ASSERT_TRUE(s.tickAt(first.addSecs(300)));
    EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Saatlik").size(), 1);
    ASSERT_TRUE(s.tickAt(first.addSecs(3600)));
    EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Saatlik").size(), 2);
    EXPECT_EQ(jobFileText(JobKind::Folder, "Saatlik", "ACIKLAMA"), description);
}

// A job file cut in its second record (a full disk or a power cut while another tool wrote it): the
// cut record is reported at the load and left out, so no job without a name runs at the ticks; the
// whole job runs and is stamped, and neither the load nor the stamp changes the cut record's text.
TEST(CutJobFile, ARecordCutBeforeItsEndIsReportedAndNeverRunsTheWholeJobsDo) {
    const struct {
        const char *what;
        const char *cutBefore; // the file ends just before this text of the second record
        qsizetype keep;        // ... and keeps this many characters of it
    } cases[] = {
        {"after a whole line", "YEDEK_ZAMANI=", 0},
        {"inside a key", "GHA_YEDEK_SAATI=", 7},
        {"inside a value", "KAYNAK_DIZIN=", 16},
        {"right after the name's key", "YEDEK_ADI=", 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramDir dir;
        Trees t;
        writeJobs(JobKind::Folder, {folderJob("Alfa", t, SuHours), folderJob("Beta", t, SuHours)});
        const QByteArray whole = fileBytes(jobFilePath(JobKind::Folder));
        const qsizetype second = whole.indexOf("[RecNo2]");
        ASSERT_GT(second, 0);
        const qsizetype at = whole.indexOf(c.cutBefore, second);
        ASSERT_GT(at, second);
        const QByteArray cut = whole.left(at + c.keep);
        writeFile(jobFilePath(JobKind::Folder), cut);

        Service s;
        JobLoadReport report;
        TabloYukle(*s.tables[JobKind::Folder], jobFilePath(JobKind::Folder), &report);
        EXPECT_EQ(report.cutRecords, QStringList{"RecNo2: YEDEK_ADI"});
        EXPECT_FALSE(report.clean());
        const QStringList lines = report.messageLines({});
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().contains(QStringLiteral("RecNo2"))) << lines.first().toStdString();
        ASSERT_EQ(s.tables[JobKind::Folder]->recordCount(), 1);
        EXPECT_EQ(fileBytes(jobFilePath(JobKind::Folder)), cut); // loading writes nothing

        const QDateTime first(kDay, QTime(12, 0));
        ASSERT_TRUE(s.tickAt(first));
        ASSERT_TRUE(s.tickAt(first.addSecs(300)));
        const QString log = s.book.backupLines().join(u'\n');
        EXPECT_FALSE(log.contains(QStringLiteral("YEDEKADI=|"))) << log.toStdString();
        EXPECT_EQ(s.statusesOf("Alfa"), QStringList{"Başarılı"});
        EXPECT_EQ(YedekListesiOlustur(t.target.path(), "Alfa"), QStringList{"20110312_1159"});
        EXPECT_EQ(lastRunInFile(JobKind::Folder, "Alfa"), first);
        // The stamp of the whole job keeps the cut record with what it holds.
        const auto entries = [](const JobTableText &file) {
            QStringList out;
            for (const auto &e : file.record(file.recordCount() - 1).entries)
                out << e.key + u'=' + e.value;
            return out;
        };
        const JobTableText after = JobTableText::readFile(jobFilePath(JobKind::Folder));
        EXPECT_EQ(after.recordCount(), 2);
        EXPECT_EQ(entries(after), entries(JobTableText::fromText(QString::fromUtf8(cut))));
    }
}

// A job file that ends inside a line of its second record, before that line's break (a full disk
// or a power cut while the file was written; the program ends every line with one): inside the
// job's name ("YEDEK_ADI=Stok Haf"), or inside a key before or after it. The record is reported at
// the load and never runs, neither under a part of its name nor under the whole of it; the first
// job runs and is stamped, and the cut record's bytes stay as they were, still cut at the next load.
TEST(CutJobFile, ARecordCutInsideItsLastLineNeverRunsAndKeepsItsBytes) {
    const QString name = QStringLiteral("Stok Haftalık");
    const struct {
        const char *what;
        const char *cutIn; // the file ends inside the line of the second record starting so
        qsizetype keep;    // ... after this many characters of it
        const char *reported;
    } cases[] = {
        {"inside the name's key", "YEDEK_ADI=", 5, "RecNo2: YEDEK_ADI"},
        {"after the name's first letter", "YEDEK_ADI=", 11, "RecNo2: YEDEK_ADI"},
        {"inside the name, after a blank", "YEDEK_ADI=", 15, "RecNo2: YEDEK_ADI"},
        {"all of the name but its last letter", "YEDEK_ADI=", 22, "RecNo2: YEDEK_ADI"},
        {"all of the name, without its line break", "YEDEK_ADI=", 23, "RecNo2: YEDEK_ADI"},
        {"inside a key before the name", "DOSYA_TURU1=", 8, "RecNo2: YEDEK_ADI"},
        {"inside the key after the name", "MSN_FILEDELETE=", 7, "RecNo2: MSN_FIL"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramDir dir;
        Trees t;
        writeJobs(JobKind::Folder, {folderJob("Alfa", t, SuHours), folderJob(name, t, SuHours)});
        const QByteArray whole = fileBytes(jobFilePath(JobKind::Folder));
        const qsizetype second = whole.indexOf("[RecNo2]");
        ASSERT_GT(second, 0);
        const qsizetype at = whole.indexOf(c.cutIn, second);
        ASSERT_GT(at, second);
        const QByteArray cut = whole.left(at + c.keep);
        ASSERT_NE(cut.back(), '\n');
        writeFile(jobFilePath(JobKind::Folder), cut);

        Service s;
        JobLoadReport report;
        TabloYukle(*s.tables[JobKind::Folder], jobFilePath(JobKind::Folder), &report);
        EXPECT_EQ(report.cutRecords, QStringList{QString::fromUtf8(c.reported)});
        EXPECT_EQ(report.messageLines({}).size(), 1);
        ASSERT_EQ(s.tables[JobKind::Folder]->recordCount(), 1);

        const QDateTime first(kDay, QTime(12, 0));
        ASSERT_TRUE(s.tickAt(first));
        ASSERT_TRUE(s.tickAt(first.addSecs(300)));
        // Only the first job ran: one log line, its run folder alone in the target.
        EXPECT_EQ(backupStatuses(s.book), QStringList{"Başarılı"})
            << s.book.backupLines().join(u'\n').toStdString();
        EXPECT_EQ(s.statusesOf("Alfa"), QStringList{"Başarılı"});
        EXPECT_EQ(QDir(t.target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"Alfa_20110312_1159"});
        EXPECT_EQ(lastRunInFile(JobKind::Folder, "Alfa"), first);
        const QByteArray after = fileBytes(jobFilePath(JobKind::Folder));
        EXPECT_EQ(after.mid(after.indexOf("[RecNo2]")), cut.mid(second));

        JobLoadReport again;
        TabloYukle(*s.tables[JobKind::Folder], jobFilePath(JobKind::Folder), &again);
        EXPECT_EQ(again.cutRecords, QStringList{QString::fromUtf8(c.reported)});
        EXPECT_EQ(s.tables[JobKind::Folder]->recordCount(), 1);
    }
}
