#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace zbtest {

// A small HTTP/1.1 server on 127.0.0.1 for the tests: it answers every GET with the status and
// body it is given, or never answers (the client then has to give up by itself). It records the
// requests it saw: their target (path and query) and headers.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;                    // path and query, as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // An address of this server: "http://127.0.0.1:<port>" followed by path.
    QUrl url(const QString &path) const;

    // What the next requests get.
    void respond(int status, const QByteArray &body, const QByteArray &contentType = "text/html");
    void neverAnswer() { m_silent = true; }

    const QList<Request> &requests() const { return m_requests; }

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_contentType = "text/html";
    bool m_silent = false;
};

} // namespace zbtest
