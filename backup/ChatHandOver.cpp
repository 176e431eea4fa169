#include "ChatHandOver.h"

#include "JobTables.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStringList>
#include <QtEndian>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstring>

namespace zb::backup {
namespace {

constexpr int kTextLengthOffset = 268;
constexpr int kReplySize = 4;

void putUInt32(QByteArray &bytes, int offset, quint32 value) {
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

// The lines are separated by CR LF and the text ends at its length: a value holding a line break
// would smuggle its own lines into the command (a "SIL=SIL" inside a nickname, say) and a zero
// would cut the text short for a reader that stops there.
bool holdsLineBreakOrZero(const QString &value) {
    return value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(u'\0'));
}

#ifdef Q_OS_LINUX
// The password and a "you may delete this file" go to the peer, so it has to be the chat program
// of this user's session: a listener under another account (anyone can create a socket in the
// temporary folder) gets nothing. Root stands above that and is accepted.
bool peerRunsAsUs(const QLocalSocket &socket, QString *reason) {
    struct ucred cred;
    socklen_t len = sizeof cred;
    std::memset(&cred, 0, sizeof cred);
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        *reason = QStringLiteral("The listener's user account cannot be determined.");
        return false;
    }
    if (cred.uid != geteuid() && cred.uid != 0) {
        *reason = QStringLiteral("The listener runs under another user account (uid %1).").arg(cred.uid);
        return false;
    }
    return true;
}
#else
bool peerRunsAsUs(const QLocalSocket &, QString *) {
    return true;
}
#endif

int remainingMs(const QDeadlineTimer &deadline) {
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

QByteArray MessengerCommandRecord::toBytes() const {
    // Offset 4 holds an empty zero-terminated text; it and the zero integers at 260, 264, 272
    // (the text's address) and 276 stay zero.
    QByteArray bytes(kMessengerRecordSize, '\0');
    putUInt32(bytes, 0, senderProcessId);
    putUInt32(bytes, kTextLengthOffset, quint32(textLength));
    return bytes;
}

QString MessengerCommandText(const HandOverArgs &args) {
    const QStringList lines{
        QStringLiteral("KOMUT=YEDEK"),
        QStringLiteral("IP=") + args.IP,
        QStringLiteral("NICK=") + args.Nick,
        QStringLiteral("DOSYA=") + args.Dosya,
        QStringLiteral("YEDEKADI=") + args.YedekAdi,
        QStringLiteral("SIL=") + (args.Sil ? QStringLiteral("SIL") : QStringLiteral("SILME")),
        QStringLiteral("SIFRE=") + args.Sifre,
    };
    return lines.join(QStringLiteral("\r\n"));
}

QByteArray encodeMessengerCommandText(const QString &text) {
    return encodeAnsiOrUtf8Bom(text);
}

CopyDataResult KopyaVeriGonder(MessengerCommandRecord record, const QByteArray &commandText,
                               const QString &serverName, int timeoutMs) {
    record.senderProcessId = quint32(QCoreApplication::applicationPid());
    const QDeadlineTimer deadline(timeoutMs);
    CopyDataResult result;

    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (socket.state() != QLocalSocket::ConnectedState && !socket.waitForConnected(remainingMs(deadline))) {
        const auto error = socket.error();
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError) {
            result.reply = kNoReceiver;
            result.reason = QStringLiteral("No chat program is listening at \"%1\".").arg(serverName);
        } else {
            result.reply = kNoReply;
            result.reason =
                QStringLiteral("The chat program could not be reached: %1").arg(socket.errorString());
        }
        return result;
    }
    if (!peerRunsAsUs(socket, &result.reason)) {
        result.reply = kNoReceiver;
        socket.abort();
        return result;
    }

    // From here on the receiver exists; whatever stops it from answering leaves the reply at 1000.
    result.reply = kNoReply;
    socket.write(record.toBytes());
    socket.write(commandText);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(remainingMs(deadline))) {
            result.reason =
                deadline.hasExpired()
                    ? QStringLiteral("The chat program did not take the command in %1 ms.").arg(timeoutMs)
                    : QStringLiteral("Sending to the chat program failed: %1").arg(socket.errorString());
            socket.abort();
            return result;
        }
    }
    while (socket.bytesAvailable() < kReplySize) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline))) {
            if (deadline.hasExpired() || socket.error() == QLocalSocket::SocketTimeoutError)
                result.reason = QStringLiteral("The chat program did not answer in %1 ms.").arg(timeoutMs);
            else
                result.reason = QStringLiteral("The chat program closed the connection without answering: %1")
                                    .arg(socket.errorString());
            socket.abort();
            return result;
        }
    }
    const QByteArray reply = socket.read(kReplySize);
    result.reply = qFromLittleEndian<qint32>(reply.constData());
    result.answered = true;
    socket.disconnectFromServer();
    return result;
}

bool MesajciyaGonder(const HandOverArgs &args, QString *reason, const QString &serverName) {
    QString why;
    if (args.IP.isEmpty())
        why = QStringLiteral("No chat address (MSN_IP) is set.");
    else if (args.YedekAdi.isEmpty())
        why = QStringLiteral("The job has no name.");
    else if (!QFileInfo(args.Dosya).isFile())
        why = QStringLiteral("The backup file \"%1\" does not exist on this computer.").arg(args.Dosya);
    else if (holdsLineBreakOrZero(args.Dosya) || holdsLineBreakOrZero(args.YedekAdi) ||
             holdsLineBreakOrZero(args.Nick) || holdsLineBreakOrZero(args.IP) ||
             holdsLineBreakOrZero(args.Sifre))
        why = QStringLiteral("A hand-over value holds a line break; the command would be ambiguous.");
    if (!why.isEmpty()) {
        if (reason)
            *reason = why;
        return false;
    }

    // The encoded text lives until the exchange below is over.
    const QByteArray text = encodeMessengerCommandText(MessengerCommandText(args));
    MessengerCommandRecord record;
    record.textLength = qint32(text.size());
    const CopyDataResult sent = KopyaVeriGonder(record, text, serverName, kHandOverTimeoutMs);
    if (reason)
        *reason = sent.reason;
    return sent.answered;
}

bool MesajciyaGonder(const QString &Dosya, const QString &YedekAdi, const QString &Nick, const QString &IP,
                     bool Sil, const QString &Sifre, QString *reason, const QString &serverName) {
    return MesajciyaGonder(HandOverArgs{Dosya, YedekAdi, Nick, IP, Sil, Sifre}, reason, serverName);
}

} // namespace zb::backup
