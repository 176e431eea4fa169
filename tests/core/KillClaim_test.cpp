// A claim a kill can leave: its making, the one rule that judges its maker gone, and its settling.
#include "KillClaim.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using zb::ClaimMaker;
using zb::FoundClaim;
using zb::KillClaim;

namespace {

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray thisHost() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return QByteArray(name);
}

// Every test tells this computer by a machine id of its own, handed in as a file.
class KillClaimTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_machineId = m_dir.filePath(QStringLiteral("machine-id"));
        writeFile(m_machineId, kMachine + "\n");
        zb::setMachineIdFile(m_machineId);
    }
    void TearDown() override { zb::setMachineIdFile(QStringLiteral("/etc/machine-id")); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    const QByteArray kMachine = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    QTemporaryDir m_dir;
    QString m_machineId;
};

} // namespace

TEST_F(KillClaimTest, AClaimNamesItsMakerAndHoldsItsNameUntilReleased) {
    const QString path = file(QStringLiteral("run.zblock"));
    KillClaim claim;
    int error = 0;
    ASSERT_EQ(KillClaim::take(path, "what=run\n", claim, &error), KillClaim::Outcome::Taken) << error;
    const ClaimMaker maker = ClaimMaker::read(readFile(path));
    EXPECT_EQ(maker.machine, kMachine);
    EXPECT_EQ(maker.computer, thisHost());
    EXPECT_EQ(maker.pid, qint64(::getpid()));
    EXPECT_FALSE(maker.start.isEmpty());
    EXPECT_FALSE(maker.boot.isEmpty());
    EXPECT_TRUE(readFile(path).startsWith("what=run\n"));
    EXPECT_TRUE(zb::claimLines(readFile(path)).contains(std::pair<QByteArray, QByteArray>("what", "run")));

    // Another taker (another descriptor: as another process) finds it live, and so does a finder.
    KillClaim second;
    EXPECT_EQ(KillClaim::take(path, {}, second, &error), KillClaim::Outcome::Busy);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(FoundClaim::judge(path).state(), FoundClaim::State::Live);

    EXPECT_TRUE(claim.append("more=1\n"));
    EXPECT_TRUE(readFile(path).endsWith("more=1\n"));
    claim.release();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(FoundClaim::judge(path).state(), FoundClaim::State::Absent);
    EXPECT_EQ(KillClaim::take(path, {}, second, &error), KillClaim::Outcome::Taken);
}

// The one rule, on claims nobody holds locked (their makers were killed, or their computer's locks
// do not reach this one, as on a share).
TEST_F(KillClaimTest, TheMakerOfAnUnheldClaimIsJudgedByOneRule) {
    const ClaimMaker self = ClaimMaker::self();
    const QByteArray pid = QByteArray::number(self.pid);
    const struct {
        const char *what;
        QByteArray text;
        FoundClaim::State state;
    } cases[] = {
        {"empty: cut short while it was made", "", FoundClaim::State::Gone},
        {"a piece of its first line", "comp", FoundClaim::State::Gone},
        {"this process, alive", self.lines(), FoundClaim::State::Live},
        {"this computer, a process number passed to another process",
         "computer=" + thisHost() + "\nmachine=" + kMachine + "\nboot=" + self.boot + "\npid=" + pid +
             "\nstart=1\n",
         FoundClaim::State::Gone},
        {"this computer, another boot",
         "computer=" + thisHost() + "\nmachine=" + kMachine + "\nboot=another-boot\npid=" + pid +
             "\nstart=" + self.start + "\n",
         FoundClaim::State::Gone},
        {"another computer of the same host name (one image)",
         "computer=" + thisHost() +
             "\nmachine=ffffffffffffffffffffffffffffffff\nboot=another-boot\npid=" + pid + "\nstart=1\n",
         FoundClaim::State::Live},
        {"this computer under a host name it had before",
         "computer=old-name-of-this-computer\nmachine=" + kMachine + "\nboot=another-boot\npid=" + pid +
             "\nstart=1\n",
         FoundClaim::State::Gone},
        {"an older version's claim of this host",
         "computer=" + thisHost() + "\nboot=another-boot\npid=" + pid + "\nstart=1\n",
         FoundClaim::State::Gone},
        {"an older version's claim of another host",
         "computer=another-host\nboot=another-boot\npid=" + pid + "\nstart=1\n", FoundClaim::State::Live},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(QStringLiteral("claim"));
        writeFile(path, c.text);
        FoundClaim found = FoundClaim::judge(path);
        EXPECT_EQ(found.state(), c.state);
        // Settled only by a finder that judged it gone.
        EXPECT_EQ(found.remove(), c.state == FoundClaim::State::Gone);
        EXPECT_EQ(QFileInfo::exists(path), c.state == FoundClaim::State::Live);
        QFile::remove(path);
    }
}

