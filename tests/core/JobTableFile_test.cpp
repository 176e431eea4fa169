/*
 * Tests saving a TMemTable to a job table file and loading it back. Each record becomes a
 * "[RecNoN]" section with one "NAME=value" line per field, written in windows-1254 without a mark,
 * with CRLF line ends and no read permission for group or others. Numbers, dates and times pass
 * through floatToText and ZbDateTime's day counts, so the text is the same under any C library or
 * Qt default locale. A number written with a comma is refused and reported in TableLoadReport, as
 * are too-long values and bad numbers, while the rest loads. Loading replaces the table's records,
 * failures to write throw FileError, and errors from beforePost reach the caller.
 */
#include "CLibraryLocale.h"
#include "JobTableFile.h"
#include "TempProgramDir.h"
#include "TextFile.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringEncoder>

#include <clocale>

using namespace zb;

namespace {
// A table with one field of every type the job tables use.
std::unique_ptr<TMemTable> makeTable() {
    auto t = std::make_unique<TMemTable>();
    // The third member is a String field's length. KAYNAK_DIZIN holds at most 150 characters,
    // which the 151-character value in a later test exceeds.
    t->setFieldDefs({{"AKTIF", FieldType::Boolean, 0},
                     {"KAYNAK_DIZIN", FieldType::String, 150},
                     {"PERYOT", FieldType::Integer, 0},
                     {"ORAN", FieldType::Float, 0},
                     {"GHA_YEDEK_SAATI", FieldType::Time, 0},
                     {"SON_YEDEK_GUNU", FieldType::Date, 0},
                     {"ANI", FieldType::DateTime, 0},
                     {"YEDEK_ADI", FieldType::String, 30}});
    // The table is opened here, so callers can append records at once.
    t->open();
    return t;
}

// Appends and posts one record. Date and time fields take day counts, so QDate(2011, 1, 1) becomes
// 40544 and noon that day 40544.5.
void addRecord(TDataSet &t, bool aktif, const QString &kaynak, int peryot, double oran, QTime saat, QDate gun,
               const QString &ad) {
    t.append();
    t.fieldByName("AKTIF")->setAsBoolean(aktif);
    t.fieldByName("KAYNAK_DIZIN")->setAsString(kaynak);
    t.fieldByName("PERYOT")->setAsInteger(peryot);
    t.fieldByName("ORAN")->setAsFloat(oran);
    // An invalid QTime leaves this field unset, so it stays NULL and is written as an empty value,
    // "GHA_YEDEK_SAATI=".
    if (saat.isValid())
        t.fieldByName("GHA_YEDEK_SAATI")->setAsDateTime(timeToValue(saat));
    t.fieldByName("SON_YEDEK_GUNU")->setAsDateTime(dateToValue(gun));
    t.fieldByName("ANI")->setAsDateTime(dateTimeToValue(QDateTime(QDate(2011, 1, 1), QTime(12, 0))));
    t.fieldByName("YEDEK_ADI")->setAsString(ad);
    t.post();
}

// Collects every record's field values, first to eof, as rows for comparing two tables. It leaves
// the cursor at eof.
QList<QVariantList> contents(TDataSet &t) {
    QList<QVariantList> rows;
    t.first();
    while (!t.eof()) {
        QVariantList row;
        for (int i = 0; i < t.fieldCount(); ++i)
            row << t.field(i)->value();
        rows << row;
        t.next();
    }
    return rows;
}
} // namespace

