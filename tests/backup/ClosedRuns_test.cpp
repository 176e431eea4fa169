// A run whose window goes while its worker still works (the program is ending) is logged without
// waiting for all of its work; the log line must say what the run leaves on the disk. A run folder
// that had not taken its name by then never takes it; one that had is a backup made, logged with
// the run's own lines. The worker is real (the one runner of every kind, on its own thread, with the
// run folders the queue made); what it does is held at the moment the test needs.
#include "JobFiles.h"
#include "RunFolderSteps.h"
#include "RunLogBook.h"
#include "RunQueue.h"
#include "TempProgramDir.h"
#include "WorkerRunner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

// A safety limit only: naming a run folder flushes its file system first, which a machine busy with
// other disks' writes may take long over.
constexpr int kSafetyMs = 120000;

bool waitFor(const std::atomic_bool &flag) {
    return QTest::qWaitFor([&flag] { return flag.load(); }, kSafetyMs);
}

} // namespace

TEST(ClosedRuns, TheLogOfARunClosedWhileItWorksSaysWhatItLeavesOnTheDisk) {
    for (const bool namedBeforeTheClose : {false, true}) {
        SCOPED_TRACE(namedBeforeTheClose ? "named before the window went"
                                         : "not named before the window went");
        TempProgramDir dir;
        QTemporaryDir target;
        writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "Son"},
                                     {"AKTIF", true},
                                     {"KAYNAK_DIZIN", target.filePath("kaynak")},
                                     {"HEDEF_DIZIN", target.filePath("hedef")}}});
        const std::unique_ptr<TMemTable> table = readJobs(JobKind::Folder);
        RunLogBook book;
        RunQueue queue;
        queue.tables = [&table](JobKind kind) { return kind == JobKind::Folder ? table.get() : nullptr; };
        queue.setLogBook(&book);

        // The run's work: its folder made and written, then (where the test holds it) named.
        std::atomic_bool written{false}, named{false}, goOn{false};
        const RunFunction work = [&](const RunContext &context, const RunEnvironment &) {
            RunFolderSteps &steps = *context.runFolders;
            QString error;
            if (steps.open(&error) != RunFolderSteps::Opening::Ready)
                return RunResult{};
            QFile file(steps.first().workPath() + "/yedek.dat");
            if (file.open(QIODevice::WriteOnly))
                file.write("yedek");
            file.close();
            written = true;
            if (namedBeforeTheClose) {
                if (!steps.keep(&error)) {
                    steps.discard();
                    return RunResult{};
                }
                named = true;
            }
            while (!goOn)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!namedBeforeTheClose && !steps.keep(&error)) {
                steps.discard();
                return RunResult{};
            }
            return runResult(RunOutcome::Whole, {}, {}, steps.targets().runFolder,
                             {{context.job.source(), steps.targets().runFolder, true, {}, {}}});
        };
        queue.setRunnerFactory(JobKind::Folder, [&work](const RunContext &context) {
            return std::make_unique<WorkerRunner>(context, work, QStringLiteral("?"));
        });
        QPointer<BackupRun> run;
        QObject::connect(&queue, &RunQueue::runStarted, &queue, [&run](BackupRun *started) {
            started->attachView();
            run = started;
            started->begin();
        });
        ASSERT_EQ(queue.start(JobKind::Folder, QStringLiteral("Son"), true, false),
                  RunQueue::StartOutcome::Started);
        ASSERT_TRUE(run);
        ASSERT_TRUE(waitFor(namedBeforeTheClose ? named : written));

        // The window goes while the worker works; the worker goes on a moment later.
        std::thread release([&goOn] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            goOn = true;
        });
        run->acknowledgeClose();
        goOn = true;
        release.join();
        // The worker's end, and whatever it still reports.
        ASSERT_TRUE(QTest::qWaitFor([&run] { return !run; }, kSafetyMs));

        const QStringList left =
            QDir(target.filePath("hedef")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QString lines = book.backupLines().join(u'\n');
        ASSERT_EQ(book.backupLines().size(), 1) << lines.toStdString();
        if (namedBeforeTheClose) {
            ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
            EXPECT_FALSE(left.first().endsWith(kPartialRunSuffix));
            EXPECT_TRUE(lines.contains(QStringLiteral("DURUMU=Başarılı"))) << lines.toStdString();
            EXPECT_TRUE(lastRunInFile(JobKind::Folder, QStringLiteral("Son")).isValid());
        } else {
            EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("DURUMU=Başarısız."))) << lines.toStdString();
            EXPECT_FALSE(lastRunInFile(JobKind::Folder, QStringLiteral("Son")).isValid());
        }
    }
}
