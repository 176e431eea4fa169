// The copy of a listing by its workers: a folder's files are split into runs that workers take one
// at a time, one worker per folder; whatever the split, every file arrives whole with its time,
// failures are named in the listing's order, and a cancelled copy leaves nothing once its run
// folder is discarded. Also the order in which a folder's names are listed.

#include "CaseFold.h"
#include "FileTreeHelpers.h"
#include "FirebirdFixture.h" // realPartsRequired
#include "FolderCopy.h"
#include "FolderListing.h"
#include "RunFolder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

// Big folders (several runs each, their files listed in two stretches by two masks) beside small
// ones: "big/" 700 files, "big/inner/" 300, "small<k>/" 5 each.
struct SplitTree {
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("kaynak"));
    QStringList relative;

    SplitTree() {
        const QDateTime base(QDate(2011, 3, 12), QTime(10, 0, 0));
        const auto add = [&](const QString &rel, int i) {
            writeFile(source + u'/' + rel, QByteArray::number(i).repeated(i % 97 + 1));
            setModified(source + u'/' + rel, base.addSecs(i * 61));
            relative << rel;
        };
        int n = 0;
        for (int i = 0; i < 700; ++i)
            add(QStringLiteral("big/f%1.%2")
                    .arg(i)
                    .arg(i % 3 ? QStringLiteral("txt") : QStringLiteral("dat")),
                n++);
        for (int i = 0; i < 300; ++i)
            add(QStringLiteral("big/inner/g%1.txt").arg(i), n++);
        for (int k = 0; k < 20; ++k)
            for (int i = 0; i < 5; ++i)
                add(QStringLiteral("small%1/h%2.txt").arg(k).arg(i), n++);
        relative.sort();
    }
};

} // namespace

TEST(FolderCopyWorkers, FoldersSplitIntoRunsArriveWholeWithTheirTimesAndFailuresInListingOrder) {
    SplitTree tree;
    ASSERT_TRUE(tree.dir.isValid());
    // Two masks: each big folder's files are listed in two stretches, apart from each other.
    const FileListing listing = DosyaListesiOlustur(true, tree.source, tree.dir.filePath(QStringLiteral("h")),
                                                    {QStringLiteral("*.txt"), QStringLiteral("*.dat")});
    ASSERT_TRUE(listing.complete());
    ASSERT_EQ(listing.size(), tree.relative.size());

    // Some files go away between the listing and the copy, in every part of the big folders.
    QStringList expectedErrors;
    QStringList expectedFiles;
    for (qsizetype i = 0; i < listing.size(); ++i) {
        if (i % 53 == 7) {
            ASSERT_TRUE(QFile::remove(listing.sourcePath(i)));
            expectedErrors << listing.sourcePath(i) + QStringLiteral(": ");
        } else {
            expectedFiles << listing.relativePath(i);
        }
    }
    expectedFiles.sort();

    for (const CopyTarget into : {CopyTarget::RunOwned, CopyTarget::Anywhere}) {
        SCOPED_TRACE(into == CopyTarget::RunOwned ? "run folder" : "anywhere");
        const QString target =
            tree.dir.filePath(into == CopyTarget::RunOwned ? QStringLiteral("run") : QStringLiteral("any"));
        ASSERT_TRUE(QDir().mkpath(target));
        ListingCopyCounts counts;
        QStringList failures;
        qint64 lastDone = -1;
        ASSERT_TRUE(copyListing(
            listing, target, into, false, nullptr, [&](qint64 done, qint64) { lastDone = done; }, counts,
            failures));
        EXPECT_EQ(lastDone, listing.size());
        EXPECT_EQ(counts.copied, listing.size() - expectedErrors.size());
        EXPECT_EQ(counts.kept, 0);
        ASSERT_EQ(failures.size(), expectedErrors.size());
        for (qsizetype i = 0; i < failures.size(); ++i)
            EXPECT_TRUE(failures[i].startsWith(expectedErrors[i])) << failures[i].toStdString();
        EXPECT_EQ(filesBelow(target), expectedFiles);
        qint64 bytes = 0;
        for (qsizetype i = 0; i < listing.size(); ++i) {
            if (i % 53 == 7)
                continue;
            const QString copy = listing.targetPath(i, target);
            const QFileInfo source(listing.sourcePath(i));
            EXPECT_EQ(readFile(copy), readFile(listing.sourcePath(i))) << copy.toStdString();
            EXPECT_EQ(QFileInfo(copy).lastModified(), source.lastModified()) << copy.toStdString();
            bytes += source.size();
        }
        EXPECT_EQ(counts.bytes, bytes);
    }
}