TEST(JobTableFile, WritesTheExactLayout) {
    auto t = makeTable();
    // 0.1 + 0.2 is not exactly 0.3, but at the 15 significant digits the expected text shows, it
    // is written "0.3".
    addRecord(*t, true, "/veri/Şirket", 2, 0.1 + 0.2, QTime(), QDate(2011, 1, 1), "Günlük");
    // Five seconds is 5/86400 of a day, written "5.78703703703704E-5". 2011-03-12 is 40544 + 31 +
    // 28 + 11 = 40614.
    addRecord(*t, false, "", 1, 5.0 / 86400.0, QTime(0, 0, 5), QDate(2011, 3, 12), "B");
    const QString expected =
        QStringLiteral("[RecNo1]\r\nAKTIF=1\r\nKAYNAK_DIZIN=/veri/Şirket\r\nPERYOT=2\r\nORAN=0.3\r\n"
                       "GHA_YEDEK_SAATI=\r\nSON_YEDEK_GUNU=40544\r\nANI=40544.5\r\nYEDEK_ADI=Günlük\r\n"
                       "\r\n"
                       "[RecNo2]\r\nAKTIF=0\r\nKAYNAK_DIZIN=\r\nPERYOT=1\r\nORAN=5.78703703703704E-5\r\n"
                       "GHA_YEDEK_SAATI=5.78703703703704E-5\r\nSON_YEDEK_GUNU=40614\r\nANI=40544.5\r\n"
                       "YEDEK_ADI=B\r\n\r\n");
    zbtest::TempProgramDir dir;
    saveDataSetToFile(*t, dir.file("Data/x.BSD"));
    QStringEncoder ansi("windows-1254");
    EXPECT_EQ(dir.readBytes("Data/x.BSD"), QByteArray(ansi(expected))); // Turkish code page, no BOM
    // The file holds passwords of other jobs: only its owner may read it.
    EXPECT_EQ((QFile::permissions(dir.file("Data/x.BSD")) & (QFile::ReadGroup | QFile::ReadOther)).toInt(),
              0);
}

TEST(JobTableFile, RoundTripsEveryTypeUnderATurkishLocale) {
    const QLocale saved;
    // With a Turkish Qt default locale, any value formatted through the locale would pick up ","
    // and fail to match.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    auto t = makeTable();
    // The spaces around "  boşluklu  " are lost on the way, as corrected below; -7 and 23:59:59
    // cover a negative number and a day's last second.
    addRecord(*t, true, "  boşluklu  ", -7, 1234.5678, QTime(23, 59, 59), QDate(2026, 12, 31), "Ağ");
    addRecord(*t, false, "x", 0, -0.000012345, QTime(10, 0, 20), QDate(1999, 1, 1), "İ");
    // Fields never set are written empty and read back as NULL, as the loop below checks on this
    // last record.
    t->append(); // a record of NULLs
    t->post();
    zbtest::TempProgramDir dir;
    saveDataSetToFile(*t, dir.file("t.BSD"));
    auto back = makeTable();
    loadDataSetFromFile(*back, dir.file("t.BSD"));
    auto expected = contents(*t);
    expected[0][1] = QStringLiteral("boşluklu"); // the INI form trims values
    EXPECT_EQ(contents(*back), expected);
    back->last();
    for (int i = 0; i < back->fieldCount(); ++i)
        EXPECT_TRUE(back->field(i)->isNull()) << i;
    // Restores the default locale so later tests run under the one they expect.
    QLocale::setDefault(saved);
}

