// The data-set layer as database forms use it: the wider field types, field properties, the
// locate on several keys, cached updates, and queries on a connection with its transaction,
// against the real Firebird server and the SQLite ODBC driver.

#include "FirebirdFixture.h"
#include "OdbcHelpers.h"
#include "ZbAdQuery.h"
#include "ZbConnection.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace zb;

namespace {

// Builds an open in-memory data set with one field of each wider type, handing it the caller's
// owner at construction; callers keep that owner on the stack and never delete the returned
// pointer themselves. ADI and NOTLAR both get size 5, so the tests can show that WideString
// enforces its size while Memo ignores it.
TDataSet *typedTable(QObject *owner) {
    auto *t = new TDataSet(owner);
    t->addField(QStringLiteral("KUCUK"), FieldType::SmallInt);
    t->addField(QStringLiteral("BUYUK"), FieldType::LargeInt);
    t->addField(QStringLiteral("ADI"), FieldType::WideString, 5);
    t->addField(QStringLiteral("NOTLAR"), FieldType::Memo, 5);
    t->addField(QStringLiteral("VERI"), FieldType::Blob);
    t->addField(QStringLiteral("ZAMAN"), FieldType::TimeStamp);
    t->addField(QStringLiteral("TUTAR"), FieldType::Float);
    t->open();
    return t;
}

// Connects to the local Firebird server over TCP with the fixture's login; the UTF8 connection
// character set lets Turkish text such as "Değişti" reach the server and come back unchanged.
TZbConnectionParams firebirdParams(const QString &path) {
    TZbConnectionParams p;
    p.qtDriver = QStringLiteral("QIBASE");
    p.hostName = QStringLiteral("127.0.0.1");
    p.databaseName = path;
    p.userName = zbtest::serverLogin().user;
    p.password = zbtest::serverLogin().password;
    p.connectOptions = QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
    return p;
}

// A real ODBC connection through the SQLite driver, for the SQL Server dialect; empty parameters
// when the driver is not installed.
TZbConnectionParams sqliteOdbcParams(const QString &databaseFile) {
    TZbConnectionParams p;
    const QString driver = zbtest::sqliteOdbcDriver();
    // The empty qtDriver is what each ODBC test checks with ASSERT_FALSE before it connects.
    if (driver.isEmpty())
        return p;
    p.qtDriver = QStringLiteral("QODBC");
    // With a driver named D and the file /tmp/r.db this yields "DRIVER={D};Database=/tmp/r.db".
    p.databaseName = QStringLiteral("DRIVER={%1};Database=%2").arg(driver, databaseFile);
    return p;
}

// Opens a second connection with the same parameters and kind and counts the KAYIT rows matching
// where; the default "1=1" matches every row. Because it runs outside the caller's transaction, it
// shows whether a commit or a rollback really took effect.
int countRows(TZbConnection &c, const QString &where = QStringLiteral("1=1")) {
    // A separate connection sees only what was committed.
    TZbConnection other(c.Params(), c.kind());
    other.Open();
    auto q = other.createQuery(QStringLiteral("SELECT COUNT(*) FROM KAYIT WHERE ") + where);
    q->Open();
    return q->field(0)->asInteger();
}

} // namespace

