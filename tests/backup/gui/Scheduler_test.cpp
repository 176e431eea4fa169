/*
 * Tests how the Scheduler behind the main form decides which backup jobs are due, runs them one
 * kind after another, and records each run. Each test writes job files with writeJobFile and
 * starts a Service fixture. The fixture fixes the clock and installs TestRunner factories, whose
 * runners record their starts and end the way the test chooses. A tick or a manual start then
 * drives the scheduler. Tests check the outcome through the starts in Record, the popup globals,
 * the log lines built by line(), and the stamps that storedLastRun reads back from the job files.
 */
#include "BackupRunner.h"
#include "Globals.h"
#include "JobTableFile.h"
#include "JobTables.h"
#include "MainForm.h"
#include "PopupFrame.h"
#include "ProgramFixture.h"
#include "RunLog.h"
#include "RunnerPopup.h"
#include "Schedule.h"
#include "Scheduler.h"
#include "SilentAbort.h"
#include "ZbDateTime.h"

#include "JobFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace zb;
using namespace zb::backup;

namespace {
// Fixed moment that the fixture's clock returns and that runs are expected to be stamped with;
// tests derive earlier and later times from it.
const QDateTime kNow(QDate(2011, 3, 12), QTime(13, 58, 0));

// A job row for a job file.
struct Job {
    QString name{};
    bool aktif = true;
    // Takes the Su* constants. One test passes 5, a value outside them, and that job is neither
    // started nor stamped.
    int unit = SuHours;
    int peryot = 1;
    QDateTime lastRun{}; // invalid: never run
    QString source = "/kaynak";
    QString target = "/hedef";
    bool zip = false;
};

// Builds an in-memory table with the kind's field definitions, appends one posted row per Job and
// saves it over the kind's job file. The whole file is replaced, so a second call for a kind
// discards the earlier rows.
void writeJobFile(JobKind kind, const QList<Job> &jobs) {
    TMemTable t;
    t.setFieldDefs(jobFields(kind));
    t.open();
    for (const Job &j : jobs) {
        t.append();
        t.fieldByName("YEDEK_ADI")->setAsString(j.name);
        t.fieldByName("AKTIF")->setAsBoolean(j.aktif);
        t.fieldByName("YEDEK_ZAMANI")->setAsInteger(j.unit);
        t.fieldByName("PERYOT")->setAsInteger(j.peryot);
        // The source column is named differently for folder jobs and database jobs, and only
        // folder jobs have the zip column.
        t.fieldByName(kind == JobKind::Folder ? "KAYNAK_DIZIN" : "KAYNAK_DOSYA")->setAsString(j.source);
        t.fieldByName("HEDEF_DIZIN")->setAsString(j.target);
        if (kind == JobKind::Folder)
            t.fieldByName("ZIP_YEDEKLE")->setAsBoolean(j.zip);
        // An invalid lastRun leaves both stamp fields unset; storedLastRun reads a zero day value
        // as "no run", which is what never-run rows must compare to.
        if (j.lastRun.isValid()) {
            // Day and time are kept in two separate fields, so they are converted and written
            // separately.
            t.fieldByName("SON_YEDEK_GUNU")->setAsDateTime(dateToValue(j.lastRun.date()));
            t.fieldByName("SON_YEDEK_SAATI")->setAsDateTime(timeToValue(j.lastRun.time()));
        }
        t.post();
    }
    saveDataSetToFile(t, jobFilePath(kind));
}

// The last run stored in a job file for a job; invalid when there is none.
QDateTime storedLastRun(JobKind kind, const QString &name) {
    TMemTable t;
    t.setFieldDefs(jobFields(kind));
    loadDataSetFromFile(t, jobFilePath(kind));
    // Finds the row by job name, not by position, so rows written in any order are read correctly;
    // a missing name gives an invalid QDateTime.
    if (!t.locate("YEDEK_ADI", name))
        return {};
    const double d = t.fieldByName("SON_YEDEK_GUNU")->asDateTime();
    if (d == 0.0)
        return {};
    // Rejoins the separately stored day and time into one QDateTime for comparison with the clock
    // values.
    return QDateTime(valueToDate(d), valueToTime(t.fieldByName("SON_YEDEK_SAATI")->asDateTime()));
}

// What the test runners saw.
struct Record {
    QStringList started;    // "kind:name"
    QStringList othersOpen; // popups of other runs open when a run started
};

// Prefix used in Record::started entries, e.g. "Dosya:Belgeler"; a value outside the switch yields
// an empty string.
QString kindName(JobKind k) {
    switch (k) {
    case JobKind::Folder:
        return "Dosya";
    case JobKind::Firebird:
        return "FB";
    case JobKind::MSSQL:
        return "MS";
    }
    return {};
}

// How a test runner ends its run.
enum class Ending { Later, Now, Fail, Throw, Vanish, Hold };

// Runner whose start() records itself, notes any other kind's popup still open, runs the test's
// hook for the job, and then ends as its Ending says. Nothing is backed up.
class TestRunner : public BackupRunner {
public:
    TestRunner(const RunContext &c, Record *rec, Ending ending, std::function<void(TestRunner &)> during)
        : BackupRunner(c), m_rec(rec), m_ending(ending), m_during(std::move(during)) {}

