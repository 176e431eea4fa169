#include "MainForm.h"

#include "EngineRunners.h"
#include "FileSearch.h"
#include "Globals.h"
#include "JobStore.h"
#include "LegacyLanguage.h"
#include "ManagementWindow.h"
#include "ProgramFolders.h"
#include "ProgramSettings.h"
#include "QtTranslation.h"
#include "RestoreDialog.h"
#include "RestoreRun.h"
#include "RunLog.h"
#include "RunLogBook.h"
#include "RunQueue.h"
#include "Scheduler.h"
#include "SilentAbort.h"
#include "SkinManager.h"
#include "TextFile.h"
#include "WindowServices.h"
#include "ZbFindFile.h"
#include "ZbGenel.h"
#include "ZbStorage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace zb;
using namespace zb::backup;

namespace {
// The tray icon: a drawn disk with an arrow, so the program needs no image files.
QIcon trayIconImage() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(2, 6, 28, 22, 4, 4);
    p.setBrush(Qt::white);
    QPolygon arrow;
    arrow << QPoint(16, 24) << QPoint(9, 15) << QPoint(13, 15) << QPoint(13, 9) << QPoint(19, 9)
          << QPoint(19, 15) << QPoint(23, 15);
    p.drawPolygon(arrow);
    return QIcon(pm);
}
} // namespace

TAnaFormF::TAnaFormF(QWidget *parent, std::unique_ptr<Prompt> prompt)
    : QWidget(parent), m_initialPrompt(std::move(prompt)) {
    setObjectName(QStringLiteral("AnaFormF"));
    AnaFormF = this;

    m_fsAyar = new TZbStorage(this);
    m_fsAyar->setObjectName(QStringLiteral("FSAyar"));
    m_fsAyar->addValue(kLanguageSetting, QStringLiteral("turkish"));
    m_fsAyar->addValue(kDetailedPopupsSetting, QStringLiteral("true"));

    m_fileSearch = new TFileSearch(this);
    m_fileSearch->setObjectName(QStringLiteral("FileSearch1"));
    m_fileSearch->setCaseSensitive(false);

    m_findFile = new TZbFindFile(this);
    m_findFile->setObjectName(QStringLiteral("ZbFindFile1"));

    m_skinManager = new TsSkinManagerZB(this);
    m_skinManager->setObjectName(QStringLiteral("sSkinManagerZB1"));
    m_skinManager->setSkinName(QStringLiteral("Topaz (internal)"));

    m_timerOto = new QTimer(this);
    m_timerOto->setObjectName(QStringLiteral("TimerOTO"));
    m_timerOto->setInterval(300000);
    // The runs word their texts in the user's language through the general component, which is
    // made at FormCreate and goes with the form.
    m_scheduler = new Scheduler(
        this, [this](JobKind kind) { return table(kind); },
        [form = QPointer<TAnaFormF>(this)](const QString &text) {
            return form && form->m_genelCmp ? form->m_genelCmp->_(text) : text;
        });
    connect(m_timerOto, &QTimer::timeout, m_scheduler, &Scheduler::TimerOTOTimer);
    // The copies of the logs and today's date follow the run queue.
    connect(m_scheduler->logBook(), &RunLogBook::linesChanged, this,
            [this](bool backup, const QStringList &lines) { (backup ? RichBackup : RichRestore) = lines; });
    connect(m_scheduler->queue(), &RunQueue::todayChanged, this,
            [this](const QDate &today) { RxDateEdit1 = today; });
    installRunners(*m_scheduler->queue());
    // A backup whose time could not be stored (a full disk): the run log may be unwritable too, so
    // the tray says it, once.
    connect(m_scheduler->queue(), &RunQueue::lastRunNotSaved, this, [this](const QString &text) {
        if (m_tray && m_tray->isVisible())
            m_tray->showMessage(TZbGenelCmp::applicationTitle(), text, QSystemTrayIcon::Warning, 30000);
    });

    DosyaKayit_T = new TMemTable(this);
    DosyaKayit_T->setObjectName(QStringLiteral("DosyaKayit_T"));
    DosyaKayit_T->setFieldDefs(folderJobFields());
    FBYedek_T = new TMemTable(this);
    FBYedek_T->setObjectName(QStringLiteral("FBYedek_T"));
    FBYedek_T->setFieldDefs(firebirdJobFields());
    MSYedek_T = new TMemTable(this);
    MSYedek_T->setObjectName(QStringLiteral("MSYedek_T"));
    MSYedek_T->setFieldDefs(mssqlJobFields());
    for (TMemTable *t : {DosyaKayit_T, FBYedek_T, MSYedek_T})
        t->open();

    WindowServices::Parts parts;
    parts.settings = m_fsAyar;
    parts.skin = m_skinManager;
    parts.fileSearch = m_fileSearch;
    parts.tables = {DosyaKayit_T, FBYedek_T, MSYedek_T};
    parts.scheduler = m_scheduler;
    parts.backupLog = &RichBackup;
    parts.restoreLog = &RichRestore;
    parts.caption = [this] { return windowTitle(); };
    parts.loadTable = [this](TDataSet &table, const QString &fileName) { TabloYukle(table, fileName); };
    parts.reloadTables = [this] { DosyaYukle(); };
    m_services = new WindowServices(std::move(parts), this);

    createTray();
    FormCreate();
}

