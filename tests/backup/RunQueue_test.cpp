// The run sequence without any window: ticks, runs, log lines, stamps, cleanup and the next job,
// driven through the run queue with a fake view that opens and closes runs as popups do.
#include "BackupStamp.h"
#include "JobFiles.h"
#include "JobTables.h"
#include "RunFolderSteps.h"
#include "RunLog.h"
#include "RunLogBook.h"
#include "RunQueue.h"
#include "Schedule.h"
#include "TempProgramDir.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <map>
#include <stdexcept>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {
const QDateTime kNow(QDate(2011, 3, 12), QTime(13, 58, 0));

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

// An hourly active job that has never run, with the given extra fields.
QVariantMap job(const QString &name, JobKind kind = JobKind::Folder, const QVariantMap &extra = {}) {
    QVariantMap m{{"YEDEK_ADI", name},
                  {"AKTIF", true},
                  {"YEDEK_ZAMANI", SuHours},
                  {"PERYOT", 1},
                  {kind == JobKind::Folder ? "KAYNAK_DIZIN" : "KAYNAK_DOSYA", "/kaynak/" + name},
                  {"HEDEF_DIZIN", "/hedef"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

RunResult whole(const QString &target = "/hedef/run") {
    return runResult(RunOutcome::Whole, {}, {}, target, {{"k", "h", true, {}, {}}});
}

struct Service;

// A runner that reports what the test scripted for its job.
class ScriptedRunner : public BackupRunner {
public:
    ScriptedRunner(const RunContext &c, Service *s) : BackupRunner(c), m_s(s) {}
    void start() override;

private:
    Service *m_s;
};

// A view as the popups are: it attaches itself to each run, begins it once "open", and closes it
// a little after it has finished unless the test holds it open.
struct FakeView {
    QStringList events;                        // "open kind:name", "finished kind:name", "closed kind:name"
    QStringList overlaps;                      // runs that opened while another was open
    QSet<QString> holdOpen;                    // jobs whose view stays open until the test closes it
    std::function<void(BackupRun *)> atFinish; // called when a run has finished, before its close
    QList<QPointer<BackupRun>> open;

    void attach(RunQueue &queue) {
        QObject::connect(&queue, &RunQueue::runStarted, &queue, [this](BackupRun *run) {
            const QString me = kindName(run->context().kind()) + ":" + run->context().jobName();
            for (const auto &other : std::as_const(open))
                if (other && !other->isClosed() && !other->context().manual && !run->context().manual)
                    overlaps << me;
            open << run;
            run->attachView();
            events << "open " + me;
            QTimer::singleShot(0, run, &BackupRun::begin);
            QObject::connect(run, &BackupRun::finished, run, [this, run, me] {
                events << "finished " + me;
                if (atFinish)
                    atFinish(run);
                if (!holdOpen.contains(run->context().jobName()))
                    QTimer::singleShot(1, run, [this, run, me] {
                        events << "closed " + me;
                        run->acknowledgeClose();
                    });
            });
        });
    }
};

struct Service {
    TempProgramDir dir;
    QDateTime now = kNow;
    std::map<JobKind, std::unique_ptr<TMemTable>> tables;
    RunLogBook book;
    RunQueue queue;
    QStringList started;
    std::map<QString, RunResult> results;                            // by job; whole() otherwise
    std::map<QString, std::function<void(ScriptedRunner &)>> during; // by job
    QSet<QString> holdResult;                                        // never finish by themselves
    QSet<QString> throwing;

    Service() {
        for (JobKind k : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL}) {
            tables[k] = std::make_unique<TMemTable>();
            tables[k]->setFieldDefs(jobFields(k));
            tables[k]->open();
            queue.setRunnerFactory(
                k, [this](const RunContext &c) { return std::make_unique<ScriptedRunner>(c, this); });
        }
        queue.clock = [this] { return now; };
        queue.tables = [this](JobKind k) { return tables[k].get(); };
        queue.setLogBook(&book);
    }
    void load() {
        for (auto &[k, t] : tables)
            TabloYukle(*t, jobFilePath(k));
    }
    bool waitIdle() {
        return QTest::qWaitFor([this] { return queue.idle(); }, 10000);
    }
    QStringList log() const { return book.backupLines(); }
    QString line(const QString &modul, const QString &name, const QString &kaynak, const QString &hedef,
                 const QString &durum) const {
        return runLogLine(modul, name, runLogDate(now.date()), runLogTime(now.time()), kaynak, hedef, durum);
    }
};

void ScriptedRunner::start() {
    const QString name = context().jobName();
    m_s->started << kindName(context().kind()) + ":" + name;
    if (auto d = m_s->during.find(name); d != m_s->during.end())
        d->second(*this);
    if (m_s->throwing.contains(name))
        throw std::runtime_error("disk dolu");
    if (m_s->holdResult.contains(name))
        return;
    const auto r = m_s->results.find(name);
    const RunResult result = r == m_s->results.end() ? whole() : r->second;
    QTimer::singleShot(0, this, [this, result] { emit finished(result); });
}
} // namespace

TEST(RunQueue, ATickRunsTheDueJobsOfTheThreeKindsOneAfterAnotherAndStampsThemAtTheirClose) {
    Service s;
    writeJobs(JobKind::Folder,
              {job("A"), job("Pasif", JobKind::Folder, {{"AKTIF", false}}),
               job("Gunluk", JobKind::Folder,
                   {{"YEDEK_ZAMANI", SuDays}, {"SON_YEDEK_GUNU", 40614.0}, {"SON_YEDEK_SAATI", 0.5}}),
               job("B")});
    writeJobs(JobKind::Firebird, {job("C", JobKind::Firebird)});
    writeJobs(JobKind::MSSQL, {job("D", JobKind::MSSQL)});
    s.load();
    FakeView view;
    view.attach(s.queue);
    QStringList stampedAtFinish;
    view.atFinish = [&](BackupRun *run) {
        if (lastRunInFile(run->context().kind(), run->context().jobName()).isValid())
            stampedAtFinish << run->context().jobName();
    };

    s.queue.tick();
    EXPECT_TRUE(s.queue.scanning());
    EXPECT_TRUE(s.started.isEmpty()) << "a tick returns at once; the runs follow";
    ASSERT_TRUE(s.waitIdle());

    EXPECT_EQ(s.started, (QStringList{"Dosya:A", "Dosya:B", "FB:C", "MS:D"}));
    EXPECT_TRUE(view.overlaps.isEmpty()) << view.overlaps.join(", ").toStdString();
    // Each run opens only after the previous one has closed.
    EXPECT_EQ(view.events, (QStringList{"open Dosya:A", "finished Dosya:A", "closed Dosya:A", "open Dosya:B",
                                        "finished Dosya:B", "closed Dosya:B", "open FB:C", "finished FB:C",
                                        "closed FB:C", "open MS:D", "finished MS:D", "closed MS:D"}));
    EXPECT_TRUE(stampedAtFinish.isEmpty()) << "stamped only when the view has closed";
    for (const auto &[kind, name] : QList<QPair<JobKind, QString>>{
             {JobKind::Folder, "A"}, {JobKind::Folder, "B"}, {JobKind::Firebird, "C"}, {JobKind::MSSQL, "D"}})
        EXPECT_EQ(lastRunInFile(kind, name), kNow) << name.toStdString();
    EXPECT_FALSE(lastRunInFile(JobKind::Folder, "Pasif").isValid());
    EXPECT_EQ(s.log(), (QStringList{s.line("Otomatik Yedekleme", "A", "k", "h", "Başarılı"),
                                    s.line("Otomatik Yedekleme", "B", "k", "h", "Başarılı"),
                                    s.line("Otomatik FB Yedekleme", "C", "k", "h", "Başarılı"),
                                    s.line("Otomatik MSSQL Yedekleme", "D", "k", "h", "Başarılı")}));
    EXPECT_EQ(s.queue.stamp(), kNow.addSecs(-5));

    // The stamped jobs are not due at the next tick.
    s.started.clear();
    s.now = kNow.addSecs(300);
    s.queue.tick();
    ASSERT_TRUE(s.waitIdle());
    EXPECT_TRUE(s.started.isEmpty());
}

// The outcome rule: a whole backup is stamped and cleaned up; a partial one is stamped and keeps
// the older backups; a run that made nothing is neither and stays due.
TEST(RunQueue, StampAndCleanupFollowTheOutcome) {
    QTemporaryDir target;
    struct Case {
        const char *name;
        RunResult result;
        bool stamped;
        bool cleaned;
    } cases[] = {
        {"Tam", whole(), true, true},
        {"Kismi",
         runResult(RunOutcome::Partial, status::kBasarisiz, {{}, "x"}, {}, {{"k", "h", false, {}, "x"}}),
         true, false},
        {"Hic",
         runResult(RunOutcome::Nothing, status::kBasarisiz, {{}, "olmadı"}, {},
                   {{"k", "h", false, {}, "olmadı"}}),
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Service s;
        writeJobs(JobKind::Firebird,
                  {job(c.name, JobKind::Firebird,
                       {{"HEDEF_DIZIN", target.path()}, {"YEDEKSIL", "1"}, {"SILGUN", "1"}})});
        s.load();
        const QString older = target.filePath(runFolderName(c.name, kNow.date(), QTime(11, 0)));
        const QString newer = target.filePath(runFolderName(c.name, kNow.date(), QTime(12, 0)));
        ASSERT_TRUE(QDir().mkpath(older) && QDir().mkpath(newer));
        s.results[c.name] = c.result;
        FakeView view;
        view.attach(s.queue);
        bool olderAtFinish = false;
        view.atFinish = [&](BackupRun *) { olderAtFinish = QFileInfo::exists(older); };

        s.queue.tick();
        ASSERT_TRUE(s.waitIdle());
        EXPECT_TRUE(olderAtFinish) << "nothing is cleaned up before the close";
        EXPECT_EQ(lastRunInFile(JobKind::Firebird, c.name).isValid(), c.stamped);
        EXPECT_EQ(QFileInfo::exists(older), !c.cleaned);
        EXPECT_TRUE(QFileInfo::exists(newer));
        ASSERT_EQ(s.log().size(), 1);
        EXPECT_EQ(s.log()[0].section("DURUMU=", 1), c.result.logEntries[0].statusText());

        s.started.clear();
        s.now = kNow.addSecs(300);
        s.queue.tick();
        ASSERT_TRUE(s.waitIdle());
        EXPECT_EQ(s.started.size(), c.stamped ? 0 : 1) << "a run that made nothing stays due";
    }
}

TEST(RunQueue, AJobDeletedOrRenamedDuringItsRunIsNotStampedAndTheScanGoesOn) {
    Service s;
    writeJobs(JobKind::Folder, {job("A"), job("B"), job("C")});
    s.load();
    FakeView view;
    view.attach(s.queue);
    s.during["A"] = [&](ScriptedRunner &) {
        // An editor renames A and deletes B while A runs; the main table is reloaded.
        writeJobs(JobKind::Folder, {job("C"), job("A2")});
        s.load();
    };
    s.queue.tick();
    ASSERT_TRUE(s.waitIdle());
    EXPECT_EQ(s.started, (QStringList{"Dosya:A", "Dosya:C"}));
    EXPECT_EQ(jobNames(JobKind::Folder), (QStringList{"C", "A2"}));
    EXPECT_FALSE(lastRunInFile(JobKind::Folder, "A2").isValid());
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "C"), kNow);
    EXPECT_EQ(s.log().size(), 2) << "the renamed job's run is logged under the name it ran with";
    EXPECT_TRUE(s.log()[0].contains("YEDEKADI=A|"));
}

