/*
 * Exercises the in-memory data set: typed fields and their text conversions, the Browse, Insert
 * and Edit states with their hooks, cursor movement, signals, and the table model and field link
 * that watch a data set. The fixture opens a table with one field of each type and adds helpers
 * that append named records and read stored values past the edit buffer. Tests drive the table
 * through public calls and compare hook logs, signal spies or stored values, so the order of calls
 * within each test matters.
 */
#include "DataSet.h"
#include "DataSetModel.h"
#include "FloatText.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zb;

namespace {

// Turns a calendar day into the numeric date value that fields use; in the cases below whole
// numbers stand for days and fractions for times of day, so a fraction of .5 in a time field reads
// as noon.
double day(int y, int m, int d) {
    return dateToValue(QDate(y, m, d));
}
// Gives the fraction of a day for a time, which is added to a day value to build a date-time, as
// noon is day plus clock(12, 0).
double clock(int h, int m, int s = 0) {
    return timeToValue(QTime(h, m, s));
}

// A small job-like table holding one field of every type.
class DataSetTest : public ::testing::Test {
protected:
    // Fields must be added before open, since addField on an open table throws; this order fixes
    // the indices the model tests use, with AKTIF at 0, PERYOT at 1, YEDEK_ADI at 4 and
    // SON_YEDEK_GUNU at 6.
    void SetUp() override {
        table.addField("AKTIF", FieldType::Boolean);
        table.addField("PERYOT", FieldType::Integer);
        table.addField("ORAN", FieldType::Float);
        table.addField("TUTAR", FieldType::Currency);
        table.addField("YEDEK_ADI", FieldType::String, 10);
        table.addField("ACIKLAMA", FieldType::String); // no size: unlimited
        table.addField("SON_YEDEK_GUNU", FieldType::Date);
        table.addField("SON_YEDEK_SAATI", FieldType::Time);
        table.addField("KAYIT_ZAMANI", FieldType::DateTime);
        table.open();
    }

    // Goes through fieldByName, which throws on an unknown name, so a misspelt field fails the
    // test instead of giving null.
    TField *f(const char *name) { return table.fieldByName(QString::fromLatin1(name)); }

    // Appends and posts one record per name, leaving the table in Browse state on the last record
    // added.
    void addNamed(std::initializer_list<const char *> names) {
        for (const char *n : names) {
            table.append();
            f("YEDEK_ADI")->setAsString(QString::fromUtf8(n));
            table.post();
        }
    }

    // The stored names in record order.
    QStringList storedNames() const {
        // Reads through storedValue rather than the fields, so an unposted change in the edit
        // buffer does not appear here.
        QStringList out;
        const int column = table.fieldByName("YEDEK_ADI")->index();
        for (int row = 0; row < table.recordCount(); ++row)
            out << table.storedValue(row, column).toString();
        return out;
    }

    // Records every hook call by name.
    void logHooks() {
        // The outer lambda returns a hook that remembers its own name, so each hook only appends
        // that name and tests can compare the exact order of calls.
        auto log = [this](const char *name) { return [this, name](TDataSet &) { hooks.push_back(name); }; };
        table.onNewRecord = log("onNewRecord");
        table.afterInsert = log("afterInsert");
        table.beforeEdit = log("beforeEdit");
        table.beforePost = log("beforePost");
        table.afterPost = log("afterPost");
        table.afterCancel = log("afterCancel");
        table.beforeDelete = log("beforeDelete");
        table.afterDelete = log("afterDelete");
        table.afterScroll = log("afterScroll");
    }

    // std::exchange hands back the log and leaves it empty, so each check sees only the hooks
    // called since the last take.
    std::vector<std::string> takeHooks() { return std::exchange(hooks, {}); }

    TMemTable table;
    std::vector<std::string> hooks;
};

using Hooks = std::vector<std::string>;

} // namespace

// ---------------------------------------------------------------------------------------------
// Fields and values

TEST_F(DataSetTest, FieldsAreFoundByNameCaseBlindOverAZOnly) {
    // Lookup folds only A to Z: yedek_adi finds the field at index 4, while the Turkish table
    // below does not find İSİM as isim.
    EXPECT_EQ(table.findField("yedek_adi"), table.field(4));
    EXPECT_EQ(table.fieldByName("Aktif")->dataType(), FieldType::Boolean);
    EXPECT_EQ(table.findField("YOK"), nullptr);
    EXPECT_THROW(table.fieldByName("YOK"), DataSetError);
    // An index equal to the field count is one past the end and throws rather than giving null.
    EXPECT_THROW(table.field(table.fieldCount()), DataSetError);
    EXPECT_THROW(table.addField("X", FieldType::Integer), DataSetError); // open

    TMemTable turkish;
    turkish.addField(QStringLiteral("İSİM"), FieldType::String, 5);
    EXPECT_NE(turkish.findField(QStringLiteral("İSİM")), nullptr);
    EXPECT_EQ(turkish.findField(QStringLiteral("isim")), nullptr);
    // A second field with the same name is refused even when its type differs.
    EXPECT_THROW(turkish.addField(QStringLiteral("İSİM"), FieldType::Integer), DataSetError);
    const QList<FieldDef> defs = turkish.fieldDefs();
    ASSERT_EQ(defs.size(), 1);
    EXPECT_EQ(defs[0].size, 5);
}

