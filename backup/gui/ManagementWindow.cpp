#include "ManagementWindow.h"

#include "About.h"
#include "Araclar.h"
#include "CaseFold.h"
#include "DesktopOpen.h"
#include "FileSearch.h"
#include "FirebirdJobEditor.h"
#include "FolderJobEditor.h"
#include "FormHeader.h"
#include "Globals.h"
#include "ImportPanel.h"
#include "JobEditor.h"
#include "JobStore.h"
#include "LogViews.h"
#include "MSSQLJobEditor.h"
#include "MainForm.h"
#include "SettingsPanel.h"
#include "SilentAbort.h"
#include "SurumKontrol.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace zb::backup {

QPointer<TK_YedeklemeF> K_YedeklemeF;

namespace {
const QString kYedekAdi = QStringLiteral("YEDEK_ADI");
const QString kMakerWebAddress = QStringLiteral("www.zembrako.com");
const QUrl kMakerWebSite(QStringLiteral("https://www.zembrako.com"));

// Column of each list: caption and width; the description column fills the rest.
const QList<int> kColumnWidths{150, 100, 250, 250, 110, 100};

QStringList columnCaptions(JobKind kind) {
    return {QStringLiteral("Yedek Adı"),
            QStringLiteral("Grup"),
            kind == JobKind::Folder ? QStringLiteral("Kaynak Dizin") : QStringLiteral("Kaynak Dosya"),
            QStringLiteral("Hedef Dizin"),
            QStringLiteral("Otomatik Yedekleme"),
            QStringLiteral("Açıklama")};
}

// The job picture: a small document with a disk under it, drawn in the size asked for.
QPixmap jobPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 16.0;
    p.setPen(QPen(QColor(0x1f, 0x5f, 0xa8), u));
    p.setBrush(QColor(0xe5, 0xef, 0xff));
    p.drawRect(QRectF(3 * u, 1 * u, 9 * u, 11 * u));
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    p.drawRoundedRect(QRectF(1 * u, 10 * u, 14 * u, 5 * u), u, u);
    return pm;
}
} // namespace

QList<FieldDef> listTableFields(JobKind kind) {
    return {{QStringLiteral("YEDEK_ADI"), FieldType::String, 100},
            {QStringLiteral("GRUBU"), FieldType::String, 30},
            {QStringLiteral("ACIKLAMA"), FieldType::String, 200},
            {kind == JobKind::Folder ? QStringLiteral("KAYNAK_DIZIN") : QStringLiteral("KAYNAK_DOSYA"),
             FieldType::String, 500},
            {QStringLiteral("HEDEF_DIZIN"), FieldType::String, 150},
            {QStringLiteral("AKTIF"), FieldType::Boolean, 0}};
}

// ---------------------------------------------------------------------------------------------
// TJobListView

TJobListView::TJobListView(const QStringList &captions, const QList<int> &widths, QWidget *parent)
    : QStackedWidget(parent), m_model(new QStandardItemModel(0, int(captions.size()), this)) {
    m_model->setHorizontalHeaderLabels(captions);
    m_selection = new QItemSelectionModel(m_model, this);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("ReportView"));
    m_table->setModel(m_model);
    m_table->setSelectionModel(m_selection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setShowGrid(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The designed widths, or more where a caption needs more (also after a translation).
    const auto fitHeaders = [this, widths] {
        QHeaderView *header = m_table->horizontalHeader();
        header->ensurePolished();
        for (int i = 0; i < widths.size() && i < m_model->columnCount(); ++i)
            m_table->setColumnWidth(i, qMax(widths.at(i), header->sectionSizeHint(i)));
    };
    fitHeaders();
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, fitHeaders);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("IconView"));
    m_list->setModel(m_model);
    m_list->setSelectionModel(m_selection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWrapping(true);

    addWidget(m_table);
    addWidget(m_list);
    for (QAbstractItemView *v :
         {static_cast<QAbstractItemView *>(m_table), static_cast<QAbstractItemView *>(m_list)}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        // Tab leaves the list for the next control; the arrow keys move between its rows.
        v->setTabKeyNavigation(false);
        v->installEventFilter(this);
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            if (index.isValid())
                emit itemActivated();
        });
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint &pos) { emit contextMenuRequested(v->viewport()->mapToGlobal(pos)); });
    }
    setViewStyle(vsReport);
}

