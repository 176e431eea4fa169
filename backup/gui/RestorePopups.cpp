#include "RestorePopups.h"

#include "BackupStamp.h"
#include "EngineRunners.h"
#include "Globals.h"
#include "RunQueue.h"
#include "Scheduler.h"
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

// A restore runs with the program's clock, the one the run queue dates its runs by, and writes its
// line through the program's log book, which the main form's log copies follow; a popup without
// the program's services uses the system clock and writes the log file alone.
RunContext restoreContext(const WindowServices *services) {
    RunContext context;
    context.tr = kTranslate;
    QPointer<RunQueue> queue(services && services->scheduler() ? services->scheduler()->queue() : nullptr);
    context.clock = [queue] { return queue && queue->clock ? queue->clock() : QDateTime::currentDateTime(); };
    return context;
}

RunLogBook *logBookOf(const WindowServices *services) {
    return services && services->scheduler() ? services->scheduler()->logBook() : nullptr;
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
    ZBProgress1->setGeometry(gauge->x(), gauge->y(), 225, 23);
    QFont barFont(QStringLiteral("MS Sans Serif"));
    barFont.setPixelSize(11);
    barFont.setBold(true);
    ZBProgress1->setFont(barFont);
    ZBProgress1->setPosition(0);
    gauge->hide();
}

TRestoreDosyaF::~TRestoreDosyaF() {
    if (m_run) {
        QObject::disconnect(m_run, nullptr, this, nullptr);
        delete m_run.data(); // cancels and waits for a running restore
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
        m_plan = std::make_shared<const FolderRestorePlan>(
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

void TRestoreDosyaF::Yedekle() {
    if (m_started)
        return;
    m_started = true;
    beginWork();
    TimerSURE->start();
    const RunContext context = restoreContext(Services);
    std::unique_ptr<WorkerRunner> runner;
    if (ZipGeriYukleme) {
        runner = makeRestoreRunner(ZipRestoreJob{ZipDosyasi, HedefDizin, ZipSifre, UzerineYaz}, context);
        // The bar shows no progress while an archive is extracted, only its end statement.
    } else {
        if (!m_plan)
            m_plan = std::make_shared<const FolderRestorePlan>(
                FolderRestorePlan::prepare({KaynakDizin, HedefDizin, Maske, AltDizin, UzerineYaz}));
        const qsizetype files = m_plan->listing.size();
        if (files > 0) {
            ZBProgress1->setPosition(0);
            ZBProgress1->setMax(double(files - 1));
            repaint();
        }
        runner = makeRestoreRunner(m_plan, context);
    }
    m_run = new RestoreRun(ZipGeriYukleme ? RestoreKind::Zip : RestoreKind::Folder, std::move(runner),
                           logBookOf(Services), this);
    if (!ZipGeriYukleme)
        connect(m_run, &RestoreRun::progress, this,
                [this](int done, int) { ZBProgress1->setPosition(double(done)); });
    connect(m_run, &RestoreRun::finished, this, &TRestoreDosyaF::workDone);
    m_run->begin();
}

void TRestoreDosyaF::workDone(const RunResult &result) {
    if (m_ended)
        return;
    m_ended = true;
    m_result = result;
    TimerSURE->stop();
    // The bar's work is done: it shows the end statement alone, without a percentage.
    ZBProgress1->setShowPosition(false);
    ZBProgress1->OnProgressChangeText = [](TZBProgress *bar, QString &text) { text = bar->Statement(); };
    ZBProgress1->setPosition(0);
    if (result.status == status::kBasarisiz) {
        // A failure and why, on lines of their own, in place of the bar.
        ZBProgress1->hide();
        showCompletion(result.popupText(kTranslate));
    } else {
        ZBProgress1->setStatement(tr_(result.status));
    }
    workFinished();
    emit restoreFinished(result);
}

void TRestoreDosyaF::closeEvent(QCloseEvent *event) {
    if (m_started && !m_ended) {
        m_ended = true; // a result that still arrives is ignored
        TimerSURE->stop();
    }
    // A restore still at work ends with its popup; its run logs that.
    if (m_run) {
        QObject::disconnect(m_run, nullptr, this, nullptr);
        m_run->acknowledgeClose();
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
        delete IBRestore.data(); // cancels and waits for a running restore
    }
    if (!m_closed)
        FBGeriYukleniyor = false;
}

void TRestoreFBF::RestoreAyarla() {
    setText(*this, "LabelKYDOSYA", KaynakDosya);
    setText(*this, "LabelHDDOSYA", HedefDosya);
    // In megabytes as the folder restore's popup shows its amount.
    setText(*this, "LabelKAPASITE", restoreMegabytes(double(DosyaBoyutu(KaynakDosya))));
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
    IBRestore = new RestoreRun(RestoreKind::Firebird, makeRestoreRunner(job, restoreContext(Services)),
                               logBookOf(Services), this);
    connect(IBRestore, &RestoreRun::finished, this, &TRestoreFBF::workDone);
    IBRestore->begin();
}

void TRestoreFBF::workDone(const RunResult &result) {
    if (m_ended)
        return;
    m_ended = true;
    m_result = result;
    TimerSURE->stop();
    QProgressBar *animation = progressBar();
    animation->setRange(0, 1);
    animation->setValue(0);
    // "Geri Yükleme İşlemi Tamamlandı...", or the failure and why in the program's language, then
    // the server's whole message, below the status.
    showCompletion(result.popupText(kTranslate));
    workFinished();
    emit restoreFinished(result);
}

void TRestoreFBF::closeEvent(QCloseEvent *event) {
    if (m_started && !m_ended) {
        m_ended = true; // a result that still arrives is ignored
        TimerSURE->stop();
    }
    // A restore still at work ends with its popup; its run logs that.
    if (IBRestore) {
        QObject::disconnect(IBRestore, nullptr, this, nullptr);
        IBRestore->acknowledgeClose();
    }
    FBGeriYukleniyor = false;
    m_closed = true;
    event->accept();
}

} // namespace zb::backup