TEST_F(DataSetTest, EveryTypeStoresTextAndReadsItBack) {
    struct Case {
        const char *field;
        const char *text;
        QVariant stored;
        const char *shown;
    };
    // Each case gives the input text, the stored value and the shown text; among them are a comma
    // as decimal separator, a small float shown as 5E-5, a day without leading zeros, and numbers
    // in date and time fields whose other part is dropped.
    const Case cases[] = {
        {"AKTIF", "True", true, "True"},
        {"AKTIF", "false", false, "False"},
        {"AKTIF", "T", true, "True"},
        {"AKTIF", "f", false, "False"},
        {"AKTIF", "1", true, "True"},
        {"AKTIF", "0", false, "False"},
        {"PERYOT", "42", 42, "42"},
        {"PERYOT", "-7", -7, "-7"},
        {"ORAN", "1.5", 1.5, "1.5"},
        {"ORAN", "2,25", 2.25, "2.25"},
        {"ORAN", "0.00005", 0.00005, "5E-5"},
        {"TUTAR", "12.34", 12.34, "12.34"},
        {"YEDEK_ADI", "Muhasebe", QStringLiteral("Muhasebe"), "Muhasebe"},
        {"YEDEK_ADI", "Şube İ ı", QStringLiteral("Şube İ ı"), "Şube İ ı"},
        {"SON_YEDEK_GUNU", "01.01.2011", day(2011, 1, 1), "01.01.2011"},
        {"SON_YEDEK_GUNU", "1.2.2011", day(2011, 2, 1), "01.02.2011"},
        {"SON_YEDEK_GUNU", "40544.75", day(2011, 1, 1), "01.01.2011"}, // the time is dropped
        {"SON_YEDEK_SAATI", "10:30:00", clock(10, 30), "10:30:00"},
        {"SON_YEDEK_SAATI", "40544.5", clock(12, 0), "12:00:00"}, // the date is dropped
        {"KAYIT_ZAMANI", "01.01.2011 12:00:00", day(2011, 1, 1) + clock(12, 0), "01.01.2011 12:00:00"},
        {"KAYIT_ZAMANI", "01.01.2011", day(2011, 1, 1), "01.01.2011"},
        {"KAYIT_ZAMANI", "40544,25", day(2011, 1, 1) + clock(6, 0), "01.01.2011 06:00:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text);
        // Emptying first makes the record posted in each case the only one, so storedValue at row
        // 0 is that record.
        table.emptyTable();
        table.append();
        TField *field = f(c.field);
        field->setAsString(QString::fromUtf8(c.text));
        EXPECT_EQ(field->value(), c.stored);
        EXPECT_EQ(field->asString(), QString::fromUtf8(c.shown));
        // The shown text reads back to the same value.
        field->setAsString(field->asString());
        EXPECT_EQ(field->value(), c.stored);
        table.post();
        // After post the stored value must equal the buffer's, and the field, now showing the
        // stored record, gives the same text.
        EXPECT_EQ(table.storedValue(0, field->index()), c.stored);
        EXPECT_EQ(field->asString(), QString::fromUtf8(c.shown));
    }
}

TEST_F(DataSetTest, BadTextsAreRefusedAndKeepTheValue) {
    struct Case {
        const char *field;
        const char *text;
    };
    // The refusals include an integer beyond the integer range, a fraction for an integer, a
    // second decimal separator, a thousands separator in currency, day 32 and hour 25.
    const Case cases[] = {
        {"AKTIF", "yes"},
        {"AKTIF", "2"},
        {"PERYOT", "abc"},
        {"PERYOT", "1.5"},
        {"PERYOT", "99999999999"},
        {"ORAN", "1.2,3"},
        {"ORAN", "x"},
        {"TUTAR", "1,000.5"},
        {"SON_YEDEK_GUNU", "32.01.2011"},
        {"SON_YEDEK_GUNU", "abc"},
        {"SON_YEDEK_SAATI", "25:00:00"},
        {"KAYIT_ZAMANI", "01.01.2011 x"},
    };
    // One record stays in Insert state through every case, so each field is writable from the
    // start.
    table.append();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text);
        TField *field = f(c.field);
        field->setAsString("1"); // a valid text in every type
        // The value set from 1 is kept so the check below can show that a refused text leaves it
        // unchanged.
        const QVariant before = field->value();
        ASSERT_TRUE(before.isValid());
        EXPECT_THROW(field->setAsString(QString::fromUtf8(c.text)), DataSetError);
        EXPECT_EQ(field->value(), before);
    }
}