TEST(DataSetFields, WiderTypesKeepTheirValuesAndRanges) {
    QObject owner;
    TDataSet *t = typedTable(&owner);
    t->append();
    // SmallInt holds 16 bits, LargeInt 64 bits whole.
    t->fieldByName("KUCUK")->setAsInteger(-32768);
    // 32768 is one past the 16-bit maximum of 32767, while -32768, the minimum, is accepted above.
    EXPECT_THROW(t->fieldByName("KUCUK")->setAsInteger(32768), DataSetError);
    t->fieldByName("BUYUK")->setAsLargeInt(Q_INT64_C(9007199254740993)); // 2^53 + 1: not a double
    EXPECT_EQ(t->fieldByName("BUYUK")->asLargeInt(), Q_INT64_C(9007199254740993));
    EXPECT_EQ(t->fieldByName("BUYUK")->asString(), "9007199254740993");
    EXPECT_THROW(t->fieldByName("BUYUK")->asInteger(), DataSetError); // does not fit 32 bits
    // -4294967296 is -2^32: the text is parsed as a full 64-bit value, not cut down to 32 bits.
    t->fieldByName("BUYUK")->setAsString("-4294967296");
    EXPECT_EQ(t->fieldByName("BUYUK")->asLargeInt(), Q_INT64_C(-4294967296));
    // WideString keeps its size limit; Memo has none.
    EXPECT_THROW(t->fieldByName("ADI")->setAsString(QStringLiteral("Çağrı Ö")), DataSetError);
    // "Çağrı" is 5 characters but 8 bytes in UTF-8, so the limit counts characters; "Çağrı Ö" is 7
    // and is refused.
    t->fieldByName("ADI")->setAsString(QStringLiteral("Çağrı"));
    // 300 characters against a declared size of 5: Memo stores them all.
    t->fieldByName("NOTLAR")->setAsString(QString(300, u'ş'));
    EXPECT_EQ(t->fieldByName("NOTLAR")->asString().size(), 300);
    // Blob bytes stay bytes, including zeros.
    const QByteArray bytes("\x00\x01\xff\x00z", 5);
    t->fieldByName("VERI")->setAsBytes(bytes);
    EXPECT_EQ(t->fieldByName("VERI")->asBytes(), bytes);
    // Raw bytes are refused by a Float field instead of being converted.
    EXPECT_THROW(t->fieldByName("TUTAR")->setValue(QVariant(bytes)), DataSetError);
    // TimeStamp is a date-time.
    t->fieldByName("ZAMAN")->setAsString(QStringLiteral("05.03.2011 09:07:05"));
    EXPECT_TRUE(isDateTimeType(t->fieldByName("ZAMAN")->dataType()));
    EXPECT_EQ(t->fieldByName("ZAMAN")->asString(), "05.03.2011 09:07:05");
    // After the record is stored, the blob still returns the same five bytes, zeros included.
    t->post();
    EXPECT_EQ(t->fieldByName("VERI")->asBytes(), bytes);
}

