#include "LibraryDatabase.h"
#include "NavigationCard.h"
#include "RecordNavigation.h"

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
