#pragma once

// The job files of the program folder as the tests fill and read them, and a runner that never
// ends, for runs whose popup must stay open.

#include "BackupRunner.h"
#include "DataSet.h"
#include "JobTables.h"
#include "QtPrinters.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace zbtest {

// Writes the job file of a kind with one record per map of field name to value.
void writeJobs(zb::backup::JobKind kind, const QList<QVariantMap> &jobs);

// Sets one value of a job in the job file of a kind as text, whatever its field would hold (a value
// too long for it, as a hand-edited file or another program may hold); the test fails when the file
// has no such job.
void setJobFileText(zb::backup::JobKind kind, const QString &name, const QString &key, const QString &text);
// A value of a job as the job file of a kind holds it; "<none>" when there is no such job.
QString jobFileText(zb::backup::JobKind kind, const QString &name, const QString &key);

// The job file of a kind, loaded into a table of its fields.
std::unique_ptr<zb::TMemTable> readJobs(zb::backup::JobKind kind);

// The job names in the job file of a kind, in file order.
QStringList jobNames(zb::backup::JobKind kind);

// A field of a job in the job file of a kind as text; "<none>" when there is no such job.
QString jobField(zb::backup::JobKind kind, const QString &name, const char *field);

// The last run stored for a job in a table or in the job file of a kind; invalid when none is.
QDateTime lastRun(zb::TDataSet &table, const QString &name);
QDateTime lastRunInFile(zb::backup::JobKind kind, const QString &name);

// A run's result as a test runner reports it.
inline zb::backup::RunResult runResult(zb::backup::RunOutcome outcome, const QString &status = {},
                                       const zb::backup::RunReason &reason = {},
                                       const QString &targetPath = {},
                                       const QList<zb::backup::RunLogEntry> &logEntries = {}) {
    zb::backup::RunResult r;
    r.outcome = outcome;
    r.status = status;
    r.reason = reason;
    r.targetPath = targetPath;
    r.logEntries = logEntries;
    return r;
}

// A runner that never finishes: its popup stays open until the test ends.
class HeldRunner : public zb::backup::BackupRunner {
public:
    using BackupRunner::BackupRunner;
    void start() override {}
};

} // namespace zbtest