TEST(FolderCopyWorkers, ACopyCancelledWithinAFolderLeavesNothingOnceItsRunFolderIsDiscarded) {
    SplitTree tree;
    ASSERT_TRUE(tree.dir.isValid());
    const QString runPath = tree.dir.filePath(QStringLiteral("hedef/Yedek 2011"));
    RunFolder run(runPath);
    QString error;
    ASSERT_TRUE(run.make(false, &error)) << error.toStdString();
    // A large file keeps the copy going while it is cancelled, as soon as the first files are
    // there: the workers are then in the middle of their runs and of the large file.
    writeFile(tree.source + QStringLiteral("/small3/large.bin"), QByteArray(64 << 20, 'x'));
    const FileListing listing =
        DosyaListesiOlustur(true, tree.source, run.workPath(), {QStringLiteral("*.*")});
    ASSERT_TRUE(listing.complete());
    // The test holds the large file with a lease, as a file server's oplock holds a file: the copy's
    // open of it waits until the lease is let go. The cancel comes while that open waits, so the
    // worker with the large file is in the middle of its run whatever the others have done by then,
    // and the copy cannot have ended before the cancel. (The lease's breaking would raise SIGIO.)
    struct sigaction ignore {};
    struct sigaction saved {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGIO, &ignore, &saved), 0);
    const auto restoreSignal = qScopeGuard([&] { ::sigaction(SIGIO, &saved, nullptr); });
    const int held = ::open(QFile::encodeName(tree.source + QStringLiteral("/small3/large.bin")).constData(),
                            O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0) << std::strerror(errno);
    const auto closeHeld = qScopeGuard([held] { ::close(held); });
    if (::fcntl(held, F_SETLEASE, F_WRLCK) != 0) {
        if (realPartsRequired())
            GTEST_FAIL() << "no lease: " << std::strerror(errno);
        GTEST_SKIP() << "this system gives no leases: " << std::strerror(errno);
    }
    std::atomic_bool cancel{false}, over{false}, reached{false};
    std::thread watcher([&] {
        // A copy that never comes to the large file fails below; this only keeps it from hanging.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!over && ::fcntl(held, F_GETLEASE) == F_WRLCK && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reached = ::fcntl(held, F_GETLEASE) != F_WRLCK;
        cancel = true;
        ::fcntl(held, F_SETLEASE, F_UNLCK);
    });
    ListingCopyCounts counts;
    QStringList failures;
    const bool finished = copyListing(
        listing, run.workPath(), CopyTarget::RunOwned, false, &cancel, [](qint64, qint64) {}, counts,
        failures);
    over = true;
    watcher.join();
    EXPECT_TRUE(reached) << "the copy never opened the large file";
    EXPECT_FALSE(finished);
    EXPECT_EQ(counts.copied, 0);
    EXPECT_TRUE(failures.isEmpty());
    // Nothing half made below the work folder: every file there is whole.
    for (const QString &rel : filesBelow(run.workPath()))
        EXPECT_EQ(readFile(run.workPath() + u'/' + rel), readFile(tree.source + u'/' + rel))
            << rel.toStdString();
    run.discard();
    EXPECT_FALSE(QFileInfo::exists(run.workPath()));
    EXPECT_FALSE(QFileInfo::exists(runPath));
    EXPECT_TRUE(entriesBelow(tree.dir.filePath(QStringLiteral("hedef"))).isEmpty());
}

// A folder's files are listed by name with A-Z folded to a-z, names equal so ordered exactly, and
// names that are not ASCII (UTF-8, and bytes that are not UTF-8) as their decoded text orders them.
TEST(FolderCopyWorkers, AFoldersNamesAreListedInTheirFoldedOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QList<QByteArray> names = {"b.txt",
                                     "B.txt",
                                     "a.txt",
                                     "A.TXT",
                                     "_x.txt",
                                     "Z.txt",
                                     "z1.txt",
                                     "ab.txt",
                                     "aB.txt",
                                     "\xc5\x9f.txt",
                                     "\xc5\x9e.txt",
                                     "\xc3\xa7.txt",
                                     "\xe2\x82\xac.txt",
                                     "\xf0\x9f\x98\x80.txt",
                                     "\xef\xbc\xa1.txt",
                                     "caf\xe9.txt",
                                     "Caf\xe9.txt",
                                     "cafe.txt",
                                     "[.txt"};
    for (const QByteArray &name : names) {
        const QByteArray path = folder + '/' + name;
        FILE *f = std::fopen(path.constData(), "w");
        ASSERT_NE(f, nullptr) << path.constData();
        std::fclose(f);
    }
    const FileListing listing =
        DosyaListesiOlustur(false, dir.path(), dir.filePath(QStringLiteral("h")), {QStringLiteral("*")});
    ASSERT_TRUE(listing.complete());
    QStringList listed;
    for (qsizetype i = 0; i < listing.size(); ++i)
        listed << listing.relativePath(i);

    QStringList expected;
    for (const QByteArray &name : names)
        expected << fileNameFromNative(name);
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const QString fa = foldAZ(a), fb = foldAZ(b);
        return fa != fb ? fa < fb : a < b;
    });
    EXPECT_EQ(listed, expected);
    // QTemporaryDir cannot remove names that are not UTF-8.
    for (const QByteArray &name : names)
        ::unlink((folder + '/' + name).constData());
}
