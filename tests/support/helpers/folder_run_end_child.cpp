// A folder job's run that the program's end overtakes, ended the way the tray program ends on
// SIGTERM, for the tests of ending during a run:
//   folder_run_end_child <source> <target base folder> <zip: 0|1> <end after ms> <grace ms>
// The run goes through the run queue with the real folder runner and is shown (as by its popup);
// the given time after its unfinished run folder appeared, the end comes in the program's order:
// the end begins with the given grace (0: a target so slow that no grace is left), the run's
// window closes, the event loop quits, the end finishes and main returns. The run's log lines go
// to the program folder's backup log (ZB_PROGRAM_DIR). Prints "ended" when main returns.
#include "EngineRunners.h"
#include "EngineThread.h"
#include "JobTables.h"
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

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp).
    zb::useCCaseAndNumbersInProcess();
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: folder_run_end_child <source> <base> <zip> <ms> <grace ms>\n");
        return 2;
    }
    const QString base = args.at(2);
    const int endAfter = args.at(4).toInt();
    const int grace = args.at(5).toInt();

    TMemTable table;
    table.setFieldDefs(jobFields(JobKind::Folder));
    table.open();
    table.append();
    table.fieldByName(QStringLiteral("YEDEK_ADI"))->setAsString(QStringLiteral("Son"));
    table.fieldByName(QStringLiteral("AKTIF"))->setAsBoolean(true);
    table.fieldByName(QStringLiteral("KAYNAK_DIZIN"))->setAsString(args.at(1));
    table.fieldByName(QStringLiteral("HEDEF_DIZIN"))->setAsString(base);
    table.fieldByName(QStringLiteral("ALT_DIZIN"))->setAsBoolean(true);
    table.fieldByName(QStringLiteral("DOSYA_TURU1"))->setAsString(QStringLiteral("*.*"));
    table.fieldByName(QStringLiteral("ZIP_YEDEKLE"))->setAsBoolean(args.at(3) == QLatin1String("1"));
    table.fieldByName(QStringLiteral("ZIP_PAROLA1"))->setAsString(QStringLiteral("parola"));
    table.post();

    RunLogBook book;
    RunQueue queue;
    queue.tables = [&table](JobKind kind) { return kind == JobKind::Folder ? &table : nullptr; };
    queue.setLogBook(&book);
    installRunners(queue);
    QPointer<BackupRun> shown;
    QObject::connect(&queue, &RunQueue::runStarted, &app, [&shown](BackupRun *run) {
        run->attachView(); // its popup shows it
        shown = run;
        QTimer::singleShot(0, run, &BackupRun::begin);
    });
    if (queue.start(JobKind::Folder, QStringLiteral("Son"), true, false) != RunQueue::StartOutcome::Started)
        return 2;

    // The end comes a given time after the run's folder appeared (or after the run's start, when
    // the run ends before its folder is seen).
    QTimer watch;
    QElapsedTimer since;
    QElapsedTimer started;
    started.start();
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (!since.isValid()) {
            if (QDir(base).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) &&
                started.elapsed() < 10000)
                return;
            since.start();
        }
        if (since.elapsed() < endAfter)
            return;
        watch.stop();
        // As the program's SIGTERM handler: no further job, every window closed (the run's too),
        // the event loop ended.
        queue.stop();
        beginProgramEnd(grace);
        if (shown)
            shown->acknowledgeClose();
        QCoreApplication::quit();
    });
    watch.start();
    app.exec();
    finishProgramEnd(grace);
    std::printf("ended\n");
    return 0;
}