// Where there is no machine id the host name tells the computer.
TEST_F(KillClaimTest, WithoutAMachineIdTheHostNameTellsTheComputer) {
    zb::setMachineIdFile(file(QStringLiteral("no-such-machine-id")));
    const ClaimMaker self = ClaimMaker::self();
    EXPECT_EQ(self.machine, thisHost());
    const QString path = file(QStringLiteral("claim"));
    writeFile(path, "computer=" + thisHost() + "\nmachine=" + thisHost() +
                        "\nboot=another-boot\npid=" + QByteArray::number(self.pid) + "\nstart=1\n");
    EXPECT_EQ(FoundClaim::judge(path).state(), FoundClaim::State::Gone);
    writeFile(path, "computer=" + thisHost() + "\nmachine=" + kMachine +
                        "\nboot=another-boot\npid=" + QByteArray::number(self.pid) + "\nstart=1\n");
    EXPECT_EQ(FoundClaim::judge(path).state(), FoundClaim::State::Live);
}

// A claim locked by its maker is live whatever it says, even one that names no maker yet.
TEST_F(KillClaimTest, ALockedClaimIsLive) {
    const QString path = file(QStringLiteral("claim"));
    for (const QByteArray &text :
         {QByteArray(), QByteArray("computer=x\nmachine=y\nboot=z\npid=1\nstart=1\n")}) {
        writeFile(path, text);
        const int holder = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        FoundClaim found = FoundClaim::judge(path);
        EXPECT_EQ(found.state(), FoundClaim::State::Live);
        EXPECT_FALSE(found.remove());
        EXPECT_TRUE(QFileInfo::exists(path));
        ::close(holder);
    }
}

