#pragma once

#include "DataSet.h"
#include "JobTables.h"
#include "Prompt.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace zb::backup {
class Scheduler;
class TK_YedeklemeF;
class WindowServices;
} // namespace zb::backup

namespace zb {
class TZbGenelCmp;
class TZbStorage;
class TFileSearch;
class TsSkinManagerZB;
class TZbFindFile;
} // namespace zb

// The hidden main form: it owns the general component, the settings, the language lookup, the
// three job tables, the scheduler timer, the copies of the run logs and the tray icon. It is never
// shown; every window of the service is reached from its tray menu or started by its scheduler.
// The windows get what they use of it through services(), never the form itself.
class TAnaFormF : public QWidget {
    Q_OBJECT
public:
    // prompt: where messages go (tests pass a scripted one); the message-box prompt when empty.
    explicit TAnaFormF(QWidget *parent = nullptr, std::unique_ptr<zb::Prompt> prompt = {});
    ~TAnaFormF() override;

    // Start-up in its fixed order; the constructor calls it.
    void FormCreate();

    void DilDosyasiYukle();
    void EskiDilAyariniAktar();
    void TabloYukle(zb::TDataSet &table, const QString &fileName);
    void DosyaYukle();
    void GrupListesiDoldur(class QComboBox *combo, zb::TDataSet &table, bool hepsi);
    QString KayitDizini() const;

    // The scheduler: TimerOTO's tick and the start routines of the three job kinds. A start is
    // refused with a message and a SilentAbort while a popup of its kind exists.
    zb::backup::Scheduler *scheduler() const { return m_scheduler; }
    // What the windows are handed: settings, skin, tables, translation, the scheduler, the logs.
    zb::backup::WindowServices &services() const { return *m_services; }
    void TimerOTOTimer();
    void DosyaYedekBaslat(const QString &name, bool Manuel, bool Bekle);
    void FBYedekBaslat(const QString &name, bool Manuel, bool Bekle);
    void MSYedekBaslat(const QString &name, bool Manuel, bool Bekle);

    // Tray menu. "Yedekleme" (and a click on the icon) brings the management window to the
    // front whatever its state, with a job editor open on it above it.
    void YedeklemeGoster();
    // The management window once YedeklemeGoster has made it (empty before); the form owns it.
    zb::backup::TK_YedeklemeF *K_YedeklemeF() const;
    void GeriYkleme2Click();
    // "Kapat": closes the main form and ends the program, unless a backup popup exists (its run
    // must finish) or the user keeps a job editor with unsaved changes open.
    void Kapat1Click();

    // The program is told to end from outside (SIGTERM, SIGINT): no job starts any more and every
    // window is closed, backup and restore popups too (their runs end with them). True when all
    // closed; false when a window refused, which stays open. The program ends either way: a
    // system shutting down does not wait for a window, so the scheduler stays stopped.
    bool closeWindowsToEnd();

    // For a screen without a tray: when after graceMs still no tray is there (a panel that starts
    // after the program has had that long), the management window opens and a line says why. The
    // icon itself is always shown and docks whenever a tray appears.
    void openWindowWithoutTray(int graceMs);

    zb::TZbGenelCmp *genelCmp() const { return m_genelCmp; }
    zb::TZbStorage *FSAyar() const { return m_fsAyar; }
    zb::TFileSearch *FileSearch1() const { return m_fileSearch; }
    // The file finder the form carries with its defaults; nothing of the service scans with it.
    zb::TZbFindFile *ZbFindFile1() const { return m_findFile; }
    QTimer *TimerOTO() const { return m_timerOto; }
    zb::TsSkinManagerZB *sSkinManagerZB1() const { return m_skinManager; }
    QSystemTrayIcon *RxTrayIcon1() const { return m_tray; }
    QMenu *PopupMenu1() const { return m_menu; }

    zb::TMemTable *DosyaKayit_T = nullptr;
    zb::TMemTable *FBYedek_T = nullptr;
    zb::TMemTable *MSYedek_T = nullptr;
    zb::TMemTable *table(zb::backup::JobKind kind) const;

    // Today's date for the due rules and log lines; refreshed by every tick and start routine.
    QDate RxDateEdit1;
    // The lines of "backup2.ask" and "restore2.ask", kept in step with the files by the log writer.
    QStringList RichBackup;
    QStringList RichRestore;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Closes the windows open modally (a job editor) through their own close, topmost first. False
    // when one stays open (the user keeps an editor with unsaved changes), which then comes to the
    // front.
    bool closeModalWindows();
    void createTray();
    void readLogCopies();
    void writeSkinIni();
    void reportStartupError(const QString &what, const QString &detail);

    std::unique_ptr<zb::Prompt> m_initialPrompt;
    zb::TZbGenelCmp *m_genelCmp = nullptr;
    zb::TZbStorage *m_fsAyar = nullptr;
    zb::TFileSearch *m_fileSearch = nullptr;
    zb::TZbFindFile *m_findFile = nullptr;
    QTimer *m_timerOto = nullptr;
    zb::TsSkinManagerZB *m_skinManager = nullptr;
    zb::backup::Scheduler *m_scheduler = nullptr;
    zb::backup::WindowServices *m_services = nullptr;
    QPointer<zb::backup::TK_YedeklemeF> m_managementWindow;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_menu = nullptr;
    bool m_reportLoad = false; // the start-up load reports what the job files hold that was left out
};
