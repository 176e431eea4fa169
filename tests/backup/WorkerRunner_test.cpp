// The one runner of every job kind: a run function on a worker thread, its reports and its result
// on the runner's thread, its work cancelled and waited for when the runner goes.
#include "EngineRunners.h"
#include "FileTreeHelpers.h"
#include "JobTables.h"
#include "RunContexts.h"
#include "WorkerRunner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

// Which reports reached the runner's signals, in order, and on which thread.
struct Reports {
    // Labels of the reports in the order their signals fired, such as "listed 2 3 40" or "finished
    // " plus the status.
    QStringList seen;
    // Starts true and turns false for good at the first report that fires anywhere but the
    // application's main thread.
    bool allOnCallersThread = true;

    // Connects one lambda to each report signal, and each lambda records its label through note.
    void watch(BackupRunner &runner) {
        // The lambdas are connected without a context object, so they run on whatever thread
        // emits. The thread check below therefore proves where each signal was emitted, not where
        // a queued slot ran.
        const auto note = [this](const QString &what) {
            seen << what;
            allOnCallersThread = allOnCallersThread && QThread::currentThread() == qApp->thread();
        };
        QObject::connect(&runner, &BackupRunner::targetChanged,
                         [note](const QString &p) { note("target " + p); });
        QObject::connect(&runner, &BackupRunner::listed, [note](double folders, double files, double bytes) {
            note(QStringLiteral("listed %1 %2 %3").arg(folders).arg(files).arg(bytes));
        });
        QObject::connect(&runner, &BackupRunner::progress, [note](int value, int maximum) {
            note(QStringLiteral("progress %1/%2").arg(value).arg(maximum));
        });
        QObject::connect(&runner, &BackupRunner::received,
                         [note](qint64 bytes) { note(QStringLiteral("received %1").arg(bytes)); });
        QObject::connect(&runner, &BackupRunner::finished,
                         [note](const RunResult &r) { note("finished " + r.status); });
    }
};

} // namespace

TEST(WorkerRunner, ReportsAndTheResultReachTheRunnersThreadInTheOrderTheWorkMadeThem) {
    QThread *worker = nullptr;
    // A runner with an empty context. Its run function sends each kind of report once and returns
    // a successful result.
    WorkerRunner runner(
        RunContext{},
        [&worker](const RunContext &, const RunEnvironment &env) {
            // Recorded so the test can show that the function ran on a thread other than the
            // test's own.
            worker = QThread::currentThread();
            env.reportTarget(QStringLiteral("/hedef/run"));
            env.reportListed(2, 3, 40);
            env.reportProgress(50, 100);
            env.reportReceived(1234);
            RunResult result;
            result.status = status::kBasarili;
            return result;
        },
        QStringLiteral("Deneme başlatılamadı."), QStringLiteral("TestRun"));
    Reports reports;
    reports.watch(runner);
    // wait() runs an event loop, which lets the reports queued for the runner's thread be
    // delivered while the test blocks.
    QSignalSpy finished(&runner, &BackupRunner::finished);
    runner.start();
    // Nothing is emitted on the worker thread: every report waits for the runner's event loop.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_NE(worker, nullptr);
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_TRUE(reports.allOnCallersThread);
    EXPECT_EQ(reports.seen, (QStringList{"target /hedef/run", "listed 2 3 40", "progress 50/100",
                                         "received 1234", "finished " + status::kBasarili}));
    // Drains any event still queued, so a second finished signal would show up in the count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
}

