/*
 * Builds and runs the backup management window: one tab for each job kind (folder, Firebird,
 * MSSQL), a notifications tab, a hidden tab that hosts the settings and import panels, a row of
 * job buttons, a list context menu and a menu bar with tools and help. Everything the window needs
 * (tables, translation, captions, the general component, starting backups) comes through the
 * WindowServices it is given, and most handlers run their body through guarded(). Job editors are
 * made afresh on each open, run window-modal and are destroyed when they return; the jobStored
 * signal then reloads that kind's list with the stored job selected. YedeklemeFormGoster makes the
 * window on first use, shows it and brings it, and any modal editor on it, to the front.
 */
#include "ManagementWindow.h"

#include "About.h"
#include "Araclar.h"
#include "DesktopOpen.h"
#include "FirebirdJobEditor.h"
#include "FolderJobEditor.h"
#include "FormHeader.h"
#include "Globals.h"
#include "ImportPanel.h"
#include "JobEditor.h"
#include "JobStore.h"
#include "LogViews.h"
#include "MSSQLJobEditor.h"
#include "RestoreDialog.h"
#include "SettingsPanel.h"
#include "SilentAbort.h"
#include "SurumKontrol.h"
#include "WindowServices.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace zb::backup {

namespace {
// Field name by which Sil locates the selected job's record in its kind's table.
const QString kYedekAdi = QStringLiteral("YEDEK_ADI");
const QString kMakerWebAddress = QStringLiteral("www.zembrako.com");
// WebSitesi opens this URL, and names it in the message shown when it cannot be opened.
const QUrl kMakerWebSite(QStringLiteral("https://www.zembrako.com"));

// The job picture: a small document with a disk under it, drawn in the size asked for.
QPixmap jobPicture(int size) {
    QPixmap pm(size, size);
    // A new QPixmap's content is uninitialised, so it is cleared first; the corners outside the
    // two shapes stay transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is drawn on a 16-unit grid, with the pen one unit wide. For size 32, u = 2: the
    // document is 18x22 at (6,2) and the disk bar is 28x10 at (2,20).
    const qreal u = size / 16.0;
    p.setPen(QPen(QColor(0x1f, 0x5f, 0xa8), u));
    p.setBrush(QColor(0xe5, 0xef, 0xff));
    p.drawRect(QRectF(3 * u, 1 * u, 9 * u, 11 * u));
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    // The disk is drawn after the document and starts at 10u while the document ends at 12u, so it
    // covers the document's lower edge.
    p.drawRoundedRect(QRectF(1 * u, 10 * u, 14 * u, 5 * u), u, u);
    return pm;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// TK_YedeklemeF

TK_YedeklemeF::TK_YedeklemeF(WindowServices &services, QWidget *parent)
    : QMainWindow(parent), m_services(services) {
    setObjectName(QStringLiteral("K_YedeklemeF"));
    // Stays a top-level window even though it is given an owner as parent.
    setWindowFlag(Qt::Window);
    // Defaults for the version check; SurumKontrol reads both fields on each run, so values set
    // before a check apply to that check.
    SurumKontrolAdresi = zb::kDefaultWebServicePage;
    SurumKontrolSureMs = zb::VersionQuery::kDefaultTimeoutMs;
    // Both must come before the tabs: each TJobTab is handed PopupGorunum and m_jobIcon, which
    // would still be null or empty otherwise.
    createImages();
    createViewStyleMenu();

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("PanelMain"));
    auto *root = new QVBoxLayout(central);
    root->setContentsMargins(4, 4, 4, 4);
    ZBFormHeader1 = new TZBFormHeader(central);
    ZBFormHeader1->setObjectName(QStringLiteral("ZBFormHeader1"));
    ZBFormHeader1->setTitle(kProgramTitle);
    setUpFormHeader(ZBFormHeader1, 56, QStringLiteral("MS Sans Serif"), QColor(36, 44, 53));
    root->addWidget(ZBFormHeader1);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Loops over the addresses of the three tab members so that one body makes all three; the kind
    // follows from which member is being filled. This gives the tabs indices 0 to 2 in the order
    // folder, Firebird, MSSQL; the log tab becomes 3 and the hidden tab 4.
    for (TJobTab **tab : {&TabDOSYA, &TabFB, &TabMS}) {
        const JobKind kind = tab == &TabDOSYA ? JobKind::Folder
                             : tab == &TabFB  ? JobKind::Firebird
                                              : JobKind::MSSQL;
        *tab = new TJobTab(kind, m_services, PopupGorunum, m_jobIcon);
        PageControl1->addTab(*tab, TJobTab::captionOf(kind));
        // A tab's open request edits the selected job; it never makes a new one.
        connect(*tab, &TJobTab::openRequested, this, [this] { KayitFormuAc(false); });
    }

    // Made without a parent; addTab reparents it to the tab widget, which then owns it. The same
    // holds for TabPROGRAM below.
    sTabSheetLog = new QWidget;
    sTabSheetLog->setObjectName(QStringLiteral("sTabSheetLog"));
    auto *logLayout = new QVBoxLayout(sTabSheetLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    LogViews = new TLogViewsPanel(m_services, sTabSheetLog);
    logLayout->addWidget(LogViews);
    PageControl1->addTab(sTabSheetLog, QStringLiteral("Bildirimler"));

    // Hosts the settings and import panels, which are shown as dialogs; its tab is never shown.
    TabPROGRAM = new QWidget;
    TabPROGRAM->setObjectName(QStringLiteral("TabPROGRAM"));
    PanelDIL = new TSettingsPanel(m_services, TabPROGRAM);
    PanelUPGRADE = new TUpgradePanel(m_services, TabPROGRAM);
    PanelDIL->hide();
    PanelUPGRADE->hide();
    PageControl1->addTab(TabPROGRAM, QStringLiteral("..."));
    // The panels need a parent to live in, but the tab itself must not be reachable by the user.
    PageControl1->setTabVisible(PageControl1->indexOf(TabPROGRAM), false);
    // After an import, the folder and Firebird lists are reloaded with their group lists refilled
    // and no job selected.
    connect(PanelUPGRADE, &TUpgradePanel::imported, this, [this] {
        ListeyiYenile(JobKind::Folder, QString(), true);
        ListeyiYenile(JobKind::Firebird, QString(), true);
    });
    // A job editor stored or deleted a job: its kind's list follows, with that job selected.
    connect(&m_services, &WindowServices::jobStored, this,
            [this](JobKind kind, const QString &name) { ListeyiYenile(kind, name, true); });
    // Stretch factor 1: the tabs take all spare height, while the header and the button row keep
    // their own size.
    root->addWidget(PageControl1, 1);

    // The job actions, under the tabs.
    sPanelBottom = new QWidget(central);
    sPanelBottom->setObjectName(QStringLiteral("sPanelBottom"));
    auto *bottom = new QHBoxLayout(sPanelBottom);
    bottom->setContentsMargins(0, 4, 0, 0);
    // One helper makes each bottom button. connect keeps its own copy of onClick, so the temporary
    // lambdas passed below outlive this call.
    auto makeButton = [this](const QString &name, const QString &text, QStyle::StandardPixmap icon,
                             const std::function<void()> &onClick) {
        auto *b = new zb::TsBitBtnZB(sPanelBottom);
        b->setObjectName(name);
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setMinimumWidth(110);
        connect(b, &QPushButton::clicked, this, onClick);
        return b;
    };
    BtnYeniKayit = makeButton(QStringLiteral("BtnYeniKayit"), QStringLiteral("Yeni Kayıt"),
                              QStyle::SP_FileDialogNewFolder, [this] { KayitFormuAc(true); });
    BtnAc = makeButton(QStringLiteral("BtnAc"), QStringLiteral("Ac"), QStyle::SP_DialogOpenButton,
                       [this] { KayitFormuAc(false); });
    BtnSil =
        makeButton(QStringLiteral("BtnSil"), QStringLiteral("Sil"), QStyle::SP_TrashIcon, [this] { Sil(); });
    BtnSimdiYedekle = makeButton(QStringLiteral("BtnSimdiYedekle"), QStringLiteral("Şimdi Yedekle"),
                                 QStyle::SP_DriveHDIcon, [this] { SimdiYedekle(); });
    bottom->addWidget(BtnYeniKayit);
    bottom->addWidget(BtnAc);
    bottom->addWidget(BtnSil);
    // The stretch pushes "Şimdi Yedekle" to the right edge, apart from the three editing buttons.
    bottom->addStretch();
    bottom->addWidget(BtnSimdiYedekle);
    root->addWidget(sPanelBottom);
    setCentralWidget(central);

    // The lists' context menu runs the same four actions.
    PopupListe = new QMenu(this);
    PopupListe->setObjectName(QStringLiteral("PopupListe"));
    auto *baslat =
        PopupListe->addAction(QStringLiteral("Yedeklemeyi Başlat"), this, [this] { SimdiYedekle(); });
    baslat->setObjectName(QStringLiteral("YedeklemeyiBaslat1"));
    PopupListe->addSeparator();
    PopupListe->addAction(QStringLiteral("Ac"), this, [this] { KayitFormuAc(false); })
        ->setObjectName(QStringLiteral("Ac1"));
    PopupListe->addSeparator();
    PopupListe->addAction(QStringLiteral("Sil"), this, [this] { Sil(); })
        ->setObjectName(QStringLiteral("Sil1"));
    PopupListe->addSeparator();
    PopupListe->addAction(QStringLiteral("Yeni Kayıt"), this, [this] { KayitFormuAc(true); })
        ->setObjectName(QStringLiteral("YeniKayit1"));
    // One menu serves all three lists. QMenu::popup takes global coordinates, so each tab must
    // send pos as a global point. Its actions work on the active tab, which is the one whose list
    // was clicked.
    for (TJobTab *tab : {TabDOSYA, TabFB, TabMS})
        connect(tab, &TJobTab::contextMenuRequested, this,
                [this](const QPoint &pos) { PopupListe->popup(pos); });

    // createToolsMenu attaches the tools component to MenuAraclar, which createMenus makes, so
    // this order is required.
    createMenus();
    createToolsMenu();

    // Both a switch of the main page and a switch between the log sub-pages go to tabChanged; the
    // log panel may have no sub-tabs, hence the check.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { tabChanged(); });
    if (LogViews->logTabs())
        connect(LogViews->logTabs(), &QTabWidget::currentChanged, this, [this] { tabChanged(); });

    // Creation: maximised, on the first pages; then the texts of the language file.
    // A size of its own for desktops whose window manager does not maximise it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size() * 0.85);
    setWindowState(Qt::WindowMaximized);
    // Index 0 is the folder tab.
    PageControl1->setCurrentIndex(0);
    if (LogViews->logTabs())
        LogViews->logTabs()->setCurrentIndex(0);
    // Translation runs last so that every child, menu and action made above exists to be
    // translated. The title falls back to kProgramTitle when the services have no caption.
    m_services.translateForm(this);
    const QString caption = m_services.caption();
    setWindowTitle(caption.isEmpty() ? kProgramTitle : caption);
}

TK_YedeklemeF::~TK_YedeklemeF() {
    // The children go after this part of the window: nothing they signal on the way may reach it.
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        child->blockSignals(true);
}

void TK_YedeklemeF::createImages() {
    SmallImages = new zb::ImageList(16, 16, this);
    SmallImages->setObjectName(QStringLiteral("sAlphaImageList1"));
    LargeImages = new zb::ImageList(32, 32, this);
    LargeImages->setObjectName(QStringLiteral("sAlphaImageList2"));
    // The same six standard pictures go into both lists in the same order, so an index means the
    // same picture at 16 and at 32 pixels.
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_FileDialogNewFolder, QStyle::SP_DialogOpenButton,
                                               QStyle::SP_TrashIcon,           QStyle::SP_DriveHDIcon,
                                               QStyle::SP_BrowserReload,       QStyle::SP_DialogCloseButton};
    for (QStyle::StandardPixmap sp : pictures) {
        const QIcon icon = QApplication::style()->standardIcon(sp);
        SmallImages->Add(icon.pixmap(16, 16));
        LargeImages->Add(icon.pixmap(32, 32));
    }
    // The job picture is added after the six standard ones, in both lists.
    SmallImages->Add(jobPicture(16)); // index 6: every job item
    LargeImages->Add(jobPicture(32));
    // The icon carries both sizes, so a list in small- or large-icon style picks the matching one.
    m_jobIcon.addPixmap(SmallImages->Image(kJobImageIndex));
    m_jobIcon.addPixmap(LargeImages->Image(kJobImageIndex));
}

void TK_YedeklemeF::createViewStyleMenu() {
    // One menu for the style buttons of the three job pages; it sets the active page's style.
    PopupGorunum = new QMenu(this);
    PopupGorunum->setObjectName(QStringLiteral("PopupGorunum"));
    m_styleGroup = new QActionGroup(this);
    // names runs parallel to styles by position, with n as the shared index. Each action stores
    // its style as an int for viewMenuAboutToShow to compare.
    const std::pair<const char *, TJobListView::ViewStyle> styles[] = {
        {"Liste", TJobListView::vsList},
        {"Döşeme", TJobListView::vsSmallIcon},
        {"Simge", TJobListView::vsIcon},
        {"Ayrıntılar", TJobListView::vsReport}};
    const char *names[] = {"Liste1", "Doseme1", "Simge1", "Ayrintilar1"};
    int n = 0;
    for (const auto &[text, style] : styles) {
        QAction *a = PopupGorunum->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(names[n++]));
        a->setCheckable(true);
        a->setData(int(style));
        m_styleGroup->addAction(a);
        // style is captured by value. The action looks up the active list only when triggered, so
        // it changes whichever job page is current; with no job page current, nothing changes.
        connect(a, &QAction::triggered, this, [this, style] {
            if (TJobListView *v = AktifListe())
                v->setViewStyle(style);
        });
    }
    // The three lists can each have a different style, so the check mark is set just before the
    // menu opens rather than when a style is picked.
    connect(PopupGorunum, &QMenu::aboutToShow, this, [this] { viewMenuAboutToShow(); });
}

