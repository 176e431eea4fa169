#pragma once

// What the tests that drive the run queue without a window share: the job tables of the program
// folder, the queue wired to them with the real runners, and the backup log's lines read back.

#include "DataSet.h"
#include "JobTables.h"
#include "RunLogBook.h"
#include "RunQueue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace zbtest {

using JobTableSet = std::map<zb::backup::JobKind, std::unique_ptr<zb::TMemTable>>;

// One empty, open table of each kind, with its kind's fields.
JobTableSet emptyJobTables();

// Reads each kind's table from its job file in the program folder.
void loadJobTables(JobTableSet &tables);

// Gives the queue the real runners, the tables and the log book, and the test's clock when one is
// given (otherwise the queue keeps its own).
void wireRunQueue(zb::backup::RunQueue &queue, JobTableSet &tables, zb::backup::RunLogBook &book,
                  zb::backup::RunQueue::Clock clock = {});

// The DURUMU of the backup log's lines in order: of every line, or of one job's when it is named.
QStringList backupStatuses(const zb::backup::RunLogBook &book, const QString &job = {});

// One job's lines of the backup log, joined by line breaks.
QString backupLinesOf(const zb::backup::RunLogBook &book, const QString &job);

} // namespace zbtest