TAnaFormF::~TAnaFormF() {
    // FormDestroy: the general component goes with the main form.
    if (m_tray)
        m_tray->hide();
    // The management window (with an editor open on it) goes while the services it was handed
    // are still there.
    if (m_managementWindow && m_managementWindow->parent() == this)
        delete m_managementWindow.data();
    delete m_genelCmp;
    m_genelCmp = nullptr;
    if (AnaFormF == this)
        AnaFormF = nullptr;
}

void TAnaFormF::createTray() {
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    QStyle *st = QApplication::style();
    QAction *yedekleme =
        m_menu->addAction(st->standardIcon(QStyle::SP_DriveHDIcon), QStringLiteral("Yedekleme"));
    yedekleme->setObjectName(QStringLiteral("GenelYedekleme1"));
    QAction *geri =
        m_menu->addAction(st->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Geri Yükleme"));
    geri->setObjectName(QStringLiteral("GeriYkleme2"));
    m_menu->addSeparator()->setObjectName(QStringLiteral("N1"));
    QAction *kapat =
        m_menu->addAction(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Kapat"));
    kapat->setObjectName(QStringLiteral("Kapat1"));

    connect(yedekleme, &QAction::triggered, this, [this] { YedeklemeGoster(); });
    connect(geri, &QAction::triggered, this, [this] { GeriYkleme2Click(); });
    connect(kapat, &QAction::triggered, this, [this] { Kapat1Click(); });

    m_tray = new QSystemTrayIcon(trayIconImage(), this);
    m_tray->setObjectName(QStringLiteral("RxTrayIcon1"));
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Some tray hosts report a click where others report a double-click; both open the window.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            YedeklemeGoster();
    });
    // Shown whether or not a tray is there now: a program started before the panel (at login)
    // docks as soon as a tray appears.
    m_tray->show();
}

void TAnaFormF::openWindowWithoutTray(int graceMs) {
    QTimer::singleShot(graceMs, this, [this] {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            return;
        // Without a tray the icon cannot be reached: the window is, and a later start of the
        // program brings it back when it has been closed.
        qWarning().noquote() << m_genelCmp->_(
            QStringLiteral("Sistem tepsisi bulunamadı: yönetim penceresi açıldı; kapatılırsa programı "
                           "yeniden başlatarak açabilirsiniz."));
        YedeklemeGoster();
    });
}

void TAnaFormF::reportStartupError(const QString &what, const QString &detail) {
    qWarning().noquote() << what << detail;
    if (!m_genelCmp)
        return;
    // Never a modal box: one would stop the scheduler (and the end on SIGTERM) until answered.
    const QString text = m_genelCmp->_(what) + QStringLiteral("\r\n") + detail;
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->showMessage(TZbGenelCmp::applicationTitle(), text, QSystemTrayIcon::Warning, 30000);
    PromptRequest r;
    r.caption =
        TZbGenelCmp::applicationTitle() + QStringLiteral(" - ") + m_genelCmp->_(QStringLiteral("Bilgi"));
    r.text = text;
    r.icon = PromptIcon::Warning;
    r.modeless = true;
    m_genelCmp->prompt().ask(r);
}

