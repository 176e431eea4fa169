#include "ZbFindFile.h"

#include "CaseFold.h"
#include "FileMask.h"
#include "ZbDateTime.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb {
namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

QString childPath(const QString &folder, const QString &name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The entries of a folder in name order, dot entries left out.
QFileInfoList entriesOf(const QString &folder) {
    QDir dir(folder);
    return dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::Name | QDir::IgnoreCase);
}

bool isRealFolder(const QFileInfo &info) {
    return info.isDir() && !info.isSymLink();
}

// The attribute bits a file carries here.
int attributesOf(const QFileInfo &info) {
    int bits = 0;
    // The file's own read-only flag: its owner may not write it (whoever runs the scan).
    if (!(info.permissions() & QFileDevice::WriteOwner))
        bits |= TZbFindFile::foReadOnly;
    if (info.fileName().startsWith(u'.'))
        bits |= TZbFindFile::foHidden;
    return bits;
}

void pumpEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool stillAlive(const std::shared_ptr<bool> &alive) {
    return !alive || *alive;
}

// What one scan works with: a copy of the settings, so nothing of the finder is touched while the
// application handles events in the middle of it.
struct Scan {
    QString fileName;
    int options = 0;
    int fileSize = 0;
    QString contents;
    TZbFindFile::TFileSt state = TZbFindFile::fsMax;
    double fileDate = 0;
    bool subFiles = false;
    bool nameOnly = false;
    std::shared_ptr<bool> alive;
    QStringList found;

    bool passesLimits(const QFileInfo &info) const {
        if (fileSize != 0) {
            const double kilobytes = double(info.size()) / 1024.0;
            if (state == TZbFindFile::fsMax && !(kilobytes >= fileSize))
                return false;
            if (state == TZbFindFile::fsMin && !(kilobytes <= fileSize))
                return false;
            if (state == TZbFindFile::fsEqual && kilobytes != fileSize)
                return false;
        }
        if (fileDate > 0) {
            const QDateTime written = info.lastModified();
            const QDateTime limit = valueToDateTime(fileDate);
            if (state == TZbFindFile::fsMax && written < limit)
                return false;
            if (state == TZbFindFile::fsMin && written > limit)
                return false;
            if (state == TZbFindFile::fsEqual && written != limit)
                return false;
        }
        return true;
    }

    // False when the finder went away during the scan.
    bool walkFiles(const QString &folder) {
        pumpEvents();
        if (!stillAlive(alive))
            return false;
        const QFileInfoList entries = entriesOf(folder);
        for (const QFileInfo &info : entries) {
            if (info.isDir() || !info.exists()) // folders, links to folders, broken links
                continue;
            if (!fileMaskMatches(fileName, info.fileName()))
                continue;
            if ((attributesOf(info) & ~options) != 0)
                continue;
            if (!passesLimits(info))
                continue;
            if (!contents.isEmpty()) {
                // Only regular files have contents to read: a named pipe would wait for a writer
                // for good, a device never ends.
                if (!info.isFile())
                    continue;
                pumpEvents();
                if (!stillAlive(alive))
                    return false;
                if (!TZbFindFile::fileContainsText(info.filePath(), contents, alive))
                    continue;
            }
            found << (nameOnly ? info.fileName() : childPath(folder, info.fileName()));
        }
        if (subFiles && (options & TZbFindFile::foDirectory)) {
            for (const QFileInfo &info : entries) {
                if (isRealFolder(info) && !info.fileName().startsWith(u'.'))
                    if (!walkFiles(childPath(folder, info.fileName())))
                        return false;
            }
        }
        return true;
    }

    void walkFolders(const QString &folder) {
        for (const QFileInfo &info : entriesOf(folder)) {
            if (!info.isDir() || info.fileName().startsWith(u'.'))
                continue;
            const QString path = childPath(folder, info.fileName());
            found << (nameOnly ? info.fileName() : path);
            if (subFiles && !info.isSymLink()) // a link is listed, never walked into
                walkFolders(path);
        }
    }
};

// The start folder without a trailing "/" (the root folder stays "/").
QString startFolder(const QString &path) {
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

void sortNames(QStringList &list) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.begin(), list.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}

} // namespace

TZbFindFile::TZbFindFile(QObject *parent) : QObject(parent), FCurDirectroy(QDir::homePath()) {}

TZbFindFile::~TZbFindFile() {
    *m_alive = false;
}

QString TZbFindFile::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZbFindFile\r\nZembrako Yazılım\r\nDosya ve klasör arama bileşeni");
}

bool TZbFindFile::ScanDirectories(bool DirectoryOnly, bool Sorted) {
    if (m_scanning)
        return false;
    FFiles.clear();
    const QString start = startFolder(FCurDirectroy);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        return true;
    m_scanning = true;
    Scan scan;
    scan.subFiles = FSubFiles;
    scan.nameOnly = DirectoryOnly;
    scan.walkFolders(start);
    if (Sorted)
        sortNames(scan.found);
    FFiles = scan.found;
    m_scanning = false;
    return true;
}

bool TZbFindFile::ScanFiles(bool FileNameOnly, bool Sorted) {
    if (m_scanning)
        return false;
    FFiles.clear();
    const QString start = startFolder(FCurDirectroy);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        return true;
    m_scanning = true;
    Scan scan;
    scan.fileName = FFileName;
    scan.options = int(FFileOptions);
    scan.fileSize = FFileSize;
    scan.contents = FFileContents;
    scan.state = FFileState;
    scan.fileDate = FFileDate;
    scan.subFiles = FSubFiles;
    scan.nameOnly = FileNameOnly;
    scan.alive = m_alive;
    const std::shared_ptr<bool> alive = m_alive;
    const bool finished = scan.walkFiles(start);
    if (!finished || !*alive)
        return false; // the finder went away while the application handled its events
    if (Sorted)
        sortNames(scan.found);
    FFiles = scan.found;
    m_scanning = false;
    return true;
}

bool TZbFindFile::fileContainsText(const QString &path, const QString &text,
                                   const std::shared_ptr<bool> &alive) {
    if (text.isEmpty())
        return true;
    // Opened without waiting (a named pipe put in the file's place would block the open), and
    // read only when what was opened is a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QString needle = foldAZ(text);

    // The encoding by the byte-order mark, else the Turkish ANSI code page.
    const QByteArray head = file.peek(3);
    QStringDecoder decoder;
    int bomLength = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        decoder = QStringDecoder(QStringDecoder::Utf8);
        bomLength = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        decoder = QStringDecoder(QStringDecoder::Utf16LE);
        bomLength = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        decoder = QStringDecoder(QStringDecoder::Utf16BE);
        bomLength = 2;
    } else {
        decoder = QStringDecoder("windows-1254");
    }
    if (!decoder.isValid())
        return false;
    file.skip(bomLength);

    // The line read so far; a very long line keeps only the tail a match could still start in.
    QString line;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunkBytes);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return false;
        if (!stillAlive(alive))
            return false;
        const QString decoded = decoder.decode(chunk);
        qsizetype from = 0;
        for (;;) {
            qsizetype end = from;
            while (end < decoded.size() && decoded[end] != u'\r' && decoded[end] != u'\n')
                ++end;
            line += QStringView(decoded).mid(from, end - from);
            if (foldAZ(line).contains(needle))
                return true;
            if (end >= decoded.size())
                break;
            line.clear(); // a line ends here
            from = end + 1;
        }
        if (line.size() > needle.size())
            line = line.right(needle.size() - 1);
    }
    return false;
}

} // namespace zb