    void start() override {
        const QString me = kindName(context().kind()) + ":" + context().jobName();
        m_rec->started << me;
        // Any non-null popup global other than this kind's own one means popups overlapped. Tests
        // expect none, which shows each run starts only after the previous popup is gone.
        for (QWidget *w : {OtoYedekDosyaF.data(), OtoYedekFBF.data(), OtoYedekMSF.data()})
            if (w && w != RunnerPopup::globalFor(context().kind()))
                m_rec->othersOpen << me + " sees " + w->objectName();
        // The hook runs before the ending, so it can reload tables, stop the scheduler, change the
        // clock or start a manual run while this run is still in progress.
        if (m_during)
            m_during(*this);
        switch (m_ending) {
        case Ending::Now:
            // Finishes synchronously inside start(), before the scheduler regains control.
            succeed();
            break;
        case Ending::Later:
            // Deferred to the event loop; because the single shot is bound to this runner, it is
            // dropped if the runner is deleted first.
            QTimer::singleShot(0, this, [this] { succeed(); });
            break;
        case Ending::Fail:
            // Reports a failure carrying the message "olmadı". The log shows it as
            // "Başarısız.olmadı", with the entry's "k" and "h" as source and target.
            emit finished(zbtest::runResult(RunOutcome::Nothing, status::kBasarisiz, {{}, "olmadı"}, {},
                                            {{"k", "h", false, {}, "olmadı"}}));
            break;
        case Ending::Throw:
            // The scheduler logs the exception text with its line break turned into a space, and
            // uses the job's own source and target because no result exists.
            throw std::runtime_error("disk dolu\nikinci satır");
        case Ending::Vanish:
            // Disappears without emitting finished; the scheduler logs this as a run that ended
            // before a result.
            deleteLater();
            break;
        case Ending::Hold:
            // Never finishes on its own: the test emits finished itself or closes the popup.
            break;
        }
    }
    void succeed() {
        // A whole success with run folder "/hedef/run" and one successful entry from "k" to "h",
        // which the log lines and stamps of good runs reflect.
        emit finished(zbtest::runResult(RunOutcome::Whole, {}, {}, "/hedef/run", {{"k", "h", true, {}, {}}}));
    }

private:
    // Not owned; points at the owning Service's rec, which outlives every runner.
    Record *m_rec;
    Ending m_ending;
    std::function<void(TestRunner &)> m_during;
};

// A started main form over a temporary program folder with a clock of the test's own, fast popups
// and test runners for the three kinds.
struct Service : zbtest::ProgramFixture {
    // Returned by the installed clock on each call, so a test moves time by assigning it.
    QDateTime now = kNow;
    Record rec;
    std::map<QString, Ending> endings;                           // by job name; Later otherwise
    std::map<QString, std::function<void(TestRunner &)>> during; // by job name
    // Guarded pointers so tests can check that every popup of a run was destroyed; filled from
    // runStarted.
    QList<QPointer<RunnerPopup>> popups;

