/*
 * Test helpers over the job file of each kind. writeJobs fills a TMemTable that has the kind's
 * fields and saves it, and readJobs, jobNames, jobField and lastRunInFile load the file back into
 * such a table. setJobFileText and jobFileText go through JobTableText, the file's text form, so a
 * value can bypass what its field would hold.
 */
#include "JobFiles.h"

#include "JobTableFile.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

using namespace zb;
using namespace zb::backup;

namespace zbtest {

void writeJobs(JobKind kind, const QList<QVariantMap> &jobs) {
    TMemTable t;
    t.setFieldDefs(jobFields(kind));
    t.open();
    for (const QVariantMap &job : jobs) {
        t.append();
        for (auto it = job.begin(); it != job.end(); ++it)
            t.fieldByName(it.key())->setValue(it.value());
        // Each map becomes one posted record, holding only the fields it names.
        t.post();
    }
    saveDataSetToFile(t, jobFilePath(kind));
}

void setJobFileText(JobKind kind, const QString &name, const QString &key, const QString &text) {
    JobTableText file = JobTableText::readFile(jobFilePath(kind));
    const int row = file.indexOf(QStringLiteral("YEDEK_ADI"), name);
    // ASSERT returns only from this helper, so the file is left unsaved when the job is missing.
    ASSERT_GE(row, 0) << name.toStdString();
    file.record(row).setValue(key, text);
    file.save(jobFilePath(kind));
}

QString jobFileText(JobKind kind, const QString &name, const QString &key) {
    const JobTableText file = JobTableText::readFile(jobFilePath(kind));
    const int row = file.indexOf(QStringLiteral("YEDEK_ADI"), name);
    return row < 0 ? QStringLiteral("<none>") : file.record(row).value(key);
}

std::unique_ptr<TMemTable> readJobs(JobKind kind) {
    auto t = std::make_unique<TMemTable>();
    t->setFieldDefs(jobFields(kind));
    loadDataSetFromFile(*t, jobFilePath(kind));
    return t;
}

QStringList jobNames(JobKind kind) {
    auto t = readJobs(kind);
    QStringList out;
    for (t->first(); !t->eof(); t->next())
        out << t->fieldByName("YEDEK_ADI")->asString();
    return out;
}

QString jobField(JobKind kind, const QString &name, const char *field) {
    auto t = readJobs(kind);
    return t->locate("YEDEK_ADI", name) ? t->fieldByName(field)->asString() : QStringLiteral("<none>");
}

QDateTime lastRun(TDataSet &table, const QString &name) {
    // locate leaves the table's current record on the job. A null date gives an invalid QDateTime.
    // The date comes from SON_YEDEK_GUNU and the time from SON_YEDEK_SAATI.
    if (!table.locate("YEDEK_ADI", name) || table.fieldByName("SON_YEDEK_GUNU")->isNull())
        return {};
    return QDateTime(valueToDate(table.fieldByName("SON_YEDEK_GUNU")->asDateTime()),
                     valueToTime(table.fieldByName("SON_YEDEK_SAATI")->asDateTime()));
}

QDateTime lastRunInFile(JobKind kind, const QString &name) {
    return lastRun(*readJobs(kind), name);
}

} // namespace zbtest
