#include "RestorePopups.h"

#include "BackupStamp.h"
#include "FirebirdRestore.h"
#include "Globals.h"
#include "RunLog.h"
#include "WindowServices.h"
#include "ZbGenel.h"
#include "ZbProgress.h"
#include "ZipRestore.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

QPointer<zb::backup::TRestoreDosyaF> RestoreDosyaF;
QPointer<zb::backup::TRestoreFBF> RestoreFBF;

namespace zb::backup {
namespace {

QString tr_(const QString &s) {
    return GenelCmp ? GenelCmp->_(s) : s;
}

const Translator kTranslate = [](const QString &s) { return tr_(s); };

// One line of the restore log; restores carry the date and time at which they ended.
// The program's copies of the logs follow it when the popup was given them.
void writeRestoreLog(const WindowServices *services, const QString &Modul, const QString &Kaynak,
                     const QString &Hedef, const QString &Durum) {
    QStringList noBackupCopy, noRestoreCopy;
    QStringList *backupCopy = services && services->backupLog() ? services->backupLog() : &noBackupCopy;
    QStringList *restoreCopy = services && services->restoreLog() ? services->restoreLog() : &noRestoreCopy;
    const QDateTime now = QDateTime::currentDateTime();
    LogYaz(*backupCopy, *restoreCopy, false, Modul, tr_(QStringLiteral("Manuel")), Kaynak, Hedef,
           runLogDate(now.date()), runLogTime(now.time()), Durum);
}

// The status of a restore whose popup closed while it still worked (the program is ending): the
// restore goes with the popup, and the log tells that it brought no result.
QString cutShortStatus() {
    return tr_(status::kBasarisiz) + tr_(QStringLiteral("Geri yükleme sonuçlanmadan sona erdi."));
}

// The restore popups have a title in place of the job name.
void showTitle(PopupFrame &popup, const QString &title) {
    if (QLabel *l = popup.label(QStringLiteral("Label1"))) {
        l->setText(tr_(title));
        l->setGeometry(l->x(), l->y(), PopupFrame::kClientWidth - 2 * l->x(), l->height());
    }
    if (QLabel *l = popup.label(QStringLiteral("LabelYEDEK")))
        l->hide();
}

void setText(PopupFrame &popup, const char *name, const QString &text) {
    popup.setLabelText(QLatin1String(name), text);
}

QString plainNumber(double value) {
    return QString::number(value, 'f', 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TRestoreDosyaF

PopupFrame::Style TRestoreDosyaF::restoreStyle() {
    return {bgrColor(0xF2FFF2), bgrColor(0x80FF80), Family::Folder, true, false};
}

TRestoreDosyaF::TRestoreDosyaF(QWidget *parent) : PopupFrame(restoreStyle(), parent) {
    setObjectName(QStringLiteral("RestoreDosyaF"));
    setWindowTitle(kProgramTitle);
    DosyaGeriYukleniyor = true;
    showTitle(*this, QStringLiteral("Manuel Dosya Geri Yükleme"));
    setText(*this, "Label2", tr_(QStringLiteral("Kaynak Dizin / Dosya")));

    // The statement bar takes the place of the frame's gauge.
    QProgressBar *gauge = progressBar();
    ZBProgress1 = new TZBProgress(this);
    ZBProgress1->setObjectName(QStringLiteral("ZBProgress1"));
    ZBProgress1->setGeometry(gauge->geometry());
    ZBProgress1->setPosition(0);
    gauge->hide();
}

TRestoreDosyaF::~TRestoreDosyaF() {
    if (m_engine) {
        QObject::disconnect(m_engine, nullptr, this, nullptr);
        delete m_engine; // cancels and waits for a running restore
        m_engine = nullptr;
    }
    // A popup destroyed without closing (the program ends) still gives its flag back.
    if (!m_closed)
        DosyaGeriYukleniyor = false;
}

void TRestoreDosyaF::RestoreAyarla() {
    HedefDizin = BackSlash(HedefDizin);
    m_plan.reset();
    KlasorSayisi = DosyaSayisi = Kapasite = 0;
    if (ZipGeriYukleme) {
        KlasorSayisi = 1;
        const ZipArchiveSummary summary = readZipSummary(ZipDosyasi);
        if (summary.readable) {
            DosyaSayisi = double(summary.entries);
            Kapasite = double(summary.size);
        }
        // The archive is named even when it cannot be read: the user must see what is restored.
        setText(*this, "LabelKYDIZIN", ZipDosyasi);
    } else {
        m_plan = std::make_unique<FolderRestorePlan>(
            FolderRestorePlan::prepare({KaynakDizin, HedefDizin, Maske, AltDizin, UzerineYaz}));
        KlasorSayisi = m_plan->listing.klasorSayisi;
        DosyaSayisi = m_plan->listing.dosyaSayisi;
        Kapasite = m_plan->listing.toplamBoyut;
        setText(*this, "LabelKYDIZIN", KaynakDizin);
    }
    setText(*this, "LabelHDDIZIN", HedefDizin);
    setText(*this, "LabelKLASOR", plainNumber(KlasorSayisi));
    setText(*this, "LabelDOSYA", plainNumber(DosyaSayisi));
    setText(*this, "LabelKAPASITE", restoreMegabytes(Kapasite));
    setText(*this, "LabelSURE", QStringLiteral(" "));
    slideIn();
}

QStringList TRestoreDosyaF::KaynakListe() const {
    return m_plan ? m_plan->listing.kaynakListesi() : QStringList();
}

QStringList TRestoreDosyaF::HedefListe() const {
    return m_plan ? m_plan->listing.hedefListesi() : QStringList();
}

QString TRestoreDosyaF::modulText() const {
    return tr_(QStringLiteral("Geri Yükleme")) +
           tr_(ZipGeriYukleme ? QStringLiteral("(ZIP)") : QStringLiteral("Dosya"));
}

void TRestoreDosyaF::Yedekle() {
    if (m_started)
        return;
    m_started = true;
    beginWork();
    TimerSURE->start();
    if (ZipGeriYukleme) {
        m_engine = new ZipRestoreEngine({ZipDosyasi, HedefDizin, ZipSifre, UzerineYaz}, this);
        // The bar shows no progress while an archive is extracted, only its end statement.
    } else {
        if (!m_plan)
            m_plan = std::make_unique<FolderRestorePlan>(
                FolderRestorePlan::prepare({KaynakDizin, HedefDizin, Maske, AltDizin, UzerineYaz}));
        const qsizetype files = m_plan->listing.size();
        if (files > 0) {
            ZBProgress1->setPosition(0);
            ZBProgress1->setMax(double(files - 1));
            repaint();
        }
        m_engine = new FolderRestoreEngine(*m_plan, this);
        connect(m_engine, &FileRestoreEngine::progress, this,
                [this](int done, int) { ZBProgress1->setPosition(double(done)); });
    }
    connect(m_engine, &FileRestoreEngine::finished, this, &TRestoreDosyaF::workDone);
    m_engine->start();
}

void TRestoreDosyaF::workDone(const FileRestoreResult &result) {
    if (m_ended)
        return;
    m_ended = true;
    m_result = result;
    TimerSURE->stop();
    if (result.logged())
        writeRestoreLog(Services, modulText(), ZipGeriYukleme ? ZipDosyasi : KaynakDizin, HedefDizin,
                        result.statusText(kTranslate));
    // The bar's work is done: it shows the end statement alone, without a percentage.
    ZBProgress1->setShowPosition(false);
    ZBProgress1->OnProgressChangeText = [](TZBProgress *bar, QString &text) { text = bar->Statement(); };
    ZBProgress1->setPosition(0);
    switch (result.outcome) {
    case FileRestoreOutcome::Success:
    case FileRestoreOutcome::NothingToRestore:
        ZBProgress1->setStatement(tr_(QStringLiteral("Geri yükleme işlemi tamamlandı.")));
        break;
    case FileRestoreOutcome::TargetExists:
        ZBProgress1->setStatement(tr_(restorestatus::kHedefMevcut));
        break;
    case FileRestoreOutcome::Failed:
    case FileRestoreOutcome::Cancelled:
        ZBProgress1->hide();
        showCompletion(statusLines(result.statusText(kTranslate), tr_(status::kBasarisiz)));
        break;
    }
    workFinished();
    emit restoreFinished(result);
}

void TRestoreDosyaF::closeEvent(QCloseEvent *event) {
    if (m_started && !m_ended) {
        m_ended = true; // a result that still arrives is ignored
        TimerSURE->stop();
        writeRestoreLog(Services, modulText(), ZipGeriYukleme ? ZipDosyasi : KaynakDizin, HedefDizin,
                        cutShortStatus());
    }
    DosyaGeriYukleniyor = false;
    m_closed = true;
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// TRestoreFBF

PopupFrame::Style TRestoreFBF::restoreStyle() {
    return {bgrColor(0xFFFAF4), bgrColor(0xFFA042), Family::Database, true, false};
}

TRestoreFBF::TRestoreFBF(QWidget *parent) : PopupFrame(restoreStyle(), parent) {
    setObjectName(QStringLiteral("RestoreFBF"));
    setWindowTitle(kProgramTitle);
    FBGeriYukleniyor = true;
    showTitle(*this, QStringLiteral("Manuel Geri Yükleme"));
    setText(*this, "Label3", tr_(QStringLiteral("Hedef Dosya")));
    // This popup names its target a file.
    if (QLabel *l = label(QStringLiteral("LabelHDDIZIN")))
        l->setObjectName(QStringLiteral("LabelHDDOSYA"));
    if (QLabel *done = label(QStringLiteral("LabelTAMAM")))
        done->setText(tr_(QStringLiteral("Geri Yükleme İşlemi Tamamlandı...")));
}

TRestoreFBF::~TRestoreFBF() {
    if (IBRestore) {
        QObject::disconnect(IBRestore, nullptr, this, nullptr);
        delete IBRestore; // cancels and waits for a running restore
        IBRestore = nullptr;
    }
    if (!m_closed)
        FBGeriYukleniyor = false;
}

void TRestoreFBF::RestoreAyarla() {
    setText(*this, "LabelKYDOSYA", KaynakDosya);
    setText(*this, "LabelHDDOSYA", HedefDosya);
    setText(*this, "LabelKAPASITE", KapasiteMetni(double(DosyaBoyutu(KaynakDosya))));
    setText(*this, "LabelSURE", QStringLiteral(" "));
    slideIn();
}

void TRestoreFBF::Yedekle() {
    if (m_started)
        return;
    m_started = true;
    beginWork();
    if (QProgressBar *animation = progressBar())
        animation->setRange(0, 0);
    TimerSURE->start();
    FirebirdRestoreJob job;
    job.kaynakDosya = KaynakDosya;
    job.hedefDosya = HedefDosya;
    job.kullaniciAdi = KullaniciAdi;
    job.kullaniciSifre = KullaniciSifre;
    job.server = Server;
    job.replace = UzerineYaz;
    job.verbose = false;
    IBRestore = new FirebirdRestore(job, this);
    connect(IBRestore, &FirebirdRestore::finished, this, [this] { workDone(); });
    IBRestore->start();
}

void TRestoreFBF::workDone() {
    if (m_ended)
        return;
    m_ended = true;
    const FirebirdRestoreResult &result = IBRestore->result();
    m_ok = result.ok();
    m_status = result.logEntry().statusText(kTranslate);
    writeRestoreLog(Services, tr_(QStringLiteral("Firebird Geri Yükleme")), KaynakDosya, HedefDosya,
                    m_status);

    QString shown = tr_(QStringLiteral("Geri Yükleme İşlemi Tamamlandı..."));
    if (!m_ok) // why, in the program's language, then the server's whole message, below the status
        shown =
            tr_(fbstatus::kBasarisiz) + u'\n' + result.logEntry().why().translatedText(kTranslate).trimmed();
    TimerSURE->stop();
    QProgressBar *animation = progressBar();
    animation->setRange(0, 1);
    animation->setValue(0);
    showCompletion(shown);
    workFinished();
    emit restoreFinished(m_ok, m_status);
}

void TRestoreFBF::closeEvent(QCloseEvent *event) {
    if (m_started && !m_ended) {
        m_ended = true; // a result that still arrives is ignored
        m_status = cutShortStatus();
        TimerSURE->stop();
        writeRestoreLog(Services, tr_(QStringLiteral("Firebird Geri Yükleme")), KaynakDosya, HedefDosya,
                        m_status);
    }
    FBGeriYukleniyor = false;
    m_closed = true;
    event->accept();
}

} // namespace zb::backup
