// A restore's run: its line goes to the restore log through the log book, dated by the runner's
// clock and worded by its translation, and a restore its window cuts short is logged as such.
#include "EngineRunners.h"
#include "FileTreeHelpers.h"
#include "RestoreRun.h"
#include "RunLog.h"
#include "RunLogBook.h"
#include "TempProgramDir.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

// The fixed instant every restore here reads as its clock, so each expected line can carry
// "12.03.2011" and "14:05:30" exactly.
const QDateTime kClock(QDate(2011, 3, 12), QTime(14, 5, 30));

// The program's clock and a language of its own, as the windows give them to a restore.
RunContext restoreContext() {
    RunContext context;
    context.clock = [] { return kClock; };
    // The map is static so the capture-less lambda below can use it; it turns the program's fixed
    // Turkish texts into the English expected in the lines.
    static const QMap<QString, QString> english{{"Geri Yükleme", "Restore"}, {"Dosya", " files"},
                                                {"(ZIP)", " zip"},           {"Manuel", "By hand"},
                                                {"Başarılı", "Done"},        {"Başarısız.", "Failed: "}};
    // A text missing from the map comes back unchanged, so the system's reason after a failure, or
    // any untranslated fixed text, passes through as it is.
    context.tr = [](const QString &text) { return english.value(text, text); };
    return context;
}

// A log file that cannot be read yields an empty list, which then fails the comparison with the
// lines collected so far.
QStringList restoreLogFile(const TempProgramDir &dir) {
    QString text;
    if (!readTextFile(dir.file(kRestoreLogFile), TextFallback::Ansi, &text))
        return {};
    return splitLines(text);
}

} // namespace

TEST(RestoreRun, ItsLineGoesToTheRestoreLogThroughTheBookDatedByTheProgramsClock) {
    TempProgramDir program;
    QTemporaryDir work;
    const QString source = work.filePath("Yedek");
    writeFile(source + "/a.txt", "alpha");
    const QString target = work.filePath("Hedef");
    const QString missingArchive = work.filePath("yok.zip");

    // An empty line marks a case whose line is checked only by its start, because it ends in a
    // message from the system.
    struct Case {
        const char *label;
        RestoreKind kind;
        std::function<std::unique_ptr<WorkerRunner>()> runner;
        QString line;
    };
    // The folder case copies source into target with the "*.*" mask and must succeed; the zip case
    // points at an archive that is never created, so it must fail.
    const Case cases[] = {
        {"folder", RestoreKind::Folder,
         [&] {
             return makeRestoreRunner(std::make_shared<const FolderRestorePlan>(
                                          FolderRestorePlan::prepare({source, target, "*.*"})),
                                      restoreContext());
         },
         runLogLine("Restore files", "By hand", "12.03.2011", "14:05:30", source, target + "/", "Done")},
        {"zip that cannot be read",
         RestoreKind::Zip,
         [&] {
             return makeRestoreRunner(ZipRestoreJob{missingArchive, work.filePath("Zip"), {}, false},
                                      restoreContext());
         },
         {}},
    };
    // Both runs share one book, so the second line must be added after the first rather than
    // replace it.
    RunLogBook book;
    QSignalSpy changed(&book, &RunLogBook::linesChanged);
    QStringList lines;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh runner is made for each case because the run takes the unique_ptr from the
        // factory.
        RestoreRun run(c.kind, c.runner(), &book);
        QSignalSpy finished(&run, &RestoreRun::finished);
        run.begin();
        // The spy waits up to 30000 ms while handling events, which is what lets the run's result
        // and its finished signal arrive.
        ASSERT_TRUE(finished.wait(30000));
        // Each run adds exactly one line: one after the folder case, two after the zip case.
        ASSERT_EQ(book.restoreLines().size(), lines.size() + 1);
        const QString line = book.restoreLines().last();
        if (!c.line.isEmpty()) {
            EXPECT_EQ(line, c.line);
        } else {
            // A failure is told as one: the fixed texts translated, the system's reason after them.
            EXPECT_TRUE(
                line.startsWith(runLogLine("Restore zip", "By hand", "12.03.2011", "14:05:30", missingArchive,
                                           work.filePath("Zip") + "/", "Failed: Arşiv okunamıyor. ")))
                << line.toStdString();
            EXPECT_EQ(run.result().status, status::kBasarisiz);
        }
        lines << line;
        // The book's copy is the file's, and whoever follows the book hears of it.
        EXPECT_EQ(restoreLogFile(program), lines);
        ASSERT_FALSE(changed.isEmpty());
        // The first argument stays false for every restore line, and the second carries the whole
        // restore list so far.
        EXPECT_FALSE(changed.last().at(0).toBool());
        EXPECT_EQ(changed.last().at(1).toStringList(), lines);
        EXPECT_TRUE(book.backupLines().isEmpty());
    }
    // Only the folder case writes into target, so after both runs its single file must be there.
    EXPECT_EQ(filesBelow(target), QStringList{"a.txt"});
}

TEST(RestoreRun, ARestoreItsWindowClosesWhileItWorksIsLoggedAsCutShortAndItsResultIgnored) {
    TempProgramDir program;
    QTemporaryDir work;
    const QString source = work.filePath("Yedek");
    writeFile(source + "/a.txt", "alpha");
    RunLogBook book;
    RestoreRun run(RestoreKind::Folder,
                   makeRestoreRunner(std::make_shared<const FolderRestorePlan>(
                                         FolderRestorePlan::prepare({source, work.filePath("Hedef"), "*.*"})),
                                     restoreContext()),
                   &book);
    QSignalSpy finished(&run, &RestoreRun::finished);
    run.begin();
    // No event has been handled since: the result cannot have arrived.
    run.acknowledgeClose();
    // Closing ends the run at once and logs the failure itself; its fixed reason is not in the
    // map, so only "Failed: " is translated.
    EXPECT_TRUE(run.ended());
    EXPECT_EQ(book.restoreLines(), QStringList{runLogLine("Restore files", "By hand", "12.03.2011",
                                                          "14:05:30", source, work.filePath("Hedef") + "/",
                                                          "Failed: Geri yükleme sonuçlanmadan sona erdi.")});
    // The worker keeps going after the close; once it stops, handling events delivers its late
    // result, which the run must drop: no finished signal and no second line.
    ASSERT_TRUE(QTest::qWaitFor([&run] { return !run.runner()->isRunning(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(book.restoreLines().size(), 1);
}