// A job's last run and its time of day, written by the program on a Turkish desktop (whose C
// library writes numbers with ",") and read by it under C, and the reverse.
TEST(JobTableFile, LastRunWrittenUnderOneCLibraryLocaleReadsTheSameUnderTheOther) {
    // One record with three day-count fields and a Float, built once to write and once to read
    // into.
    auto makeLastRunTable = [] {
        auto t = std::make_unique<TMemTable>();
        t->setFieldDefs({{"YEDEK_ADI", FieldType::String, 30},
                         {"GHA_YEDEK_SAATI", FieldType::Time, 0},
                         {"SON_YEDEK_GUNU", FieldType::Date, 0},
                         {"SON_YEDEK_SAATI", FieldType::Time, 0},
                         {"ORAN", FieldType::Float, 0}});
        t->open();
        t->append();
        t->fieldByName("YEDEK_ADI")->setAsString(QStringLiteral("Günlük"));
        t->fieldByName("GHA_YEDEK_SAATI")->setAsDateTime(timeToValue(QTime(9, 30)));
        t->fieldByName("SON_YEDEK_GUNU")->setAsDateTime(dateToValue(QDate(2011, 3, 20)));
        t->fieldByName("SON_YEDEK_SAATI")->setAsDateTime(timeToValue(QTime(14, 7, 22)));
        t->fieldByName("ORAN")->setAsFloat(1234.5678);
        t->post();
        return t;
    };
    // Each pair writes under its first C library locale and reads under its second, covering both
    // directions.
    const char *const locales[][2] = {{zbtest::kTurkishLocale, "C.UTF-8"},
                                      {"C.UTF-8", zbtest::kTurkishLocale}};
    for (const auto &[writer, reader] : locales) {
        SCOPED_TRACE(std::string(writer) + " -> " + reader);
        zbtest::TempProgramDir dir;
        auto written = makeLastRunTable();
        {
            // The writer's locale holds only inside this block, so the reader sets its own before
            // loading.
            zbtest::CLibraryLocale locale(LC_ALL, writer);
            REQUIRE_C_LIBRARY_LOCALE(locale, writer);
            saveDataSetToFile(*written, dir.file("Data/FileBackup.BSD"));
        }
        // Latin-1 decoding is enough here because every line checked is ASCII.
        const QString text = QString::fromLatin1(dir.readBytes("Data/FileBackup.BSD"));
        // 2011-03-20 is 40544 + 31 + 28 + 19 = 40622.
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nSON_YEDEK_GUNU=40622\r\n"))) << text.toStdString();
        // Only the form is checked, "0." and then digits, so a "," from the C library locale would
        // fail the match.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("\r\nSON_YEDEK_SAATI=0\\.[0-9]+\r\n")).match(text).hasMatch())
            << text.toStdString();
        // 9:30 is 9.5 / 24 = 0.395833333333333 of a day.
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nGHA_YEDEK_SAATI=0.395833333333333\r\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nORAN=1234.5678\r\n"))) << text.toStdString();

        zbtest::CLibraryLocale locale(LC_ALL, reader);
        REQUIRE_C_LIBRARY_LOCALE(locale, reader);
        auto back = makeLastRunTable();
        TableLoadReport report;
        loadDataSetFromFile(*back, dir.file("Data/FileBackup.BSD"), &report);
        EXPECT_TRUE(report.clean()) << report.badValues.join(u' ').toStdString();
        // Every value read back equals the one written, whichever locale wrote it.
        EXPECT_EQ(contents(*back), contents(*written));
        back->first();
        // Converting the values back confirms the exact day and second.
        EXPECT_EQ(valueToDate(back->fieldByName("SON_YEDEK_GUNU")->asDateTime()), QDate(2011, 3, 20));
        EXPECT_EQ(valueToTime(back->fieldByName("SON_YEDEK_SAATI")->asDateTime()), QTime(14, 7, 22));
        EXPECT_EQ(valueToTime(back->fieldByName("GHA_YEDEK_SAATI")->asDateTime()), QTime(9, 30));
    }
}

