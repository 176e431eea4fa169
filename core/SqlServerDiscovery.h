#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QTimer;
class QUdpSocket;

namespace zb {

// ---- SQL Server browser replies ----

// The SQL Server browser answers a request with one datagram: the type byte 0x05, the length of the
// rest as 16 bits (little-endian) and then text of ";"-separated key/value tokens, one group per
// instance, groups separated by an empty token.
inline constexpr char kSqlBrowserRequest = 0x02;
inline constexpr char kSqlBrowserReplyType = 0x05;
inline constexpr quint16 kSqlBrowserPort = 1434;

// True when the datagram has the reply type and its length field matches the rest exactly.
bool isSqlBrowserReply(const QByteArray &datagram);

// The list entries of one reply: "(local)" for the default instance (MSSQLSERVER), otherwise
// SERVER\INSTANCE, in upper case (A-Z only) and in reply order. A datagram that is not a
// well-formed reply gives no entries.
QStringList parseSqlBrowserReply(const QByteArray &datagram);

// Builds a reply datagram around the given text (the answering side of the exchange).
QByteArray makeSqlBrowserReply(const QByteArray &text);

// ---- the computer's name and address ----

// The computer's IPv4 address in dotted form: the last IPv4 address that the host name resolves
// to; "" when the name cannot be resolved. Blocks while the name is resolved.
QString GetLocalIP();

// The computer name. A name stored for the next start (storedNameFile, /etc/hostname by default)
// wins over the running system's name, so a rename that is not active yet is already used; an
// empty or unreadable file gives the running system's name.
QString GetMachine();
QString machineName(const QString &storedNameFile);

// ---- discovery ----

// Lists the SQL Server instances of the computer by asking its SQL Server browser: one request
// datagram to the computer's own address, port 1434, then every well-formed reply that comes from
// exactly that address and port is collected. Each datagram of the browser starts the wait again:
// the search ends with the first wait (6 s) that brings nothing, so no answer is no error, just an
// empty list. A socket error ends it too: the request cannot be sent, or the system reports the
// browser's port as unreachable; errorString() then says so and the list holds what came before.
// Nothing blocks: start() returns at once and finished() reports the list.
class SqlServerDiscovery : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultReceiveTimeoutMs = 6000;

    explicit SqlServerDiscovery(QObject *parent = nullptr);
    ~SqlServerDiscovery() override;

    // Where the request goes. A null address (the default) means the computer's own address
    // (GetLocalIP, looked up without blocking; the loopback address when there is none).
    void setTarget(const QHostAddress &address, quint16 port = kSqlBrowserPort);
    QHostAddress targetAddress() const { return m_address; }
    quint16 targetPort() const { return m_port; }

    // How long one wait for a datagram of the browser lasts (from the request, then from each
    // datagram); the first wait that brings nothing ends the search.
    void setReceiveTimeout(int milliseconds) { m_receiveTimeoutMs = milliseconds; }
    int receiveTimeout() const { return m_receiveTimeoutMs; }

    // Sends the request; finished() follows exactly once, always from the event loop. Does
    // nothing while a search runs.
    void start();
    // Ends a running search now; finished() reports what came so far.
    void cancel();
    bool isRunning() const { return m_running; }

    QStringList servers() const { return m_servers; }
    // The socket error that ended the search ("" when there was none), worded for the user.
    QString errorString() const { return m_error; }

    // Blocking convenience: searches and waits in a local event loop that takes no user input,
    // so windows still repaint. Returns the list; error (when given) receives errorString().
    static QStringList find(const QHostAddress &address = {}, quint16 port = kSqlBrowserPort,
                            int receiveTimeoutMs = kDefaultReceiveTimeoutMs, QString *error = nullptr);

signals:
    // One list entry, as soon as its reply arrives.
    void serverFound(const QString &entry);
    void finished(const QStringList &servers);

private:
    void sendRequest(const QHostAddress &address);
    void readReplies();
    void waitEnded();
    void finish();

    QHostAddress m_address;
    quint16 m_port = kSqlBrowserPort;
    int m_receiveTimeoutMs = kDefaultReceiveTimeoutMs;

    bool m_running = false;
    int m_lookupId = -1;
    QHostAddress m_asked;
    QPointer<QUdpSocket> m_socket;
    QTimer *m_wait = nullptr;
    QStringList m_servers;
    QString m_error;
};

// A socket error of the SQL Server search, as FindSQLServers throws it; the text is worded for the
// user.
class SocketError : public std::runtime_error {
public:
    explicit SocketError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// ---- database lists ----

// An error of the database while a query opens or reads; the text is the database's own message.
class SqlQueryError : public std::runtime_error {
public:
    explicit SqlQueryError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace zb