void TK_YedeklemeF::createMenus() {
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *jobs = bar->addMenu(QStringLiteral("Yedekleme"));
    jobs->setObjectName(QStringLiteral("Yedekleme1"));
    ActionYeniKayit =
        jobs->addAction(QStringLiteral("Yeni Yedek Oluştur"), this, [this] { KayitFormuAc(true); });
    ActionYeniKayit->setObjectName(QStringLiteral("YeniYedekOlustur1"));
    ActionAc = jobs->addAction(QStringLiteral("Yedek Aç"), this, [this] { KayitFormuAc(false); });
    ActionAc->setObjectName(QStringLiteral("YedekAc1"));
    ActionSimdiYedekle = jobs->addAction(QStringLiteral("Yedekleme"), this, [this] { SimdiYedekle(); });
    ActionSimdiYedekle->setObjectName(QStringLiteral("Yedekleme2"));
    jobs->addSeparator();
    jobs->addAction(QStringLiteral("Geri Yükleme"), this,
                    [this] {
                        // The restore dialog is made on every click; it is parented to this window
                        // and deleted when it closes.
                        guarded([this] {
                            // Modal to this window, as the job editors are (the tray stays
                            // reachable), without a loop of its own; freed when it is closed.
                            auto *dialog = new TK_YedekGirF(&m_services, this);
                            dialog->setAttribute(Qt::WA_DeleteOnClose);
                            // open() returns at once, so this handler ends while the dialog is
                            // still up.
                            dialog->open();
                        });
                    })
        ->setObjectName(QStringLiteral("GeriYukleme1"));

    MenuAraclar = bar->addMenu(QStringLiteral("&Araçlar"));
    MenuAraclar->setObjectName(QStringLiteral("Araclar1"));
    MenuAraclar->setToolTipsVisible(true);
    AraclarMenusunuDuzenle1 =
        MenuAraclar->addAction(QStringLiteral("Araçlar Menüsünü &Düzenle"), this,
                               [this] { guarded([this] { ZbAraclar1->MenuDuzenle(nullptr); }); });
    AraclarMenusunuDuzenle1->setObjectName(QStringLiteral("AraclarMenusunuDuzenle1"));
    AraclarMenusunuDuzenle1->setToolTip(QStringLiteral("Ar.Mn.Dz."));
    MenuAraclar->addSeparator();

    QMenu *help = bar->addMenu(QStringLiteral("&Yardım"));
    help->setObjectName(QStringLiteral("Yardim1"));
    help->setToolTipsVisible(true);
    help->addAction(QStringLiteral("Program Ayarları"), this, [this] { ProgramAyarlari(); })
        ->setObjectName(QStringLiteral("ProgramAyarlari1"));
    QAction *helpFile = help->addAction(QStringLiteral("Yedekleme Yardım"), this, [this] {
        // The help file sits in the program folder. Without a general component only the bare file
        // name is checked, which QFileInfo resolves against the working directory. Kind 3 picks
        // the contact hint if the file is missing.
        DosyaAc(3, (genel() ? genel()->ProgramDizini() : QString()) + QStringLiteral("yardim.chm"));
    });
    helpFile->setObjectName(QStringLiteral("YedeklemeYardim1"));
    helpFile->setToolTip(QStringLiteral("Yardım"));
    help->addAction(QStringLiteral("İrtibat"), this,
                    [this] {
                        DosyaAc(3, (genel() ? genel()->ProgramDizini() : QString()) +
                                       QStringLiteral("yardim_irtibat.chm"));
                    })
        ->setObjectName(QStringLiteral("Irtibat1"));
    Hakkinda1 = help->addAction(QStringLiteral("&Hakkında"), this, [this] { Hakkinda(); });
    Hakkinda1->setObjectName(QStringLiteral("Hakkinda1"));
    Hakkinda1->setToolTip(QStringLiteral("Hakkında"));
    help->addAction(QStringLiteral("Upgrade"), this, [this] { Upgrade(); })
        ->setObjectName(QStringLiteral("Upgrade1"));
    help->addSeparator();
    WWW1 = help->addAction(kMakerWebAddress, this, [this] { WebSitesi(); });
    WWW1->setObjectName(QStringLiteral("WWW1"));
    WWW1->setToolTip(QStringLiteral("WWW"));
    help->addSeparator();
    SurumKontrol1 =
        help->addAction(QStringLiteral("Program Sürümünü Kontrol Et"), this, [this] { SurumKontrol(); });
    SurumKontrol1->setObjectName(QStringLiteral("SurumKontrol1"));
    SurumKontrol1->setToolTip(QStringLiteral("Sürüm Knt."));
    // Escape closes this window, but only while it is active (WindowShortcut), so Escape in an
    // editor or dialog does not reach it.
    ActionKapat = help->addAction(QStringLiteral("Kapat"), this, [this] { close(); });
    ActionKapat->setObjectName(QStringLiteral("Kapat1"));
    ActionKapat->setToolTip(QStringLiteral("Kapat"));
    ActionKapat->setShortcut(QKeySequence(Qt::Key_Escape));
    ActionKapat->setShortcutContext(Qt::WindowShortcut);

    // Made once here and reused by each Hakkinda call.
    ZBAbout1 = new zb::TZBAbout(this);
    ZBAbout1->setObjectName(QStringLiteral("ZBAbout1"));
}

