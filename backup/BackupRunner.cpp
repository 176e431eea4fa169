/*
 * Turns a job kind and the manual flag into the log's module name, and gives each run context its
 * translated module text and run-folder name; a runner starts with the job's source and target
 * base folder as its log names until setLogNames replaces them.
 */
#include "BackupRunner.h"

#include "BackupStamp.h"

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
    // A kind value outside the three cases gets an empty module.
    return {};
}

QString RunContext::modulText() const {
    auto t = [this](const QString &s) { return translated(tr, s); };
    QString m = t(runModule(job.kind(), manual));
    // "(ZIP)" is translated on its own and appended with no space, for folder jobs only.
    if (job.kind() == JobKind::Folder && job.zip())
        m += t(QStringLiteral("(ZIP)"));
    return m;
}

QString RunContext::runFolderName() const {
    // The job name with dots made underscores, an underscore, then the stamp as yyyyMMdd_hhmm.
    return zb::backup::runFolderName(job.name(), stamp.date(), stamp.time());
}

BackupRunner::BackupRunner(RunContext context, QObject *parent)
    : QObject(parent), m_context(std::move(context)), m_logSource(m_context.job.source()),
      m_logTarget(m_context.job.targetFolder()) {}

BackupRunner::~BackupRunner() = default;

} // namespace zb::backup
