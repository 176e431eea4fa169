/*
 * Tests the hand-over of a finished backup file to a local chat program. They cover the command
 * text built from the job fields, its encoding, the fixed-size record sent before it, and the
 * sending over a named local socket. A RecordingPeer on its own thread stands in for the chat
 * program, because the sender blocks the test thread while it waits for a reply. Tests that need a
 * listener which never reads, or no listener at all, use a QLocalServer on the test thread or no
 * server. The last test fills one job table of each kind and checks the arguments that JobRecord
 * passes on.
 */
#include "ChatHandOver.h"
#include "JobRecord.h"
#include "JobTables.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtEndian>

#include <cstring>
#include <memory>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;

namespace {

constexpr int kGuardMs = 10000; // keeps a broken peer from hanging the test program

// Each test gets a new name, so a run never connects to a socket left behind by another test.
QString uniqueServerName() {
    return QStringLiteral("zb-chat-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Builds the bytes expected after the record for texts whose characters all fit the Turkish code
// page.
QByteArray cp1254(const QString &text) {
    QStringEncoder enc("windows-1254");
    return enc(text);
}

// The record as the chat program expects it, laid out byte by byte.
QByteArray expectedRecord(quint32 pid, quint32 textLength) {
    // 280 zero bytes with two little-endian 32-bit fields: the process id at offset 0 and the text
    // length at offset 268. Every other byte stays zero, including the text field at offset 4 and
    // the four bytes at offset 272.
    QByteArray r(280, '\0');
    qToLittleEndian<quint32>(pid, r.data() + 0);
    qToLittleEndian<quint32>(textLength, r.data() + 268);
    return r;
}

// A real file is needed because the sender refuses a path that names no existing file. An empty
// result tells the caller that it could not be made.
QString makeFile(const QTemporaryDir &dir, const QString &name) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // A few bytes so the file is not empty; no test reads them back.
    f.write("PK\x05\x06");
    return path;
}

// A chat program stand-in on its own thread (the sender blocks the test's thread while it
// waits): takes one connection, keeps every byte that arrives until the sender hangs up, and
// either answers with a reply value once the whole command is in or hangs up without answering.
class RecordingPeer {
public:
    // Answer writes a four-byte little-endian reply; HangUp closes the connection without one.
    enum class Behaviour { Answer, HangUp };

    // The constructor blocks on m_ready until serve has tried to listen. As a result, listening()
    // is settled on return and no sender can connect before the server exists.
    RecordingPeer(const QString &name, Behaviour behaviour, qint32 reply = 0) {
        m_thread.reset(QThread::create([this, name, behaviour, reply] { serve(name, behaviour, reply); }));
        m_thread->start();
        m_ready.acquire();
    }
    // Joining here keeps the thread from writing to members after they are destroyed.
    ~RecordingPeer() { m_thread->wait(); }

    // Read without waiting; it is settled because the semaphore orders it after the listen call.
    bool listening() const { return m_listening; }
    // Waits for the peer to finish, then gives what it saw.
    bool connected() {
        m_thread->wait();
        return m_connected;
    }
    // Joining first means m_received is complete and no longer being appended to.
    QByteArray received() {
        m_thread->wait();
        return m_received;
    }

private:
    void serve(const QString &name, Behaviour behaviour, qint32 reply) {
        QLocalServer server;
        // m_ready is released even when listen fails, so the constructor never waits forever.
        m_listening = server.listen(name);
        m_ready.release();
        // If no connection arrives within kGuardMs the thread ends with m_connected false, which
        // connected() then reports.
        if (!m_listening || !server.waitForNewConnection(kGuardMs))
            return;
        QLocalSocket *socket = server.nextPendingConnection();
        m_connected = true;
        // Until a whole record has arrived, 280 bytes are wanted; after that, the text length
        // stored at offset 268 is added. For example, a length of 11 makes 291 bytes in all.
        auto wanted = [this] {
            if (m_received.size() < 280)
                return qsizetype(280);
            return 280 + qsizetype(qFromLittleEndian<qint32>(m_received.constData() + 268));
        };
        // Stops once the command is complete or nothing arrives for kGuardMs, so a short sender
        // cannot hold the thread past the guard.
        while (m_received.size() < wanted() && socket->waitForReadyRead(kGuardMs))
            m_received += socket->readAll();
        // The reply goes out only after the whole command is in, as a receiver that reads before
        // answering would do.
        if (behaviour == Behaviour::Answer) {
            QByteArray answer(4, '\0');
            qToLittleEndian<qint32>(reply, answer.data());
            socket->write(answer);
            socket->waitForBytesWritten(kGuardMs);
            // Reads on until the sender disconnects, so any byte sent after the command ends up in
            // m_received and breaks the exact comparisons.
            while (socket->state() == QLocalSocket::ConnectedState && socket->waitForReadyRead(kGuardMs))
                m_received += socket->readAll();
            // Picks up whatever was still buffered when the socket left ConnectedState.
            m_received += socket->readAll();
        } else {
            // A hang-up without a reply is the case the sender must report as not taken.
            socket->disconnectFromServer();
        }
    }

    std::unique_ptr<QThread> m_thread;
    QSemaphore m_ready;
    bool m_listening = false;
    bool m_connected = false;
    QByteArray m_received;
};

// Valid arguments with deletion on; the refusal cases below change one field at a time from these.
HandOverArgs sampleArgs(const QString &file) {
    return HandOverArgs{
        file, QStringLiteral("Muhasebe"), QStringLiteral("ali"), QStringLiteral("192.168.1.20"),
        true, QStringLiteral("gizli")};
}

} // namespace

// Lines are joined by CR LF with no break after the last. SIL is SIL when deletion is wanted and
// SILME otherwise, and an empty value still keeps its key.
TEST(ChatHandOver, CommandTextHasSevenLinesWithoutFinalBreak) {
    struct Case {
        HandOverArgs args;
        QString expected;
    };
    const Case cases[] = {
        {{"/home/u/ZB_YEDEK/Muhasebe/12.03.2011/Muhasebe.zip", "Muhasebe", "ali", "192.168.1.20", true, "x1"},
         "KOMUT=YEDEK\r\nIP=192.168.1.20\r\nNICK=ali\r\nDOSYA=/home/u/ZB_YEDEK/Muhasebe/12.03.2011/"
         "Muhasebe.zip\r\n"
         "YEDEKADI=Muhasebe\r\nSIL=SIL\r\nSIFRE=x1"},
        {{"/y/a.fbk", "Stok", "veli", "10.0.0.7", false, "x1"},
         "KOMUT=YEDEK\r\nIP=10.0.0.7\r\nNICK=veli\r\nDOSYA=/y/"
         "a.fbk\r\nYEDEKADI=Stok\r\nSIL=SILME\r\nSIFRE=x1"},
        {{"/y/b.bak", "Satış", "", "10.0.0.8", false, ""},
         "KOMUT=YEDEK\r\nIP=10.0.0.8\r\nNICK=\r\nDOSYA=/y/b.bak\r\nYEDEKADI=Satış\r\nSIL=SILME\r\nSIFRE="},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessengerCommandText(c.args), c.expected) << c.expected.toStdString();
}

TEST(ChatHandOver, TextIsTurkishCodePageOrUtf8WithMark) {
    // Turkish letters are one byte each in the Turkish code page.
    const QByteArray turkish = encodeMessengerCommandText(QStringLiteral("NICK=Ayşe Güngör İĞ"));
    EXPECT_EQ(turkish, QByteArray("NICK=Ay\xFE"
                                  "e G\xFC"
                                  "ng\xF6"
                                  "r \xDD\xD0"));
    // Equal lengths show that each Turkish letter took exactly one byte.
    EXPECT_EQ(turkish.size(), QStringLiteral("NICK=Ayşe Güngör İĞ").size());
    // A character outside it is not turned into "?": the whole text goes as UTF-8 with a mark.
    const QString cyrillic = QStringLiteral("DOSYA=/y/Отчёт.zip");
    // A single character outside the code page switches the whole text to UTF-8 with a three-byte
    // mark in front.
    EXPECT_EQ(encodeMessengerCommandText(cyrillic), QByteArray("\xEF\xBB\xBF") + cyrillic.toUtf8());
}

TEST(ChatHandOver, RecordLayout) {
    MessengerCommandRecord record;
    record.senderProcessId = 0x01020304;
    record.textLength = 0x1A2;
    const QByteArray bytes = record.toBytes();
    ASSERT_EQ(bytes.size(), kMessengerRecordSize);
    EXPECT_EQ(bytes, expectedRecord(0x01020304, 0x1A2));
    // Little-endian: 0x01020304 is stored low byte first.
    EXPECT_EQ(bytes.mid(0, 4), QByteArray("\x04\x03\x02\x01", 4));
    // 0x1A2, that is 418, is stored as A2 01 00 00.
    EXPECT_EQ(bytes.mid(268, 4), QByteArray("\xA2\x01\x00\x00", 4));
    EXPECT_EQ(bytes.at(4), '\0');                      // the empty text
    EXPECT_EQ(bytes.mid(272, 4), QByteArray(4, '\0')); // no address of ours leaves the process
}

TEST(ChatHandOver, PeerReceivesRecordThenTextExactly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The Turkish letter in the path makes the expected text depend on encoding the file name as
    // well.
    const QString file = makeFile(dir, QStringLiteral("Yedek_Şubat.zip"));
    ASSERT_FALSE(file.isEmpty());
    const QString name = uniqueServerName();
    RecordingPeer peer(name, RecordingPeer::Behaviour::Answer);
    ASSERT_TRUE(peer.listening());

    QString reason;
    // The last argument replaces the default server name so the sender reaches this peer.
    EXPECT_TRUE(MesajciyaGonder(file, QStringLiteral("Muhasebe Günlük"), QStringLiteral("Ayşe"),
                                QStringLiteral("192.168.1.20"), true, QStringLiteral("gizli"), &reason,
                                name));
    EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();

    const QByteArray text =
        cp1254(QStringLiteral("KOMUT=YEDEK\r\nIP=192.168.1.20\r\nNICK=Ayşe\r\nDOSYA=") + file +
               QStringLiteral("\r\nYEDEKADI=Muhasebe Günlük\r\nSIL=SIL\r\nSIFRE=gizli"));
    const QByteArray got = peer.received();
    ASSERT_GE(got.size(), 280);
    // The length field must count the encoded bytes, not the characters of the QString.
    EXPECT_EQ(got.left(280),
              expectedRecord(quint32(QCoreApplication::applicationPid()), quint32(text.size())));
    // The peer reads until the sender hangs up, so any extra trailing byte would show here.
    EXPECT_EQ(got.mid(280), text); // nothing follows the text
}

TEST(ChatHandOver, ReplyOfThePeerIsReturned) {
    const QString name = uniqueServerName();
    RecordingPeer peer(name, RecordingPeer::Behaviour::Answer, 42);
    ASSERT_TRUE(peer.listening());
    const QByteArray text("KOMUT=YEDEK");
    MessengerCommandRecord record;
    record.textLength = qint32(text.size());
    // The lower-level call takes a ready record and raw text and reports whether an answer came,
    // its value, and a reason.
    const CopyDataResult result = KopyaVeriGonder(record, text, name);
    EXPECT_TRUE(result.answered) << result.reason.toStdString();
    EXPECT_EQ(result.reply, 42);
    // The sender fills in its own process id.
    EXPECT_EQ(peer.received(), expectedRecord(quint32(QCoreApplication::applicationPid()), 11) + text);
}

TEST(ChatHandOver, NothingIsSentWhenAHandOverDoesNotApply) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = makeFile(dir, QStringLiteral("a.zip"));
    // A line break in the file name would add a line of its own to the command, so this path must
    // be refused.
    const QString fileWithBreak = makeFile(dir, QStringLiteral("a\nSIL=SIL.zip"));
    ASSERT_FALSE(file.isEmpty());
    ASSERT_FALSE(fileWithBreak.isEmpty());