void TAnaFormF::FormCreate() {
    // 1. The general component, translating through FileSearch1.
    m_genelCmp = new TZbGenelCmp(this);
    m_genelCmp->setObjectName(QStringLiteral("GenelCmp"));
    GenelCmp = m_genelCmp;
    m_services->setGenelCmp(m_genelCmp);
    m_genelCmp->setFileSearch(m_fileSearch);
    if (m_initialPrompt)
        m_genelCmp->setPrompt(std::move(m_initialPrompt));

    // 2. Caption; other windows copy it.
    setWindowTitle(kProgramTitle + u' ' + kVersion);
    // 3. Tray hint.
    m_tray->setToolTip(TZbGenelCmp::applicationTitle());

    // Temporary files of a program killed while it wrote its files (a job file's holds passwords).
    removeAtomicTemporaries(m_genelCmp->ProgramDizini(),
                            {QStringLiteral("Ayar.ini"), kBackupLogFile, kRestoreLogFile});
    removeAtomicTemporaries(KayitDizini(), {kFolderJobFile, kFirebirdJobFile, kMSSQLJobFile});

    // 4. Settings: read what the file holds, then write it back so it always exists (a file that
    // holds them already is not written again). A damaged file is read as far as it can be and
    // never written at a start: only the user's own store of the settings replaces it.
    const QString settingsFile = m_genelCmp->ProgramDizini() + QStringLiteral("Ayar.ini");
    bool settingsDamaged = false;
    try {
        m_fsAyar->setFileName(settingsFile);
        settingsDamaged = !m_fsAyar->FileDamage().empty();
        if (!settingsDamaged)
            m_fsAyar->SaveValues();
    } catch (const std::exception &e) {
        reportStartupError(QStringLiteral("Ayar dosyası okunamadı veya yazılamadı."),
                           QString::fromUtf8(e.what()));
    }

    // 5-7. Language. The previous version's language moves into a settings file that can be
    // written whole; into a damaged one it moves at a later start.
    if (!settingsDamaged)
        EskiDilAyariniAktar();
    DilDosyasiYukle();
    m_fileSearch->DilDosyasiYukle(this);
    if (settingsDamaged)
        reportStartupError(
            QStringLiteral("Ayar dosyası hasarlı; okunabilen ayarlar kullanılıyor. Dosya, ayarlar "
                           "kaydedilene kadar değiştirilmeyecek."),
            settingsFile + QStringLiteral("\r\n") +
                settingsFileDamageLines(*m_fsAyar, [this](const QString &t) {
                    return m_genelCmp->_(t);
                }).join(QStringLiteral("\r\n")));

    // 8. Job tables and the scheduler timer; what the files hold that the tables cannot take, and
    // names that would share run folders, are reported once, here.
    m_reportLoad = true;
    DosyaYukle();
    m_reportLoad = false;
    const QStringList clashes = storedNameClashes({DosyaKayit_T, FBYedek_T, MSYedek_T});
    if (!clashes.isEmpty())
        reportStartupError(
            QStringLiteral("Bu yedeklemeler aynı yedek klasörü adını kullanıyor; eski yedekleri "
                           "silinmez. Birinin adını değiştiriniz:"),
            clashes.join(QStringLiteral("\r\n")));

    // 9. Detailed popups.
    // A value that is no Boolean keeps the default (detailed), as the settings panel shows it.
    AyrintiliBilgi = detailedPopupsSetting(*m_fsAyar, true);

    // 10-12. Skin settings: the manager reads its per-computer file when it is given its folder;
    // the five-line Skin.ini is written for older tools and read by nothing here.
    m_skinManager->setIniDizini(m_genelCmp->IniDizini());
    writeSkinIni();
    m_skinManager->AyarYukle();

    // 13-14. Log copies.
    readLogCopies();
    // Firebird restores a killed program left are put right, each with its restore log line.
    RunContext leftRestores;
    leftRestores.tr = [this](const QString &text) { return m_genelCmp->_(text); };
    leftRestores.clock = [queue = QPointer<RunQueue>(m_scheduler->queue())] {
        return queue && queue->clock ? queue->clock() : QDateTime::currentDateTime();
    };
    settleLeftRestores(m_scheduler->logBook(), leftRestores, m_genelCmp->ProgramDizini());
    // So are the folder and zip restores a killed program left in their target folders.
    settleLeftFileRestores(m_scheduler->logBook(), leftRestores, m_genelCmp->ProgramDizini());

    // Files of the start that are there but cannot be read (a FIFO, a folder, no rights) were
    // passed over without waiting; the user hears which.
    for (const QString &path :
         {m_fileSearch->filename(), m_skinManager->SkinSettingsFile(),
          m_genelCmp->ProgramDizini() + kBackupLogFile, m_genelCmp->ProgramDizini() + kRestoreLogFile}) {
        const QString reason = unreadableFileReason(path);
        if (!reason.isEmpty())
            reportStartupError(QStringLiteral("Bu dosya okunamadı, yok sayıldı:"),
                               path + QStringLiteral(": ") + reason);
    }

    RxDateEdit1 = QDate::currentDate();
}

