/*
 * Builds and drives the popup that shows one queued backup run. The constructor picks colours and
 * an object name from the run's kind, adopts a run that has no parent, and routes the run's
 * progress, target, listing, received-bytes and finished signals to the frame's gauge and labels.
 * YedekAyarla fills the job's labels and slides the popup in; Yedekle, the frame's start step,
 * starts the timer and begins the run. runFinished records BackupComplete and shows the result
 * once; closing or destroying the popup disconnects from the run, tells it the window went, and
 * empties the kind's global if it still holds this popup.
 */
#include "RunnerPopup.h"

#include "Globals.h"
#include "SilentAbort.h"

#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>

namespace zb::backup {

// Each kind gets its own background and border colours and icon family; Folder sets neither
// trailing flag, Firebird the first, MS SQL both.
RunnerPopup::Style RunnerPopup::styleFor(JobKind kind) {
    switch (kind) {
    case JobKind::Folder:
        return {bgrColor(0xF0FFFF), bgrColor(0x93FFFF), Family::Folder, false, false};
    case JobKind::Firebird:
        return {bgrColor(0xF0F0FF), bgrColor(0x7979FF), Family::Database, true, false};
    case JobKind::MSSQL:
        return {bgrColor(0xFFAAAA), bgrColor(0xFFFFFF), Family::DatabaseNoAnimation, true, true};
    }
    // Reached only for a value outside the three kinds, which gets a default-built style.
    return {};
}

// A reference is returned so the caller can clear the global itself; Folder and any unlisted value
// both land on OtoYedekDosyaF.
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

namespace {
// Megabytes as the folder popup shows the listing's size: thousands grouped, at most two decimals.
QString megabytes(double bytes) {
    // The Turkish locale groups thousands with "." and uses "," as the decimal point; e.g. 1572864
    // bytes give "1,50", the loop trims to "1,5 MB", and 2097152 bytes go "2,00" to "2," to "2
    // MB".
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QString text = turkish.toString(bytes / 1024.0 / 1024.0, 'f', 2);
    const QChar point = turkish.decimalPoint().at(0);
    while (text.endsWith(u'0') && text.contains(point))
        text.chop(1);
    if (text.endsWith(point))
        text.chop(1);
    return text + QStringLiteral(" MB");
}
} // namespace

RunnerPopup::RunnerPopup(BackupRun *run, QWidget *parent)
    : PopupFrame(styleFor(run->context().kind()), parent), m_context(run->context()), m_run(run) {
    switch (m_context.kind()) {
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
    // Only a parentless run is adopted, so a run owned elsewhere stays there; an adopted one is
    // deleted along with the popup.
    if (!run->parent())
        run->setParent(this);
    run->attachView();
    connect(run, &BackupRun::progress, this, [this](int value, int maximum) {
        QProgressBar *bar = progressBar();
        // A maximum of zero or less leaves the gauge as it was; otherwise the value is clamped, so
        // 120 of 100 shows as 100.
        if (maximum > 0) {
            bar->setRange(0, maximum);
            bar->setValue(qBound(0, value, maximum));
        }
    });
    connect(run, &BackupRun::targetChanged, this,
            [this](const QString &path) { setLabelText(QStringLiteral("LabelHDDIZIN"), path); });
    connect(run, &BackupRun::listed, this, [this](double folders, double files, double bytes) {
        // The counts arrive as doubles and are shown truncated to whole numbers.
        setLabelText(QStringLiteral("LabelKLASOR"), QString::number(qint64(folders)));
        setLabelText(QStringLiteral("LabelDOSYA"), QString::number(qint64(files)));
        setLabelText(QStringLiteral("LabelKAPASITE"), megabytes(bytes));
    });
    // "Kapasite" shows what has arrived of the backup file so far; its last figure is the size.
    connect(run, &BackupRun::received, this, [this](qint64 bytes) {
        setLabelText(QStringLiteral("LabelKAPASITE"), KapasiteMetni(double(bytes)));
    });
    connect(run, &BackupRun::finished, this, &RunnerPopup::runFinished);
}

RunnerPopup::~RunnerPopup() {
    // Deleted without a close (the program is going): the run still learns that its window went.
    if (m_run) {
        disconnect(m_run, nullptr, this, nullptr);
        m_run->acknowledgeClose();
    }
    // Only a global still pointing at this popup is cleared; one that already holds another popup
    // is left as it is.
    QPointer<QWidget> &global = globalFor(m_context.kind());
    if (global == this)
        global = nullptr;
}

void RunnerPopup::YedekAyarla() {
    ManuelYedekleme = m_context.manual;
    MemT = m_context.table;
    // Folder jobs put their source under the folder label, the database kinds under the file
    // label.
    auto set = [this](const char *name, const QString &text) { setLabelText(QLatin1String(name), text); };
    set("LabelYEDEK", m_context.jobName());
    set(m_context.kind() == JobKind::Folder ? "LabelKYDIZIN" : "LabelKYDOSYA", m_context.job.source());
    set("LabelHDDIZIN", m_context.job.targetFolder());
    set("LabelKAPASITE", QStringLiteral(" "));
    set("LabelSURE", QStringLiteral(" "));
    // Nothing starts here; the run begins in Yedekle once the frame has opened.
    slideIn();
}

void RunnerPopup::Yedekle() {
    OtoYedekle();
}

void RunnerPopup::OtoYedekle() {
    beginWork();
    TimerSURE->start();
    if (m_run)
        m_run->begin();
}

void RunnerPopup::runFinished(const RunResult &result) {
    // After a close or an earlier result has set m_ended, a further result changes nothing.
    if (m_ended)
        return;
    m_ended = true;
    // BackupComplete mirrors whether the result says a backup was made.
    BackupComplete = result.made();
    TimerSURE->stop();
    // An empty targetPath keeps the last path that targetChanged put in the label.
    if (!result.targetPath.isEmpty())
        setLabelText(QStringLiteral("LabelHDDIZIN"), result.targetPath);
    // What the result says, worded here: its status and, below it, why.
    const QString text = result.popupText(m_context.tr);
    // An empty text leaves the frame's completion area untouched.
    if (!text.isEmpty())
        showCompletion(text);
    workFinished();
}

void RunnerPopup::closeEvent(QCloseEvent *event) {
    // Closing before a result marks the run ended and stops the timer, so a result arriving later
    // is ignored.
    if (!m_ended) {
        m_ended = true;
        TimerSURE->stop();
    }
    QPointer<QWidget> &global = globalFor(m_context.kind());
    if (global == this)
        global = nullptr;
    // Disconnecting before acknowledgeClose keeps any signal the run sends from then on away from
    // this closing popup.
    if (m_run) {
        disconnect(m_run, nullptr, this, nullptr);
        m_run->acknowledgeClose();
    }
    event->accept();
}

// Any kind other than Firebird and MSSQL gets the folder popup, matching globalFor's choice.
RunnerPopup *createRunnerPopup(BackupRun *run) {
    switch (run->context().kind()) {
    case JobKind::Firebird:
        return new TOtoYedekFBF(run);
    case JobKind::MSSQL:
        return new TOtoYedekMSF(run);
    case JobKind::Folder:
        break;
    }
    return new TOtoYedekDosyaF(run);
}

} // namespace zb::backup
