// Firebird backup and restore benchmark. Runs the program's Firebird engines beside the Firebird
// utilities on a generated database of a few hundred megabytes on the local server, and prints
// times, ratios and the goals:
//   - backup: the engine (its backup program when installed, and its services stream alone), `gbak
//     -b -se 127.0.0.1:service_mgr <db> stdout > file` (the services stream), `gbak -b
//     127.0.0.1:<db> file` (client side over the remote protocol) and the server-side backup
//     (`gbak -b -se ... <db> <file the server writes>`);
//   - restore: the engine (the backup file sent through the services manager), `gbak -c -se ...
//     stdin <db>`, `gbak -c <file> 127.0.0.1:<db>` and the server-side restore.
// Goals: backup at most 1.2x `gbak -b` over the remote protocol; restore at most 1.2x `gbak -c`
// (the server's restore of the user's file, `gbak -c -se ... stdin`; the client-side `gbak -c` is
// printed too).
// The database is made once (rows inserted through the client in blocks) unless --database names
// one. The login comes from ISC_USER / ISC_PASSWORD or /etc/firebird/3.0/SYSDBA.password. Runs
// alternate tool by tool; figures are medians over the repeats. Nothing is asserted.
//
// Usage: firebird_backup_bench [--mb N] [--repeat R] [--database PATH] [--dir PATH]
//                              [--parts backup,restore]

#include "FbServices.h"
#include "FirebirdBackup.h"
#include "FirebirdPasswordFile.h"
#include "FirebirdRestore.h"
#include "ProcessLocale.h"
#include "RunContexts.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace zb;
using namespace zb::backup;

namespace {

QString user;
QString password;

QString statusText(const ISC_STATUS *status) {
    QStringList parts;
    char buffer[512];
    const ISC_STATUS *cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        parts << QString::fromUtf8(buffer);
    return parts.join(u' ');
}

bool failed(const ISC_STATUS *status) {
    return status[0] == 1 && status[1] != 0;
}

QString sqlText(const QString &text) {
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Creates the database and fills a table with rows of about 300 bytes of varied text, inserted by
// the server in blocks of an EXECUTE BLOCK each.
QString makeDatabase(const QString &path, int megabytes) {
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray create =
        (QStringLiteral("CREATE DATABASE ") + sqlText(QStringLiteral("127.0.0.1:") + path) +
         QStringLiteral(" USER ") + sqlText(user) + QStringLiteral(" PASSWORD ") + sqlText(password) +
         QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8"))
            .toUtf8();
    isc_dsql_execute_immediate(status, &db, &tr, 0, create.constData(), 3, nullptr);
    if (failed(status))
        return statusText(status);
    const auto run = [&](const QString &sql) {
        isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
        if (failed(status))
            return false;
        const QByteArray text = sql.toUtf8();
        isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), 3, nullptr);
        if (failed(status))
            return false;
        isc_commit_transaction(status, &tr);
        return !failed(status);
    };
    if (!run(QStringLiteral("CREATE TABLE KAYIT (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(100), "
                            "B DOUBLE PRECISION, C VARCHAR(200))")))
        return statusText(status);
    const int rows = megabytes * 3300; // about 60 MB of database per 200000 rows
    constexpr int kBlock = 100000;
    for (int first = 0; first < rows; first += kBlock) {
        const QString block =
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I < %2) DO BEGIN "
                "INSERT INTO KAYIT VALUES (:I, UUID_TO_CHAR(GEN_UUID()) || ' ' || "
                "UUID_TO_CHAR(GEN_UUID()), RAND() * 1e6, UUID_TO_CHAR(GEN_UUID()) || ' kayit ' || "
                ":I || ' ' || UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID())); I = I + 1; END END")
                .arg(first)
                .arg(std::min(rows, first + kBlock));
        if (!run(block))
            return statusText(status);
    }
    isc_detach_database(status, &db);
    return {};
}

QProcessEnvironment loginEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), user);
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    zb::useCLocaleInChild(env);
    return env;
}