    // The runners and the connections below use this object's members: the form goes first.
    ~Service() { stop(); }
    void start(bool withRunners = true) {
        // Must run first: it creates the form and its scheduler, whose clock is replaced only
        // afterwards.
        ProgramFixture::start();
        sched()->clock = [this] { return now; };
        QObject::connect(sched(), &Scheduler::runStarted, sched(),
                         [this](JobKind, const QString &, RunnerPopup *popup) { popups << popup; });
        // Without runners the program's own factories stay in place.
        if (!withRunners)
            return;
        for (JobKind k : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL})
            sched()->setRunnerFactory(k, [this](const RunContext &c) {
                const auto e = endings.find(c.jobName());
                const auto d = during.find(c.jobName());
                return std::make_unique<TestRunner>(c, &rec, e == endings.end() ? Ending::Later : e->second,
                                                    d == during.end() ? nullptr : d->second);
            });
    }
    Scheduler *sched() const { return form->scheduler(); }
    // A tick of TimerOTO and the scan it starts, to its end.
    void tick() {
        // Calls the timer's slot directly rather than waiting out the five-minute interval.
        form->TimerOTOTimer();
        EXPECT_TRUE(waitForRuns());
    }
    QStringList logLines() const {
        QStringList lines = form->RichBackup;
        return lines;
    }
    // True at once if the popup is already gone; otherwise waits up to ten seconds for its
    // destroyed signal.
    bool waitGone(QPointer<QWidget> &global) {
        if (!global)
            return true;
        QSignalSpy spy(global.data(), &QObject::destroyed);
        return spy.wait(10000);
    }
};

// Formats the date and time with the same helpers the run log uses, so expected lines match byte
// for byte.
QString line(const QString &modul, const QString &job, const QDateTime &at, const QString &source,
             const QString &target, const QString &status) {
    return runLogLine(modul, job, runLogDate(at.date()), runLogTime(at.time()), source, target, status);
}
} // namespace

TEST(Scheduler, NoBackupRunsBeforeTheFirstTick) {
    Service s;
    writeJobFile(JobKind::Folder, {{.name = "Belgeler"}});
    s.start();
    // Spinning the event loop gives any queued or deferred start a chance to happen; none may.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(s.rec.started.isEmpty());
    EXPECT_TRUE(OtoYedekDosyaF.isNull());
    QTimer *timer = s.form->TimerOTO();
    EXPECT_TRUE(timer->isActive());
    // 300000 ms is the five-minute tick interval.
    EXPECT_EQ(timer->interval(), 300000);
    EXPECT_GT(timer->remainingTime(), 0);

    // The timer's tick is what runs the scheduler.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    EXPECT_TRUE(s.waitForRuns());
    EXPECT_EQ(s.rec.started, QStringList{"Dosya:Belgeler"});
    EXPECT_TRUE(OtoYedekDosyaF.isNull());
}

