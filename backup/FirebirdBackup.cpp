#include "FirebirdBackup.h"

#include "FbServices.h"
#include "ProgramFolders.h"

#include <algorithm>

namespace zb::backup {

FirebirdSource splitFirebirdSource(const QString &kaynakDosya) {
    const qsizetype colon = kaynakDosya.indexOf(u':');
    const QString prefix = colon < 0 ? QString() : kaynakDosya.left(colon);
    if (prefix.size() >= 2 && prefix.contains(u'.'))
        return {prefix, kaynakDosya.mid(colon + 1)};
    return {kLocalFirebirdServer, kaynakDosya};
}

QString firebirdBackupFileName(const QString &kaynakDosya) {
    qsizetype cut = -1;
    for (const QChar separator : {QChar(u'\\'), QChar(u'/'), QChar(u':')})
        cut = std::max(cut, kaynakDosya.lastIndexOf(separator));
    const QString name = kaynakDosya.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)) + QStringLiteral(".fbk");
}

QString firebirdBackupTarget(const QString &runFolder, const QString &kaynakDosya) {
    return withSlash(runFolder) + firebirdBackupFileName(kaynakDosya);
}

FirebirdBackupJob FirebirdBackupJob::fromFields(const QVariantMap &fields, const QString &runFolderName) {
    const auto text = [&fields](const char *name) { return fields.value(QLatin1String(name)).toString(); };
    FirebirdBackupJob job;
    job.kaynakDosya = text("KAYNAK_DOSYA");
    job.userName = text("USERNAME");
    job.password = text("USERPWD");
    job.hedefDizin = withSlash(text("HEDEF_DIZIN")) + runFolderName + u'/';
    const QString second = text("HEDEFDIZIN2");
    job.hedefDizin2 = second.isEmpty() ? QString() : withSlash(second) + runFolderName + u'/';
    job.uzerineYaz = fields.value(QStringLiteral("UZERINE_YAZ")).toBool();
    return job;
}

FirebirdBackup::FirebirdBackup(const FirebirdBackupJob &job, QObject *parent) : QObject(parent), m_job(job) {}

FirebirdBackup::~FirebirdBackup() {
    m_worker.stopAndWait();
}

FirebirdBackupResult FirebirdBackup::run() {
    FirebirdBackupResult result;
    const FirebirdSource source = splitFirebirdSource(m_job.kaynakDosya);
    result.server = source.server;
    result.database = source.database;
    result.targetFile = firebirdBackupTarget(m_job.hedefDizin, m_job.kaynakDosya);
    if (!prepareServerRunFolder(result, m_job.hedefDizin, m_job.uzerineYaz))
        return result;

    FbServices services;
    services.setCancelFlag(m_worker.cancelFlag());
    const auto onLine = [this, &result](const QString &text) {
        ++result.lineCount;
        emit line(text);
        emit progress(result.lineCount);
    };
    const bool done = services.attach(source.server, m_job.userName, m_job.password) &&
                      services.backup(source.database, result.targetFile, onLine, true);
    if (!done) {
        result.outcome =
            services.isCancelled() ? FirebirdBackupOutcome::Cancelled : FirebirdBackupOutcome::Failed;
        result.message = services.errorText();
        return result;
    }
    services.detach();
    result.outcome = FirebirdBackupOutcome::Succeeded;
    result.secondCopy = copyToSecondFolder(result.targetFile, m_job.hedefDizin2, m_job.uzerineYaz);
    return result;
}

bool FirebirdBackup::start() {
    return m_worker.start([this] { return run(); },
                          [this](const FirebirdBackupResult &result) {
                              m_result = result;
                              emit finished(result.ok(), result.statusText(m_tr), result.targetFile);
                          });
}

} // namespace zb::backup
