#include "TargetDisk.h"

#include "FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

namespace zb::backup {
namespace {

// A path field of the mount table or the fstab: blanks, tabs, line breaks and backslashes are
// written as a backslash and three octal digits ("/mnt/usb\040disk").
QString decodedPathField(const QByteArray &field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto octal = [&](qsizetype at) {
            return at < field.size() && field[at] >= '0' && field[at] <= '7';
        };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out.append(
                char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.append(field[i]);
    }
    return QDir::cleanPath(QFile::decodeName(out));
}

// The fields of a line split at blanks and tabs.
QList<QByteArray> fieldsOf(const QByteArray &line) {
    QList<QByteArray> fields;
    for (const QByteArray &part : line.simplified().split(' '))
        if (!part.isEmpty())
            fields << part;
    return fields;
}

// The mount points of the mount table (its fifth field); nothing when it cannot be read.
std::optional<QStringList> mountedPoints(const QString &mountInfo) {
    QFile file(mountInfo);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList points;
    // The kernel reports no size for the table: it is read to its end.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = fieldsOf(line);
        if (fields.size() > 4)
            points << decodedPathField(fields.at(4));
    }
    if (points.isEmpty())
        return std::nullopt;
    return points;
}

// The mount points the fstab lists (its second field): absolute folders, not swap.
QStringList listedPoints(const QString &fstab) {
    QStringList points;
    QFile file(fstab);
    if (!file.open(QIODevice::ReadOnly))
        return points;
    for (const QByteArray &read : file.readAll().split('\n')) {
        const QByteArray line = read.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = fieldsOf(line);
        if (fields.size() < 2 || !fields.at(1).startsWith('/'))
            continue;
        if (fields.size() > 2 && fields.at(2) == "swap")
            continue;
        points << decodedPathField(fields.at(1));
    }
    return points;
}

// Whether `path` is `point` or lies below it.
bool covers(const QString &point, const QString &path) {
    if (point == u"/")
        return path.startsWith(u'/');
    return path == point || path.startsWith(point + u'/');
}

// The removable disk's folder <root>/<user>/<disk> that covers the path, if any, and its user's
// folder in *userFolder.
QString mediaFolderOf(const QString &path, const QStringList &mediaRoots, QString *userFolder) {
    for (const QString &root : mediaRoots) {
        const QString clean = QDir::cleanPath(root);
        if (!covers(clean, path) || path == clean)
            continue;
        const QStringList below =
            path.mid(clean.size() + (clean == u"/" ? 0 : 1)).split(u'/', Qt::SkipEmptyParts);
        if (below.size() < 2)
            continue;
        *userFolder = (clean == u"/" ? QString() : clean) + u'/' + below.at(0);
        return *userFolder + u'/' + below.at(1);
    }
    return {};
}

} // namespace

QString absentDiskOf(const QString &folder, const MountTables &tables) {
    if (folder.trimmed().isEmpty() || !QDir::isAbsolutePath(folder))
        return {};
    const std::optional<QStringList> mounted = mountedPoints(tables.mountInfo);
    if (!mounted)
        return {};
    // Both sides are compared resolved through their links: the mount table names the folders the
    // kernel mounted on, while the fstab, the removable disks' folders and the target may each be
    // reached through a link (a desktop whose /mnt or /home is a link into /var).
    const QString path = resolvedPath(folder);
    // The mount the folder falls on now: the deepest mount point that covers it.
    QString fallsOn;
    for (const QString &point : *mounted)
        if (covers(point, path) && point.size() > fallsOn.size())
            fallsOn = point;
    // The disks expected, each as the fstab or the desktop names it and as it resolves.
    struct Expected {
        QString named;
        QString resolved;
    };
    std::vector<Expected> expected;
    for (const QString &point : listedPoints(tables.fstab)) {
        // One mounted where the fstab says is there (and its mount point is not walked).
        if (!mounted->contains(point))
            expected.push_back({point, resolvedPath(point)});
    }
    // A disk mounted at the user's level itself (/media/usb0) holds the folder: no disk below it is
    // expected.
    QStringList mediaRoots;
    for (const QString &root : tables.mediaRoots)
        mediaRoots << resolvedPath(root);
    QString userFolder;
    const QString media = mediaFolderOf(path, mediaRoots, &userFolder);
    if (!media.isEmpty() && fallsOn.size() < userFolder.size())
        expected.push_back({media, media});
    // The outermost disk expected above the folder that is not there: the folder falls through to a
    // file system mounted above it.
    std::sort(expected.begin(), expected.end(),
              [](const Expected &a, const Expected &b) { return a.resolved.size() < b.resolved.size(); });
    for (const Expected &disk : expected) {
        if (!covers(disk.resolved, path) || mounted->contains(disk.resolved))
            continue;
        if (fallsOn.size() < disk.resolved.size() && covers(fallsOn, disk.resolved))
            return disk.named;
    }
    return {};
}

} // namespace zb::backup