// What a comma locale once wrote into a job file is refused and reported, never read as another
// day or time.
TEST(JobTableFile, NumbersWithACommaAreReportedNotMisread) {
    auto t = std::make_unique<TMemTable>();
    t->setFieldDefs({{"YEDEK_ADI", FieldType::String, 30},
                     {"GHA_YEDEK_SAATI", FieldType::Time, 0},
                     {"SON_YEDEK_GUNU", FieldType::Date, 0},
                     {"SON_YEDEK_SAATI", FieldType::Time, 0}});
    t->open();
    TableLoadReport report;
    // Each value holding a comma is refused and its field left NULL, while the record and its name
    // still load.
    loadDataSetFromText(
        *t,
        QStringLiteral("[RecNo1]\r\nYEDEK_ADI=A\r\nGHA_YEDEK_SAATI=0.3,95833333333333\r\n"
                       "SON_YEDEK_GUNU=4,636.9\r\nSON_YEDEK_SAATI=0.5,88462233796296\r\n\r\n"),
        &report);
    ASSERT_EQ(t->recordCount(), 1);
    t->first();
    EXPECT_TRUE(t->fieldByName("GHA_YEDEK_SAATI")->isNull());
    EXPECT_TRUE(t->fieldByName("SON_YEDEK_GUNU")->isNull());
    EXPECT_TRUE(t->fieldByName("SON_YEDEK_SAATI")->isNull());
    // Each refused value is reported as "section (YEDEK_ADI's value): NAME=text", in file order.
    EXPECT_EQ(report.badValues, (QStringList{"RecNo1 (A): GHA_YEDEK_SAATI=0.3,95833333333333",
                                             "RecNo1 (A): SON_YEDEK_GUNU=4,636.9",
                                             "RecNo1 (A): SON_YEDEK_SAATI=0.5,88462233796296"}));
}

TEST(JobTableFile, LoadsOtherEncodingsOrdersAndCases) {
    auto t = makeTable();
    // RecNo7 comes first, with lowercase names, an unknown key, "Aktif=True" and PERYOT twice,
    // first as "abc". RecNo2 has ORAN=x and a KAYNAK_DIZIN of 151 characters, one over its length.
    const QString text =
        QString::fromUtf8("[RecNo7]\r\nyedek_adi=Şube\r\nBILINMEYEN=1\r\nAktif=True\r\nperyot=abc\r\n"
                          "PERYOT=3\r\n\r\n[RecNo2]\r\nAKTIF=1\r\nORAN=x\r\nYEDEK_ADI=\r\n"
                          "KAYNAK_DIZIN=") +
        QString(151, u'a') + QStringLiteral("\r\n");
    zbtest::TempProgramDir dir;
    QStringEncoder ansi("windows-1254");
    // The text as windows-1254 bytes and as UTF-8 with a mark must load the same.
    for (const QByteArray &bytes : {QByteArray(ansi(text)), encodeUtf8Bom(text)}) {
        dir.writeBytes("f.BSD", bytes);
        TableLoadReport report;
        // The second pass replaces the first pass's records, so the count stays 2.
        loadDataSetFromFile(*t, dir.file("f.BSD"), &report);
        // The second record holds a value too long for its field: the record loads without it
        // (never with a cut text) and the value is reported; the bad number is reported too.
        ASSERT_EQ(t->recordCount(), 2);
        // A left-out value is reported as "section (name): FIELD, length > size".
        EXPECT_EQ(report.leftOutValues, QStringList{"RecNo2 (): KAYNAK_DIZIN, 151 > 150"});
        EXPECT_TRUE(report.skippedRecords.isEmpty());
        EXPECT_EQ(report.badValues,
                  (QStringList{QString::fromUtf8("RecNo7 (Şube): peryot=abc"), "RecNo2 (): ORAN=x"}));
        t->first(); // sections load in file order, whatever their numbers
        EXPECT_EQ(t->fieldByName("YEDEK_ADI")->asString(), QStringLiteral("Şube"));
        EXPECT_FALSE(t->fieldByName("AKTIF")->asBoolean());  // only "1" is true
        EXPECT_EQ(t->fieldByName("PERYOT")->asInteger(), 3); // the bad value was skipped
        t->next();
        EXPECT_TRUE(t->fieldByName("AKTIF")->asBoolean());
        EXPECT_TRUE(t->fieldByName("KAYNAK_DIZIN")->isNull());
    }
    // A record whose key field does not fit stays out whole: under a cut or empty key it would be
    // another record.
    TableLoadReport report;
    // The fourth argument names key fields, matched case-blind. A key too long for its field drops
    // the whole record, and it is reported as skipped, not left out.
    loadDataSetFromText(*t, text, &report, {QStringLiteral("kaynak_dizin")});
    // Only RecNo7 remains.
    EXPECT_EQ(t->recordCount(), 1);
    EXPECT_EQ(report.skippedRecords, QStringList{"RecNo2 (): KAYNAK_DIZIN, 151 > 150"});
    EXPECT_TRUE(report.leftOutValues.isEmpty());
}

