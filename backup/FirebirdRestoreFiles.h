#pragma once

// The database files of a restore as this computer sees them: what tells one file from another,
// and the drop of a database the server made or may have made.

#include "FirebirdRestoreTypes.h"

#include <QString>
#include <QtGlobal>

namespace zb::backup::fbrestore {

// What tells one file from another under the same name: a database the server drops and makes anew
// is another file, even where it gets the old one's inode number back (its birth time differs,
// where the file system keeps one).
struct FileIdentity {
    bool known = false; // the file was seen, or seen not to be there
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    bool birthKnown = false;
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;

    bool sameFileAs(const FileIdentity &other) const {
        if (!exists || !other.exists || device != other.device || inode != other.inode)
            return false;
        if (birthKnown && other.birthKnown)
            return birthSeconds == other.birthSeconds && birthNanoseconds == other.birthNanoseconds;
        return true;
    }
};
FileIdentity fileIdentity(const QString &path);

// How long a restore cut short waits for the server to let go of the database it was making: the
// server ends a restore whose stream stopped on its own, shortly after.
constexpr int kReleaseMs = 10000;

// Drops a database the server made (or may have made) at `path`: the file is the server's user's,
// and a file removed behind the server's back stays in use by it until it lets go. A server still
// ending the restore it was cut off from is asked again for some seconds. On this computer the file
// goes directly, where this user may remove it, when the server cannot drop it (it cannot be
// reached, the program's end has closed the client) or does not let go in time; `before` is what
// was at the path before the restore, which stays (the server refused to touch it). True when
// nothing the restore made is left at the path.
bool dropHalfMadeDatabase(const FirebirdRestoreJob &job, const QString &path, const FileIdentity &before);

// Whether this program may give a file of the server's another name in `folder`: a folder of this
// computer it may write into, without the sticky bit that keeps other users' files (the server's)
// from being renamed.
bool canRenameIn(const QString &server, const QString &folder);

// Whether the file system of `folder` has no room left for the server's next pages.
bool noRoomLeft(const QString &folder);

// Makes the entries of the folder of `path` durable.
void syncFolderOf(const QString &path);

// A name beside the target that no file has, for the database while it is restored.
QString temporaryDatabaseName(const QString &target);

} // namespace zb::backup::fbrestore
