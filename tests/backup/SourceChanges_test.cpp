// A source that changes under a folder run: folders swapped for links to "/" or to folders outside
// the source, files swapped for links or FIFOs once the run has written about half of its files.
// A run reads only what its listing saw: nothing from outside the source reaches a copy or an
// archive, what changed fails by name, a FIFO never holds a run up, and the run ends with its line.
// Also how folders below a source are opened (never through a link) and how the holes of a sparse
// file stay holes in a copy and a folder restore.

#include "BoundedCall.h"
#include "FileIO.h"
#include "FileTreeHelpers.h"
#include "FolderBackup.h"
#include "FolderBackupFixture.h"
#include "FolderCopy.h"
#include "FolderListing.h"
#include "FolderRestore.h"
#include "SmallFileSystem.h"
#include "SystemErrorText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

// Holds a test's hook on the reading of listed files while it lives.
struct OpenHook {
    explicit OpenHook(std::function<void(const FileListing &, qsizetype)> hook) {
        listedFileTestHooks().beforeOpen = std::move(hook);
    }
    ~OpenHook() { listedFileTestHooks().beforeOpen = nullptr; }
};

// A source of many folders, and beside it what a swap brings in from outside:
//   m000..m119/f0..f5.txt          plain files
//   zz_f/keep.txt, plain.txt,      plain files (the last becomes a folder); link.txt and
//   now_a_folder.txt               stays.txt links to keep.txt
//   zz_lnk/etc/passwd, shadow      files of the source that look like the system's
//   zz_o0..zz_o4/a.txt, b.txt      folders that become links to outside/o0..o4
struct ChangingSource {
    QTemporaryDir dir;
    QString src = dir.filePath(QStringLiteral("kaynak"));
    QString outside = dir.filePath(QStringLiteral("outside"));
    QString moved = dir.filePath(QStringLiteral("moved"));
    QString target = dir.filePath(QStringLiteral("hedef"));
    QMap<QString, QByteArray> files; // what the listing saw, by relative path
    QStringList swapped;             // relative paths of files that are no longer what was listed
    QByteArray systemPasswd;

    ChangingSource() {
        for (int m = 0; m < 120; ++m)
            for (int f = 0; f < 6; ++f)
                add(QStringLiteral("m%1/f%2.txt").arg(m, 3, 10, QChar(u'0')).arg(f),
                    QByteArray("m") + QByteArray::number(m) + "/f" + QByteArray::number(f));
        add(QStringLiteral("zz_f/keep.txt"), "kept inside");
        add(QStringLiteral("zz_f/plain.txt"), "plain inside");
        add(QStringLiteral("zz_f/now_a_folder.txt"), "a file when listed");
        EXPECT_EQ(::symlink("keep.txt", native(src + QStringLiteral("/zz_f/link.txt")).constData()), 0);
        EXPECT_EQ(::symlink("keep.txt", native(src + QStringLiteral("/zz_f/stays.txt")).constData()), 0);
        files.insert(QStringLiteral("zz_f/link.txt"), "kept inside");
        files.insert(QStringLiteral("zz_f/stays.txt"), "kept inside");
        add(QStringLiteral("zz_lnk/etc/passwd"), "listed passwd");
        add(QStringLiteral("zz_lnk/etc/shadow"), "listed shadow");
        for (int o = 0; o < 5; ++o) {
            for (const char *name : {"a.txt", "b.txt"}) {
                add(QStringLiteral("zz_o%1/%2").arg(o).arg(QLatin1String(name)),
                    QByteArray("inside ") + name);
                writeFile(outside + QStringLiteral("/o%1/%2").arg(o).arg(QLatin1String(name)), "OUTSIDE");
            }
            writeFile(outside + QStringLiteral("/o%1/extra.txt").arg(o), "OUTSIDE");
        }
        QDir().mkpath(moved);
        QFile passwd(QStringLiteral("/etc/passwd"));
        if (passwd.open(QIODevice::ReadOnly))
            systemPasswd = passwd.readAll();
    }
    void add(const QString &rel, const QByteArray &data) {
        writeFile(src + u'/' + rel, data);
        files.insert(rel, data);
    }

