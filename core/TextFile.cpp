/*
 * Reads, decodes, encodes and atomically writes text files. Reading goes through readRegularFile,
 * which opens without blocking and refuses anything but a regular file; readTextFile then decodes
 * the bytes by their byte order mark or by the caller's fallback. Writing encodes as windows-1254
 * when that round-trips exactly, else as UTF-8 with a mark, and writeFileAtomic puts the bytes in
 * a temporary file beside the target, syncs it and renames it over the target.
 * removeAtomicTemporaries clears temporaries left behind, recognised by isAtomicTemporaryName, and
 * the new file's rights come from the old file, the caller or the process's file-creation mask.
 */
#include "TextFile.h"

#include "SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb {

// A mark decides first and is dropped from the text; without one the fallback decides, so a UTF-16
// file without a mark is read as 8-bit text.
QString decodeText(const QByteArray &bytes, TextFallback fallback) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec(bytes.mid(2));
    }
    if (fallback == TextFallback::Utf8)
        return QString::fromUtf8(bytes);
    QStringDecoder dec("windows-1254");
    // Latin-1 maps each byte to the code point of the same value, so no byte is lost when the
    // codec is unavailable.
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec(bytes);
}

// Encodes, then decodes and compares, so a character the encoder would replace fails too; an
// unavailable codec gives false, which sends encodeAnsiOrUtf8Bom to UTF-8 with a mark.
bool fitsAnsi(const QString &text) {
    QStringEncoder enc("windows-1254");
    QStringDecoder dec("windows-1254");
    if (!enc.isValid() || !dec.isValid())
        return false;
    QByteArray bytes = enc(text);
    if (enc.hasError())
        return false;
    return QString(dec(bytes)) == text;
}

QByteArray encodeUtf8Bom(const QString &text) {
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray encodeAnsiOrUtf8Bom(const QString &text) {
    if (!fitsAnsi(text))
        return encodeUtf8Bom(text);
    QStringEncoder enc("windows-1254");
    return enc(text);
}

// CR, LF and CRLF each end a line, and a final terminator adds no empty line: "a\r\nb\n\nc" gives
// "a", "b", "", "c"; "a\n" gives "a"; "" gives no lines.
QStringList splitLines(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString joinLinesCrLf(const QStringList &lines) {
    QString out;
    // Every line, the last included, gets CRLF, so joining the lines of "a" gives "a\r\n".
    for (const QString &l : lines) {
        out += l;
        out += QStringLiteral("\r\n");
    }
    return out;
}

namespace {
QString errnoText(int error) {
    return systemOwnText(error);
}
} // namespace

// On failure only error is set and bytes is left untouched; error may be null.
bool readRegularFile(const QString &path, QByteArray *bytes, QString *error) {
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(systemErrorText(errno));
    // The guard closes the descriptor on every return below.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(systemErrorText(errno));
    if (S_ISDIR(st.st_mode))
        return fail(systemErrorText(EISDIR));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("Normal bir dosya değil (FIFO, aygıt veya soket)."));
    QByteArray data;
    // The size is only a hint: reading runs until read returns 0, so a file that grows while read
    // is read whole.
    data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal that interrupts read is retried rather than reported.
            if (errno == EINTR)
                continue;
            return fail(systemErrorText(errno));
        }
        if (n == 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    *bytes = std::move(data);
    return true;
}

bool pathIsAbsent(const QString &path) {
    struct stat st {};
    // lstat makes a dangling link count as present, and only ENOENT means absent: a denied lookup
    // is not absence.
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

QString unreadableFileReason(const QString &path) {
    // Empty when the path is empty, absent or readable; reading checks by reading the whole file.
    if (path.isEmpty() || pathIsAbsent(path))
        return {};
    QByteArray bytes;
    QString error;
    return readRegularFile(path, &bytes, &error) ? QString() : error;
}

bool readTextFile(const QString &path, TextFallback fallback, QString *text, QString *error) {
    QByteArray bytes;
    if (!readRegularFile(path, &bytes, error))
        return false;
    *text = decodeText(bytes, fallback);
    return true;
}

namespace {

// The system's rights of a file, or -1 when there is no such file.
int existingMode(const QByteArray &path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return -1;
    // Keeps the permission bits together with set-user-ID, set-group-ID and sticky; stat follows
    // links, so a link gives its target's rights.
    return int(st.st_mode & 07777);
}

int modeOf(QFileDevice::Permissions p) {
    int mode = 0;
    if (p & QFileDevice::ReadOwner)
        mode |= S_IRUSR;
    if (p & QFileDevice::WriteOwner)
        mode |= S_IWUSR;
    if (p & QFileDevice::ExeOwner)
        mode |= S_IXUSR;
    if (p & QFileDevice::ReadGroup)
        mode |= S_IRGRP;
    if (p & QFileDevice::WriteGroup)
        mode |= S_IWGRP;
    if (p & QFileDevice::ExeGroup)
        mode |= S_IXGRP;
    if (p & QFileDevice::ReadOther)
        mode |= S_IROTH;
    if (p & QFileDevice::WriteOther)
        mode |= S_IWOTH;
    if (p & QFileDevice::ExeOther)
        mode |= S_IXOTH;
    return mode;
}

// The rights a new file gets by default: 0666 less the process's file-creation mask. The mask is
// read from /proc, since changing it to read it would race with other threads creating files.
int defaultNewFileMode() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The line reads like "Umask:\t0022": the octal 022 gives 0666 & ~022 = 0644.
                const int mask = line.mid(6).trimmed().toInt(&ok, 8);
                if (ok)
                    return 0666 & ~mask;
            }
        }
    }
    // Used when /proc cannot be read or has no Umask line.
    return 0644;
}
} // namespace

