// The program started twice on one program folder, as a user or an autostart does it: the second
// start brings the first one's window up and ends, so every due job runs once.
#include "TempProgramDir.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/stat.h>

#ifdef ZB_PROGRAM_EXE
namespace {
// The program on the offscreen platform over a program folder; ended (SIGTERM, then SIGKILL) when
// the test is done with it.
struct Program {
    explicit Program(const zbtest::TempProgramDir &dir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZB_PROGRAM_DIR"), dir.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(ZB_PROGRAM_EXE), {});
    }
    ~Program() {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Waits for the program to end and returns what it wrote.
    QByteArray finish(int timeoutMs = 15000) {
        process.waitForFinished(timeoutMs);
        return process.readAll();
    }
    QProcess process;
};

// The process that holds the folder's lock: the first line of the lock file names it.
qint64 lockHolder(const zbtest::TempProgramDir &dir) {
    QFile lock(dir.file("Yedekleme.lock"));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine().trimmed().toLongLong();
}

bool waitForHolder(const zbtest::TempProgramDir &dir, const QProcess &process) {
    const QDeadlineTimer deadline(120000); // a safety limit only: a loaded machine starts slowly
    while (!deadline.hasExpired()) {
        if (lockHolder(dir) == process.processId())
            return true;
        QThread::msleep(50);
    }
    return false;
}

const QByteArray kHandedOver = QStringLiteral("zaten çalışıyor").toUtf8();
} // namespace

TEST(SecondStart, BringsUpTheFirstProgramsWindowAndEnds) {
    zbtest::TempProgramDir dir;
    Program first(dir);
    ASSERT_TRUE(first.process.waitForStarted(10000));
    ASSERT_TRUE(waitForHolder(dir, first.process));

    Program second(dir);
    const QByteArray said = second.finish();
    ASSERT_EQ(second.process.state(), QProcess::NotRunning) << said.toStdString();
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    // Said only after the first program has answered that it showed its window.
    EXPECT_TRUE(said.contains(kHandedOver)) << said.toStdString();

    EXPECT_EQ(first.process.state(), QProcess::Running);
    EXPECT_EQ(lockHolder(dir), first.process.processId());
    first.process.terminate();
    ASSERT_TRUE(first.process.waitForFinished(5000));
    EXPECT_FALSE(QFileInfo::exists(dir.file("Yedekleme.lock"))); // released at its end
}

TEST(SecondStart, TheLockOfAKilledProgramIsTakenOver) {
    zbtest::TempProgramDir dir;
    auto killed = std::make_unique<Program>(dir);
    ASSERT_TRUE(killed->process.waitForStarted(10000));
    ASSERT_TRUE(waitForHolder(dir, killed->process));
    killed->process.kill();
    ASSERT_TRUE(killed->process.waitForFinished(5000));
    ASSERT_TRUE(QFileInfo::exists(dir.file("Yedekleme.lock"))); // left behind
    killed.reset();

    Program next(dir);
    ASSERT_TRUE(next.process.waitForStarted(10000));
    ASSERT_TRUE(waitForHolder(dir, next.process)) << next.process.readAll().toStdString();
    EXPECT_EQ(next.process.state(), QProcess::Running);

    // It is the program of the folder now: a later start reaches it.
    Program later(dir);
    const QByteArray said = later.finish();
    EXPECT_EQ(later.process.exitCode(), 0);
    EXPECT_TRUE(said.contains(kHandedOver)) << said.toStdString();
    EXPECT_EQ(next.process.state(), QProcess::Running);
}

TEST(SecondStart, AStartThatCannotTakeTheLockSaysWhyAndEnds) {
    zbtest::TempProgramDir dir;
    dir.writeBytes("Yedekleme.lock/x", "x"); // a folder where the lock file goes
    Program start(dir);
    const QByteArray said = start.finish();
    ASSERT_EQ(start.process.state(), QProcess::NotRunning);
    EXPECT_EQ(start.process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(start.process.exitCode(), 0);
    EXPECT_TRUE(said.contains(QStringLiteral("kilit dosyası oluşturulamadı").toUtf8())) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file("Ayar.ini"))); // nothing of the program ran
}

