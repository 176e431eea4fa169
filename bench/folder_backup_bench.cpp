// Folder backup benchmark. Runs folder jobs through the real engine beside the tools people
// compare it with, on three trees, and prints times, ratios and the goals:
//   - trees: many small text files, a source tree (a copy of /usr/include, or --source-tree), and a
//     few large random files;
//   - copy mode against `cp -a`, and against `cp -a` followed by `sync -f` (a copy that is on the
//     disk when it ends, as the engine's run folder is before it takes its name);
//   - zip mode against Info-ZIP `zip -r -6 -P`, 7-Zip's zip writer (`7z a -tzip -mx=5 -p`, traditional
//     encryption) and `tar | pigz -p N` (parallel deflate without encryption, for reference), on all
//     processors and on one (`taskset -c 0`);
//   - warm (file data cached) and cold (the tree's file data evicted from the page cache with
//     posix_fadvise before each run; folder and inode data stay cached);
//   - the processor time (user + system) of every run beside its time, and the engine's against
//     `cp -a`'s: a copy that waits on the disk as fast as `cp -a` may still burn the processors;
//   - peak memory of the engine in both modes at 10k, 100k and 300k files, in nested folders of 100
//     files and all in one folder, and what it keeps after the run once the freed memory has gone
//     back to the system (as the run queue does when a run ends).
// Every engine run is a child process of its own (this program with --child), so that its peak
// memory is its own. Runs alternate tool by tool; ratios are medians over the repeats.
//
// Usage: folder_backup_bench [--files N] [--large K] [--large-mb M] [--source-tree PATH]
//                            [--repeat R] [--dir PATH] [--trees small,source,large]
//                            [--memory 10000,100000,300000] [--no-cold] [--modes copy,zip]
//                            [--flat-files N]
// The tree "flat" (not run unless named in --trees) is N small files (default 50000) in one folder.

#include "BackupStamp.h"
#include "FolderBackup.h"
#include "RunContexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace zb::backup;

namespace {

const QString kPassword = QStringLiteral("Gizli123");

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long currentRssKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

bool have(const char *program) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Trees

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

// Small text files (0.5 to 16 KB, or empty) in folders of 100, two levels deep.
qint64 makeSmallTree(const QString &root, int files, bool empty) {
    QRandomGenerator rng(20110312);
    qint64 bytes = 0;
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/d%1/e%2").arg(i / 1000).arg((i / 100) % 10);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        const QByteArray data = empty ? QByteArray() : textBlock(rng, 512 + int(rng.bounded(15 * 1024)));
        writeFile(folder + QStringLiteral("/f%1.txt").arg(i), data);
        bytes += data.size();
    }
    return bytes;
}

// Small text files (or empty ones) all in one folder.
qint64 makeFlatTree(const QString &root, int files, bool empty) {
    QRandomGenerator rng(20240229);
    QDir().mkpath(root);
    qint64 bytes = 0;
    for (int i = 0; i < files; ++i) {
        const QByteArray data = empty ? QByteArray() : textBlock(rng, 512 + int(rng.bounded(3 * 1024)));
        writeFile(root + QStringLiteral("/f%1.txt").arg(i), data);
        bytes += data.size();
    }
    return bytes;
}

qint64 makeLargeTree(const QString &root, int count, int megabytes) {
    QRandomGenerator rng(19800101);
    QDir().mkpath(root);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        QFile f(root + QStringLiteral("/b%1.bin").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            std::exit(1);
        for (int mb = 0; mb < megabytes; ++mb) {
            rng.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            f.write(chunk);
        }
    }
    return qint64(count) * megabytes << 20;
}

struct TreeInfo {
    QString name;
    QString path;
    int files = 0;
    qint64 bytes = 0;
};

TreeInfo measureTree(const QString &name, const QString &path) {
    TreeInfo t{name, path, 0, 0};
    // What the engine backs up: regular files and links to them, hidden ones too.
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++t.files;
        t.bytes += it.fileInfo().size();
    }
    return t;
}