TEST_F(DataSetTest, TypedAccessConvertsBetweenTypes) {
    table.append();
    // Integers round half to even from floating values.
    f("PERYOT")->setAsFloat(2.5);
    // 2.5 rounds down to the even 2 while 3.5 rounds up to 4, and the stored integer then reads as
    // float 4.0 and as true.
    EXPECT_EQ(f("PERYOT")->asInteger(), 2);
    f("PERYOT")->setAsFloat(3.5);
    EXPECT_EQ(f("PERYOT")->asInteger(), 4);
    EXPECT_EQ(f("PERYOT")->asFloat(), 4.0);
    EXPECT_TRUE(f("PERYOT")->asBoolean());

    // An integer 0 into a boolean field stores false, and true reads back as integer 1.
    f("AKTIF")->setAsInteger(0);
    EXPECT_EQ(f("AKTIF")->value(), QVariant(false));
    f("AKTIF")->setAsBoolean(true);
    EXPECT_EQ(f("AKTIF")->asInteger(), 1);

    // An integer into a float field is stored as a double, so the variant compares equal to 3.0.
    f("ORAN")->setAsInteger(3);
    EXPECT_EQ(f("ORAN")->value(), QVariant(3.0));

    // A text field is true when it begins with T or Y; "1" is not.
    for (auto [text, expected] : std::initializer_list<std::pair<const char *, bool>>{
             {"True", true}, {"yes", true}, {"1", false}, {"False", false}}) {
        // The check ignores case, since lowercase yes counts as true.
        f("YEDEK_ADI")->setAsString(text);
        EXPECT_EQ(f("YEDEK_ADI")->asBoolean(), expected) << text;
    }
    // false into a text field is stored as the text False, which the first-letter rule reads back
    // as false.
    f("YEDEK_ADI")->setAsBoolean(false);
    EXPECT_EQ(f("YEDEK_ADI")->asString(), QStringLiteral("False"));
    // A text field holding digits reads as an integer; one holding letters throws instead of
    // giving 0.
    f("YEDEK_ADI")->setAsInteger(17);
    EXPECT_EQ(f("YEDEK_ADI")->asInteger(), 17);
    f("YEDEK_ADI")->setAsString("abc");
    EXPECT_THROW(f("YEDEK_ADI")->asInteger(), DataSetError);

    // Noon on the same day, built as day plus half a day, so each date and time field shows which
    // part it keeps.
    const double noon = day(2011, 1, 1) + clock(12, 0);
    f("SON_YEDEK_GUNU")->setAsDateTime(noon);
    EXPECT_EQ(f("SON_YEDEK_GUNU")->asDateTime(), day(2011, 1, 1));
    f("SON_YEDEK_SAATI")->setAsDateTime(noon);
    EXPECT_EQ(f("SON_YEDEK_SAATI")->asDateTime(), clock(12, 0));
    f("KAYIT_ZAMANI")->setAsDateTime(noon);
    EXPECT_EQ(f("KAYIT_ZAMANI")->asDateTime(), noon);
    // A text field takes a date-time as its formatted text and parses that text back to the same
    // number.
    f("ACIKLAMA")->setAsDateTime(noon);
    EXPECT_EQ(f("ACIKLAMA")->asString(), QStringLiteral("01.01.2011 12:00:00"));
    EXPECT_EQ(f("ACIKLAMA")->asDateTime(), noon);

    // Qt's own date types are taken as they are.
    f("SON_YEDEK_GUNU")->setValue(QDate(2011, 3, 12));
    EXPECT_EQ(f("SON_YEDEK_GUNU")->asString(), QStringLiteral("12.03.2011"));
    f("SON_YEDEK_SAATI")->setValue(QTime(13, 58, 7));
    EXPECT_EQ(f("SON_YEDEK_SAATI")->asString(), QStringLiteral("13:58:07"));
    f("KAYIT_ZAMANI")->setValue(QDateTime(QDate(2011, 3, 12), QTime(13, 58)));
    EXPECT_EQ(f("KAYIT_ZAMANI")->asString(), QStringLiteral("12.03.2011 13:58:00"));
    // A value as large as 1e12 is refused for a date-time field.
    EXPECT_THROW(f("KAYIT_ZAMANI")->setAsDateTime(1e12), DataSetError);
}

TEST_F(DataSetTest, NullValues) {
    // A freshly appended record holds NULL in every field, and NULL reads as empty text, 0, false,
    // 0.0 and date value 0.
    table.append();
    for (int i = 0; i < table.fieldCount(); ++i) {
        TField *field = table.field(i);
        SCOPED_TRACE(field->fieldName().toStdString());
        EXPECT_TRUE(field->isNull());
        EXPECT_EQ(field->asString(), QString());
        EXPECT_EQ(field->asInteger(), 0);
        EXPECT_FALSE(field->asBoolean());
        EXPECT_EQ(field->asFloat(), 0.0);
        EXPECT_EQ(field->asDateTime(), 0.0);
    }
    // Every way of emptying a field gives NULL, for texts too.
    const std::vector<std::function<void(TField *)>> clearers = {
        [](TField *x) { x->setAsString(""); },      [](TField *x) { x->clear(); },
        [](TField *x) { x->setValue(QVariant()); }, [](TField *x) { x->setValue(QString()); },
        [](TField *x) { x->setValue(QDate()); },
    };
    // Each way of clearing is tried on every field after setting it to 1, so an empty text, an
    // empty QString and an invalid QDate all count as NULL, even for text fields.
    for (size_t k = 0; k < clearers.size(); ++k) {
        for (int i = 0; i < table.fieldCount(); ++i) {
            TField *field = table.field(i);
            field->setAsString("1");
            ASSERT_FALSE(field->isNull());
            clearers[k](field);
            EXPECT_TRUE(field->isNull()) << k << " " << field->fieldName().toStdString();
        }
    }
    // Posting the cleared record stores an invalid QVariant for each field, which is how NULL
    // reaches storage.
    table.post();
    for (int i = 0; i < table.fieldCount(); ++i)
        EXPECT_FALSE(table.storedValue(0, i).isValid());
}

TEST_F(DataSetTest, TooLongTextIsRefused) {
    table.append();
    // Ten characters fill the field of size 10 exactly; eleven are refused.
    f("YEDEK_ADI")->setAsString("1234567890");
    EXPECT_THROW(f("YEDEK_ADI")->setAsString("12345678901"), DataSetError);
    EXPECT_THROW(f("YEDEK_ADI")->setValue(QStringLiteral("ĞÜŞİÖÇğüşiö")),
                 DataSetError); // counted in characters
    // The refused writes left the earlier value in place.
    EXPECT_EQ(f("YEDEK_ADI")->asString(), QStringLiteral("1234567890"));
    // Ten Turkish letters fit because the limit counts characters, not the bytes of their
    // encoding.
    f("YEDEK_ADI")->setAsString(QStringLiteral("ĞÜŞİÖÇğüşi"));
    const QString longText(5000, u'x');
    f("ACIKLAMA")->setAsString(longText); // size 0: no limit
    table.post();
    EXPECT_EQ(f("ACIKLAMA")->asString(), longText);
}