// A name whose claim a killed maker left is settled by the next taker, which then takes it.
TEST_F(KillClaimTest, TakingANameSettlesTheClaimAKillLeft) {
    const QString path = file(QStringLiteral("run.zblock"));
    writeFile(path, "computer=" + thisHost() + "\nmachine=" + kMachine +
                        "\nboot=another-boot\npid=1\nstart=1\n"
                        "left=what-it-made\n");
    QByteArray settled;
    KillClaim claim;
    int error = 0;
    ASSERT_EQ(KillClaim::take(path, {}, claim, &error, [&](FoundClaim &found) { settled = found.text(); }),
              KillClaim::Outcome::Taken);
    EXPECT_TRUE(settled.contains("left=what-it-made\n"));
    EXPECT_EQ(ClaimMaker::read(readFile(path)).pid, qint64(::getpid()));
    EXPECT_FALSE(readFile(path).contains("left="));

    // Something that is no file under the name is never opened nor removed.
    const QString fifo = file(QStringLiteral("fifo.zblock"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    KillClaim other;
    EXPECT_EQ(KillClaim::take(fifo, {}, other, &error), KillClaim::Outcome::Busy);
    EXPECT_TRUE(QFileInfo::exists(fifo));
}

// A claim made under another name is seen only whole and locked; a making a kill left goes.
TEST_F(KillClaimTest, AClaimMadeUnderAnotherNameIsRenamedWholeAndAKilledMakingGoes) {
    const QString pid = QString::number(::getpid());
    const QString making = file(QStringLiteral("Record-%1-abc.making").arg(pid));
    const QString path = file(QStringLiteral("Record-%1-abc.record").arg(pid));
    {
        KillClaim claim;
        int error = 0;
        ASSERT_EQ(KillClaim::make(making, path, "kind=test\n", claim, &error), KillClaim::Outcome::Taken);
        EXPECT_FALSE(QFileInfo::exists(making));
        EXPECT_TRUE(readFile(path).endsWith("kind=test\n"));
        EXPECT_EQ(FoundClaim::judge(path).state(), FoundClaim::State::Live);
    }
    EXPECT_FALSE(QFileInfo::exists(path)); // released with its maker's work

    // Makings of a process that no longer runs (a number no process has) go; this process's stay,
    // as does a name without a process number.
    const QString dead = file(QStringLiteral("Record-%1-x.making").arg(std::numeric_limits<pid_t>::max()));
    const QString live = file(QStringLiteral("Record-%1-y.making").arg(pid));
    const QString odd = file(QStringLiteral("Record-z-z.making"));
    for (const QString &name : {dead, live, odd})
        writeFile(name, {});
    QStringList removed;
    KillClaim::removeLeftMakings(m_dir.path(), QStringLiteral("Record-*.making"),
                                 [&](int, const QByteArray &native) {
                                     removed << QFile::decodeName(native);
                                     ::unlink(native.constData());
                                 });
    EXPECT_EQ(removed, QStringList{dead});
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(odd));
}

namespace {
// A network file system that refuses a lock on a file opened only for reading (NFS: EBADF).
int lockRefusedWhenReadOnly(int fd, int operation) {
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return ::flock(fd, operation);
}

// A file system that takes no lock at all.
int lockNeverTaken(int, int) {
    errno = ENOLCK;
    return -1;
}

struct LockCallScope {
    explicit LockCallScope(zb::ClaimLockCall call) { zb::setClaimLockCall(call); }
    ~LockCallScope() { zb::setClaimLockCall(nullptr); }
};
} // namespace

// Claims are opened for writing before they are locked, so a lock is taken where a share locks only
// files open for writing; where no lock can be taken, that is never read as "nobody holds it": a
// claim that does not name its maker is then left alone, and one that does is judged by its maker.
TEST_F(KillClaimTest, ALockThatCannotBeTakenIsNeverReadAsNobodyHoldingIt) {
    const ClaimMaker self = ClaimMaker::self();
    const QByteArray deadMaker = "computer=" + thisHost() + "\nmachine=" + kMachine + "\nboot=" + self.boot +
                                 "\npid=" + QByteArray::number(self.pid) + "\nstart=1\n";
    const struct {
        const char *what;
        zb::ClaimLockCall lock;
        QByteArray text;
        FoundClaim::State state;
    } cases[] = {
        {"a share locking only files open for writing, a claim cut short", lockRefusedWhenReadOnly, "",
         FoundClaim::State::Gone},
        {"a share locking only files open for writing, a dead maker", lockRefusedWhenReadOnly, deadMaker,
         FoundClaim::State::Gone},
        {"no locks, a claim cut short", lockNeverTaken, "", FoundClaim::State::Live},
        {"no locks, this live process", lockNeverTaken, self.lines(), FoundClaim::State::Live},
        {"no locks, a dead maker of this computer", lockNeverTaken, deadMaker, FoundClaim::State::Gone},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const LockCallScope scope(c.lock);
        const QString path = file(QStringLiteral("claim"));
        writeFile(path, c.text);
        FoundClaim found = FoundClaim::judge(path);
        EXPECT_EQ(found.state(), c.state);
        if (c.state == FoundClaim::State::Live) {
            // A taker leaves the name to the claim it cannot judge gone.
            KillClaim second;
            int error = 0;
            EXPECT_EQ(KillClaim::take(path, {}, second, &error), KillClaim::Outcome::Busy);
            EXPECT_EQ(readFile(path), c.text);
        }
        EXPECT_EQ(found.remove(), c.state == FoundClaim::State::Gone);
        EXPECT_EQ(QFileInfo::exists(path), c.state == FoundClaim::State::Live);
        QFile::remove(path);
    }
}
