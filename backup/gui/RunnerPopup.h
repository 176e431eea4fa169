#pragma once

#include "BackupRunner.h"
#include "PopupFrame.h"
#include "RunQueue.h"

#include <QPointer>

#include <memory>

namespace zb::backup {

// The popup of one backup run: it shows the run the queue started, begins it once it has fully
// opened, shows what the run reports, closes itself after the run and tells the run that it has
// closed (the run then stores its time and tidies up). While it exists the kind's global
// (OtoYedekDosyaF, OtoYedekFBF, OtoYedekMSF) holds it; it empties the global when it closes. A
// popup closed while its run still works (the program is ending) ends the run with it.
class RunnerPopup : public PopupFrame {
    Q_OBJECT
public:
    // Shows run; a run without a parent becomes the popup's.
    explicit RunnerPopup(BackupRun *run, QWidget *parent = nullptr);
    ~RunnerPopup() override;

    static Style styleFor(JobKind kind);
    // The global that marks a run of this kind in progress.
    static QPointer<QWidget> &globalFor(JobKind kind);

    const RunContext &context() const { return m_context; }
    BackupRun *run() const { return m_run; }
    BackupRunner *runner() const { return m_run ? m_run->runner() : nullptr; }

    bool BackupComplete = false;
    bool ManuelYedekleme = false;
    QPointer<TMemTable> MemT;

    // Fills the labels from the job and slides the popup in; the run starts when it is open.
    void YedekAyarla();
    // The run: the common work start, then the run's runner.
    void OtoYedekle();
    bool runEnded() const { return m_ended; }

protected:
    void Yedekle() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void runFinished(const RunResult &result);

    RunContext m_context;
    QPointer<BackupRun> m_run;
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

// Creates the popup class of the run's kind.
RunnerPopup *createRunnerPopup(BackupRun *run);

} // namespace zb::backup
