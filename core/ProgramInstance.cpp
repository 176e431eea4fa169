#include "ProgramInstance.h"

#include "ProgramFolders.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb {
namespace {
const QByteArray kShowRequest("show\n");
const QByteArray kShownAnswer("shown\n");
// A peer that connects and says nothing is dropped after this.
constexpr int kServeTimeoutMs = 5000;
// A holder writes its lock file the moment it makes it: a lock file that still names no holder
// after this long is taken as left behind.
constexpr qint64 kUnfinishedLockMs = 3000;

// Only a program of the same user may ask for the window, and only such a program is asked.
bool peerIsSameUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

QString lockErrorText(QLockFile::LockError error) {
    switch (error) {
    case QLockFile::PermissionError:
        return QStringLiteral("yazma izni yok");
    default:
        return QStringLiteral("bilinmeyen bir hata");
    }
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

// One lock file, told apart from a later one made under the same name. The device and inode alone
// do not: a file made just after the judged one was removed may get its inode again, and would then
// be removed in the moment between its making and its holder's native lock. Its times are its own.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity identityOf(const struct stat &st) {
    const auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {st.st_dev, st.st_ino, ns(st.st_mtim), ns(st.st_ctim)};
}

// Removes the lock file at path only when it is still the file that was judged left behind and no
// program holds it. A holder keeps a native lock on its lock file from the moment it made it, so a
// start writing its lock just now keeps it, and so does a lock another start has put in place of
// the judged one meanwhile.
bool removeLeftBehindLock(const QString &path, const FileIdentity &judged) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened {};
    bool removed = false;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && identityOf(opened) == judged &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat named {};
        removed = ::lstat(native.constData(), &named) == 0 && identityOf(named) == judged &&
                  ::unlink(native.constData()) == 0;
    }
    ::close(fd);
    return removed;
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
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // The lock is never stale by age: a holder that runs for months keeps it. The lock of a holder
    // that is gone (killed, crashed) is taken over.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(reachTimeoutMs);
    // The lock file this start has seen naming no holder, and for how long.
    std::optional<FileIdentity> unnamed;
    QElapsedTimer unnamedFor;
    for (;;) {
        // Looked at before the lock is tried: the lock's reader would wait on a FIFO for good.
        const QString notALock = notARegularFileText(m_lockPath);
        if (!notALock.isEmpty()) {
            m_reason = tr_(QStringLiteral("Program klasöründe kilit dosyası oluşturulamadı (%1): %2"))
                           .arg(tr_(notALock), QDir::toNativeSeparators(m_lockPath));
            return Claim::Refused;
        }
        if (m_lock->tryLock(0)) {
            if (!listen())
                qWarning().noquote() << m_reason;
            return Claim::Owner;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_reason = tr_(QStringLiteral("Program klasöründe kilit dosyası oluşturulamadı (%1): %2"))
                           .arg(tr_(lockErrorText(m_lock->error())), QDir::toNativeSeparators(m_lockPath));
            return Claim::Refused;
        }
        // A lock file that names no holder was left half-written (a power cut) and is no one's once
        // it has named none for some seconds, whatever its date; one dated more than that away
        // from now, before or after (a clock set back), is no one's at once.
        bool unfinished = false;
        qint64 pid = 0;
        QString host, app;
        struct stat st {};
        if (!m_lock->getLockInfo(&pid, &host, &app) &&
            ::lstat(QFile::encodeName(m_lockPath).constData(), &st) == 0) {
            if (unnamed != identityOf(st)) {
                unnamed = identityOf(st);
                unnamedFor.start();
            }
            const qint64 age = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                                              st.st_mtim.tv_nsec / 1000000)
                                   .msecsTo(QDateTime::currentDateTime());
            if (qAbs(age) > kUnfinishedLockMs || unnamedFor.elapsed() > kUnfinishedLockMs) {
                if (removeLeftBehindLock(m_lockPath, *unnamed))
                    continue;
            } else {
                unfinished = true;
            }
        }
        if (askHolderToShow(int(deadline.remainingTime()), answerTimeoutMs))
            return Claim::HandedOver;
        // A lock being watched is seen to its end even past the deadline: it is no one's or it
        // names its holder within seconds.
        if (deadline.hasExpired() && !unfinished)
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
    qint64 pid = 0;
    QString host, app;
    QStringList parts;
    if (m_lock && m_lock->getLockInfo(&pid, &host, &app)) {
        parts << tr_(QStringLiteral("süreç %1")).arg(pid);
        if (!host.isEmpty())
            parts << tr_(QStringLiteral("bilgisayar %1")).arg(host);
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