    struct Case {
        const char *what;
        HandOverArgs args;
    };
    // Copies the valid sample arguments and applies one change, so each case differs from a valid
    // call in exactly one field.
    auto with = [&](auto change) {
        HandOverArgs a = sampleArgs(file);
        change(a);
        return a;
    };
    const Case cases[] = {
        {"empty address", with([](HandOverArgs &a) { a.IP.clear(); })},
        {"empty job name", with([](HandOverArgs &a) { a.YedekAdi.clear(); })},
        {"file elsewhere", with([&](HandOverArgs &a) { a.Dosya = dir.filePath("missing.bak"); })},
        {"folder, not file", with([&](HandOverArgs &a) { a.Dosya = dir.path(); })},
        {"no file name", with([](HandOverArgs &a) { a.Dosya.clear(); })},
        {"break in nickname", with([](HandOverArgs &a) { a.Nick = "ali\r\nSIL=SIL"; })},
        {"break in password", with([](HandOverArgs &a) { a.Sifre = "x\ny"; })},
        {"break in file name", with([&](HandOverArgs &a) { a.Dosya = fileWithBreak; })},
    };

    // A listener on this thread: any connection attempt would be waiting in its queue.
    const QString name = uniqueServerName();
    // This server never accepts by itself, so any connection attempt would stay queued and be seen
    // by the checks below.
    QLocalServer server;
    ASSERT_TRUE(server.listen(name));
    for (const Case &c : cases) {
        QString reason;
        EXPECT_FALSE(MesajciyaGonder(c.args, &reason, name)) << c.what;
        EXPECT_FALSE(reason.isEmpty()) << c.what;
        // A zero timeout only looks at the queue; it does not wait.
        EXPECT_FALSE(server.waitForNewConnection(0)) << c.what;
        EXPECT_FALSE(server.hasPendingConnections()) << c.what;
    }
    // The listener does notice a connection the moment it is made.
    QLocalSocket probe;
    // The probe shows that the same check does see a real connection, so the negative checks above
    // can actually fail.
    probe.connectToServer(name);
    ASSERT_TRUE(probe.waitForConnected(kGuardMs));
    EXPECT_TRUE(server.waitForNewConnection(0));
}

