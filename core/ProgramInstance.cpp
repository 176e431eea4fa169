#include "ProgramInstance.h"

#include "ProgramFolders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb {
namespace {
const QByteArray kShowRequest("show\n");
const QByteArray kShownAnswer("shown\n");
// A peer that connects and says nothing is dropped after this.
constexpr int kServeTimeoutMs = 5000;

// Only a program of the same user may ask for the window, and only such a program is asked.
bool peerIsSameUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

QString lockErrorText(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("yazma izni yok");
    default:
        return QStringLiteral("bilinmeyen bir hata");
    }
}

// The lines a lock file has always begun with: the process, the program and the computer, which
// earlier versions of the program read.
QByteArray holderLines() {
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

// What stands under the lock's name when it is not a regular file; empty when it is one or when
// nothing is there. It is only looked at: opening a FIFO would wait for a writer for good.
QString notARegularFileText(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("yerinde normal bir dosya değil, bir klasör var");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("yerinde normal bir dosya değil, bir FIFO var");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("yerinde normal bir dosya değil, bir sembolik bağlantı var");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("yerinde normal bir dosya değil, bir soket var");
    return QStringLiteral("yerinde normal bir dosya değil, bir aygıt var");
}

} // namespace

ProgramInstance::ProgramInstance(const QString &programFolder, QObject *parent)
    : QObject(parent), m_folder(withSlash(QDir(programFolder).absolutePath())) {
    m_lockPath = m_folder + QStringLiteral("Yedekleme.lock");
    // The same folder reached by another path (a symbolic link, "..") must give the same name.
    QDir().mkpath(m_folder);
    QString canonical = QFileInfo(m_folder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = m_folder;
    const QString name =
        QStringLiteral("zb-yedekleme-") +
        QString::fromLatin1(
            QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    // The user's runtime folder is the user's alone; without one the socket goes to the temporary
    // folder, restricted to the user by its access option and checked by the peer's credentials.
    QString runtime;
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    m_serverName = runtime.isEmpty() ? name : withSlash(runtime) + name + QStringLiteral(".sock");
}

ProgramInstance::~ProgramInstance() {
    // The socket goes first, so that no later start finds it while the lock is already free.
    if (m_server)
        m_server->close();
}

QString ProgramInstance::handedOverText() {
    return QStringLiteral("ZEMBRAKO Yedekleme Servisi bu program klasöründe zaten çalışıyor; "
                          "yönetim penceresi öne getirildi.");
}

ProgramInstance::Claim ProgramInstance::claim(int reachTimeoutMs, int answerTimeoutMs) {
    m_reason.clear();
    if (!QDir().mkpath(m_folder)) {
        m_reason =
            tr_(QStringLiteral("Program klasörü oluşturulamadı: %1")).arg(QDir::toNativeSeparators(m_folder));
        return Claim::Refused;
    }
    const QDeadlineTimer deadline(reachTimeoutMs);
    for (;;) {
        // Looked at before the lock is tried: a FIFO would hold the start for good.
        const QString notALock = notARegularFileText(m_lockPath);
        if (!notALock.isEmpty()) {
            m_reason = tr_(QStringLiteral("Program klasöründe kilit dosyası oluşturulamadı (%1): %2"))
                           .arg(tr_(notALock), QDir::toNativeSeparators(m_lockPath));
            return Claim::Refused;
        }
        // The lock is never stale by age: a holder that runs for months keeps it. The lock of a
        // holder that is gone (killed, crashed, cut short by a power cut while it made its lock) is
        // taken over.
        int error = 0;
        // On this computer's own disk a lock it could take is no live program's, whatever computer
        // it names (a machine id changed by a reinstall or a cloning); on a share its maker judges.
        switch (KillClaim::take(m_lockPath, holderLines(), m_claim, &error, {}, {},
                                FoundClaim::Rule::ByLockOnLocalDisk)) {
        case KillClaim::Outcome::Taken:
            if (!listen())
                qWarning().noquote() << m_reason;
            return Claim::Owner;
        case KillClaim::Outcome::Failed:
            m_reason = tr_(QStringLiteral("Program klasöründe kilit dosyası oluşturulamadı (%1): %2"))
                           .arg(tr_(lockErrorText(error)), QDir::toNativeSeparators(m_lockPath));
            return Claim::Refused;
        case KillClaim::Outcome::Busy:
            break;
        }
        if (askHolderToShow(int(deadline.remainingTime()), answerTimeoutMs))
            return Claim::HandedOver;
        if (deadline.hasExpired())
            break;
        // The holder may be starting (its socket not listening yet) or ending (its lock about to
        // go): both are tried again.
        QThread::msleep(100);
    }
    m_reason = tr_(QStringLiteral("Bu program klasöründe başka bir ZEMBRAKO Yedekleme Servisi çalışıyor (%1) "
                                  "ve ona ulaşılamadı; ikinci bir program başlatılmadı. Program klasörü: %2"))
                   .arg(holderText(), QDir::toNativeSeparators(m_folder));
    return Claim::Refused;
}

QString ProgramInstance::holderText() const {
    QStringList parts;
    const FoundClaim holder = FoundClaim::judge(m_lockPath);
    if (holder.maker().named()) {
        parts << tr_(QStringLiteral("süreç %1")).arg(holder.maker().pid);
        if (!holder.maker().computer.isEmpty())
            parts << tr_(QStringLiteral("bilgisayar %1")).arg(QString::fromUtf8(holder.maker().computer));
    }
    const QString owner = QFileInfo(m_lockPath).owner();
    if (!owner.isEmpty())
        parts << tr_(QStringLiteral("kullanıcı %1")).arg(owner);
    return parts.join(QStringLiteral(", "));
}

bool ProgramInstance::askHolderToShow(int connectTimeoutMs, int answerTimeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(qBound(0, connectTimeoutMs, 1000)))
        return false;
    if (!peerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    const QDeadlineTimer deadline(qMax(answerTimeoutMs, 0));
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray answer;
    while (!answer.endsWith('\n')) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        answer += socket.readAll();
    }
    return answer == kShownAnswer;
}

bool ProgramInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a holder that was killed: this start holds the lock, so it is no one's.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        m_reason = tr_(QStringLiteral("Sonraki başlatmalar bu programa ulaşamayacak: %1 (%2)"))
                       .arg(m_server->errorString(), m_serverName);
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
    return true;
}

void ProgramInstance::serve(QLocalSocket *socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsSameUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QTimer::singleShot(kServeTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    auto read = [this, socket] {
        if (!socket->canReadLine())
            return;
        const QByteArray request = socket->readLine();
        if (request == kShowRequest) {
            emit showRequested();
            socket->write(kShownAnswer);
            socket->flush();
        }
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    read(); // the request may have come with the connection
}

} // namespace zb