TEST(WorkerRunner, ARunnerThatGoesCancelsItsWorkAndWaitsForIt) {
    std::atomic_bool sawCancel{false};
    std::atomic_bool returned{false};
    std::atomic_bool began{false};
    // This run function does nothing until it sees a cancel. It then posts one report and sleeps
    // before it returns.
    auto runner = std::make_unique<WorkerRunner>(
        RunContext{},
        [&](const RunContext &, const RunEnvironment &env) {
            began.store(true);
            // Polls every 5 ms. Only the runner's cancel, sent here by its destruction, lets the
            // loop end.
            while (!env.cancelled())
                QThread::msleep(5);
            sawCancel.store(true);
            env.reportProgress(1, 1); // posted to a runner that is going: never delivered
            // Delays the return by 50 ms, so returned can be true right after reset() only if the
            // destructor waited for the function to end.
            QThread::msleep(50);
            returned.store(true);
            return RunResult{};
        },
        QStringLiteral("Deneme başlatılamadı."));
    bool reported = false;
    QObject::connect(runner.get(), &BackupRunner::progress, [&reported] { reported = true; });
    runner->start();
    // Waits until the work is running, so the runner is destroyed mid-run and not before its
    // thread has started.
    while (!began.load())
        QThread::msleep(1);
    // Destroys the runner. The two checks after it show that this blocks until the cancelled
    // function has returned.
    runner.reset();
    EXPECT_TRUE(sawCancel.load());
    EXPECT_TRUE(returned.load()) << "the runner went before its work ended";
    // Delivers anything still queued. reported staying false shows that the progress report posted
    // during destruction was dropped.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
}

// A folder run reports where it writes and what it found before the copy's progress, and ends
// with the engine's result.
TEST(WorkerRunner, AFolderRunReportsItsTargetAndListingBeforeItsProgress) {
    QTemporaryDir work;
    const QString source = work.filePath("Kaynak");
    for (int i = 0; i < 3; ++i)
        writeFile(source + QStringLiteral("/a/f%1.txt").arg(i), QByteArray(1000, 'x'));

    // Builds one folder-job record in an in-memory table, in the form the program reads a job
    // from.
    TMemTable table;
    table.setFieldDefs(folderJobFields());
    table.open();
    table.append();
    table.fieldByName("YEDEK_ADI")->setAsString("Belgeler");
    table.fieldByName("KAYNAK_DIZIN")->setAsString(source);
    table.fieldByName("HEDEF_DIZIN")->setAsString(work.filePath("Yedek"));
    // The flag for subfolders is stored as the text "True", as the field holds strings.
    table.fieldByName("ALT_DIZIN")->setAsString("True");
    table.fieldByName("DOSYA_TURU1")->setAsString("*.*");
    table.post();
    // A fixed run time, so the target path the run builds from it does not depend on the clock.
    const RunContext ctx = zbtest::runContext(JobRecord::fromCurrentRecord(JobKind::Folder, table),
                                              QDateTime(QDate(2011, 3, 12), QTime(14, 5)));

    // makeRunner picks the runner from the job's kind. A null result fails the test here.
    std::unique_ptr<WorkerRunner> runner = makeRunner(ctx);
    ASSERT_TRUE(runner);
    Reports reports;
    reports.watch(*runner);
    QSignalSpy finished(runner.get(), &BackupRunner::finished);
    runner->start();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(reports.allOnCallersThread);
    ASSERT_GE(reports.seen.size(), 4);
    EXPECT_TRUE(reports.seen[0].startsWith("target " + work.filePath("Yedek") + "/"))
        << reports.seen[0].toStdString();
    // One folder, "a", and three files of 1000 bytes each give 1 folder, 3 files and 3000 bytes.
    EXPECT_EQ(reports.seen[1], "listed 1 3 3000");
    EXPECT_TRUE(reports.seen[2].startsWith("progress ")) << reports.seen[2].toStdString();
    // The last progress report, just before finished, is the full 100 out of 100.
    EXPECT_EQ(reports.seen[reports.seen.size() - 2], "progress 100/100");
    EXPECT_EQ(reports.seen.last(), "finished " + status::kBasarili);
    // The first emission's first argument carries the run's result.
    const RunResult result = finished.at(0).at(0).value<RunResult>();
    EXPECT_TRUE(result.whole());
    EXPECT_EQ(result.status, status::kBasarili);
    EXPECT_TRUE(QDir(result.targetPath + "/a").exists()) << result.targetPath.toStdString();
}
