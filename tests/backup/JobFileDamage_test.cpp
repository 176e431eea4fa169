// Job files that hold what the tables cannot take, or that are no job table at all: nothing of
// them is lost, nothing is overwritten, everything is reported.
#include "BackupRunner.h"
#include "JobStore.h"
#include "JobTableFile.h"
#include "JobTables.h"
#include "SmallFileSystem.h"
#include "TempProgramDir.h"
#include "TextFile.h"

#include <QDateTime>
#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace zb;
using namespace zb::backup;

namespace {

const QString kLongName = QString(40, u'M'); // YEDEK_ADI holds 30

QByteArray ansi(const QString &text) {
    QStringEncoder enc("windows-1254");
    return enc(text);
}

// Two good folder jobs around one whose name is too long for its field.
QString damagedFileText() {
    return QStringLiteral(
               "[RecNo1]\r\nAKTIF=1\r\nKAYNAK_DIZIN=/veri/a\r\nHEDEF_DIZIN=/yedek\r\nYEDEK_ADI=Alfa\r\n\r\n"
               "[RecNo2]\r\nAKTIF=1\r\nKAYNAK_DIZIN=/veri/m\r\nHEDEF_DIZIN=/yedek\r\nYEDEK_ADI=") +
           kLongName +
           QStringLiteral(
               "\r\nZIP_PAROLA1=gizli\r\n\r\n"
               "[RecNo3]\r\nAKTIF=1\r\nKAYNAK_DIZIN=/veri/b\r\nHEDEF_DIZIN=/yedek\r\nYEDEK_ADI=Beta\r\n\r\n");
}

std::unique_ptr<TMemTable> folderTable() {
    auto t = std::make_unique<TMemTable>();
    t->setFieldDefs(folderJobFields());
    t->open();
    return t;
}

// The text of the record named name in a job file, as it stands there.
QString recordText(const QString &path, const QString &name) {
    const JobTableText file = JobTableText::readFile(path);
    const int i = file.indexOf(QStringLiteral("YEDEK_ADI"), name);
    if (i < 0)
        return QStringLiteral("<none>");
    QString out;
    for (const auto &e : file.record(i).entries)
        out += e.key + u'=' + e.value + u'\n';
    return out;
}

} // namespace

TEST(JobFileDamage, ARecordTooLongForItsFieldsIsReportedKeptAndNeverRuns) {
    zbtest::TempProgramDir dir;
    const QString path = dir.file("Data/FileBackup.BSD");
    dir.writeBytes("Data/FileBackup.BSD", ansi(damagedFileText()));
    const QString damaged = recordText(path, kLongName);

    auto table = folderTable();
    JobLoadReport report;
    TabloYukle(*table, path, &report);
    // The job is not in the table (so it never runs under a cut name) and is named in the report.
    ASSERT_EQ(table->recordCount(), 2);
    EXPECT_FALSE(table->locate(QStringLiteral("YEDEK_ADI"), QString()));
    ASSERT_EQ(report.skippedRecords.size(), 1);
    EXPECT_TRUE(report.skippedRecords.first().contains(kLongName));
    EXPECT_TRUE(report.skippedRecords.first().contains(QStringLiteral("YEDEK_ADI, 40 > 30")));
    EXPECT_FALSE(report.messageLines({}).isEmpty());

    // A run of another job, a store and a delete of others: the damaged record stays as it was.
    const QDateTime when(QDate(2011, 3, 12), QTime(14, 3, 0));
    ASSERT_TRUE(storeLastRun(*table, QStringLiteral("Alfa"), when, path));
    EXPECT_EQ(recordText(path, kLongName), damaged);
    EXPECT_TRUE(recordText(path, QStringLiteral("Alfa")).contains(QStringLiteral("SON_YEDEK_GUNU=")));
    ASSERT_TRUE(table->locate(QStringLiteral("YEDEK_ADI"), QStringLiteral("Beta")));
    table->edit();
    table->fieldByName(QStringLiteral("ACIKLAMA"))->setAsString(QStringLiteral("değişti"));
    table->post();
    mergeStoreRecord(*table, path, QStringLiteral("Beta"), {});
    EXPECT_EQ(recordText(path, kLongName), damaged);
    EXPECT_TRUE(mergeDeleteRecord(table->fieldDefs(), path, QStringLiteral("Alfa")));
    EXPECT_EQ(recordText(path, kLongName), damaged);
    EXPECT_EQ(JobTableText::readFile(path).recordCount(), 2);
}