TEST(RunQueue, ManualStartsRunBesideTheScanOneRunPerKind) {
    Service s;
    writeJobs(JobKind::Folder, {job("A"), job("Elle", JobKind::Folder, {{"AKTIF", false}})});
    writeJobs(JobKind::Firebird, {job("M", JobKind::Firebird, {{"AKTIF", false}})});
    writeJobs(JobKind::MSSQL, {job("D", JobKind::MSSQL)});
    s.load();
    FakeView view;
    view.attach(s.queue);
    view.holdOpen = {"A", "M"};

    s.queue.tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.events.contains("finished Dosya:A"); }, 10000));
    // A second folder run is refused while A is open; a name not in a table is ignored.
    EXPECT_EQ(s.queue.start(JobKind::Folder, "Elle", true, false), RunQueue::StartOutcome::Busy);
    EXPECT_EQ(s.queue.start(JobKind::MSSQL, "Yok", true, false), RunQueue::StartOutcome::NotFound);
    // A manual Firebird run that the scan waits for.
    EXPECT_EQ(s.queue.start(JobKind::Firebird, "M", true, true), RunQueue::StartOutcome::Started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.events.contains("finished FB:M"); }, 10000));

    s.queue.activeRun(JobKind::Folder)->acknowledgeClose();
    QTest::qWait(20);
    EXPECT_FALSE(s.started.contains("MS:D")) << "the scan waits for the run started with wait";
    EXPECT_TRUE(s.queue.scanning());
    s.queue.activeRun(JobKind::Firebird)->acknowledgeClose();
    ASSERT_TRUE(s.waitIdle());
    EXPECT_EQ(s.started, (QStringList{"Dosya:A", "FB:M", "MS:D"}));
    EXPECT_TRUE(s.log().contains(s.line("Manuel FB Yedekleme", "M", "k", "h", "Başarılı")));
    EXPECT_EQ(lastRunInFile(JobKind::Firebird, "M"), kNow);
}

