#include "RunnerPopup.h"

#include "EngineSupport.h"
#include "Globals.h"
#include "SilentAbort.h"

#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace zb::backup {

RunnerPopup::Style RunnerPopup::styleFor(JobKind kind) {
    switch (kind) {
    case JobKind::Folder:
        return {bgrColor(0xF0FFFF), bgrColor(0x93FFFF), Family::Folder, false, false};
    case JobKind::Firebird:
        return {bgrColor(0xF0F0FF), bgrColor(0x7979FF), Family::Database, true, false};
    case JobKind::MSSQL:
        return {bgrColor(0xFFAAAA), bgrColor(0xFFFFFF), Family::DatabaseNoAnimation, true, true};
    }
    return {};
}

QPointer<QWidget> &RunnerPopup::globalFor(JobKind kind) {
    switch (kind) {
    case JobKind::Firebird:
        return OtoYedekFBF;
    case JobKind::MSSQL:
        return OtoYedekMSF;
    case JobKind::Folder:
        break;
    }
    return OtoYedekDosyaF;
}

RunnerPopup::RunnerPopup(const RunContext &context, std::unique_ptr<BackupRunner> runner, QWidget *parent)
    : PopupFrame(styleFor(context.kind), parent), m_context(context) {
    switch (context.kind) {
    case JobKind::Folder:
        setObjectName(QStringLiteral("OtoYedekDosyaF"));
        break;
    case JobKind::Firebird:
        setObjectName(QStringLiteral("OtoYedekFBF"));
        break;
    case JobKind::MSSQL:
        setObjectName(QStringLiteral("OtoYedekMSF"));
        break;
    }
    setWindowTitle(kProgramTitle);
    if (!runner)
        return;
    m_runner = runner.release();
    m_runner->setParent(this);
    connect(m_runner, &BackupRunner::progress, this, [this](int value, int maximum) {
        QProgressBar *bar = progressBar();
        if (maximum > 0) {
            bar->setRange(0, maximum);
            bar->setValue(qBound(0, value, maximum));
        }
    });
    connect(m_runner, &BackupRunner::labelText, this,
            [this](const QString &name, const QString &text) { setLabelText(name, text); });
    connect(m_runner, &BackupRunner::finished, this, &RunnerPopup::runFinished);
    // A runner that goes away without a result must not leave its popup open for ever.
    connect(m_runner, &QObject::destroyed, this, [this] {
        if (m_started)
            failRun(noResultText());
    });
}

QString RunnerPopup::noResultText() const {
    const QString text = QStringLiteral("Yedekleme sonuçlanmadan sona erdi.");
    return m_context.tr ? m_context.tr(text) : text;
}

RunnerPopup::~RunnerPopup() {
    if (m_runner) {
        QObject::disconnect(m_runner, nullptr, this, nullptr);
        delete m_runner;
    }
}

void RunnerPopup::YedekAyarla() {
    ManuelYedekleme = m_context.manual;
    MemT = m_context.table;
    auto set = [this](const char *name, const QString &text) { setLabelText(QLatin1String(name), text); };
    set("LabelYEDEK", m_context.jobName);
    if (m_context.kind == JobKind::Folder)
        set("LabelKYDIZIN", m_context.field(QStringLiteral("KAYNAK_DIZIN")));
    else
        set("LabelKYDOSYA", m_context.field(QStringLiteral("KAYNAK_DOSYA")));
    set("LabelHDDIZIN", m_context.field(QStringLiteral("HEDEF_DIZIN")));
    set("LabelKAPASITE", QStringLiteral(" "));
    set("LabelSURE", QStringLiteral(" "));
    slideIn();
}

void RunnerPopup::Yedekle() {
    OtoYedekle();
}

