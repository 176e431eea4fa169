/*
 * Tests the backup stamp routines: building and checking the yyyyMMdd_HHmm run stamp, naming a
 * job's run folders, listing a base folder's run folders and deleting old ones by a cleanup rule.
 * The helpers build run folders and look-alike entries in a temporary folder, so that each test
 * can show that listing and deleting reach only the job's own run folders. The cleanup tests first
 * build folders, then call EskiYedekleriSil or SonXHaricSil, then compare YedekListesiOlustur and
 * the raw folder entries with what should remain.
 */
#include "BackupStamp.h"
#include "DataSet.h"
#include "JobRecord.h"
#include "JobTables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace zb;
using namespace zb::backup;

namespace {

// An ASSERT inside a void helper returns only from the helper, so the calling test goes on after a
// failed mkpath.
void makeFolder(const QString &path) {
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

// The parent folder is made first because QFile::open does not create folders; the default content
// "x" keeps the file non-empty.
void makeFile(const QString &path, const QByteArray &data = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// A run folder with a file inside, so that deleting "with everything in it" is exercised.
void makeRunFolder(const QString &base, const QString &job, const QString &stamp) {
    // For base "/b", job "Yedek.1" and stamp "20110301_0000" this builds
    // "/b/Yedek_1_20110301_0000", since runFolderPrefix turns dots into underscores and ends with
    // "_".
    const QString folder = base + u'/' + runFolderPrefix(job) + stamp;
    makeFolder(folder + QStringLiteral("/inner"));
    makeFile(folder + QStringLiteral("/inner/data.txt"));
}

// Entries that look like a job's run folders but are not: they must survive every cleanup.
QStringList makeForeignEntries(const QString &base) {
    // Every name made here is returned, so the cleanup test can tell these entries apart from the
    // job's real run folders and expect them all to remain.
    QStringList kept;
    auto folder = [&](const QString &name) {
        makeFolder(base + u'/' + name);
        kept << name;
    };
    auto file = [&](const QString &name) {
        makeFile(base + u'/' + name);
        kept << name;
    };
    // After the prefix "Yedek_" the rest is "1_20110301_0000", which is not an exact stamp, so job
    // "Yedek" must skip it while job "Yedek.1" finds it.
    folder(QStringLiteral("Yedek_1_20110301_0000")); // the run folder of the job "Yedek.1"
    folder(QStringLiteral("Yedek_extra"));
    folder(QStringLiteral("Yedek_20110301_0000_old"));
    folder(QStringLiteral("Yedek_20110399_0000")); // not a date
    folder(QStringLiteral("Yedek_20110301_2460")); // not a time
    folder(QStringLiteral("yedek_20110301_0000")); // another job's case
    file(QStringLiteral("Yedek_20110302_0000"));   // a file, not a folder
    // A file carrying a stamp plus an extension must survive cleanup just as the bare-named file
    // above does.
    file(QStringLiteral("Yedek_20110303_0000.Zip"));
    file(QStringLiteral("notes.txt"));
    return kept;
}

// Hidden and system entries are listed as well, and the names are sorted, so two listings compare
// equal whatever order the file system returns them in.
QStringList entriesOf(const QString &base) {
    QStringList names =
        QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

// The stamp is the date as yyyyMMdd, an underscore, then hours and minutes as HHmm; seconds are
// dropped, as the second case shows.
TEST(BackupStamp, StampOfDateAndTime) {
    struct Case {
        QDate date;
        QTime time;
        const char *stamp;
    };
    const Case cases[] = {
        {QDate(2012, 1, 5), QTime(9, 7), "20120105_0907"},
        {QDate(2011, 3, 12), QTime(14, 5, 59), "20110312_1405"}, // seconds are not part of it
        {QDate(1999, 12, 31), QTime(23, 59), "19991231_2359"},
        {QDate(2024, 2, 29), QTime(0, 0), "20240229_0000"},
    };
    for (const Case &c : cases) {
        // What TarihSaatCevir produces must also pass isRunFolderStamp, so that every folder the
        // backup creates can later be found and cleaned.
        EXPECT_EQ(TarihSaatCevir(c.date, c.time), QString::fromLatin1(c.stamp));
        EXPECT_TRUE(isRunFolderStamp(TarihSaatCevir(c.date, c.time)));
    }
}

TEST(BackupStamp, RunFolderNameReplacesDotsOfTheJobName) {
    const QDate d(2011, 3, 12);
    const QTime t(14, 5);
    EXPECT_EQ(runFolderName(QStringLiteral("Muhasebe"), d, t), QStringLiteral("Muhasebe_20110312_1405"));
    // Every dot in the job name becomes "_", as "a.b.c" becoming "a_b_c_20110312_1405" shows;
    // other characters, including non-Latin ones, stay as they are.
    EXPECT_EQ(runFolderName(QStringLiteral("Yedek.1"), d, t), QStringLiteral("Yedek_1_20110312_1405"));
    EXPECT_EQ(runFolderName(QStringLiteral("a.b.c"), d, t), QStringLiteral("a_b_c_20110312_1405"));
    EXPECT_EQ(runFolderPrefix(QStringLiteral("Şirket.Veri")), QStringLiteral("Şirket_Veri_"));
}

// BackSlash adds a trailing "/" only when one is missing, so an empty folder name becomes "/" and
// "/" stays "/".
TEST(BackupStamp, BackSlashEndsAFolderWithASlash) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/home/u/ZB_YEDEK"), QStringLiteral("/home/u/ZB_YEDEK/")},
        {QStringLiteral("/home/u/ZB_YEDEK/"), QStringLiteral("/home/u/ZB_YEDEK/")},
        {QString(), QStringLiteral("/")},
        {QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(BackSlash(in), out) << in.toStdString();
}

// A date-only text is enough for DamgaTarihi; short text, non-digits, other separators and
// impossible dates such as 30 February or month 13 all give a null QDate.
TEST(BackupStamp, DateOfAStamp) {
    EXPECT_EQ(DamgaTarihi(QStringLiteral("20110312_1405")), QDate(2011, 3, 12));
    EXPECT_EQ(DamgaTarihi(QStringLiteral("20240229")), QDate(2024, 2, 29));
    for (const char *bad :
         {"", "2011031", "abcdefgh_1405", "20110230_1405", "20111301_0000", "2011-3-1_0000"})
        EXPECT_TRUE(DamgaTarihi(QString::fromLatin1(bad)).isNull()) << bad;
}

// Only the exact form passes: eight date digits, "_", four time digits, with hours up to 23 and
// minutes up to 59, so "2400" and "1260" fail, as do extra or missing digits and any prefix.
TEST(BackupStamp, OnlyExactStampsCount) {
    for (const char *good : {"20110312_1405", "20000101_0000", "20991231_2359"})
        EXPECT_TRUE(isRunFolderStamp(QString::fromLatin1(good))) << good;
    for (const char *bad :
         {"20110312_2400", "20110312_1260", "20110332_1405", "20110312-1405", "20110312_14055",
          "1_20110312_1405", "20110312_140", "2011031a_1405", "20110312_14a5"})
        EXPECT_FALSE(isRunFolderStamp(QString::fromLatin1(bad))) << bad;
}

// Builds three real runs, the look-alike entries, a run one folder deeper and a symbolic link
// named like a run, and expects only the three real runs to be listed.
TEST(BackupStamp, ListingFindsOnlyTheJobsOwnRunFoldersInTheBaseFolder) {
    QTemporaryDir tmp;
    const QString base = tmp.path();
    const QStringList own = {QStringLiteral("20110310_0800"), QStringLiteral("20110312_1405"),
                             QStringLiteral("20110311_2300")};
    // The runs are created out of order on purpose; the expected list is sorted, so the listing
    // must return stamps in ascending order.
    for (const QString &s : own)
        makeRunFolder(base, QStringLiteral("Yedek"), s);
    makeForeignEntries(base);
    // A run folder below another folder is not one of this base folder's runs.
    makeRunFolder(base + QStringLiteral("/nested"), QStringLiteral("Yedek"), QStringLiteral("20110101_0000"));
    // A symbolic link named like a run folder is not a run folder.
    makeFolder(base + QStringLiteral("/elsewhere"));
    // symlink returns 0 on success; the link points at a real folder, so only a check that refuses
    // links can leave it out of the listing.
    ASSERT_EQ(::symlink(QFile::encodeName(base + QStringLiteral("/elsewhere")).constData(),
                        QFile::encodeName(base + QStringLiteral("/Yedek_20110309_0000")).constData()),
              0);

    QStringList expected = own;
    expected.sort();
    // The listing returns bare stamps without the "Yedek_" prefix.
    EXPECT_EQ(YedekListesiOlustur(base, QStringLiteral("Yedek")), expected);
    // The job with a dot finds its folders, whose dots are "_".
    EXPECT_EQ(YedekListesiOlustur(base, QStringLiteral("Yedek.1")),
              QStringList{QStringLiteral("20110301_0000")});
    // A base folder that does not exist gives an empty list rather than a failure.
    EXPECT_TRUE(YedekListesiOlustur(base + QStringLiteral("/missing"), QStringLiteral("Yedek")).isEmpty());
}

// Each case sets a rule text, its number X and the job's YEDEK_ZAMANI value, then checks both
// which runs remain and that every other entry is untouched.
TEST(BackupStamp, CleanupRules) {
    struct Case {
        const char *name;
        QString rule;
        int x;
        int yedekZamani;
        QStringList stamps;
        QStringList kept;
    };
    const QStringList five = {QStringLiteral("20110312_1000"), QStringLiteral("20110312_1100"),
                              QStringLiteral("20110312_1200"), QStringLiteral("20110312_1300"),
                              QStringLiteral("20110312_1400")};
    const QStringList three = five.mid(0, 3);
    const QStringList march = {QStringLiteral("20110301_1000"), QStringLiteral("20110312_2359"),
                               QStringLiteral("20110313_0000"), QStringLiteral("20110315_1200"),
                               QStringLiteral("20110320_0800")};
    const QStringList daily = {QStringLiteral("20110310_0800"), QStringLiteral("20110310_1200"),
                               QStringLiteral("20110310_1800"), QStringLiteral("20110311_0700"),
                               QStringLiteral("20110319_0900"), QStringLiteral("20110319_1000"),
                               QStringLiteral("20110320_0800")};
    // In "older than 7 days" the newest run is dated 20 March, so runs dated 13 March or later
    // stay: "20110313_0000" remains and "20110312_2359" goes, which shows the cut falls on dates,
    // not hours. In rule 3 with X 1, days 10 and 11 keep only their last run, while day 19 is one
    // day old, so it is not yet older than 1 and both its runs stay.
    const Case cases[] = {
        {"keep newest 2 of 5", QStringLiteral("1"), 2, 1, five, five.mid(3)},
        {"keep newest 5 of 3", QStringLiteral("1"), 5, 1, three, three},
        {"X = 0 keeps all", QStringLiteral("1"), 0, 1, three, three},
        {"older than 7 days", QStringLiteral("2"), 7, 1, march, march.mid(2)},
        {"last of each old day",
         QStringLiteral("3"),
         1,
         1,
         daily,
         {QStringLiteral("20110310_1800"), QStringLiteral("20110311_0700"), QStringLiteral("20110319_0900"),
          QStringLiteral("20110319_1000"), QStringLiteral("20110320_0800")}},
        {"rule 4 deletes nothing", QStringLiteral("4"), 1, 1, five, five},
        {"rule 5 deletes nothing", QStringLiteral("5"), 1, 1, five, five},
        {"no rule", QStringLiteral("0"), 1, 1, five, five},
        {"daily job is never cleaned", QStringLiteral("1"), 1, 2, five, five},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString base = tmp.path();
        for (const QString &s : c.stamps)
            makeRunFolder(base, QStringLiteral("Yedek"), s);
        const QStringList foreign = makeForeignEntries(base);
        const QStringList before = entriesOf(base);

        // The members are given in order: job name, base folder, rule text, X, YEDEK_ZAMANI and a
        // last member left empty.
        CleanupJob job{QStringLiteral("Yedek"), base, c.rule, c.x, c.yedekZamani, {}};
        const QStringList deleted = EskiYedekleriSil(job);

        EXPECT_EQ(YedekListesiOlustur(base, QStringLiteral("Yedek")), c.kept);
        // EskiYedekleriSil returns one path per deleted run, so its count must equal the runs made
        // minus the runs kept.
        EXPECT_EQ(deleted.size(), c.stamps.size() - c.kept.size());
        for (const QString &path : deleted)
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        // Every other entry is exactly as before.
        QStringList expectedEntries;
        // mid(6) removes "Yedek_", so "Yedek_20110312_1000" is kept when "20110312_1000" is among
        // the kept stamps; a look-alike entry is kept whatever its name.
        for (const QString &name : before)
            if (!name.startsWith(QStringLiteral("Yedek_2011")) || foreign.contains(name) ||
                c.kept.contains(name.mid(6)))
                expectedEntries << name;
        EXPECT_EQ(entriesOf(base), expectedEntries);
    }
}

TEST(BackupStamp, CleanupOfADottedJobTouchesOnlyItsOwnFolders) {
    QTemporaryDir tmp;
    const QString base = tmp.path();
    const QStringList stamps = {QStringLiteral("20110312_1000"), QStringLiteral("20110312_1100"),
                                QStringLiteral("20110312_1200")};
    for (const QString &s : stamps) {
        makeRunFolder(base, QStringLiteral("Yedek.1"), s);
        makeRunFolder(base, QStringLiteral("Yedek"), s);
    }
    const QStringList deleted =
        EskiYedekleriSil(CleanupJob{QStringLiteral("Yedek.1"), base, QStringLiteral("1"), 1, 1, {}});
    EXPECT_EQ(deleted.size(), 2);
    EXPECT_EQ(YedekListesiOlustur(base, QStringLiteral("Yedek.1")), stamps.mid(2));
    EXPECT_EQ(YedekListesiOlustur(base, QStringLiteral("Yedek")), stamps);

    // Cleaning "Yedek" must not take "Yedek_1_…" as its own, because after "Yedek_" the rest is
    // not a stamp; each job ends with only its newest run.
    EskiYedekleriSil(CleanupJob{QStringLiteral("Yedek"), base, QStringLiteral("1"), 1, 1, {}});
    EXPECT_EQ(YedekListesiOlustur(base, QStringLiteral("Yedek")), stamps.mid(2));
    EXPECT_EQ(YedekListesiOlustur(base, QStringLiteral("Yedek.1")), stamps.mid(2));
}

TEST(BackupStamp, DeletingARunFolderNeverFollowsLinksInsideIt) {
    QTemporaryDir tmp;
    const QString base = tmp.path() + QStringLiteral("/base");
    const QString outside = tmp.path() + QStringLiteral("/outside");
    // The file sits outside the base folder and is reached from a run folder only through the link
    // made below.
    makeFile(outside + QStringLiteral("/precious.txt"), "keep me");
    makeRunFolder(base, QStringLiteral("Yedek"), QStringLiteral("20110312_1000"));
    makeRunFolder(base, QStringLiteral("Yedek"), QStringLiteral("20110312_1100"));
    const QString link = base + QStringLiteral("/Yedek_20110312_1000/link");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);

    // With X 1 the older run "20110312_1000", which holds the link, is deleted; the file behind
    // the link must still exist with the same content afterwards.
    const QStringList deleted =
        SonXHaricSil(base, YedekListesiOlustur(base, QStringLiteral("Yedek")), QStringLiteral("Yedek"), 1);
    EXPECT_EQ(deleted, QStringList{base + QStringLiteral("/Yedek_20110312_1000")});
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Yedek_20110312_1000")));
    QFile precious(outside + QStringLiteral("/precious.txt"));
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), QByteArray("keep me"));
}

TEST(BackupStamp, RuleRoutinesRefuseTextsThatAreNotStamps) {
    QTemporaryDir tmp;
    const QString base = tmp.path();
    makeFolder(base + QStringLiteral("/Yedek_x"));
    makeFolder(base + QStringLiteral("/Yedek_20110312_1000"));
    makeFolder(base + QStringLiteral("/Yedek_20110312_1100"));
    // A caller passing a list with a foreign name cannot make a rule delete it.
    const QStringList deleted = SonXHaricSil(
        base, {QStringLiteral("x"), QStringLiteral("20110312_1000"), QStringLiteral("20110312_1100")},
        QStringLiteral("Yedek"), 1);
    EXPECT_EQ(deleted, QStringList{base + QStringLiteral("/Yedek_20110312_1000")});
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/Yedek_x")));
}

TEST(BackupStamp, CleanupReadsTheJobRecord) {
    QTemporaryDir tmp;
    const QString base = tmp.path();
    const QStringList stamps = {QStringLiteral("20110312_1000"), QStringLiteral("20110312_1100"),
                                QStringLiteral("20110312_1200")};
    for (const QString &s : stamps)
        makeRunFolder(base, QStringLiteral("Kasa.2"), s);

    // A memory table with the folder-job fields stands in for a job row: rule "1", X 2 from SILGUN
    // and YEDEK_ZAMANI 1, so the oldest of the three runs is deleted.
    TMemTable table;
    table.setFieldDefs(folderJobFields());
    table.open();
    table.append();
    table.fieldByName(QStringLiteral("YEDEK_ADI"))->setAsString(QStringLiteral("Kasa.2"));
    table.fieldByName(QStringLiteral("HEDEF_DIZIN"))->setAsString(base);
    table.fieldByName(QStringLiteral("YEDEKSIL"))->setAsString(QStringLiteral("1"));
    table.fieldByName(QStringLiteral("SILGUN"))->setAsInteger(2);
    table.fieldByName(QStringLiteral("YEDEK_ZAMANI"))->setAsInteger(1);
    table.post();

    // fromCurrentRecord reads the row just posted, since append and post leave it as the current
    // record.
    const CleanupJob job = JobRecord::fromCurrentRecord(JobKind::Folder, table).cleanupJob();
    EXPECT_TRUE(job.hasRule());
    EXPECT_EQ(job.silGun, 2);
    EXPECT_EQ(EskiYedekleriSil(job).size(), 1);
    EXPECT_EQ(YedekListesiOlustur(base, QStringLiteral("Kasa.2")), stamps.mid(1));
}

// Runs stamped later than now (the clock has been set back since they were made): they stay and are
// not counted; the rule decides on the runs up to now, counts days from the newest of them (never
// from a date after the present run's), and never deletes the present run's folder.
TEST(BackupStamp, RunsStampedLaterThanNowDoNotDecideWhatIsOld) {
    struct Case {
        const char *name;
        QString rule;
        int x;
        QStringList stamps;
        QString present;
        QDateTime now;
        QStringList kept;
        QStringList later;
    };
    const QDate day(2011, 3, 12);
    const QStringList ahead = {QStringLiteral("20110320_1402"), QStringLiteral("20110320_1602")};
    const QString present = QStringLiteral("20110312_1402");
    const QDateTime now(day, QTime(14, 3));
    // Adds the later-dated stamps and sorts the result, because the listing returns sorted stamps.
    const auto with = [](QStringList stamps, const QStringList &more) {
        stamps << more;
        stamps.sort();
        return stamps;
    };
    // In "keep 2 of the runs up to now" only 0310, 0311 and the present run count, so 0310 goes
    // while both later runs stay. In "clock back during the run" now is 13:30, before the present
    // run's 14:02 start, yet that run is still kept and 1302 goes. In the last case days are
    // counted from the present run's date, the 11th, so the 10th is only one day older and stays.
    const Case cases[] = {
        {"keep 2, clock eight days back", "1", 2, with({present}, ahead), present, now,
         with({present}, ahead), ahead},
        {"keep 2 of the runs up to now", "1", 2, with({"20110310_1000", "20110311_1000", present}, ahead),
         present, now, with({"20110311_1000", present}, ahead), ahead},
        {"keep 1, four hours back on the same day", "1", 1, with({"20110320_1202"}, ahead),
         QStringLiteral("20110320_1202"), QDateTime(QDate(2011, 3, 20), QTime(12, 3)),
         with({"20110320_1202"}, ahead), ahead},
        {"older than 2 days, counted from now", "2", 2,
         with({"20110309_1000", "20110310_1000", present}, ahead), present, now,
         with({"20110310_1000", present}, ahead), ahead},
        {"older than 2 days, clock eight days back", "2", 2, with({present}, ahead), present, now,
         with({present}, ahead), ahead},
        {"last of each day older than 2 days", "3", 2,
         with({"20110309_0800", "20110309_1200", "20110312_1302", present}, ahead), present, now,
         with({"20110309_1200", "20110312_1302", present}, ahead), ahead},
        // A run of the job stamped between the present run's start and now: the present run's folder
        // still stays.
        {"keep 1, a newer run before now",
         "1",
         1,
         {present, "20110312_1410"},
         present,
         QDateTime(day, QTime(14, 15)),
         {present, "20110312_1410"},
         {}},
        // The clock went back while the run worked: the present run is not later than now.
        {"clock back during the run", "1", 1, with({"20110312_1302", present}, ahead), present,
         QDateTime(day, QTime(13, 30)), with({present}, ahead), ahead},
        {"older than 1 day, a newer run after midnight",
         "2",
         1,
         {"20110310_2300", "20110311_2359", "20110312_0001"},
         QStringLiteral("20110311_2359"),
         QDateTime(day, QTime(0, 5)),
         {"20110310_2300", "20110311_2359", "20110312_0001"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString base = tmp.path();
        for (const QString &stamp : c.stamps)
            makeRunFolder(base, QStringLiteral("Yedek"), stamp);
        // The list starts non-empty so the test can see EskiYedekleriSil replace it, even with an
        // empty list where no later runs exist.
        QStringList later{QStringLiteral("not cleared")};
        const QStringList deleted = EskiYedekleriSil(
            CleanupJob{QStringLiteral("Yedek"), base, c.rule, c.x, 1, {}}, {c.present, c.now}, &later);
        EXPECT_EQ(YedekListesiOlustur(base, QStringLiteral("Yedek")), c.kept);
        EXPECT_EQ(deleted.size(), c.stamps.size() - c.kept.size());
        EXPECT_EQ(later, c.later);
    }
    // What the run's log line says of them names their folders.
    const CleanupJob job{QStringLiteral("Yedek.1"), QStringLiteral("/yedek"), QStringLiteral("1"), 1, 1, {}};
    // No later runs give no text. Otherwise the text is a lead sentence followed by the full
    // folder names, each with the job's prefix, joined by ", ".
    EXPECT_TRUE(job.laterText({}).isEmpty());
    const QString text = job.laterText(ahead);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tarihi şu andan sonra olan yedekler bulundu")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Yedek_1_20110320_1402, Yedek_1_20110320_1602")))
        << text.toStdString();
    // A translation function passed as the second argument replaces the lead sentence, and a space
    // separates it from the folder names.
    EXPECT_TRUE(job.laterText(ahead, [](const QString &) { return QStringLiteral("Later:"); })
                    .startsWith(QStringLiteral("Later: Yedek_1_20110320_1402")));
}
