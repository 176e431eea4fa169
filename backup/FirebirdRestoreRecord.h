#pragma once

// The record of one restore at work, a file in the record folder of "key=value" lines (values
// percent-encoded), 0600 and locked while the restore works: a record nobody holds is one a killed
// program left. It is made under a name the settling does not look at, locked, written and then
// named, so no record is ever seen unlocked and empty. A record through the server holds the
// server's login, so its bytes are overwritten before the file goes.

#include "FirebirdRestoreTypes.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>

namespace zb::backup::fbrestore {

// The record folder a restore is given (empty: the program folder), with its slash.
QString recordFolderOf(const QString &folder);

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

// Writes the plan over the record open at `fd`; overwrites a record's bytes and removes it.
bool writeRecord(int fd, const RestorePlan &plan);
void wipeRecord(int fd, const QByteArray &path);

// A record a killed program left, locked while it is looked at.
struct LeftRecord {
    QByteArray path;
    RestorePlan plan;
    int fd = -1;
    void rewrite() { writeRecord(fd, plan); }
    void remove() { wipeRecord(fd, path); }
};

// Calls `visit` for each record in the folder whose restore no longer works (nobody holds its
// lock), in the order of their names.
void forEachLeftRecord(const QString &folder, const std::function<void(LeftRecord &)> &visit);

// Removes the records a program was killed while making (RestoreRecord::create); their bytes, which
// may hold a login, are overwritten first.
void removeLeftMakings(const QString &folder);

// The record of this program's own restore at work.
class RestoreRecord {
public:
    RestoreRecord() = default;
    RestoreRecord(const RestoreRecord &) = delete;
    RestoreRecord &operator=(const RestoreRecord &) = delete;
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
    bool save() { return m_fd >= 0 && writeRecord(m_fd, m_plan); }
    void remove();

private:
    int m_fd = -1;
    QByteArray m_path;
    RestorePlan m_plan;
};

} // namespace zb::backup::fbrestore