void RunnerPopup::OtoYedekle() {
    beginWork();
    TimerSURE->start();
    m_started = true;
    if (!m_runner) {
        const QString notHere = QStringLiteral("Bu yedekleme türü bu sürümde henüz yok.");
        failRun(m_context.tr ? m_context.tr(notHere) : notHere);
        return;
    }
    try {
        m_runner->start();
    } catch (const SilentAbort &) {
        // The runner has already told the user; the run simply ends.
        runFinished(false, {}, {});
    } catch (const std::exception &e) {
        failRun(QString::fromUtf8(e.what()));
    } catch (...) {
        failRun(QStringLiteral("?"));
    }
}

void RunnerPopup::runFinished(bool ok, const QString &statusText, const QString &targetPath) {
    if (m_ended)
        return;
    m_ended = true;
    BackupComplete = ok;
    TimerSURE->stop();
    if (!targetPath.isEmpty())
        setLabelText(QStringLiteral("LabelHDDIZIN"), targetPath);
    const auto tr = [this](const QString &text) { return m_context.tr ? m_context.tr(text) : text; };
    if (ok && style().family != Family::Folder) {
        const QString done = QStringLiteral("Yedekleme İşlemi Tamamlandı.");
        showCompletion(!statusText.isEmpty() ? statusText : tr(done));
    } else if (!statusText.isEmpty()) {
        // A failure reads "Başarısız." and below it the reason, whether the runner's text already
        // begins with the status (the folder runner) or is the server's bare message.
        const QString failed = tr(status::kBasarisiz);
        QString shown = statusText;
        if (!ok && !shown.startsWith(failed) && shown != tr(status::kHedefMevcut))
            shown = failed + shown;
        showCompletion(statusLines(shown, failed));
    }
    workFinished();
}

void RunnerPopup::failRun(const QString &reason) {
    if (m_ended)
        return;
    logFailure(reason);
    runFinished(false, reason, {});
}

void RunnerPopup::logFailure(const QString &reason) {
    if (!m_context.log)
        return;
    const bool folder = m_context.kind == JobKind::Folder;
    const bool zip = folder && m_context.job.value(QStringLiteral("ZIP_YEDEKLE")).toBool();
    const QString source =
        m_context.field(folder ? QStringLiteral("KAYNAK_DIZIN") : QStringLiteral("KAYNAK_DOSYA"));
    const QString failed = QStringLiteral("Başarısız.");
    m_context.log(m_context.modulText(zip), source, m_context.field(QStringLiteral("HEDEF_DIZIN")),
                  (m_context.tr ? m_context.tr(failed) : failed) + reason);
}

void RunnerPopup::closeEvent(QCloseEvent *event) {
    if (m_started && !m_ended) {
        // Closed while its run still works (the program is ending): the run goes with the popup,
        // and the log says that it brought no result; a result that still arrives is ignored.
        m_ended = true;
        TimerSURE->stop();
        logFailure(noResultText());
    }
    if (BackupComplete && MemT) {
        const QDateTime when = m_context.clock ? m_context.clock() : QDateTime::currentDateTime();
        try {
            if (!storeLastRun(*MemT, m_context.jobName, when, jobFilePath(m_context.kind)))
                qWarning().noquote() << "The job" << m_context.jobName
                                     << "was removed during its run; its last run is not stored.";
        } catch (const std::exception &e) {
            const QString text = QStringLiteral("Yedekleme zamanı iş dosyasına yazılamadı: ");
            logFailure((m_context.tr ? m_context.tr(text) : text) + QString::fromUtf8(e.what()));
        }
    }
    QPointer<QWidget> &global = globalFor(m_context.kind);
    if (global == this)
        global = nullptr;
    event->accept();
}

RunnerPopup *createRunnerPopup(const RunContext &context, std::unique_ptr<BackupRunner> runner) {
    switch (context.kind) {
    case JobKind::Firebird:
        return new TOtoYedekFBF(context, std::move(runner));
    case JobKind::MSSQL:
        return new TOtoYedekMSF(context, std::move(runner));
    case JobKind::Folder:
        break;
    }
    return new TOtoYedekDosyaF(context, std::move(runner));
}

} // namespace zb::backup