TEST(Scheduler, RunsTheDueJobsOfTheThreeKindsInOrderEachAfterThePreviousPopup) {
    Service s;
    const QDateTime earlier = kNow.addSecs(-600);
    // Due at kNow: Saatlik (never run), Aylik (monthly, run 30 days ago), Muhasebe (weekly, 7 days
    // ago) and Stok (never run). Not due: GunlukBugunYapildi (daily, run ten minutes earlier the
    // same day), the inactive Pasif, SaatlikYeni (hourly, run ten minutes ago) and Bilinmeyen
    // (unknown unit). Runs go kind by kind in file order.
    writeJobFile(JobKind::Folder, {{.name = "Saatlik"},
                                   {.name = "GunlukBugunYapildi", .unit = SuDays, .lastRun = earlier},
                                   {.name = "Pasif", .aktif = false},
                                   {.name = "Aylik", .unit = SuMonths, .lastRun = kNow.addDays(-30)}});
    writeJobFile(JobKind::Firebird, {{.name = "Muhasebe", .unit = SuWeeks, .lastRun = kNow.addDays(-7)},
                                     {.name = "SaatlikYeni", .lastRun = earlier}});
    writeJobFile(JobKind::MSSQL, {{.name = "Bilinmeyen", .unit = 5}, {.name = "Stok", .unit = SuDays}});
    s.start();
    s.endings["Aylik"] = Ending::Now; // finishing inside start() works as well as later

    s.tick();

    EXPECT_EQ(s.rec.started, (QStringList{"Dosya:Saatlik", "Dosya:Aylik", "FB:Muhasebe", "MS:Stok"}));
    EXPECT_TRUE(s.rec.othersOpen.isEmpty()) << s.rec.othersOpen.join("; ").toStdString();
    EXPECT_FALSE(OtoYedekCalisiyor);
    EXPECT_TRUE(OtoYedekDosyaF.isNull() && OtoYedekFBF.isNull() && OtoYedekMSF.isNull());
    for (const auto &p : s.popups)
        EXPECT_TRUE(p.isNull());

    // Only the runs are stamped, with the clock of their close; the others are untouched.
    EXPECT_EQ(storedLastRun(JobKind::Folder, "Saatlik"), kNow);
    EXPECT_EQ(storedLastRun(JobKind::Folder, "Aylik"), kNow);
    EXPECT_EQ(storedLastRun(JobKind::Folder, "GunlukBugunYapildi"), earlier);
    EXPECT_EQ(storedLastRun(JobKind::Folder, "Pasif"), QDateTime());
    EXPECT_EQ(storedLastRun(JobKind::Firebird, "Muhasebe"), kNow);
    EXPECT_EQ(storedLastRun(JobKind::Firebird, "SaatlikYeni"), earlier);
    EXPECT_EQ(storedLastRun(JobKind::MSSQL, "Stok"), kNow);
    EXPECT_EQ(storedLastRun(JobKind::MSSQL, "Bilinmeyen"), QDateTime());

    // Source and target come from the result entry ("k", "h"), and the module name differs per
    // kind.
    EXPECT_EQ(s.form->RichBackup,
              (QStringList{line("Otomatik Yedekleme", "Saatlik", kNow, "k", "h", "Başarılı"),
                           line("Otomatik Yedekleme", "Aylik", kNow, "k", "h", "Başarılı"),
                           line("Otomatik FB Yedekleme", "Muhasebe", kNow, "k", "h", "Başarılı"),
                           line("Otomatik MSSQL Yedekleme", "Stok", kNow, "k", "h", "Başarılı")}));

    // Stamped jobs are not due at the next tick.
    s.rec.started.clear();
    // One tick interval later Saatlik, stamped at kNow, is less than an hour old and so not due.
    s.now = kNow.addSecs(300);
    s.tick();
    EXPECT_TRUE(s.rec.started.isEmpty());
}

TEST(Scheduler, AReloadDuringARunDoesNotStampAnotherJob) {
    Service s;
    const QDateTime bLast = kNow.addSecs(-60);
    // B ran a minute before kNow and is hourly, so only A is due.
    writeJobFile(JobKind::Folder, {{.name = "A"}, {.name = "B", .lastRun = bLast}});
    s.start();
    s.during["A"] = [&](TestRunner &) {
        // An editor stores the jobs in another order and adds one; the main tables are reloaded.
        writeJobFile(JobKind::Folder, {{.name = "Yeni", .unit = SuDays, .lastRun = bLast},
                                       {.name = "B", .lastRun = bLast},
                                       {.name = "A"}});
        s.form->DosyaYukle();
        // After the reload the cursor sits on Yeni, the first row. A stamp written at the current
        // row instead of at A's row by name would land there.
        s.form->DosyaKayit_T->first();
    };
    s.tick();
    EXPECT_EQ(s.rec.started, QStringList{"Dosya:A"});
    EXPECT_EQ(storedLastRun(JobKind::Folder, "A"), kNow);
    EXPECT_EQ(storedLastRun(JobKind::Folder, "B"), bLast);
    EXPECT_EQ(storedLastRun(JobKind::Folder, "Yeni"), bLast);
}

