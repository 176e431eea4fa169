// Two programs (two users of one computer, or two computers writing to one share) whose copy jobs
// of one name write into one target folder, due in the same minute, on the disks users carry:
// exFAT and NTFS through FUSE, where the kernel has no rename that refuses to replace a name. Each
// program runs in a process of its own (folder_program_child) with its own program folder and
// source; both runs start together.
#include "DiskImage.h"
#include "FileTreeHelpers.h"
#include "HeldChild.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <utility>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace zbtest;

namespace {

using TwoPrograms = DiskImageTest;

const QString kJob = QStringLiteral("Ortak");
constexpr int kPairs = 20;
constexpr int kFiles = 240;

// One program: its program folder, its source (files that name the program) and its process.
struct Program {
    QTemporaryDir dir;
    QString tag;
    std::unique_ptr<QProcess> process;

    QString programFolder() const { return dir.filePath(QStringLiteral("program")); }
    QString source() const { return dir.filePath(QStringLiteral("kaynak")); }

    void makeSource() {
        ASSERT_TRUE(QDir().mkpath(programFolder() + QStringLiteral("/Data")));
        for (int i = 0; i < kFiles; ++i)
            writeFile(source() + QStringLiteral("/alt%1/dosya%2.txt").arg(i % 3).arg(i),
                      (tag + QStringLiteral(" programının dosyası %1 ").arg(i)).toUtf8().repeated(40));
    }

    // Started with an empty backup log and waiting for the word to run its job; with a FIFO, held
    // after its run looked for its run folder and before it makes it (folder_program_child).
    void start(const QString &target, const QString &clock, const QString &holdFifo = {}) {
        QFile::remove(programFolder() + QStringLiteral("/backup2.ask"));
        output.clear();
        process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZB_PROGRAM_DIR"), programFolder());
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        QStringList arguments{source(), target, kJob, clock};
        if (!holdFifo.isEmpty())
            arguments << holdFifo;
        process->start(QStringLiteral(ZB_FOLDER_PROGRAM_CHILD), arguments);
        ASSERT_TRUE(process->waitForStarted(30000));
        while (!process->canReadLine())
            ASSERT_TRUE(process->waitForReadyRead(30000)) << process->readAllStandardError().toStdString();
        ASSERT_EQ(process->readLine().trimmed(), QByteArray("ready"));
    }

    // The lines of its backup log once its run has closed (those said with another word: `word`).
    QStringList logLines(const QByteArray &word = "LOG") {
        if (process->state() != QProcess::NotRunning || output.isEmpty()) {
            EXPECT_TRUE(process->waitForFinished(120000));
            EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
            output += process->readAllStandardOutput();
        }
        QStringList lines;
        for (const QByteArray &line : output.split('\n'))
            if (line.startsWith(word + ' '))
                lines << QString::fromUtf8(line.mid(word.size() + 1)).trimmed();
        return lines;
    }
    QByteArray output;

