#pragma once

#include "BackupRunner.h"
#include "PopupFrame.h"

#include <QPointer>

#include <memory>

namespace zb::backup {

// The popup of one backup run: it shows the job, hosts the kind's BackupRunner and starts it once
// it has fully opened, closes itself after the run, and then stores the time of a successful run
// in the job and saves the job file. While it exists the kind's global (OtoYedekDosyaF,
// OtoYedekFBF, OtoYedekMSF) holds it; it empties the global when it closes.
//
// A kind without a runner is not backed up: the popup says that the kind is not available here and
// logs the run as failed with that reason. An error thrown by the runner is logged the same way.
// In every case the popup closes, so whoever waits for it is released. A popup closed while its run
// still works (the program is ending) ends the run with it and logs it as failed.
class RunnerPopup : public PopupFrame {
    Q_OBJECT
public:
    // runner may be empty (the kind has none). The popup owns the runner.
    RunnerPopup(const RunContext &context, std::unique_ptr<BackupRunner> runner, QWidget *parent = nullptr);
    ~RunnerPopup() override;

    static Style styleFor(JobKind kind);
    // The global that marks a run of this kind in progress.
    static QPointer<QWidget> &globalFor(JobKind kind);

    const RunContext &context() const { return m_context; }
    BackupRunner *runner() const { return m_runner; }

    bool BackupComplete = false;
    bool ManuelYedekleme = false;
    QPointer<TMemTable> MemT;

    // Fills the labels from the job and slides the popup in; the run starts when it is open.
    void YedekAyarla();
    // The run: the common work start, then the runner (or the report that there is none).
    void OtoYedekle();
    bool runEnded() const { return m_ended; }

protected:
    void Yedekle() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void runFinished(bool ok, const QString &statusText, const QString &targetPath);
    void failRun(const QString &reason);
    void logFailure(const QString &reason);
    QString noResultText() const; // the reason of a run that ended without a result

    RunContext m_context;
    QPointer<BackupRunner> m_runner;
    bool m_started = false;
    bool m_ended = false;
};

// The three runner popups by the names the rest of the program knows them by.
class TOtoYedekDosyaF : public RunnerPopup {
    Q_OBJECT
public:
    using RunnerPopup::RunnerPopup;
};
class TOtoYedekFBF : public RunnerPopup {
    Q_OBJECT
public:
    using RunnerPopup::RunnerPopup;
};
class TOtoYedekMSF : public RunnerPopup {
    Q_OBJECT
public:
    using RunnerPopup::RunnerPopup;
};

// Creates the popup class of the kind.
RunnerPopup *createRunnerPopup(const RunContext &context, std::unique_ptr<BackupRunner> runner);

} // namespace zb::backup