// A value too long for its field costs only that value: the job loads without it and is reported;
// the file keeps the value through loads and the program's own writes (a last run of this job or of
// another) until the user stores the job.
TEST(JobFileDamage, AValueTooLongForItsFieldCostsOnlyThatValueUntilTheUserStoresTheJob) {
    zbtest::TempProgramDir dir;
    const QString path = dir.file("Data/FileBackup.BSD");
    const QString description = QString(200, u'ş') + u'!';
    dir.writeBytes(
        "Data/FileBackup.BSD",
        ansi(QStringLiteral("[RecNo1]\r\nAKTIF=1\r\nKAYNAK_DIZIN=/veri/a\r\nHEDEF_DIZIN=/yedek\r\n"
                            "YEDEK_ZAMANI=1\r\nACIKLAMA=") +
             description +
             QStringLiteral("\r\nYEDEK_ADI=Alfa\r\n\r\n"
                            "[RecNo2]\r\nAKTIF=1\r\nKAYNAK_DIZIN=/veri/b\r\nYEDEK_ADI=Beta\r\n\r\n")));
    const QByteArray written = dir.readBytes("Data/FileBackup.BSD");

    auto table = folderTable();
    JobLoadReport report;
    TabloYukle(*table, path, &report);
    ASSERT_EQ(table->recordCount(), 2);
    ASSERT_TRUE(table->locate(QStringLiteral("YEDEK_ADI"), QStringLiteral("Alfa")));
    EXPECT_TRUE(table->fieldByName(QStringLiteral("ACIKLAMA"))->isNull());
    EXPECT_EQ(table->fieldByName(QStringLiteral("KAYNAK_DIZIN"))->asString(), QStringLiteral("/veri/a"));
    EXPECT_TRUE(table->fieldByName(QStringLiteral("AKTIF"))->asBoolean());
    EXPECT_EQ(report.leftOutValues, QStringList{"RecNo1 (Alfa): ACIKLAMA, 201 > 200"});
    EXPECT_TRUE(report.skippedRecords.isEmpty());
    ASSERT_EQ(report.messageLines({}).size(), 1);
    EXPECT_TRUE(report.messageLines({}).first().contains(QStringLiteral("ACIKLAMA, 201 > 200")));
    EXPECT_EQ(dir.readBytes("Data/FileBackup.BSD"), written);

    const auto fileDescription = [&] {
        const JobTableText file = JobTableText::readFile(path);
        return file.record(file.indexOf(QStringLiteral("YEDEK_ADI"), QStringLiteral("Alfa")))
            .value(QStringLiteral("ACIKLAMA"));
    };
    const QDateTime when(QDate(2011, 3, 12), QTime(14, 3, 0));
    ASSERT_TRUE(storeLastRun(*table, QStringLiteral("Alfa"), when, path));
    ASSERT_TRUE(storeLastRun(*table, QStringLiteral("Beta"), when, path));
    EXPECT_EQ(fileDescription(), description);
    EXPECT_TRUE(recordText(path, QStringLiteral("Alfa")).contains(QStringLiteral("SON_YEDEK_GUNU=40614\n")));

    // The user stores the job: what the table holds for it is stored, and the file loads clean.
    ASSERT_TRUE(table->locate(QStringLiteral("YEDEK_ADI"), QStringLiteral("Alfa")));
    table->edit();
    table->fieldByName(QStringLiteral("ACIKLAMA"))->setAsString(QStringLiteral("kısa"));
    table->post();
    mergeStoreRecord(*table, path, QStringLiteral("Alfa"), {});
    EXPECT_EQ(fileDescription(), QStringLiteral("kısa"));
    JobLoadReport again;
    TabloYukle(*table, path, &again);
    EXPECT_TRUE(again.clean());
    EXPECT_EQ(table->recordCount(), 2);
}