// Drops the tree's file data from the page cache (clean pages only; nothing is written).
void evict(const QString &path) {
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const int fd = ::open(QFile::encodeName(it.next()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Runs

struct Measurement {
    double seconds = -1;
    double cpuSeconds = -1; // user + system of the process and everything it waited for
    long peakKb = 0;
    long afterKb = 0;
    qint64 output = 0;
};

// The processor time of the children waited for so far (a child's own children count once it has
// waited for them).
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Measurement runShell(const QString &command, const QString &workDir, const QString &output) {
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    const double cpuBefore = childrenCpuSeconds();
    t.start();
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    Measurement r;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(command));
        return r;
    }
    r.seconds = t.nsecsElapsed() / 1e9;
    r.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    r.output = QFileInfo(output).size();
    return r;
}

// The engine in a child process: "<seconds> <peak KB> <KB kept after the run> <files done>".
Measurement runEngine(const QString &self, const QString &source, const QString &target, bool zip,
                      bool oneCore, int expectedFiles) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QStringLiteral("--child"), zip ? QStringLiteral("zip") : QStringLiteral("copy"), source,
                     target};
    const double cpuBefore = childrenCpuSeconds();
    if (oneCore)
        p.start(QStringLiteral("taskset"),
                QStringList{QStringLiteral("-c"), QStringLiteral("0"), self} + args);
    else
        p.start(self, args);
    Measurement r;
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "engine run failed\n");
        return r;
    }
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() < 5) {
        std::fprintf(stderr, "engine run printed nothing\n");
        return r;
    }
    r.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    r.seconds = parts[0].toDouble();
    r.peakKb = parts[1].toLong();
    r.afterKb = parts[2].toLong();
    if (expectedFiles >= 0 && parts[3].toInt() != expectedFiles)
        std::fprintf(stderr, "engine backed up %d of %d files\n", parts[3].toInt(), expectedFiles);
    r.output = parts[4].toLongLong();
    return r;
}

int child(const QStringList &args) {
    const bool zip = args.at(2) == QLatin1String("zip");
    FolderJob job;
    job.yedekAdi = QStringLiteral("Bench");
    job.kaynakDizin = args.at(3);
    job.hedefDizin = args.at(4);
    job.altDizin = true;
    job.zipYedekle = zip;
    job.zipParola1 = kPassword;
    job.dosyaTurleri = {QStringLiteral("*.*")};
    QElapsedTimer t;
    t.start();
    qint64 output = 0;
    int done = 0;
    {
        // The job's run as the run queue starts it, with its run folders.
        const FolderBackupPlan plan = zbtest::folderPlan(job, QDateTime::currentDateTime());
        const FolderBackupResult result = backUpFolder(plan, {});
        if (!result.BackupComplete) {
            std::fprintf(stderr, "backup failed: %s\n", qPrintable(folderRunResult(result, zip).popupText()));
            return 1;
        }
        done = result.filesDone;
        output = zip ? QFileInfo(result.targetPath).size() : result.bytesDone;
    }
    // The plan and the engine are gone: hand the freed memory back, as the run queue does.
    ::malloc_trim(0);
    const double seconds = t.nsecsElapsed() / 1e9;
    std::printf("%.4f %ld %ld %d %lld\n", seconds, peakRssKb(), currentRssKb(), done, (long long)output);
    return 0;
}

double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Options {
    int files = 20000;
    int large = 4;
    int largeMb = 128;
    int flatFiles = 50000;
    int repeat = 1;
    QString dir;
    QString sourceTree = QStringLiteral("/usr/include");
    QStringList trees{QStringLiteral("small"), QStringLiteral("source"), QStringLiteral("large")};
    QList<int> memory{10000, 100000, 300000};
    bool cold = true;
    bool copy = true; // --modes: which of the engine's modes (and the tools compared) run
    bool zip = true;
};

