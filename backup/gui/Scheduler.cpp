#include "Scheduler.h"

#include "AnaForm.h"
#include "BackupStamp.h"
#include "Globals.h"
#include "LanguageSearch.h"
#include "RunLog.h"
#include "RunnerPopup.h"
#include "Schedule.h"
#include "SilentAbort.h"
#include "ZbGenel.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QSet>

#include <stdexcept>

namespace zb::backup {
namespace {
const QString kYedekAdi = QStringLiteral("YEDEK_ADI");

// Stands in for a runner whose factory failed, so that the failure is logged by the popup like any
// other error of a run.
class FailedRunner : public BackupRunner {
public:
    FailedRunner(const RunContext &context, QString error)
        : BackupRunner(context), m_error(std::move(error)) {}
    void start() override { throw std::runtime_error(m_error.toStdString()); }

private:
    QString m_error;
};

QString translate(const QString &text) {
    return GenelCmp ? GenelCmp->_(text) : text;
}
} // namespace

Scheduler::Scheduler(TAnaFormF *form)
    : QObject(form), clock([] { return QDateTime::currentDateTime(); }), m_form(form) {
    setObjectName(QStringLiteral("Scheduler"));
}

Scheduler::~Scheduler() = default;

void Scheduler::setRunnerFactory(JobKind kind, RunnerFactory factory) {
    if (factory)
        m_factories[kind] = std::move(factory);
    else
        m_factories.erase(kind);
}

bool Scheduler::hasRunner(JobKind kind) const {
    return m_factories.count(kind) != 0;
}

QDateTime Scheduler::now() const {
    return clock ? clock() : QDateTime::currentDateTime();
}

QString Scheduler::tr(const QString &text) const {
    return translate(text);
}

void Scheduler::refreshTodayAndStamp(const QDateTime &reading) {
    // Date and time from the same reading, so that a tick just after midnight cannot pair
    // yesterday's time with today's date.
    if (m_form)
        m_form->RxDateEdit1 = reading.date();
    m_stamp = reading.addSecs(-5);
    YedekSaati = m_stamp.time();
}

void Scheduler::TimerOTOTimer() {
    refreshTodayAndStamp(now());
    if (m_stopping || OtoYedekCalisiyor || OtoYedekDosyaF || OtoYedekFBF || OtoYedekMSF)
        return;
    OtoYedekCalisiyor = true;
    struct ScanFlag {
        ~ScanFlag() { OtoYedekCalisiyor = false; }
    } flag;
    runGuarded(
        [this] {
            TabloTara(JobKind::Folder);
            TabloTara(JobKind::Firebird);
            TabloTara(JobKind::MSSQL);
        },
        [](const QString &error) {
            qWarning().noquote() << "The scheduled scan ended by an error:" << error;
        });
}

void Scheduler::TabloTara(JobKind kind) {
    if (!m_form)
        return;
    TMemTable *table = m_form->table(kind);
    if (!table || !table->active())
        return;
    // Each job is looked at once per scan, even when a reload moves the records around while a run
    // waits; without this a reload could make a failed job run again within the same scan.
    QSet<QString> seen;
    table->first();
    while (m_form && !m_stopping && !table->eof()) {
        const TField *nameField = table->findField(kYedekAdi);
        const QString name = nameField ? nameField->asString() : QString();
        if (seen.contains(name)) {
            table->next();
            continue;
        }
        seen.insert(name);
        const QDateTime reading = now();
        if (isDue(scheduleOf(*table), reading.date(), reading.time()) && !YedekCalistir(kind)) {
            // The job is gone: go over the table again; the jobs already seen are skipped.
            table->first();
            continue;
        }
        table->next();
    }
}

bool Scheduler::YedekCalistir(JobKind kind) {
    TMemTable *table = m_form->table(kind);
    const QString name = table->fieldByName(kYedekAdi)->asString();
    YedekBaslat(kind, name, false, true);
    return m_form && table->locate(kYedekAdi, name);
}

RunContext Scheduler::makeContext(JobKind kind, const QString &name, bool manual) {
    TMemTable *table = m_form->table(kind);
    RunContext ctx;
    ctx.kind = kind;
    ctx.jobName = name;
    ctx.manual = manual;
    ctx.table = table;
    for (int i = 0; i < table->fieldCount(); ++i) {
        const TField *f = table->field(i);
        ctx.job.insert(f->fieldName(), f->value());
    }
    // Stored names that clash (reported at start) must not cost one job the other's backups.
    const auto cleanTarget = [](const QString &folder) {
        return folder.trimmed().isEmpty() ? QString() : QDir::cleanPath(folder);
    };
    const QString key = runFolderKey(name);
    const QString target = cleanTarget(ctx.field(QStringLiteral("HEDEF_DIZIN")));
    for (JobKind other : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL}) {
        const TMemTable *t = m_form->table(other);
        const TField *n = t ? t->findField(kYedekAdi) : nullptr;
        const TField *h = t ? t->findField(QStringLiteral("HEDEF_DIZIN")) : nullptr;
        if (!n || !h || !t->active())
            continue;
        for (int row = 0; row < t->recordCount(); ++row) {
            if (t == table && row == table->recNo() - 1)
                continue; // the job itself
            const QString otherName = t->storedValue(row, n->index()).toString();
            if (runFolderKey(otherName) == key &&
                cleanTarget(t->storedValue(row, h->index()).toString()) == target)
                ctx.sharedBy << otherName;
        }
    }
    ctx.stamp = m_stamp;
    QPointer<Scheduler> self(this);
    ctx.clock = [self] { return self ? self->now() : QDateTime::currentDateTime(); };
    ctx.tr = translate;
    QPointer<TAnaFormF> form(m_form);
    ctx.log = [form, name, clock = ctx.clock](const QString &Modul, const QString &Kaynak,
                                              const QString &Hedef, const QString &Durum) {
        const QDateTime reading = clock();
        QStringList noBackupCopy, noRestoreCopy;
        LogYaz(form ? form->RichBackup : noBackupCopy, form ? form->RichRestore : noRestoreCopy, true, Modul,
               name, Kaynak, Hedef, runLogDate(reading.date()), runLogTime(reading.time()), Durum);
    };
    return ctx;
}