TEST(Scheduler, FailedRunsAreLoggedNotStampedAndTheirPopupsClose) {
    Service s;
    // All four start in one tick, so a failing run does not end the scan. Each ending gives a
    // distinct log message, and only Iyi gets stamped.
    writeJobFile(JobKind::Folder, {{.name = "Red"}, {.name = "Hata"}, {.name = "Kayip"}, {.name = "Iyi"}});
    s.start();
    s.endings = {{"Red", Ending::Fail}, {"Hata", Ending::Throw}, {"Kayip", Ending::Vanish}};
    s.tick();
    EXPECT_EQ(s.rec.started, (QStringList{"Dosya:Red", "Dosya:Hata", "Dosya:Kayip", "Dosya:Iyi"}));
    EXPECT_TRUE(OtoYedekDosyaF.isNull());
    EXPECT_FALSE(OtoYedekCalisiyor);
    for (const char *name : {"Red", "Hata", "Kayip"})
        EXPECT_EQ(storedLastRun(JobKind::Folder, name), QDateTime()) << name;
    EXPECT_EQ(storedLastRun(JobKind::Folder, "Iyi"), kNow);
    EXPECT_EQ(s.form->RichBackup,
              (QStringList{line("Otomatik Yedekleme", "Red", kNow, "k", "h", "Başarısız.olmadı"),
                           line("Otomatik Yedekleme", "Hata", kNow, "/kaynak", "/hedef",
                                "Başarısız.disk dolu ikinci satır"),
                           line("Otomatik Yedekleme", "Kayip", kNow, "/kaynak", "/hedef",
                                "Başarısız.Yedekleme sonuçlanmadan sona erdi."),
                           line("Otomatik Yedekleme", "Iyi", kNow, "k", "h", "Başarılı")}));

    // They stay due: the next tick runs them again.
    s.rec.started.clear();
    // Same clock: Iyi was stamped at kNow and is not due, while the three unstamped failures are
    // due again.
    s.tick();
    EXPECT_EQ(s.rec.started, (QStringList{"Dosya:Red", "Dosya:Hata", "Dosya:Kayip"}));
}

TEST(Scheduler, AKindWithoutRunnerIsReportedNotBackedUp) {
    Service s;
    writeJobFile(JobKind::Folder,
                 {{.name = "Zipli", .source = "/belgeler", .target = "/yedek", .zip = true}});
    writeJobFile(JobKind::Firebird, {{.name = "Muhasebe", .source = "sunucu:/db/muh.fdb", .target = "/fb"}});
    writeJobFile(JobKind::MSSQL, {{.name = "Stok", .source = "STOK", .target = "/ms"}});
    s.start(false);
    // The program installs a runner for every kind; take them away to see the refusal.
    for (JobKind kind : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL})
        s.sched()->setRunnerFactory(kind, {});
    QStringList shown;
    QObject::connect(s.sched(), &Scheduler::runStarted, s.sched(),
                     [&](JobKind, const QString &, RunnerPopup *p) {
                         // Read the popup's text at the end of its linger, before it slides out.
                         QObject::connect(p->Timer1, &QTimer::timeout, p, [&shown, p] {
                             QLabel *l = p->label("LabelTAMAM");
                             // A hidden label is recorded as "(hidden)", so it fails the
                             // comparison visibly instead of passing on stale text.
                             shown << (l->isHidden() ? QString("(hidden)") : l->text());
                         });
                     });
    s.tick();
    const QString reason = "Bu yedekleme türü bu sürümde henüz yok.";
    const QString popupText = "Başarısız.\n" + reason; // the popup puts the reason on its own line
    EXPECT_EQ(shown, (QStringList{popupText, popupText, popupText}));
    // Folder jobs with zip set get the "(ZIP)" module suffix. With no result, source and target
    // come from the job row, and the log puts the reason on the same line as the status.
    EXPECT_EQ(s.form->RichBackup, (QStringList{line("Otomatik Yedekleme(ZIP)", "Zipli", kNow, "/belgeler",
                                                    "/yedek", "Başarısız." + reason),
                                               line("Otomatik FB Yedekleme", "Muhasebe", kNow,
                                                    "sunucu:/db/muh.fdb", "/fb", "Başarısız." + reason),
                                               line("Otomatik MSSQL Yedekleme", "Stok", kNow, "STOK", "/ms",
                                                    "Başarısız." + reason)}));
    EXPECT_EQ(storedLastRun(JobKind::Folder, "Zipli"), QDateTime());
    EXPECT_EQ(storedLastRun(JobKind::Firebird, "Muhasebe"), QDateTime());
    EXPECT_EQ(storedLastRun(JobKind::MSSQL, "Stok"), QDateTime());
}

