/*
 * Tests the server clock. GetServerDate reads the database time directly. TZbServerClock reads it
 * only once a master connection is set, then advances that reading locally on each tick and
 * mirrors it into the component's ServerDate. When no reading succeeds, every attempt counts as a
 * new server read.
 */
#include "DbErrorMessages.h"
#include "ScriptedGenelContext.h"
#include "ServerClock.h"
#include "SqlExecution.h"
#include "Transactions.h"

#include <ibase.h>

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace zb;
using zbtest::LibraryGuiDatabase;

using SqlExecution = LibraryGuiDatabase;

TEST_F(SqlExecution, ServerClockReadsOnceThenRunsOnItsOwn) {
    const QDateTime server = GetServerDate(genel.context, *db);
    ASSERT_TRUE(server.isValid());
    EXPECT_LT(std::abs(server.secsTo(QDateTime::currentDateTime())), 120);

    TZbServerClock clock(genel.cmp);
    // Master_DB is still null, so nothing is read.
    clock.ServerTarihCreate(); // no master connection: nothing read
    EXPECT_EQ(clock.serverReads(), 0);
    genel.cmp.Master_DB = db.get();
    clock.tick();
    EXPECT_EQ(clock.serverReads(), 1);
    const QDateTime first = clock.ServerDate();
    ASSERT_TRUE(first.isValid());
    QThread::msleep(300);
    clock.tick();
    clock.tick();
    EXPECT_EQ(clock.serverReads(), 1);
    // Both ticks after the 300 ms pause advance the clock locally, with no new server read.
    EXPECT_GE(first.msecsTo(clock.ServerDate()), 250);
    EXPECT_EQ(genel.cmp.ServerDate, clock.ServerDate());

    // Without a reading (the server cannot be reached) every tick asks again.
    zbtest::ServerFolder elsewhere;
    TZbConnection unreachable(zbtest::firebirdParams(elsewhere.path(QStringLiteral("yok.fdb"))),
                              TZbConnectionKind::Firebird);
    genel.cmp.Master_DB = &unreachable;
    TZbServerClock fresh(genel.cmp);
    fresh.ServerTarihCreate();
    fresh.tick();
    // ServerTarihCreate and tick each try once and fail, so two reads are counted and no date is
    // kept.
    EXPECT_EQ(fresh.serverReads(), 2);
    EXPECT_FALSE(fresh.ServerDate().isValid());
    // Cleared because it still points at the local connection that is about to go out of scope.
    genel.cmp.Master_DB = nullptr;
}
