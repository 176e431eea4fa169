#pragma once

#include "JobTab.h"
#include "JobTables.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QTabWidget;
class QWidget;
class TLogViewsPanel;
class TSettingsPanel;
class TUpgradePanel;

namespace zb {
class ImageList;
class TZbGenelCmp;
class TAraclarMenuItem;
class TZBAbout;
class TZBFormHeader;
class TZbAraclar;
class TsBitBtnZB;
} // namespace zb

namespace zb::backup {

class TJobEditor;
class WindowServices;

// The management window: the jobs of the three kinds on three tabs (TJobTab), each with its group
// filter, incremental search and view style; the log views; the job actions (new, open, delete,
// backup now) on buttons, a context menu and the main menu. The main form creates it once, with
// the window services; closing it only hides it.
//
// The lists are read from the job files (list tables); the program's tables stay the only copy
// that is saved. A list follows every store or delete of a job editor (WindowServices::jobStored).
class TK_YedeklemeF : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kJobImageIndex = 6;

    explicit TK_YedeklemeF(WindowServices &services, QWidget *parent = nullptr);
    ~TK_YedeklemeF() override;

    // Reload one kind's list (see TJobTab::refresh).
    void ListeyiYenile(JobKind kind, const QString &name, bool refillGroups);

    // Opens the editor of the active tab, modally; with isNew on a new job, otherwise on the
    // selected one (or on the first job of its file when none is selected).
    void KayitFormuAc(bool isNew);
    void Sil();
    void SimdiYedekle();

    // The job pages.
    TJobTab *tabOf(JobKind kind) const;
    TJobTab *activeTab() const;       // nullptr on the log tab
    TJobListView *AktifListe() const; // nullptr on the log tab

    // Shows the settings and import panels (menu "Program Ayarları" and "Upgrade").
    void ProgramAyarlari();
    void Upgrade();

    // Opens a file that came with the program, or says that it is missing (kind 3); kinds 1 and 2
    // carry the hints for a missing tool and a wrong user path. A file the desktop cannot open is
    // reported too.
    void DosyaAc(int kind, const QString &path);
    // Starts the program of a tools-menu entry (kind 1 a fixed entry, 2 a user entry): a program
    // with no arguments, another file with the desktop's program for it. A missing file or a
    // failed start is reported with the kind's hint.
    void AracCalistir(int kind, const QString &path);

    // The help menu's about box, version check and the maker's web site.
    void Hakkinda();
    void SurumKontrol();
    void WebSitesi();

    zb::TZBFormHeader *ZBFormHeader1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    TJobTab *TabDOSYA = nullptr;
    TJobTab *TabFB = nullptr;
    TJobTab *TabMS = nullptr;
    QWidget *sTabSheetLog = nullptr;
    QWidget *TabPROGRAM = nullptr;
    QMenu *PopupGorunum = nullptr;
    QMenu *PopupListe = nullptr; // the lists' context menu
    QWidget *sPanelBottom = nullptr;
    zb::TsBitBtnZB *BtnYeniKayit = nullptr;
    zb::TsBitBtnZB *BtnAc = nullptr;
    zb::TsBitBtnZB *BtnSil = nullptr;
    zb::TsBitBtnZB *BtnSimdiYedekle = nullptr;
    TLogViewsPanel *LogViews = nullptr;
    TSettingsPanel *PanelDIL = nullptr;
    TUpgradePanel *PanelUPGRADE = nullptr;
    zb::ImageList *SmallImages = nullptr;
    zb::ImageList *LargeImages = nullptr;

    QAction *ActionYeniKayit = nullptr;
    QAction *ActionAc = nullptr;
    QAction *ActionSil = nullptr;
    QAction *ActionSimdiYedekle = nullptr;
    QAction *ActionKapat = nullptr;
    QMenu *MenuAraclar = nullptr;
    QAction *AraclarMenusunuDuzenle1 = nullptr;
    QAction *Hakkinda1 = nullptr;
    QAction *WWW1 = nullptr;
    QAction *SurumKontrol1 = nullptr;

    // The about box and the tools menu placed on the window.
    zb::TZBAbout *ZBAbout1 = nullptr;
    zb::TZbAraclar *ZbAraclar1 = nullptr;
    // The version service the check asks, and how long it may take.
    QString SurumKontrolAdresi;
    int SurumKontrolSureMs;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createViewStyleMenu();
    void createMenus();
    void createImages();
    void tabChanged();
    void viewMenuAboutToShow();
    JobKind kindOfActiveTab() const; // the folder kind on every tab but the Firebird and MS SQL tabs
    QString tr_(const QString &text) const;
    bool guarded(const std::function<void()> &handler);
    zb::TZbGenelCmp *genel() const;

    WindowServices &m_services;
    QActionGroup *m_styleGroup = nullptr;
    QIcon m_jobIcon;
    void createToolsMenu();
    QString hintOf(int kind) const;
    void reportMissing(int kind, const QString &path);
};

// YedeklemeGoster: creates the window on first request and shows it unless it is showing already;
// a minimised or covered window is brought back to the front, with an open job editor above it.
// window is where its owner keeps it (empty before the first request); the window is made with
// the services and owner as its parent.
TK_YedeklemeF *YedeklemeFormGoster(QPointer<TK_YedeklemeF> &window, WindowServices &services, QWidget *owner);

// Un-minimises a window (keeping it maximised when it was), raises and activates it.
void bringToFront(QWidget *window);

} // namespace zb::backup
