#pragma once

// Hands a finished backup file to the office chat program (Pelikom) running on this computer.
//
// Wire form, one connection per hand-over, to the local server named after the chat program's
// main window class:
//   sender -> peer: the 280-byte MessengerCommandRecord, then exactly its textLength bytes of
//                   command text (no terminating zero; the record's length frames it);
//   peer -> sender: a signed 32-bit little-endian reply value once the command is handled.
// The whole exchange (connect, write, reply) is bounded by one time-out; nothing is shown to the
// user when the chat program is missing or silent, the caller gets the reason instead.

#include "DataSet.h"

#include <QByteArray>
#include <QString>

namespace zb::backup {

// The chat program's main window class; its local server carries the same name.
inline const QString kChatWindowClass = QStringLiteral("TZbChatMainF");
inline constexpr int kHandOverTimeoutMs = 2000;
inline constexpr int kMessengerRecordSize = 280;

// KopyaVeriGonder's values when the receiver gave none of its own.
inline constexpr int kNoReceiver = 1;
inline constexpr int kNoReply = 1000;

// The arguments of MesajciyaGonder, in its order.
struct HandOverArgs {
    QString Dosya;    // full path of the backup file
    QString YedekAdi; // job name
    QString Nick;
    QString IP;
    bool Sil = false; // the receiver may delete the file afterwards
    QString Sifre;
};

// The fixed-size record that announces the command text. Only the meaningful fields are kept;
// every other byte of the record is written as zero. The text-address slot (offset 272) is always
// zero: an address in our memory means nothing to another process, so the text follows the
// record on the wire instead.
struct MessengerCommandRecord {
    quint32 senderProcessId = 0; // offset 0
    qint32 textLength = 0;       // offset 268: bytes of the converted text, no terminating zero

    QByteArray toBytes() const; // exactly kMessengerRecordSize bytes, little-endian
};

// The seven CR LF separated lines of the command, without a line break after the last.
QString MessengerCommandText(const HandOverArgs &args);
// The command text as sent: Windows-1254 when every character fits, otherwise UTF-8 with a
// byte-order mark, so no character is silently turned into "?".
QByteArray encodeMessengerCommandText(const QString &text);

// What became of one KopyaVeriGonder.
struct CopyDataResult {
    int reply = kNoReceiver; // kNoReceiver, kNoReply, or the value the receiver answered
    bool answered = false;   // the receiver read the command and answered within the time-out
    QString reason;          // why not, when not answered
};

// Sends the record (its process id set to ours) and the command text to the local server
// serverName and waits at most timeoutMs in all for its reply. A listener that runs under
// another user account is not the chat program of this session and gets nothing (kNoReceiver).
CopyDataResult KopyaVeriGonder(MessengerCommandRecord record, const QByteArray &commandText,
                               const QString &serverName = kChatWindowClass,
                               int timeoutMs = kHandOverTimeoutMs);

// Hands the backup file over when IP and YedekAdi are not empty and the file Dosya exists;
// otherwise nothing is sent. Returns whether the chat program took the command; when not,
// reason (if given) says why. Blocks for at most kHandOverTimeoutMs.
bool MesajciyaGonder(const QString &Dosya, const QString &YedekAdi, const QString &Nick, const QString &IP,
                     bool Sil, const QString &Sifre, QString *reason = nullptr,
                     const QString &serverName = kChatWindowClass);
bool MesajciyaGonder(const HandOverArgs &args, QString *reason = nullptr,
                     const QString &serverName = kChatWindowClass);

// A job's hand-over arguments: JobRecord::handOverArgs.

} // namespace zb::backup