TEST(ChatHandOver, MissingChatProgramIsAReturnValue) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = makeFile(dir, QStringLiteral("a.zip"));
    const QString name = uniqueServerName();

    QString reason;
    // Nobody listens on this name: the high-level call returns false with a reason, and the
    // low-level call reports kNoReceiver.
    EXPECT_FALSE(MesajciyaGonder(sampleArgs(file), &reason, name));
    EXPECT_FALSE(reason.isEmpty());

    const CopyDataResult result = KopyaVeriGonder(MessengerCommandRecord{}, QByteArray(), name);
    EXPECT_FALSE(result.answered);
    EXPECT_EQ(result.reply, kNoReceiver);
}

TEST(ChatHandOver, PeerThatNeverReadsLetsTheSenderGoAtTheTimeOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = makeFile(dir, QStringLiteral("a.zip"));
    // Listening on the test's own thread, which is busy in the sender: it never reads.
    const QString name = uniqueServerName();
    QLocalServer server;
    ASSERT_TRUE(server.listen(name));

    QString reason;
    EXPECT_FALSE(MesajciyaGonder(sampleArgs(file), &reason, name));
    EXPECT_FALSE(reason.isEmpty());

    const CopyDataResult result =
        KopyaVeriGonder(MessengerCommandRecord{}, QByteArray("KOMUT=YEDEK"), name, 100);
    EXPECT_FALSE(result.answered);
    // kNoReply, unlike kNoReceiver, means the peer was reached but gave no answer in time.
    EXPECT_EQ(result.reply, kNoReply);
    // The peer was reached: the command lies unread in its connection.
    EXPECT_TRUE(server.waitForNewConnection(kGuardMs));
}