TEST(RunQueue, AScanReachingABusyKindEndsAndATickDuringARunScansNothing) {
    Service s;
    writeJobs(JobKind::Folder, {job("A")});
    writeJobs(JobKind::Firebird,
              {job("Elle", JobKind::Firebird, {{"AKTIF", false}}), job("C", JobKind::Firebird)});
    writeJobs(JobKind::MSSQL, {job("D", JobKind::MSSQL)});
    s.load();
    FakeView view;
    view.attach(s.queue);
    view.holdOpen = {"Elle"};
    QStringList refused;
    QObject::connect(&s.queue, &RunQueue::scanRefused, &s.queue,
                     [&](JobKind k, const QString &name) { refused << kindName(k) + ":" + name; });
    s.during["A"] = [&](ScriptedRunner &) {
        EXPECT_EQ(s.queue.start(JobKind::Firebird, "Elle", true, false), RunQueue::StartOutcome::Started);
    };
    s.queue.tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.queue.scanning(); }, 10000));
    EXPECT_EQ(refused, QStringList{"FB:C"});
    EXPECT_EQ(s.started, (QStringList{"Dosya:A", "FB:Elle"}));

    // While a run is on, a tick only refreshes the stamp.
    s.now = kNow.addSecs(60);
    s.queue.tick();
    EXPECT_FALSE(s.queue.scanning());
    EXPECT_EQ(s.queue.stamp(), s.now.addSecs(-5));
    s.queue.activeRun(JobKind::Firebird)->acknowledgeClose();
    ASSERT_TRUE(s.waitIdle());
    EXPECT_EQ(s.started, (QStringList{"Dosya:A", "FB:Elle"}));
}