TEST(JobFileDamage, AFileThatIsNoJobTableIsReportedAndNeverWritten) {
    zbtest::TempProgramDir dir;
    const QString path = dir.file("Data/FileBackup.BSD");
    QByteArray utf16;
    for (QChar c : QStringLiteral("[RecNo1]\r\nYEDEK_ADI=Alfa\r\n"))
        utf16 += char(c.unicode() & 0xff), utf16 += char(c.unicode() >> 8);
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"UTF-16 without a byte-order mark", utf16},
        {"text without sections", "YEDEK_ADI=Alfa\r\nAKTIF=1\r\n"},
    };
    for (const auto &c : cases) {
        dir.writeBytes("Data/FileBackup.BSD", c.bytes);
        auto table = folderTable();
        EXPECT_THROW(TabloYukle(*table, path), zb::FileError) << c.what;
        EXPECT_EQ(table->recordCount(), 0) << c.what;
        table->append();
        table->fieldByName(QStringLiteral("YEDEK_ADI"))->setAsString(QStringLiteral("Yeni"));
        table->post();
        EXPECT_THROW(mergeStoreRecord(*table, path, {}, {}), zb::FileError) << c.what;
        EXPECT_THROW(mergeDeleteRecord(table->fieldDefs(), path, QStringLiteral("Alfa")), zb::FileError)
            << c.what;
        EXPECT_THROW(storeLastRun(*table, QStringLiteral("Yeni"), QDateTime::currentDateTime(), path),
                     zb::FileError)
            << c.what;
        EXPECT_EQ(dir.readBytes("Data/FileBackup.BSD"), c.bytes) << c.what;
    }
    // With its byte-order mark a UTF-16 file is a job table like any other; an empty file has no jobs.
    dir.writeBytes("Data/FileBackup.BSD", QByteArray("\xFF\xFE", 2) + utf16);
    auto table = folderTable();
    TabloYukle(*table, path);
    EXPECT_EQ(table->recordCount(), 1);
    dir.writeBytes("Data/FileBackup.BSD", "\r\n");
    TabloYukle(*table, path);
    EXPECT_EQ(table->recordCount(), 0);
}

TEST(JobFileDamage, TwoJobsOfOneNameAreReported) {
    zbtest::TempProgramDir dir;
    dir.writeBytes("Data/FBBackup.BSD", "[RecNo1]\r\nYEDEK_ADI=Stok\r\n\r\n[RecNo2]\r\nYEDEK_ADI=Cari\r\n\r\n"
                                        "[RecNo3]\r\nYEDEK_ADI=Stok\r\n\r\n");
    TMemTable table;
    table.setFieldDefs(firebirdJobFields());
    JobLoadReport report;
    TabloYukle(table, dir.file("Data/FBBackup.BSD"), &report);
    EXPECT_EQ(table.recordCount(), 3);
    EXPECT_EQ(report.duplicateNames, QStringList{"Stok"});
}

// A run on a full disk: the stamp cannot be stored, which is reported; the job file stays byte for
// byte what it was and the table keeps the job due.
TEST(JobFileDamage, AStampOnAFullDiskLeavesTheJobFileAsItWas) {
    zbtest::SmallFileSystem fs(64);
    REQUIRE_SMALL_FILE_SYSTEM(fs);
    const QString path = fs.path(QStringLiteral("FileBackup.BSD"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ansi(damagedFileText()));
    }
    const QByteArray before = zbtest::fileBytes(path);
    auto table = folderTable();
    TabloYukle(*table, path);
    fs.fill();
    EXPECT_THROW(storeLastRun(*table, QStringLiteral("Alfa"), QDateTime::currentDateTime(), path),
                 zb::FileError);
    EXPECT_EQ(zbtest::fileBytes(path), before);
    ASSERT_TRUE(table->locate(QStringLiteral("YEDEK_ADI"), QStringLiteral("Alfa")));
    EXPECT_TRUE(table->fieldByName(QStringLiteral("SON_YEDEK_GUNU"))->isNull());
    EXPECT_EQ(table->state(), TDataSet::State::Browse);
}

