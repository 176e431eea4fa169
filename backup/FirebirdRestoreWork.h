#pragma once

// One restore at work, shared by its two ways (FirebirdRestoreInFolder.h,
// FirebirdRestoreThroughServer.h).

#include "FbServices.h"
#include "FirebirdRestoreFiles.h"
#include "FirebirdRestoreRecord.h"
#include "FirebirdRestoreTypes.h"
#include "RunEnvironment.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

namespace zb::backup::fbrestore {

// One restore at work, shared by its two ways.
struct RestoreWork {
    const FirebirdRestoreJob &job;
    const RunEnvironment &env;
    FirebirdRestoreResult &result;
    QFile &backup;
    FbServices &services;
    QString folder;   // the target's folder
    QStringList made; // the folders this restore made, the first the highest
    FileIdentity old; // what this computer saw at the target before the restore

    // The failure of `failed` as the result's statement and message.
    // The failure of `failed` as the result's statement and message.
    void fail(const FbServices &failed);
    // What this restore made goes again when it fails: everything in it is the failed restore's.
    void removeMade();
    // Streams the backup file into the server's restore of `database` on an attachment of its own;
    // `beforeRead` is told the bytes sent so far before each portion of the file goes.
    bool stream(const QString &database, FbServices::RestoreMode mode,
                const std::function<void(qint64 sent)> &beforeRead);
    RestorePlan plan(FirebirdRestoreWay way, RecordState state) const;
};

} // namespace zb::backup::fbrestore
