// One program's scheduled run of one copy job, for the tests of two programs (two users, two
// computers on one share) that write into one target folder at the same minute:
//   folder_program_child <source> <target base folder> <job name> <clock yyyy-MM-ddTHH:mm:ss>
// The program folder is ZB_PROGRAM_DIR. Prints "ready" and waits for a line on its standard input,
// so that the runs of two programs start together; then runs the job through the run queue with
// the real folder runner, the clock standing at the given time. Prints each line of its backup
// log as "LOG <line>" when the run has closed.
#include "EngineRunners.h"
#include "JobTables.h"
#include "ProcessLocale.h"
#include "RunLogBook.h"
#include "RunQueue.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <iostream>
#include <string>

using namespace zb;
using namespace zb::backup;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp).
    zb::useCCaseAndNumbersInProcess();
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: folder_program_child <source> <base> <name> <yyyy-MM-ddTHH:mm:ss>\n");
        return 2;
    }
    const QDateTime clock = QDateTime::fromString(args.at(4), Qt::ISODate);
    if (!clock.isValid())
        return 2;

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
    table.post();

    RunLogBook book;
    RunQueue queue;
    queue.clock = [clock] { return clock; };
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
    for (const QString &line : book.backupLines())
        std::printf("LOG %s\n", line.toUtf8().constData());
    return 0;
}