void TK_YedeklemeF::createToolsMenu() {
    // The tools menu under "Araçlar", after the window's own edit item and separator; its two
    // files live in the INI folder. A click starts the entry's program.
    ZbAraclar1 = new zb::TZbAraclar(this);
    ZbAraclar1->setObjectName(QStringLiteral("ZbAraclar1"));
    ZbAraclar1->setMenuItem(MenuAraclar);
    ZbAraclar1->setImageList(LargeImages);
    ZbAraclar1->OnSbtClick = [this](zb::TAraclarMenuItem *item) {
        // ItemNo is checked against the list's count, so an item with no matching entry does
        // nothing. Kind 1 (fixed entries) and kind 2 (defined entries) select different hints when
        // the program is missing.
        if (item->ItemNo() < ZbAraclar1->Sabitler.count())
            AracCalistir(1, ZbAraclar1->Sabitler.GetItem(item->ItemNo()).FileName);
    };
    ZbAraclar1->OnTnmClick = [this](zb::TAraclarMenuItem *item) {
        if (item->ItemNo() < ZbAraclar1->Tanimlar.count())
            AracCalistir(2, ZbAraclar1->Tanimlar.GetItem(item->ItemNo()).FileName);
    };
    // Without a general component the click handlers are set, but no files are named and nothing
    // is loaded, so the menu keeps only the window's own edit item.
    if (!genel())
        return;
    ZbAraclar1->setSbtFileName(genel()->IniDizini() + QStringLiteral("AraclarSabit.Ini"));
    ZbAraclar1->setTnmFileName(genel()->IniDizini() + QStringLiteral("AraclarTanim.Ini"));
    ZbAraclar1->ZbGenel = genel();
    // Loading goes through guard, as each user action does.
    guarded([this] { ZbAraclar1->AraclarYukle(); });
}

