#pragma once

// One restore started by hand, from the start of its work to the close of its window.

#include "RunResult.h"
#include "WorkerRunner.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace zb::backup {

class RunLogBook;
struct RunContext;

enum class RestoreKind { Folder, Zip, Firebird };

// A restore runs as a backup does, widget-free: its work is a runner (the restore's run function on
// a worker thread, EngineRunners.h), it ends in a RunResult, and its log line goes to the restore
// log through the program's log book, its job name the translation of "Manuel", dated by one
// reading of the runner's clock (the program's clock) and worded through the runner's translation.
// A window that shows it calls begin() when it is ready for the work and acknowledgeClose() when it
// closes, and shows what the signals say.
//
// A restore still working when its window closes (the program is ending) ends with it: its work is
// cancelled, it is logged as cut short, and a result that still arrives is ignored.
class RestoreRun : public QObject {
    Q_OBJECT
public:
    // book: where the lines go (none, or one that has gone: a book of the run's own, so the log
    // file alone). The run owns the runner.
    RestoreRun(RestoreKind kind, std::unique_ptr<WorkerRunner> runner, RunLogBook *book,
               QObject *parent = nullptr);
    ~RestoreRun() override;

    RestoreKind kind() const { return m_kind; }
    WorkerRunner *runner() const { return m_runner.get(); }

    // Starts the runner (once). A runner that cannot start ends the restore as a failure.
    void begin();
    // The restore's window has closed (see above).
    void acknowledgeClose();

    bool started() const { return m_started; }
    bool ended() const { return m_ended; }
    bool isClosed() const { return m_closed; }
    const RunResult &result() const { return m_result; }

signals:
    void progress(int value, int maximum);
    void received(qint64 bytes); // bytes of the backup file sent so far
    // The restore's result, once its log line is written.
    void finished(const zb::backup::RunResult &result);

private:
    void runFinished(const RunResult &result);
    void fail(const RunReason &reason);
    void writeLine(const RunLogEntry &entry);
    RunLogBook *ownBook();

    RestoreKind m_kind;
    std::unique_ptr<WorkerRunner> m_runner;
    QPointer<RunLogBook> m_book;
    RunLogBook *m_ownBook = nullptr;
    RunResult m_result;
    bool m_started = false;
    bool m_ended = false;
    bool m_closed = false;
};

// What Firebird restores of killed programs left is put right (settleCutShortFirebirdRestores,
// in the record folder; empty: the program folder), and each gets its line in the restore log
// through the book (none: the log file alone), dated and worded as a restore's line: a restore
// cut short, or one whose whole database took its name only now. Called at the program's start and
// before each Firebird restore. The number of lines written.
int settleLeftRestores(RunLogBook *book, const RunContext &context, const QString &recordFolder = {});
// The same for folder and zip restores (settleCutShortFileRestores): their temporary files and the
// empty files that claimed names for them are removed from their target folders, and each gets its
// line of a restore cut short. Called at the program's start and before each folder or zip restore.
int settleLeftFileRestores(RunLogBook *book, const RunContext &context, const QString &recordFolder = {});

} // namespace zb::backup
