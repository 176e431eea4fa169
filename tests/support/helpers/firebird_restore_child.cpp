// A Firebird restore in a process of its own, for the tests that kill a restore part-way:
//   firebird_restore_child <backup file> <database> <user> <password> <record folder> <way>
// <way> is "auto", "infolder" or "saveold". Prints "sent <bytes>" each time the restore reports the
// bytes of the backup file it has sent, and "ended <0|1>" when the restore has ended (1: whole).
#include "FirebirdRestore.h"
#include "ProcessLocale.h"

#include <QCoreApplication>

#include <cstdio>

using namespace zb::backup;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp).
    zb::useCCaseAndNumbersInProcess();
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr,
                     "usage: firebird_restore_child <backup> <database> <user> <password> <record folder> "
                     "<way>\n");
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
    RunEnvironment env;
    env.received = [](qint64 bytes) {
        std::printf("sent %lld\n", static_cast<long long>(bytes));
        std::fflush(stdout);
    };
    const FirebirdRestoreResult result = restoreFirebird(job, env);
    std::printf("ended %d %s\n", result.ok() ? 1 : 0, result.message.toLocal8Bit().constData());
    std::fflush(stdout);
    return result.ok() ? 0 : 1;
}