void TK_YedeklemeF::Hakkinda() {
    guarded([this] {
        // Caption and owner are set on each call, so the dialog shows the window's current title.
        ZBAbout1->setCaption(windowTitle());
        ZBAbout1->ZbGenel = genel();
        ZBAbout1->setProgramName(kProgramName + u' ' + kVersion);
        ZBAbout1->Execute();
    });
}

void TK_YedeklemeF::SurumKontrol() {
    guarded([this] {
        // A component of its own for each check, gone when the check ends, also after an error.
        auto check = std::make_unique<zb::TZBSurumKontrol>(this);
        check->setObjectName(QStringLiteral("ZBSurumKontrol1"));
        check->setCaption(windowTitle());
        // The check's result file lives in the INI folder; without a general component only the
        // bare file name is used.
        check->setSaveFileName((genel() ? genel()->IniDizini() : QString()) + QStringLiteral("Vers.ask"));
        check->setProgName(kProgramName);
        check->setProgKod(kProgramCode);
        check->setProgVers(kFullVersion);
        check->setWebServicePage(SurumKontrolAdresi);
        check->TimeoutMs = SurumKontrolSureMs;
        check->ZbGenel = genel();
        check->Execute();
    });
}

void TK_YedeklemeF::WebSitesi() {
    guarded([this] {
        // Also when the desktop's opener finds no browser after it started.
        const auto report = [window = QPointer<TK_YedeklemeF>(this)] {
            if (window && window->genel())
                window->guarded([&] {
                    window->genel()->MesajBilgi(
                        window->tr_(QStringLiteral("Adres açılamadı:")) + u' ' + kMakerWebSite.toString(), 1);
                });
        };
        // A false result means the opener did not start at all, so the message is shown at once.
        if (!zb::openUrl(kMakerWebSite, report))
            report();
    });
}