int replacementFileMode(const QString &path) {
    const int mode = existingMode(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
    return mode >= 0 ? mode : defaultNewFileMode();
}

bool isAtomicTemporaryName(const QString &fileName, const QString &target) {
    const QString prefix = target + kAtomicTemporaryInfix;
    // The six characters after the infix stand for mkostemp's XXXXXX, so exactly six ASCII letters
    // or digits must follow.
    if (!fileName.startsWith(prefix) || fileName.size() != prefix.size() + 6)
        return false;
    for (qsizetype i = prefix.size(); i < fileName.size(); ++i)
        if (!fileName.at(i).isLetterOrNumber() || fileName.at(i).unicode() > 127)
            return false;
    return true;
}

bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error,
                     std::optional<QFileDevice::Permissions> newFilePermissions, RightsOfFile rights) {
    // The error is the errno's C-locale text alone; the path is not part of it.
    const auto fail = [&](const QString &, int err) {
        if (error)
            *error = errnoText(err);
        return false;
    };
    const QFileInfo info(path);
    // A failed mkpath is not reported here; it shows up when mkostemp fails.
    QDir().mkpath(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // Given permissions replace the old rights only with RightsOfFile::Given; otherwise an
    // existing file keeps its rights, and the given permissions or the default apply only to a new
    // file.
    const int oldMode = rights == RightsOfFile::Given && newFilePermissions ? -1 : existingMode(target);
    const int mode = oldMode >= 0         ? oldMode
                     : newFilePermissions ? modeOf(*newFilePermissions)
                                          : defaultNewFileMode();

    // The temporary file is made beside the target (a rename never crosses file systems) under a
    // name that only this writer makes, so one left by a killed program can be found and removed.
    QByteArray temporary = target + QFile::encodeName(kAtomicTemporaryInfix) + "XXXXXX";
    // mkostemp rewrites XXXXXX in place, so temporary then holds the real name used by unlink and
    // rename.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(path, errno);
    bool renamed = false;
    // Declared before closeFd, so it runs after it: the descriptor is closed before the temporary
    // is unlinked.
    const auto cleanup = qScopeGuard([&] {
        if (!renamed)
            ::unlink(temporary.constData());
    });
    auto closeFd = qScopeGuard([fd] { ::close(fd); });
    // The rights come before the first byte: a file holding passwords is never readable by others.
    if (::fchmod(fd, mode_t(mode)) != 0)
        return fail(path, errno);
    const char *p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(path, errno);
        }
        // A write that moves no bytes is taken as a full disk, which also keeps the loop from
        // spinning.
        if (n == 0)
            return fail(path, ENOSPC);
        p += n;
        left -= n;
    }
    // A full disk can show only here (delayed allocation): the data must be on the disk, checked,
    // before the old file is given up.
    if (::fsync(fd) != 0)
        return fail(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(path, errno);
    if (qint64(st.st_size) != data.size())
        return fail(path, EIO);
    // The guard is dismissed so that close's own error, which can report a failed write, is
    // checked once.
    closeFd.dismiss();
    if (::close(fd) != 0)
        return fail(path, errno);
    // A failed rename leaves the old file as it was, and the cleanup guard removes the temporary.
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(path, errno);
    renamed = true;
    // The new name itself must survive a power loss as well.
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Errors here are ignored: the new file is already in place.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

int removeAtomicTemporaries(const QString &folder, const QStringList &fileNames) {
    int removed = 0;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Hidden and system entries are listed too; each entry is removed for its first matching name,
    // and only removals that succeed are counted.
    for (const QString &entry : entries) {
        for (const QString &name : fileNames) {
            if (isAtomicTemporaryName(entry, name)) {
                if (QFile::remove(dir.filePath(entry)))
                    ++removed;
                break;
            }
        }
    }
    return removed;
}

} // namespace zb