void TJobListView::setViewStyle(ViewStyle style) {
    m_style = style;
    if (style == vsReport) {
        setCurrentWidget(m_table);
        return;
    }
    switch (style) {
    case vsList:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::TopToBottom);
        m_list->setIconSize(QSize(16, 16));
        m_list->setGridSize(QSize());
        break;
    case vsSmallIcon:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setIconSize(QSize(16, 16));
        m_list->setGridSize(QSize(160, 22));
        break;
    case vsIcon:
        m_list->setViewMode(QListView::IconMode);
        m_list->setIconSize(QSize(32, 32));
        m_list->setGridSize(QSize(110, 64));
        m_list->setMovement(QListView::Static);
        break;
    case vsReport:
        break;
    }
    m_list->setWrapping(true);
    setCurrentWidget(m_list);
}

void TJobListView::clear() {
    m_model->removeRows(0, m_model->rowCount());
}

void TJobListView::addItem(const QStringList &columns, const QIcon &icon) {
    QList<QStandardItem *> row;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        auto *item = new QStandardItem(c < columns.size() ? columns.at(c) : QString());
        item->setEditable(false);
        if (c == 0)
            item->setIcon(icon);
        row << item;
    }
    m_model->appendRow(row);
}

int TJobListView::count() const {
    return m_model->rowCount();
}

QString TJobListView::caption(int row) const {
    return text(row, 0);
}

QString TJobListView::text(int row, int column) const {
    const QStandardItem *item = m_model->item(row, column);
    return item ? item->text() : QString();
}

int TJobListView::selectedRow() const {
    const QModelIndexList rows = m_selection->selectedRows();
    if (!rows.isEmpty())
        return rows.first().row();
    const QModelIndexList any = m_selection->selectedIndexes();
    return any.isEmpty() ? -1 : any.first().row();
}

QString TJobListView::selectedCaption() const {
    const int row = selectedRow();
    return row < 0 ? QString() : caption(row);
}