QString TK_YedeklemeF::tr_(const QString &text) const {
    return m_services.translate(text);
}

// The window's handlers pass their bodies here; the result is whatever WindowServices::guard
// returns.
bool TK_YedeklemeF::guarded(const std::function<void()> &handler) {
    return m_services.guard(handler);
}

zb::TZbGenelCmp *TK_YedeklemeF::genel() const {
    return m_services.genelCmp();
}

void TK_YedeklemeF::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Only an explicit show reloads the title and all three lists (groups refilled, no job
    // selected); a restore from minimised keeps them as they were.
    if (event->spontaneous())
        return; // shown again by the window system (restored), not opened
    if (const QString caption = m_services.caption(); !caption.isEmpty())
        setWindowTitle(caption);
    for (JobKind kind : {JobKind::Firebird, JobKind::Folder, JobKind::MSSQL})
        ListeyiYenile(kind, QString(), true);
}

// Maps each kind to its tab. It returns null only for a value that is not one of the three kinds;
// ListeyiYenile dereferences the result.
TJobTab *TK_YedeklemeF::tabOf(JobKind kind) const {
    switch (kind) {
    case JobKind::Folder:
        return TabDOSYA;
    case JobKind::Firebird:
        return TabFB;
    case JobKind::MSSQL:
        return TabMS;
    }
    return nullptr;
}