    // zz_lnk becomes a link to "/", zz_o* links to the outside folders, zz_f/plain.txt a link to
    // /etc/passwd and zz_f/link.txt points there too.
    void swapForLinks() {
        const auto replaceFolder = [&](const QString &name, const QByteArray &to) {
            EXPECT_TRUE(QDir().rename(src + u'/' + name, moved + u'/' + name)) << name.toStdString();
            EXPECT_EQ(::symlink(to.constData(), native(src + u'/' + name).constData()), 0);
        };
        replaceFolder(QStringLiteral("zz_lnk"), "/");
        swapped << QStringLiteral("zz_lnk/etc/passwd") << QStringLiteral("zz_lnk/etc/shadow");
        for (int o = 0; o < 5; ++o) {
            replaceFolder(QStringLiteral("zz_o%1").arg(o), native(outside + QStringLiteral("/o%1").arg(o)));
            swapped << QStringLiteral("zz_o%1/a.txt").arg(o) << QStringLiteral("zz_o%1/b.txt").arg(o);
        }
        for (const char *name : {"plain.txt", "link.txt"}) {
            const QByteArray path = native(src + QStringLiteral("/zz_f/") + QLatin1String(name));
            EXPECT_EQ(::unlink(path.constData()), 0);
            EXPECT_EQ(::symlink("/etc/passwd", path.constData()), 0);
            swapped << QStringLiteral("zz_f/") + QLatin1String(name);
        }
        const QByteArray folder = native(src + QStringLiteral("/zz_f/now_a_folder.txt"));
        EXPECT_EQ(::unlink(folder.constData()), 0);
        EXPECT_EQ(::mkdir(folder.constData(), 0700), 0);
        swapped << QStringLiteral("zz_f/now_a_folder.txt");
    }

    // Listed files in the middle and at the end become FIFOs.
    QStringList fifos;
    void swapForFifos() {
        for (const QString &rel : {QStringLiteral("m090/f2.txt"), QStringLiteral("m119/f5.txt"),
                                   QStringLiteral("zz_f/plain.txt"), QStringLiteral("zz_o3/a.txt")}) {
            const QByteArray path = native(src + u'/' + rel);
            EXPECT_EQ(::unlink(path.constData()), 0);
            EXPECT_EQ(::mkfifo(path.constData(), 0600), 0);
            swapped << rel;
            fifos << src + u'/' + rel;
        }
    }
};

// The index of the first listed file of folder m060: about half the files are written by then.
qsizetype halfway(const FileListing &listing) {
    for (qsizetype i = 0; i < listing.size(); ++i)
        if (listing.relativePath(i).startsWith(QStringLiteral("m060/")))
            return i;
    return listing.size();
}

// What a run that met the changed source must have: every file it holds is a file of the source as
// listed, byte for byte, every other listed file is there, and each swapped file fails by name with
// the given reason.
void expectOnlyListedFiles(const ChangingSource &s, const QMap<QString, QByteArray> &backedUp,
                           const FolderBackupResult &r, const QString &reason) {
    for (auto it = backedUp.begin(); it != backedUp.end(); ++it) {
        ASSERT_TRUE(s.files.contains(it.key())) << "not listed: " << it.key().toStdString();
        EXPECT_EQ(it.value(), s.files.value(it.key())) << it.key().toStdString();
        EXPECT_NE(it.value(), QByteArray("OUTSIDE")) << it.key().toStdString();
        if (!s.systemPasswd.isEmpty()) {
            EXPECT_NE(it.value(), s.systemPasswd) << it.key().toStdString();
        }
    }
    for (auto it = s.files.begin(); it != s.files.end(); ++it) {
        const bool swapped = s.swapped.contains(it.key());
        EXPECT_EQ(backedUp.contains(it.key()), !swapped) << it.key().toStdString();
    }
    for (const QString &rel : s.swapped) {
        const QString prefix = s.src + u'/' + rel + QStringLiteral(": ");
        const auto named = std::find_if(r.errors.begin(), r.errors.end(),
                                        [&](const QString &e) { return e.startsWith(prefix); });
        ASSERT_NE(named, r.errors.end()) << "not named: " << rel.toStdString();
        if (!reason.isEmpty() && rel.startsWith(QStringLiteral("m"))) {
            EXPECT_TRUE(named->contains(reason)) << named->toStdString();
        }
    }
    EXPECT_EQ(r.errors.size(), s.swapped.size()) << r.errors.join(u'\n').toStdString();
    ASSERT_EQ(r.logLines.size(), 1);
    EXPECT_FALSE(r.logLines[0].success);
    EXPECT_TRUE(
        r.logLines[0].statusText().startsWith(QStringLiteral("Başarısız.Bazı dosyalar yedeklenemedi. ")))
        << r.logLines[0].statusText().toStdString();
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
}

