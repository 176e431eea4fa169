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