TJobTab *TK_YedeklemeF::activeTab() const {
    // qobject_cast returns null when the log tab or the hidden tab is current, because those are
    // plain widgets.
    return qobject_cast<TJobTab *>(PageControl1->currentWidget());
}

void TK_YedeklemeF::ListeyiYenile(JobKind kind, const QString &name, bool refillGroups) {
    tabOf(kind)->refresh(name, refillGroups);
}

TJobListView *TK_YedeklemeF::AktifListe() const {
    const TJobTab *tab = activeTab();
    return tab ? tab->view() : nullptr;
}

JobKind TK_YedeklemeF::kindOfActiveTab() const {
    const TJobTab *tab = activeTab();
    // Without an active job tab the folder kind is used, so Sil and SimdiYedekle, reached from the
    // menu on the log tab, act on the folder list's selection.
    return tab ? tab->kind() : JobKind::Folder;
}

// The editor for the active tab's kind is made here, run modally and destroyed when runModal
// returns. Nothing happens on the log tab.
void TK_YedeklemeF::KayitFormuAc(bool isNew) {
    guarded([&] {
        const TJobTab *tab = activeTab();
        if (!tab)
            return;
        std::unique_ptr<TJobEditor> editor;
        switch (tab->kind()) {
        case JobKind::Folder:
            editor = std::make_unique<TK_DosyaYedeklemeF>(m_services, this);
            break;
        case JobKind::Firebird:
            editor = std::make_unique<TK_FBYedeklemeF>(m_services, this);
            break;
        case JobKind::MSSQL:
            editor = std::make_unique<TK_MSSQLYedeklemeF>(m_services, this);
            break;
        }
        // Modal to this window only: the tray icon stays reachable while the editor is open, and
        // brings the editor to the front.
        editor->setWindowModality(Qt::WindowModal);
        // Clears the global YeniKayit when the lambda ends by any route, including an exception
        // out of runModal, so the next open is not taken as a new job.
        struct ResetNew {
            ~ResetNew() { ::YeniKayit = false; }
        } reset;
        if (isNew) {
            ::YeniKayit = true;
        } else if (const TJobListView *list = tab->view(); list->selectedRow() >= 0) {
            AcilacakYedek = list->selectedCaption();
        }
        runModal(*editor);
    });
}

