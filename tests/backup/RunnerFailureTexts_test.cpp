// What a run that fails tells the user: the runners' own failures and failures that carry a system
// error read in the program's language, through its translation.
#include "EngineRunners.h"
#include "JobFiles.h"
#include "JobTables.h"
#include "RunLogBook.h"
#include "RunQueue.h"
#include "Schedule.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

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
    std::map<JobKind, std::unique_ptr<TMemTable>> tables;
    RunLogBook book;
    // The translator is the queue's from its making, as the windows hand theirs over.
    RunQueue queue{[this](const QString &text) {
        translatedTexts << text;
        return translations.value(text, text);
    }};
    QStringList translatedTexts;
    QHash<QString, QString> translations;

    Service() {
        for (JobKind k : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL}) {
            tables[k] = std::make_unique<TMemTable>();
            tables[k]->setFieldDefs(jobFields(k));
            tables[k]->open();
        }
        installRunners(queue);
        queue.tables = [this](JobKind k) { return tables[k].get(); };
        queue.setLogBook(&book);
    }
    void load() {
        for (auto &[k, t] : tables)
            TabloYukle(*t, jobFilePath(k));
    }
    QStringList statuses() const {
        QStringList s;
        for (const QString &line : book.backupLines())
            s << line.section(QStringLiteral("DURUMU="), 1);
        return s;
    }
};

QVariantMap folderJob(const QString &name, const QString &source, const QString &target) {
    return {{"YEDEK_ADI", name},    {"AKTIF", true},          {"YEDEK_ZAMANI", SuHours}, {"PERYOT", 1},
            {"DOSYA_TURU1", "*.*"}, {"KAYNAK_DIZIN", source}, {"HEDEF_DIZIN", target},   {"ALT_DIZIN", true}};
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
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