// A FIFO under the lock's name held the start for good in its open, before anything was said. The
// start now names it, in the user's language, and ends at once; the FIFO stays.
TEST(SecondStart, ALockThatIsAFifoIsReportedInTheUsersLanguageAndTheStartEnds) {
    zbtest::TempProgramDir dir;
    dir.writeBytes("Language/english.lng",
                   "Program klasöründe kilit dosyası oluşturulamadı (%1): %2=The program folder's lock "
                   "file could not be made (%1): %2\r\n"
                   "yerinde normal bir dosya değil, bir FIFO var=a FIFO stands in its place\r\n");
    dir.writeBytes("Ayar.ini", "\xEF\xBB\xBF[ZbStored]\r\nDIL=english\r\n");
    const QByteArray settings = dir.readBytes("Ayar.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("Yedekleme.lock")).constData(), 0600), 0);
    Program start(dir);
    const QByteArray said = start.finish(10000);
    ASSERT_EQ(start.process.state(), QProcess::NotRunning) << "held by the FIFO";
    EXPECT_EQ(start.process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(start.process.exitCode(), 0);
    EXPECT_TRUE(
        said.contains(QStringLiteral("The program folder's lock file could not be made (a FIFO stands in "
                                     "its place): %1")
                          .arg(dir.file("Yedekleme.lock"))
                          .toUtf8()))
        << said.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(dir.file("Yedekleme.lock")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(dir.readBytes("Ayar.ini"), settings); // nothing of the program ran
}

// An empty lock file dated next year (the clock set back after a crash) names no holder: the
// program starts and holds the folder.
TEST(SecondStart, AnEmptyLockDatedNextYearIsTakenOver) {
    zbtest::TempProgramDir dir;
    dir.writeBytes("Yedekleme.lock", QByteArray());
    {
        QFile lock(dir.file("Yedekleme.lock"));
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            lock.setFileTime(QDateTime::currentDateTime().addYears(1), QFileDevice::FileModificationTime));
    }
    Program start(dir);
    ASSERT_TRUE(start.process.waitForStarted(10000));
    ASSERT_TRUE(waitForHolder(dir, start.process)) << start.process.readAll().toStdString();
    EXPECT_EQ(start.process.state(), QProcess::Running);
}

// Programs started on one folder at the same moment run once: one holds the folder, every other
// one hands over to it and ends. Also when each of them finds a lock left over that it would take.
TEST(SecondStart, ProgramsStartedAtTheSameMomentRunOnce) {
    for (const bool leftOver : {false, true}) {
        SCOPED_TRACE(leftOver ? "a lock left over" : "no lock");
        zbtest::TempProgramDir dir;
        if (leftOver)
            dir.writeBytes("Yedekleme.lock", QByteArray());
        std::vector<std::unique_ptr<Program>> programs;
        for (int i = 0; i < 4; ++i)
            programs.push_back(std::make_unique<Program>(dir));
        // Three of them end; the one that holds the folder keeps running.
        const auto ended = [&] {
            return std::count_if(programs.begin(), programs.end(),
                                 [](const auto &p) { return p->process.state() == QProcess::NotRunning; });
        };
        const QDeadlineTimer deadline(20000);
        while (ended() < 3 && !deadline.hasExpired())
            for (const auto &p : programs)
                p->process.waitForFinished(50);
        int running = 0;
        for (const auto &p : programs) {
            if (p->process.state() != QProcess::NotRunning) {
                ++running;
                EXPECT_EQ(lockHolder(dir), p->process.processId());
                continue;
            }
            const QByteArray said = p->process.readAll();
            EXPECT_EQ(p->process.exitCode(), 0) << said.toStdString();
            EXPECT_TRUE(said.contains(kHandedOver)) << said.toStdString();
        }
        EXPECT_EQ(running, 1);
    }
}
#endif