TEST(ChatHandOver, PeerThatHangsUpWithoutAnswerDidNotTakeIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = makeFile(dir, QStringLiteral("a.zip"));
    const QString name = uniqueServerName();
    RecordingPeer peer(name, RecordingPeer::Behaviour::HangUp);
    ASSERT_TRUE(peer.listening());

    QString reason;
    EXPECT_FALSE(MesajciyaGonder(sampleArgs(file), &reason, name));
    EXPECT_FALSE(reason.isEmpty());
    // The connection was made, so the failure comes from the missing answer and not from
    // connecting.
    EXPECT_TRUE(peer.connected());
}

TEST(ChatHandOver, ListenerOfAnotherUserGetsNothing) {
    // Switching the child to another account with setuid needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a listener under another account";
    const QByteArray path = QDir(QDir::tempPath()).filePath(uniqueServerName()).toLocal8Bit();
    // ready tells the parent the child is listening; report carries the child's byte count back.
    int ready[2], report[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(report), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: a listener of user "nobody" that counts what it receives.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        // The address is zero-filled, so the copied path is followed by a terminating zero byte.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
            listen(listener, 4) != 0)
            _exit(1);
        char one = 1;
        if (write(ready[1], &one, 1) != 1)
            _exit(1);
        // If accept fails, peer is negative, the loop does not run, and a count of 0 is reported.
        const int peer = accept(listener, nullptr, nullptr);
        int count = 0;
        char buffer[512];
        // Counts every byte until the connection closes.
        for (ssize_t n; peer >= 0 && (n = read(peer, buffer, sizeof buffer)) > 0;)
            count += int(n);
        if (write(report[1], &count, sizeof count) != sizeof count)
            _exit(1);
        _exit(0);
    }
    // Closing the parent's write ends lets a read see end-of-file if the child exits without
    // writing, instead of blocking.
    close(ready[1]);
    close(report[1]);
    char one = 0;
    const bool listening = read(ready[0], &one, 1) == 1;
    EXPECT_TRUE(listening);
    if (listening) {
        // A socket owned by another account must be treated as no receiver at all.
        const CopyDataResult result = KopyaVeriGonder(MessengerCommandRecord{}, QByteArray("KOMUT=YEDEK"),
                                                      QString::fromLocal8Bit(path));
        EXPECT_FALSE(result.answered);
        EXPECT_EQ(result.reply, kNoReceiver);
        EXPECT_FALSE(result.reason.isEmpty());
        // The poll is bounded by kGuardMs. If no report arrives, count stays -1 and the check
        // below fails instead of hanging.
        pollfd pfd{report[0], POLLIN, 0};
        int count = -1;
        if (poll(&pfd, 1, kGuardMs) == 1) {
            EXPECT_EQ(read(report[0], &count, sizeof count), ssize_t(sizeof count));
        }
        EXPECT_EQ(count, 0); // not one byte reached it
    }
    // The child may still be blocked in accept if nothing connected, so it is killed and then
    // reaped.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(report[0]);
    // The listener bound a real file path, which stays on disk until it is unlinked.
    unlink(path.constData());
}

