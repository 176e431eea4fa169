// Folder backup benchmark: builds a synthetic source tree (many small files and a few large ones),
// runs a folder job through the real engine in copy mode and in zip mode, and in the same run
// `cp -a` and Info-ZIP `zip -r -6 -P` on the same tree; prints times, files/s, MB/s and ratios.
// It also lists trees of N and 4N files to show that listing grows linearly, and prints the
// process's peak memory after each step (it must not grow with the size of the large files).
//
// Usage: folder_backup_bench [--files N] [--large K] [--large-mb M] [--repeat R] [--dir PATH]

#include "BackupStamp.h"
#include "FolderBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>

#include <sys/resource.h>

using namespace zb::backup;

namespace {

struct Options {
    int files = 5000;
    int large = 4;
    int largeMb = 64;
    int repeat = 1;
    QString dir;
};

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Text that compresses about as well as ordinary documents do.
QByteArray textBlock(QRandomGenerator &rng, int size) {
    static const char *words[] = {"yedek ", "dosya ",  "klasör ",  "muhasebe ", "fatura ", "2011 ", "kayıt ",
                                  "tutar ", "toplam ", "müşteri ", "\r\n",      "stok ",   "kasa ", "banka "};
    QByteArray out;
    out.reserve(size + 16);
    while (out.size() < size)
        out += words[rng.bounded(int(sizeof words / sizeof *words))];
    out.truncate(size);
    return out;
}

void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Small files spread over folders of 100, two levels deep; large files written in 1 MiB pieces
// (half text, half random bytes).
qint64 makeTree(const QString &root, int files, int large, int largeMb, bool empty) {
    QRandomGenerator rng(20110312);
    qint64 bytes = 0;
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/d%1/e%2").arg(i / 1000).arg((i / 100) % 10);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        const QByteArray data = empty ? QByteArray() : textBlock(rng, 512 + int(rng.bounded(15 * 1024)));
        writeFile(folder + QStringLiteral("/f%1.%2").arg(i).arg(i % 3 ? QStringLiteral("txt")
                                                                      : QStringLiteral("dat")),
                  data);
        bytes += data.size();
    }
    for (int i = 0; i < large; ++i) {
        const QString path = root + QStringLiteral("/buyuk/b%1.bin").arg(i);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (int mb = 0; mb < largeMb; ++mb) {
            if (mb % 2) {
                rng.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
                f.write(chunk);
            } else {
                f.write(textBlock(rng, 1 << 20));
            }
        }
        bytes += qint64(largeMb) << 20;
    }
    return bytes;
}

