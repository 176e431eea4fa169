#include "FirebirdRestoreWindow.h"

#include <gtest/gtest.h>

using namespace zb;
using namespace zb::backup;
using namespace zb::backup::fbrestore;

// The judgement of a database's creation time against a restore's window, all in the server's
// clock: whatever this computer's clock reads now or read then plays no part.
TEST(FirebirdRestoreWindow, MadeWhenJudgesInTheServersClockAlone) {
    constexpr qint64 kSecond = 1000 * FbServices::kTicksPerMs;
    constexpr qint64 kBegan = 1000000 * kSecond;
    constexpr qint64 kMadeBy = kBegan + 30 * kSecond;
    struct Case {
        const char *what;
        qint64 created, began, madeBy;
        MadeWhen expected;
    } const cases[] = {
        {"an hour before the restore: the old database", kBegan - 3600 * kSecond, kBegan, kMadeBy,
         MadeWhen::Before},
        {"as the restore began, within the server's rounding", kBegan - kSecond / 2, kBegan, kMadeBy,
         MadeWhen::During},
        {"while the restore could make it", kBegan + 10 * kSecond, kBegan, kMadeBy, MadeWhen::During},
        {"at the window's end", kMadeBy, kBegan, kMadeBy, MadeWhen::During},
        {"just after the window: the user's own", kMadeBy + 1, kBegan, kMadeBy, MadeWhen::After},
        {"a day after", kMadeBy + 86400 * kSecond, kBegan, kMadeBy, MadeWhen::After},
        {"no window written", kBegan, 0, 0, MadeWhen::Unknown},
        {"a window without its end", kBegan, kBegan, 0, MadeWhen::Unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(madeWhen(c.created, c.began, c.madeBy), c.expected);
    }
}

// The server's clock as told once runs on with this computer's clock, whatever that reads: only the
// time between two of its readings counts.
TEST(FirebirdRestoreWindow, TheServersClockRunsOnWithTheTimeBetweenReadings) {
    qint64 here = 5000;
    firebirdRestoreTestHooks().clock = [&here] { return here; };
    const ServerClock clock(777 * FbServices::kTicksPerMs);
    EXPECT_EQ(clock.now(), 777 * FbServices::kTicksPerMs);
    here += 2500;
    EXPECT_EQ(clock.now(), (777 + 2500) * FbServices::kTicksPerMs);
    EXPECT_FALSE(ServerClock().known());
    firebirdRestoreTestHooks() = {};
}