TEST_F(DataSetTest, WritingNeedsAnOpenDataSetInEditStateAndAWritableField) {
    EXPECT_THROW(f("PERYOT")->setAsInteger(1), DataSetError); // empty, Browse
    addNamed({"a"});
    EXPECT_THROW(f("PERYOT")->setAsInteger(1), DataSetError); // Browse
    // The refused write in Browse state left the field untouched.
    EXPECT_TRUE(f("PERYOT")->isNull());

    // Read-only blocks both typed writes and clear even in Edit state, and lifting it allows the
    // write again.
    f("PERYOT")->setReadOnly(true);
    table.edit();
    EXPECT_THROW(f("PERYOT")->setAsInteger(1), DataSetError);
    EXPECT_THROW(f("PERYOT")->clear(), DataSetError);
    f("PERYOT")->setReadOnly(false);
    f("PERYOT")->setAsInteger(1);
    table.post();
    EXPECT_THROW(table.post(), DataSetError); // nothing to post

    // After close the table is inactive and holds no records, fields read NULL, and writing,
    // appending and moving all throw.
    table.close();
    EXPECT_FALSE(table.active());
    EXPECT_EQ(table.recordCount(), 0); // closing drops the records
    EXPECT_TRUE(f("PERYOT")->isNull());
    EXPECT_THROW(f("PERYOT")->setAsInteger(1), DataSetError);
    EXPECT_THROW(table.append(), DataSetError);
    EXPECT_THROW(table.next(), DataSetError);
}

// ---------------------------------------------------------------------------------------------
// States and hooks

TEST_F(DataSetTest, AppendEditPostCancelRemoveRunTheirHooksInOrder) {
    // onNewRecord is then replaced so it still logs its name but also sets defaults for PERYOT and
    // ORAN.
    logHooks();
    table.onNewRecord = [this](TDataSet &ds) {
        hooks.push_back("onNewRecord");
        ds.fieldByName("PERYOT")->setAsInteger(1);
        ds.fieldByName("ORAN")->setAsFloat(0.5);
    };

    table.append();
    EXPECT_EQ(table.state(), TDataSet::State::Insert);
    // Append runs onNewRecord, then afterInsert, then afterScroll, and leaves the table in Insert
    // state.
    EXPECT_EQ(takeHooks(), (Hooks{"onNewRecord", "afterInsert", "afterScroll"}));
    EXPECT_EQ(f("PERYOT")->asInteger(), 1); // the default is there before the caller's values
    f("PERYOT")->setAsInteger(5);
    table.post();
    // Post runs beforePost then afterPost and returns to Browse, keeping both the caller's 5 and
    // the default 0.5.
    EXPECT_EQ(takeHooks(), (Hooks{"beforePost", "afterPost"}));
    EXPECT_EQ(table.state(), TDataSet::State::Browse);
    EXPECT_EQ(f("PERYOT")->asInteger(), 5);
    EXPECT_EQ(f("ORAN")->asFloat(), 0.5);

    table.edit();
    EXPECT_EQ(table.state(), TDataSet::State::Edit);
    table.edit(); // already editing: nothing happens
    // The second edit fires no second beforeEdit.
    EXPECT_EQ(takeHooks(), (Hooks{"beforeEdit"}));
    f("PERYOT")->setAsInteger(9);
    table.cancel();
    // Cancel in Edit fires afterCancel only and restores the stored 5 over the buffer's 9.
    EXPECT_EQ(takeHooks(), (Hooks{"afterCancel"}));
    EXPECT_EQ(f("PERYOT")->asInteger(), 5);

    table.append();
    takeHooks();
    table.cancel(); // the cursor is back on a stored record
    // Cancelling an insert also fires afterScroll and stores nothing, leaving one record.
    EXPECT_EQ(takeHooks(), (Hooks{"afterCancel", "afterScroll"}));
    EXPECT_EQ(table.recordCount(), 1);

    table.remove();
    // Removing the only record fires beforeDelete, afterDelete and afterScroll and empties the
    // table.
    EXPECT_EQ(takeHooks(), (Hooks{"beforeDelete", "afterDelete", "afterScroll"}));
    EXPECT_TRUE(table.isEmpty());

    table.edit(); // an empty table inserts
    EXPECT_EQ(table.state(), TDataSet::State::Insert);
    EXPECT_EQ(takeHooks(), (Hooks{"onNewRecord", "afterInsert", "afterScroll"}));
}

TEST_F(DataSetTest, ThrowingBeforePostKeepsTheEditAndTheStoredData) {
    addNamed({"eski"});
    // The hook refuses only the name yeni, so later posts of other names succeed.
    table.beforePost = [](TDataSet &ds) {
        if (ds.fieldByName("YEDEK_ADI")->asString() == "yeni")
            throw DataSetError("refused");
    };
    table.edit();
    f("YEDEK_ADI")->setAsString("yeni");
    EXPECT_THROW(table.post(), DataSetError);
    EXPECT_EQ(table.state(), TDataSet::State::Edit);
    EXPECT_EQ(f("YEDEK_ADI")->asString(), QStringLiteral("yeni")); // the buffer is kept
    // The stored record still holds the old name after the refused post.
    EXPECT_EQ(storedNames(), QStringList{"eski"});
    // Navigation posts too, and fails the same way.
    EXPECT_THROW(table.first(), DataSetError);
    // The refused post from first leaves the table in Edit state too.
    EXPECT_EQ(table.state(), TDataSet::State::Edit);

    f("YEDEK_ADI")->setAsString("kabul");
    table.post();
    EXPECT_EQ(storedNames(), QStringList{"kabul"});

    // A throwing onNewRecord leaves no record and the Browse state.
    table.onNewRecord = [](TDataSet &) { throw DataSetError("no"); };
    EXPECT_THROW(table.append(), DataSetError);
    EXPECT_EQ(table.state(), TDataSet::State::Browse);
    EXPECT_EQ(table.recordCount(), 1);
}

