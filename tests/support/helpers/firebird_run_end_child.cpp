// A Firebird job's run that the program's end overtakes, ended the way the tray program ends on
// SIGTERM, for the tests of ending during a run:
//   firebird_run_end_child <database> <user> <password> <target base folder> <end after ms>
// The run goes through the run queue with the real Firebird runner and is shown (as by its popup);
// once its run folder appears (or the run has started), and the given time later, the end comes in the
// program's order: the end begins (the client library is shut down), the run's window closes, the event loop
// quits (the run and its engine go with the deferred deletes), the end finishes and main returns. The run's
// log lines go to the program folder's backup log (ZB_PROGRAM_DIR). Prints "folder at <ms>" and
// "ending at <ms>" (the system's monotonic clock).
#include "EngineRunners.h"
#include "EngineThread.h"
#include "JobTables.h"
#include "MonotonicClock.h"
#include "ProcessLocale.h"
#include "RunLogBook.h"
#include "RunQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstdio>

using namespace zb;
using namespace zb::backup;
using zbtest::monotonicMs;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp).
    zb::useCCaseAndNumbersInProcess();
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: firebird_run_end_child <database> <user> <password> <base> <ms>\n");
        return 2;
    }
    const QString base = args.at(4);
    const int endAfter = args.at(5).toInt();

    TMemTable table;
    table.setFieldDefs(jobFields(JobKind::Firebird));
    table.open();
    table.append();
    table.fieldByName(QStringLiteral("YEDEK_ADI"))->setAsString(QStringLiteral("Son"));
    table.fieldByName(QStringLiteral("AKTIF"))->setAsBoolean(true);
    table.fieldByName(QStringLiteral("KAYNAK_DOSYA"))->setAsString(args.at(1));
    table.fieldByName(QStringLiteral("USERNAME"))->setAsString(args.at(2));
    table.fieldByName(QStringLiteral("USERPWD"))->setAsString(args.at(3));
    table.fieldByName(QStringLiteral("HEDEF_DIZIN"))->setAsString(base);
    table.post();

    RunLogBook book;
    RunQueue queue;
    queue.tables = [&table](JobKind kind) { return kind == JobKind::Firebird ? &table : nullptr; };
    queue.setLogBook(&book);
    installRunners(queue);
    QPointer<BackupRun> shown;
    QObject::connect(&queue, &RunQueue::runStarted, &app, [&shown](BackupRun *run) {
        run->attachView(); // its popup shows it
        shown = run;
        QTimer::singleShot(0, run, &BackupRun::begin);
    });
    if (queue.start(JobKind::Firebird, QStringLiteral("Son"), true, false) != RunQueue::StartOutcome::Started)
        return 2;

    // The end comes a given time after the run's folder appeared.
    // A run that ends before its folder was seen (a login refused at once) is ended the same time
    // after its start.
    QTimer watch;
    QElapsedTimer since;
    QElapsedTimer started;
    started.start();
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (!since.isValid()) {
            if (QDir(base).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) &&
                started.elapsed() < endAfter)
                return;
            since.start();
            std::printf("folder at %lld\n", static_cast<long long>(monotonicMs()));
        }
        if (since.elapsed() < endAfter)
            return;
        watch.stop();
        std::printf("ending at %lld\n", static_cast<long long>(monotonicMs()));
        std::fflush(stdout);
        // As the program's SIGTERM handler: no further job, the client shut down, every window
        // closed (the run's too), the event loop ended.
        queue.stop();
        beginProgramEnd();
        if (shown)
            shown->acknowledgeClose();
        QCoreApplication::quit();
    });
    watch.start();
    app.exec();
    finishProgramEnd();
    std::printf("ended\n");
    return 0;
}