void TK_YedeklemeF::Sil() {
    guarded([this] {
        const JobKind kind = kindOfActiveTab();
        TJobListView *list = tabOf(kind)->view();
        if (list->selectedRow() < 0 || !genel())
            return;
        // Asks before deleting; MbDefButton2 makes the second button the default, so a careless
        // Enter does not delete.
        if (genel()->MesajYESNO(
                tr_(QStringLiteral("Bu yedekleme kaydını silmek istediğinizden emin misiniz?")), MbDefButton2,
                MbIconQuestion) == IdNo)
            return;
        const QString name = list->selectedCaption();
        TMemTable *main = m_services.table(kind);
        // The job file is changed first with a merge that removes only this job's record; the
        // in-memory record is removed after that.
        if (main && main->locate(kYedekAdi, name)) {
            // Only this job leaves the file; what other writers stored meanwhile stays.
            mergeDeleteRecord(main->fieldDefs(), jobFilePath(kind), name);
            main->remove();
        } else {
            genel()->MesajBilgi(tr_(QStringLiteral("Lütfen silmek istediğiniz kaydı seçiniz.")), 1);
        }
        // The list is reloaded in both cases, with its groups refilled and nothing selected.
        ListeyiYenile(kind, QString(), true);
    });
}

void TK_YedeklemeF::SimdiYedekle() {
    guarded([this] {
        const JobKind kind = kindOfActiveTab();
        const TJobListView *list = tabOf(kind)->view();
        // Takes the no-selection test as its condition. The start that follows is a manual one
        // (Manuel true) that does not wait (Bekle false).
        genel()->MesajBilgiExit(list->selectedRow() < 0,
                                tr_(QStringLiteral("Lütfen yedeklemek istediğiniz kaydı seçiniz.")), 1);
        m_services.startBackup(kind, list->selectedCaption(), true, false);
    });
}

void TK_YedeklemeF::tabChanged() {
    // The job buttons are hidden on the notifications tab. The active log is reloaded each time
    // that tab, or one of its sub-pages, becomes current.
    const bool logTab = PageControl1->currentWidget() == sTabSheetLog;
    sPanelBottom->setVisible(!logTab);
    if (logTab)
        LogViews->refreshActiveLog();
}

void TK_YedeklemeF::viewMenuAboutToShow() {
    TJobListView *list = AktifListe();
    // The one action whose stored style equals the active list's style is checked.
    for (QAction *a : m_styleGroup->actions())
        a->setChecked(list && a->data().toInt() == int(list->viewStyle()));
}

void TK_YedeklemeF::ProgramAyarlari() {
    // The panel lives hidden in TabPROGRAM and opens as a dialog of its own; Upgrade does the same
    // with the import panel.
    guarded([this] { PanelDIL->showDialog(); });
}

