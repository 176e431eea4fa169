// What a run that fails tells the user: the runners' own failures and failures that carry a system
// error read in the program's language, through its translation.
#include "BackupStamp.h"
#include "CLibraryLocale.h"
#include "EngineRunners.h"
#include "EngineTexts.h"
#include "FirebirdFixture.h"
#include "JobFiles.h"
#include "JobTables.h"
#include "RunLogBook.h"
#include "RunQueue.h"
#include "RunService.h"
#include "Schedule.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

// The job tables in a program folder of their own and the run queue with the real runners, whose
// translation marks every text it translates.
struct Service {
    TempProgramDir dir;
    JobTableSet tables = emptyJobTables();
    RunLogBook book;
    // The translator is the queue's from its making, as the windows hand theirs over.
    RunQueue queue{[this](const QString &text) {
        translatedTexts << text;
        return translations.value(text, text);
    }};
    QStringList translatedTexts;
    QHash<QString, QString> translations;

    Service() { wireRunQueue(queue, tables, book); }
    void load() { loadJobTables(tables); }
    QStringList statuses() const { return backupStatuses(book); }
};

QVariantMap folderJob(const QString &name, const QString &source, const QString &target) {
    return {{"YEDEK_ADI", name},    {"AKTIF", true},          {"YEDEK_ZAMANI", SuHours}, {"PERYOT", 1},
            {"DOSYA_TURU1", "*.*"}, {"KAYNAK_DIZIN", source}, {"HEDEF_DIZIN", target},   {"ALT_DIZIN", true}};
}

// The KAYNAK and HEDEF of a backup log line.
std::pair<QString, QString> sourceAndTarget(const QString &line) {
    return {line.section(QStringLiteral("|KAYNAK="), 1).section(QStringLiteral("|HEDEF="), 0, 0),
            line.section(QStringLiteral("|HEDEF="), 1).section(QStringLiteral("|DURUMU="), 0, 0)};
}

// The system's text as the program's messages carry it: as it reads under C.
QString systemText(int error) {
    return zbtest::cSystemText(error);
}

} // namespace

TEST(RunnerFailureTexts, AJobGoneBeforeItsRunBeganIsToldInTurkishThroughTheTranslation) {
    QTemporaryDir source, target;
    Service s;
    writeJobs(JobKind::Folder, {folderJob("Belgeler", source.path(), target.path())});
    s.load();
    ASSERT_EQ(s.queue.start(JobKind::Folder, "Belgeler", true, false), RunQueue::StartOutcome::Started);
    // The run begins from the event loop; the job goes before that.
    ASSERT_TRUE(s.tables[JobKind::Folder]->locate(QStringLiteral("YEDEK_ADI"), QStringLiteral("Belgeler")));
    s.tables[JobKind::Folder]->remove();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.queue.idle(); }, 30000));
    EXPECT_EQ(s.statuses(), QStringList{"Başarısız.Yedekleme kaydı bulunamadı."});
    EXPECT_TRUE(s.translatedTexts.contains(QStringLiteral("Yedekleme kaydı bulunamadı.")));
}

TEST(RunnerFailureTexts, ARunFolderThatCannotBeMadeLeadsWithTheTurkishStatementOfTheSystemError) {
    QTemporaryDir source, work;
    QFile data(source.filePath("a.txt"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("a");
    data.close();
    // The target names a file: no folder can be made below it.
    const QString target = work.filePath("dosya");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Service s;
    // The run folder is made on the engine's thread, where no translation can be used; the text
    // the user reads is translated when the run's result is worded.
    s.translations.insert(QStringLiteral("Yoldaki bir ad klasör değil"),
                          QStringLiteral("Bir ad klasör değil"));
    writeJobs(JobKind::Folder, {folderJob("Belgeler", source.path(), target)});
    s.load();
    ASSERT_EQ(s.queue.start(JobKind::Folder, "Belgeler", true, false), RunQueue::StartOutcome::Started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.queue.idle(); }, 30000));
    const QStringList statuses = s.statuses();
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_TRUE(statuses.first().startsWith(QStringLiteral("Başarısız."))) << statuses.first().toStdString();
    EXPECT_TRUE(
        statuses.first().contains(QStringLiteral(": Bir ad klasör değil (") + systemText(ENOTDIR) + u')'))
        << statuses.first().toStdString();
}

