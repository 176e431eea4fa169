// A folder backup run in a process of its own, for tests that kill it at any moment:
//   folder_backup_child <source> <target base> <job name> <zip: 0|1> <stamp time HH:mm>
// Prints "started" once the run is under way, then runs the backup to its end.
#include "FolderBackup.h"
#include "ProcessLocale.h"
#include "RunContexts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdio>

using namespace zb::backup;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp).
    zb::useCCaseAndNumbersInProcess();
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: folder_backup_child <source> <target> <name> <zip> <HH:mm>\n");
        return 2;
    }
    FolderJob job;
    job.kaynakDizin = args.at(1);
    job.hedefDizin = args.at(2);
    job.yedekAdi = args.at(3);
    job.zipYedekle = args.at(4) == QLatin1String("1");
    job.zipParola1 = QStringLiteral("parola");
    job.altDizin = true;
    job.uzerineYaz = false;
    job.dosyaTurleri = QStringList{QStringLiteral("*.*")};
    const FolderBackupPlan plan = zbtest::folderPlan(
        job, QDateTime(QDate(2011, 3, 12), QTime::fromString(args.at(5), QStringLiteral("HH:mm"))));
    std::printf("started\n");
    std::fflush(stdout);
    const FolderBackupResult result = backUpFolder(plan, {});
    std::printf("%s\n", result.whole() ? "whole" : "not whole");
    return result.whole() ? 0 : 1;
}