void TJobListView::selectRow(int row) {
    if (row < 0 || row >= count()) {
        m_selection->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(index);
    m_list->scrollTo(index);
}

bool TJobListView::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && selectedRow() >= 0) {
            emit itemActivated();
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// TK_YedeklemeF

TK_YedeklemeF::TK_YedeklemeF(TAnaFormF *mainForm, QWidget *parent)
    : QMainWindow(parent), m_mainForm(mainForm) {
    setObjectName(QStringLiteral("K_YedeklemeF"));
    setWindowFlag(Qt::Window);
    SurumKontrolAdresi = zb::kDefaultWebServicePage;
    SurumKontrolSureMs = zb::VersionQuery::kDefaultTimeoutMs;
    createImages();

    dosyaListe_T = new TMemTable(this);
    dosyaListe_T->setObjectName(QStringLiteral("dosyaListe_T"));
    dosyaListe_T->setFieldDefs(listTableFields(JobKind::Folder));
    FBListe_T = new TMemTable(this);
    FBListe_T->setObjectName(QStringLiteral("FBListe_T"));
    FBListe_T->setFieldDefs(listTableFields(JobKind::Firebird));
    MSListe_T = new TMemTable(this);
    MSListe_T->setObjectName(QStringLiteral("MSListe_T"));
    MSListe_T->setFieldDefs(listTableFields(JobKind::MSSQL));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("PanelMain"));
    auto *root = new QVBoxLayout(central);
    root->setContentsMargins(4, 4, 4, 4);
    ZBFormHeader1 = new TZBFormHeader(central);
    ZBFormHeader1->setObjectName(QStringLiteral("ZBFormHeader1"));
    ZBFormHeader1->setTitle(kProgramTitle);
    root->addWidget(ZBFormHeader1);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabDOSYA = makeJobTab(JobKind::Folder, QStringLiteral("TabDOSYA"), QStringLiteral("Dosya Yedekleme"),
                          &dosyaView, &dosyaEditAra, &dosyacomboGrup);
    TabFB = makeJobTab(JobKind::Firebird, QStringLiteral("TabFB"), QStringLiteral("Firebird Yedekleme"),
                       &fbView, &fbeditAra, &fbcomboGrup);
    TabMS = makeJobTab(JobKind::MSSQL, QStringLiteral("TabMS"), QStringLiteral("MSSQL Yedekleme"), &LV_MSSQL,
                       &EditMSDOSYA, &MScomboGrup);
    dosyaView->setObjectName(QStringLiteral("dosyaView"));
    fbView->setObjectName(QStringLiteral("fbView"));
    LV_MSSQL->setObjectName(QStringLiteral("LV_MSSQL"));
    dosyaEditAra->setObjectName(QStringLiteral("dosyaEditAra"));
    fbeditAra->setObjectName(QStringLiteral("fbeditAra"));
    EditMSDOSYA->setObjectName(QStringLiteral("EditMSDOSYA"));
    dosyacomboGrup->setObjectName(QStringLiteral("dosyacomboGrup"));
    fbcomboGrup->setObjectName(QStringLiteral("fbcomboGrup"));
    MScomboGrup->setObjectName(QStringLiteral("MScomboGrup"));

    sTabSheetLog = new QWidget;
    sTabSheetLog->setObjectName(QStringLiteral("sTabSheetLog"));
    auto *logLayout = new QVBoxLayout(sTabSheetLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    LogViews = new TLogViewsPanel(mainForm, sTabSheetLog);
    logLayout->addWidget(LogViews);
    PageControl1->addTab(sTabSheetLog, QStringLiteral("Bildirimler"));

    // Hosts the settings and import panels, which are shown as dialogs; its tab is never shown.
    TabPROGRAM = new QWidget;
    TabPROGRAM->setObjectName(QStringLiteral("TabPROGRAM"));
    PanelDIL = new TSettingsPanel(mainForm, TabPROGRAM);
    PanelUPGRADE = new TUpgradePanel(mainForm, TabPROGRAM);
    PanelDIL->hide();
    PanelUPGRADE->hide();
    PageControl1->addTab(TabPROGRAM, QStringLiteral("..."));
    PageControl1->setTabVisible(PageControl1->indexOf(TabPROGRAM), false);
    connect(PanelUPGRADE, &TUpgradePanel::imported, this, [this] {
        DosyaListesiYenile(QString(), true);
        FBListesiYenile(QString(), true);
    });
    root->addWidget(PageControl1, 1);

    // The job actions, under the tabs.
    sPanelBottom = new QWidget(central);
    sPanelBottom->setObjectName(QStringLiteral("sPanelBottom"));
    auto *bottom = new QHBoxLayout(sPanelBottom);
    bottom->setContentsMargins(0, 4, 0, 0);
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
    for (TJobListView *v : {dosyaView, fbView, LV_MSSQL})
        connect(v, &TJobListView::contextMenuRequested, this,
                [this](const QPoint &pos) { PopupListe->popup(pos); });

    createMenus();
    createToolsMenu();

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { tabChanged(); });
    if (LogViews->logTabs())
        connect(LogViews->logTabs(), &QTabWidget::currentChanged, this, [this] { tabChanged(); });

    // Creation: maximised, on the first pages; then the texts of the language file.
    // A size of its own for desktops whose window manager does not maximise it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size() * 0.85);
    setWindowState(Qt::WindowMaximized);
    PageControl1->setCurrentIndex(0);
    if (LogViews->logTabs())
        LogViews->logTabs()->setCurrentIndex(0);
    if (m_mainForm && m_mainForm->FileSearch1())
        m_mainForm->FileSearch1()->DilDosyasiYukle(this);
    setWindowTitle(m_mainForm ? m_mainForm->windowTitle() : kProgramTitle);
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
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_FileDialogNewFolder, QStyle::SP_DialogOpenButton,
                                               QStyle::SP_TrashIcon,           QStyle::SP_DriveHDIcon,
                                               QStyle::SP_BrowserReload,       QStyle::SP_DialogCloseButton};
    for (QStyle::StandardPixmap sp : pictures) {
        const QIcon icon = QApplication::style()->standardIcon(sp);
        SmallImages->Add(icon.pixmap(16, 16));
        LargeImages->Add(icon.pixmap(32, 32));
    }
    SmallImages->Add(jobPicture(16)); // index 6: every job item
    LargeImages->Add(jobPicture(32));
    m_jobIcon.addPixmap(SmallImages->Image(kJobImageIndex));
    m_jobIcon.addPixmap(LargeImages->Image(kJobImageIndex));
}

