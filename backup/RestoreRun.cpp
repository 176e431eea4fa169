/*
 * Drives one hand-started restore through its runner and writes its lines to the restore log.
 * begin first settles what killed restores of the same kind left, then starts the runner. The
 * runner's finished signal reaches runFinished, which logs each entry and emits finished. fail and
 * acknowledgeClose end the run without a runner result, and m_ended lets only the first ending
 * write its line. The two settle functions share writeRestoreLine with the run, so their lines
 * read like ordinary restore lines.
 */
#include "RestoreRun.h"

#include "FileRestoreRecord.h"
#include "FirebirdRestore.h"

#include "RunLog.h"
#include "RunLogBook.h"

#include <QDateTime>

#include <stdexcept>

namespace zb::backup {
namespace {
// The module of a restore's log line, translated: "Geri Yükleme" directly followed by "Dosya"
// (folder) or "(ZIP)" (zip), each translated by itself, or "Firebird Geri Yükleme".
QString restoreModulText(RestoreKind kind, const Translator &tr) {
    switch (kind) {
    case RestoreKind::Folder:
        return translated(tr, QStringLiteral("Geri Yükleme")) + translated(tr, QStringLiteral("Dosya"));
    case RestoreKind::Zip:
        return translated(tr, QStringLiteral("Geri Yükleme")) + translated(tr, QStringLiteral("(ZIP)"));
    case RestoreKind::Firebird:
        return translated(tr, QStringLiteral("Firebird Geri Yükleme"));
    }
    // Reached only for a value outside the enum, which gives an empty module text.
    return {};
}
void writeRestoreLine(RunLogBook *book, RestoreKind kind, const RunContext &context,
                      const RunLogEntry &entry) {
    // One clock reading supplies both the date and the time, so they cannot straddle midnight; a
    // context without a clock uses the system time.
    const QDateTime reading = context.clock ? context.clock() : QDateTime::currentDateTime();
    book->write(false, restoreModulText(kind, context.tr), translated(context.tr, QStringLiteral("Manuel")),
                entry.source, entry.target, runLogDate(reading.date()), runLogTime(reading.time()),
                entry.statusText(context.tr));
}
} // namespace

int settleLeftRestores(RunLogBook *book, const RunContext &context, const QString &recordFolder) {
    const QList<LeftRestore> left = settleCutShortFirebirdRestores(recordFolder);
    if (left.isEmpty())
        return 0;
    // Made only when there are lines to write, and used only when book is null; it goes on return.
    RunLogBook own;
    for (const LeftRestore &restore : left)
        writeRestoreLine(book ? book : &own, RestoreKind::Firebird, context, restore.logEntry());
    return int(left.size());
}

int settleLeftFileRestores(RunLogBook *book, const RunContext &context, const QString &recordFolder) {
    const QList<LeftFileRestore> left = settleCutShortFileRestores(recordFolder);
    if (left.isEmpty())
        return 0;
    RunLogBook own;
    for (const LeftFileRestore &restore : left)
        writeRestoreLine(book ? book : &own, restore.zip ? RestoreKind::Zip : RestoreKind::Folder, context,
                         restore.logEntry());
    return int(left.size());
}

RestoreRun::RestoreRun(RestoreKind kind, std::unique_ptr<WorkerRunner> runner, RunLogBook *book,
                       QObject *parent)
    : QObject(parent), m_kind(kind), m_runner(std::move(runner)), m_book(book) {
    // Registering RunResult lets it travel through queued connections from the runner's worker
    // thread.
    qRegisterMetaType<RunResult>();
    connect(m_runner.get(), &BackupRunner::progress, this, &RestoreRun::progress);
    connect(m_runner.get(), &BackupRunner::received, this, &RestoreRun::received);
    connect(m_runner.get(), &BackupRunner::finished, this, &RestoreRun::runFinished);
}

RestoreRun::~RestoreRun() {
    // The runner's destruction cancels its work and waits for it; nothing of it reaches this run.
    QObject::disconnect(m_runner.get(), nullptr, this, nullptr);
    m_runner.reset();
}

void RestoreRun::begin() {
    // A second begin, or one after acknowledgeClose, does nothing, so the runner starts at most
    // once.
    if (m_started || m_closed)
        return;
    m_started = true;
    // A restore first puts right what restores of its kind left when a program was killed.
    if (m_kind == RestoreKind::Firebird)
        settleLeftRestores(m_book.data() ? m_book.data() : ownBook(), m_runner->context());
    else
        settleLeftFileRestores(m_book.data() ? m_book.data() : ownBook(), m_runner->context());
    try {
        // A start that throws goes through fail, so the window still gets finished with a failed
        // result and one log line.
        m_runner->start();
    } catch (const std::exception &e) {
        fail({{}, QString::fromUtf8(e.what())});
    }
}

void RestoreRun::runFinished(const RunResult &result) {
    // A result that arrives after fail or acknowledgeClose has already ended the run is dropped:
    // there is no second log line and no second finished signal.
    if (m_ended)
        return;
    m_ended = true;
    // Stored before logging and the signal, so result() already holds it in any slot connected to
    // finished.
    m_result = result;
    for (const RunLogEntry &entry : result.logEntries)
        writeLine(entry);
    emit finished(m_result);
}

void RestoreRun::fail(const RunReason &reason) {
    RunResult result;
    result.status = status::kBasarisiz;
    result.reason = reason;
    result.handOver = false;
    // The single entry carries the runner's source and target with the reason's text and detail,
    // so the log shows why the start failed.
    result.logEntries << RunLogEntry{m_runner->logSource(), m_runner->logTarget(), false, reason.text,
                                     reason.detail};
    runFinished(result);
}

void RestoreRun::acknowledgeClose() {
    if (m_closed)
        return;
    m_closed = true;
    // If the run never started or has already ended, only the close is recorded and nothing is
    // logged.
    if (!m_started || m_ended)
        return;
    // Closed while the work goes on (the program is ending): the restore goes with its window, and
    // the log says that it brought no result.
    m_ended = true;
    m_runner->cancel();
    // The run is logged as cut short with no detail, and finished is not emitted.
    writeLine({m_runner->logSource(), m_runner->logTarget(), false, fbrestorestatus::kYarimKaldi, {}});
}

RunLogBook *RestoreRun::ownBook() {
    // Parented to this run, so it is made at most once and lives as long as the run.
    if (!m_ownBook)
        m_ownBook = new RunLogBook(this);
    return m_ownBook;
}

void RestoreRun::writeLine(const RunLogEntry &entry) {
    // m_book is a QPointer: a book deleted meanwhile reads as null, and the run's own book takes
    // over.
    writeRestoreLine(m_book.data() ? m_book.data() : ownBook(), m_kind, m_runner->context(), entry);
}

} // namespace zb::backup
