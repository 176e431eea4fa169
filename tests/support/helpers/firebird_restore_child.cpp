// A Firebird restore in a process of its own, for the tests that kill a restore part-way:
//   firebird_restore_child <backup file> <database> <user> <password> <record folder> <way>
//                          [<hold at bytes> [<replace 0|1>]]
// <way> is "auto", "infolder" or "saveold". Prints "sent <bytes>" each time the restore reports the
// bytes of the backup file it has sent, and "ended <0|1>" when the restore has ended (1: whole).
// With <hold at bytes> (-1: never) the stream to the server stops before the first portion that
// would go once that many bytes were sent: the child prints "held <bytes>" and waits there for
// good, so the restore stays at that moment until the child is killed.
//   firebird_restore_child settle <record folder>
// does what the program's start does with what killed restores left, and prints each restore log
// line's status as "line <status>", then "settled <count>".
// Either form may begin with --clock-offset=<ms>: this computer's clock, as the restore reads it, is
// that far off the system's (a clock set wrong, or set right since).
#include "FirebirdRestore.h"
#include "ProcessLocale.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

#include <unistd.h>

using namespace zb::backup;

namespace {
int settle(const QString &recordFolder) {
    const QList<LeftRestore> left = settleCutShortFirebirdRestores(recordFolder);
    for (const LeftRestore &restore : left)
        std::printf("line %s\n", restore.logEntry().statusText().toUtf8().constData());
    std::printf("settled %lld\n", static_cast<long long>(left.size()));
    std::fflush(stdout);
    return 0;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp).
    zb::useCCaseAndNumbersInProcess();
    QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1).startsWith(QStringLiteral("--clock-offset="))) {
        const qint64 offset = args.takeAt(1).section(u'=', 1).toLongLong();
        firebirdRestoreTestHooks().clock = [offset] { return QDateTime::currentMSecsSinceEpoch() + offset; };
    }
    if (args.size() == 3 && args.at(1) == QStringLiteral("settle"))
        return settle(args.at(2));
    if (args.size() < 7 || args.size() > 9) {
        std::fprintf(stderr,
                     "usage: firebird_restore_child <backup> <database> <user> <password> <record folder> "
                     "<way> [<hold at bytes> [<replace 0|1>]]\n"
                     "       firebird_restore_child settle <record folder>\n");
        return 2;
    }
    FirebirdRestoreJob job;
    job.kaynakDosya = args.at(1);
    job.hedefDosya = args.at(2);
    job.kullaniciAdi = args.at(3);
    job.kullaniciSifre = args.at(4);
    job.recordFolder = args.at(5);
    job.replace = args.size() < 9 || args.at(8) != QStringLiteral("0");
    if (args.at(6) == QStringLiteral("infolder"))
        job.way = FirebirdRestoreWay::InFolder;
    else if (args.at(6) == QStringLiteral("saveold"))
        job.way = FirebirdRestoreWay::SaveOldFirst;
    const qint64 holdAt = args.size() >= 8 ? args.at(7).toLongLong() : -1;
    RunEnvironment env;
    env.received = [](qint64 bytes) {
        std::printf("sent %lld\n", static_cast<long long>(bytes));
        std::fflush(stdout);
    };
    env.sending = [holdAt](qint64 bytes) {
        if (holdAt < 0 || bytes < holdAt)
            return;
        std::printf("held %lld\n", static_cast<long long>(bytes));
        std::fflush(stdout);
        for (;;)
            ::pause();
    };
    const FirebirdRestoreResult result = restoreFirebird(job, env);
    std::printf("ended %d %s\n", result.ok() ? 1 : 0, result.message.toLocal8Bit().constData());
    std::fflush(stdout);
    return result.ok() ? 0 : 1;
}