QWidget *TK_YedeklemeF::makeJobTab(JobKind kind, const QString &objectName, const QString &caption,
                                   TJobListView **view, QLineEdit **search, QComboBox **group) {
    auto *tab = new QWidget;
    tab->setObjectName(objectName);
    auto *layout = new QVBoxLayout(tab);
    auto *bar = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("Dosya Adı"), tab);
    searchLabel->setObjectName(objectName + QStringLiteral("LabelAra"));
    *search = new QLineEdit(tab);
    (*search)->setMinimumWidth(200);
    auto *groupLabel = new QLabel(QStringLiteral("Grup"), tab);
    groupLabel->setObjectName(objectName + QStringLiteral("LabelGrup"));
    *group = new QComboBox(tab);
    (*group)->setMinimumWidth(180);
    (*group)->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    if (!PopupGorunum) {
        PopupGorunum = new QMenu(this);
        PopupGorunum->setObjectName(QStringLiteral("PopupGorunum"));
        m_styleGroup = new QActionGroup(this);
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
            connect(a, &QAction::triggered, this, [this, style] {
                if (TJobListView *v = AktifListe())
                    v->setViewStyle(style);
            });
        }
        connect(PopupGorunum, &QMenu::aboutToShow, this, [this] { viewMenuAboutToShow(); });
    }
    auto *styleButton = new QToolButton(tab);
    styleButton->setObjectName(objectName + QStringLiteral("BtnGorunum"));
    styleButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    styleButton->setMenu(PopupGorunum);
    styleButton->setPopupMode(QToolButton::InstantPopup);

    bar->addWidget(searchLabel);
    bar->addWidget(*search);
    bar->addSpacing(12);
    bar->addWidget(groupLabel);
    bar->addWidget(*group);
    bar->addSpacing(12);
    bar->addWidget(styleButton);
    bar->addStretch();
    layout->addLayout(bar);

    *view = new TJobListView(columnCaptions(kind), kColumnWidths, tab);
    layout->addWidget(*view, 1);
    PageControl1->addTab(tab, caption);

    TJobListView *list = *view;
    connect(*search, &QLineEdit::textChanged, this,
            [this, list](const QString &text) { ListedeAra(list, text); });
    connect(*search, &QLineEdit::returnPressed, this, [this] { KayitFormuAc(false); });
    connect(list, &TJobListView::itemActivated, this, [this] { KayitFormuAc(false); });
    // Only the user's choice refreshes; refilling the combo does not.
    connect(*group, &QComboBox::activated, this, [this, kind] { ListeyiYenile(kind, QString(), false); });
    return tab;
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
                        if (m_mainForm)
                            m_mainForm->GeriYkleme2Click();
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
        DosyaAc(3, (GenelCmp ? GenelCmp->ProgramDizini() : QString()) + QStringLiteral("yardim.chm"));
    });
    helpFile->setObjectName(QStringLiteral("YedeklemeYardim1"));
    helpFile->setToolTip(QStringLiteral("Yardım"));
    help->addAction(QStringLiteral("İrtibat"), this,
                    [this] {
                        DosyaAc(3, (GenelCmp ? GenelCmp->ProgramDizini() : QString()) +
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
    ActionKapat = help->addAction(QStringLiteral("Kapat"), this, [this] { close(); });
    ActionKapat->setObjectName(QStringLiteral("Kapat1"));
    ActionKapat->setToolTip(QStringLiteral("Kapat"));
    ActionKapat->setShortcut(QKeySequence(Qt::Key_Escape));
    ActionKapat->setShortcutContext(Qt::WindowShortcut);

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
        if (item->ItemNo() < ZbAraclar1->Sabitler.count())
            AracCalistir(1, ZbAraclar1->Sabitler.GetItem(item->ItemNo()).FileName);
    };
    ZbAraclar1->OnTnmClick = [this](zb::TAraclarMenuItem *item) {
        if (item->ItemNo() < ZbAraclar1->Tanimlar.count())
            AracCalistir(2, ZbAraclar1->Tanimlar.GetItem(item->ItemNo()).FileName);
    };
    if (!GenelCmp)
        return;
    ZbAraclar1->setSbtFileName(GenelCmp->IniDizini() + QStringLiteral("AraclarSabit.Ini"));
    ZbAraclar1->setTnmFileName(GenelCmp->IniDizini() + QStringLiteral("AraclarTanim.Ini"));
    ZbAraclar1->ZbGenel = GenelCmp;
    guarded([this] { ZbAraclar1->AraclarYukle(); });
}

void TK_YedeklemeF::Hakkinda() {
    guarded([this] {
        ZBAbout1->setCaption(windowTitle());
        ZBAbout1->ZbGenel = GenelCmp;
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
        check->setSaveFileName((GenelCmp ? GenelCmp->IniDizini() : QString()) + QStringLiteral("Vers.ask"));
        check->setProgName(kProgramName);
        check->setProgKod(kProgramCode);
        check->setProgVers(kFullVersion);
        check->setWebServicePage(SurumKontrolAdresi);
        check->TimeoutMs = SurumKontrolSureMs;
        check->ZbGenel = GenelCmp;
        check->Execute();
    });
}

void TK_YedeklemeF::WebSitesi() {
    guarded([this] {
        // Also when the desktop's opener finds no browser after it started.
        const auto report = [window = QPointer<TK_YedeklemeF>(this)] {
            if (window && GenelCmp)
                window->guarded([&] {
                    GenelCmp->MesajBilgi(
                        window->tr_(QStringLiteral("Adres açılamadı:")) + u' ' + kMakerWebSite.toString(), 1);
                });
        };
        if (!zb::openUrl(kMakerWebSite, report))
            report();
    });
}

QString TK_YedeklemeF::tr_(const QString &text) const {
    return GenelCmp ? GenelCmp->_(text) : text;
}

bool TK_YedeklemeF::guarded(const std::function<void()> &handler) {
    if (GenelCmp)
        return GenelCmp->guard(handler);
    return runGuarded(handler);
}

void TK_YedeklemeF::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return; // shown again by the window system (restored), not opened
    if (m_mainForm)
        setWindowTitle(m_mainForm->windowTitle());
    FBListesiYenile(QString(), true);
    DosyaListesiYenile(QString(), true);
    MSListesiYenile(QString(), true);
}