TEST(RunQueue, FailuresAroundTheRunnerAreLoggedAndNotStamped) {
    Service s;
    writeJobs(JobKind::Folder, {job("Hata"), job("Kapandi"), job("Iyi")});
    writeJobs(JobKind::Firebird, {job("Yok", JobKind::Firebird)});
    s.load();
    s.queue.setRunnerFactory(JobKind::Firebird, {}); // a kind without a runner
    s.throwing = {"Hata"};
    s.holdResult = {"Kapandi"};
    FakeView view;
    view.attach(s.queue);
    // The view of "Kapandi" closes while it still works (the program is ending).
    s.during["Kapandi"] = [&](ScriptedRunner &r) {
        QTimer::singleShot(1, &s.queue, [&s, &r] {
            s.queue.activeRun(JobKind::Folder)->acknowledgeClose();
            emit r.finished(whole()); // a result after the close changes nothing
        });
    };
    s.queue.tick();
    ASSERT_TRUE(s.waitIdle());
    EXPECT_EQ(s.started, (QStringList{"Dosya:Hata", "Dosya:Kapandi", "Dosya:Iyi"}));
    EXPECT_EQ(s.log(), (QStringList{s.line("Otomatik Yedekleme", "Hata", "/kaynak/Hata", "/hedef",
                                           "Başarısız.disk dolu"),
                                    s.line("Otomatik Yedekleme", "Kapandi", "/kaynak/Kapandi", "/hedef",
                                           "Başarısız.Yedekleme sonuçlanmadan sona erdi."),
                                    s.line("Otomatik Yedekleme", "Iyi", "k", "h", "Başarılı"),
                                    s.line("Otomatik FB Yedekleme", "Yok", "/kaynak/Yok", "/hedef",
                                           "Başarısız.Bu yedekleme türü bu sürümde henüz yok.")}));
    for (const char *name : {"Hata", "Kapandi"})
        EXPECT_FALSE(lastRunInFile(JobKind::Folder, name).isValid()) << name;
    EXPECT_FALSE(lastRunInFile(JobKind::Firebird, "Yok").isValid());
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "Iyi"), kNow);
}