QMap<QString, QByteArray> backupOf(const FolderBackupPlan &plan, bool zip) {
    QMap<QString, QByteArray> out;
    if (zip) {
        const QMap<QString, ZipEntry> entries = readZip(plan.archivePath(), "Gizli123");
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            EXPECT_TRUE(it.value().readOk && it.value().encrypted) << it.key().toStdString();
            out.insert(it.key(), it.value().data);
        }
        return out;
    }
    for (const QString &rel : filesBelow(plan.HedefDizin))
        out.insert(rel, readFile(plan.HedefDizin + u'/' + rel));
    return out;
}

} // namespace

// Folders of the source become links to "/" and to folders outside it, and listed files links to
// /etc/passwd, once the run has written about half its files: nothing from outside reaches the copy
// or the archive, and every swapped file fails by name. A link that still names the file it named
// when listed is taken as that file.
TEST(SourceChanges, FoldersAndFilesSwappedForLinksMidRunAreNotFollowedOutOfTheSource) {
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        ChangingSource s;
        ASSERT_TRUE(s.dir.isValid());
        const FolderBackupPlan plan = planFor(namesJob(s.src, s.target, zip, {QStringLiteral("*.*")}));
        ASSERT_TRUE(plan.listing.complete());
        ASSERT_EQ(plan.listing.size(), s.files.size());
        const qsizetype swapAt = halfway(plan.listing);
        ASSERT_LT(swapAt, plan.listing.size());
        std::once_flag once;
        // Every file from the halfway one on is opened only once the source has changed.
        OpenHook hook([&](const FileListing &, qsizetype i) {
            if (i >= swapAt)
                std::call_once(once, [&] { s.swapForLinks(); });
        });
        const FolderBackupResult r = backUpFolder(plan, {});
        ASSERT_FALSE(s.swapped.isEmpty()) << "the source never changed";
        expectOnlyListedFiles(s, backupOf(plan, zip), r, {});
        // What each kind of change is failed with.
        const auto errorOf = [&](const QString &rel) {
            for (const QString &e : r.errors)
                if (e.startsWith(s.src + u'/' + rel + QStringLiteral(": ")))
                    return e.mid(s.src.size() + rel.size() + 3);
            return QString();
        };
        EXPECT_EQ(errorOf(QStringLiteral("zz_lnk/etc/passwd")), systemMessage(ENOTDIR));
        EXPECT_EQ(errorOf(QStringLiteral("zz_o2/b.txt")), systemMessage(ENOTDIR));
        EXPECT_EQ(errorOf(QStringLiteral("zz_f/plain.txt")),
                  QStringLiteral("normal bir dosya değil (symbolic link)"));
        EXPECT_EQ(errorOf(QStringLiteral("zz_f/now_a_folder.txt")),
                  QStringLiteral("normal bir dosya değil (directory)"));
        EXPECT_EQ(
            errorOf(QStringLiteral("zz_f/link.txt")),
            QStringLiteral("bağlantı listelendiğinden beri başka bir dosyayı gösteriyor (-> /etc/passwd)"));
        // The system's own files are where they were.
        EXPECT_EQ(readFile(QStringLiteral("/etc/passwd")), s.systemPasswd);
    }
}

