#pragma once

// The record of one restore at work, a claim a kill can leave (KillClaim.h) in the record folder:
// "key=value" lines (values percent-encoded) after its maker's, 0600, held while the restore works,
// made under a name the settling does not look at and then named. Each change adds the lines of
// what changed, and the last line of a key is its value; a piece of a line a kill cut short counts
// for nothing. A record through the server holds the server's login, so its bytes are overwritten
// before the file goes.

#include "FirebirdRestoreTypes.h"
#include "KillClaim.h"
#include "ProgramFolders.h" // recordFolderOf: the record folder a restore is given

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>

namespace zb::backup::fbrestore {

// The states a restore passes through, each written into its record before what it names can
// happen; a kill leaves the last one written.
enum class RecordState {
    Unknown,   // a record a kill left unreadable
    Saving,    // SaveOldFirst: the old database is being backed up into the saved file; untouched
    Starting,  // SaveOldFirst: the server has not yet asked for the backup file
    Restoring, // the database being made may be half
    Whole,     // InFolder: the temporary database is whole; SaveOldFirst: the one at the target is
    Named,     // InFolder: the whole database has the target's name
};

// What a record says of its restore.
struct RestorePlan {
    FirebirdRestoreWay way = FirebirdRestoreWay::Auto; // Auto: none a restore takes (unreadable)
    RecordState state = RecordState::Unknown;
    QString server;
    bool replace = false;
    QString backup;
    QString target;
    QString temp;  // InFolder: the temporary database's name
    QString saved; // SaveOldFirst: the old database's backup; empty: none
    // SaveOldFirst: the login the restore was given, to put a cut-short restore right through the
    // server without the user.
    QString user;
    QString password;
    // SaveOldFirst: the old database's creation time as the server told it (FbServices ticks);
    // empty when there was none or the server did not tell.
    QString oldCreated;
    // SaveOldFirst: the window in which the server can have made the database at the target, in the
    // server's own clock (FbServices ticks): from just before it was asked to make one to a little
    // after it had taken in the backup's beginning (0: not known). Only a database made within it
    // is this restore's; one made later is the user's own, whatever this computer's clock did.
    qint64 serverBegan = 0;
    qint64 serverMadeBy = 0;
    // SaveOldFirst: a database the server makes only to tell its clock, while it is there.
    QString clock;
    bool logged = false; // a start has logged it and it waits to be put right

    static RestorePlan read(const QMap<QString, QString> &fields);
    QMap<QString, QString> fields() const;
    // The job that reaches the record's target with its login (or `fallback`'s, for a record
    // without one).
    FirebirdRestoreJob login(const FirebirdRestoreJob *fallback = nullptr) const;
};

// A record whose restore no longer works, held while it is looked at: one a killed program left
// (found: its maker is gone, and no other finder settles it meanwhile), or one this program's own
// restore left to be put right later (held: it is this program's until then).
struct LeftRecord {
    FoundClaim found;
    KillClaim held;
    RestorePlan plan;
    QMap<QString, QString> written; // what the record says now
    bool removed = false;
    // Writes what changed in the plan into the record.
    void rewrite();
    // Overwrites the record's bytes (a login among them) and removes it.
    void remove();
};

// Calls `visit` for each record in the folder whose restore no longer works, in the order of their
// names: those killed programs left, and those this program's restores left to be put right later.
void forEachLeftRecord(const QString &folder, const std::function<void(LeftRecord &)> &visit);

// Removes the records a program was killed while making (RestoreRecord::create); their bytes, which
// may hold a login, are overwritten first.
void removeLeftMakings(const QString &folder);

// The record of this program's own restore at work: a claim (KillClaim.h) that a kill leaves for
// the next start; the lines of each change are added to it, on the disk before what they name.
class RestoreRecord {
public:
    RestoreRecord() = default;
    RestoreRecord(const RestoreRecord &) = delete;
    RestoreRecord &operator=(const RestoreRecord &) = delete;
    // A record not removed stays, held by this program while it runs (forEachLeftRecord visits it),
    // for the next start to put right.
    ~RestoreRecord();

    // Without a record folder that can be written the restore still keeps its guarantees; only the
    // clean-up after a killed program is lost.
    void create(const QString &folder, const RestorePlan &plan);
    RestorePlan &plan() { return m_plan; }
    // Writes the state before what it names can happen.
    void enter(RecordState state) {
        m_plan.state = state;
        save();
    }
    bool save();
    void remove();

private:
    KillClaim m_claim;
    RestorePlan m_plan;
    QMap<QString, QString> m_written;
};

} // namespace zb::backup::fbrestore