TEST_F(DataSetTest, NavigationPostsAModifiedRecordAndDropsAnUntouchedOne) {
    // This default is what makes an appended record count as untouched unless the caller changes
    // something more.
    table.onNewRecord = [](TDataSet &ds) { ds.fieldByName("PERYOT")->setAsInteger(1); };
    addNamed({"a"});
    table.append(); // only the defaults: not worth keeping
    table.first();
    // first dropped the record holding only defaults instead of posting it, so one record remains.
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.state(), TDataSet::State::Browse);

    table.append();
    f("YEDEK_ADI")->setAsString("b");
    table.append(); // posts "b" before starting the next
    f("YEDEK_ADI")->setAsString("c");
    // last posts the pending c just as the second append posted b.
    table.last();
    EXPECT_EQ(storedNames(), (QStringList{"a", "b", "c"}));

    table.first();
    table.edit();
    f("YEDEK_ADI")->setAsString("A");
    // next posts the renamed first record and then moves to the second.
    table.next();
    EXPECT_EQ(storedNames(), (QStringList{"A", "b", "c"}));
    EXPECT_EQ(table.recNo(), 2);
}

TEST_F(DataSetTest, AfterScrollFiresOnEveryNavigationThatWorks) {
    addNamed({"a", "b", "c"});
    int scrolls = 0;
    // The counter is reset before each case, while the cursor position carries over from one case
    // to the next.
    table.afterScroll = [&](TDataSet &) { ++scrolls; };
    struct Case {
        const char *what;
        std::function<void()> run;
        int expected;
    };
    // afterScroll fires for each call that succeeds, even when the cursor does not move, so
    // calling first twice counts 2; an out-of-range setRecNo and a failed locate fire nothing.
    const Case cases[] = {
        {"first when first", [&] { table.first(); }, 1},
        {"first twice",
         [&] {
             table.first();
             table.first();
         },
         2},
        {"last", [&] { table.last(); }, 1},
        {"next at the end",
         [&] {
             table.last();
             table.next();
         },
         2},
        {"prior", [&] { table.prior(); }, 1},
        {"setRecNo", [&] { table.setRecNo(2); }, 1},
        {"setRecNo out of range", [&] { table.setRecNo(9); }, 0},
        {"locate found", [&] { table.locate("YEDEK_ADI", "c"); }, 1},
        {"locate not found", [&] { table.locate("YEDEK_ADI", "x"); }, 0},
    };
    for (const Case &c : cases) {
        scrolls = 0;
        c.run();
        EXPECT_EQ(scrolls, c.expected) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Cursor

TEST_F(DataSetTest, InsertGoesBeforeTheCurrentRecordAppendToTheEnd) {
    table.insert(); // empty table: the first record
    EXPECT_EQ(table.recNo(), 1);
    f("YEDEK_ADI")->setAsString("b");
    table.post();
    addNamed({"d"});

    table.first();
    // Inserting at the first record makes the new record number 1 and pushes b to 2.
    table.insert();
    f("YEDEK_ADI")->setAsString("a");
    table.post();
    EXPECT_EQ(table.recNo(), 1);

    // The records are now a, b and d, so position 3 is d and the inserted c goes in front of it.
    table.setRecNo(3);
    table.insert();
    EXPECT_EQ(table.recNo(), 3); // the place the record will take
    f("YEDEK_ADI")->setAsString("c");
    table.post();
    EXPECT_EQ(table.recNo(), 3);
    EXPECT_EQ(f("YEDEK_ADI")->asString(), QStringLiteral("c"));

    table.first();
    // append ignores the cursor and places the new record after the last, as number 5.
    table.append();
    EXPECT_EQ(table.recNo(), 5);
    f("YEDEK_ADI")->setAsString("e");
    table.post();
    EXPECT_EQ(table.recNo(), 5);
    EXPECT_EQ(storedNames(), (QStringList{"a", "b", "c", "d", "e"}));
}

TEST_F(DataSetTest, RemoveKeepsThePositionOrTakesTheNewLast) {
    struct Case {
        int at;
        QStringList left;
        QString current;
    };
    // Removing the first or middle record leaves the cursor on the record that moves into its
    // place; removing the last moves it to the new last.
    const Case cases[] = {
        {1, {"b", "c"}, "b"},
        {2, {"a", "c"}, "c"},
        {3, {"a", "b"}, "b"},
    };
    for (const Case &c : cases) {
        table.emptyTable();
        addNamed({"a", "b", "c"});
        table.setRecNo(c.at);
        table.remove();
        EXPECT_EQ(storedNames(), c.left) << c.at;
        EXPECT_EQ(f("YEDEK_ADI")->asString(), c.current) << c.at;
        // In each case eof stays false after the removal while records remain.
        EXPECT_FALSE(table.eof());
    }

    // Removing during an insert only cancels it; during an edit the edit goes with the record.
    table.append();
    // After the loop the table holds a and b; removing during this insert only cancels it, so the
    // count stays 2.
    table.remove();
    EXPECT_EQ(table.recordCount(), 2);
    table.first();
    table.edit();
    f("YEDEK_ADI")->setAsString("x");
    // The edited record a is deleted together with its unposted change, leaving b and Browse
    // state.
    table.remove();
    EXPECT_EQ(table.state(), TDataSet::State::Browse);
    EXPECT_EQ(storedNames(), QStringList{"b"});
    // Removing the last remaining record sets both bof and eof and a record number of 0, and a
    // further remove throws.
    table.remove();
    EXPECT_TRUE(table.isEmpty());
    EXPECT_TRUE(table.eof());
    EXPECT_TRUE(table.bof());
    EXPECT_EQ(table.recNo(), 0);
    EXPECT_THROW(table.remove(), DataSetError);
}

// Runs with no, one and three records; eof right after filling is set only for the empty table,
// because posting leaves the cursor on the last record.
TEST_F(DataSetTest, ForwardAndBackwardLoopsVisitEveryRecordOnce) {
    const std::vector<QStringList> contents = {{}, {"a"}, {"a", "b", "c"}};
    for (const QStringList &names : contents) {
        SCOPED_TRACE(names.join(',').toStdString());
        table.emptyTable();
        for (const QString &n : names) {
            table.append();
            f("YEDEK_ADI")->setAsString(n);
            table.post();
        }
        EXPECT_EQ(table.eof(), names.isEmpty());

        QStringList forward;
        table.first();
        // first sets bof in every case, the empty table included.
        EXPECT_TRUE(table.bof());
        while (!table.eof()) {
            forward << f("YEDEK_ADI")->asString();
            table.next();
        }
        EXPECT_EQ(forward, names);
        EXPECT_EQ(table.recNo(), int(names.size())); // stays on the last

        QStringList backward;
        table.last();
        while (!table.bof()) {
            backward.prepend(f("YEDEK_ADI")->asString());
            table.prior();
        }
        EXPECT_EQ(backward, names);
        // prior past the first record sets bof and stays on record 1, or on 0 when there are no
        // records.
        EXPECT_EQ(table.recNo(), names.isEmpty() ? 0 : 1);
    }
}

TEST_F(DataSetTest, LocateExactOrCaseBlindOverAZOnly) {
    // The edit that follows lands on the last record added, so only record 4 has PERYOT 3 and the
    // others stay NULL.
    addNamed({"Muhasebe", "muhasebe", "idare", "şube"});
    table.edit();
    f("PERYOT")->setAsInteger(3);
    table.post();
    table.first();
    struct Case {
        const char *field;
        QVariant value;
        bool caseBlind;
        int found; // 0: none
    };
    // Each case starts on record 2 and locate searches from the first record, so a case-blind
    // MUHASEBE finds record 1; a failed search leaves the cursor on 2.
    const Case cases[] = {
        {"YEDEK_ADI", QStringLiteral("muhasebe"), false, 2},
        {"YEDEK_ADI", QStringLiteral("MUHASEBE"), false, 0},
        {"YEDEK_ADI", QStringLiteral("MUHASEBE"), true, 1},
        {"YEDEK_ADI", QStringLiteral("IDARE"), true, 3}, // I folds to i
        {"YEDEK_ADI", QStringLiteral("İDARE"), true, 0}, // İ does not
        {"YEDEK_ADI", QStringLiteral("ıdare"), true, 0},
        {"YEDEK_ADI", QStringLiteral("şUBE"), true, 4},
        {"YEDEK_ADI", QStringLiteral("ŞUBE"), true, 0}, // only A-Z fold
        {"yedek_adi", QStringLiteral("Muhasebe"), false, 1},
        {"PERYOT", 3, false, 4},
        {"PERYOT", QStringLiteral("3"), false, 4},
        {"PERYOT", QVariant(), false, 1}, // NULL matches NULL
        {"PERYOT", QStringLiteral("abc"), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.toString().toStdString());
        table.setRecNo(2);
        // A text such as 3 is matched against the integer field by value, and a text that is no
        // number simply finds nothing rather than throwing.
        EXPECT_EQ(table.locate(c.field, c.value, c.caseBlind), c.found != 0);
        EXPECT_EQ(table.recNo(), c.found ? c.found : 2);
    }
    // An unknown field name throws, unlike a value that is not found.
    EXPECT_THROW(table.locate("YOK", "x"), DataSetError);
}

TEST_F(DataSetTest, EmptyTableCancelsTheEditAndDeletesEveryRecord) {
    addNamed({"a", "b"});
    table.append();
    f("YEDEK_ADI")->setAsString("c");
    QSignalSpy layout(&table, &TDataSet::layoutChanged);
    // Emptying during an insert cancels the pending c, deletes both stored records and emits
    // layoutChanged once.
    table.emptyTable();
    EXPECT_EQ(table.state(), TDataSet::State::Browse);
    EXPECT_TRUE(table.isEmpty());
    EXPECT_TRUE(table.eof() && table.bof());
    EXPECT_EQ(layout.count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Signals

TEST_F(DataSetTest, SignalsTellWhatChanged) {
    QSignalSpy layout(&table, &TDataSet::layoutChanged);
    QSignalSpy current(&table, &TDataSet::currentChanged);
    QSignalSpy field(&table, &TDataSet::fieldChanged);

    // Starting an insert moves the current record but leaves the stored rows alone, so there is no
    // layoutChanged yet.
    table.append();
    EXPECT_EQ(layout.count(), 0);
    EXPECT_GE(current.count(), 1);
    f("ORAN")->setAsFloat(1.0);
    ASSERT_EQ(field.count(), 1);
    // fieldChanged carries the changed field's index as its first argument.
    EXPECT_EQ(field.at(0).at(0).toInt(), f("ORAN")->index());
    table.post();
    // Posting changes the stored rows and emits layoutChanged once.
    EXPECT_EQ(layout.count(), 1);

    current.clear();
    table.first();
    // A move alone emits currentChanged exactly once.
    EXPECT_EQ(current.count(), 1);
}

TEST_F(DataSetTest, DisabledControlsHearNothingUntilTheLastEnable) {
    QSignalSpy layout(&table, &TDataSet::layoutChanged);
    QSignalSpy current(&table, &TDataSet::currentChanged);
    QSignalSpy field(&table, &TDataSet::fieldChanged);

    table.disableControls();
    table.enableControls(); // nothing happened: nothing to tell
    EXPECT_EQ(layout.count() + current.count(), 0);

    table.disableControls();
    // Disabling nests: two disables need two enables, and only the last enable emits anything.
    table.disableControls();
    EXPECT_TRUE(table.controlsDisabled());
    int scrolls = 0;
    table.afterScroll = [&](TDataSet &) { ++scrolls; }; // hooks still run
    addNamed({"a", "b", "c"});
    table.first();
    table.edit();
    f("PERYOT")->setAsInteger(4);
    table.post();
    table.enableControls();
    // After the first of the two enables nothing has been emitted, yet the afterScroll hook ran
    // during the changes.
    EXPECT_EQ(layout.count() + current.count() + field.count(), 0);
    EXPECT_GT(scrolls, 0);
    table.enableControls();
    EXPECT_FALSE(table.controlsDisabled());
    // The last enable sums up all that happened as one layoutChanged and one currentChanged, with
    // no fieldChanged.
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(field.count(), 0);
    table.enableControls(); // one too many does no harm
    EXPECT_EQ(layout.count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Table model

TEST_F(DataSetTest, ModelShowsStoredRecordsAndFollowsChanges) {
    // The model shows only stored records, with one column per field by default and the field
    // names as headers.
    DataSetTableModel model(&table);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), table.fieldCount());
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("YEDEK_ADI"));

    table.append();
    f("YEDEK_ADI")->setAsString("a");
    f("AKTIF")->setAsBoolean(true);
    f("SON_YEDEK_GUNU")->setValue(QDate(2011, 1, 1));
    EXPECT_EQ(model.rowCount(), 0); // the edit buffer is not a row
    table.post();
    // The post resets the model once, after which the row shows the stored text.
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 4).data().toString(), QStringLiteral("a"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("True"));
    // A boolean cell also answers CheckStateRole, while a text cell gives no check state.
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(model.index(0, 4).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(model.index(0, 6).data().toString(), QStringLiteral("01.01.2011"));
    EXPECT_EQ(model.index(0, 1).data().toString(), QString()); // NULL

    table.edit();
    f("YEDEK_ADI")->setAsString("b");
    // While editing, the cell still shows the stored a until the post.
    EXPECT_EQ(model.index(0, 4).data().toString(), QStringLiteral("a"));
    table.post();
    EXPECT_EQ(model.index(0, 4).data().toString(), QStringLiteral("b"));

    addNamed({"c", "d"});
    EXPECT_EQ(model.rowCount(), 3);
    reset.clear();
    table.setRecNo(2);
    table.remove();
    // Removing a record resets the model once and the rows close up, so row 1 now shows d.
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 4).data().toString(), QStringLiteral("d"));

    // Quiet while controls are disabled, one reset afterwards.
    reset.clear();
    // While controls are disabled the model keeps its old row count and emits no reset; enabling
    // brings one reset and the new count.
    table.disableControls();
    addNamed({"e"});
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.rowCount(), 2);
    table.enableControls();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
}