// A link is taken as the file it names while it says what it said when listed, whatever happened
// to that file meanwhile: an editor that saves a file by writing a new one and renaming it over the
// old gives it a new inode, and the link still names it. A link made anew with the same text is
// the same link.
TEST(SourceChanges, ALinkThatStillSaysWhatItSaidIsTakenAsTheFileItNamesNow) {
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString src = dir.filePath(QStringLiteral("kaynak"));
        writeFile(src + QStringLiteral("/rapor.txt"), "eski rapor");
        writeFile(src + QStringLiteral("/not.txt"), "eski not");
        ASSERT_EQ(::symlink("rapor.txt", native(src + QStringLiteral("/son_rapor.txt")).constData()), 0);
        ASSERT_EQ(::symlink("not.txt", native(src + QStringLiteral("/son_not.txt")).constData()), 0);
        const FolderBackupPlan plan =
            planFor(namesJob(src, dir.filePath(QStringLiteral("hedef")), zip, {QStringLiteral("son_*.txt")}));
        ASSERT_EQ(plan.listing.size(), 2);
        std::once_flag once;
        OpenHook hook([&](const FileListing &, qsizetype) {
            std::call_once(once, [&] {
                writeFile(src + QStringLiteral("/rapor.txt.yeni"), "yeni rapor");
                EXPECT_EQ(::rename(native(src + QStringLiteral("/rapor.txt.yeni")).constData(),
                                   native(src + QStringLiteral("/rapor.txt")).constData()),
                          0);
                const QByteArray link = native(src + QStringLiteral("/son_not.txt"));
                EXPECT_EQ(::unlink(link.constData()), 0);
                EXPECT_EQ(::symlink("not.txt", link.constData()), 0);
            });
        });
        const FolderBackupResult r = backUpFolder(plan, {});
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Success) << r.errors.join(u'\n').toStdString();
        const QMap<QString, QByteArray> backedUp = backupOf(plan, zip);
        EXPECT_EQ(backedUp.value(QStringLiteral("son_rapor.txt")), QByteArray("yeni rapor"));
        EXPECT_EQ(backedUp.value(QStringLiteral("son_not.txt")), QByteArray("eski not"));
    }
}

// Listed files become FIFOs mid-run: no open waits on one, each fails by name as no regular file,
// the others are backed up and the run ends with its line, in copy and zip mode alike.
TEST(SourceChanges, FilesSwappedForFifosMidRunFailByNameAndTheRunEnds) {
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        ChangingSource s;
        ASSERT_TRUE(s.dir.isValid());
        const FolderBackupPlan plan = planFor(namesJob(s.src, s.target, zip, {QStringLiteral("*.*")}));
        ASSERT_TRUE(plan.listing.complete());
        const qsizetype swapAt = halfway(plan.listing);
        std::once_flag once;
        OpenHook hook([&](const FileListing &, qsizetype i) {
            if (i >= swapAt)
                std::call_once(once, [&] { s.swapForFifos(); });
        });
        const QStringList fifos = [&] {
            QStringList all;
            for (const QString &rel : {QStringLiteral("m090/f2.txt"), QStringLiteral("m119/f5.txt"),
                                       QStringLiteral("zz_f/plain.txt"), QStringLiteral("zz_o3/a.txt")})
                all << s.src + u'/' + rel;
            return all;
        }();
        FolderBackupResult r;
        // A run that waits on a FIFO fails here instead of hanging the tests.
        ASSERT_TRUE(finishesInTime([&] { r = backUpFolder(plan, {}); }, fifos, 60))
            << "the run waited on a FIFO";
        ASSERT_EQ(s.fifos.size(), 4);
        expectOnlyListedFiles(s, backupOf(plan, zip), r, QStringLiteral("normal bir dosya değil (fifo)"));
        for (const QString &fifo : s.fifos)
            EXPECT_TRUE(r.errors.contains(fifo + QStringLiteral(": normal bir dosya değil (fifo)")))
                << r.errors.join(u'\n').toStdString();
    }
}

