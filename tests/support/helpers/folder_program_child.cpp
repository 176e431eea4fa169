// One program's scheduled run of one copy job, for the tests of two programs (two users, two
// computers on one share) that write into one target folder at the same minute:
//   folder_program_child <source> <target base folder> <job name> <clock yyyy-MM-ddTHH:mm:ss> [<fifo>]
// The program folder is ZB_PROGRAM_DIR. Prints "ready" and waits for a line on its standard input,
// so that the runs of two programs start together; then runs the job (due once a day) through the
// run queue with the real folder runner, the clock standing at the given time. Prints each line of
// its backup log as "LOG <line>" when the run has closed.
// With a FIFO the run is held after it looked for its run folder and before it makes it: it writes
// the run folder into the FIFO and waits until the test writes to it. After the run it prints
// "DUE <0|1>" (whether the job is due a minute later) and then lets a tick of the scheduler come a
// minute later, printing the lines of a run that tick started as "LATER <line>".
#include "EngineRunners.h"
#include "JobTables.h"
#include "ProcessLocale.h"
#include "RunFolderSteps.h"
#include "RunLogBook.h"
#include "RunQueue.h"
#include "Schedule.h"

#include "FifoHold.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

using namespace zb;
using namespace zb::backup;

namespace {
void holdAtMake(const QByteArray &fifo, const QString &runFolder) {
    zbtest::sayAndHold(fifo, runFolder.toUtf8());
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp).
    zb::useCCaseAndNumbersInProcess();
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fprintf(stderr,
                     "usage: folder_program_child <source> <base> <name> <yyyy-MM-ddTHH:mm:ss> [<fifo>]\n");
        return 2;
    }
    auto clock = std::make_shared<QDateTime>(QDateTime::fromString(args.at(4), Qt::ISODate));
    if (!clock->isValid())
        return 2;
    const QByteArray fifo = args.size() == 6 ? QFile::encodeName(args.at(5)) : QByteArray();
    if (!fifo.isEmpty())
        RunFolderSteps::setMakeHold([fifo](const QString &runFolder) { holdAtMake(fifo, runFolder); });

    TMemTable table;
    table.setFieldDefs(jobFields(JobKind::Folder));
    table.open();
    table.append();
    table.fieldByName(QStringLiteral("YEDEK_ADI"))->setAsString(args.at(3));
    table.fieldByName(QStringLiteral("AKTIF"))->setAsBoolean(true);
    table.fieldByName(QStringLiteral("KAYNAK_DIZIN"))->setAsString(args.at(1));
    table.fieldByName(QStringLiteral("HEDEF_DIZIN"))->setAsString(args.at(2));
    table.fieldByName(QStringLiteral("ALT_DIZIN"))->setAsBoolean(true);
    table.fieldByName(QStringLiteral("DOSYA_TURU1"))->setAsString(QStringLiteral("*.*"));
    table.fieldByName(QStringLiteral("YEDEK_ZAMANI"))->setAsInteger(SuDays);
    table.fieldByName(QStringLiteral("PERYOT"))->setAsInteger(1);
    table.post();

    RunLogBook book;
    RunQueue queue;
    queue.clock = [clock] { return *clock; };
    queue.tables = [&table](JobKind kind) { return kind == JobKind::Folder ? &table : nullptr; };
    queue.setLogBook(&book);
    installRunners(queue);
    QObject::connect(&queue, &RunQueue::runClosed, &app, &QCoreApplication::quit);

    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    if (queue.start(JobKind::Folder, args.at(3), false, false) != RunQueue::StartOutcome::Started)
        return 2;
    app.exec();
    const QStringList lines = book.backupLines();
    for (const QString &line : lines)
        std::printf("LOG %s\n", line.toUtf8().constData());
    if (fifo.isEmpty())
        return 0;
    RunFolderSteps::setMakeHold({});
    *clock = clock->addSecs(60);
    std::printf("DUE %d\n", isDue(scheduleOf(table), clock->date(), clock->time()) ? 1 : 0);
    std::fflush(stdout);
    QObject::connect(&queue, &RunQueue::becameIdle, &app, &QCoreApplication::quit);
    queue.tick();
    if (!queue.idle())
        app.exec();
    for (const QString &line : book.backupLines().mid(lines.size()))
        std::printf("LATER %s\n", line.toUtf8().constData());
    return 0;
}
