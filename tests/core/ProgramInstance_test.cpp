// One program per program folder: the lock below the folder and the show request to its holder.
#include "BoundedCall.h"
#include "KillClaim.h"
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
#include <QThread>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

namespace {
QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

// The kind of what stands at path, not following a link; 0 when nothing is there.
mode_t kindAt(const QString &path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

void setModified(const QString &path, const QDateTime &when) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}
} // namespace

// Only a regular file can be the lock. Anything else under its name is reported as what it is,
// left as it is, and never opened: a FIFO would hold the start for good in its open.
TEST(ProgramInstance, ALockThatIsNoRegularFileIsReportedAndNeverWaitedFor) {
    const struct {
        const char *what;
        std::function<void(const QString &lock)> make;
        const char *named;
    } cases[] = {
        {"a FIFO", [](const QString &lock) { ASSERT_EQ(::mkfifo(native(lock).constData(), 0600), 0); },
         "FIFO"},
        {"a folder", [](const QString &lock) { ASSERT_TRUE(QDir().mkpath(lock)); }, "klasör"},
        {"a symbolic-link loop",
         [](const QString &lock) { ASSERT_EQ(::symlink("Yedekleme.lock", native(lock).constData()), 0); },
         "sembolik bağlantı"},
        {"a link that leads nowhere",
         [](const QString &lock) { ASSERT_EQ(::symlink("Yok/Yedekleme.lock", native(lock).constData()), 0); },
         "sembolik bağlantı"},
        {"a socket",
         [](const QString &lock) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(fd, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const QByteArray path = native(lock);
             ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
             std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
             ::close(fd);
         },
         "soket"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zbtest::TempProgramDir dir;
        const QString lock = dir.file("Yedekleme.lock");
        c.make(lock);
        const mode_t kind = kindAt(lock);
        ProgramInstance::Claim claim = ProgramInstance::Claim::Owner;
        QString reason;
        ASSERT_TRUE(zbtest::finishesInTime(
            [&] {
                ProgramInstance start(dir.path());
                claim = start.claim(300, 300);
                reason = start.reason();
            },
            {lock}));
        EXPECT_EQ(claim, ProgramInstance::Claim::Refused);
        EXPECT_TRUE(reason.contains(QStringLiteral("kilit dosyası oluşturulamadı"))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QStringLiteral("normal bir dosya değil"))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.named))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(lock)) << reason.toStdString();
        EXPECT_EQ(kindAt(lock), kind); // left as it was
    }
}

// The reason is worded in the language it is given, the words put into it too.
TEST(ProgramInstance, TheReasonIsTranslated) {
    zbtest::TempProgramDir dir;
    const QString lock = dir.file("Yedekleme.lock");
    ASSERT_EQ(::mkfifo(native(lock).constData(), 0600), 0);
    QString reason;
    ASSERT_TRUE(zbtest::finishesInTime(
        [&] {
            ProgramInstance start(dir.path());
            start.setTranslation([](const QString &text) { return u'[' + text + u']'; });
            start.claim(300, 300);
            reason = start.reason();
        },
        {lock}));
    EXPECT_EQ(reason,
              QStringLiteral("[Program klasöründe kilit dosyası oluşturulamadı ([yerinde normal bir dosya "
                             "değil, bir FIFO var]): %1]")
                  .arg(lock));
}