// A folder below an open root is opened without following a link on any level, whether the kernel
// resolves the path at once or it is walked one level at a time.
TEST(SourceChanges, FoldersBelowTheSourceAreOpenedWithoutFollowingLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath(QStringLiteral("root/a/b/c")));
    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere/x")));
    ASSERT_EQ(::symlink("/", native(dir.filePath(QStringLiteral("root/toRoot"))).constData()), 0);
    ASSERT_EQ(::symlink(native(dir.filePath(QStringLiteral("elsewhere"))).constData(),
                        native(dir.filePath(QStringLiteral("root/a/out"))).constData()),
              0);
    ASSERT_EQ(::symlink("b", native(dir.filePath(QStringLiteral("root/a/inside"))).constData()), 0);
    writeFile(dir.filePath(QStringLiteral("root/a/file")), "x");
    FileDescriptor root(
        ::open(native(dir.filePath(QStringLiteral("root"))).constData(), O_PATH | O_DIRECTORY));
    ASSERT_TRUE(root.valid());

    struct Case {
        QByteArray relative;
        int error; // 0: opens
    };
    const Case cases[] = {
        {"", 0},
        {"a", 0},
        {"a/b/c", 0},
        {"toRoot", ENOTDIR},
        {"toRoot/etc", ENOTDIR},
        {"a/out", ENOTDIR},
        {"a/out/x", ENOTDIR},
        {"a/inside", ENOTDIR},
        {"a/file", ENOTDIR},
        {"missing", ENOENT},
        {"../root/a", EXDEV},
    };
    using Opener = int (*)(int, QByteArrayView, int);
    for (const auto &[name, open] : {std::pair<const char *, Opener>{"beneath", &openFolderBeneath},
                                     std::pair<const char *, Opener>{"stepwise", &openFolderStepwise}}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.relative.toStdString());
            for (const int flags : {O_RDONLY, O_PATH}) {
                errno = 0;
                FileDescriptor fd(open(root.get(), c.relative, flags));
                const int err = errno;
                if (c.error == 0) {
                    ASSERT_TRUE(fd.valid()) << err;
                    struct stat st {};
                    ASSERT_EQ(::fstat(fd.get(), &st), 0);
                    EXPECT_TRUE(S_ISDIR(st.st_mode));
                } else if (c.error == EXDEV) {
                    EXPECT_FALSE(fd.valid()); // ".." never leads above the root
                } else {
                    EXPECT_FALSE(fd.valid());
                    EXPECT_EQ(err, c.error);
                }
            }
        }
    }
}

namespace {

// The stretches of a file that hold data (SEEK_DATA / SEEK_HOLE); the whole file when the file
// system cannot tell.
QList<std::pair<qint64, qint64>> dataStretches(int fd, qint64 size) {
    QList<std::pair<qint64, qint64>> out;
    for (qint64 at = 0; at < size;) {
        const off_t data = ::lseek(fd, off_t(at), SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO)
                out << std::pair(at, size);
            break;
        }
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        const qint64 end = hole < 0 ? size : std::min<qint64>(hole, size);
        out << std::pair(qint64(data), end);
        at = end;
    }
    return out;
}

