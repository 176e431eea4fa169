#include "BackupRunner.h"

#include "BackupStamp.h"
#include "JobTableFile.h"
#include "ZbDateTime.h"

namespace zb::backup {

QString runModule(JobKind kind, bool manual) {
    switch (kind) {
    case JobKind::Folder:
        return manual ? QStringLiteral("Manuel Yedekleme") : QStringLiteral("Otomatik Yedekleme");
    case JobKind::Firebird:
        return manual ? QStringLiteral("Manuel FB Yedekleme") : QStringLiteral("Otomatik FB Yedekleme");
    case JobKind::MSSQL:
        return manual ? QStringLiteral("Manuel MSSQL Yedekleme") : QStringLiteral("Otomatik MSSQL Yedekleme");
    }
    return {};
}

QString RunContext::modulText(bool zip) const {
    auto t = [this](const QString &s) { return tr ? tr(s) : s; };
    QString m = t(runModule(kind, manual));
    if (zip)
        m += t(QStringLiteral("(ZIP)"));
    return m;
}

QString RunContext::runFolderName() const {
    return zb::backup::runFolderName(jobName, stamp.date(), stamp.time());
}

BackupRunner::BackupRunner(RunContext context, QObject *parent)
    : QObject(parent), m_context(std::move(context)) {}

BackupRunner::~BackupRunner() = default;

bool storeLastRun(TDataSet &table, const QString &jobName, const QDateTime &when, const QString &path) {
    if (!table.active())
        return false;
    table.checkBrowseMode();
    if (!table.locate(QStringLiteral("YEDEK_ADI"), jobName))
        return false;
    // Only the job's two stamps change in the file; every other record stays as it stands there
    // (a record the table could not hold included), and the file is written before the table
    // changes, so the two never disagree after a failed write.
    JobTableText file = JobTableText::readFile(path);
    const int row = file.indexOf(QStringLiteral("YEDEK_ADI"), jobName);
    if (row < 0)
        return false;
    table.edit();
    try {
        TField *day = table.fieldByName(QStringLiteral("SON_YEDEK_GUNU"));
        TField *time = table.fieldByName(QStringLiteral("SON_YEDEK_SAATI"));
        day->setAsDateTime(dateToValue(when.date()));
        time->setAsDateTime(timeToValue(when.time()));
        file.record(row).setValue(day->fieldName(), FieldToIniText(*day));
        file.record(row).setValue(time->fieldName(), FieldToIniText(*time));
        file.save(path);
        table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
    return true;
}

RunResult serverRunResult(const ServerBackupResult &r, const Translator &tr) {
    RunResult result;
    result.made = r.ok();
    result.whole = r.whole();
    result.statusText = r.statusText(tr);
    result.targetPath = r.targetFile;
    result.logEntries = r.logEntries(tr);
    return result;
}

} // namespace zb::backup
