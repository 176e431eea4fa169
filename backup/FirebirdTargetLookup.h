#pragma once

// Where the database a Firebird restore is to make or replace is, as the restore window names it:
// the name it builds, or the file of the target folder whose name differs from it only in letter
// case (the user's "musteri.fdb" for a built "MUSTERI.FDB"), and whether a database is there. A
// folder this program's user cannot list (the server's own data folder, which only the server's
// group may read) is asked about through the server.

#include <QString>
#include <QStringList>

#include <optional>

namespace zb::backup {

// The files of `folder` (not its sub-folders); none when the folder is there and cannot be listed.
// A folder that is not there holds no files.
std::optional<QStringList> listFolderFiles(const QString &folder);

struct FirebirdTargetFile {
    enum class Presence {
        Absent,
        Present,
        Unknown, // the folder cannot be listed and the server could not tell
    };
    QString path;
    Presence presence = Presence::Unknown;
};

// From the folder's list.
FirebirdTargetFile targetFromList(const QString &built, const QStringList &names);

// Through the server, with the login: a database at the built name, or at the built name with its
// name and extension in small or capital letters (the one differing from the built name in the
// fewest letters first). Unknown when the server cannot be reached or refuses the login.
FirebirdTargetFile targetFromServer(const QString &built, const QString &server, const QString &userName,
                                    const QString &password);

} // namespace zb::backup