TEST(Scheduler, ManualStartDoesNotWaitAndASecondStartOfTheKindIsRefused) {
    Service s;
    // Muhasebe is daily and stamped at kNow, so it is not due, yet a manual start runs it anyway.
    writeJobFile(JobKind::Firebird,
                 {{.name = "Muhasebe", .unit = SuDays, .lastRun = kNow}, {.name = "Diger"}});
    writeJobFile(JobKind::Folder, {{.name = "Belgeler"}});
    s.start();
    s.endings["Muhasebe"] = Ending::Hold;

    s.form->FBYedekBaslat("Muhasebe", true, false);
    // The popup exists as soon as the call returns, while the runner's start is awaited separately
    // below.
    ASSERT_FALSE(OtoYedekFBF.isNull());
    auto *popup = qobject_cast<RunnerPopup *>(OtoYedekFBF.data());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->ManuelYedekleme);
    EXPECT_EQ(popup->MemT, s.form->FBYedek_T);
    EXPECT_EQ(popup->metaObject()->className(), QByteArray("zb::backup::TOtoYedekFBF"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.rec.started == QStringList{"FB:Muhasebe"}; }, 10000));

    // A second start of the kind is refused, whatever the job.
    s.prompt->expect("Şu an yedekleme yapılıyor.\r\nDaha sonra yeniden deneyiniz.");
    // The refusal shows the prompt and then aborts with SilentAbort; the expectation must be
    // queued before the call.
    EXPECT_THROW(s.form->FBYedekBaslat("Diger", true, false), SilentAbort);
    EXPECT_TRUE(s.prompt->allAnswered());

    // A tick while a manual popup is open scans nothing but refreshes today and the stamp time.
    s.now = QDateTime(QDate(2011, 3, 13), QTime(0, 0, 2));
    s.form->TimerOTOTimer();
    EXPECT_EQ(s.rec.started, QStringList{"FB:Muhasebe"});
    EXPECT_EQ(s.form->RxDateEdit1, QDate(2011, 3, 13));
    EXPECT_EQ(YedekSaati, QTime(23, 59, 57));

    // A name that is not in the table is ignored.
    s.form->DosyaYedekBaslat("Yok", true, false);
    EXPECT_TRUE(OtoYedekDosyaF.isNull());

    // The held runner never finishes, so the test emits its result. The stamp then equals the
    // clock at the close, the midnight-after time, not kNow.
    emit popup->runner()->finished(zbtest::runResult(RunOutcome::Whole));
    EXPECT_TRUE(s.waitGone(OtoYedekFBF));
    EXPECT_EQ(storedLastRun(JobKind::Firebird, "Muhasebe"), s.now);
}

