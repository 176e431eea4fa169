// A Firebird backup in a process of its own that the program's end overtakes, for the tests of
// ending the program during a run:
//   firebird_end_child <database> <user> <password> <target base folder> <end after ms>
// Starts the job's run on its runner's worker thread, and after the given time ends the way the
// program does: the end begins, the event loop quits, the runner goes (it cancels and waits for its
// worker), the end finishes and main returns. Prints "ending at <ms>" (the system's monotonic clock)
// when the end begins, so the test can tell how long the end took.
#include "EngineRunners.h"
#include "EngineThread.h"
#include "MonotonicClock.h"
#include "ProcessLocale.h"
#include "RunContexts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

using namespace zb::backup;
using zbtest::monotonicMs;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp).
    zb::useCCaseAndNumbersInProcess();
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: firebird_end_child <database> <user> <password> <base folder> <ms>\n");
        return 2;
    }
    const JobRecord job =
        zbtest::jobRecord(JobKind::Firebird, {{QStringLiteral("YEDEK_ADI"), QStringLiteral("Son")},
                                              {QStringLiteral("KAYNAK_DOSYA"), args.at(1)},
                                              {QStringLiteral("USERNAME"), args.at(2)},
                                              {QStringLiteral("USERPWD"), args.at(3)},
                                              {QStringLiteral("HEDEF_DIZIN"), args.at(4)}});
    std::unique_ptr<WorkerRunner> runner = makeRunner(zbtest::runContext(job, QDateTime::currentDateTime()));
    try {
        runner->start();
    } catch (const std::exception &) {
        return 2;
    }

    QTimer::singleShot(args.at(5).toInt(), &app, [&] {
        std::printf("ending at %lld\n", static_cast<long long>(monotonicMs()));
        std::fflush(stdout);
        beginProgramEnd();
        QCoreApplication::quit();
    });
    app.exec();
    runner.reset();
    finishProgramEnd();
    return 0;
}
