/*
 * Finds the file a restore targets and whether a database is there, either from a folder's listing
 * or by asking the server. listFolderFiles gives the names that targetFromList matches against,
 * and targetFromServer tries the names candidateNames orders, each on an FbServices of its own.
 */
#include "FirebirdTargetLookup.h"

#include "FbServices.h"
#include "FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>

namespace zb::backup {

std::optional<QStringList> listFolderFiles(const QString &folder) {
    // opendir only tells a missing folder from an unreadable one: ENOENT or ENOTDIR means no
    // files, while any other failure, such as a refused permission, gives nullopt.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR)
            return QStringList();
        return std::nullopt;
    }
    ::closedir(dir);
    // The probe's handle is closed first; Qt does the listing, hidden files included, unsorted.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
}

FirebirdTargetFile targetFromList(const QString &built, const QStringList &names) {
    FirebirdTargetFile target;
    target.path = fileIgnoringCase(built, names);
    // Presence is judged by the returned path's file name, so a path that is not among `names`
    // counts as Absent.
    target.presence = names.contains(QFileInfo(target.path).fileName())
                          ? FirebirdTargetFile::Presence::Present
                          : FirebirdTargetFile::Presence::Absent;
    return target;
}

namespace {
// The built name, then its name and extension in small or capital letters, fewest letters changed
// first.
QStringList candidateNames(const QString &built) {
    const QFileInfo info(built);
    const QString base = info.completeBaseName();
    const QString extension = info.suffix();
    const QString folder = built.left(built.size() - info.fileName().size());
    QStringList names{built};
    for (const QString &b : {base, base.toLower(), base.toUpper()})
        for (const QString &e : {extension, extension.toLower(), extension.toUpper()}) {
            const QString name = folder + b + (extension.isEmpty() ? QString() : u'.' + e);
            // Only names as long as `built` are kept, because `changed` reads `built.at(i)` at
            // every position of the name.
            if (!names.contains(name) && name.size() == built.size())
                names << name;
        }
    const auto changed = [&built](const QString &name) {
        qsizetype count = 0;
        for (qsizetype i = 0; i < name.size(); ++i)
            count += name.at(i) != built.at(i);
        return count;
    };
    // Sorting from the second entry keeps `built` first, and a stable sort keeps ties in loop
    // order. For "Musteri.fdb", "musteri.fdb" (1 change) comes before "Musteri.FDB" (3) and
    // "MUSTERI.FDB" (9).
    std::stable_sort(names.begin() + 1, names.end(),
                     [&](const QString &a, const QString &b) { return changed(a) < changed(b); });
    return names;
}
} // namespace

FirebirdTargetFile targetFromServer(const QString &built, const QString &server, const QString &userName,
                                    const QString &password) {
    FirebirdTargetFile target;
    target.path = built;
    for (const QString &name : candidateNames(built)) {
        FbServices look;
        FbServices::DatabaseTimes times;
        if (look.databaseTimes(server, name, userName, password, &times) || look.databaseBusy()) {
            target.path = name;
            target.presence = FirebirdTargetFile::Presence::Present;
            return target;
        }
        const FbServices::FailureKind kind = look.failureKind();
        // A refused login, an unreachable server or a failure with no kind would be the same for
        // every name, so the search stops as Unknown at the built path.
        if (kind == FbServices::FailureKind::Login || kind == FbServices::FailureKind::Unreachable ||
            kind == FbServices::FailureKind::None) {
            target.presence = FirebirdTargetFile::Presence::Unknown;
            return target;
        }
        if (!look.noSuchFile()) {
            // A file the server cannot read as a database: something is there under that name.
            target.path = name;
            target.presence = FirebirdTargetFile::Presence::Present;
            return target;
        }
    }
    // Every candidate was reported as no such file; the path stays the built one.
    target.presence = FirebirdTargetFile::Presence::Absent;
    return target;
}

} // namespace zb::backup