double runProcess(const QString &program, const QStringList &args, const QString &workDir) {
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

void line(const char *what, double seconds, int files, qint64 bytes) {
    std::printf("  %-28s %8.3f s  %10.0f files/s  %8.1f MB/s  peak %6ld MB\n", what, seconds, files / seconds,
                bytes / 1048576.0 / seconds, peakRssKb() / 1024);
}

FolderJob jobFor(const QString &source, const QString &target, bool zip) {
    FolderJob job;
    job.yedekAdi = QStringLiteral("Bench");
    job.kaynakDizin = source;
    job.hedefDizin = target;
    job.altDizin = true;
    job.zipYedekle = zip;
    job.zipParola1 = QStringLiteral("Gizli123");
    job.dosyaTurleri = {QStringLiteral("*.*")};
    return job;
}

double best(int repeat, const std::function<double(int)> &once) {
    double b = std::numeric_limits<double>::max();
    for (int r = 0; r < repeat; ++r)
        b = std::min(b, once(r));
    return b;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString &k = args[i];
        const QString &v = args[i + 1];
        if (k == QLatin1String("--files"))
            o.files = v.toInt();
        else if (k == QLatin1String("--large"))
            o.large = v.toInt();
        else if (k == QLatin1String("--large-mb"))
            o.largeMb = v.toInt();
        else if (k == QLatin1String("--repeat"))
            o.repeat = std::max(1, v.toInt());
        else if (k == QLatin1String("--dir"))
            o.dir = v;
    }
    QTemporaryDir tmp(o.dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/zbbench-XXXXXX")
                                      : o.dir + QStringLiteral("/zbbench-XXXXXX"));
    if (!tmp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString root = tmp.path();
    const QString source = root + QStringLiteral("/Veri");

    std::printf("Building the tree: %d small files, %d large files of %d MB ...\n", o.files, o.large,
                o.largeMb);
    const qint64 bytes = makeTree(source, o.files, o.large, o.largeMb, false);
    const int files = o.files + o.large;
    std::printf("  %d files, %.1f MB in %s; peak memory so far %ld MB\n\n", files, bytes / 1048576.0,
                qPrintable(source), peakRssKb() / 1024);

    // Listing grows linearly: N and 4N empty files.
    std::printf("Listing (empty files, one mask):\n");
    const int n = std::max(1000, o.files);
    double perFile[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const int count = k == 0 ? n : 4 * n;
        const QString tree = root + QStringLiteral("/list%1").arg(count);
        makeTree(tree, count, 0, 0, true);
        QElapsedTimer t;
        t.start();
        const FileListing l =
            DosyaListesiOlustur(true, tree, root + QStringLiteral("/x"), {QStringLiteral("*.*")});
        const double s = t.nsecsElapsed() / 1e9;
        perFile[k] = s / count;
        std::printf("  %7d files  %8.3f s  %6.2f us/file  (%d listed)\n", count, s, perFile[k] * 1e6,
                    int(l.dosyaSayisi));
        QDir(tree).removeRecursively();
    }
    std::printf("  time per file, 4N against N: %.2f (1.00 = linear)\n\n", perFile[1] / perFile[0]);

    const bool haveZip = !QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty();
    FolderBackupEngine engine;

    std::printf("Copy mode (best of %d):\n", o.repeat);
    const double cpTime = best(o.repeat, [&](int r) {
        const QString dst = root + QStringLiteral("/cp%1").arg(r);
        const double s = runProcess(QStringLiteral("cp"), {QStringLiteral("-a"), source, dst}, root);
        QDir(dst).removeRecursively();
        return s;
    });
    line("cp -a", cpTime, files, bytes);
    const double copyTime = best(o.repeat, [&](int r) {
        const QString target = root + QStringLiteral("/copy%1").arg(r);
        QElapsedTimer t;
        t.start();
        const FolderBackupPlan plan = FolderBackupPlan::prepare(jobFor(source, target, false),
                                                                QDate::currentDate(), QTime::currentTime());
        const FolderBackupResult result = engine.run(plan);
        const double s = t.nsecsElapsed() / 1e9;
        if (!result.BackupComplete || result.filesDone != files)
            std::fprintf(stderr, "copy failed: %s\n", qPrintable(result.statusText()));
        QDir(target).removeRecursively();
        return s;
    });
    line("engine, copy (list + copy)", copyTime, files, bytes);
    std::printf("  engine / cp -a: %.2f (<= 1.00 is the goal)\n\n", copyTime / cpTime);

    std::printf("Zip mode, deflate level 6, traditional encryption (best of %d):\n", o.repeat);
    double zipTime = -1;
    if (haveZip) {
        zipTime = best(o.repeat, [&](int r) {
            const QString out = root + QStringLiteral("/infozip%1.zip").arg(r);
            const double s =
                runProcess(QStringLiteral("zip"),
                           {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-6"),
                            QStringLiteral("-P"), QStringLiteral("Gizli123"), out, QStringLiteral(".")},
                           source);
            std::printf("    (zip archive %.1f MB)\n", QFileInfo(out).size() / 1048576.0);
            QFile::remove(out);
            return s;
        });
        line("zip -r -6 -P", zipTime, files, bytes);
    } else {
        std::printf("  Info-ZIP zip is not installed; no comparison\n");
    }
    const double engineZip = best(o.repeat, [&](int r) {
        const QString target = root + QStringLiteral("/zip%1").arg(r);
        QElapsedTimer t;
        t.start();
        const FolderBackupPlan plan = FolderBackupPlan::prepare(jobFor(source, target, true),
                                                                QDate::currentDate(), QTime::currentTime());
        const FolderBackupResult result = engine.run(plan);
        const double s = t.nsecsElapsed() / 1e9;
        if (!result.BackupComplete || result.filesDone != files)
            std::fprintf(stderr, "zip failed: %s\n", qPrintable(result.statusText()));
        std::printf("    (engine archive %.1f MB)\n", QFileInfo(result.targetPath).size() / 1048576.0);
        QDir(target).removeRecursively();
        return s;
    });
    line("engine, zip (list + zip)", engineZip, files, bytes);
    if (zipTime > 0)
        std::printf("  engine / zip: %.2f (<= 1.00 is the goal)\n", engineZip / zipTime);
    std::printf("\nPeak memory of the whole run: %ld MB (largest file %d MB)\n", peakRssKb() / 1024,
                o.largeMb);
    return 0;
}
