#pragma once

#include "FirebirdBackup.h"
#include "FolderRestore.h"
#include "PopupFrame.h"
#include "RestoreRun.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace zb {
class TZBProgress;
}

namespace zb::backup {

class WindowServices;

// The popup of a folder or zip restore started from the restore dialog. It lists what it will
// restore, slides in, and once it is fully open starts the restore's run (RestoreRun: folder mode
// copies the files of the backup folder that match the mask, zip mode extracts the archive's
// entries, on a worker thread, and the run writes the restore log's line); it shows how the run
// ended, lingers and closes itself. While it exists DosyaGeriYukleniyor is set, so only one folder
// or zip restore runs at a time.
class TRestoreDosyaF : public PopupFrame {
    Q_OBJECT
public:
    explicit TRestoreDosyaF(QWidget *parent = nullptr);
    ~TRestoreDosyaF() override;

    static Style restoreStyle();

    // Inputs, set by the restore dialog before RestoreAyarla.
    // The program's log book and clock for the run (none: the log file alone, the system clock).
    QPointer<WindowServices> Services;
    QString KaynakDizin; // folder mode: the backup folder
    QString ZipDosyasi;  // zip mode: the archive
    QString HedefDizin;  // the target folder; RestoreAyarla makes it end with "/"
    bool UzerineYaz = false;
    bool AltDizin = true;
    QString Maske; // folder mode: one file mask
    bool ZipGeriYukleme = false;
    QString ZipSifre;

    // What RestoreAyarla counted: folders, files and bytes.
    double KlasorSayisi = 0;
    double DosyaSayisi = 0;
    double Kapasite = 0;

    zb::TZBProgress *ZBProgress1 = nullptr;

    // Lists the work, fills the labels and slides the popup in; the work starts when it is open.
    void RestoreAyarla();
    // Folder mode: the listing RestoreAyarla made (source and target paths index by index).
    QStringList KaynakListe() const;
    QStringList HedefListe() const;

    bool workEnded() const { return m_ended; }
    const RunResult &result() const { return m_result; }
    // The restore's run once the work has started.
    RestoreRun *run() const { return m_run; }

signals:
    // The work has ended and its log line (if any) is written.
    void restoreFinished(const zb::backup::RunResult &result);

protected:
    void Yedekle() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void workDone(const RunResult &result);

    std::shared_ptr<const FolderRestorePlan> m_plan;
    QPointer<RestoreRun> m_run;
    RunResult m_result;
    bool m_started = false;
    bool m_ended = false;
    bool m_closed = false;
};

// The popup of a Firebird restore started from the restore dialog: once it is fully open it starts
// the restore's run (RestoreRun), in which the local server's services manager restores the backup
// file into the database file (replacing an existing one, creating a missing one) on a worker
// thread. The run writes one line to the restore log, a success or a failure with the server's
// reason, and the popup shows the same. While it exists FBGeriYukleniyor is set.
class TRestoreFBF : public PopupFrame {
    Q_OBJECT
public:
    explicit TRestoreFBF(QWidget *parent = nullptr);
    ~TRestoreFBF() override;

    static Style restoreStyle();

    // Inputs, set by the restore dialog before RestoreAyarla.
    // The program's log book and clock for the run (none: the log file alone, the system clock).
    QPointer<WindowServices> Services;
    QString KaynakDosya;    // the backup file
    QString HedefDosya;     // the database file to create or replace
    QString KullaniciAdi;   // Firebird user
    QString KullaniciSifre; // its password; it goes to the server only
    QString Server = kLocalFirebirdServer;
    // Whether an existing database may be replaced; without it the server only creates one and
    // refuses a database that exists (one this user cannot see, in the server's own folder).
    bool UzerineYaz = true;

    void RestoreAyarla();

    bool workEnded() const { return m_ended; }
    const RunResult &result() const { return m_result; }
    // The restore's run once the work has started.
    RestoreRun *run() const { return IBRestore; }

signals:
    // The work has ended and its log line is written.
    void restoreFinished(const zb::backup::RunResult &result);

protected:
    void Yedekle() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void workDone(const RunResult &result);

    QPointer<RestoreRun> IBRestore; // the restore service's run
    RunResult m_result;
    bool m_started = false;
    bool m_ended = false;
    bool m_closed = false;
};

} // namespace zb::backup

// The restore popups while they exist (the dialog keeps the one it started here).
extern QPointer<zb::backup::TRestoreDosyaF> RestoreDosyaF;
extern QPointer<zb::backup::TRestoreFBF> RestoreFBF;
