// Ending the program while a Firebird backup runs: the client library is shut down first, so a
// login the server delays or a running service returns at once and none of the library's threads
// outlives the program's memory. Each end runs in a process of its own that must exit normally.
#include "FbServices.h"
#include "FirebirdFixture.h"
#include "helpers/MonotonicClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>

using namespace zbtest;

namespace {

struct ChildEnd {
    bool normal = false; // ended by returning from main, not by a signal
    int code = -1;
    qint64 endMs = -1; // from the moment the end began to the process being gone; -1: never began
    QString output;
};

ChildEnd runChild(const QString &database, const QString &password, const QString &baseFolder,
                  int endAfterMs) {
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZB_FIREBIRD_END_CHILD),
            {database, serverLogin().user, password, baseFolder, QString::number(endAfterMs)});
    ChildEnd end;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        end.output = QStringLiteral("did not end within a minute");
        return end;
    }
    const qint64 gone = monotonicMs();
    end.normal = p.exitStatus() == QProcess::NormalExit;
    end.code = p.exitCode();
    end.output = QString::fromLocal8Bit(p.readAll());
    const qsizetype at = end.output.indexOf(QLatin1String("ending at "));
    if (at >= 0)
        end.endMs = gone - end.output.mid(at + 10).section(u'\n', 0, 0).toLongLong();
    return end;
}

} // namespace

TEST(FirebirdEnd, AnEndDuringADelayedLoginIsNotKeptWaiting) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    // Wrong passwords: after a few failed logins the server answers the next ones only after a
    // delay of several seconds. Each end must still come within two seconds.
    for (int i = 0; i < 6; ++i) {
        ServerFolder target;
        const ChildEnd end =
            runChild(database, QStringLiteral("Yanlis-Parola"), target.path(QStringLiteral("Run")), 300);
        EXPECT_TRUE(end.normal && end.code == 0) << end.output.toStdString();
        EXPECT_GE(end.endMs, 0) << end.output.toStdString();
        EXPECT_LE(end.endMs, 2000) << "login " << i << ": the end took " << end.endMs << " ms";
    }
}

TEST(FirebirdEnd, EndingAtAnyMomentOfABackupNeverCrashes) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = sampleDatabase(data);
    // ZB_FIREBIRD_END_RUNS sets how many ends are tried (the default keeps the suite quick).
    const int runs = qEnvironmentVariableIsSet("ZB_FIREBIRD_END_RUNS")
                         ? qEnvironmentVariableIntValue("ZB_FIREBIRD_END_RUNS")
                         : 60;
    QRandomGenerator random(20261212);
    int crashes = 0;
    int slow = 0;
    for (int i = 0; i < runs; ++i) {
        ServerFolder target;
        // From before the login to after the last byte of a small database's backup.
        const int endAfter = int(random.bounded(0, 500));
        const ChildEnd end =
            runChild(database, serverLogin().password, target.path(QStringLiteral("Run")), endAfter);
        if (!end.normal || end.code != 0) {
            ++crashes;
            ADD_FAILURE() << "run " << i << " ended after " << endAfter
                          << " ms by a crash or an error: " << end.output.toStdString();
        } else if (end.endMs < 0 || end.endMs > 2000) {
            ++slow;
            ADD_FAILURE() << "run " << i << " (end after " << endAfter << " ms) took " << end.endMs
                          << " ms to end: " << end.output.toStdString();
        }
    }
    EXPECT_EQ(crashes, 0);
    EXPECT_EQ(slow, 0);
}

// The tray program's end (SIGTERM at log-out or shut-down) while a job's backup of a database of
// some size streams: the run is logged as failed and its unfinished run folder is gone before the
// process is, at whatever moment after the folder appeared the end comes.
TEST(FirebirdEnd, AnEndDuringARunLogsAFailureAndLeavesNoUnfinishedFolder) {
    SKIP_WITHOUT_FIREBIRD();
    ServerFolder data;
    const QString database = data.path(QStringLiteral("Buyuk.fdb"));
    const QString created = createDatabase(database);
    ASSERT_TRUE(created.isEmpty()) << created.toStdString();
    const QString filled = fillLargeTable(database, 200000); // about 60 MB
    ASSERT_TRUE(filled.isEmpty()) << filled.toStdString();

    for (const int endAfter : {0, 500, 1000, 1500, 2000}) {
        SCOPED_TRACE(endAfter);
        ServerFolder target;
        QTemporaryDir program;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZB_PROGRAM_DIR"), program.path());
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(ZB_FIREBIRD_RUN_END_CHILD),
                {database, serverLogin().user, serverLogin().password, target.path(QStringLiteral("Hedef")),
                 QString::number(endAfter)});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(p.readAll());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << output.toStdString();
        const QStringList left = QDir(target.path(QStringLiteral("Hedef")))
                                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QFile log(program.filePath(QStringLiteral("backup2.ask")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << output.toStdString();
        const QString lines = QStringDecoder("windows-1254").decode(log.readAll());
        if (left.isEmpty()) {
            EXPECT_TRUE(lines.contains(QStringLiteral("DURUMU=Başarısız."))) << lines.toStdString();
            // Told as a cancelled folder run is, or as a run that ended before its result.
            const QString status = lines.section(QStringLiteral("DURUMU="), -1).trimmed();
            EXPECT_TRUE(status == QStringLiteral("Başarısız.İptal edildi.") ||
                        status == QStringLiteral("Başarısız.Yedekleme sonuçlanmadan sona erdi."))
                << lines.toStdString();
        } else {
            // The backup was whole before the end came: a finished run folder, logged as made.
            EXPECT_EQ(left.size(), 1) << left.join(u' ').toStdString();
            EXPECT_FALSE(left.first().endsWith(QStringLiteral(".zbpart"))) << left.first().toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("DURUMU=Başarılı")))
                << lines.toStdString() << " left: " << left.join(u' ').toStdString();
        }
    }
}
