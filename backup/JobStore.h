#pragma once

#include "DataSet.h"
#include "JobTables.h"
#include "Translator.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zb::backup {

// ---- defaults of a new job ----

// The folders a new job names. The home folder stands in for the drive of the original defaults:
// $HOME/ZEMBRAKO as the source, $HOME/ZB_YEDEK as the target.
QString defaultSourceFolder();
QString defaultTargetFolder();

// Gives the record being inserted the defaults of a new job of the kind. Fields without a default
// stay NULL. The name is the translation of "OtoYedek1".
void applyNewJobDefaults(TDataSet &record, JobKind kind, const Translator &tr);

// ---- the checks before a job is stored ----

// A job name becomes a folder name in every run: it may hold neither a path separator ("/" or
// "\") nor a control character.
bool jobNameIsSafe(const QString &name);
inline const QString kUnsafeJobNameMessage =
    QStringLiteral("Yedekleme adı \"/\" veya \"\\\" işareti ya da kontrol karakteri içeremez.");

// Why a store is refused: the translated message and the objectName of the control that gets the
// focus (empty: none).
struct StoreRefusal {
    QString message;
    QString control;
};

struct StoreCheckContext {
    bool scanRunning = false;            // the scheduler's scan runs (OtoYedekCalisiyor)
    const TDataSet *mainTable = nullptr; // the kind's main table: the names already taken
    QString previousName;                // the name the edited record had when its edit began
    Translator tr;                       // translation of the messages
    QList<const TDataSet *> otherTables; // the other kinds' main tables: their names are taken too
};

// The checks in their order: the running scan, the kind's required fields (values trimmed), the
// folder job's source folder and zip passwords, the name rule, then the uniqueness of the name
// across the three job tables by its run-folder key (runFolderKey: two jobs never share run
// folders): always for a record being inserted, and for an edited record only when its name
// changed (its own stored record, found by previousName, does not count). The record is the data set's
// current record in Edit or Insert state. Returns the first refusal, or nothing when the record may be
// stored.
std::optional<StoreRefusal> checkJobStore(JobKind kind, const TDataSet &record,
                                          const StoreCheckContext &context);

// The first stored job of the tables whose name has the run-folder key of `name`, leaving out the
// first record of `own` named exactly `ownName` (the record being edited; empty: none). Empty
// when there is none.
QString clashingJobName(const QString &name, const QList<const TDataSet *> &tables,
                        const TDataSet *own = nullptr, const QString &ownName = {});
// The clashes among stored jobs, one line each ("Muh.2011 / Muh_2011"): names that share a
// run-folder key, within a table or across the tables.
QStringList storedNameClashes(const QList<const TDataSet *> &tables);
inline const QString kNameTakenMessage = QStringLiteral("bu yedekleme adı daha önce kullanılmış");

// True when a stored record of the table has exactly this YEDEK_ADI. The cursor does not move.
bool tableHasJob(const TDataSet &table, const QString &name);

// Copies SON_YEDEK_GUNU and SON_YEDEK_SAATI of the table's job `name` into the record being
// edited, so that an edit never stores an older last run than the one the program knows. False
// (nothing copied) when the table has no such job.
bool copyLastRunStamps(const TDataSet &table, const QString &name, TDataSet &record);

// Sets SON_YEDEK_GUNU and SON_YEDEK_SAATI of the table's job `name` from the one reading `when`,
// in memory only: for a run whose time could not be written into the job file, so that the job is
// not due again before its time. False (nothing changed) when the table has no such job or the
// record cannot be stored.
bool setLastRunInTable(TDataSet &table, const QString &name, const QDateTime &when);

// Stores the end of a successful run in its job: finds the job again by YEDEK_ADI (the table may
// have been reloaded and reordered while the run worked), sets SON_YEDEK_GUNU and SON_YEDEK_SAATI
// from the one reading `when`, and writes those two values into the job's record of the file at
// path, leaving every other record as it stands there. Returns false, changing nothing, when the
// job is no longer in the table or the file; throws FileError or DataSetError (the table then
// unchanged) when the record cannot be stored or the file cannot be read or written. The one
// writer of a job's last run.
bool storeLastRun(TDataSet &table, const QString &jobName, const QDateTime &when, const QString &path);

// ---- writing one job into its file ----

// Writes the data set's current (stored) record into the job file as the file is now: the
// file's record named previousName is replaced; when previousName is empty or not in the file the
// record is inserted before the file's record named insertBefore, or appended when that is empty
// or not there either. Every other record of the file is written back as it stands in the file
// (keys, order and values the tables could not hold included), so what other writers stored
// meanwhile (the last runs of other jobs) stays. The stored record lists its keys in the data
// set's field order. Throws FileError when the file cannot be read, is not a job table, or cannot
// be written; the file is then left as it is.
void mergeStoreRecord(const TDataSet &record, const QString &fileName, const QString &previousName,
                      const QString &insertBefore);

// Removes the job `name` from the job file as the file is now, leaving every other record as it
// stands in the file (the field list is not needed any more and kept for callers). False, and the file
// untouched, when it holds no such job. Throws FileError when the file cannot be read or written.
bool mergeDeleteRecord(const QList<FieldDef> &fields, const QString &fileName, const QString &name);

} // namespace zb::backup