TEST(DataSetFields, DisplayTextWidthLabelAndRequired) {
    QObject owner;
    TDataSet *t = typedTable(&owner);
    t->append();
    TField *tutar = t->fieldByName("TUTAR");
    tutar->setAsFloat(-1234567.5);
    EXPECT_EQ(tutar->displayText(), "-1234567,5"); // decimal comma without a format
    const struct {
        const char *format;
        double value;
        const char *shown;
    } numbers[] = {
        {"#,##0.00", -1234567.5, "-1.234.567,50"},
        {"0.##", 2.5, "2,5"},
        {"0.##", 2.0, "2"},
        {"#,##0", 999.4, "999"},
        {"0.000 TL", 1.5, "1,500 TL"},
        {"#.##", 0.25, ",25"},
    };
    // Each pass sets the format before the value. The expected texts use a dot to group thousands
    // and a comma for decimals, drop optional "#" digits (2.0 shows as "2", 0.25 as ",25"), round
    // 999.4 to "999" and keep literal text such as " TL".
    for (const auto &n : numbers) {
        tutar->setDisplayFormat(QLatin1String(n.format));
        tutar->setAsFloat(n.value);
        EXPECT_EQ(tutar->displayText(), QLatin1String(n.shown)) << n.format;
    }
    TField *zaman = t->fieldByName("ZAMAN");
    zaman->setAsString(QStringLiteral("05.03.2011 09:07:05"));
    // In these formats "mm" is the month and "nn" the minutes, so 09:07 shows as "hh:nn" and 2011
    // as "yy" gives "11".
    zaman->setDisplayFormat(QStringLiteral("dd.mm.yyyy hh:nn"));
    zaman->setEditFormat(QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(zaman->displayText(), "05.03.2011 09:07");
    EXPECT_EQ(zaman->editText(), "05/03/11");

    // With no width set, ADI's width is its declared size of 5; BUYUK, which has no size, reports
    // 15.
    EXPECT_EQ(t->fieldByName("ADI")->displayWidth(), 5);
    EXPECT_EQ(t->fieldByName("BUYUK")->displayWidth(), 15);
    t->fieldByName("ADI")->setDisplayWidth(30);
    EXPECT_EQ(t->fieldByName("ADI")->displayWidth(), 30);

    TField *adi = t->fieldByName("ADI");
    EXPECT_EQ(adi->displayLabel(), "ADI");
    adi->setDisplayLabel(QStringLiteral("Adı"));
    // The failing post must name the field by its display label, "Adı", not by "ADI", and must
    // leave the data set in Insert state so the value can still be filled in.
    adi->setRequired(true);
    try {
        t->post();
        FAIL() << "a required field without a value was posted";
    } catch (const DataSetError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Adı"))) << e.message().toStdString();
    }
    EXPECT_EQ(t->state(), TDataSet::State::Insert); // nothing stored
    adi->setAsString(QStringLiteral("x"));
    t->post();
    // Once the value is given, the same post stores the one record.
    EXPECT_EQ(t->recordCount(), 1);
}

TEST(DataSetFields, OldValueAndLocateOnSeveralKeys) {
    TDataSet t;
    t.addField(QStringLiteral("KOD"), FieldType::Integer);
    t.addField(QStringLiteral("SUBE"), FieldType::String, 20);
    t.addField(QStringLiteral("ADI"), FieldType::String, 20);
    t.open();
    const struct {
        int kod;
        const char *sube;
        const char *adi;
    } rows[] = {{1, "Izmir", "Ali"}, {2, "Ankara", "Veli"}, {1, "Ankara", "Ayse"}, {3, "Ankara", "Aysel"}};
    for (const auto &r : rows) {
        t.append();
        t.fieldByName("KOD")->setAsInteger(r.kod);
        t.fieldByName("SUBE")->setAsString(QLatin1String(r.sube));
        t.fieldByName("ADI")->setAsString(QLatin1String(r.adi));
        t.post();
    }
    // (1, "Ankara") is the third row appended, and recNo counts from 1, hence 3; the space after
    // the semicolon in the key list is accepted.
    EXPECT_TRUE(t.locate(QStringLiteral("KOD; SUBE"), {1, QStringLiteral("Ankara")}, {}));
    EXPECT_EQ(t.recNo(), 3);
    // Without options the match is case sensitive, and a failed locate leaves the current record
    // where it was.
    EXPECT_FALSE(t.locate(QStringLiteral("KOD;SUBE"), {1, QStringLiteral("ankara")}, {}));
    EXPECT_EQ(t.recNo(), 3); // stays put
    EXPECT_TRUE(
        t.locate(QStringLiteral("KOD;SUBE"), {1, QStringLiteral("ankara")}, LocateOption::CaseInsensitive));
    EXPECT_EQ(t.recNo(), 3);
    // "Ays" is a prefix of both "Ayse" (row 3) and "Aysel" (row 4); the first match, row 3, is
    // taken.
    EXPECT_TRUE(t.locate(QStringLiteral("SUBE;ADI"), {QStringLiteral("Ankara"), QStringLiteral("Ays")},
                         LocateOption::PartialKey));
    EXPECT_EQ(t.recNo(), 3);
    // A value that cannot match an integer key simply finds nothing, while giving fewer values
    // than keys throws.
    EXPECT_FALSE(t.locate(QStringLiteral("KOD;SUBE"), {QStringLiteral("x"), QStringLiteral("Ankara")}, {}));
    EXPECT_THROW(t.locate(QStringLiteral("KOD;SUBE"), {1}, {}), DataSetError);

    // The old value is the stored one while the record is edited, NULL while it is inserted.
    t.edit();
    t.fieldByName("ADI")->setAsString(QStringLiteral("Yeni"));
    EXPECT_EQ(t.fieldByName("ADI")->oldValue().toString(), "Ayse");
    t.post();
    EXPECT_EQ(t.fieldByName("ADI")->oldValue().toString(), "Yeni");
    t.append();
    EXPECT_FALSE(t.fieldByName("KOD")->oldValue().isValid());
    t.cancel();
}

TEST(DataSetCachedUpdates, LogsChangesUntilCommittedOrCancelled) {
    TDataSet t;
    t.addField(QStringLiteral("KOD"), FieldType::Integer);
    t.addField(QStringLiteral("ADI"), FieldType::String, 20);
    t.open();
    for (int i = 1; i <= 3; ++i) {
        t.append();
        t.fieldByName("KOD")->setAsInteger(i);
        t.fieldByName("ADI")->setAsString(QStringLiteral("K%1").arg(i));
        t.post();
    }
    // Cached updates are turned on only after the three rows are posted, so those rows are not
    // pending changes.
    t.setCachedUpdates(true);
    EXPECT_FALSE(t.updatesPending());
    // setRecNo counts from 1, while updateStatus and originalValues take a row index from 0, so
    // record 1 is row 0.
    t.setRecNo(1);
    t.edit();
    t.fieldByName("ADI")->setAsString(QStringLiteral("Degisti"));
    t.post();
    // A second edit of the same record keeps the original value logged at the first edit; value(1)
    // is the ADI column.
    t.edit();
    t.fieldByName("ADI")->setAsString(QStringLiteral("Yine"));
    t.post();
    EXPECT_EQ(t.updateStatus(0), TDataSet::UpdateStatus::Modified);
    EXPECT_EQ(t.originalValues(0).value(1).toString(), "K1"); // as read, not as first edited
    EXPECT_EQ(t.fieldByName("ADI")->oldValue().toString(), "K1");
    t.setRecNo(2);
    // The deleted record moves to deletedRecords with its original values, so value(0), KOD, is 2.
    t.remove();
    t.append();
    t.fieldByName("KOD")->setAsInteger(9);
    t.post();
    ASSERT_EQ(t.deletedRecords().size(), 1u);
    EXPECT_EQ(t.deletedRecords()[0].original.value(0).toInt(), 2);
    // recNo() - 1 turns the appended record's position into its row index.
    EXPECT_EQ(t.updateStatus(t.recNo() - 1), TDataSet::UpdateStatus::Inserted);
    EXPECT_TRUE(t.updatesPending());

    // Cancelling brings back K2 and the edited K1 and drops the appended row; the names are sorted
    // because the test does not rely on the row order after a cancel.
    t.cancelUpdates();
    EXPECT_FALSE(t.updatesPending());
    QStringList names;
    for (int row = 0; row < t.recordCount(); ++row)
        names << t.storedValue(row, 1).toString();
    names.sort();
    EXPECT_EQ(names, QStringList({"K1", "K2", "K3"}));

    t.first();
    t.edit();
    t.fieldByName("ADI")->setAsString(QStringLiteral("Kalici"));
    t.post();
    // Committing makes the edited value the stored one, so oldValue then reports "Kalici".
    t.commitUpdates();
    EXPECT_FALSE(t.updatesPending());
    EXPECT_EQ(t.fieldByName("ADI")->oldValue().toString(), "Kalici");
}

TEST(QueryConnection, FirebirdOriginsLargeValuesAndTransactions) {
    SKIP_WITHOUT_FIREBIRD();
    zbtest::ServerFolder folder;
    const QString path = zbtest::sampleDatabase(folder);
    TZbConnection c(firebirdParams(path), TZbConnectionKind::Firebird);
    ASSERT_NO_THROW(c.Open());
    {
        QSqlQuery q(c.database());
        // Widens the sample table so the query returns a BIGINT, a binary blob and a timestamp;
        // 5000000000 needs more than 32 bits.
        ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE KAYIT ADD BUYUK BIGINT, ADD NOTLAR BLOB SUB_TYPE 0, "
                                          "ADD ZAMAN TIMESTAMP")))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE KAYIT SET BUYUK=5000000000 WHERE ID=1")));
    }
    auto q = c.createQuery(
        QStringLiteral("SELECT K.ID, K.ADI, K.BUYUK, K.NOTLAR, K.ZAMAN FROM KAYIT K ORDER BY K.ID"));
    q->Open();
    ASSERT_EQ(q->recordCount(), 3);
    // The origin is given as table and column, "KAYIT.ADI", not through the alias K.
    EXPECT_EQ(q->fieldByName("ADI")->origin(), "KAYIT.ADI");
    EXPECT_EQ(q->fieldByName("ADI")->size(), 40);
    EXPECT_EQ(q->fieldByName("BUYUK")->dataType(), FieldType::LargeInt);
    EXPECT_EQ(q->fieldByName("BUYUK")->asLargeInt(), Q_INT64_C(5000000000));
    EXPECT_EQ(q->fieldByName("NOTLAR")->dataType(), FieldType::Blob);
    EXPECT_EQ(q->fieldByName("ZAMAN")->dataType(), FieldType::TimeStamp);

    // Retaining forms keep the transaction active; what they commit is seen elsewhere, what they
    // roll back is gone.
    TZbTransaction &tr = c.Transaction();
    tr.StartTransaction();
    auto ins = c.createQuery(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (10, 'On')"));
    ins->ExecSQL();
    // After CommitRetaining, row 10 is visible to countRows' separate connection while this
    // transaction stays active.
    tr.CommitRetaining();
    EXPECT_TRUE(tr.Active());
    EXPECT_EQ(countRows(c, QStringLiteral("ID=10")), 1);
    ins->setSQL(QStringLiteral("INSERT INTO KAYIT (ID, ADI) VALUES (11, 'Onbir')"));
    ins->ExecSQL();
    // RollbackRetaining drops row 11 but keeps the transaction open for the final Commit.
    tr.RollbackRetaining();
    EXPECT_TRUE(tr.Active());
    EXPECT_EQ(countRows(c, QStringLiteral("ID=11")), 0);
    tr.Commit();
    EXPECT_FALSE(tr.Active());
}

