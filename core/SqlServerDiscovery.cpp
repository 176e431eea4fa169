#include "SqlServerDiscovery.h"

#include "TextFile.h"

#include <QEventLoop>
#include <QFile>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTimer>
#include <QUdpSocket>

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

void SqlServerDiscovery::start() {
    if (m_running)
        return;
    m_running = true;
    m_servers.clear();
    m_error.clear();

    if (!m_deadline) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, &SqlServerDiscovery::finish);
    }
    m_deadline->start(qMax(0, m_deadlineMs));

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
    if (!m_socket->bind(QHostAddress(v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4), 0) ||
        m_socket->writeDatagram(QByteArray(1, kSqlBrowserRequest), address, m_port) != 1) {
        m_error = m_socket->errorString();
        // finished() never comes from inside start().
        QMetaObject::invokeMethod(
            this, [this] { finish(); }, Qt::QueuedConnection);
    }
}

void SqlServerDiscovery::readReplies() {
    while (m_running && m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        // Only the browser that was asked may answer; anything else on this port is ignored.
        if (!datagram.senderAddress().isEqual(m_asked, QHostAddress::TolerantConversion) ||
            datagram.senderPort() != int(m_port))
            continue;
        for (const QString &entry : parseSqlBrowserReply(datagram.data())) {
            m_servers << entry;
            emit serverFound(entry);
            if (!m_running)
                return;
        }
    }
}

void SqlServerDiscovery::cancel() {
    finish();
}

void SqlServerDiscovery::finish() {
    if (!m_running)
        return;
    m_running = false;
    if (m_deadline)
        m_deadline->stop();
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

QStringList SqlServerDiscovery::find(const QHostAddress &address, quint16 port, int deadlineMs,
                                     QString *error) {
    SqlServerDiscovery discovery;
    discovery.setTarget(address, port);
    discovery.setDeadline(deadlineMs);
    QEventLoop loop;
    connect(&discovery, &SqlServerDiscovery::finished, &loop, &QEventLoop::quit);
    discovery.start();
    if (discovery.isRunning())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (error)
        *error = discovery.errorString();
    return discovery.servers();
}

// ---- database lists ----

std::unique_ptr<QSqlQuery> createQuery(const QSqlDatabase &connection, const QString &sql,
                                       bool uniDirectional) {
    auto query = std::make_unique<QSqlQuery>(connection);
    query->setForwardOnly(uniDirectional);
    if (sql.trimmed().isEmpty())
        return query;
    if (!connection.isOpen()) {
        const QString reason = connection.lastError().text();
        throw SqlQueryError(reason.isEmpty() ? QStringLiteral("Veritabanı bağlantısı açık değil.") : reason);
    }
    if (!query->exec(sql))
        throw SqlQueryError(query->lastError().text());
    return query;
}

} // namespace zb