TEST(RunQueue, WithoutAViewRunsBeginAtOnceAndCloseWhenFinished) {
    Service s;
    writeJobs(JobKind::Folder, {job("A"), job("B")});
    s.load();
    s.during["A"] = [&](ScriptedRunner &) { s.queue.stop(); };
    s.queue.tick();
    ASSERT_TRUE(s.waitIdle());
    EXPECT_EQ(s.started, QStringList{"Dosya:A"}) << "a stop during a run starts no further job";
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "A"), kNow);
    s.queue.tick();
    EXPECT_TRUE(s.queue.idle());

    s.queue.resume();
    s.queue.tick();
    ASSERT_TRUE(s.waitIdle());
    EXPECT_EQ(s.started, (QStringList{"Dosya:A", "Dosya:B"}));
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "B"), kNow);
}

// Every run of every kind is handed its run folders by the queue, named after the job and the
// run's stamp in its target base folders: the engine makes them and works inside them, and a run
// whose result made nothing leaves no folder of its own behind, while one that made a backup keeps
// the folder it named.
TEST(RunQueue, EveryRunIsHandedItsRunFoldersAndOneThatMadeNothingLeavesNone) {
    Service s;
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    const auto base = [&](JobKind kind, const QString &name) {
        return target.filePath(kindName(kind) + "/" + name);
    };
    for (JobKind kind : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL})
        writeJobs(kind, {job("Tam", kind, {{"HEDEF_DIZIN", base(kind, "Tam")}}),
                         job("Bos", kind, {{"HEDEF_DIZIN", base(kind, "Bos")}})});
    s.load();
    QStringList handed;
    const auto work = [&](ScriptedRunner &r, bool keep) {
        const RunContext &c = r.context();
        ASSERT_TRUE(c.runFolders);
        const QString expected = runFolderIn(c.kind(), c.job.targetFolder(), c.runFolderName());
        EXPECT_EQ(c.runFolders->targets().runFolder, expected);
        EXPECT_TRUE(c.runFolders->targets().secondRunFolder.isEmpty());
        QString error;
        ASSERT_EQ(c.runFolders->open(&error), RunFolderSteps::Opening::Ready) << error.toStdString();
        QFile file(c.runFolders->first().workPath() + "/yedek.dat");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("yedek");
        file.close();
        if (keep) {
            ASSERT_TRUE(c.runFolders->keep(&error)) << error.toStdString();
        }
        handed << kindName(c.kind()) + ":" + c.jobName();
    };
    s.during["Tam"] = [&](ScriptedRunner &r) { work(r, true); };
    s.during["Bos"] = [&](ScriptedRunner &r) { work(r, false); };
    s.results["Bos"] = RunResult{}; // made nothing
    FakeView view;
    view.attach(s.queue);
    s.queue.tick();
    ASSERT_TRUE(s.waitIdle());

    EXPECT_EQ(handed, (QStringList{"Dosya:Tam", "Dosya:Bos", "FB:Tam", "FB:Bos", "MS:Tam", "MS:Bos"}));
    const QDateTime stamp = kNow.addSecs(-5);
    for (JobKind kind : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL}) {
        SCOPED_TRACE(kindName(kind).toStdString());
        const QString kept = base(kind, "Tam") + "/" + runFolderName("Tam", stamp.date(), stamp.time());
        EXPECT_TRUE(QFileInfo::exists(kept + "/yedek.dat"));
        EXPECT_EQ(QDir(base(kind, "Tam")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QFileInfo(kept).fileName()});
        EXPECT_EQ(lastRunInFile(kind, "Tam"), kNow);
        // Nothing of the run is left: its folder, and the base folder made for it, are gone.
        EXPECT_FALSE(QFileInfo::exists(base(kind, "Bos"))) << base(kind, "Bos").toStdString();
        EXPECT_FALSE(lastRunInFile(kind, "Bos").isValid());
    }
}