TEST(ChatHandOver, ArgumentsFromJobRecordsOfEveryKind) {
    struct Case {
        JobKind kind;
        QString deleteFlag; // as stored: a Boolean's text, or the MS SQL table's text
        bool wanted;
        const char *silLine;
    };
    // For MS SQL the cases map True, t and yes to SIL, and 1, Hayır and the empty text to SILME.
    // handOverWanted follows PLKMYEDEK alone.
    const Case cases[] = {
        {JobKind::Folder, "True", true, "SIL=SIL"},   {JobKind::Folder, "False", false, "SIL=SILME"},
        {JobKind::Firebird, "True", true, "SIL=SIL"}, {JobKind::Firebird, "", true, "SIL=SILME"},
        {JobKind::MSSQL, "True", true, "SIL=SIL"},    {JobKind::MSSQL, "1", true, "SIL=SILME"},
        {JobKind::MSSQL, "yes", false, "SIL=SIL"},    {JobKind::MSSQL, "t", true, "SIL=SIL"},
        {JobKind::MSSQL, "Hayır", true, "SIL=SILME"}, {JobKind::MSSQL, "", true, "SIL=SILME"},
    };
    for (const Case &c : cases) {
        const std::string label = std::to_string(int(c.kind)) + " " + c.deleteFlag.toStdString();
        TMemTable job;
        // An in-memory table with the field definitions of that kind, so each kind's field types
        // are exercised.
        job.setFieldDefs(jobFields(c.kind));
        job.open();
        job.append();
        job.fieldByName("YEDEK_ADI")->setAsString("Muhasebe");
        job.fieldByName("MSN_IP")->setAsString("192.168.1.20");
        job.fieldByName("MSN_NICKNAME")->setAsString("Ayşe");
        job.fieldByName("PLKMSIFRE")->setAsString("gizli");
        job.fieldByName("PLKMYEDEK")->setAsBoolean(c.wanted);
        job.fieldByName("MSN_FILEDELETE")->setAsString(c.deleteFlag);
        job.post();

        const JobRecord record = JobRecord::fromCurrentRecord(c.kind, job);
        EXPECT_EQ(record.handOverWanted(), c.wanted) << label;
        const HandOverArgs args = record.handOverArgs("/y/Muhasebe.zip");
        EXPECT_EQ(args.Dosya, QStringLiteral("/y/Muhasebe.zip")) << label;
        EXPECT_EQ(args.YedekAdi, QStringLiteral("Muhasebe")) << label;
        EXPECT_EQ(args.Nick, QStringLiteral("Ayşe")) << label;
        EXPECT_EQ(args.IP, QStringLiteral("192.168.1.20")) << label;
        EXPECT_EQ(args.Sifre, QStringLiteral("gizli")) << label;
        // Index 5 is the SIL line, the sixth of the seven lines.
        EXPECT_EQ(MessengerCommandText(args).split("\r\n").value(5), QString::fromLatin1(c.silLine)) << label;
    }
}
