/*
 * Mounts a tmpfs of the given size in kilobytes on a temporary folder, or records why it cannot.
 * The tests then fill and empty it through a single ".filler" file, so they meet a real full disk.
 * Any failure leaves mounted() false and the reason in skipReason().
 */
#include "SmallFileSystem.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace zbtest {

SmallFileSystem::SmallFileSystem(int kilobytes) {
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray target = QFile::encodeName(m_dir.path());
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, options.constData()) != 0) {
        m_reason = QStringLiteral("mount tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

// MNT_DETACH unmounts lazily, so the mount goes even while a file on it is still open. The
// temporary folder member is removed afterwards by its own destructor.
SmallFileSystem::~SmallFileSystem() {
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

QString SmallFileSystem::path(const QString &relative) const {
    return relative.isEmpty() ? m_dir.path() : m_dir.path() + u'/' + relative;
}

void SmallFileSystem::fill(qint64 leave) {
    const QByteArray filler = QFile::encodeName(path(QStringLiteral(".filler")));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'f');
    for (;;) {
        if (::write(fd, block.constData(), size_t(block.size())) <= 0)
            break;
    }
    // Single bytes into the last partial block.
    for (;;) {
        if (::write(fd, "f", 1) <= 0)
            break;
    }
    // Example: a filler that reached 65536 bytes with leave 4096 is cut to 61440 bytes, freeing
    // that room for small files.
    if (leave > 0) {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size > 0)
            (void)::ftruncate(fd, std::max<off_t>(0, size - off_t(leave)));
    }
    ::close(fd);
}

void SmallFileSystem::drain() {
    QFile::remove(path(QStringLiteral(".filler")));
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace zbtest