void TK_YedeklemeF::Upgrade() {
    guarded([this] { PanelUPGRADE->showDialog(); });
}

// 1 is for fixed tools entries, 2 for defined tools entries and 3 for the help files. Any other
// kind gives an empty hint.
QString TK_YedeklemeF::hintOf(int kind) const {
    switch (kind) {
    case 1:
        return tr_(
            QStringLiteral("Bu programı internet sitemizdeki Araçlar bölümünden veya CD nizdeki ZB_ARAC "
                           "klasöründen kurabilirsiniz."));
    case 2:
        return tr_(QStringLiteral("Yolun doğruluğunu kontrol edip yeniden deneyiniz."));
    case 3:
        return tr_(QStringLiteral("Yetkili satıcınızla irtibat kurunuz."));
    default:
        return {};
    }
}

void TK_YedeklemeF::reportMissing(int kind, const QString &path) {
    const QString hint = hintOf(kind);
    // With an empty hint, a missing file is not reported at all.
    if (!hint.isEmpty())
        genel()->MesajBilgi(
            path + u' ' + tr_(QStringLiteral("dosyası bulunamadı.")) + QStringLiteral("\r\n") + hint, 1);
}

void TK_YedeklemeF::DosyaAc(int kind, const QString &path) {
    // Only an existing file is passed to the desktop opener. The path is copied into the callback
    // because it may run after this call has returned.
    guarded([&] {
        if (QFileInfo(path).isFile()) {
            // Also when the desktop's opener finds no program for the file after it started.
            const auto report = [window = QPointer<TK_YedeklemeF>(this), path] {
                if (window && window->genel())
                    window->guarded([&] {
                        window->genel()->MesajBilgi(
                            path + u' ' + window->tr_(QStringLiteral("dosyası açılamadı.")) +
                                QStringLiteral("\r\n") +
                                window->tr_(
                                    QStringLiteral("Bu tür dosyaları açan bir program kurulu olmayabilir.")),
                            1);
                    });
            };
            if (!zb::openUrl(QUrl::fromLocalFile(path), report))
                report();
            return;
        }
        reportMissing(kind, path);
    });
}

void TK_YedeklemeF::AracCalistir(int kind, const QString &path) {
    guarded([&] {
        const QFileInfo info(path);
        // A blank path, or one that is not a file, counts as missing and gets its kind's hint.
        if (path.trimmed().isEmpty() || !info.isFile()) {
            reportMissing(kind, path);
            return;
        }
        // Files that cannot be executed go to DosyaAc, which opens them with the desktop's program
        // and reports a failure with the same kind.
        if (!info.isExecutable()) {
            DosyaAc(kind, path); // a document: the desktop's program for it opens it
            return;
        }
        QString error;
        // Started by absolute path with no arguments. The failure message adds the error text and,
        // when there is one, the kind's hint.
        if (!zb::startProgram(info.absoluteFilePath(), {}, &error)) {
            QString text =
                path + u' ' + tr_(QStringLiteral("programı başlatılamadı.")) + QStringLiteral("\r\n") + error;
            if (const QString hint = hintOf(kind); !hint.isEmpty())
                text += QStringLiteral("\r\n") + hint;
            genel()->MesajBilgi(text, 1);
        }
    });
}

void bringToFront(QWidget *window) {
    if (!window)
        return;
    // Out of the task bar with the state it had (a maximised window comes back maximised).
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

// window is the caller's QPointer. It is filled on the first call and becomes null once the window
// is destroyed, so the next call builds a new one. owner becomes the parent, which then owns it.
TK_YedeklemeF *YedeklemeFormGoster(QPointer<TK_YedeklemeF> &window, WindowServices &services,
                                   QWidget *owner) {
    if (!window)
        window = new TK_YedeklemeF(services, owner);
    // show() runs only for a hidden window, so showEvent's list reload does not happen on every
    // call.
    if (!window->isVisible())
        window->show();
    // A window that is showing but minimised or covered comes to the front where it is.
    bringToFront(window);
    // A job editor open on it is what the user has to finish first: it comes above it.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window)
        bringToFront(modal);
    return window;
}

} // namespace zb::backup