void TAnaFormF::DilDosyasiYukle() {
    const QString dil = languageSetting(*m_fsAyar);
    // Qt's standard dialogs and edit menus speak the program's language too.
    loadQtTranslation(dil);
    // The language name becomes part of a path: only a plain file name may name a file.
    if (dil.isEmpty() || plainFileName(dil) != dil)
        return;
    const QString path =
        m_genelCmp->ProgramDizini() + QStringLiteral("Language/") + dil + QStringLiteral(".lng");
    if (!pathIsAbsent(path))
        m_fileSearch->setFilename(path);
}

void TAnaFormF::EskiDilAyariniAktar() {
    // The previous version kept the language under HKEY_LOCAL_MACHINE\SOFTWARE\ZEMBRAKO\Temrusk3.
    QSettings reg(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ZEMBRAKO"),
                  QStringLiteral("Temrusk3"));
    QString language;
    if (!takeLegacyLanguage(reg, &language))
        return;
    m_fsAyar->SetValue(kLanguageSetting, language);
    try {
        m_fsAyar->SaveValues();
    } catch (const std::exception &e) {
        reportStartupError(QStringLiteral("Ayar dosyası yazılamadı."), QString::fromUtf8(e.what()));
    }
}

void TAnaFormF::TabloYukle(TDataSet &table, const QString &fileName) {
    try {
        JobLoadReport report;
        zb::backup::TabloYukle(table, fileName, &report);
        if (m_reportLoad && !report.clean())
            reportStartupError(QStringLiteral("Yedekleme kayıt dosyasında yüklenemeyen bilgiler var."),
                               fileName + QStringLiteral("\r\n") +
                                   report.messageLines([this](const QString &t) { return m_genelCmp->_(t); })
                                       .join(QStringLiteral("\r\n")));
    } catch (const std::exception &e) {
        // The reason usually names the file already; otherwise the file goes in front of it.
        const QString reason = QString::fromUtf8(e.what());
        reportStartupError(QStringLiteral("Yedekleme kayıt dosyası okunamadı."),
                           reason.contains(fileName) ? reason : fileName + QStringLiteral(": ") + reason);
    }
}

void TAnaFormF::DosyaYukle() {
    TabloYukle(*DosyaKayit_T, KayitDizini() + kFolderJobFile);
    TabloYukle(*FBYedek_T, KayitDizini() + kFirebirdJobFile);
    TabloYukle(*MSYedek_T, KayitDizini() + kMSSQLJobFile);
    // Enabling a running timer changes nothing: a reload after an editor's store must not push the
    // next scan away (restarting it would, at every store).
    if (!m_timerOto->isActive())
        m_timerOto->start();
}

void TAnaFormF::TimerOTOTimer() {
    m_scheduler->TimerOTOTimer();
}