TEST(QueryConnection, CachedUpdatesReachTheTableAndReportFailures) {
    SKIP_WITHOUT_FIREBIRD();
    zbtest::ServerFolder folder;
    const QString path = zbtest::sampleDatabase(folder);
    TZbConnection c(firebirdParams(path), TZbConnectionKind::Firebird);
    c.Open();
    auto q = c.createQuery(QStringLiteral("SELECT ID, ADI FROM KAYIT ORDER BY ID"));
    q->Open();
    // The key flag on ID is set before any change is logged.
    q->fieldByName("ID")->setInKey(true);
    q->setCachedUpdates(true);
    q->first();
    q->edit();
    q->fieldByName("ADI")->setAsString(QStringLiteral("Değişti"));
    q->post();
    q->next();
    q->remove();
    q->append();
    q->fieldByName("ID")->setAsInteger(20);
    q->fieldByName("ADI")->setAsString(QStringLiteral("Yeni"));
    q->post();
    q->append();
    q->fieldByName("ID")->setAsInteger(3); // the key exists: this insert fails
    q->post();

    QStringList messages;
    // Each failed statement's message is collected instead of being thrown.
    q->OnExecuteError = [&](TZbAdQuery &, const QString &m) { messages << m; };
    c.Transaction().StartTransaction();
    // Four changes are applied (an edit, a delete and two inserts); the return value 1 counts the
    // one insert that hit the primary key.
    EXPECT_EQ(q->ApplyUpdates(-1), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("PRIMARY"), Qt::CaseInsensitive))
        << messages[0].toStdString();
    // With one failure the log stays pending, and rolling back the transaction discards the edit
    // and the ID 20 insert that had succeeded in it.
    EXPECT_TRUE(q->UpdatesPending());
    c.Transaction().Rollback();
    EXPECT_EQ(countRows(c, QStringLiteral("ADI='Değişti' OR ID=20")), 0);

    // Without the failing record everything reaches the table in one commit.
    q->last(); // the record added last
    ASSERT_EQ(q->updateStatus(q->recNo() - 1), TDataSet::UpdateStatus::Inserted);
    q->remove();
    c.Transaction().StartTransaction();
    // With the failing record gone, all three remaining changes apply and no failure is returned.
    EXPECT_EQ(q->ApplyUpdates(0), 0);
    c.Transaction().Commit();
    // The log is cleared only after the server has committed.
    q->CommitUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    // 3 rows: the original 3, less ID 2, plus ID 20.
    EXPECT_EQ(countRows(c), 3);
    EXPECT_EQ(countRows(c, QStringLiteral("ID=1 AND ADI='Değişti'")), 1);
    EXPECT_EQ(countRows(c, QStringLiteral("ID=2")), 0);
    EXPECT_EQ(countRows(c, QStringLiteral("ID=20")), 1);
}

