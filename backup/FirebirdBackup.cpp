#include "FirebirdBackup.h"

#include "EngineTexts.h"
#include "FbServices.h"
#include "FileIO.h"
#include "ProcessLocale.h"
#include "ProgramFolders.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace zb::backup {

namespace {
// The least time between two reports of the amount received: a popup needs no more than ten a
// second, however small the blocks come.
constexpr qint64 kReportEveryMs = 100;
// One read of the backup program's output.
constexpr qint64 kToolBlock = 1 << 20;

// Failed: the program failed (its own text, or the signal that ended it); NotWritten: the file
// could not be written.
enum class ToolOutcome { Done, Failed, NotWritten, NotStarted, Cancelled };

// Runs the Firebird utilities' backup program on the database over the client protocol with the
// backup file going to its standard output, and hands that output to sink as it comes. The login
// goes through the program's environment, never its command line (which anyone may read).
ToolOutcome backupWithTool(const QString &program, const FirebirdSource &source, const QString &user,
                           const QString &password, const FbServices::DataSink &sink,
                           const std::function<bool()> &cancelled, QString *error) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), user);
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    useCLocaleInChild(env);
    tool.setProcessEnvironment(env);
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setReadChannel(QProcess::StandardOutput);
    tool.start(program,
               {QStringLiteral("-b"), source.server + u':' + source.database, QStringLiteral("stdout")});
    if (!tool.waitForStarted(30000)) {
        *error = program + QStringLiteral(": ") + tool.errorString();
        tool.kill();
        tool.waitForFinished(5000);
        return ToolOutcome::NotStarted;
    }
    const auto stop = [&tool] {
        tool.kill();
        tool.waitForFinished(5000);
    };
    QByteArray block(kToolBlock, Qt::Uninitialized);
    for (;;) {
        if (cancelled()) {
            stop();
            return ToolOutcome::Cancelled;
        }
        if (tool.bytesAvailable() == 0) {
            if (tool.state() == QProcess::NotRunning)
                break;
            tool.waitForReadyRead(200);
            continue;
        }
        const qint64 got = tool.read(block.data(), block.size());
        if (got < 0)
            break;
        if (got > 0 && !sink(block.constData(), got, error)) {
            stop();
            return ToolOutcome::NotWritten;
        }
    }
    tool.waitForFinished(-1);
    if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
        return ToolOutcome::Done;
    // Killed, or crashed: the system's name of the signal that ended it.
    if (tool.exitStatus() == QProcess::CrashExit) {
        *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(::strsignal(tool.exitCode()));
        return ToolOutcome::Failed;
    }
    // gbak's own lines ("gbak: ERROR:...") carry the server's text.
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(tool.readAllStandardError()).split(u'\n')) {
        QString text = line.trimmed();
        if (text.startsWith(QStringLiteral("gbak:")))
            text = text.mid(5).trimmed();
        if (text.startsWith(QStringLiteral("ERROR:")))
            text = text.mid(6).trimmed();
        if (!text.isEmpty() && !text.startsWith(QStringLiteral("Exiting before completion")))
            lines << text;
    }
    *error = lines.isEmpty() ? program + QStringLiteral(": ") + QString::number(tool.exitCode())
                             : lines.join(u'\n');
    return ToolOutcome::Failed;
}
} // namespace

QString firebirdBackupTool() {
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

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
    if (name.isEmpty())
        return QStringLiteral(".fbk");
    return dot < 0 ? name : name.left(dot) + QStringLiteral(".fbk");
}

QString firebirdBackupTarget(const QString &runFolder, const QString &kaynakDosya) {
    return withSlash(runFolder) + firebirdBackupFileName(kaynakDosya);
}

FirebirdBackupJob FirebirdBackupJob::fromJob(const JobRecord &record, const QString &runFolderName) {
    FirebirdBackupJob job;
    job.kaynakDosya = record.source();
    job.userName = record.userName();
    job.password = record.password();
    setServerJobFolders(job, record, runFolderName);
    return job;
}

FirebirdBackupJob FirebirdBackupJob::forRun(const RunContext &context) {
    FirebirdBackupJob job = fromJob(context.job, context.runFolderName());
    // Every run's context carries its run folders (the run queue makes them; RunContext::runFolders).
    Q_ASSERT_X(context.runFolders, "FirebirdBackupJob::forRun", "a run's context without its run folders");
    job.runFolders = context.runFolders;
    return job;
}

namespace {

constexpr int kBusyAttempts = 5;
constexpr int kBusyPauseMs = 200; // doubled at each try: 0.2 + 0.4 + 0.8 + 1.6 s

} // namespace

