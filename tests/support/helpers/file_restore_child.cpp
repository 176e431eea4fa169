// A folder or zip restore in a process of its own, for the tests that kill a restore part-way:
//   file_restore_child folder <backup folder> <target> <program folder> <overwrite 0|1>
//   file_restore_child zip <archive> <target> <program folder> <overwrite 0|1> <password>
// Prints "ended <0|1> <status>" when the restore has ended (1: whole). A test holds it before a
// restored file takes its name (after the claim of the name, where one is made) by naming a FIFO in
// ZB_TEST_HOLD_RESTORE_CLAIM: the restore writes the claimed name (its levels joined by "/") into it, then
// waits until the test writes to it (or ends the process, as a kill at that moment would).
#include "FileRestoreRecord.h"
#include "FolderRestore.h"
#include "ProcessLocale.h"
#include "ZipRestore.h"

#include "FifoHold.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace zb::backup;

namespace {
void holdBeforeRename(const QByteArray &fifo, const QStringList &levels) {
    zbtest::sayAndHold(fifo, QFile::encodeName(levels.join(u'/')));
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp).
    zb::useCCaseAndNumbersInProcess();
    const QStringList args = app.arguments();
    const bool zip = args.size() == 7 && args.at(1) == QStringLiteral("zip");
    if (!zip && (args.size() != 6 || args.at(1) != QStringLiteral("folder"))) {
        std::fprintf(stderr,
                     "usage: file_restore_child folder <backup> <target> <program folder> <0|1>\n"
                     "       file_restore_child zip <archive> <target> <program folder> <0|1> <password>\n");
        return 2;
    }
    const bool overwrite = args.at(5) == QStringLiteral("1");
    // The restore keeps its record in the program folder.
    qputenv("ZB_PROGRAM_DIR", QFile::encodeName(args.at(4)));
    if (const QByteArray fifo = qgetenv("ZB_TEST_HOLD_RESTORE_CLAIM"); !fifo.isEmpty())
        FileRestoreRecord::setRenameHold(
            [fifo](const QStringList &levels) { holdBeforeRename(fifo, levels); });
    FileRestoreResult result;
    if (zip) {
        ZipRestoreJob job{args.at(2), args.at(3), args.at(6), overwrite};
        result = restoreZip(job);
    } else {
        FolderRestoreJob job;
        job.kaynakDizin = args.at(2);
        job.hedefDizin = args.at(3);
        job.maske = QStringLiteral("*.*");
        job.uzerineYaz = overwrite;
        result = restoreFolder(FolderRestorePlan::prepare(job));
    }
    std::printf("ended %d %s\n", result.ok() ? 1 : 0, result.statusText().toLocal8Bit().constData());
    std::fflush(stdout);
    return result.ok() ? 0 : 1;
}