    // Whether a folder holds exactly this program's source, file by file.
    bool holdsItsSource(const QString &folder) const {
        const QStringList files = filesBelow(source());
        if (filesBelow(folder) != files)
            return false;
        for (const QString &file : files)
            if (readFile(folder + u'/' + file) != readFile(source() + u'/' + file))
                return false;
        return true;
    }
};

QString field(const QString &line, const QString &name) {
    return line.section(u'|' + name + u'=', 1).section(u'|', 0, 0);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, TwoPrograms, testing::Values(DiskImage::Kind::ExFat, DiskImage::Kind::Ntfs),
                         diskKindName);

// Each pair runs in a minute of its own: in every other pair both runs start together, in the
// others the first program is held (stopped) as soon as its unfinished run folder appears and the
// second runs to its end meanwhile. Of two runs of one minute only one can make the run folder: that
// run logs "Başarılı" for a folder that holds exactly its own source; the other neither works in
// that folder nor removes it (nor the unfinished folder of the run that is held), and says it did
// not back up. Nothing unfinished or claimed is left behind.
TEST_P(TwoPrograms, EveryRunLoggedAsMadeNamesAFolderThatHoldsItsOwnSource) {
    REQUIRE_DISK_IMAGE(disk());
    Program a, b;
    a.tag = QStringLiteral("Birinci");
    b.tag = QStringLiteral("İkinci");
    ASSERT_NO_FATAL_FAILURE(a.makeSource());
    ASSERT_NO_FATAL_FAILURE(b.makeSource());
    const QString target = disk().path(QStringLiteral("Yedekler"));
    int held = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        const bool holdFirst = pair % 2 == 1;
        SCOPED_TRACE(
            QStringLiteral("pair %1%2").arg(pair).arg(holdFirst ? ", first held" : "").toStdString());
        const QString minute = QStringLiteral("%1").arg(pair + 10, 2, 10, QLatin1Char('0'));
        const QString clock = QStringLiteral("2026-06-02T10:") + minute + QStringLiteral(":05");
        const QString runFolder = target + QStringLiteral("/Ortak_20260602_10") + minute;
        const QString unfinished = runFolder + QStringLiteral(".zbpart");
        ASSERT_NO_FATAL_FAILURE(a.start(target, clock));
        ASSERT_NO_FATAL_FAILURE(b.start(target, clock));
        a.process->write("go\n");
        a.process->waitForBytesWritten(10000);
        bool caught = false;
        if (holdFirst) {
            QElapsedTimer waited;
            waited.start();
            while (!QFileInfo::exists(unfinished) && a.process->state() == QProcess::Running &&
                   waited.elapsed() < 30000)
                QThread::usleep(200);
            ::kill(pid_t(a.process->processId()), SIGSTOP);
            caught = QFileInfo::exists(unfinished);
            held += caught ? 1 : 0;
        }
        b.process->write("go\n");
        b.process->waitForBytesWritten(10000);
        const QStringList linesOfB = b.logLines();
        if (caught) {
            // The held run's unfinished folder is its own still: what it holds is what the held
            // run has written so far of its own files (the one it was writing may be short).
            EXPECT_TRUE(QFileInfo(unfinished).isDir()) << "removed while its run was held";
            for (const QString &file : filesBelow(unfinished))
                EXPECT_TRUE(readFile(a.source() + u'/' + file).startsWith(readFile(unfinished + u'/' + file)))
                    << file.toStdString();
        }
        if (holdFirst)
            ::kill(pid_t(a.process->processId()), SIGCONT);
        const QStringList linesOfA = a.logLines();
        int made = 0;
        for (const auto &[p, lines] : {std::pair{&a, linesOfA}, std::pair{&b, linesOfB}}) {
            for (const QString &line : lines) {
                const QString status = field(line + u'|', QStringLiteral("DURUMU"));
                if (status != QStringLiteral("Başarılı"))
                    continue;
                ++made;
                const QString folder = field(line, QStringLiteral("HEDEF"));
                EXPECT_EQ(folder.toStdString(), runFolder.toStdString());
                EXPECT_TRUE(p->holdsItsSource(folder))
                    << p->tag.toStdString() << ": " << line.toStdString() << "\n"
                    << filesBelow(folder).join(u' ').toStdString();
            }
        }
        EXPECT_EQ(made, 1) << linesOfA.join(u'\n').toStdString() << "\n"
                           << linesOfB.join(u'\n').toStdString();
        // Only the run folder of the run that made it: nothing unfinished, no claim, nothing of the
        // other program's.
        const QStringList ofThisMinute =
            QDir(target).entryList({QStringLiteral("Ortak_20260602_10") + minute + u'*'},
                                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(ofThisMinute, QStringList{QFileInfo(runFolder).fileName()});
        if (HasFailure())
            break;
    }
    // The held runs were held while they worked, not after they had ended.
    if (!HasFailure()) {
        EXPECT_GT(held, kPairs / 4);
    }
}

namespace {

using TwoProgramsHeld = DiskImageTest;

// What the held program writes into its FIFO when it is held: the run folder; empty when it ended
// without being held.
QString heldAt(const QByteArray &fifo, QProcess &process) {
    return zbtest::heldChildSays(fifo, process, 120000);
}

// Lets the held program go on.
bool release(const QByteArray &fifo, QProcess &process) {
    return zbtest::letHeldChildGo(fifo, process, 120000);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, TwoProgramsHeld,
                         testing::Values(DiskImage::Kind::Ext4SmallInodes, DiskImage::Kind::ExFat,
                                         DiskImage::Kind::Ntfs),
                         diskKindName);

// The second program's run looks for its run folder, finds none, and is held before it makes it;
// meanwhile the first program's run of the same minute makes the folder and ends. The held run,
// let go, finds a folder of the name that it did not make: it is another run's backup. It neither
// works in it nor removes it, fails saying so, and its job stays due: the next tick, a minute
// later, backs it up into a folder of its own. Every "Başarılı" line names a folder that holds
// exactly that program's source.
TEST_P(TwoProgramsHeld, ARunFolderMadeByAnotherRunAfterTheLookIsNotWorkedIn) {
    REQUIRE_DISK_IMAGE(disk());
    Program a, b;
    a.tag = QStringLiteral("Birinci");
    b.tag = QStringLiteral("İkinci");
    ASSERT_NO_FATAL_FAILURE(a.makeSource());
    ASSERT_NO_FATAL_FAILURE(b.makeSource());
    writeFile(b.source() + QStringLiteral("/yalniz ikincinin.txt"), "ikinci programın fazladan dosyası");
    const QString target = disk().path(QStringLiteral("Yedekler"));
    const QString runFolder = target + QStringLiteral("/Ortak_20260602_1005");
    const QString laterFolder = target + QStringLiteral("/Ortak_20260602_1006");
    const QByteArray fifo = QFile::encodeName(b.dir.filePath(QStringLiteral("tut")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QString clock = QStringLiteral("2026-06-02T10:05:05");
    ASSERT_NO_FATAL_FAILURE(a.start(target, clock));
    ASSERT_NO_FATAL_FAILURE(b.start(target, clock, QFile::decodeName(fifo)));

    b.process->write("go\n");
    b.process->waitForBytesWritten(10000);
    ASSERT_EQ(heldAt(fifo, *b.process), runFolder) << b.process->readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(runFolder));
    a.process->write("go\n");
    a.process->waitForBytesWritten(10000);
    const QStringList linesOfA = a.logLines();
    ASSERT_TRUE(QFileInfo(runFolder).isDir()) << linesOfA.join(u'\n').toStdString();
    ASSERT_TRUE(release(fifo, *b.process));
    const QStringList linesOfB = b.logLines();
    const QStringList dueOfB = b.logLines("DUE");
    const QStringList laterOfB = b.logLines("LATER");

    const auto made = [](const QStringList &lines) {
        QStringList folders;
        for (const QString &line : lines)
            if (field(line + u'|', QStringLiteral("DURUMU")) == QStringLiteral("Başarılı"))
                folders << field(line, QStringLiteral("HEDEF"));
        return folders;
    };
    EXPECT_EQ(made(linesOfA), QStringList{runFolder}) << linesOfA.join(u'\n').toStdString();
    EXPECT_TRUE(a.holdsItsSource(runFolder)) << filesBelow(runFolder).join(u' ').toStdString();
    EXPECT_EQ(made(linesOfB), QStringList()) << linesOfB.join(u'\n').toStdString();
    EXPECT_TRUE(linesOfB.join(u'\n').contains(
        QStringLiteral("Aynı yedek klasörü adını kullanan başka bir yedekleme var")))
        << linesOfB.join(u'\n').toStdString();
    EXPECT_EQ(dueOfB, QStringList{QStringLiteral("1")});
    EXPECT_EQ(made(laterOfB), QStringList{laterFolder}) << laterOfB.join(u'\n').toStdString();
    EXPECT_TRUE(b.holdsItsSource(laterFolder)) << filesBelow(laterFolder).join(u' ').toStdString();
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QFileInfo(runFolder).fileName(), QFileInfo(laterFolder).fileName()}));
}
