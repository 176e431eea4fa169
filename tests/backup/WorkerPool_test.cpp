#include "FileTreeHelpers.h"
#include "FolderCopy.h"
#include "FolderListing.h"
#include "ParallelZipWriter.h"
#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>

using namespace zb::backup;
using namespace zbtest;

namespace {

// A tree of files of several sizes, and what a copy or an archive of it must hold.
struct SourceTree {
    QTemporaryDir tmp;
    QString src;
    QStringList names;

    SourceTree() {
        src = tmp.path() + QStringLiteral("/Kaynak");
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("d%1/f%2.txt").arg(i % 4).arg(i);
            QByteArray data;
            for (int k = 0; k < 50 * (i + 1); ++k)
                data += QByteArray::number(i * 7919 + k) + ' ';
            writeFile(src + u'/' + name, data);
            names << name;
        }
    }
    QString path(const QString &rel) const { return tmp.path() + u'/' + rel; }
};

// The address space this process has mapped now, in bytes (0 when it cannot be read).
rlim_t mappedBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The kernel's files report no size: read until the end instead of asking for it.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').first().toULongLong()) * 1024;
    return 0;
}

// The stack every new thread of this process maps for itself, set here so that the room left
// below is measured in whole stacks.
constexpr size_t kThreadStack = size_t(8) << 20;

bool setThreadStack() {
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0)
        return false;
    const bool set =
        ::pthread_attr_setstacksize(&attr, kThreadStack) == 0 && ::pthread_setattr_default_np(&attr) == 0;
    ::pthread_attr_destroy(&attr);
    return set;
}

// Runs in a child process: leaves room in the address space for `stacks` thread stacks and a few
// megabytes of work, then copies the tree and packs it. Exits 0 when the pool got between
// minThreads and maxThreads threads and both results are whole; another code names what failed.
[[noreturn]] void copyAndZipWithRoomFor(int stacks, int minThreads, int maxThreads) {
    SourceTree tree;
    const FileListing listing =
        DosyaListesiOlustur(true, tree.src, tree.path(QStringLiteral("Hedef")), {QStringLiteral("*.*")});
    if (listing.size() != tree.names.size() || !QDir().mkpath(listing.targetRoot))
        std::_Exit(10);
    const size_t stack = kThreadStack;
    const rlim_t mapped = mappedBytes();
    if (!setThreadStack() || mapped == 0)
        std::_Exit(11);
    // Less than one more stack beyond `stacks` of them: a thread past those cannot start.
    const rlim_t room = rlim_t(stacks) * (stack + 64 * 1024) + (stack - (size_t(1) << 20));
    struct rlimit limit {};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = mapped + room;
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(12);

    {
        WorkerPool probe(8, [] {});
        if (probe.size() < minThreads || probe.size() > maxThreads) {
            std::fprintf(stderr, "%d threads started\n", probe.size());
            std::_Exit(13);
        }
    }

    ListingCopyCounts counts;
    QStringList failures;
    qint64 lastDone = -1;
    if (!copyListing(
            listing, listing.targetRoot, CopyTarget::Anywhere, false, nullptr,
            [&lastDone](qint64 done, qint64) { lastDone = done; }, counts, failures))
        std::_Exit(20);
    if (counts.copied != tree.names.size() || !failures.isEmpty() || lastDone != tree.names.size()) {
        std::fprintf(stderr, "%d copied, %s\n", counts.copied, qPrintable(failures.join(u'\n')));
        std::_Exit(21);
    }
    for (const QString &name : tree.names)
        if (readFile(listing.targetRoot + u'/' + name) != readFile(tree.src + u'/' + name))
            std::_Exit(22);

    ZipWriteOptions options;
    options.password = "pw";
    options.threads = 4;
    options.blockSize = 16 * 1024;
    const ZipEntryList entries{tree.names.size(), [&tree](qsizetype i, QString &path, QString &name) {
                                   name = tree.names.at(i);
                                   path = tree.src + u'/' + name;
                               }};
    const QString archive = tree.path(QStringLiteral("x.Zip"));
    const ZipWriteResult zipped = writeZipArchive(archive, entries, options);
    if (!zipped.ok || !zipped.failures.isEmpty() || zipped.entries != tree.names.size()) {
        std::fprintf(stderr, "%s\n", qPrintable(zipped.error));
        std::_Exit(30);
    }
    QString why;
    if (!checkZipArchive(archive, tree.names.size(), &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        std::_Exit(31);
    }
    std::_Exit(0);
}

} // namespace

TEST(WorkerPool, EachThreadRunsTheWorkOnceAwayFromTheCaller) {
    std::mutex lock;
    std::set<std::thread::id> ranOn;
    std::atomic_bool release{false};
    WorkerPool pool(3, [&] {
        {
            const std::lock_guard guard(lock);
            ranOn.insert(std::this_thread::get_id());
        }
        while (!release.load())
            std::this_thread::yield();
    });
    ASSERT_EQ(pool.size(), 3);
    EXPECT_FALSE(pool.empty());
    EXPECT_FALSE(pool.finished());
    EXPECT_FALSE(pool.waitFor(std::chrono::milliseconds(20)));
    release.store(true);
    EXPECT_TRUE(pool.waitFor(std::chrono::seconds(30)));
    EXPECT_TRUE(pool.finished());
    EXPECT_EQ(ranOn.size(), 3u);
    EXPECT_EQ(ranOn.count(std::this_thread::get_id()), 0u);
}

TEST(WorkerPool, StopIsToldBeforeTheThreadsAreJoined) {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::atomic_int ended{0};
    {
        WorkerPool pool(
            2,
            [&] {
                std::unique_lock wait(lock);
                wake.wait(wait, [&] { return stop; });
                ++ended;
            },
            [&] {
                const std::lock_guard guard(lock);
                stop = true;
                wake.notify_all();
            });
        EXPECT_EQ(pool.size(), 2);
        EXPECT_FALSE(pool.waitFor(std::chrono::milliseconds(20)));
    }
    EXPECT_EQ(ended.load(), 2);
}

TEST(WorkerPool, NoThreadsAskedForIsFinishedAtOnce) {
    WorkerPool pool(0, [] { ADD_FAILURE() << "no thread should run"; });
    EXPECT_TRUE(pool.empty());
    EXPECT_TRUE(pool.finished());
    EXPECT_TRUE(pool.waitFor(std::chrono::milliseconds(0)));
}

TEST(WorkerPool, ProcessorsAvailable) {
    EXPECT_GE(availableProcessors(), 1);
}

// A process that may not map another thread's stack: the copy and the archive are made on the
// calling thread alone.
TEST(WorkerPool, CopyAndZipGoOnTheCallingThreadWhenNoThreadStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(copyAndZipWithRoomFor(0, 0, 0), testing::ExitedWithCode(0), "");
}

// Room for two thread stacks: the copy and the archive are made by the two threads that started.
TEST(WorkerPool, CopyAndZipGoOnWithTheThreadsThatStarted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(copyAndZipWithRoomFor(2, 1, 2), testing::ExitedWithCode(0), "");
}