TEST(QueryConnection, OdbcOriginsFromTheSelectList) {
    QTemporaryDir dir;
    const TZbConnectionParams p = sqliteOdbcParams(dir.filePath(QStringLiteral("r.db")));
    ASSERT_FALSE(p.qtDriver.isEmpty()) << "the SQLite ODBC driver is not installed";
    TZbConnection c(p, TZbConnectionKind::SQLServer);
    ASSERT_NO_THROW(c.Open());
    QSqlQuery setup(c.database());
    ASSERT_TRUE(setup.exec(QStringLiteral("CREATE TABLE STOK (KOD INTEGER, ADI VARCHAR(20))")));
    ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO STOK VALUES (1, 'Vida')")));
    auto q = c.createQuery(QStringLiteral("SELECT S.KOD, S.ADI AS URUN, (SELECT 1) X FROM STOK S"));
    q->Open();
    // Under ODBC the origin comes from the select list: the alias S is kept, "AS URUN" still
    // points at S.ADI, and a subquery column has no origin.
    EXPECT_EQ(q->fieldByName("KOD")->origin(), "S.KOD");
    EXPECT_EQ(q->fieldByName("URUN")->origin(), "S.ADI");
    EXPECT_EQ(q->fieldByName("X")->origin(), "");
    // One result: there is no next one.
    EXPECT_EQ(q->RecordSetCount(), 1);
    EXPECT_FALSE(q->NextRecordSet());
    EXPECT_EQ(q->fieldByName("URUN")->asString(), "Vida");
}

