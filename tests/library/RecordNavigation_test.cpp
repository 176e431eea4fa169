#include "LibraryDatabase.h"
#include "RecordNavigation.h"

using namespace zb;
using zbtest::LibraryDatabase;

namespace {

class RecordNavigation : public LibraryDatabase {
protected:
    void SetUp() override {
        LibraryDatabase::SetUp();
        if (IsSkipped())
            return;
        exec(QStringLiteral("ALTER TABLE KAYIT ADD DURUM INTEGER"));
        exec(QStringLiteral("INSERT INTO KAYIT (ID, ADI, DURUM) VALUES (7, 'Yedi', 1)"));
        exec(QStringLiteral("INSERT INTO KAYIT (ID, ADI, DURUM) VALUES (5, 'Bes', 0)"));
        exec(QStringLiteral("INSERT INTO KAYIT (ID, ADI, DURUM) VALUES (4, 'Dort', 1)"));
        exec(QStringLiteral("UPDATE KAYIT SET DURUM=1 WHERE ID IN (1, 3)"));
        card = db->createQuery(QStringLiteral("SELECT ID, ADI FROM KAYIT WHERE ID=:ID"));
        card->ParamByName(QStringLiteral("ID")).setAsInteger(3);
        card->Open();
    }

    int shown() const { return card->isEmpty() ? 0 : card->fieldByName("ID")->asInteger(); }

    std::unique_ptr<TZbAdQuery> card;
};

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