void TAnaFormF::DosyaYedekBaslat(const QString &name, bool Manuel, bool Bekle) {
    m_scheduler->DosyaYedekBaslat(name, Manuel, Bekle);
}

void TAnaFormF::FBYedekBaslat(const QString &name, bool Manuel, bool Bekle) {
    m_scheduler->FBYedekBaslat(name, Manuel, Bekle);
}

void TAnaFormF::MSYedekBaslat(const QString &name, bool Manuel, bool Bekle) {
    m_scheduler->MSYedekBaslat(name, Manuel, Bekle);
}

void TAnaFormF::GrupListesiDoldur(QComboBox *combo, TDataSet &table, bool hepsi) {
    m_services->fillGroupList(combo, table, hepsi);
}

QString TAnaFormF::KayitDizini() const {
    return zb::backup::KayitDizini();
}

TMemTable *TAnaFormF::table(JobKind kind) const {
    switch (kind) {
    case JobKind::Folder:
        return DosyaKayit_T;
    case JobKind::Firebird:
        return FBYedek_T;
    case JobKind::MSSQL:
        return MSYedek_T;
    }
    return nullptr;
}

void TAnaFormF::writeSkinIni() {
    const QString path = m_genelCmp->IniDizini() + QStringLiteral("Skin.ini");
    if (QFileInfo::exists(path))
        return;
    const QStringList lines{QStringLiteral("[SKIN]"), QStringLiteral("ACTIVE=1"),
                            QStringLiteral("NAME=Topaz (internal)"), QStringLiteral("HUE=0"),
                            QStringLiteral("SATURATION=100")};
    QString error;
    if (!writeFileAtomic(path, encodeAnsiOrUtf8Bom(joinLinesCrLf(lines)), &error))
        qWarning().noquote() << path << error;
}

void TAnaFormF::readLogCopies() {
    auto read = [this](const QString &name) {
        const QString path = m_genelCmp->ProgramDizini() + name;
        QString text;
        if (!QFileInfo::exists(path) || !readTextFile(path, TextFallback::Ansi, &text))
            return QStringList();
        return splitLines(text);
    };
    RichBackup = read(QStringLiteral("backup2.ask"));
    RichRestore = read(QStringLiteral("restore2.ask"));
}

zb::backup::TK_YedeklemeF *TAnaFormF::K_YedeklemeF() const {
    return m_managementWindow;
}

void TAnaFormF::YedeklemeGoster() {
    m_genelCmp->guard([this] {
        // Created once and kept; shown without blocking unless it is showing already.
        YedeklemeFormGoster(m_managementWindow, *m_services, this);
    });
}

void TAnaFormF::GeriYkleme2Click() {
    m_genelCmp->guard([this] {
        // One more dialog per click, owned by the application; it goes away when it is closed.
        auto *dialog = new zb::backup::TK_YedekGirF(m_services);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });
}

void TAnaFormF::Kapat1Click() {
    if (close())
        QCoreApplication::quit();
}

bool TAnaFormF::closeWindowsToEnd() {
    // Stopped first, and for good: a scan waiting for a popup that closes now must not start the
    // next job, and the program ends whatever a window answers.
    m_scheduler->stop();
    QApplication::closeAllWindows();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->windowType() != Qt::Popup)
            return false;
    return true;
}

void TAnaFormF::closeEvent(QCloseEvent *event) {
    // A backup in progress must finish: its popup's close stores the job's last-run time.
    if (OtoYedekDosyaF || OtoYedekFBF || OtoYedekMSF) {
        event->ignore();
        return;
    }
    // A job editor is open (the tray stays reachable while it is): it closes first, as its own
    // close box would close it, so unsaved changes are asked about (stored, thrown away, or kept
    // with the editor open). An editor the user keeps open keeps the program running and comes to
    // the front for the user to finish.
    if (!closeModalWindows()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TAnaFormF::closeModalWindows() {
    QWidget *closed = nullptr;
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (modal == this)
            break;
        // A window that stays open (or shows again) is the user's answer: it is not asked twice.
        if (modal == closed || !modal->close() || modal->isVisible()) {
            bringToFront(modal);
            return false;
        }
        closed = modal;
    }
    return true;
}