FirebirdBackupResult backUpFirebird(const FirebirdBackupJob &job, const QString &backupTool,
                                    const RunEnvironment &env) {
    FirebirdBackupResult result;
    const FirebirdSource source = splitFirebirdSource(job.kaynakDosya);
    result.server = source.server;
    result.database = source.database;
    result.targetFile = firebirdBackupTarget(job.hedefDizin, job.kaynakDosya);
    const std::shared_ptr<RunFolderSteps> &runFolders = job.runFolders;
    // What killed runs of this job left behind goes first.
    runFolders->removeLeftovers();
    if (!prepareRunFolder(result, *runFolders))
        return result;
    RunFolder &runFolder = runFolders->first();
    // The file is written in the run's temporary folder; the folder takes its name at the end.
    const QString workingFile = firebirdBackupTarget(runFolder.workPath(), job.kaynakDosya);

    const auto failed = [&](FirebirdBackupOutcome outcome, const QString &message,
                            const QString &statement = {}) {
        result.outcome = outcome;
        result.message = message;
        result.statement = statement;
        runFolder.discard();
        return result;
    };
    // A cancelled run is told as a cancelled folder run is: the server's text adds nothing to it.
    const auto cancelled = [&] { return failed(FirebirdBackupOutcome::Cancelled, {}, status::kIptal); };
    const QByteArray target = QFile::encodeName(workingFile);
    QByteArray temporary = target + ".zbtmp-XXXXXX";
    FileDescriptor out(makeTempInRunFolder(temporary.data(), O_CLOEXEC));
    if (!out.valid())
        return failed(FirebirdBackupOutcome::Failed,
                      result.targetFile + QStringLiteral(": ") + systemMessage(errno));
    // The temporary file goes whatever ends the run before its rename.
    struct TemporaryFile {
        QByteArray path;
        void drop() {
            if (!path.isEmpty())
                ::unlink(path.constData());
            path.clear();
        }
        ~TemporaryFile() { drop(); }
    } pending{temporary};

    QElapsedTimer sinceReport;
    sinceReport.start();
    const auto sink = [&](const char *data, qint64 size, QString *error) {
        if (!writeAll(out.get(), data, size, error)) {
            *error = result.targetFile + QStringLiteral(": ") + *error;
            return false;
        }
        result.bytes += size;
        if (sinceReport.elapsed() >= kReportEveryMs) {
            sinceReport.restart();
            env.reportReceived(result.bytes);
        }
        return true;
    };
    FbServices services;
    services.setCancelFlag(env.cancelFlag);
    bool done = false;

    // The backup program first; what it made of the file before failing is never kept.
    QString toolError;
    ToolOutcome tool = ToolOutcome::NotStarted;
    if (!backupTool.isEmpty())
        tool = backupWithTool(
            backupTool, source, job.userName, job.password, sink, [&env] { return env.cancelled(); },
            &toolError);
    if (tool == ToolOutcome::Cancelled) {
        out.reset();
        pending.drop();
        return cancelled();
    }
    if ((tool == ToolOutcome::Failed || tool == ToolOutcome::NotWritten) && result.bytes > 0) {
        out.reset();
        pending.drop();
        return failed(FirebirdBackupOutcome::Failed, toolError,
                      tool == ToolOutcome::Failed ? serverstatus::kYedekProgramiBitti : QString());
    }
    result.byTool = tool == ToolOutcome::Done;
    done = result.byTool;
    // A database whose previous attachment has only just gone (another backup of it a moment
    // ago) may still be being released by the server, which then refuses it as held by another
    // engine. Nothing has been written at that point; a few tries over some seconds get past it.
    for (int attempt = 0; !done; ++attempt) {
        done = services.attach(source.server, job.userName, job.password) &&
               services.backupToStream(source.database, sink);
        if (done || result.bytes > 0 || !services.openedByAnotherEngine() || attempt + 1 >= kBusyAttempts ||
            services.isCancelled())
            break;
        if (!env.waitUnlessCancelled(kBusyPauseMs << attempt)) // the next attach lets the old handle go
            break;
    }
    if (!done) {
        out.reset();
        pending.drop();
        if (services.isCancelled())
            return cancelled();
        return failed(FirebirdBackupOutcome::Failed, services.errorText(),
                      firebirdFailureStatement(services.failureKind()));
    }
    services.detach();
    env.reportReceived(result.bytes);
    // The end of the program (or a cancel) that came with the last bytes still ends the run: it is
    // logged as failed, so its folder must not stay as a backup.
    if (env.cancelled()) {
        out.reset();
        pending.drop();
        return cancelled();
    }

    // The file counts only once it is on the disk whole.
    QString error;
    if (result.bytes == 0)
        error = result.targetFile + QStringLiteral(": ") + systemMessage(ENODATA);
    else if (::fsync(out.get()) != 0 || ::close(out.release()) != 0)
        error = result.targetFile + QStringLiteral(": ") + systemMessage(errno);
    else if (renameInRunFolder(temporary.constData(), target.constData()) != 0)
        error = result.targetFile + QStringLiteral(": ") + systemMessage(errno);
    else
        pending.path.clear();
    if (!error.isEmpty()) {
        out.reset();
        pending.drop();
        return failed(FirebirdBackupOutcome::Failed, error);
    }
    // The second copy is on the disk before the first run folder takes its name, so that the run
    // ends at once after it; then the second takes its own.
    SecondCopy second = copyToSecondFolder(workingFile, runFolders->second(), job.uzerineYaz);
    if (!runFolders->keep(&error)) {
        runFolders->second().discard();
        return failed(FirebirdBackupOutcome::Failed, error);
    }
    nameSecondFolder(second, runFolders->second());
    result.outcome = FirebirdBackupOutcome::Succeeded;
    result.secondCopy = second;
    return result;
}

} // namespace zb::backup
