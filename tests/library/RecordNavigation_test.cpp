#include "LibraryDatabase.h"
#include "NavigationCard.h"
#include "OdbcHelpers.h"
#include "RecordNavigation.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

using namespace zb;
using zbtest::LibraryDatabase;

namespace {

using RecordNavigation = zbtest::NavigationCardT<LibraryDatabase>;

} // namespace

TEST_F(RecordNavigation, LocateRestoresTheScrollHandlerOnEveryPath) {
    int calls = 0;
    card->afterScroll = [&calls](TDataSet &) { ++calls; };
    EXPECT_TRUE(DataSetAcInt(*card, {QVariant::fromValue<qint64>(4)}));
    EXPECT_EQ(shown(), 4);
    calls = 0;
    EXPECT_TRUE(DsLocate(*card, QStringLiteral("ID"), true, {4}));
    EXPECT_EQ(calls, 1); // once at the end, none on the way
    EXPECT_FALSE(DsLocate(*card, QStringLiteral("ID"), false, {99}));
    EXPECT_EQ(calls, 2);
    EXPECT_THROW(DsLocate(*card, QStringLiteral("YOK"), false, {1}), DataSetError);
    ASSERT_TRUE(card->afterScroll); // put back after the error too
    calls = 0;
    DataSetYenile(*card);
    EXPECT_EQ(shown(), 4);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(DataSetAcInt(*card, {99}));
    EXPECT_THROW(DataSetAcInt(*card, {1, 2}), DataSetError);
}

// A card query made from its text alone takes its parameters from the text's placeholders, so
// values can be given by position without declaring the parameters first.
TEST_F(RecordNavigation, ACardQueryMadeFromItsTextAloneOpensOnTheGivenValues) {
    auto fresh = db->createQuery(QStringLiteral("SELECT ID, ADI FROM KAYIT WHERE ID=:ID"));
    EXPECT_TRUE(DataSetAcInt(*fresh, {QVariant::fromValue<qint64>(4)}));
    EXPECT_EQ(fresh->fieldByName("ID")->asInteger(), 4);
    EXPECT_FALSE(DataSetAcInt(*fresh, {99}));

    // Several placeholders, by their first appearance; a name used twice is one parameter, and
    // text in literals is no placeholder.
    auto range = db->createQuery(QStringLiteral(
        "SELECT ID FROM KAYIT WHERE ID>=:ALT AND ID<=:UST AND ID<>:alt AND ADI<>':YOK' ORDER BY ID"));
    ASSERT_EQ(range->Params().size(), 2);
    EXPECT_TRUE(DataSetAcInt(*range, {3, 5}));
    EXPECT_EQ(range->recordCount(), 2); // 4 and 5: the first value is both ALT and alt
    EXPECT_EQ(range->fieldByName("ID")->asInteger(), 4);
    EXPECT_THROW(DataSetAcInt(*range, {1, 2, 3}), DataSetError);

    // The variables of a block's body are no parameters: the block runs as it is written.
    auto block = db->createQuery(QStringLiteral(
        "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM KAYIT INTO :N; SUSPEND; END"));
    EXPECT_TRUE(block->Params().isEmpty());
    EXPECT_TRUE(DataSetAcInt(*block, {}));
    EXPECT_EQ(block->field(0)->asInteger(), 6);
}

namespace {

// Statements whose comments, literals and block bodies hold ":NAME" and "?": only the placeholder
// the program's scan finds is one. Each shows the record whose key it is given.
const char *const kStatementsWithLookAlikes[] = {
    "SELECT ID FROM KAYIT WHERE ID=:ID -- :X is the key",
    "SELECT ID FROM KAYIT WHERE ID=:ID /* :Y */",
    "-- :W first\nSELECT ID FROM KAYIT /* :A ? */ WHERE ID=:ID -- ? :B\r\n AND ADI <> ':C ?'",
    "SELECT ID FROM KAYIT WHERE ID=:ID AND ADI <> 'x?' -- ?",
};

} // namespace