TEST(Scheduler, ARefusalInsideAScanEndsTheScan) {
    Service s;
    writeJobFile(JobKind::Folder, {{.name = "Belgeler"}});
    writeJobFile(JobKind::Firebird,
                 {{.name = "Elle", .unit = SuDays, .lastRun = kNow}, {.name = "Muhasebe"}});
    writeJobFile(JobKind::MSSQL, {{.name = "Stok"}});
    s.start();
    s.endings["Elle"] = Ending::Hold;
    // Elle's manual run still holds the Firebird kind when the scan reaches the due Muhasebe. The
    // expected prompt appears, and the scan ends without starting Muhasebe or the MSSQL job Stok.
    s.during["Belgeler"] = [&](TestRunner &) { s.form->FBYedekBaslat("Elle", true, false); };
    s.prompt->expect("Şu an yedekleme yapılıyor.");

    s.form->TimerOTOTimer();
    // Waits for both starts first, then for the scan to finish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.rec.started.size() == 2; }, 10000));
    EXPECT_TRUE(s.waitForScan());
    EXPECT_EQ(s.rec.started, (QStringList{"Dosya:Belgeler", "FB:Elle"}));
    EXPECT_TRUE(s.prompt->allAnswered());
    EXPECT_FALSE(OtoYedekCalisiyor);
    EXPECT_TRUE(OtoYedekMSF.isNull());

    auto *popup = qobject_cast<RunnerPopup *>(OtoYedekFBF.data());
    ASSERT_NE(popup, nullptr);
    // The held Elle run is failed by hand so its popup closes before the fixture is torn down.
    emit popup->runner()->finished(zbtest::runResult(RunOutcome::Nothing, status::kBasarisiz, {{}, "iptal"}));
    EXPECT_TRUE(s.waitGone(OtoYedekFBF));
}

TEST(Scheduler, StampsComeFromOneReadingOfTheClock) {
    Service s;
    writeJobFile(JobKind::Folder, {{.name = "Gece"}});
    s.start();
    // Just after midnight the run-folder stamp lies 5 seconds back: yesterday, not today at 23:59.
    s.now = QDateTime(QDate(2011, 3, 13), QTime(0, 0, 2));
    QDateTime contextStamp;
    QList<QDateTime> readings;
    // Captures the stamp handed to the run, then replaces the clock so that each later reading
    // advances by one millisecond and the readings straddle midnight.
    s.during["Gece"] = [&](TestRunner &r) {
        contextStamp = r.context().stamp;
        // The run ends at midnight; every reading of the clock is one millisecond after the last.
        s.now = QDateTime(QDate(2011, 3, 13), QTime(23, 59, 59, 999));
        s.sched()->clock = [&] {
            readings << s.now;
            s.now = s.now.addMSecs(1);
            return readings.last();
        };
    };
    s.tick();
    EXPECT_EQ(contextStamp, QDateTime(QDate(2011, 3, 12), QTime(23, 59, 57)));
    // The scheduler's own stamp is the same value as the one the run received.
    EXPECT_EQ(s.sched()->stamp(), contextStamp);
    // Set from the tick's reading taken before the hook changed the clock.
    EXPECT_EQ(s.form->RxDateEdit1, QDate(2011, 3, 13));
    // The stored date and time are those of one reading, whichever it was.
    ASSERT_GE(readings.size(), 2);
    EXPECT_EQ(readings.last().date(), QDate(2011, 3, 14));
    // Day and time are stored in separate fields; adding their values yields one date-time value.
    const double gun = [&] {
        TMemTable t;
        t.setFieldDefs(folderJobFields());
        loadDataSetFromFile(t, jobFilePath(JobKind::Folder));
        return t.fieldByName("SON_YEDEK_GUNU")->asDateTime() + t.fieldByName("SON_YEDEK_SAATI")->asDateTime();
    }();
    const QDateTime stored = valueToDateTime(gun);
    // Mixing fields from two readings would give a time in none of them. For example, the day of
    // 23:59:59.999 on the 13th combined with the time 00:00:00.000 of the next reading gives 00:00
    // on the 13th.
    EXPECT_TRUE(readings.contains(stored)) << stored.toString(Qt::ISODateWithMs).toStdString();
}