// Whether two files hold the same bytes, as cmp reads them: every stretch that holds data in either
// file is read from both and compared; elsewhere both are holes, which read as zeros.
bool sameBytes(const QString &a, const QString &b) {
    FileDescriptor fa(::open(native(a).constData(), O_RDONLY)), fb(::open(native(b).constData(), O_RDONLY));
    struct stat sa {
    }, sb{};
    if (!fa.valid() || !fb.valid() || ::fstat(fa.get(), &sa) != 0 || ::fstat(fb.get(), &sb) != 0 ||
        sa.st_size != sb.st_size)
        return false;
    QList<std::pair<qint64, qint64>> stretches = dataStretches(fa.get(), sa.st_size);
    stretches << dataStretches(fb.get(), sb.st_size);
    QByteArray x(8 << 20, Qt::Uninitialized), y(8 << 20, Qt::Uninitialized);
    for (const auto &[from, to] : stretches) {
        for (qint64 at = from; at < to;) {
            const size_t n = size_t(std::min<qint64>(x.size(), to - at));
            if (::pread(fa.get(), x.data(), n, off_t(at)) != ssize_t(n) ||
                ::pread(fb.get(), y.data(), n, off_t(at)) != ssize_t(n) ||
                std::memcmp(x.constData(), y.constData(), n) != 0)
                return false;
            at += qint64(n);
        }
    }
    return true;
}

qint64 diskBytes(const QString &path) {
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

} // namespace

// A 4 GB file holding 4 MB of data at one offset (and a few bytes at its very end) takes about
// 4 MB in the copy of a folder run and again in a folder restore of that copy, with the same bytes,
// on ext4 (the test's own folder) and on tmpfs.
TEST(SourceChanges, SparseFilesKeepTheirHolesInACopyAndAFolderRestore) {
    constexpr qint64 kSize = qint64(4) << 30;
    constexpr qint64 kData = qint64(4) << 20;
    QTemporaryDir onDisk;
    ASSERT_TRUE(onDisk.isValid());
    SmallFileSystem memory(64 * 1024);
    REQUIRE_SMALL_FILE_SYSTEM(memory);
    for (const QString &base : {onDisk.path(), memory.path()}) {
        SCOPED_TRACE(base.toStdString());
        const QString src = base + QStringLiteral("/kaynak");
        const QString image = src + QStringLiteral("/disk.img");
        writeFile(src + QStringLiteral("/small.txt"), "small");
        {
            FileDescriptor fd(::open(native(image).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0640));
            ASSERT_TRUE(fd.valid());
            ASSERT_EQ(::ftruncate(fd.get(), kSize), 0);
            QByteArray data(kData, Qt::Uninitialized);
            for (qint64 i = 0; i < kData; ++i)
                data[i] = char('a' + i % 23);
            ASSERT_EQ(::pwrite(fd.get(), data.constData(), size_t(kData), off_t(qint64(1) << 30) + 12345),
                      kData);
            ASSERT_EQ(::pwrite(fd.get(), "end", 3, kSize - 3), 3);
        }
        ASSERT_LT(diskBytes(image), 2 * kData);

        const FolderBackupPlan plan =
            planFor(namesJob(src, base + QStringLiteral("/hedef"), false, {QStringLiteral("*.*")}));
        const FolderBackupResult r = backUpFolder(plan, {});
        ASSERT_EQ(r.outcome, FolderBackupOutcome::Success) << r.errors.join(u'\n').toStdString();
        const QString copy = plan.HedefDizin + QStringLiteral("/disk.img");
        EXPECT_EQ(QFileInfo(copy).size(), kSize);
        EXPECT_LT(diskBytes(copy), 2 * kData) << "the copy filled its holes";
        EXPECT_TRUE(sameBytes(image, copy));
        EXPECT_EQ(QFileInfo(copy).lastModified(), QFileInfo(image).lastModified());
        EXPECT_EQ(QFileInfo(copy).permissions(), QFileInfo(image).permissions());
        EXPECT_EQ(r.bytesDone, kSize + 5);

        FolderRestoreJob job;
        job.kaynakDizin = plan.HedefDizin;
        job.hedefDizin = base + QStringLiteral("/geri");
        job.maske = QStringLiteral("*.*");
        const FileRestoreResult restored = restoreFolder(FolderRestorePlan::prepare(job));
        ASSERT_TRUE(restored.ok()) << restored.errors.join(u'\n').toStdString();
        const QString back = job.hedefDizin + QStringLiteral("/disk.img");
        EXPECT_EQ(QFileInfo(back).size(), kSize);
        EXPECT_LT(diskBytes(back), 2 * kData) << "the restore filled its holes";
        EXPECT_TRUE(sameBytes(image, back));
        EXPECT_EQ(QFileInfo(back).lastModified(), QFileInfo(image).lastModified());
        EXPECT_EQ(restored.bytesDone, kSize + 5);
        QDir(base + QStringLiteral("/hedef")).removeRecursively();
        QDir(job.hedefDizin).removeRecursively();
        QDir(src).removeRecursively();
    }
}