TEST_F(DataSetTest, ModelShowsChosenColumnsWithTitles) {
    addNamed({"a"});
    DataSetTableModel model(&table);
    // Column names match fields case-blind; only one title is given, so later columns fall back to
    // the field's name, and an unknown name gets field index -1.
    model.setColumns({"YEDEK_ADI", "aktif", "YOK"}, {"Yedek adı"});
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.fieldIndexOfColumn(0), f("YEDEK_ADI")->index());
    EXPECT_EQ(model.fieldIndexOfColumn(1), f("AKTIF")->index());
    EXPECT_EQ(model.fieldIndexOfColumn(2), -1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Yedek adı"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("AKTIF")); // the field's name
    // A column with no field shows its requested name as header and gives invalid data.
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("YOK"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("a"));
    EXPECT_EQ(model.index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked)); // NULL
    EXPECT_FALSE(model.index(0, 2).data().isValid());

    // An empty column list restores one column per field.
    model.setColumns({});
    EXPECT_EQ(model.columnCount(), table.fieldCount());
}

TEST(DataSetModel, ForgetsADeletedDataSet) {
    // The table is held by a unique_ptr so that reset() below destroys it while the model and the
    // link still point at it.
    auto table = std::make_unique<TMemTable>();
    table->addField("A", FieldType::Integer);
    table->open();
    table->append();
    table->field(0)->setAsInteger(1);
    table->post();
    DataSetTableModel model(table.get());
    FieldDataLink link;
    link.setDataSet(table.get());
    link.setFieldName("A");
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy linkData(&link, &FieldDataLink::dataChanged);
    EXPECT_EQ(model.rowCount(), 1);
    table.reset();
    // Destroying the data set resets the model once, empties it and clears its data set; the link
    // emits dataChanged once and drops its field.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.dataSet(), nullptr);
    EXPECT_EQ(linkData.count(), 1);
    EXPECT_EQ(link.field(), nullptr);
    EXPECT_FALSE(link.edit());
}