// Quoted text reaches the server exactly as written, whatever it holds: comment marks, ":NAME"
// and apostrophes in a q'...' literal, a literal after a comment that holds an apostrophe; and
// every placeholder outside them is bound.
TEST(QueryConnection, FirebirdStoresQuotedTextAsWritten) {
    SKIP_WITHOUT_FIREBIRD();
    zbtest::ServerFolder folder;
    const QString path = folder.path(QStringLiteral("q.fdb"));
    // createDatabase returns an empty string when it succeeds.
    ASSERT_EQ(zbtest::createDatabase(path), QString());
    TZbConnection c(firebirdParams(path), TZbConnectionKind::Firebird);
    ASSERT_NO_THROW(c.Open());
    {
        QSqlQuery setup(c.database());
        ASSERT_TRUE(setup.exec(QStringLiteral("CREATE TABLE T (ID INTEGER, A INTEGER, S VARCHAR(100))")))
            << setup.lastError().text().toStdString();
        ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO T (ID) VALUES (1)")));
    }
    const struct {
        const char *sql;
        const char *stored;
    } cases[] = {
        {"UPDATE T SET A = :A, S = q'{It's /*y*/ z}' WHERE ID = 1", "It's /*y*/ z"},
        {"UPDATE T SET A = :A, S = q'{It's :y z}' WHERE ID = :ID", "It's :y z"},
        {"UPDATE T SET A = :A, S = q'<it's -- :x>' WHERE ID = :ID", "it's -- :x"},
        {"UPDATE T SET A = :A -- it's\n, S = 'x:y /* :z */' WHERE ID = :ID", "x:y /* :z */"},
        {"UPDATE T SET A = :A, S = q'!\"[a:b]\" ''c''!' || 'd''s :e' /* :f */ WHERE ID = :ID",
         "\"[a:b]\" ''c''d's :e"},
    };
    // A different value for A in each case shows which statement made the last change.
    int value = 0;
    for (const auto &c2 : cases) {
        auto q = c.createQuery(QString::fromUtf8(c2.sql));
        q->ParamByName(QStringLiteral("A")).setAsInteger(++value);
        // The first case writes ID = 1 literally, so it has no ID placeholder and FindParam gives
        // null.
        if (TZbParam *id = q->FindParam(QStringLiteral("ID")))
            id->setAsInteger(1);
        ASSERT_NO_THROW(q->ExecSQL()) << c2.sql;
        EXPECT_EQ(q->RowsAffected(), 1) << c2.sql;
        auto read = c.createQuery(QStringLiteral("SELECT A, S FROM T WHERE ID = 1"));
        read->Open();
        EXPECT_EQ(read->fieldByName("A")->asInteger(), value) << c2.sql;
        EXPECT_EQ(read->fieldByName("S")->asString().toStdString(), c2.stored) << c2.sql;
    }
}