// Runs gbak with the arguments, its standard input and output from and to files when given; the
// seconds it took, or -1 (with its output printed) when it failed.
double timeGbak(const QStringList &args, const QString &input = {}, const QString &output = {}) {
    QProcess gbak;
    gbak.setProcessEnvironment(loginEnvironment());
    gbak.setStandardInputFile(input.isEmpty() ? QProcess::nullDevice() : input);
    if (!output.isEmpty())
        gbak.setStandardOutputFile(output);
    QElapsedTimer timer;
    timer.start();
    gbak.start(QStringLiteral("gbak"), args);
    gbak.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (gbak.exitStatus() != QProcess::NormalExit || gbak.exitCode() != 0) {
        std::printf("    gbak %s failed: %s\n", args.join(u' ').toLocal8Bit().constData(),
                    gbak.readAllStandardError().constData());
        return -1;
    }
    return seconds;
}

double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void goal(const char *what, double value, double limit) {
    std::printf("  %-48s %6.2f  (goal <= %.2f: %s)\n", what, value, limit,
                value <= limit ? "met" : "NOT met");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp).
    zb::useCCaseAndNumbersInProcess();
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line as it comes, also into a file
    int megabytes = 300;
    int repeat = 3;
    QString database;
    QString dir = QDir::tempPath();
    QStringList parts{QStringLiteral("backup"), QStringLiteral("restore")};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--mb"))
            megabytes = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--repeat"))
            repeat = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--database"))
            database = args[i + 1];
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
        else if (args[i] == QLatin1String("--parts"))
            parts = args[i + 1].split(u',', Qt::SkipEmptyParts);
    }
    user = qEnvironmentVariable("ISC_USER", zbtest::passwordFileValue(QStringLiteral("ISC_USER")));
    if (user.isEmpty())
        user = QStringLiteral("SYSDBA");
    password =
        qEnvironmentVariable("ISC_PASSWORD", zbtest::passwordFileValue(QStringLiteral("ISC_PASSWORD")));
    if (password.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty()) {
        std::fprintf(stderr, "needs the SYSDBA password (ISC_PASSWORD) and the Firebird utilities (gbak)\n");
        return 1;
    }

    // The server writes databases and its own backup files here.
    QTemporaryDir work(dir + QStringLiteral("/fbbench-XXXXXX"));
    QFile::setPermissions(work.path(), QFileDevice::Permissions(0x7777));
    if (database.isEmpty()) {
        database = work.filePath(QStringLiteral("Bench.fdb"));
        QElapsedTimer made;
        made.start();
        const QString error = makeDatabase(database, megabytes);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "the database could not be made: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        std::printf("database of %.0f MB made in %.1f s\n", double(QFileInfo(database).size()) / 1e6,
                    double(made.elapsed()) / 1000);
    }
    const QString remoteDb = QStringLiteral("127.0.0.1:") + database;
    const QString service = QStringLiteral("127.0.0.1:service_mgr");
    const QString serverFile = work.filePath(QStringLiteral("sunucu.fbk"));
    const QString restored = work.filePath(QStringLiteral("Geri.fdb"));

    std::map<std::string, std::vector<double>> times;
    const auto note = [&](const char *name, double seconds) {
        if (seconds >= 0)
            times[name].push_back(seconds);
    };
    const auto engineBackup = [&](bool tool) {
        QTemporaryDir target;
        // The job's run as the run queue starts it, with its run folders.
        const FirebirdBackupJob job = FirebirdBackupJob::forRun(zbtest::runContext(
            zbtest::jobRecord(JobKind::Firebird, {{QStringLiteral("YEDEK_ADI"), QStringLiteral("Bench")},
                                                  {QStringLiteral("KAYNAK_DOSYA"), database},
                                                  {QStringLiteral("USERNAME"), user},
                                                  {QStringLiteral("USERPWD"), password},
                                                  {QStringLiteral("HEDEF_DIZIN"), target.path()}}),
            QDateTime::currentDateTime()));
        QElapsedTimer timer;
        timer.start();
        const FirebirdBackupResult result = backUpFirebird(job, tool ? firebirdBackupTool() : QString(), {});
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!result.ok())
            std::printf("    engine backup failed: %s\n", result.message.toLocal8Bit().constData());
        return result.ok() ? seconds : -1;
    };

    QTemporaryDir files;
    const QString streamed = files.filePath(QStringLiteral("akis.fbk"));
    const QString remote = files.filePath(QStringLiteral("uzak.fbk"));
    // The restores read the backup file gbak made over the remote protocol.
    if (!parts.contains(QStringLiteral("backup")) && parts.contains(QStringLiteral("restore"))) {
        timeGbak({QStringLiteral("-b"), remoteDb, remote});
        timeGbak({QStringLiteral("-b"), QStringLiteral("-se"), service, database, serverFile});
    }
    for (int r = 0; parts.contains(QStringLiteral("backup")) && r < repeat; ++r) {
        std::printf("backup round %d\n", r + 1);
        note("engine", engineBackup(true));
        note("engine, services stream", engineBackup(false));
        note("gbak -b -se stdout", timeGbak({QStringLiteral("-b"), QStringLiteral("-se"), service, database,
                                             QStringLiteral("stdout")},
                                            {}, streamed));
        note("gbak -b remote", timeGbak({QStringLiteral("-b"), remoteDb, remote}));
        QFile::remove(serverFile);
        note("server-side gbak -b",
             timeGbak({QStringLiteral("-b"), QStringLiteral("-se"), service, database, serverFile}));
    }
    for (int r = 0; parts.contains(QStringLiteral("restore")) && r < repeat; ++r) {
        std::printf("restore round %d\n", r + 1);
        FirebirdRestoreJob job;
        job.kaynakDosya = remote;
        job.hedefDosya = restored;
        job.kullaniciAdi = user;
        job.kullaniciSifre = password;
        job.replace = true;
        QElapsedTimer timer;
        timer.start();
        const FirebirdRestoreResult result = restoreFirebird(job);
        if (result.ok())
            note("engine restore", double(timer.nsecsElapsed()) / 1e9);
        else
            std::printf("    engine restore failed: %s\n", result.message.toLocal8Bit().constData());
        // A replace where the program cannot rename in the target's folder: the old database is
        // backed up through the server first, so it can come back if the replace fails.
        job.way = FirebirdRestoreWay::SaveOldFirst;
        timer.restart();
        const FirebirdRestoreResult saving = restoreFirebird(job);
        if (saving.ok())
            note("engine restore, old saved first", double(timer.nsecsElapsed()) / 1e9);
        else
            std::printf("    engine restore failed: %s\n", saving.message.toLocal8Bit().constData());
        note("gbak -c -se stdin",
             timeGbak({QStringLiteral("-c"), QStringLiteral("-rep"), QStringLiteral("-se"), service,
                       QStringLiteral("stdin"), restored},
                      remote));
        note("gbak -c remote", timeGbak({QStringLiteral("-c"), QStringLiteral("-rep"), remote,
                                         QStringLiteral("127.0.0.1:") + restored}));
        note("server-side gbak -c", timeGbak({QStringLiteral("-c"), QStringLiteral("-rep"),
                                              QStringLiteral("-se"), service, serverFile, restored}));
    }

    std::printf("\nmedian seconds over %d runs (database %s, backup file %.0f MB)\n", repeat,
                database.toLocal8Bit().constData(), double(QFileInfo(remote).size()) / 1e6);
    for (const auto &[name, values] : times)
        std::printf("  %-30s %7.2f\n", name.c_str(), median(values));
    const auto m = [&](const char *name) { return median(times[name]); };
    std::printf("\nratios\n");
    std::printf("  %-48s %6.2f\n", "engine services stream / gbak -b remote",
                m("engine, services stream") / m("gbak -b remote"));
    std::printf("  %-48s %6.2f\n", "gbak -b -se stdout / gbak -b remote",
                m("gbak -b -se stdout") / m("gbak -b remote"));
    std::printf("  %-48s %6.2f\n", "engine backup / server-side gbak -b",
                m("engine") / m("server-side gbak -b"));
    std::printf("  %-48s %6.2f\n", "engine restore, old saved first / engine restore",
                m("engine restore, old saved first") / m("engine restore"));
    std::printf("  %-48s %6.2f\n", "engine restore / server-side gbak -c",
                m("engine restore") / m("server-side gbak -c"));
    std::printf("\ngoals\n");
    goal("engine backup / gbak -b remote", m("engine") / m("gbak -b remote"), 1.2);
    // The server restores a database fastest itself; a client-side `gbak -c` over the remote
    // protocol sends every row on its own and is far slower, so the measure is the server's restore
    // of the user's file as gbak starts it.
    goal("engine restore / gbak -c -se stdin", m("engine restore") / m("gbak -c -se stdin"), 1.2);
    std::printf("  %-48s %6.2f\n", "engine restore / gbak -c remote",
                m("engine restore") / m("gbak -c remote"));
    return 0;
}
