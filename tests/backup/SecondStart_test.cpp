// The program started twice on one program folder, as a user or an autostart does it: the second
// start brings the first one's window up and ends, so every due job runs once.
#include "TempProgramDir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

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
    const QDeadlineTimer deadline(15000);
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
#endif
