#pragma once

#include "FirebirdBackup.h"
#include "FolderRestore.h"
#include "PopupFrame.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace zb {
class TZBProgress;
}

namespace zb::backup {

class FirebirdRestore;
class WindowServices;

// The popup of a folder or zip restore started from the restore dialog. It lists what it will
// restore, slides in, restores on a worker thread once it is fully open (folder mode: the files of
// the backup folder that match the mask; zip mode: the archive's entries), writes one line to the
// restore log, shows how it ended, lingers and closes itself. While it exists DosyaGeriYukleniyor
// is set, so only one folder or zip restore runs at a time.
class TRestoreDosyaF : public PopupFrame {
    Q_OBJECT
public:
    explicit TRestoreDosyaF(QWidget *parent = nullptr);
    ~TRestoreDosyaF() override;

    static Style restoreStyle();

    // Inputs, set by the restore dialog before RestoreAyarla.
    QPointer<WindowServices> Services; // where the log line's copy goes (none: the file only)
    QString KaynakDizin;               // folder mode: the backup folder
    QString ZipDosyasi;                // zip mode: the archive
    QString HedefDizin;                // the target folder; RestoreAyarla makes it end with "/"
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
    const FileRestoreResult &result() const { return m_result; }
    // The module text of the log line: "Geri Yükleme(ZIP)" or "Geri YüklemeDosya" (translated).
    QString modulText() const;

signals:
    // The work has ended and its log line (if any) is written.
    void restoreFinished(const zb::backup::FileRestoreResult &result);

protected:
    void Yedekle() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void workDone(const FileRestoreResult &result);

    std::unique_ptr<FolderRestorePlan> m_plan;
    FileRestoreEngine *m_engine = nullptr;
    FileRestoreResult m_result;
    bool m_started = false;
    bool m_ended = false;
    bool m_closed = false;
};

// The popup of a Firebird restore started from the restore dialog: the local server's services
// manager restores the backup file into the database file (replacing an existing one, creating a
// missing one), on a worker thread. One line goes to the restore log, a success or a failure with
// the server's reason, and the popup shows the same. While it exists FBGeriYukleniyor is set.
class TRestoreFBF : public PopupFrame {
    Q_OBJECT
public:
    explicit TRestoreFBF(QWidget *parent = nullptr);
    ~TRestoreFBF() override;

    static Style restoreStyle();

    // Inputs, set by the restore dialog before RestoreAyarla.
    QPointer<WindowServices> Services; // where the log line's copy goes (none: the file only)
    QString KaynakDosya;               // the backup file
    QString HedefDosya;                // the database file to create or replace
    QString KullaniciAdi;              // Firebird user
    QString KullaniciSifre;            // its password; it goes to the server only
    QString Server = kLocalFirebirdServer;
    // Whether an existing database may be replaced; without it the server only creates one and
    // refuses a database that exists (one this user cannot see, in the server's own folder).
    bool UzerineYaz = true;

    void RestoreAyarla();

    bool workEnded() const { return m_ended; }
    bool succeeded() const { return m_ok; }
    // The status text of the log line ("Başarılı" or "Başarısız." and the server's reason).
    QString statusText() const { return m_status; }

signals:
    void restoreFinished(bool ok, const QString &statusText);

protected:
    void Yedekle() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void workDone();

    FirebirdRestore *IBRestore = nullptr;
    bool m_started = false;
    bool m_ended = false;
    bool m_closed = false;
    bool m_ok = false;
    QString m_status;
};

} // namespace zb::backup

// The restore popups while they exist (the dialog keeps the one it started here).
extern QPointer<zb::backup::TRestoreDosyaF> RestoreDosyaF;
extern QPointer<zb::backup::TRestoreFBF> RestoreFBF;
