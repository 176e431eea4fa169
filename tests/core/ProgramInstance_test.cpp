// One program per program folder: the lock below the folder and the show request to its holder.
#include "ProgramInstance.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <future>

using zb::ProgramInstance;

TEST(ProgramInstance, TheFirstStartHoldsTheFolderUntilItEnds) {
    zbtest::TempProgramDir dir;
    {
        ProgramInstance first(dir.path());
        ASSERT_EQ(first.claim(), ProgramInstance::Claim::Owner) << first.reason().toStdString();
        EXPECT_EQ(first.lockFilePath(), dir.file("Yedekleme.lock"));
        EXPECT_TRUE(QFileInfo::exists(first.lockFilePath()));
        QLocalSocket probe;
        probe.connectToServer(first.serverName());
        EXPECT_TRUE(probe.waitForConnected(5000)) << "later starts must reach it";
    }
    // Released at the end: the next start holds it.
    EXPECT_FALSE(QFileInfo::exists(dir.file("Yedekleme.lock")));
    ProgramInstance next(dir.path());
    EXPECT_EQ(next.claim(), ProgramInstance::Claim::Owner);
}

TEST(ProgramInstance, ALaterStartAsksTheHolderToShowItsWindowAndEnds) {
    zbtest::TempProgramDir dir;
    ProgramInstance first(dir.path());
    ASSERT_EQ(first.claim(), ProgramInstance::Claim::Owner);
    QSignalSpy shown(&first, &ProgramInstance::showRequested);

    // The same folder through a path of another spelling: still the same program folder.
    const QString otherSpelling = dir.path() + QStringLiteral("Data/../");
    QDir().mkpath(dir.file("Data"));
    // The second start blocks while it waits for the answer, so it runs beside this thread, whose
    // event loop lets the holder answer.
    auto second = std::async(std::launch::async, [otherSpelling] {
        ProgramInstance later(otherSpelling);
        return later.claim(10000, 10000);
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
    EXPECT_EQ(second.get(), ProgramInstance::Claim::HandedOver);
    EXPECT_EQ(shown.count(), 1);
}

TEST(ProgramInstance, AHolderThatDoesNotAnswerIsNamedAndTheStartEnds) {
    zbtest::TempProgramDir dir;
    ProgramInstance first(dir.path());
    ASSERT_EQ(first.claim(), ProgramInstance::Claim::Owner);
    QSignalSpy shown(&first, &ProgramInstance::showRequested);
    // The holder's thread is busy with the second start itself, so it never answers.
    ProgramInstance later(dir.path());
    EXPECT_EQ(later.claim(300, 300), ProgramInstance::Claim::Refused);
    const QString reason = later.reason();
    EXPECT_TRUE(reason.contains(QStringLiteral("ulaşılamadı"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QString::number(QCoreApplication::applicationPid()))) << reason.toStdString();
    EXPECT_TRUE(QFileInfo::exists(first.lockFilePath())); // the holder keeps its lock
    EXPECT_EQ(shown.count(), 0);
}

TEST(ProgramInstance, ALockThatCannotBeMadeIsReported) {
    zbtest::TempProgramDir dir;
    QDir().mkpath(dir.file("Yedekleme.lock/x")); // a folder where the lock file goes
    ProgramInstance start(dir.path());
    EXPECT_EQ(start.claim(300), ProgramInstance::Claim::Refused);
    EXPECT_TRUE(start.reason().contains(QStringLiteral("kilit dosyası"))) << start.reason().toStdString();
    EXPECT_TRUE(start.reason().contains(dir.file("Yedekleme.lock"))) << start.reason().toStdString();
    EXPECT_TRUE(QFileInfo(dir.file("Yedekleme.lock/x")).isDir()); // nothing of it removed
}

TEST(ProgramInstance, AnOldLockFileThatNamesNoHolderIsTakenOver) {
    zbtest::TempProgramDir dir;
    dir.writeBytes("Yedekleme.lock", QByteArray()); // left half-written by a power cut
    {
        QFile lock(dir.file("Yedekleme.lock"));
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    ProgramInstance start(dir.path());
    EXPECT_EQ(start.claim(5000), ProgramInstance::Claim::Owner) << start.reason().toStdString();
    EXPECT_FALSE(dir.readBytes("Yedekleme.lock").isEmpty()); // now naming this holder
}

TEST(ProgramInstance, TwoProgramFoldersAreTwoPrograms) {
    zbtest::TempProgramDir a;
    ProgramInstance first(a.path());
    ASSERT_EQ(first.claim(), ProgramInstance::Claim::Owner);
    zbtest::TempProgramDir b;
    ProgramInstance other(b.path());
    EXPECT_EQ(other.claim(300), ProgramInstance::Claim::Owner);
    EXPECT_NE(first.serverName(), other.serverName());
}