// Every start reads the clock for its own stamp: a job that starts a minute after the scan's first
// one is stamped with the minute it starts, not with the tick's.
TEST(RunQueue, EachStartOfAScanStampsItsRunWithTheMinuteItStarts) {
    Service s;
    writeJobs(JobKind::Folder, {job("A"), job("B")});
    s.load();
    FakeView view;
    view.attach(s.queue);
    std::map<QString, QDateTime> stamps;
    for (const QString name : {"A", "B"})
        s.during[name] = [&s, &stamps, name](ScriptedRunner &r) {
            stamps[name] = r.context().stamp;
            s.now = s.now.addSecs(60); // the run takes a minute
        };

    s.queue.tick();
    ASSERT_TRUE(s.waitIdle());

    EXPECT_EQ(stamps["A"], kNow.addSecs(-5));
    EXPECT_EQ(stamps["B"], kNow.addSecs(60 - 5));
    EXPECT_EQ(s.queue.stamp(), kNow.addSecs(60 - 5));
}

// The scan reads the clock again at each job: a job whose time of day comes while an earlier job of
// its kind runs starts in the same scan, after it, not at the next tick.
TEST(RunQueue, AJobWhoseTimeComesWhileAnEarlierJobRunsStartsInTheSameScan) {
    Service s;
    const double yesterday = dateToValue(kNow.date().addDays(-1));
    const QVariantMap daily{
        {"YEDEK_ZAMANI", SuDays}, {"SON_YEDEK_GUNU", yesterday}, {"SON_YEDEK_SAATI", 0.5}};
    QVariantMap at14 = daily;
    at14.insert("GHA_YEDEK_SAATI", timeToValue(QTime(14, 0)));
    QVariantMap at15 = daily;
    at15.insert("GHA_YEDEK_SAATI", timeToValue(QTime(15, 0)));
    writeJobs(JobKind::Folder, {job("A", JobKind::Folder, daily), job("B", JobKind::Folder, at14),
                                job("C", JobKind::Folder, at15)});
    s.load();
    FakeView view;
    view.attach(s.queue);
    // A starts at 13:58 and ends at 14:01, when B's time has come and C's has not.
    s.during["A"] = [&s](ScriptedRunner &) { s.now = QDateTime(kNow.date(), QTime(14, 1)); };

    s.queue.tick();
    ASSERT_TRUE(s.waitIdle());

    EXPECT_EQ(s.started, (QStringList{"Dosya:A", "Dosya:B"}));
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "B"), QDateTime(kNow.date(), QTime(14, 1)));
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "C").date(), kNow.date().addDays(-1)); // not yet
}