TJobListView *TK_YedeklemeF::listOf(JobKind kind) const {
    switch (kind) {
    case JobKind::Folder:
        return dosyaView;
    case JobKind::Firebird:
        return fbView;
    case JobKind::MSSQL:
        return LV_MSSQL;
    }
    return nullptr;
}

QComboBox *TK_YedeklemeF::groupComboOf(JobKind kind) const {
    switch (kind) {
    case JobKind::Folder:
        return dosyacomboGrup;
    case JobKind::Firebird:
        return fbcomboGrup;
    case JobKind::MSSQL:
        return MScomboGrup;
    }
    return nullptr;
}

QLineEdit *TK_YedeklemeF::searchEditOf(JobKind kind) const {
    switch (kind) {
    case JobKind::Folder:
        return dosyaEditAra;
    case JobKind::Firebird:
        return fbeditAra;
    case JobKind::MSSQL:
        return EditMSDOSYA;
    }
    return nullptr;
}

TDataSet *TK_YedeklemeF::listTableOf(JobKind kind) const {
    switch (kind) {
    case JobKind::Folder:
        return dosyaListe_T;
    case JobKind::Firebird:
        return FBListe_T;
    case JobKind::MSSQL:
        return MSListe_T;
    }
    return nullptr;
}

void TK_YedeklemeF::DosyaListesiYenile(const QString &name, bool refillGroups) {
    ListeyiYenile(JobKind::Folder, name, refillGroups);
}

void TK_YedeklemeF::FBListesiYenile(const QString &name, bool refillGroups) {
    ListeyiYenile(JobKind::Firebird, name, refillGroups);
}

void TK_YedeklemeF::MSListesiYenile(const QString &name, bool refillGroups) {
    ListeyiYenile(JobKind::MSSQL, name, refillGroups);
}

void TK_YedeklemeF::ListeyiYenile(JobKind kind, const QString &name, bool refillGroups) {
    TDataSet *table = listTableOf(kind);
    QComboBox *combo = groupComboOf(kind);
    if (m_mainForm)
        m_mainForm->TabloYukle(*table, jobFilePath(kind));
    else
        TabloYukle(*table, jobFilePath(kind));
    // The combo is refilled before the list is filled, so the list follows the "Hepsi" it shows.
    if (refillGroups && m_mainForm)
        m_mainForm->GrupListesiDoldur(combo, *m_mainForm->table(kind), true);
    GrupFiltresiUygula(*table, combo);
    ListeyiDoldur(*table, listOf(kind));
    if (!name.isEmpty())
        ListedeAra(listOf(kind), name);
}

