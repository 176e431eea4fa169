// A Firebird restore in a process of its own, for the tests that kill a restore part-way:
//   firebird_restore_child <backup file> <database> <user> <password> <record folder> <way> [<hold>]
// <way> is "auto", "infolder" or "saveold". Prints "sent <bytes>" each time the restore reports the
// bytes of the backup file it has sent, and "ended <0|1>" when the restore has ended (1: whole).
// With <hold> (bytes), the first report of at least that many bytes while part of the file is still
// to be sent holds the restore there: the child prints "held <bytes>" and sends nothing more until a
// line or the end comes on its standard input, so a test that kills it then kills a restore that
// cannot have ended. A report of the whole file is never held: the child prints "not held" instead.
#include "FirebirdRestore.h"
#include "ProcessLocale.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

using namespace zb::backup;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp).
    zb::useCCaseAndNumbersInProcess();
    const QStringList args = app.arguments();
    if (args.size() != 7 && args.size() != 8) {
        std::fprintf(stderr,
                     "usage: firebird_restore_child <backup> <database> <user> <password> <record folder> "
                     "<way> [<hold at bytes>]\n");
        return 2;
    }
    FirebirdRestoreJob job;
    job.kaynakDosya = args.at(1);
    job.hedefDosya = args.at(2);
    job.kullaniciAdi = args.at(3);
    job.kullaniciSifre = args.at(4);
    job.recordFolder = args.at(5);
    job.replace = true;
    if (args.at(6) == QStringLiteral("infolder"))
        job.way = FirebirdRestoreWay::InFolder;
    else if (args.at(6) == QStringLiteral("saveold"))
        job.way = FirebirdRestoreWay::SaveOldFirst;
    const qint64 holdAt = args.size() == 8 ? args.at(7).toLongLong() : -1;
    const qint64 whole = QFileInfo(job.kaynakDosya).size();
    bool held = false;
    RunEnvironment env;
    // Called on the thread that feeds the server, before the bytes reported go on: waiting here
    // keeps the rest of the file from the server.
    env.received = [holdAt, whole, &held](qint64 bytes) {
        std::printf("sent %lld\n", static_cast<long long>(bytes));
        if (holdAt >= 0 && !held && bytes >= holdAt) {
            held = true;
            if (bytes < whole) {
                std::printf("held %lld\n", static_cast<long long>(bytes));
                std::fflush(stdout);
                char line[64];
                if (!std::fgets(line, sizeof line, stdin))
                    std::clearerr(stdin);
            } else {
                std::printf("not held\n");
            }
        }
        std::fflush(stdout);
    };
    const FirebirdRestoreResult result = restoreFirebird(job, env);
    std::printf("ended %d %s\n", result.ok() ? 1 : 0, result.message.toLocal8Bit().constData());
    std::fflush(stdout);
    return result.ok() ? 0 : 1;
}