void goal(const char *what, double value, double limit, bool atMost = true) {
    if (value < 0)
        return;
    const bool met = atMost ? value <= limit : value >= limit;
    std::printf("  %-58s %6.2f  (goal %s %.2f: %s)\n", what, value, atMost ? "<=" : ">=", limit,
                met ? "met" : "NOT met");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args.at(1) == QLatin1String("--child"))
        return child(args);

    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &k = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        if (k == QLatin1String("--no-cold")) {
            o.cold = false;
            continue;
        }
        ++i;
        if (k == QLatin1String("--files"))
            o.files = v.toInt();
        else if (k == QLatin1String("--large"))
            o.large = v.toInt();
        else if (k == QLatin1String("--flat-files"))
            o.flatFiles = v.toInt();
        else if (k == QLatin1String("--large-mb"))
            o.largeMb = v.toInt();
        else if (k == QLatin1String("--repeat"))
            o.repeat = std::max(1, v.toInt());
        else if (k == QLatin1String("--dir"))
            o.dir = v;
        else if (k == QLatin1String("--source-tree"))
            o.sourceTree = v;
        else if (k == QLatin1String("--modes")) {
            o.copy = v.split(u',').contains(QStringLiteral("copy"));
            o.zip = v.split(u',').contains(QStringLiteral("zip"));
        } else if (k == QLatin1String("--trees"))
            o.trees = v.split(u',', Qt::SkipEmptyParts);
        else if (k == QLatin1String("--memory")) {
            o.memory.clear();
            for (const QString &n : v.split(u',', Qt::SkipEmptyParts))
                o.memory << n.toInt();
        }
    }
    QTemporaryDir tmp(o.dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/zbbench-XXXXXX")
                                      : o.dir + QStringLiteral("/zbbench-XXXXXX"));
    if (!tmp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString root = tmp.path();
    const QString self = QCoreApplication::applicationFilePath();
    const int cpus = processors();
    const bool haveZip = have("zip"), have7z = have("7z"), havePigz = have("pigz"),
               haveTaskset = have("taskset");
    std::printf("Folder backup benchmark: %d processors; zip %s, 7z %s, pigz %s\n\n", cpus,
                haveZip ? "yes" : "no", have7z ? "yes" : "no", havePigz ? "yes" : "no");

    // The trees.
    std::vector<TreeInfo> trees;
    for (const QString &name : o.trees) {
        const QString path = root + u'/' + name;
        if (name == QLatin1String("small")) {
            makeSmallTree(path, o.files, false);
        } else if (name == QLatin1String("source")) {
            if (!QFileInfo(o.sourceTree).isDir() ||
                runShell(QStringLiteral("cp -r --no-dereference '%1' '%2'").arg(o.sourceTree, path), root, {})
                        .seconds < 0) {
                std::printf("(no source tree at %s)\n", qPrintable(o.sourceTree));
                continue;
            }
        } else if (name == QLatin1String("flat")) {
            makeFlatTree(path, o.flatFiles, false);
        } else if (name == QLatin1String("large")) {
            makeLargeTree(path, o.large, o.largeMb);
        } else {
            continue;
        }
        trees.push_back(measureTree(name, path));
        const TreeInfo &t = trees.back();
        std::printf("Tree %-7s %7d files %9.1f MB  %s\n", qPrintable(t.name), t.files, t.bytes / 1048576.0,
                    qPrintable(t.path));
    }
    std::printf("\n");

    // (tree, temperature) -> tool -> times
    struct Cell {
        std::map<std::string, std::vector<double>> times;
        std::map<std::string, std::vector<double>> cpu;
        std::map<std::string, std::vector<double>> ratios;
        std::map<std::string, qint64> sizes;
    };
    std::map<std::string, Cell> cells;
    const QString cpusText = QString::number(cpus);
    for (const TreeInfo &t : trees) {
        for (const bool cold : {false, true}) {
            if (cold && !o.cold)
                continue;
            const std::string key =
                (t.name + (cold ? QStringLiteral(" cold") : QStringLiteral(" warm"))).toStdString();
            Cell &cell = cells[key];
            std::printf("%s (%d runs each, alternating)\n", key.c_str(), o.repeat);
            std::fflush(stdout);
            for (int r = 0; r < o.repeat; ++r) {
                std::map<std::string, double> once;
                std::map<std::string, double> onceCpu;
                const auto take = [&](const char *tool, const Measurement &res) {
                    if (res.seconds < 0)
                        return;
                    cell.times[tool].push_back(res.seconds);
                    cell.cpu[tool].push_back(res.cpuSeconds);
                    onceCpu[tool] = res.cpuSeconds;
                    cell.sizes[tool] = res.output;
                    once[tool] = res.seconds;
                };
                const auto prepare = [&] {
                    if (cold)
                        evict(t.path);
                };
                const QString out = root + QStringLiteral("/out");
                const auto clean = [&] {
                    QDir(out).removeRecursively();
                    QDir().mkpath(out);
                    // Nothing the previous command left unwritten is flushed on the next one's time.
                    const int folder =
                        ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                    if (folder >= 0) {
                        ::syncfs(folder);
                        ::close(folder);
                    }
                };
                clean();

                if (o.copy) {
                    prepare();
                    take("cp -a", runShell(QStringLiteral("cp -a '%1' '%2/c'").arg(t.path, out), root, {}));
                    clean();
                    prepare();
                    take("cp -a, sync -f",
                         runShell(QStringLiteral("cp -a '%1' '%2/c' && sync -f '%2/c'").arg(t.path, out),
                                  root, {}));
                    clean();
                    prepare();
                    take("engine copy", runEngine(self, t.path, out, false, false, t.files));
                    clean();
                }
                if (o.zip && haveZip) {
                    prepare();
                    take("zip -6 -P",
                         runShell(QStringLiteral("zip -r -q -6 -P %1 '%2/a.zip' .").arg(kPassword, out),
                                  t.path, out + QStringLiteral("/a.zip")));
                    clean();
                }
                if (o.zip) {
                    prepare();
                    take("engine zip", runEngine(self, t.path, out, true, false, t.files));
                    clean();
                }
                if (o.zip && have7z) {
                    prepare();
                    take("7z zip",
                         runShell(QStringLiteral("7z a -tzip -mx=5 -mmt=%1 -p%2 -bso0 -bsp0 '%3/a.zip' .")
                                      .arg(cpusText, kPassword, out),
                                  t.path, out + QStringLiteral("/a.zip")));
                    clean();
                }
                if (o.zip && havePigz) {
                    prepare();
                    take("tar|pigz",
                         runShell(
                             QStringLiteral("tar -cf - . | pigz -6 -p %1 > '%2/a.tgz'").arg(cpusText, out),
                             t.path, out + QStringLiteral("/a.tgz")));
                    clean();
                }
                if (o.zip && haveTaskset) {
                    if (haveZip) {
                        prepare();
                        take("zip, 1 core",
                             runShell(QStringLiteral("taskset -c 0 zip -r -q -6 -P %1 '%2/a.zip' .")
                                          .arg(kPassword, out),
                                      t.path, out + QStringLiteral("/a.zip")));
                        clean();
                    }
                    prepare();
                    take("engine zip, 1 core", runEngine(self, t.path, out, true, true, t.files));
                    clean();
                }
                const auto ratio = [&](const char *name, const char *a, const char *b) {
                    if (once.count(a) && once.count(b) && once[b] > 0)
                        cell.ratios[name].push_back(once[a] / once[b]);
                };
                ratio("engine copy / cp -a", "engine copy", "cp -a");
                ratio("engine copy / cp -a, sync -f", "engine copy", "cp -a, sync -f");
                const auto cpuRatio = [&](const char *name, const char *a, const char *b) {
                    if (onceCpu.count(a) && onceCpu.count(b) && onceCpu[b] > 0)
                        cell.ratios[name].push_back(onceCpu[a] / onceCpu[b]);
                };
                cpuRatio("engine copy CPU / cp -a CPU", "engine copy", "cp -a");
                cpuRatio("engine copy CPU / cp -a, sync -f CPU", "engine copy", "cp -a, sync -f");
                ratio("engine zip / zip", "engine zip", "zip -6 -P");
                ratio("engine zip / 7z zip", "engine zip", "7z zip");
                ratio("engine zip / tar|pigz", "engine zip", "tar|pigz");
                ratio("engine zip, 1 core / zip, 1 core", "engine zip, 1 core", "zip, 1 core");
            }
            for (const auto &[tool, times] : cell.times) {
                const double s = median(times);
                std::printf("  %-20s %8.3f s  %8.1f MB/s  cpu %7.3f s", tool.c_str(), s,
                            t.bytes / 1048576.0 / s, median(cell.cpu[tool]));
                if (cell.sizes[tool] > 0 && tool.find("copy") == std::string::npos && tool != "cp -a")
                    std::printf("  output %.1f MB (%.1f %%)", cell.sizes[tool] / 1048576.0,
                                100.0 * double(cell.sizes[tool]) / double(std::max<qint64>(1, t.bytes)));
                std::printf("\n");
            }
            for (const auto &[name, values] : cell.ratios)
                std::printf("  ratio %-38s %6.2f\n", name.c_str(), median(values));
            std::printf("\n");
            std::fflush(stdout);
        }
    }

    // Peak memory against the number of files, both modes.
    std::map<int, std::pair<Measurement, Measurement>> memory, flatMemory;
    if (!o.memory.isEmpty()) {
        std::printf("Peak memory of the engine (empty files, one mask, own process; nested: folders of 100 "
                    "files, flat: all in one folder):\n");
        for (const int n : o.memory) {
            for (const bool flat : {false, true}) {
                const QString tree = root + QStringLiteral("/mem%1").arg(n);
                if (flat)
                    makeFlatTree(tree, n, true);
                else
                    makeSmallTree(tree, n, true);
                const QString out = root + QStringLiteral("/memout");
                const Measurement copy = runEngine(self, tree, out, false, false, n);
                QDir(out).removeRecursively();
                const Measurement zip = runEngine(self, tree, out, true, false, n);
                QDir(out).removeRecursively();
                QDir(tree).removeRecursively();
                (flat ? flatMemory : memory)[n] = {copy, zip};
                std::printf("  %7d files %-6s  copy %6.1f s peak %6.1f MB after %6.1f MB   zip %6.1f s peak "
                            "%6.1f MB after "
                            "%6.1f MB\n",
                            n, flat ? "flat" : "nested", copy.seconds, copy.peakKb / 1024.0,
                            copy.afterKb / 1024.0, zip.seconds, zip.peakKb / 1024.0, zip.afterKb / 1024.0);
                std::fflush(stdout);
            }
        }
        std::printf("\n");
    }

    // Goals.
    std::printf("Goals:\n");
    for (const auto &[key, cell] : cells) {
        const auto r = [&](const char *name) {
            const auto it = cell.ratios.find(name);
            return it == cell.ratios.end() ? -1.0 : median(it->second);
        };
        const std::string prefix = key + ": ";
        goal((prefix + "zip mode / Info-ZIP, all processors").c_str(), r("engine zip / zip"), 0.35);
        goal((prefix + "zip mode / Info-ZIP, one core").c_str(), r("engine zip, 1 core / zip, 1 core"), 1.0);
        goal((prefix + "copy mode / cp -a").c_str(), r("engine copy / cp -a"), 1.0);
        goal((prefix + "copy mode CPU / cp -a CPU").c_str(), r("engine copy CPU / cp -a CPU"), 2.0);
    }
    for (const auto &[n, runs] : memory) {
        if (n != 300000)
            continue;
        goal("peak memory at 300k files, copy mode (MB)", runs.first.peakKb / 1024.0, 60);
        goal("peak memory at 300k files, zip mode (MB)", runs.second.peakKb / 1024.0, 60);
    }
    for (const auto &[n, runs] : flatMemory) {
        if (n != 300000)
            continue;
        goal("peak memory at 300k files in one folder, copy mode (MB)", runs.first.peakKb / 1024.0, 60);
        goal("peak memory at 300k files in one folder, zip mode (MB)", runs.second.peakKb / 1024.0, 60);
    }
    return 0;
}
