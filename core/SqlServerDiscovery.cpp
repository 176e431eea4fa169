#include "SqlServerDiscovery.h"

#include "SystemErrorText.h"
#include "TextFile.h"

#include <QEventLoop>
#include <QFile>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSysInfo>
#include <QTimer>
#include <QUdpSocket>

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace zb {

namespace {

// Replies are compared and listed in upper case; only a-z are raised, every other letter stays as
// the browser sent it.
QString upperAZ(const QString &text) {
    QString out = text;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

// The characters before the first separator; they and the separator leave s. Without a separator
// the whole of s is returned and s becomes empty.
QString cutToken(QString &s, QChar separator) {
    const qsizetype i = s.indexOf(separator);
    if (i < 0) {
        QString all = s;
        s.clear();
        return all;
    }
    QString head = s.left(i);
    s.remove(0, i + 1);
    return head;
}

QString lastIPv4(const QHostInfo &info) {
    QString result;
    if (info.error() != QHostInfo::NoError)
        return result;
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            result = a.toString();
    return result;
}

} // namespace

// ---- replies ----

bool isSqlBrowserReply(const QByteArray &datagram) {
    if (datagram.size() < 3 || datagram[0] != kSqlBrowserReplyType)
        return false;
    const int length = quint8(datagram[1]) | (quint8(datagram[2]) << 8);
    return length == datagram.size() - 3;
}

QByteArray makeSqlBrowserReply(const QByteArray &text) {
    QByteArray out;
    out.append(kSqlBrowserReplyType);
    out.append(char(text.size() & 0xff));
    out.append(char((text.size() >> 8) & 0xff));
    out.append(text);
    return out;
}

QStringList parseSqlBrowserReply(const QByteArray &datagram) {
    QStringList entries;
    if (!isSqlBrowserReply(datagram))
        return entries;
    // Names with bytes above 127 are read in the system's ANSI code page, like every other text
    // of the program without a byte-order mark.
    QString s = upperAZ(decodeText(datagram.mid(3), TextFallback::Ansi));
    QString serverName;
    QString instanceName;
    while (!s.isEmpty()) {
        if (s.startsWith(u';')) {
            s.remove(0, 1);
            continue;
        }
        const QString key = cutToken(s, u';');
        const QString value = cutToken(s, u';');
        if (key == u"SERVERNAME")
            serverName = value;
        else if (key == u"INSTANCENAME")
            instanceName = value;
        if (!serverName.trimmed().isEmpty() && !instanceName.trimmed().isEmpty()) {
            entries << (instanceName == u"MSSQLSERVER" ? QStringLiteral("(local)")
                                                       : serverName + u'\\' + instanceName);
            serverName.clear();
            instanceName.clear();
        }
    }
    return entries;
}

// ---- name and address ----

QString GetLocalIP() {
    return lastIPv4(QHostInfo::fromName(QHostInfo::localHostName()));
}

QString machineName(const QString &storedNameFile) {
    QFile file(storedNameFile);
    if (!storedNameFile.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QStringList lines = splitLines(QString::fromUtf8(file.read(4096)));
        const QString stored = lines.isEmpty() ? QString() : lines.first().trimmed();
        if (!stored.isEmpty())
            return stored;
    }
    return QSysInfo::machineHostName();
}

QString GetMachine() {
    return machineName(QStringLiteral("/etc/hostname"));
}

// ---- discovery ----

SqlServerDiscovery::SqlServerDiscovery(QObject *parent) : QObject(parent) {}

SqlServerDiscovery::~SqlServerDiscovery() {
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
}

void SqlServerDiscovery::setTarget(const QHostAddress &address, quint16 port) {
    m_address = address;
    m_port = port;
}

namespace {

// Lets the system report an error of a datagram sent from the socket (an unreachable port) on the
// socket's error queue: an unconnected datagram socket is told nothing otherwise.
void reportSendErrors(QUdpSocket &socket, bool v6) {
    const int on = 1;
    const int fd = int(socket.socketDescriptor());
    if (v6)
        ::setsockopt(fd, SOL_IPV6, IPV6_RECVERR, &on, sizeof on);
    else
        ::setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
}

// The errno of the first error the system queued for a datagram sent to `to` (0 when there is
// none); errors queued for other peers are taken off the queue and ignored.
int sendError(QUdpSocket &socket, const QHostAddress &to, quint16 port) {
    const int fd = int(socket.socketDescriptor());
    for (;;) {
        sockaddr_storage name{};
        char data[64];
        char control[512];
        iovec iov{data, sizeof data};
        msghdr message{};
        message.msg_name = &name;
        message.msg_namelen = sizeof name;
        message.msg_iov = &iov;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            return 0;
        QHostAddress destination;
        destination.setAddress(reinterpret_cast<const sockaddr *>(&name));
        quint16 destinationPort = 0;
        if (name.ss_family == AF_INET)
            destinationPort = ntohs(reinterpret_cast<const sockaddr_in *>(&name)->sin_port);
        else if (name.ss_family == AF_INET6)
            destinationPort = ntohs(reinterpret_cast<const sockaddr_in6 *>(&name)->sin6_port);
        if (!destination.isEqual(to, QHostAddress::TolerantConversion) || destinationPort != port)
            continue;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if ((c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR) ||
                (c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
                sock_extended_err error{};
                std::memcpy(&error, CMSG_DATA(c), sizeof error);
                if (error.ee_errno != 0)
                    return int(error.ee_errno);
            }
    }
}

} // namespace

void SqlServerDiscovery::start() {
    if (m_running)
        return;
    m_running = true;
    m_servers.clear();
    m_error.clear();

    if (!m_wait) {
        m_wait = new QTimer(this);
        m_wait->setSingleShot(true);
        connect(m_wait, &QTimer::timeout, this, &SqlServerDiscovery::waitEnded);
    }
    // The first wait also covers finding the computer's own address.
    m_wait->start(qMax(0, m_receiveTimeoutMs));

    if (!m_address.isNull()) {
        sendRequest(m_address);
        return;
    }
    // The computer's own address; resolving the host name must not hold up the caller either.
    m_lookupId = QHostInfo::lookupHost(QHostInfo::localHostName(), this, [this](const QHostInfo &info) {
        m_lookupId = -1;
        if (!m_running)
            return;
        const QString ip = lastIPv4(info);
        sendRequest(ip.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(ip));
    });
}

void SqlServerDiscovery::sendRequest(const QHostAddress &address) {
    m_asked = address;
    m_socket = new QUdpSocket(this);
    connect(m_socket, &QUdpSocket::readyRead, this, &SqlServerDiscovery::readReplies);
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const bool bound = m_socket->bind(QHostAddress(v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4), 0);
    if (bound)
        reportSendErrors(*m_socket, v6);
    if (!bound || m_socket->writeDatagram(QByteArray(1, kSqlBrowserRequest), address, m_port) != 1) {
        m_error = m_socket->errorString();
        // finished() never comes from inside start().
        QMetaObject::invokeMethod(
            this, [this] { finish(); }, Qt::QueuedConnection);
        return;
    }
    m_wait->start(qMax(0, m_receiveTimeoutMs)); // the first receive's wait
}

void SqlServerDiscovery::readReplies() {
    bool heard = false;
    while (m_running && m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        // Only the browser that was asked may answer; anything else on this port is ignored.
        if (!datagram.senderAddress().isEqual(m_asked, QHostAddress::TolerantConversion) ||
            datagram.senderPort() != int(m_port))
            continue;
        heard = true;
        for (const QString &entry : parseSqlBrowserReply(datagram.data())) {
            m_servers << entry;
            emit serverFound(entry);
            if (!m_running)
                return;
        }
    }
    if (!m_running || !m_socket)
        return;
    if (const int error = sendError(*m_socket, m_asked, m_port)) {
        m_error = systemErrorText(error);
        finish();
        return;
    }
    if (heard)
        m_wait->start(qMax(0, m_receiveTimeoutMs)); // the next receive's wait
}

void SqlServerDiscovery::waitEnded() {
    // What has arrived but was not read yet (a datagram, an error) came within the wait.
    if (m_socket)
        readReplies();
    if (m_running && !m_wait->isActive())
        finish();
}

void SqlServerDiscovery::cancel() {
    finish();
}

void SqlServerDiscovery::finish() {
    if (!m_running)
        return;
    m_running = false;
    if (m_wait)
        m_wait->stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (m_socket) {
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    emit finished(m_servers);
}

QStringList SqlServerDiscovery::find(const QHostAddress &address, quint16 port, int receiveTimeoutMs,
                                     QString *error) {
    SqlServerDiscovery discovery;
    discovery.setTarget(address, port);
    discovery.setReceiveTimeout(receiveTimeoutMs);
    QEventLoop loop;
    connect(&discovery, &SqlServerDiscovery::finished, &loop, &QEventLoop::quit);
    discovery.start();
    if (discovery.isRunning())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (error)
        *error = discovery.errorString();
    return discovery.servers();
}

} // namespace zb