void TK_YedeklemeF::GrupFiltresiUygula(TDataSet &table, QComboBox *combo) {
    if (!combo || combo->currentIndex() <= 0) {
        m_filters.remove(&table);
        return;
    }
    const QString group = combo->currentText();
    const TField *grubu = table.findField(QStringLiteral("GRUBU"));
    const int index = grubu ? grubu->index() : -1;
    if (group == tr_(QStringLiteral("<Yok>"))) {
        // The jobs the group list shows as "<Yok>": those with a blank group.
        m_filters.insert(&table, [index](const TDataSet &t, int row) {
            return index < 0 || t.storedValue(row, index).toString().trimmed().isEmpty();
        });
    } else {
        m_filters.insert(&table, [index, group](const TDataSet &t, int row) {
            return index >= 0 && t.storedValue(row, index).toString() == group;
        });
    }
}

void TK_YedeklemeF::ListeyiDoldur(TDataSet &table, TJobListView *view) {
    if (!table.active())
        table.open();
    view->setUpdatesEnabled(false);
    view->clear();
    const auto filter = m_filters.value(&table);
    const TField *source = table.findField(QStringLiteral("KAYNAK_DIZIN"));
    if (!source)
        source = table.findField(QStringLiteral("KAYNAK_DOSYA"));
    const QString aktif = tr_(QStringLiteral("Aktif"));
    const QString pasif = tr_(QStringLiteral("Pasif"));
    auto text = [&table](int row, const QString &field) {
        const TField *f = table.findField(field);
        return f ? table.storedValue(row, f->index()).toString() : QString();
    };
    const TField *active = table.findField(QStringLiteral("AKTIF"));
    for (int row = 0; row < table.recordCount(); ++row) {
        if (filter && !filter(table, row))
            continue;
        const bool on = active && table.storedValue(row, active->index()).toBool();
        view->addItem({text(row, kYedekAdi), text(row, QStringLiteral("GRUBU")),
                       source ? text(row, source->fieldName()) : QString(),
                       text(row, QStringLiteral("HEDEF_DIZIN")), on ? aktif : pasif,
                       text(row, QStringLiteral("ACIKLAMA"))},
                      m_jobIcon);
    }
    view->setUpdatesEnabled(true);
}

void TK_YedeklemeF::ListedeAra(TJobListView *view, const QString &text) {
    for (int row = 0; row < view->count(); ++row) {
        if (equalsAZ(view->caption(row).left(text.size()), text)) {
            view->selectRow(row);
            return;
        }
    }
}

TJobListView *TK_YedeklemeF::AktifListe() const {
    switch (PageControl1->currentIndex()) {
    case 0:
        return dosyaView;
    case 1:
        return fbView;
    case 2:
        return LV_MSSQL;
    default:
        return nullptr;
    }
}

JobKind TK_YedeklemeF::kindOfActiveTab() const {
    switch (PageControl1->currentIndex()) {
    case 1:
        return JobKind::Firebird;
    case 2:
        return JobKind::MSSQL;
    default:
        return JobKind::Folder;
    }
}

void TK_YedeklemeF::KayitFormuAc(bool isNew) {
    guarded([&] {
        std::unique_ptr<TJobEditor> editor;
        switch (PageControl1->currentIndex()) {
        case 0:
            editor = std::make_unique<TK_DosyaYedeklemeF>(this);
            break;
        case 1:
            editor = std::make_unique<TK_FBYedeklemeF>(this);
            break;
        case 2:
            editor = std::make_unique<TK_MSSQLYedeklemeF>(this);
            break;
        default:
            return;
        }
        struct ResetNew {
            ~ResetNew() { ::YeniKayit = false; }
        } reset;
        if (isNew) {
            ::YeniKayit = true;
        } else if (TJobListView *list = AktifListe(); list && list->selectedRow() >= 0) {
            AcilacakYedek = list->selectedCaption();
        }
        runModal(*editor);
    });
}

