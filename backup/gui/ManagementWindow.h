#pragma once

#include "DataSet.h"
#include "JobTables.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include <functional>

class QAction;
class QActionGroup;
class QComboBox;
class QItemSelectionModel;
class QLineEdit;
class QListView;
class QMenu;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;
class TAnaFormF;
class TLogViewsPanel;
class TSettingsPanel;
class TUpgradePanel;

namespace zb {
class ImageList;
class TAraclarMenuItem;
class TZBAbout;
class TZBFormHeader;
class TZbAraclar;
class TsBitBtnZB;
} // namespace zb

namespace zb::backup {

class TJobEditor;

// A read-only list of jobs in one of four view styles: the report (a table with grid lines and
// columns), a list, small icons and large icons. One model and one selection serve every style,
// so switching keeps the items and the selection. Whole rows are selected.
class TJobListView : public QStackedWidget {
    Q_OBJECT
public:
    enum ViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
    Q_ENUM(ViewStyle)

    explicit TJobListView(const QStringList &captions, const QList<int> &widths, QWidget *parent = nullptr);

    ViewStyle viewStyle() const { return m_style; }
    void setViewStyle(ViewStyle style);

    void clear();
    // One item: the caption and the texts of the other columns, with the job image.
    void addItem(const QStringList &columns, const QIcon &icon);
    int count() const;
    QString caption(int row) const;
    QString text(int row, int column) const;
    int selectedRow() const; // -1 without a selection
    QString selectedCaption() const;
    void selectRow(int row); // -1 clears the selection

    QTableView *reportView() const { return m_table; }
    QListView *listView() const { return m_list; }
    QStandardItemModel *model() const { return m_model; }

signals:
    // A double click or Enter on an item.
    void itemActivated();
    void contextMenuRequested(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStandardItemModel *m_model;
    QItemSelectionModel *m_selection;
    QTableView *m_table;
    QListView *m_list;
    ViewStyle m_style = vsReport;
};

// The management window: the jobs of the three kinds on three tabs, each with its group filter,
// incremental search and view style; the log views; the job actions (new, open, delete, backup
// now) on buttons, a context menu and the main menu. The main form creates it once; closing it
// only hides it.
//
// The lists are read from the job files (list tables); the main form's tables stay the only copy
// that is saved. The job editors refresh the lists themselves after every store or delete.
class TK_YedeklemeF : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kJobImageIndex = 6;

    explicit TK_YedeklemeF(TAnaFormF *mainForm, QWidget *parent = nullptr);
    ~TK_YedeklemeF() override;

    // Reload one kind's list; a non-empty name selects the first job whose name begins with it.
    // With refillGroups the group combo is refilled and set to "Hepsi", and the list then shows
    // every job.
    void DosyaListesiYenile(const QString &name, bool refillGroups);
    void FBListesiYenile(const QString &name, bool refillGroups);
    void MSListesiYenile(const QString &name, bool refillGroups);
    void ListeyiYenile(JobKind kind, const QString &name, bool refillGroups);

    // Opens the editor of the active tab, modally; with isNew on a new job, otherwise on the
    // selected one (or on the first job of its file when none is selected).
    void KayitFormuAc(bool isNew);
    void Sil();
    void SimdiYedekle();

    // Routines of the lists.
    void ListeyiDoldur(TDataSet &table, TJobListView *view);
    void GrupFiltresiUygula(TDataSet &table, QComboBox *combo);
    void ListedeAra(TJobListView *view, const QString &text);
    TJobListView *AktifListe() const; // nullptr on the log tab
    TJobListView *listOf(JobKind kind) const;
    QComboBox *groupComboOf(JobKind kind) const;
    QLineEdit *searchEditOf(JobKind kind) const;
    TDataSet *listTableOf(JobKind kind) const;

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

    // The list tables, one per kind, loaded from the job files.
    TMemTable *dosyaListe_T = nullptr;
    TMemTable *FBListe_T = nullptr;
    TMemTable *MSListe_T = nullptr;

    zb::TZBFormHeader *ZBFormHeader1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabDOSYA = nullptr;
    QWidget *TabFB = nullptr;
    QWidget *TabMS = nullptr;
    QWidget *sTabSheetLog = nullptr;
    QWidget *TabPROGRAM = nullptr;
    TJobListView *dosyaView = nullptr;
    TJobListView *fbView = nullptr;
    TJobListView *LV_MSSQL = nullptr;
    QLineEdit *dosyaEditAra = nullptr;
    QLineEdit *fbeditAra = nullptr;
    QLineEdit *EditMSDOSYA = nullptr;
    QComboBox *dosyacomboGrup = nullptr;
    QComboBox *fbcomboGrup = nullptr;
    QComboBox *MScomboGrup = nullptr;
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
    QWidget *makeJobTab(JobKind kind, const QString &objectName, const QString &sourceCaption,
                        TJobListView **view, QLineEdit **search, QComboBox **group);
    void createMenus();
    void createImages();
    void tabChanged();
    void viewMenuAboutToShow();
    JobKind kindOfActiveTab() const; // the folder kind on every tab but the Firebird and MS SQL tabs
    QString tr_(const QString &text) const;
    bool guarded(const std::function<void()> &handler);

    QPointer<TAnaFormF> m_mainForm;
    QHash<const TDataSet *, std::function<bool(const TDataSet &, int)>> m_filters;
    QActionGroup *m_styleGroup = nullptr;
    QIcon m_jobIcon;
    void createToolsMenu();
    QString hintOf(int kind) const;
    void reportMissing(int kind, const QString &path);
};

// The management window once the main form has created it (empty before).
extern QPointer<TK_YedeklemeF> K_YedeklemeF;

// YedeklemeGoster: creates the window on first request and shows it unless it is showing already;
// a minimised or covered window is brought back to the front, with an open job editor above it.
TK_YedeklemeF *YedeklemeFormGoster(TAnaFormF *mainForm);

// Un-minimises a window (keeping it maximised when it was), raises and activates it.
void bringToFront(QWidget *window);

// The fields of the list tables: name, group, description, source, target, active.
QList<FieldDef> listTableFields(JobKind kind);

} // namespace zb::backup