// ---------------------------------------------------------------------------------------------
// Field link

TEST_F(DataSetTest, FieldLinkEditsItsFieldAndTellsOfChanges) {
    FieldDataLink link;
    EXPECT_EQ(link.field(), nullptr);
    EXPECT_FALSE(link.edit()); // not connected
    link.setDataSet(&table);
    link.setFieldName("YEDEK_ADI");
    EXPECT_EQ(link.field(), f("YEDEK_ADI"));

    QSignalSpy data(&link, &FieldDataLink::dataChanged);
    QSignalSpy editing(&link, &FieldDataLink::editingChanged);

    // An empty table: editing through the link inserts.
    link.setValueText("a");
    // The insert switches the link to editing and emits editingChanged once; the post switches it
    // back with a second signal.
    EXPECT_TRUE(link.editing());
    EXPECT_EQ(table.state(), TDataSet::State::Insert);
    EXPECT_EQ(f("YEDEK_ADI")->asString(), QStringLiteral("a"));
    EXPECT_EQ(editing.count(), 1);
    EXPECT_GE(data.count(), 1);
    table.post();
    EXPECT_EQ(editing.count(), 2);
    EXPECT_FALSE(link.editing());
    addNamed({"b"});

    // A change of another field is not this link's business; its own field, moves and reloads are.
    table.edit();
    data.clear();
    // Setting another field emits no dataChanged, while setting the link's own field emits one.
    f("PERYOT")->setAsInteger(1);
    EXPECT_EQ(data.count(), 0);
    f("YEDEK_ADI")->setAsString("B");
    EXPECT_EQ(data.count(), 1);
    table.post();
    data.clear();
    // A move and an emptyTable each emit dataChanged at least once.
    table.first();
    EXPECT_GE(data.count(), 1);
    data.clear();
    table.emptyTable();
    EXPECT_GE(data.count(), 1);

    addNamed({"c"});
    // edit on a stored record puts the table in Edit state and reports success.
    EXPECT_TRUE(link.edit());
    EXPECT_EQ(table.state(), TDataSet::State::Edit);
    table.cancel();

    f("YEDEK_ADI")->setReadOnly(true);
    // With the field read-only the link refuses to edit, and setValueText throws without leaving
    // Browse state.
    EXPECT_FALSE(link.canModify());
    EXPECT_FALSE(link.edit());
    EXPECT_THROW(link.setValueText("x"), DataSetError);
    EXPECT_EQ(table.state(), TDataSet::State::Browse);
    f("YEDEK_ADI")->setReadOnly(false);

    // An unknown field name makes edit fail; after close the link has no field and edit fails
    // again.
    link.setFieldName("YOK");
    EXPECT_FALSE(link.edit());
    link.setFieldName("YEDEK_ADI");
    table.close();
    EXPECT_FALSE(link.edit());
    EXPECT_EQ(link.field(), nullptr);
}