// Under SQL Server brackets quote a name: "[a:b]" is a column, not a placeholder, and "--" inside
// one starts no comment. A comment with an apostrophe and a "?" does not upset the ODBC driver.
TEST(QueryConnection, SqlServerBracketsQuoteNames) {
    QTemporaryDir dir;
    const TZbConnectionParams p = sqliteOdbcParams(dir.filePath(QStringLiteral("b.db")));
    ASSERT_FALSE(p.qtDriver.isEmpty()) << "the SQLite ODBC driver is not installed";
    TZbConnection c(p, TZbConnectionKind::SQLServer);
    ASSERT_NO_THROW(c.Open());
    QSqlQuery setup(c.database());
    // SQLite takes double-quoted names here; the query below names the same columns in brackets.
    ASSERT_TRUE(setup.exec(QStringLiteral("CREATE TABLE T (\"a:b\" INTEGER, \"a--b\" INTEGER, ID INTEGER)")));
    ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO T VALUES (1, 2, 3)")));
    ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO T VALUES (4, 5, 6)")));

    auto names = c.createQuery(QStringLiteral("SELECT [a:b], :k FROM T ORDER BY ID"));
    // Only ":k" counts as a placeholder; "[a:b]" is a column name.
    ASSERT_EQ(names->Params().size(), 1);
    EXPECT_EQ(names->Params()[0].name, QStringLiteral("k"));
    names->ParamByName(QStringLiteral("k")).setAsInteger(9);
    ASSERT_NO_THROW(names->Open());
    ASSERT_EQ(names->recordCount(), 2);
    EXPECT_EQ(names->field(0)->asInteger(), 1);
    // :k is bound to 9 and returned for every row.
    EXPECT_EQ(names->field(1)->asInteger(), 9);

    // Both statements must find the row with ID 6, whose "a--b" column holds 5; in the second, the
    // "?" in the block comment and ":x" after "--" are not parameters.
    for (const char *sql : {"SELECT [a--b] FROM T WHERE ID = :ID",
                            "SELECT [a--b] FROM T /* it's ? */ WHERE ID = :ID -- :x isn't bound"}) {
        auto bound = c.createQuery(QString::fromUtf8(sql));
        ASSERT_EQ(bound->Params().size(), 1) << sql;
        bound->ParamByName(QStringLiteral("ID")).setAsInteger(6);
        ASSERT_NO_THROW(bound->Open()) << sql;
        ASSERT_EQ(bound->recordCount(), 1) << sql;
        EXPECT_EQ(bound->field(0)->asInteger(), 5) << sql;
    }
}

