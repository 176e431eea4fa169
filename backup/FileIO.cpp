#include "FileIO.h"

#include "EngineTexts.h"
#include "SystemErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace zb::backup {

void FileDescriptor::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool writeAll(int fd, const char *data, qint64 size, QString *error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = systemMessage(errno);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool makeFolderPath(const QString &path, QString *error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (QFileInfo(path).isDir())
        return true;
    *error = path + QStringLiteral(": ") + (ec ? systemErrorText(ec) : systemMessage(ENOTDIR));
    return false;
}

QString withoutTrailingSlash(const QString &path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed;
}

} // namespace zb::backup
