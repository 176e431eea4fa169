/*
 * Wraps the widget-free RunQueue for the main form. The constructor builds the log book and the
 * queue, and hands the queue the job tables and a clock that defers to this object's clock. It
 * then connects the queue's signals to the globals YedekSaati and OtoYedekCalisiyor, to a popup
 * per started run, and to a busy message when a scan is refused. The start routines forward to the
 * queue and turn a Busy outcome into a message plus a SilentAbort.
 */
#include "Scheduler.h"

#include "Globals.h"
#include "RunLogBook.h"
#include "RunQueue.h"
#include "RunnerPopup.h"
#include "SilentAbort.h"
#include "ZbGenel.h"

namespace zb::backup {

Scheduler::Scheduler(QObject *parent, std::function<TMemTable *(JobKind)> tables, Translator translator)
    : QObject(parent), clock([] { return QDateTime::currentDateTime(); }) {
    setObjectName(QStringLiteral("Scheduler"));
    m_log = new RunLogBook(this);
    m_queue = new RunQueue(std::move(translator), this);
    m_queue->setLogBook(m_log);
    // Scheduler::clock is read at every call, so a clock installed after construction, as tests
    // do, takes effect; an empty clock falls back to the current time.
    m_queue->clock = [this] { return clock ? clock() : QDateTime::currentDateTime(); };
    m_queue->tables = std::move(tables);

    // Only the time of day is kept in YedekSaati; the stamp's date is dropped.
    connect(m_queue, &RunQueue::stampChanged, this,
            [](const QDateTime &stamp) { YedekSaati = stamp.time(); });
    connect(m_queue, &RunQueue::scanningChanged, this, [](bool scanning) { OtoYedekCalisiyor = scanning; });
    connect(m_queue, &RunQueue::runStarted, this, &Scheduler::showRun);
    connect(m_queue, &RunQueue::scanRefused, this, [this] {
        // The scan ends here; the user hears why, as at a refused manual start.
        if (GenelCmp)
            GenelCmp->MesajBilgi(busyText(), 1);
    });
}

Scheduler::~Scheduler() = default;

QString Scheduler::busyText() const {
    const Translator &tr = m_queue->translator();
    return translated(tr, QStringLiteral("Şu an yedekleme yapılıyor.")) + QStringLiteral("\r\n") +
           translated(tr, QStringLiteral("Daha sonra yeniden deneyiniz."));
}

void Scheduler::setRunnerFactory(JobKind kind, RunnerFactory factory) {
    m_queue->setRunnerFactory(kind, std::move(factory));
}

bool Scheduler::hasRunner(JobKind kind) const {
    return m_queue->hasRunner(kind);
}

void Scheduler::stop() {
    m_queue->stop();
}

void Scheduler::resume() {
    m_queue->resume();
}

bool Scheduler::stopping() const {
    return m_queue->stopping();
}

QDateTime Scheduler::stamp() const {
    return m_queue->stamp();
}

void Scheduler::TimerOTOTimer() {
    m_queue->tick();
}

void Scheduler::TabloTara(JobKind kind) {
    m_queue->scan({kind});
}

// The popup is stored in its kind's global before runStarted is emitted, so receivers already find
// it there. YedekAyarla runs last, after every listener has seen the popup.
void Scheduler::showRun(BackupRun *run) {
    QPointer<QWidget> &global = RunnerPopup::globalFor(run->context().kind());
    RunnerPopup *popup = createRunnerPopup(run);
    global = popup;
    emit runStarted(run->context().kind(), run->context().jobName(), popup);
    popup->YedekAyarla();
}

void Scheduler::YedekBaslat(JobKind kind, const QString &name, bool Manuel, bool Bekle) {
    // Only Busy is handled here; any other outcome, such as a name not in the table, returns
    // normally. The SilentAbort ends the calling handler after the message has been shown.
    if (m_queue->start(kind, name, Manuel, Bekle) == RunQueue::StartOutcome::Busy) {
        if (GenelCmp)
            GenelCmp->MesajBilgiExit(true, busyText(), 1);
        throw SilentAbort();
    }
}

void Scheduler::DosyaYedekBaslat(const QString &name, bool Manuel, bool Bekle) {
    YedekBaslat(JobKind::Folder, name, Manuel, Bekle);
}
void Scheduler::FBYedekBaslat(const QString &name, bool Manuel, bool Bekle) {
    YedekBaslat(JobKind::Firebird, name, Manuel, Bekle);
}
void Scheduler::MSYedekBaslat(const QString &name, bool Manuel, bool Bekle) {
    YedekBaslat(JobKind::MSSQL, name, Manuel, Bekle);
}

} // namespace zb::backup
