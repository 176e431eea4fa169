#pragma once

#include "DataSet.h"
#include "JobTables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace zb::backup {

// Import of the job files of the service's previous major version: one text file per job, one
// "NAME=value" line per field, the job's name being the file's base name. "*.nyd" files are folder
// jobs, "*.fyd" files Firebird jobs (any letter case).
inline const QString kOldFolderJobSuffix = QStringLiteral("nyd");
inline const QString kOldFirebirdJobSuffix = QStringLiteral("fyd");

// Why an import stopped: names the file at fault. Nothing has been written when it is raised.
class JobImportError : public std::runtime_error {
public:
    explicit JobImportError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// One previous-version job file, read.
struct OldJobFile {
    QString path;
    QString name; // the file name without folder and its last extension: the job's name
    JobKind kind = JobKind::Folder;
    QStringList lines;
};

// The "*.nyd" and "*.fyd" files directly in folder (no sub-folders, no hidden files), ordered by name without
// regard to case so that every run sees them in the same order; each one read with the text-file
// loader (a byte-order mark selects UTF-8 or UTF-16, else the Turkish code page). A folder that
// does not exist gives no files. A file that cannot be read throws JobImportError.
QList<OldJobFile> readOldJobFiles(const QString &folder);

// The conversions of the old files' values.
// Boolean: true exactly when the text is "True" (that case).
bool oldBoolean(const QString &text);
// Integer: the text read as a decimal integer; 1 when empty or not a number.
int oldInteger(const QString &text);
// Floating-point number in the user's notation: decimal comma (a point is taken as well, never
// both); nullopt when empty or not a number.
std::optional<double> oldFloat(const QString &text);

// Appends one job read from an old file to table (a job table of the file's kind) and posts it:
// the fields of the old file's mapping, YEDEK_ADI from the file's name, every other field NULL.
// A GHA_YEDEK_SAATI that is missing, empty or not a number, or a value that does not fit its field,
// throws JobImportError and leaves the table as it was.
void EskiKaydiAktar(TDataSet &table, const OldJobFile &file);

struct JobImportResult {
    int listed = 0;           // old job files found
    QStringList imported;     // names of the jobs added, in import order
    QStringList skipped;      // file names whose job name was already taken (see importOldJobFiles)
    QStringList refused;      // file names that cannot be a job name (see jobNameIsSafe)
    QStringList writtenFiles; // job files rewritten
};

// The whole import, all or nothing: every file is read and converted first; a file whose job name
// is already taken, or makes the same run folders as a name already taken (runFolderKey), by a
// job of any of the three tables, a record of the two files, or a file imported before it, is
// skipped and reported, never duplicated; so is a file whose name cannot be a job name (a backslash or a
// control character: the name becomes a folder name in every run). The new jobs are appended to
// folderJobFile and firebirdJobFile as those stand (every record in them kept as it is; the live
// tables are not touched); the caller then reloads its tables from the files. A job file that is
// not a job table stops the import. When the
// second file cannot be written the first is put back as it was. Throws JobImportError (from reading,
// converting or writing); nothing is changed then.
JobImportResult importOldJobFiles(const QString &folder, TDataSet &folderJobs, TDataSet &firebirdJobs,
                                  const QString &folderJobFile, const QString &firebirdJobFile,
                                  const TDataSet *mssqlJobs = nullptr);

} // namespace zb::backup