void TK_YedeklemeF::Sil() {
    guarded([this] {
        const JobKind kind = kindOfActiveTab();
        TJobListView *list = listOf(kind);
        if (list->selectedRow() < 0 || !GenelCmp)
            return;
        if (GenelCmp->MesajYESNO(
                tr_(QStringLiteral("Bu yedekleme kaydını silmek istediğinizden emin misiniz?")), MbDefButton2,
                MbIconQuestion) == IdNo)
            return;
        const QString name = list->selectedCaption();
        TMemTable *main = m_mainForm ? m_mainForm->table(kind) : nullptr;
        if (main && main->locate(kYedekAdi, name)) {
            // Only this job leaves the file; what other writers stored meanwhile stays.
            mergeDeleteRecord(main->fieldDefs(), jobFilePath(kind), name);
            main->remove();
        } else {
            GenelCmp->MesajBilgi(tr_(QStringLiteral("Lütfen silmek istediğiniz kaydı seçiniz.")), 1);
        }
        ListeyiYenile(kind, QString(), true);
    });
}

void TK_YedeklemeF::SimdiYedekle() {
    guarded([this] {
        const JobKind kind = kindOfActiveTab();
        TJobListView *list = listOf(kind);
        GenelCmp->MesajBilgiExit(list->selectedRow() < 0,
                                 tr_(QStringLiteral("Lütfen yedeklemek istediğiniz kaydı seçiniz.")), 1);
        if (!m_mainForm)
            return;
        const QString name = list->selectedCaption();
        switch (kind) {
        case JobKind::Firebird:
            m_mainForm->FBYedekBaslat(name, true, false);
            break;
        case JobKind::MSSQL:
            m_mainForm->MSYedekBaslat(name, true, false);
            break;
        case JobKind::Folder:
            m_mainForm->DosyaYedekBaslat(name, true, false);
            break;
        }
    });
}

void TK_YedeklemeF::tabChanged() {
    const bool logTab = PageControl1->currentWidget() == sTabSheetLog;
    sPanelBottom->setVisible(!logTab);
    if (logTab)
        LogViews->refreshActiveLog();
}

void TK_YedeklemeF::viewMenuAboutToShow() {
    TJobListView *list = AktifListe();
    for (QAction *a : m_styleGroup->actions())
        a->setChecked(list && a->data().toInt() == int(list->viewStyle()));
}

void TK_YedeklemeF::ProgramAyarlari() {
    guarded([this] { PanelDIL->showDialog(); });
}

void TK_YedeklemeF::Upgrade() {
    guarded([this] { PanelUPGRADE->showDialog(); });
}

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
    if (!hint.isEmpty())
        GenelCmp->MesajBilgi(
            path + u' ' + tr_(QStringLiteral("dosyası bulunamadı.")) + QStringLiteral("\r\n") + hint, 1);
}

void TK_YedeklemeF::DosyaAc(int kind, const QString &path) {
    guarded([&] {
        if (QFileInfo(path).isFile()) {
            // Also when the desktop's opener finds no program for the file after it started.
            const auto report = [window = QPointer<TK_YedeklemeF>(this), path] {
                if (window && GenelCmp)
                    window->guarded([&] {
                        GenelCmp->MesajBilgi(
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
        if (path.trimmed().isEmpty() || !info.isFile()) {
            reportMissing(kind, path);
            return;
        }
        if (!info.isExecutable()) {
            DosyaAc(kind, path); // a document: the desktop's program for it opens it
            return;
        }
        QString error;
        if (!zb::startProgram(info.absoluteFilePath(), {}, &error)) {
            QString text =
                path + u' ' + tr_(QStringLiteral("programı başlatılamadı.")) + QStringLiteral("\r\n") + error;
            if (const QString hint = hintOf(kind); !hint.isEmpty())
                text += QStringLiteral("\r\n") + hint;
            GenelCmp->MesajBilgi(text, 1);
        }
    });
}

TK_YedeklemeF *YedeklemeFormGoster(TAnaFormF *mainForm) {
    if (!K_YedeklemeF)
        K_YedeklemeF = new TK_YedeklemeF(mainForm, mainForm);
    if (!K_YedeklemeF->isVisible())
        K_YedeklemeF->show();
    return K_YedeklemeF;
}

} // namespace zb::backup