// Every statement reaches the ODBC driver with its comments blanked, also one without a
// placeholder (the SQLite driver counts a "?" in a comment and refuses the statement). Under SQL
// Server a placeholder is a name: ":FIRSTDAY" is not rewritten to ":TOPDAY" and gets its value.
TEST(QueryConnection, OdbcStatementsAndPlaceholderNames) {
    QTemporaryDir dir;
    const TZbConnectionParams p = sqliteOdbcParams(dir.filePath(QStringLiteral("c.db")));
    ASSERT_FALSE(p.qtDriver.isEmpty()) << "the SQLite ODBC driver is not installed";
    TZbConnection c(p, TZbConnectionKind::SQLServer);
    ASSERT_NO_THROW(c.Open());
    QSqlQuery setup(c.database());
    ASSERT_TRUE(setup.exec(QStringLiteral("CREATE TABLE T (ID INTEGER, AD VARCHAR(20), GUN INTEGER)")));
    ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO T VALUES (1, 'bir', 10)")));
    ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO T VALUES (2, 'iki', 20)")));

    const char *withComments[] = {
        "SELECT AD FROM T /* which one? */ WHERE ID = 2",
        "SELECT AD FROM T WHERE ID = 2 -- isn't it?",
        "/* it's ? */ SELECT AD FROM T WHERE ID = 2",
    };
    for (const char *sql : withComments) {
        auto q = c.createQuery(QString::fromUtf8(sql));
        // Comments holding "?" or apostrophes give no parameters and must not stop the driver from
        // running the statement.
        ASSERT_TRUE(q->Params().isEmpty()) << sql;
        ASSERT_NO_THROW(q->Open()) << sql;
        ASSERT_EQ(q->recordCount(), 1) << sql;
        EXPECT_EQ(q->field(0)->asString(), QStringLiteral("iki")) << sql;
    }
    // A statement without placeholders also has its comment blanked before it reaches the driver.
    auto update = c.createQuery(QStringLiteral("UPDATE T SET AD = 'uc' /* why? */ WHERE ID = 1"));
    ASSERT_NO_THROW(update->ExecSQL());
    EXPECT_EQ(update->RowsAffected(), 1);

    auto named = c.createQuery(QStringLiteral("SELECT FIRST 1 AD FROM T WHERE GUN >= :FIRSTDAY ORDER BY ID"));
    ASSERT_EQ(named->Params().size(), 1);
    named->ParamByName(QStringLiteral("FIRSTDAY")).setAsInteger(15);
    // SQLite knows no TOP: the statement is read back, as the rewrite leaves it, before it is sent.
    named->QueryBeforeOpen(*named);
    // Only the FIRST keyword becomes TOP; the "FIRST" inside the placeholder name ":FIRSTDAY" is
    // left as it is.
    EXPECT_EQ(named->SQL(), QStringLiteral("SELECT TOP 1 AD FROM T WHERE GUN >= :FIRSTDAY ORDER BY ID"));
    auto bound = c.createQuery(QStringLiteral("SELECT AD FROM T WHERE GUN >= :FIRSTDAY ORDER BY ID"));
    bound->ParamByName(QStringLiteral("FIRSTDAY")).setAsInteger(15);
    // GUN >= 15 matches only row 2, whose GUN is 20.
    ASSERT_NO_THROW(bound->Open());
    ASSERT_EQ(bound->recordCount(), 1); // a null value would find none
    EXPECT_EQ(bound->field(0)->asString(), QStringLiteral("iki"));
}