// A Firebird job whose login the server refuses: the popup's reason and the log line lead with the
// Turkish statement of a wrong login, through the translation, and the server's text follows.
TEST(RunnerFailureTexts, AWrongFirebirdLoginIsToldInTurkishBeforeTheServersText) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    QTemporaryDir target;
    Service s;
    const QString translated = QStringLiteral("Giriş bilgileri yanlış (çeviri).");
    s.translations.insert(serverstatus::kGirisHatali, translated);
    writeJobs(JobKind::Firebird, {{{"YEDEK_ADI", "Muhasebe"},
                                   {"AKTIF", true},
                                   {"KAYNAK_DOSYA", database},
                                   {"USERNAME", serverLogin().user},
                                   {"USERPWD", "Yanlis-Parola-9931"},
                                   {"HEDEF_DIZIN", target.path()}}});
    s.load();
    RunResult result;
    QObject::connect(&s.queue, &RunQueue::runStarted, [&result](BackupRun *run) {
        QObject::connect(run, &BackupRun::finished, [&result](const RunResult &r) { result = r; });
    });
    ASSERT_EQ(s.queue.start(JobKind::Firebird, "Muhasebe", true, false), RunQueue::StartOutcome::Started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.queue.idle(); }, kGuardMs));

    const QStringList statuses = s.statuses();
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_TRUE(statuses.first().startsWith(QStringLiteral("Başarısız.") + translated + u' '))
        << statuses.first().toStdString();
    EXPECT_TRUE(statuses.first().contains(QStringLiteral("Your user name and password are not defined")))
        << "the server's own text follows: " << statuses.first().toStdString();
    const QString popup = result.popupText(s.queue.translator());
    EXPECT_TRUE(popup.startsWith(QStringLiteral("Başarısız.\n") + translated + u' ')) << popup.toStdString();
    EXPECT_FALSE((statuses.first() + popup).contains(QStringLiteral("Yanlis-Parola-9931")));
}

// The line a server backup's run writes itself when it ends before the engine's result (the program
// ends meanwhile) names the job's database without its server and the backup file, as the engine's
// own lines of the same run do.
TEST(RunnerFailureTexts, AServerBackupEndedBeforeItsResultNamesWhatItsOtherLinesName) {
    QTemporaryDir target;
    const struct {
        JobKind kind;
        QVariantMap job;
        QString source;     // as every line of the run names it
        QString backupFile; // in the run folder
    } cases[] = {
        // Nothing listens on port 1 of the loopback address: each run fails at once.
        {JobKind::Firebird,
         {{"YEDEK_ADI", "Muhasebe"},
          {"KAYNAK_DOSYA", "127.0.0.1/1:/yok/MUHASEBE.FDB"},
          {"HEDEF_DIZIN", target.filePath("fb")}},
         "/yok/MUHASEBE.FDB",
         "MUHASEBE.fbk"},
        {JobKind::MSSQL,
         {{"YEDEK_ADI", "Stok"},
          {"INSTANCE", "127.0.0.1,1"},
          {"KAYNAK_DOSYA", "STOK"},
          {"HEDEF_DIZIN", target.filePath("ms")}},
         "STOK",
         "STOK.MDB"},
    };
    for (const auto &c : cases) {
        const QString name = c.job.value("YEDEK_ADI").toString();
        SCOPED_TRACE(name.toStdString());
        Service s;
        const QDateTime now(QDate(2011, 3, 12), QTime(14, 5, 30));
        s.queue.clock = [now] { return now; };
        writeJobs(c.kind, {c.job});
        s.load();
        // The run's own line: it ends with the engine's result.
        ASSERT_EQ(s.queue.start(c.kind, name, true, false), RunQueue::StartOutcome::Started);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.queue.idle(); }, 60000));
        ASSERT_EQ(s.book.backupLines().size(), 1);
        const auto own = sourceAndTarget(s.book.backupLines().first());

        // The same run ended by its window's close before the engine's result has arrived.
        QPointer<BackupRun> shown;
        QObject::connect(&s.queue, &RunQueue::runStarted, [&shown](BackupRun *run) {
            run->attachView();
            shown = run;
        });
        ASSERT_EQ(s.queue.start(c.kind, name, true, false), RunQueue::StartOutcome::Started);
        ASSERT_TRUE(shown);
        shown->begin();
        shown->acknowledgeClose();
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.queue.idle(); }, 60000));
        ASSERT_EQ(s.book.backupLines().size(), 2);
        const QString cut = s.book.backupLines().last();
        EXPECT_TRUE(cut.endsWith(QStringLiteral("|DURUMU=Başarısız.Yedekleme sonuçlanmadan sona erdi.")))
            << cut.toStdString();
        EXPECT_EQ(sourceAndTarget(cut), own);
        const QString runFolder = c.job.value("HEDEF_DIZIN").toString() + u'/' +
                                  runFolderName(name, now.addSecs(-5).date(), now.addSecs(-5).time());
        EXPECT_EQ(own, std::make_pair(c.source, runFolder + u'/' + c.backupFile));
    }
}