TEST(JobTableFile, EmptyAndMissingFiles) {
    zbtest::TempProgramDir dir;
    auto t = makeTable();
    // An empty table writes a file of zero bytes.
    saveDataSetToFile(*t, dir.file("e.BSD"));
    EXPECT_EQ(dir.readBytes("e.BSD"), QByteArray());
    addRecord(*t, true, "a", 1, 1, QTime(), QDate(2011, 1, 1), "a");
    // Loading an empty file clears the record appended just before.
    loadDataSetFromFile(*t, dir.file("e.BSD"));
    EXPECT_EQ(t->recordCount(), 0);
    addRecord(*t, true, "a", 1, 1, QTime(), QDate(2011, 1, 1), "a");
    // A missing file loads as no records too, and nothing is thrown.
    loadDataSetFromFile(*t, dir.file("missing.BSD"));
    EXPECT_EQ(t->recordCount(), 0);
}

TEST(JobTableFile, LineBreakInAValueCannotAddRecords) {
    auto t = makeTable();
    // The source folder value holds CRLF and a fake section header, so the file could gain a
    // second record.
    addRecord(*t, true, "a\r\n[RecNo9]\r\nYEDEK_ADI=sahte", 1, 1, QTime(), QDate(2011, 1, 1), "gercek");
    zbtest::TempProgramDir dir;
    saveDataSetToFile(*t, dir.file("l.BSD"));
    auto back = makeTable();
    loadDataSetFromFile(*back, dir.file("l.BSD"));
    // Still one record, with YEDEK_ADI intact, so the line break did not open a section.
    ASSERT_EQ(back->recordCount(), 1);
    EXPECT_EQ(back->fieldByName("YEDEK_ADI")->asString(), QStringLiteral("gercek"));
}

TEST(JobTableFile, UnwritableTargetIsReportedAndOthersKept) {
    zbtest::TempProgramDir dir;
    auto t = makeTable();
    addRecord(*t, true, "a", 1, 1, QTime(), QDate(2011, 1, 1), "ilk");
    saveDataSetToFile(*t, dir.file("Data/j.BSD"));
    const QByteArray before = dir.readBytes("Data/j.BSD");
    // A folder in the way of the temporary file's rename makes the write fail.
    EXPECT_THROW(saveDataSetToFile(*t, dir.file("Data")), FileError);
    // The failed save left the earlier file unchanged.
    EXPECT_EQ(dir.readBytes("Data/j.BSD"), before);
}

TEST(JobTableFile, PostErrorsReachTheCallerAndCursorRules) {
    zbtest::TempProgramDir dir;
    auto t = makeTable();
    addRecord(*t, true, "a", 1, 1, QTime(), QDate(2011, 1, 1), "a");
    addRecord(*t, true, "b", 1, 1, QTime(), QDate(2011, 1, 1), "b");
    // The cursor is set on the second record before the save.
    t->setRecNo(2);
    saveDataSetToFile(*t, dir.file("c.BSD"));
    EXPECT_EQ(t->recNo(), 2); // the writer returns to the remembered record
    auto back = makeTable();
    // A beforePost hook that throws makes the load throw the same DataSetError.
    back->beforePost = [](TDataSet &) { throw DataSetError("refused"); };
    EXPECT_THROW(loadDataSetFromFile(*back, dir.file("c.BSD")), DataSetError);
    // With the hook cleared, the same file loads.
    back->beforePost = nullptr;
    loadDataSetFromFile(*back, dir.file("c.BSD"));
    // After a load, the cursor stands on the first record.
    EXPECT_EQ(back->recNo(), 1);
}
