#include "FirebirdBackup.h"

#include "FbServices.h"
#include "ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zb::backup {

namespace {

QString translated(const FirebirdTranslator &tr, const QString &text) {
    return tr ? tr(text) : text;
}

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The permission bits proper (Qt's "User" flags only describe the current user's access).
constexpr QFileDevice::Permissions kModeBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
    QFileDevice::ExeOther;

// Copies a file keeping its modification time. The data goes to a temporary file beside the target
// first, so a failed copy never leaves a partial target; an existing target is replaced only with
// `overwrite`, otherwise the copy fails and the target stays as it was.
bool copyKeepingTime(const QString &source, const QString &target, bool overwrite, QString *error) {
    const auto failed = [error](const QString &path, const QString &reason) {
        if (error)
            *error = path + QStringLiteral(": ") + reason;
        return false;
    };
    if (!overwrite && QFileInfo::exists(target))
        return failed(target, systemMessage(EEXIST));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(source, in.errorString());
    const QFileInfo targetInfo(target);
    QTemporaryFile out(targetInfo.absolutePath() + u'/' + u'.' + targetInfo.fileName() +
                       QStringLiteral(".XXXXXX"));
    if (!out.open())
        return failed(target, out.errorString());
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return failed(source, in.errorString());
        if (out.write(chunk) != chunk.size())
            return failed(target, out.errorString());
    }
    if (!out.flush())
        return failed(target, out.errorString());
    out.setFileTime(in.fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime);
    out.setPermissions(in.permissions() & kModeBits);
    out.close();
    if (overwrite) {
        // rename(2) replaces an existing target in one step.
        if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) !=
            0)
            return failed(target, systemMessage(errno));
    } else if (!out.rename(target)) {
        // QFile's rename never replaces, so a target that appeared meanwhile is kept.
        return failed(target, QFileInfo::exists(target) ? systemMessage(EEXIST) : out.errorString());
    }
    out.setAutoRemove(false);
    return true;
}

} // namespace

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

bool makeServerFolder(const QString &path, QString *error) {
    if (path.isEmpty()) {
        if (error)
            *error = systemMessage(ENOENT);
        return false;
    }
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // The levels that are missing, outermost first.
    QStringList missing;
    QString existing = absolute;
    while (!QFileInfo(existing).exists()) {
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    for (const QString &level : std::as_const(missing)) {
        const QString parent = QFileInfo(level).path();
        if (!QDir().mkdir(level) && !QFileInfo(level).isDir()) {
            if (error)
                *error = level + QStringLiteral(": ") + systemMessage(errno);
            return false;
        }
        QFile::setPermissions(level, QFile::permissions(parent) & kModeBits);
    }
    if (!QFileInfo(absolute).isDir()) {
        if (error)
            *error = absolute + QStringLiteral(": ") + systemMessage(ENOTDIR);
        return false;
    }
    return true;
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

QString FirebirdBackupResult::statusText(const FirebirdTranslator &tr) const {
    switch (outcome) {
    case FirebirdBackupOutcome::Succeeded:
        return {};
    case FirebirdBackupOutcome::TargetExists:
        return translated(tr, fbstatus::kHedefMevcut);
    default:
        return message;
    }
}

QList<FirebirdLogEntry> FirebirdBackupResult::logEntries(const FirebirdTranslator &tr) const {
    QList<FirebirdLogEntry> entries;
    switch (outcome) {
    case FirebirdBackupOutcome::TargetExists:
        break;
    case FirebirdBackupOutcome::Succeeded:
        entries.append({database, targetFile, translated(tr, fbstatus::kBasarili)});
        if (secondCopy.attempted)
            entries.append({targetFile, secondCopy.target,
                            secondCopy.ok ? translated(tr, fbstatus::kBasarili)
                                          : translated(tr, fbstatus::kBasarisiz) + secondCopy.error});
        break;
    default:
        entries.append({database, targetFile, translated(tr, fbstatus::kBasarisiz) + message});
        break;
    }
    return entries;
}

FirebirdBackup::FirebirdBackup(const FirebirdBackupJob &job, QObject *parent) : QObject(parent), m_job(job) {}

FirebirdBackup::~FirebirdBackup() {
    if (m_thread) {
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

FirebirdBackupResult FirebirdBackup::run() {
    FirebirdBackupResult result;
    const FirebirdSource source = splitFirebirdSource(m_job.kaynakDosya);
    result.server = source.server;
    result.database = source.database;
    result.targetFile = firebirdBackupTarget(m_job.hedefDizin, m_job.kaynakDosya);

    if (QFileInfo::exists(m_job.hedefDizin) && !m_job.uzerineYaz) {
        result.outcome = FirebirdBackupOutcome::TargetExists;
        return result;
    }
    QString error;
    if (!makeServerFolder(m_job.hedefDizin, &error)) {
        result.outcome = FirebirdBackupOutcome::RunFolderFailed;
        result.message = error;
        return result;
    }

    FbServices services;
    services.setCancelFlag(&m_cancel);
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
    secondCopy(result);
    return result;
}

void FirebirdBackup::secondCopy(FirebirdBackupResult &result) const {
    if (m_job.hedefDizin2.isEmpty())
        return;
    FirebirdSecondCopy &copy = result.secondCopy;
    copy.attempted = true;
    copy.target = withSlash(m_job.hedefDizin2) + QFileInfo(result.targetFile).fileName();
    // A remote server writes the backup on its own machine; there is then nothing here to copy.
    if (!QFileInfo(result.targetFile).isFile()) {
        copy.error = result.targetFile + QStringLiteral(": ") + systemMessage(ENOENT);
        return;
    }
    QString error;
    if (!makeServerFolder(m_job.hedefDizin2, &error)) {
        copy.error = error;
        return;
    }
    copy.ok = copyKeepingTime(result.targetFile, copy.target, m_job.uzerineYaz, &copy.error);
}

bool FirebirdBackup::start() {
    if (m_thread)
        return false;
    m_cancel.store(false);
    m_thread = QThread::create([this] {
        const FirebirdBackupResult result = run();
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                if (m_thread) {
                    m_thread->wait();
                    delete m_thread;
                    m_thread = nullptr;
                }
                m_result = result;
                emit finished(result.ok(), result.statusText(m_tr), result.targetFile);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

} // namespace zb::backup