void Scheduler::YedekBaslat(JobKind kind, const QString &name, bool Manuel, bool Bekle) {
    if (!m_form)
        return;
    const QDateTime reading = now();
    m_form->RxDateEdit1 = reading.date();

    QPointer<QWidget> &global = RunnerPopup::globalFor(kind);
    if (global) {
        const QString text = tr(QStringLiteral("Şu an yedekleme yapılıyor.")) + QStringLiteral("\r\n") +
                             tr(QStringLiteral("Daha sonra yeniden deneyiniz."));
        if (GenelCmp)
            GenelCmp->MesajBilgiExit(true, text, 1);
        throw SilentAbort();
    }

    TMemTable *table = m_form->table(kind);
    if (!table || !table->active() || !table->locate(kYedekAdi, name))
        return;
    refreshTodayAndStamp(reading);

    const RunContext ctx = makeContext(kind, name, Manuel);
    std::unique_ptr<BackupRunner> runner;
    if (auto it = m_factories.find(kind); it != m_factories.end()) {
        try {
            runner = it->second(ctx);
        } catch (const std::exception &e) {
            runner = std::make_unique<FailedRunner>(ctx, QString::fromUtf8(e.what()));
        }
    }
    QPointer<RunnerPopup> popup = createRunnerPopup(ctx, std::move(runner));
    global = popup.data();
    emit runStarted(kind, name, popup);
    if (!popup)
        return;
    popup->YedekAyarla();

    if (Bekle && popup) {
        // Wait for the popup to close while the program goes on handling events; its deletion
        // ends the wait. Every way a run ends closes its popup.
        QEventLoop loop;
        connect(popup, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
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