// The reasons a changed source file fails with are worded like the system's statements and
// translated with them where the user reads the failure.
TEST(SourceChanges, TheReasonsOfAChangedFileAreTranslatedLikeTheSystemsStatements) {
    const Translator english = [](const QString &text) {
        if (text == QStringLiteral("normal bir dosya değil"))
            return QStringLiteral("not a regular file");
        if (text == QStringLiteral("bağlantı listelendiğinden beri başka bir dosyayı gösteriyor"))
            return QStringLiteral("the link names another file than when it was listed");
        return text;
    };
    struct Case {
        QString worded;
        QString translated;
    };
    const Case cases[] = {
        {QStringLiteral("/k/a.txt: ") + notRegularFileReason(S_IFIFO),
         QStringLiteral("/k/a.txt: not a regular file (fifo)")},
        {QStringLiteral("/k/b: ") + notRegularFileReason(S_IFLNK),
         QStringLiteral("/k/b: not a regular file (symbolic link)")},
        {QStringLiteral("/k/c: ") + notRegularFileReason(S_IFSOCK),
         QStringLiteral("/k/c: not a regular file (socket)")},
        {QStringLiteral("/k/d: bağlantı listelendiğinden beri başka bir dosyayı gösteriyor (-> /etc/passwd)"),
         QStringLiteral("/k/d: the link names another file than when it was listed (-> /etc/passwd)")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(translateSystemStatements(c.worded, english), c.translated);
        EXPECT_EQ(translateSystemStatements(c.worded, {}), c.worded);
    }
}

// A regular file another program holds a lease on (a file server's oplock) is not refused for it:
// the open waits for the holder to let go, as a blocking open would, and reads the file.
TEST(SourceChanges, AFileUnderALeaseIsReadOnceItsHolderLetsGo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("leased.txt"));
    // The lease's break is told by SIGIO, which would end the test program; the holder watches for
    // it instead.
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGIO, &ignore, &saved), 0);
    const auto restore = qScopeGuard([&] { ::sigaction(SIGIO, &saved, nullptr); });
    FileDescriptor held(::open(native(source).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(held.valid());
    ASSERT_EQ(::write(held.get(), "leased data", 11), 11);
    if (::fcntl(held.get(), F_SETLEASE, F_WRLCK) != 0) {
        if (realPartsRequired())
            GTEST_FAIL() << "no lease: " << std::strerror(errno);
        GTEST_SKIP() << "this system gives no leases: " << std::strerror(errno);
    }
    std::atomic_bool broken{false};
    std::thread holder([&] {
        // A safety limit only (two minutes): the copy's open breaks the lease as soon as it comes.
        for (int i = 0; i < 12000 && ::fcntl(held.get(), F_GETLEASE) == F_WRLCK; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        broken = ::fcntl(held.get(), F_GETLEASE) != F_WRLCK;
        ::fcntl(held.get(), F_SETLEASE, F_UNLCK);
    });
    QString error;
    const CopyOutcome outcome =
        copyFileKeepingTime(source, dir.filePath(QStringLiteral("copy.txt")), false, &error);
    holder.join();
    EXPECT_TRUE(broken);
    EXPECT_EQ(outcome, CopyOutcome::Copied) << error.toStdString();
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("copy.txt"))), QByteArray("leased data"));
}
