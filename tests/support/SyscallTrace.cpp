/*
 * Attaches strace to this process and parses the trace file it writes into calls, each with its
 * paths and whether it succeeded. It then checks those calls for the flushes a run folder needs
 * around its rename. start() must come before stop(). stop() interrupts strace and then reads the
 * file from the temporary folder. Calls that strace splits into "unfinished" and "resumed" lines
 * are joined again by thread id.
 */
#include "SyscallTrace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <map>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zbtest {

namespace {

// The process that traces this one; 0 when none does.
qint64 tracerPid() {
    // Returns -1 when the status file cannot be opened or holds no TracerPid line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files of /proc report no size: read to the end, not up to the size.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toLongLong();
    return -1;
}

// The paths a call names: "quoted" arguments and the <paths> strace gives after file descriptors.
QStringList pathsIn(const QString &arguments) {
    // The first group takes a double-quoted string, with escaped characters left as written. The
    // second takes the text in <...> after a descriptor number, as strace -y prints it. Example:
    // "openat(AT_FDCWD, "/a/b", ...)" and "fsync(3</a/b>)" both give "/a/b".
    static const QRegularExpression pattern(QStringLiteral(R"re("((?:[^"\\]|\\.)*)"|\d+<([^>]*)>)re"));
    QStringList paths;
    for (auto it = pattern.globalMatch(arguments); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        paths << (m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2));
    }
    return paths;
}

// The call succeeded unless the text after the last " = " starts with "-" (an error result such as
// "-1 ENOENT") or "?" (no result seen). Example: ") = 0" counts as success.
bool succeeded(const QString &tail) {
    const qsizetype equals = tail.lastIndexOf(QStringLiteral(" = "));
    return equals >= 0 && !tail.mid(equals + 3).startsWith(u'-') && !tail.mid(equals + 3).startsWith(u'?');
}

const QString kUnfinished = QStringLiteral(".zbpart");

// The device of the file system a path is on, looked up at its nearest ancestor that still exists
// (a path under an unfinished name is looked up under the folder's own name).
dev_t deviceOf(QString path, const QString &unfinished, const QString &named) {
    // A path under "<folder>.zbpart" is mapped to the folder's name, because after the rename only
    // that name exists. Returns dev_t(-1) when no ancestor can be stat'ed.
    if (!unfinished.isEmpty() && path.startsWith(unfinished))
        path = named + path.mid(unfinished.size());
    struct stat st {};
    while (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return dev_t(-1);
        path = parent;
    }
    return st.st_dev;
}

// Only successful flushes count. The checks use the call's first path, which for these calls is
// the descriptor's path.
bool isFlush(const TracedCall &call) {
    return call.ok && (call.name == u"fsync" || call.name == u"fdatasync" || call.name == u"syncfs");
}

} // namespace

QString namedRunFolderFlushFault(const QList<TracedCall> &calls, const QString &runFolder) {
    const QString named = QDir::cleanPath(runFolder);
    const QString unfinished = named + kUnfinished;
    const QString parent = QFileInfo(named).path();
    const dev_t device = deviceOf(named, unfinished, named);
    // Finds the first successful rename-family call from exactly the unfinished name to the named
    // one. Without it, no flush check is made.
    qsizetype renamed = -1;
    for (qsizetype i = 0; i < calls.size() && renamed < 0; ++i)
        if (calls[i].name.startsWith(QStringLiteral("rename")) && calls[i].ok &&
            calls[i].paths == QStringList({unfinished, named}))
            renamed = i;
    if (renamed < 0)
        return QStringLiteral("no rename of ") + unfinished;

    // Before the rename: the whole file system, or each of the folder's files and folders.
    bool wholeFileSystem = false;
    QSet<QString> synced;
    for (qsizetype i = 0; i < renamed; ++i) {
        const TracedCall &c = calls[i];
        if (!isFlush(c) || c.paths.isEmpty())
            continue;
        // A syncfs through a path on another device falls into the else branch, where it only
        // marks its own path as synced.
        if (c.name == u"syncfs" && deviceOf(c.paths.first(), unfinished, named) == device)
            wholeFileSystem = true;
        else
            synced.insert(c.paths.first());
    }
    if (!wholeFileSystem) {
        QStringList missing;
        if (!synced.contains(unfinished))
            missing << unfinished;
        // Every entry the folder holds now, hidden and system ones included, is expected under its
        // unfinished name, since that is the name it was flushed under. Example: "/t/run/a.txt"
        // becomes "/t/run.zbpart/a.txt".
        QDirIterator it(named, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = unfinished + it.next().mid(named.size());
            if (!synced.contains(path))
                missing << path;
        }
        if (!missing.isEmpty())
            return QStringLiteral("not flushed before ") + named + QStringLiteral(" took its name: ") +
                   missing.join(QStringLiteral(", "));
    }
    // After the rename: the name in the parent folder.
    for (qsizetype i = renamed + 1; i < calls.size(); ++i) {
        const TracedCall &c = calls[i];
        // Only flushes after the rename count here: an fsync of the parent folder, or a syncfs on
        // the folder's device.
        if (isFlush(c) && !c.paths.isEmpty() &&
            (c.paths.first() == parent ||
             (c.name == u"syncfs" && deviceOf(c.paths.first(), unfinished, named) == device)))
            return {};
    }
    return QStringLiteral("the name of ") + named + QStringLiteral(" was not flushed in ") + parent;
}

QString writtenFolderFlushFault(const QList<TracedCall> &calls, const QString &folder, const QString &file) {
    const QString named = QDir::cleanPath(folder);
    const QString parent = QFileInfo(named).path();
    const dev_t device = deviceOf(named, {}, named);
    // Flushes count from anywhere in the trace, with no ordering. A syncfs on the folder's device
    // covers both the file and the entry at once.
    bool fileSynced = false, entrySynced = false;
    for (const TracedCall &c : calls) {
        if (!isFlush(c) || c.paths.isEmpty())
            continue;
        if (c.name == u"syncfs" && deviceOf(c.paths.first(), {}, named) == device) {
            fileSynced = entrySynced = true;
            continue;
        }
        // Only the expected file path is cleaned. Traced paths are compared exactly as strace
        // printed them.
        fileSynced = fileSynced || c.paths.first() == QDir::cleanPath(file);
        entrySynced = entrySynced || c.paths.first() == parent;
    }
    if (!fileSynced)
        return QStringLiteral("not flushed: ") + file;
    if (!entrySynced)
        return QStringLiteral("the entry of ") + named + QStringLiteral(" was not flushed in ") + parent;
    return {};
}

SyscallTrace::SyscallTrace() = default;

SyscallTrace::~SyscallTrace() {
    if (m_strace)
        stop();
}

bool SyscallTrace::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty();
}

bool SyscallTrace::start(const QStringList &calls) {
    if (!available()) {
        m_error = QStringLiteral("strace is not installed");
        return false;
    }
    if (tracerPid() != 0) {
        m_error = QStringLiteral("this process is traced already");
        return false;
    }
    // Where the kernel asks the traced process who may attach (Yama), this one allows its tracer.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    m_strace = std::make_unique<QProcess>();
    m_strace->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // -f follows threads and children, -qq silences attach and exit messages, -y prints descriptor
    // paths, and -s 4096 keeps long strings whole. -o writes to the file that stop() reads.
    m_strace->start(QStringLiteral("strace"),
                    {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"), QStringLiteral("-s"),
                     QStringLiteral("4096"), QStringLiteral("-e"),
                     QStringLiteral("trace=") + calls.join(u','), QStringLiteral("-o"),
                     m_dir.filePath(QStringLiteral("trace")), QStringLiteral("-p"),
                     QString::number(::getpid())});
    if (!m_strace->waitForStarted(10000)) {
        m_error = QStringLiteral("strace: ") + m_strace->errorString();
        m_strace.reset();
        return false;
    }
    QDeadlineTimer deadline(10000);
    // Polls every 5 ms, for up to 10 s, until the kernel reports a tracer, and stops early if
    // strace exits.
    while (tracerPid() <= 0 && m_strace->state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(5);
    if (tracerPid() <= 0) {
        m_strace->waitForFinished(1000);
        m_error = QStringLiteral("strace could not attach: ") + QString::fromLocal8Bit(m_strace->readAll());
        m_strace->kill();
        m_strace->waitForFinished(5000);
        m_strace.reset();
        return false;
    }
    // Every thread that exists now is attached a moment after the first one.
    QThread::msleep(100);
    return true;
}

QList<TracedCall> SyscallTrace::stop() {
    QList<TracedCall> calls;
    if (!m_strace)
        return calls;
    ::kill(pid_t(m_strace->processId()), SIGINT); // detaches from every thread and ends
    m_strace->waitForFinished(10000);
    m_strace.reset();
    QFile file(m_dir.filePath(QStringLiteral("trace")));
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    static const QRegularExpression start(QStringLiteral(R"(^(\d+)\s+([a-z0-9_]+)\((.*)$)"));
    static const QRegularExpression resumed(QStringLiteral(R"(^(\d+)\s+<\.\.\. ([a-z0-9_]+) resumed>(.*)$)"));
    std::map<QString, qsizetype> pending; // by thread: the call whose end has not been seen yet
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // A resumed line completes the call its thread left unfinished: it appends that call's
        // paths and sets ok from its result. A resumed line with no pending call is dropped.
        if (const QRegularExpressionMatch m = resumed.match(line); m.hasMatch()) {
            const auto it = pending.find(m.captured(1));
            if (it != pending.end()) {
                calls[it->second].paths << pathsIn(m.captured(3));
                calls[it->second].ok = succeeded(m.captured(3));
                pending.erase(it);
            }
            continue;
        }
        const QRegularExpressionMatch m = start.match(line);
        if (!m.hasMatch())
            continue;
        TracedCall call;
        call.name = m.captured(2);
        QString rest = m.captured(3);
        // An unfinished call stays not ok until its resumed line arrives, and its index is kept by
        // thread id. Example: "123 write(4</f>, ... <unfinished ...>" followed by "123 <... write
        // resumed>) = 5" gives one successful write on /f.
        const bool unfinished = rest.endsWith(QStringLiteral("<unfinished ...>"));
        if (unfinished)
            rest.chop(16);
        call.paths = pathsIn(rest);
        call.ok = !unfinished && succeeded(rest);
        if (unfinished)
            pending[m.captured(1)] = calls.size();
        calls << call;
    }
    return calls;
}

} // namespace zbtest
