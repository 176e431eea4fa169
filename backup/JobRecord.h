#pragma once

#include "DataSet.h"
#include "JobTables.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zb::backup {

struct CleanupJob;
struct HandOverArgs;

// One job as a run sees it: every field that the run, its engine, the cleanup and the hand-over
// read, typed, read once from the job's stored record when the run starts. It never changes
// afterwards and knows nothing of the table it came from, so a table that is reloaded, reordered
// or edited while the run works cannot change what the run does. Only this file knows the fields'
// names on the run's side.
class JobRecord {
public:
    JobRecord() = default; // an empty folder job

    // The one reading of a job's fields: by name as a job table of the kind holds them (a
    // Boolean field as a Boolean). A field that is missing reads as empty, false or 0; SILGUN as
    // silGunValue reads it.
    static JobRecord fromFields(JobKind kind, const QVariantMap &fields);
    // The current record of a job table of the kind (its edit buffer while it is edited).
    static JobRecord fromCurrentRecord(JobKind kind, const TDataSet &table);
    // Every stored job of a table of the kind, in the table's order. The cursor is neither used
    // nor moved.
    static QList<JobRecord> readAll(JobKind kind, const TDataSet &table);
    // The first stored job of the table whose name is exactly `name`; none when there is no such
    // job. The cursor is neither used nor moved.
    static std::optional<JobRecord> find(JobKind kind, const TDataSet &table, const QString &name);
    // A job known by its name alone (one that is gone from its table): every other field empty.
    static JobRecord named(JobKind kind, const QString &name);

    JobKind kind() const { return m_kind; }
    const QString &name() const { return m_name; } // YEDEK_ADI
    // KAYNAK_DIZIN of a folder job, KAYNAK_DOSYA (database path or name) of a database job.
    const QString &source() const { return m_source; }
    const QString &targetFolder() const { return m_target; }        // HEDEF_DIZIN
    const QString &secondTargetFolder() const { return m_target2; } // HEDEFDIZIN2 (empty: none)
    bool overwrite() const { return m_overwrite; }                  // UZERINE_YAZ

    // Folder jobs.
    bool subFolders() const { return m_subFolders; }             // ALT_DIZIN
    bool zip() const { return m_zip; }                           // ZIP_YEDEKLE
    const QString &zipPassword() const { return m_zipPassword; } // ZIP_PAROLA1
    const QStringList &fileMasks() const { return m_fileMasks; } // DOSYA_TURU1 ... DOSYA_TURU10

    // Database jobs.
    const QString &userName() const { return m_userName; } // USERNAME
    const QString &password() const { return m_password; } // USERPWD
    const QString &instance() const { return m_instance; } // INSTANCE (MS SQL)
    bool systemLogin() const { return m_systemLogin; }     // AUTHENTICATION (MS SQL)

    // The cleanup rule.
    const QString &deleteRule() const { return m_deleteRule; } // YEDEKSIL
    int deleteCount() const { return m_deleteCount; }          // SILGUN
    int scheduleKind() const { return m_scheduleKind; }        // YEDEK_ZAMANI

    // The hand-over to the chat program.
    bool handOverWanted() const { return m_handOver; } // PLKMYEDEK

    // The cleanup record of the job, with the other jobs that share its run folders' names.
    CleanupJob cleanupJob(const QStringList &sharedBy = {}) const;
    // The hand-over arguments of the job for the given backup file. MSN_FILEDELETE is a Boolean
    // in folder and Firebird jobs and a text in MS SQL jobs (true when it begins with T, t, Y or
    // y).
    HandOverArgs handOverArgs(const QString &backupFile) const;

private:
    JobKind m_kind = JobKind::Folder;
    QString m_name;
    QString m_source;
    QString m_target;
    QString m_target2;
    bool m_overwrite = false;
    bool m_subFolders = false;
    bool m_zip = false;
    QString m_zipPassword;
    QStringList m_fileMasks;
    QString m_userName;
    QString m_password;
    QString m_instance;
    bool m_systemLogin = false;
    QString m_deleteRule;
    int m_deleteCount = 1;
    int m_scheduleKind = 0;
    bool m_handOver = false;
    QString m_chatNick;
    QString m_chatAddress;
    bool m_chatMayDelete = false;
    QString m_chatPassword;
};

// The job name of a job table's current record; empty when the table has no job names.
QString currentJobName(const TDataSet &table);
// Moves the table's cursor to the first job named exactly `name` (an edit is posted first); false
// when there is none.
bool locateJob(TDataSet &table, const QString &name);

} // namespace zb::backup
