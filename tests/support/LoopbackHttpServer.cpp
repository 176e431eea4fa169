/*
 * Serves canned HTTP replies on the loopback address. onConnection takes each new socket, and
 * onReadable gathers its bytes until a request head is complete. It then records the request and
 * answers with what respond() set last, or stays silent after neverAnswer().
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>

namespace zbtest {

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
    // Port 0 lets the system pick a free port, read back by port(). A failed listen shows in
    // isListening().
    m_server.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // A QPointer is null for a socket already deleted after its disconnect.
    for (const QPointer<QTcpSocket> &s : m_sockets)
        if (s)
            s->abort();
}

QUrl LoopbackHttpServer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackHttpServer::respond(int status, const QByteArray &body, const QByteArray &contentType) {
    m_status = status;
    m_body = body;
    m_contentType = contentType;
    // respond() undoes an earlier neverAnswer().
    m_silent = false;
}

void LoopbackHttpServer::onConnection() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Parented to the server, so sockets still open are deleted with it.
        socket->setParent(this);
        m_sockets << socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadable(QTcpSocket *socket) {
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return; // the head of the request is not complete yet
    // Lines keep their '\r', which trimmed() removes. Bytes after the head, such as a body, stay
    // in the buffer.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.remove(0, end + 4);
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // Lines without a colon, or with nothing before it, are skipped; a repeated header keeps
        // its last value.
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    m_requests << request;
    // The request is recorded even when no answer follows.
    if (m_silent)
        return; // keeps the connection open without a word
    // Any method gets this reply. Every status other than 200 carries the reason "Error".
    QByteArray reply =
        "HTTP/1.1 " + QByteArray::number(m_status) + (m_status == 200 ? " OK" : " Error") + "\r\n";
    reply += "Content-Type: " + m_contentType + "\r\n";
    reply += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += m_body;
    socket->write(reply);
    // disconnectFromHost closes the socket once the written reply has been sent.
    socket->disconnectFromHost();
}

} // namespace zbtest