TEST_F(DataSetTest, ControlsHandTheirPendingValuesOverBeforeAPost) {
    addNamed({"a", "b"});
    table.first();

    // A control holding a text its field does not have yet, as a time edit in mid-typing.
    auto control = std::make_unique<QObject>();
    FieldDataLink link;
    link.setDataSet(&table);
    link.setFieldName("YEDEK_ADI");
    QString pending;
    bool refuse = false;
    // onUpdateData plays the control handing its text to the field; std::exchange clears pending
    // so each text is handed over once, and refuse makes it throw like a text that cannot be
    // taken.
    link.onUpdateData = [&] {
        if (refuse)
            throw DataSetError("not a value");
        if (!pending.isEmpty())
            link.field()->setAsString(std::exchange(pending, QString()));
    };

    // The value reaches the record before the before-post check sees it.
    table.edit();
    pending = "a2";
    QString seenByCheck;
    // The check records what it sees, proving onUpdateData ran before beforePost.
    table.beforePost = [&](TDataSet &ds) { seenByCheck = ds.fieldByName("YEDEK_ADI")->asString(); };
    table.post();
    EXPECT_EQ(seenByCheck, QStringLiteral("a2"));
    EXPECT_EQ(storedNames(), (QStringList{"a2", "b"}));

    // A value that cannot be taken stops the post: nothing is stored, the edit stays.
    table.edit();
    refuse = true;
    // The throw from onUpdateData stops the post and keeps Edit state, and next and locate, which
    // post first, fail the same way and leave the cursor on record 1.
    EXPECT_THROW(table.post(), DataSetError);
    EXPECT_EQ(table.state(), TDataSet::State::Edit);
    // Leaving the record is a post too, and is refused the same way.
    EXPECT_THROW(table.next(), DataSetError);
    EXPECT_EQ(table.recNo(), 1);
    EXPECT_THROW(table.locate("YEDEK_ADI", "b"), DataSetError);
    EXPECT_EQ(table.recNo(), 1);
    refuse = false;

    // An edit untouched but for the control's pending value is worth posting on a move.
    pending = "a3";
    // The edit has no direct change, but the pending a3 handed over during the move makes it worth
    // posting before moving to record 2.
    table.next();
    EXPECT_EQ(storedNames(), (QStringList{"a3", "b"}));
    EXPECT_EQ(table.recNo(), 2);

    // Nothing is asked in Browse state, nor of a link that left the data set.
    refuse = true;
    // refuse is still true, yet updateRecord in Browse does not throw, so the link is not asked;
    // after the link is detached, a post in Edit does not ask it either.
    table.updateRecord();
    link.setDataSet(nullptr);
    table.edit();
    f("YEDEK_ADI")->setAsString("b2");
    table.post();
    EXPECT_EQ(storedNames(), (QStringList{"a3", "b2"}));

    // A plain handler goes with its owner.
    int calls = 0;
    // A plain handler is tied to a QObject owner; once the owner is destroyed later posts no
    // longer call it, so calls stays at 1.
    table.addUpdateRecordHandler(control.get(), [&] { ++calls; });
    table.edit();
    table.post();
    EXPECT_EQ(calls, 1);
    control.reset();
    table.edit();
    table.post();
    EXPECT_EQ(calls, 1);
}

// setHeaderData overrides one column's title while the others keep their field names, and it
// returns false for a column that does not exist.
TEST(DataSetTableModelTitles, FormTranslationCanSetColumnTitles) {
    zb::TMemTable t;
    t.setFieldDefs({{"YEDEK_ADI", zb::FieldType::String, 30}, {"AKTIF", zb::FieldType::Boolean, 0}});
    t.open();
    zb::DataSetTableModel model(&t);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("AKTIF"));
    EXPECT_TRUE(model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Active")));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Active"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("YEDEK_ADI"));
    EXPECT_FALSE(model.setHeaderData(5, Qt::Horizontal, QStringLiteral("x")));
}
