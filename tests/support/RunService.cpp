/*
 * Builds one job table per job kind and connects a run queue to those tables, the real runners and
 * a log book. It also picks one job's lines out of the backup log. The queue's table lookup
 * captures the table set by reference, so the set must outlive the queue's use of it.
 */
#include "RunService.h"

#include "EngineRunners.h"

namespace zbtest {

using namespace zb;
using namespace zb::backup;

namespace {

// An empty job name matches every line. Otherwise the line must hold "|YEDEKADI=<job>|", and the
// closing "|" stops a name from matching a longer name that begins with it.
bool isJobsLine(const QString &line, const QString &job) {
    return job.isEmpty() || line.contains(QStringLiteral("|YEDEKADI=") + job + u'|');
}

} // namespace

JobTableSet emptyJobTables() {
    JobTableSet tables;
    for (JobKind k : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL}) {
        tables[k] = std::make_unique<TMemTable>();
        tables[k]->setFieldDefs(jobFields(k));
        tables[k]->open();
    }
    return tables;
}

void loadJobTables(JobTableSet &tables) {
    for (auto &[kind, table] : tables)
        TabloYukle(*table, jobFilePath(kind));
}

void wireRunQueue(RunQueue &queue, JobTableSet &tables, RunLogBook &book, RunQueue::Clock clock) {
    installRunners(queue);
    if (clock)
        queue.clock = std::move(clock);
    queue.tables = [&tables](JobKind k) { return tables[k].get(); };
    queue.setLogBook(&book);
}

QStringList backupStatuses(const RunLogBook &book, const QString &job) {
    QStringList statuses;
    for (const QString &line : book.backupLines())
        if (isJobsLine(line, job))
            statuses << line.section(QStringLiteral("DURUMU="), 1);
    return statuses;
}

QString backupLinesOf(const RunLogBook &book, const QString &job) {
    QStringList lines;
    for (const QString &line : book.backupLines())
        if (isJobsLine(line, job))
            lines << line;
    return lines.join(u'\n');
}

} // namespace zbtest
