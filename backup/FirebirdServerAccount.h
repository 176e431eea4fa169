#pragma once

#include "RunFolder.h"

#include <QString>

namespace zb {
class FbServices;
}

namespace zb::backup {

// The server writes a restored database itself, as the user it runs as, so the target folder must
// be one that user may write into.

// Where a local Firebird server keeps its databases, told without a login: the data folder of the
// Debian layout (/var/lib/firebird/<version>/data, the newest version); empty when there is none.
QString localServerDataFolder();
// The same, from the path of the server's security database as the server gives it: the "data"
// folder beside the "system" folder of the Debian layout, otherwise the security database's folder.
QString serverDataFolder(const QString &securityDatabase);

// The user a server runs as (RunFolder.h): the owner of a folder the server made itself (its
// lock-file folder).
ServerAccount serverAccountOf(const QString &folderMadeByServer);

enum class ServerAccess {
    Yes,
    No,
    Unknown, // a folder on the way cannot be looked at by this program's user
};
// Whether `account` can write a file into `folder`. A folder that does not exist yet is judged as
// this program would make it (makeServerFolder: owned by this program's user, with the permission
// bits of the folder it is made in). Every folder on the way must let the account through.
ServerAccess serverCanWrite(const QString &folder, const ServerAccount &account);

// What the local server says about a restore target: its data folder and whether it can write into
// the target's folder, judged on the folder as the restore makes it (made for the check, as
// makeServerFolder makes it for the server, and removed again). Unknown access when the server
// cannot be asked or the way cannot be looked at (the restore then tells why).
struct ServerTargetCheck {
    QString dataFolder; // empty when the server did not tell
    QString accountName;
    ServerAccess access = ServerAccess::Unknown;
    QString makeError; // why the folder could not be made (access No); empty otherwise
};
ServerTargetCheck checkServerTarget(const QString &server, const QString &userName, const QString &password,
                                    const QString &folder);

// Whether `server` names this computer's own server.
bool isLocalServer(const QString &server);
// The user an attached server runs as; unknown for a server on another computer, whose lock folder
// is not here (it is judged by itself).
ServerAccount attachedServerAccount(FbServices &services, const QString &server);

} // namespace zb::backup