// A lock file that names no holder is left over (a power cut between its making and its writing),
// whatever its date says: dated next year after the clock was set back, a moment ahead, just now.
// A start watching one that is not old takes it over after some seconds, even when its own time to
// reach a holder is shorter.
TEST(ProgramInstance, ALockThatNamesNoHolderIsNoOnesWhateverItsDate) {
    const struct {
        const char *what;
        qint64 offsetSecs;
    } cases[] = {{"dated next year", 365 * 24 * 3600}, {"dated two seconds ahead", 2}, {"dated now", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zbtest::TempProgramDir dir;
        dir.writeBytes("Yedekleme.lock", QByteArray());
        setModified(dir.file("Yedekleme.lock"), QDateTime::currentDateTime().addSecs(c.offsetSecs));
        ProgramInstance start(dir.path());
        EXPECT_EQ(start.claim(300, 300), ProgramInstance::Claim::Owner) << start.reason().toStdString();
        EXPECT_EQ(dir.readBytes("Yedekleme.lock").split('\n').value(0),
                  QByteArray::number(QCoreApplication::applicationPid()));
        EXPECT_EQ(zb::ClaimMaker::read(dir.readBytes("Yedekleme.lock")).pid,
                  qint64(QCoreApplication::applicationPid()));
    }
}

// A holder is a holder whatever the date of its lock file.
TEST(ProgramInstance, AHoldersLockDatedAheadIsKept) {
    zbtest::TempProgramDir dir;
    ProgramInstance first(dir.path());
    ASSERT_EQ(first.claim(), ProgramInstance::Claim::Owner);
    const QByteArray held = dir.readBytes("Yedekleme.lock");
    setModified(first.lockFilePath(), QDateTime::currentDateTime().addYears(1));
    ProgramInstance later(dir.path());
    EXPECT_EQ(later.claim(300, 300), ProgramInstance::Claim::Refused);
    EXPECT_EQ(dir.readBytes("Yedekleme.lock"), held);
}

// Starts at the same moment on one folder: exactly one holds it, also when each of them finds a
// lock file left over that every one of them would take over.
TEST(ProgramInstance, StartsAtTheSameMomentGiveOneOwner) {
    const struct {
        const char *what;
        qint64 leftOverOffsetSecs; // 0: no lock file
    } cases[] = {
        {"no lock file", 0}, {"a lock left an hour ago", -3600}, {"a lock dated next year", 365 * 24 * 3600}};
    constexpr int kStarts = 6;
    for (const auto &c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << c.what << ", round " << round);
            zbtest::TempProgramDir dir;
            if (c.leftOverOffsetSecs != 0) {
                dir.writeBytes("Yedekleme.lock", QByteArray());
                setModified(dir.file("Yedekleme.lock"),
                            QDateTime::currentDateTime().addSecs(c.leftOverOffsetSecs));
            }
            std::latch ready(kStarts), claimed(kStarts);
            std::vector<ProgramInstance::Claim> claims(kStarts, ProgramInstance::Claim::Refused);
            std::vector<std::unique_ptr<QThread>> starts;
            for (int i = 0; i < kStarts; ++i) {
                starts.emplace_back(QThread::create([&, i] {
                    ProgramInstance start(dir.path());
                    ready.arrive_and_wait();
                    claims[size_t(i)] = start.claim(300, 300);
                    // Every start holds what it got until all have claimed.
                    claimed.arrive_and_wait();
                }));
                starts.back()->start();
            }
            for (const auto &t : starts)
                t->wait();
            EXPECT_EQ(std::count(claims.begin(), claims.end(), ProgramInstance::Claim::Owner), 1);
        }
    }
}

// A lock file as earlier versions wrote it (the process, the program and the computer, one a line):
// one its killed program left is taken over; one its program still holds locked is not.
TEST(ProgramInstance, ALockFileOfAnEarlierVersionIsJudgedByItsLock) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "its program runs" : "its program was killed");
        zbtest::TempProgramDir dir;
        dir.writeBytes("Yedekleme.lock", "4194303\nyedekleme\nbaska-bilgisayar\n");
        const int holder = ::open(native(dir.file("Yedekleme.lock")).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        if (held) {
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        ProgramInstance start(dir.path());
        EXPECT_EQ(start.claim(300, 300),
                  held ? ProgramInstance::Claim::Refused : ProgramInstance::Claim::Owner)
            << start.reason().toStdString();
        ::close(holder);
        if (!held) {
            EXPECT_EQ(zb::ClaimMaker::read(dir.readBytes("Yedekleme.lock")).pid,
                      qint64(QCoreApplication::applicationPid()));
        }
    }
}

// A program folder on this computer's own disk whose lock names another machine id (the system was
// reinstalled or cloned, and the computer got a new one) is not locked for good by a program of
// that earlier id: a lock nobody holds is taken over; one still held is not.
TEST(ProgramInstance, ALockOfAnotherMachineIdOnThisDiskIsJudgedByItsLock) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "its program runs" : "its program is gone");
        zbtest::TempProgramDir dir;
        dir.writeBytes("Yedekleme.lock",
                       QByteArray("4194303\nyedekleme\n") + host + "\ncomputer=" + host +
                           "\nmachine=00000000000000000000000000000001\nboot=an-earlier-boot"
                           "\npid=4194303\nstart=1\n");
        const int holder = ::open(native(dir.file("Yedekleme.lock")).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        if (held) {
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        ProgramInstance start(dir.path());
        EXPECT_EQ(start.claim(300, 300),
                  held ? ProgramInstance::Claim::Refused : ProgramInstance::Claim::Owner)
            << start.reason().toStdString();
        ::close(holder);
    }
}