// A file that ends inside the name of its last record ("YEDEK_ADI=Stok Haf", no line break): the
// record is reported and loads as no job, is found by no name, and keeps its bytes at the file's
// end through the program's writes: a new job is stored before it (after it, it would end the cut
// line and make a whole job of it), and every header stays one of its own.
TEST(JobFileDamage, ARecordCutInsideItsNameStaysLastAndAsItWasThroughTheWrites) {
    zbtest::TempProgramDir dir;
    const QString path = dir.file("Data/FileBackup.BSD");
    const QByteArray cutRecord = ansi(QStringLiteral("[RecNo3]\r\nAKTIF=1\r\nKAYNAK_DIZIN=/veri/ş\r\n"
                                                     "YEDEK_ADI=Stok Haf"));
    dir.writeBytes("Data/FileBackup.BSD",
                   "[RecNo1]\r\nAKTIF=1\r\nKAYNAK_DIZIN=/veri/a\r\nYEDEK_ADI=Alfa\r\n\r\n"
                   "[RecNo2]\r\nAKTIF=1\r\nKAYNAK_DIZIN=/veri/b\r\nYEDEK_ADI=Beta\r\n\r\n" +
                       cutRecord);
    const auto load = [&](JobLoadReport *report) {
        auto table = folderTable();
        TabloYukle(*table, path, report);
        QStringList names;
        for (table->first(); !table->eof(); table->next())
            names << table->fieldByName(QStringLiteral("YEDEK_ADI"))->asString();
        return names;
    };
    JobLoadReport report;
    EXPECT_EQ(load(&report), (QStringList{"Alfa", "Beta"}));
    EXPECT_EQ(report.cutRecords, QStringList{"RecNo3: YEDEK_ADI"});
    EXPECT_EQ(JobTableText::readFile(path).indexOf(QStringLiteral("YEDEK_ADI"), QStringLiteral("Stok Haf")),
              -1);

    auto table = folderTable();
    TabloYukle(*table, path);
    const auto storeNew = [&](const QString &name, const QString &before) {
        table->append();
        table->fieldByName(QStringLiteral("YEDEK_ADI"))->setAsString(name);
        table->fieldByName(QStringLiteral("KAYNAK_DIZIN"))->setAsString(QStringLiteral("/veri/y"));
        table->post();
        mergeStoreRecord(*table, path, {}, before);
    };
    storeNew(QStringLiteral("Yeni"), {});
    storeNew(QStringLiteral("Önce"), QStringLiteral("Beta"));
    ASSERT_TRUE(
        storeLastRun(*table, QStringLiteral("Alfa"), QDateTime(QDate(2011, 3, 12), QTime(14, 3)), path));
    EXPECT_FALSE(mergeDeleteRecord(table->fieldDefs(), path, QStringLiteral("Stok Haf")));
    EXPECT_TRUE(mergeDeleteRecord(table->fieldDefs(), path, QStringLiteral("Beta")));
    EXPECT_TRUE(dir.readBytes("Data/FileBackup.BSD").endsWith(cutRecord));

    JobLoadReport after;
    EXPECT_EQ(load(&after), (QStringList{"Alfa", "Önce", "Yeni"}));
    EXPECT_EQ(after.cutRecords, QStringList{"RecNo3: YEDEK_ADI"});
    EXPECT_TRUE(after.repeatedHeaders.isEmpty()) << after.repeatedHeaders.join(u' ').toStdString();
    EXPECT_TRUE(after.damagedHeaders.isEmpty());

    // A last line without its break that holds nothing of a record (a comment, blanks) cuts
    // nothing, and a job stored after it starts on a line of its own.
    for (const QByteArray &end : {QByteArray("; elle eklendi"), QByteArray("   ")}) {
        SCOPED_TRACE(end.toStdString());
        dir.writeBytes("Data/FileBackup.BSD",
                       "[RecNo1]\r\nAKTIF=1\r\nKAYNAK_DIZIN=/veri/a\r\nYEDEK_ADI=Alfa\r\n\r\n" + end);
        JobLoadReport whole;
        EXPECT_EQ(load(&whole), QStringList{"Alfa"});
        EXPECT_TRUE(whole.clean());
        TabloYukle(*table, path);
        storeNew(QStringLiteral("Yeni"), {});
        EXPECT_EQ(load(&whole), (QStringList{"Alfa", "Yeni"}));
        EXPECT_TRUE(whole.clean());
    }
}