TEST(Scheduler, AJobFileThatCannotBeSavedIsLogged) {
    Service s;
    writeJobFile(JobKind::Folder, {{.name = "A"}});
    s.start();
    s.during["A"] = [&](TestRunner &) {
        QFile::remove(jobFilePath(JobKind::Folder));
        // Removing the file and creating a subfolder puts a directory at the job file's path, so
        // saving the stamp fails.
        QDir().mkpath(jobFilePath(JobKind::Folder) + "/engel"); // a folder where the file should be
    };
    s.tick();
    EXPECT_TRUE(OtoYedekDosyaF.isNull());
    // Two lines are logged; the second reports that the stamp could not be written, and the popup
    // still closes.
    ASSERT_EQ(s.form->RichBackup.size(), 2);
    EXPECT_TRUE(s.form->RichBackup[1].contains("DURUMU=Başarısız.Yedekleme zamanı iş dosyasına yazılamadı: "))
        << s.form->RichBackup[1].toStdString();
}

TEST(Scheduler, AStopDuringARunStartsNoFurtherJob) {
    Service s;
    writeJobFile(JobKind::Folder, {{.name = "Bir"}, {.name = "Iki"}});
    writeJobFile(JobKind::Firebird, {{.name = "Uc", .source = "/db/uc.fdb", .target = "/fb"}});
    s.start();
    // The program is told to end while the first run works (as on SIGTERM).
    s.during["Bir"] = [&s](TestRunner &) { s.sched()->stop(); };
    s.tick();
    EXPECT_EQ(s.rec.started, (QStringList{"Dosya:Bir"}));
    // Calls the slot directly with no wait: a stopped scheduler starts nothing even when ticked.
    s.form->TimerOTOTimer(); // later ticks start nothing either
    EXPECT_EQ(s.rec.started, (QStringList{"Dosya:Bir"}));
}

TEST(Scheduler, ARunCutShortByItsPopupClosingIsLoggedAsAFailureAndNotStamped) {
    Service s;
    writeJobFile(JobKind::Firebird, {{.name = "Muhasebe", .source = "/db/muh.fdb", .target = "/fb"}});
    s.start();
    s.endings["Muhasebe"] = Ending::Hold; // still working when the program ends
    s.form->FBYedekBaslat("Muhasebe", true, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.rec.started == QStringList{"FB:Muhasebe"}; }, 10000));
    auto *popup = qobject_cast<RunnerPopup *>(OtoYedekFBF.data());
    ASSERT_NE(popup, nullptr);
    // The cast holds because the fixture's factories create only TestRunner objects.
    TestRunner *runner = static_cast<TestRunner *>(popup->runner());

    // Quitting closes every window, the popup of a run in progress too.
    QPointer<RunnerPopup> alive(popup);
    // The close is accepted while the run is still working, and the kind's global is cleared
    // immediately, before the popup is deleted.
    EXPECT_TRUE(popup->close());
    EXPECT_TRUE(OtoYedekFBF.isNull());
    emit runner->finished(zbtest::runResult(RunOutcome::Whole, {}, {},
                                            "/fb/muh.fbk")); // a result after the close changes nothing
    // The popup is destroyed later, after the ignored result; the log shows the manual module with
    // a failure, and no stamp is written.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));
    EXPECT_EQ(s.form->RichBackup, QStringList{line("Manuel FB Yedekleme", "Muhasebe", kNow, "/db/muh.fdb",
                                                   "/fb", "Başarısız.Yedekleme sonuçlanmadan sona erdi.")});
    EXPECT_EQ(storedLastRun(JobKind::Firebird, "Muhasebe"), QDateTime());
}