TEST_F(RecordNavigation, CommentsLiteralsAndBlockBodiesHoldNoPlaceholderOnFirebird) {
    std::vector<std::string> statements(std::begin(kStatementsWithLookAlikes),
                                        std::end(kStatementsWithLookAlikes));
    // A block's input list takes the value; its body's ":P" and ":V" are its own variables.
    statements.push_back(
        "EXECUTE BLOCK (P INTEGER = :P) RETURNS (ID INTEGER) AS DECLARE V INTEGER; BEGIN V = :P; "
        "FOR SELECT ID FROM KAYIT WHERE ID = :V INTO :ID DO BEGIN /* :Z ? */ SUSPEND; END END");
    statements.push_back("/* :Q */ EXECUTE BLOCK (P INTEGER = :P) RETURNS (ID INTEGER) AS BEGIN "
                         "FOR SELECT ID FROM KAYIT WHERE ID = :P AND ADI <> ':P' INTO :ID DO SUSPEND; END");
    for (const std::string &sql : statements) {
        SCOPED_TRACE(sql);
        auto query = db->createQuery(QString::fromStdString(sql));
        ASSERT_EQ(query->Params().size(), 1);
        try {
            EXPECT_TRUE(DataSetAcInt(*query, {QVariant::fromValue<qint64>(4)}));
            ASSERT_EQ(query->recordCount(), 1);
            EXPECT_EQ(query->fieldByName(QStringLiteral("ID"))->asInteger(), 4);
            EXPECT_FALSE(DataSetAcInt(*query, {99}));
        } catch (const std::exception &e) {
            ADD_FAILURE() << "raised: \"" << e.what() << "\"";
        }
    }
}

// A failing statement raises the database's text; one the driver refuses without words raises a
// text all the same.
TEST_F(RecordNavigation, AFailingStatementRaisesItsText) {
    auto bad = db->createQuery(QStringLiteral("SELECT YOK FROM KAYIT WHERE ID=:ID -- :X"));
    try {
        DataSetAcInt(*bad, {4});
        ADD_FAILURE() << "no error";
    } catch (const SqlQueryError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("YOK"))) << e.message().toStdString();
    }
    // Qt's own conversion counts the commented ":X" and ":Y" as values and refuses the statement.
    QSqlQuery raw(db->database());
    ASSERT_TRUE(raw.prepare(QStringLiteral("SELECT ID FROM KAYIT WHERE ID=? -- :X :Y")));
    raw.addBindValue(4);
    ASSERT_FALSE(raw.exec());
    EXPECT_FALSE(queryErrorText(raw).trimmed().isEmpty());
}

// The same statements through ODBC (the SQLite ODBC driver standing in for a server).
TEST(RecordNavigationOdbc, CommentsAndLiteralsHoldNoPlaceholder) {
    const QString driver = zbtest::sqliteOdbcDriver();
    ASSERT_FALSE(driver.isEmpty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QStringLiteral("navigation-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase odbc = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        // The SQLite ODBC driver reads its values unbraced; the temporary path holds no ";".
        odbc.setDatabaseName(
            QStringLiteral("DRIVER={%1};Database=%2").arg(driver, dir.filePath(QStringLiteral("n.db"))));
        ASSERT_TRUE(odbc.open()) << odbc.lastError().text().toStdString();
        QSqlQuery setup(odbc);
        ASSERT_TRUE(setup.exec(QStringLiteral("CREATE TABLE KAYIT (ID INTEGER, ADI VARCHAR(20))")));
        for (int id : {3, 4, 5})
            ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO KAYIT VALUES (%1, 'Kayit %1')").arg(id)));

        for (const char *sql : kStatementsWithLookAlikes) {
            SCOPED_TRACE(sql);
            TZbAdQuery query(odbc, TZbConnectionKind::SQLServer);
            query.setSQL(QString::fromUtf8(sql));
            ASSERT_EQ(query.Params().size(), 1);
            try {
                EXPECT_TRUE(DataSetAcInt(query, {4}));
                ASSERT_EQ(query.recordCount(), 1);
                EXPECT_EQ(query.fieldByName(QStringLiteral("ID"))->asInteger(), 4);
            } catch (const std::exception &e) {
                ADD_FAILURE() << "raised: \"" << e.what() << "\"";
            }
        }
        TZbAdQuery bad(odbc, TZbConnectionKind::SQLServer);
        bad.setSQL(QStringLiteral("SELECT YOK FROM KAYIT WHERE ID=:ID /* :X */"));
        try {
            DataSetAcInt(bad, {4});
            ADD_FAILURE() << "no error";
        } catch (const SqlQueryError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("YOK"))) << e.message().toStdString();
        }
        odbc.close();
    }
    QSqlDatabase::removeDatabase(name);
}
