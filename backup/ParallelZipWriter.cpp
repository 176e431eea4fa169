#include "ParallelZipWriter.h"

#include "EngineTexts.h"
#include "FileIO.h"
#include "NativeFileName.h"
#include "RunFolder.h"
#include "SystemErrorText.h"
#include "WorkerPool.h"
#include "ZipCrypto.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb::backup {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr qsizetype kDefaultBlock = 512 * 1024;
constexpr qsizetype kWindow = 32 * 1024; // deflate's window: what a block is primed with
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
// From this input size on an entry gets zip64 sizes: deflate and the encryption header may add a
// little, so the limit keeps a wide margin below 4 GiB.
constexpr std::int64_t kZip64EntrySize = 0xF0000000LL;
constexpr std::uint16_t kMadeBy = 0x033F; // Unix, version 6.3 of the format
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagUtf8 = 0x0800;

const QString kShrank = QStringLiteral("Dosya okunurken boyutu değişti.");

void put16(std::string &out, std::uint16_t v) {
    out.push_back(char(v & 0xff));
    out.push_back(char(v >> 8));
}
void put32(std::string &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}
void put64(std::string &out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}
std::uint32_t low32(std::uint64_t v) {
    return v >= kMax32 ? kMax32 : std::uint32_t(v);
}

// The modification time as the format keeps it: local time, two-second steps, 1980 to 2107.
void toDosTime(time_t when, std::uint16_t &dosTime, std::uint16_t &dosDate) {
    struct tm tm {};
    localtime_r(&when, &tm);
    if (tm.tm_year < 80) {
        tm = {};
        tm.tm_year = 80;
        tm.tm_mday = 1;
    } else if (tm.tm_year > 207) {
        tm = {};
        tm.tm_year = 207;
        tm.tm_mon = 11;
        tm.tm_mday = 31;
        tm.tm_hour = 23;
        tm.tm_min = 59;
        tm.tm_sec = 58;
    }
    dosTime = std::uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    dosDate = std::uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

mode_t currentUmask() {
    // umask() cannot be read without being set, which races with other threads; the kernel shows
    // it in the process status.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    return 022;
}

// Eleven random bytes per entry header from the system's random source, fetched in batches.
void randomHeaderBytes(unsigned char out[11]) {
    thread_local quint32 pool[256];
    thread_local int used = 256 * 4;
    if (used + 11 > int(sizeof pool)) {
        QRandomGenerator::system()->fillRange(pool, 256);
        used = 0;
    }
    std::memcpy(out, reinterpret_cast<const unsigned char *>(pool) + used, 11);
    used += 11;
}

// A file written through one buffer at explicit offsets, so that a header written earlier can be
// patched and an entry that failed half way can be taken back.
class OutputFile {
public:
    explicit OutputFile(qsizetype bufferSize = 1 << 20) : m_capacity(size_t(bufferSize)) {
        m_buffer.reserve(m_capacity);
    }
    ~OutputFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void attach(int fd) { m_fd = fd; }
    int fd() const { return m_fd; }
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    std::uint64_t offset() const { return m_flushed + m_buffer.size(); }

    void write(const void *data, size_t size) {
        if (failed() || size == 0)
            return;
        if (m_buffer.size() + size > m_capacity) {
            flush();
            if (size >= m_capacity) {
                writeAt(m_flushed, static_cast<const char *>(data), size);
                m_flushed += size;
                return;
            }
        }
        const auto *p = static_cast<const unsigned char *>(data);
        m_buffer.insert(m_buffer.end(), p, p + size);
    }
    void write(const std::string &s) { write(s.data(), s.size()); }

    void patch(std::uint64_t at, const std::string &bytes) {
        if (failed())
            return;
        if (at >= m_flushed) {
            std::memcpy(m_buffer.data() + (at - m_flushed), bytes.data(), bytes.size());
            return;
        }
        if (at + bytes.size() > m_flushed)
            flush();
        writeAt(at, bytes.data(), bytes.size());
    }

    // Everything from `at` on is dropped.
    void rollback(std::uint64_t at) {
        if (failed())
            return;
        if (at >= m_flushed) {
            m_buffer.resize(at - m_flushed);
            return;
        }
        m_buffer.clear();
        if (::ftruncate(m_fd, off_t(at)) != 0)
            m_error = systemMessage(errno);
        m_flushed = at;
    }

    void flush() {
        if (failed() || m_buffer.empty())
            return;
        writeAt(m_flushed, reinterpret_cast<const char *>(m_buffer.data()), m_buffer.size());
        m_flushed += m_buffer.size();
        m_buffer.clear();
    }

    // Appends the first `size` bytes of another (flushed) file.
    void appendFile(int from, std::uint64_t size) {
        flush();
        std::uint64_t done = 0;
        loff_t in = 0;
        loff_t out = loff_t(m_flushed);
        while (!failed() && done < size) {
            const ssize_t n = ::copy_file_range(from, &in, m_fd, &out, size - done, 0);
            if (n > 0) {
                done += std::uint64_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break; // not supported here (or nothing copied): plain reads and writes
        }
        m_flushed += done;
        Bytes chunk(std::min<std::uint64_t>(m_capacity, std::max<std::uint64_t>(size - done, 1)));
        while (!failed() && done < size) {
            const ssize_t n =
                ::pread(from, chunk.data(), std::min<std::uint64_t>(chunk.size(), size - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_error = systemMessage(n < 0 ? errno : EIO);
                return;
            }
            writeAt(m_flushed, reinterpret_cast<const char *>(chunk.data()), size_t(n));
            m_flushed += std::uint64_t(n);
            done += std::uint64_t(n);
        }
    }

private:
    void writeAt(std::uint64_t at, const char *data, size_t size) {
        writeAllAt(m_fd, data, qint64(size), qint64(at), &m_error);
    }

    int m_fd = -1;
    size_t m_capacity;
    Bytes m_buffer;
    std::uint64_t m_flushed = 0;
    QString m_error;
};

// ---------------------------------------------------------------------------------------------
// Entries in flight

struct Block {
    std::int64_t offset = 0; // in the file
    std::int64_t length = 0;
    bool last = false;
    std::uint32_t crc = 0;
    Bytes raw;          // the file's bytes, kept while the entry may be stored
    size_t rawSkip = 0; // bytes at the start of `raw` that only primed deflate
    Bytes packed;       // deflate's output
    Bytes out;          // what goes into the archive after the header
    unsigned char header[12] = {};
    bool hasHeader = false; // the first block of an encrypted entry
    bool computed = false;
    bool sealed = false; // `out` (and the header) are final
    QString error;
};

enum : int { kMethodUnknown = -1, kMethodStored = 0, kMethodDeflated = 8 };

struct Entry {
    QString sourcePath;
    // The file, opened once when the entry is admitted: every block is read from it, so the entry
    // holds what was opened whatever becomes of its name meanwhile.
    FileDescriptor file;
    QByteArray name;
    std::int64_t size = 0;
    std::int64_t blockCount = 1;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t mode = 0;
    bool storeOnly = false;
    bool zip64 = false;
    // Guarded by the shared mutex:
    int method = kMethodUnknown;
    std::deque<std::unique_ptr<Block>> blocks; // queued and not yet written, in order
    std::int64_t queued = 0;                   // blocks handed to the workers
    std::int64_t written = 0;                  // blocks in the archive
    std::int64_t nextToSeal = 0;
    bool sealing = false;
    bool failed = false;
    QString error;
    ZipCryptoKeys keys; // the password's keys, advanced only by the one sealing thread

    explicit Entry(const ZipCryptoKeys &k) : keys(k) {}
    Block *blockAt(std::int64_t index) { return blocks[size_t(index - written)].get(); }
};

struct Task {
    std::shared_ptr<Entry> entry;
    Block *block = nullptr;
    std::int64_t index = 0;
};

struct Shared {
    std::mutex m;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<Task> queue;
    bool stop = false;
};

// Reads a block's bytes (with the window before it when deflate is primed); false with the reason.
bool readBlock(const Entry &e, const Block &b, size_t window, Bytes &buf, QString &error) {
    const FileDescriptor &fd = e.file;
    buf.resize(window + size_t(b.length));
    size_t got = 0;
    const off_t start = off_t(b.offset) - off_t(window);
    while (got < buf.size()) {
        const ssize_t n = ::pread(fd.get(), buf.data() + got, buf.size() - got, start + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = e.sourcePath + QStringLiteral(": ") + systemMessage(errno);
            return false;
        }
        if (n == 0) {
            error = e.sourcePath + QStringLiteral(": ") + kShrank;
            return false;
        }
        got += size_t(n);
    }
    return true;
}

class Deflater {
public:
    explicit Deflater(int level) {
        m_ok = deflateInit2(&m_z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (m_ok)
            deflateEnd(&m_z);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // One block of a raw deflate stream: primed with `dict`, ended with a sync flush (the stream
    // goes on in the next block) or, for the last block, with the stream's end.
    bool run(const unsigned char *dict, size_t dictSize, const unsigned char *data, size_t size, bool last,
             Bytes &out) {
        if (!m_ok || deflateReset(&m_z) != Z_OK)
            return false;
        if (dictSize > 0 && deflateSetDictionary(&m_z, dict, uInt(dictSize)) != Z_OK)
            return false;
        out.resize(deflateBound(&m_z, uLong(size)) + 64);
        m_z.next_in = const_cast<unsigned char *>(data);
        m_z.avail_in = uInt(size);
        size_t produced = 0;
        for (;;) {
            if (produced == out.size())
                out.resize(out.size() * 2);
            m_z.next_out = out.data() + produced;
            m_z.avail_out = uInt(out.size() - produced);
            const int rc = deflate(&m_z, last ? Z_FINISH : Z_SYNC_FLUSH);
            produced = out.size() - m_z.avail_out;
            if (rc == Z_STREAM_ERROR)
                return false;
            if (last ? rc == Z_STREAM_END : (m_z.avail_in == 0 && m_z.avail_out > 0))
                break;
        }
        out.resize(produced);
        return true;
    }

private:
    z_stream m_z{};
    bool m_ok = false;
};

// The worker's part of a block: read, checksum, deflate (unless the entry is stored). Returns the
// method the first block decides on.
int computeBlock(Entry &e, Block &b, std::int64_t index, int method, Deflater &deflater) {
    const bool compress = !e.storeOnly && method != kMethodStored;
    const size_t window = compress && index > 0 ? size_t(std::min<std::int64_t>(kWindow, b.offset)) : 0;
    Bytes buf;
    if (!readBlock(e, b, window, buf, b.error))
        return kMethodUnknown;
    const unsigned char *data = buf.data() + window;
    b.crc = std::uint32_t(crc32_z(0, data, size_t(b.length)));
    if (!compress) {
        b.raw = std::move(buf);
        b.rawSkip = window;
        return kMethodStored;
    }
    if (!deflater.run(buf.data(), window, data, size_t(b.length), b.last, b.packed)) {
        b.error = e.sourcePath + QStringLiteral(": deflate");
        return kMethodUnknown;
    }
    int decided = method;
    if (index == 0) // the first block shows whether the data compresses at all
        decided = b.packed.size() < size_t(b.length) ? kMethodDeflated : kMethodStored;
    if (decided != kMethodDeflated) { // stored, or not known yet
        b.raw = std::move(buf);
        b.rawSkip = window;
    }
    if (decided == kMethodStored)
        Bytes().swap(b.packed);
    return decided;
}

// In entry order: picks the block's final bytes and encrypts them.
void sealBlock(Entry &e, Block &b, std::int64_t index, int method) {
    if (method == kMethodDeflated) {
        b.out = std::move(b.packed);
        Bytes().swap(b.raw);
    } else {
        if (b.rawSkip > 0)
            b.raw.erase(b.raw.begin(), b.raw.begin() + std::ptrdiff_t(b.rawSkip));
        b.out = std::move(b.raw);
        Bytes().swap(b.packed);
    }
    if (index == 0) {
        unsigned char random[11];
        randomHeaderBytes(random);
        e.keys.encryptHeader(b.header, random, zipCryptoCheckByte(e.dosTime));
        b.hasHeader = true;
    }
    e.keys.encrypt(b.out.data(), b.out.size());
}

// Computes one queued block and seals what is ready of its entry.
void runTask(Shared &shared, Task task, Deflater &deflater) {
    Entry &e = *task.entry;
    Block &b = *task.block;
    bool skip;
    int method;
    {
        std::lock_guard lock(shared.m);
        skip = e.failed;
        method = e.method;
    }
    int decided = kMethodUnknown;
    if (!skip)
        decided = computeBlock(e, b, task.index, method, deflater);

    std::unique_lock lock(shared.m);
    b.computed = true;
    if (!b.error.isEmpty() && !e.failed) {
        e.failed = true;
        e.error = b.error;
    }
    if (task.index == 0 && !e.failed)
        e.method = decided;
    // Whoever finds the next block in entry order computed seals it, one thread at a time,
    // since the encryption runs through the entry from its first byte to its last.
    while (!e.sealing && e.nextToSeal < e.queued && e.nextToSeal >= e.written &&
           e.blockAt(e.nextToSeal)->computed) {
        Block *s = e.blockAt(e.nextToSeal);
        const std::int64_t sIndex = e.nextToSeal;
        const bool failed = e.failed;
        const int m = e.method;
        e.sealing = true;
        lock.unlock();
        if (!failed)
            sealBlock(e, *s, sIndex, m);
        lock.lock();
        s->sealed = true;
        ++e.nextToSeal;
        e.sealing = false;
        shared.done.notify_all();
    }
    if (e.failed)
        shared.done.notify_all();
}

void workerLoop(Shared &shared, int level) {
    Deflater deflater(level);
    for (;;) {
        Task task;
        {
            std::unique_lock lock(shared.m);
            shared.work.wait(lock, [&] { return shared.stop || !shared.queue.empty(); });
            if (shared.stop)
                return;
            task = std::move(shared.queue.front());
            shared.queue.pop_front();
        }
        runTask(shared, std::move(task), deflater);
    }
}

// Stops the workers: whatever they hold queued is dropped.
void stopWorkers(Shared &shared) {
    {
        std::lock_guard lock(shared.m);
        shared.stop = true;
        shared.queue.clear();
    }
    shared.work.notify_all();
}

struct CentralRecord {
    std::uint64_t headerOffset = 0;
    std::uint64_t compressed = 0;
    std::uint64_t uncompressed = 0;
    std::uint32_t crc = 0;
};

// The UTF-8 flag marks names that are UTF-8 and not plain ASCII; a name of other bytes is stored
// without it, as Unix archivers store such names (this writer's entries say they come from Unix).
std::uint16_t entryFlags(const Entry &e) {
    bool ascii = std::all_of(e.name.cbegin(), e.name.cend(), [](char c) { return (unsigned char)c < 0x80; });
    const bool utf8 = !ascii && e.name.isValidUtf8();
    return std::uint16_t(kFlagEncrypted | kFlagDataDescriptor | (utf8 ? kFlagUtf8 : 0));
}

std::string localHeader(const Entry &e, int method, const CentralRecord &r, bool final) {
    std::string h;
    put32(h, 0x04034b50);
    put16(h, e.zip64 ? 45 : 20);
    put16(h, entryFlags(e));
    put16(h, std::uint16_t(method));
    put16(h, e.dosTime);
    put16(h, e.dosDate);
    put32(h, final ? r.crc : 0);
    if (e.zip64) {
        put32(h, kMax32);
        put32(h, kMax32);
    } else {
        put32(h, final ? std::uint32_t(r.compressed) : 0);
        put32(h, final ? std::uint32_t(r.uncompressed) : 0);
    }
    put16(h, std::uint16_t(e.name.size()));
    put16(h, e.zip64 ? 20 : 0);
    h.append(e.name.constData(), size_t(e.name.size()));
    if (e.zip64) {
        put16(h, 0x0001);
        put16(h, 16);
        put64(h, final ? r.uncompressed : 0);
        put64(h, final ? r.compressed : 0);
    }
    return h;
}

std::string centralHeader(const Entry &e, int method, const CentralRecord &r) {
    const bool bigSizes = e.zip64 || r.compressed >= kMax32 || r.uncompressed >= kMax32;
    const bool bigOffset = r.headerOffset >= kMax32;
    std::string extra;
    if (bigSizes) {
        put64(extra, r.uncompressed);
        put64(extra, r.compressed);
    }
    if (bigOffset)
        put64(extra, r.headerOffset);
    std::string h;
    put32(h, 0x02014b50);
    put16(h, kMadeBy);
    put16(h, extra.empty() ? 20 : 45);
    put16(h, entryFlags(e));
    put16(h, std::uint16_t(method));
    put16(h, e.dosTime);
    put16(h, e.dosDate);
    put32(h, r.crc);
    put32(h, bigSizes ? kMax32 : std::uint32_t(r.compressed));
    put32(h, bigSizes ? kMax32 : std::uint32_t(r.uncompressed));
    put16(h, std::uint16_t(e.name.size()));
    put16(h, std::uint16_t(extra.empty() ? 0 : extra.size() + 4));
    put16(h, 0); // comment
    put16(h, 0); // disk
    put16(h, 0); // internal attributes
    put32(h, e.mode << 16);
    put32(h, bigOffset ? kMax32 : std::uint32_t(r.headerOffset));
    h.append(e.name.constData(), size_t(e.name.size()));
    if (!extra.empty()) {
        put16(h, 0x0001);
        put16(h, std::uint16_t(extra.size()));
        h += extra;
    }
    return h;
}

std::string dataDescriptor(const Entry &e, const CentralRecord &r) {
    std::string d;
    put32(d, 0x08074b50);
    put32(d, r.crc);
    if (e.zip64) {
        put64(d, r.compressed);
        put64(d, r.uncompressed);
    } else {
        put32(d, std::uint32_t(r.compressed));
        put32(d, std::uint32_t(r.uncompressed));
    }
    return d;
}

std::string endRecords(std::uint64_t entries, std::uint64_t cdOffset, std::uint64_t cdSize, bool force64) {
    std::string out;
    const bool zip64 = force64 || entries >= 0xFFFF || cdOffset >= kMax32 || cdSize >= kMax32;
    if (zip64) {
        const std::uint64_t recordOffset = cdOffset + cdSize;
        put32(out, 0x06064b50);
        put64(out, 44);
        put16(out, kMadeBy);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, entries);
        put64(out, entries);
        put64(out, cdSize);
        put64(out, cdOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, recordOffset);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, std::uint16_t(std::min<std::uint64_t>(entries, 0xFFFF)));
    put16(out, std::uint16_t(std::min<std::uint64_t>(entries, 0xFFFF)));
    put32(out, low32(cdSize));
    put32(out, low32(cdOffset));
    put16(out, 0);
    return out;
}

// A scratch file beside the archive for the central directory, so that its size never weighs on
// memory; it has no name and vanishes when closed.
int openScratch(const QString &folder) {
    const QByteArray native = QFile::encodeName(folder);
    int fd = ::open(native.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    QByteArray pattern = native + "/.zbcd-XXXXXX";
    fd = makeTempInRunFolder(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.constData());
    return fd;
}

// One archive written from a list of files: entries are admitted and their blocks queued to the
// workers within bounds of memory and open files, the sealed blocks written in archive order, and
// the central directory and end records appended before the archive takes its name.
class ArchiveWriter {
public:
    ArchiveWriter(const QString &archivePath, const ZipEntryList &list, const ZipWriteOptions &options)
        : m_archivePath(archivePath), m_list(list), m_options(options),
          m_threads(options.threads > 0 ? options.threads : availableProcessors()),
          m_blockSize(options.blockSize > 0 ? options.blockSize : kDefaultBlock),
          m_maxBytes(options.maxBytesInFlight > 0 ? options.maxBytesInFlight
                                                  : std::int64_t(m_blockSize) * 2 * m_threads),
          // Every entry in flight holds its file open: the bound stays well below the usual limit
          // of open files however many processors there are.
          m_maxEntries(options.maxEntriesInFlight > 0 ? options.maxEntriesInFlight
                                                      : std::min(m_threads * 32, 256)),
          m_passwordKeys(options.password.constData(), size_t(options.password.size())),
          m_finalName(QFile::encodeName(archivePath)), m_tempName(m_finalName + ".zbtmp-XXXXXX") {}

    ZipWriteResult run() {
        if (!openOutput())
            return m_result;
        // The workers are stopped and joined whichever way the writer leaves.
        m_workers.emplace(
            m_threads, [this] { workerLoop(m_shared, m_options.level); }, [this] { stopWorkers(m_shared); });
        dispatch();
        while (!m_inFlight.empty()) {
            if (!writeNextOfFirstEntry())
                break;
        }
        if (cancelled()) {
            m_result.cancelled = true;
            return m_result;
        }
        if (finishArchive()) {
            m_keepTemp = true;
            m_result.entries = qint64(m_entries);
            m_result.ok = true;
        }
        return m_result;
    }

private:
    bool cancelled() const { return m_options.cancel && m_options.cancel->load(); }

    // The archive under a temporary name beside its final one, and the scratch file for its central
    // directory.
    bool openOutput() {
        m_out.attach(makeTempInRunFolder(m_tempName.data(), O_CLOEXEC));
        if (m_out.fd() < 0) {
            m_result.error = m_archivePath + QStringLiteral(": ") + targetErrorText(errno, m_archivePath);
            return false;
        }
        m_tempMade = true;
        m_central.attach(openScratch(QFileInfo(m_archivePath).absolutePath()));
        if (m_central.fd() < 0) {
            m_result.error = m_archivePath + QStringLiteral(": ") + systemMessage(errno);
            return false;
        }
        return true;
    }

    // The next file of the list opened as an entry in flight; null (its failure noted) when it
    // cannot be opened.
    std::shared_ptr<Entry> admitNextEntry() {
        QString path, name;
        m_list.entry(m_nextIndex++, path, name);
        auto e = std::make_shared<Entry>(m_passwordKeys);
        e->sourcePath = path;
        // The name as the file system's bytes: a name that is not UTF-8 goes in as it is, without
        // the UTF-8 flag, and comes out under the same bytes.
        e->name = nativeFileName(name);
        // Opened without waiting: a FIFO or a device where a file was is refused by its type.
        struct stat st {};
        QString openError;
        if (m_list.open) {
            e->file.reset(m_list.open(m_nextIndex - 1, st, openError));
        } else {
            e->file.reset(openSourceFile(AT_FDCWD, nativeFileName(path).constData(), true, &st, &openError));
            if (!e->file.valid())
                openError = path + QStringLiteral(": ") + openError;
        }
        if (!e->file.valid()) {
            m_result.failures << openError;
            return nullptr;
        }
        e->size = std::int64_t(st.st_size);
        e->blockCount = std::max<std::int64_t>(1, (e->size + m_blockSize - 1) / m_blockSize);
        e->mode = std::uint32_t(st.st_mode) & 0xFFFFu;
        e->storeOnly = m_options.storeUncompressed && m_options.storeUncompressed(path);
        e->zip64 = m_options.forceZip64 || e->size >= kZip64EntrySize;
        toDosTime(st.st_mtim.tv_sec, e->dosTime, e->dosDate);
        return e;
    }

    // Queues the next block of the entry being dispatched to the workers.
    void queueNextBlock() {
        Entry &e = *m_dispatching;
        auto block = std::make_unique<Block>();
        const std::int64_t index = e.queued;
        block->offset = index * m_blockSize;
        block->length = std::min<std::int64_t>(m_blockSize, e.size - block->offset);
        block->last = index + 1 == e.blockCount;
        m_bytesInFlight += std::max<std::int64_t>(block->length, 1);
        Task task{m_dispatching, block.get(), index};
        {
            std::lock_guard lock(m_shared.m);
            e.blocks.push_back(std::move(block));
            ++e.queued;
            m_shared.queue.push_back(std::move(task));
        }
        m_shared.work.notify_one();
        if (e.queued == e.blockCount)
            m_dispatching.reset();
    }

    // Admits entries and queues their blocks while the bounds allow.
    void dispatch() {
        while (!cancelled()) {
            if (!m_dispatching) {
                if (m_nextIndex >= m_list.count || qsizetype(m_inFlight.size()) >= m_maxEntries)
                    break;
                std::shared_ptr<Entry> e = admitNextEntry();
                if (!e)
                    continue;
                m_inFlight.push_back(e);
                m_dispatching = std::move(e);
            }
            if (m_bytesInFlight >= m_maxBytes && m_bytesInFlight > 0)
                break;
            bool failed;
            {
                std::lock_guard lock(m_shared.m);
                failed = m_dispatching->failed;
            }
            if (failed) {
                m_dispatching.reset();
                continue;
            }
            queueNextBlock();
        }
    }

    // Waits until the entry's next block is sealed, or the entry failed, or more of it has to be
    // queued first, or the run is cancelled. Without a worker the blocks are computed here. The
    // sealed block, if any, is taken off the entry; *failed tells whether the entry failed.
    std::unique_ptr<Block> takeSealedBlock(Entry &e, bool *failed) {
        std::unique_ptr<Block> block;
        std::unique_lock lock(m_shared.m);
        while (!cancelled() && !e.failed && (e.blocks.empty() || !e.blocks.front()->sealed)) {
            if (e.blocks.empty() && e.queued < e.blockCount)
                break; // more of this entry has to be queued first
            if (m_workers->empty() && !m_shared.queue.empty()) {
                Task task = std::move(m_shared.queue.front());
                m_shared.queue.pop_front();
                lock.unlock();
                if (!m_ownDeflater)
                    m_ownDeflater.emplace(m_options.level);
                runTask(m_shared, std::move(task), *m_ownDeflater);
                lock.lock();
                continue;
            }
            m_shared.done.wait_for(lock, std::chrono::milliseconds(50));
        }
        *failed = e.failed;
        if (!*failed && !e.blocks.empty() && e.blocks.front()->sealed) {
            block = std::move(e.blocks.front());
            e.blocks.pop_front();
            ++e.written;
            if (e.written == 1)
                m_method = e.method;
        }
        return block;
    }

    // Takes back what was written of a failed entry and leaves it out.
    void leaveOut(Entry &e, bool blockTaken) {
        if (e.written > 0 || blockTaken)
            m_out.rollback(m_record.headerOffset);
        std::int64_t pending = 0;
        {
            std::lock_guard lock(m_shared.m);
            for (const auto &b : e.blocks)
                pending += std::max<std::int64_t>(b->length, 1);
            m_result.failures << e.error;
        }
        m_bytesInFlight -= pending;
        if (m_dispatching.get() == &e)
            m_dispatching.reset();
        m_inFlight.pop_front();
    }

    // Writes one sealed block of the entry (its local header first, for its first block).
    void writeBlock(Entry &e, const Block &block) {
        const std::int64_t index = e.written - 1;
        if (index == 0) {
            m_record = {};
            m_record.headerOffset = m_out.offset();
            m_out.write(localHeader(e, m_method, m_record, false));
        }
        if (block.hasHeader) {
            m_out.write(block.header, sizeof block.header);
            m_record.compressed += sizeof block.header;
        }
        m_out.write(block.out.data(), block.out.size());
        m_record.compressed += block.out.size();
        m_record.crc = index == 0
                           ? block.crc
                           : std::uint32_t(crc32_combine(m_record.crc, block.crc, z_off_t(block.length)));
        m_record.uncompressed += std::uint64_t(block.length);
        m_bytesInFlight -= std::max<std::int64_t>(block.length, 1);
        m_bytesDone += block.length;
    }

    // Ends the entry whose last block is written: its data descriptor, its local header with the
    // final sizes and checksum, its central directory record.
    void finishEntry(Entry &e) {
        m_out.write(dataDescriptor(e, m_record));
        // The header carries the sizes and checksum too, as other writers leave it.
        m_out.patch(m_record.headerOffset, localHeader(e, m_method, m_record, true));
        m_central.write(centralHeader(e, m_method, m_record));
        ++m_entries;
        m_result.bytesIn += e.size;
        m_inFlight.pop_front();
    }

    // One step of the first entry in flight: its next block written, or the entry left out when it
    // failed. False when the writing stops (cancelled, or a write failed).
    bool writeNextOfFirstEntry() {
        Entry &e = *m_inFlight.front();
        bool failed = false;
        std::unique_ptr<Block> block = takeSealedBlock(e, &failed);
        if (cancelled())
            return false;
        if (failed) {
            leaveOut(e, block != nullptr);
            dispatch();
            return true;
        }
        if (!block) {
            dispatch();
            return true;
        }
        writeBlock(e, *block);
        block.reset();
        if (e.written == e.blockCount)
            finishEntry(e);
        if (m_out.failed() || m_central.failed())
            return false;
        if (m_options.progress)
            m_options.progress(m_bytesDone, m_options.totalBytes);
        dispatch();
        return true;
    }

    // The central directory and the end records, then the archive under its final name.
    bool finishArchive() {
        m_central.flush();
        const std::uint64_t cdOffset = m_out.offset();
        const std::uint64_t cdSize = m_central.offset();
        if (!m_central.failed())
            m_out.appendFile(m_central.fd(), cdSize);
        m_out.write(endRecords(m_entries, cdOffset, cdSize, m_options.forceZip64));
        m_out.flush();
        if (m_out.failed() || m_central.failed()) {
            m_result.error =
                m_archivePath + QStringLiteral(": ") + (m_out.failed() ? m_out.error() : m_central.error());
            return false;
        }
        ::fchmod(m_out.fd(), 0666 & ~currentUmask());
        m_result.archiveSize = qint64(m_out.offset());
        const int fd = m_out.fd();
        m_out.attach(-1);
        if (::close(fd) != 0) {
            m_result.error = m_archivePath + QStringLiteral(": ") + systemMessage(errno);
            return false;
        }
        if (renameInRunFolder(m_tempName.constData(), m_finalName.constData()) != 0) {
            m_result.error = m_archivePath + QStringLiteral(": ") + targetErrorText(errno, m_archivePath);
            return false;
        }
        return true;
    }

    const QString &m_archivePath;
    const ZipEntryList &m_list;
    const ZipWriteOptions &m_options;
    const int m_threads;
    const qsizetype m_blockSize;
    const std::int64_t m_maxBytes;
    const qsizetype m_maxEntries;
    const ZipCryptoKeys m_passwordKeys;
    const QByteArray m_finalName;
    QByteArray m_tempName;
    ZipWriteResult m_result;

    OutputFile m_out;
    OutputFile m_central;
    // The temporary archive goes unless it took its final name; after the workers are joined.
    bool m_tempMade = false;
    bool m_keepTemp = false;
    struct TempGuard {
        ArchiveWriter &writer;
        ~TempGuard() {
            if (writer.m_tempMade && !writer.m_keepTemp)
                ::unlink(writer.m_tempName.constData());
        }
    } m_tempGuard{*this};

    Shared m_shared;
    std::optional<WorkerPool> m_workers;
    // Without a worker the writer computes the blocks itself, one at a time as it needs them.
    std::optional<Deflater> m_ownDeflater;

    std::deque<std::shared_ptr<Entry>> m_inFlight; // admitted entries, in archive order
    std::shared_ptr<Entry> m_dispatching;          // the entry whose blocks are still being queued
    qsizetype m_nextIndex = 0;
    std::int64_t m_bytesInFlight = 0;
    qint64 m_bytesDone = 0;

    std::uint64_t m_entries = 0; // written whole
    CentralRecord m_record;      // of the entry being written
    int m_method = kMethodUnknown;
};

ZipWriteResult writeArchive(const QString &archivePath, const ZipEntryList &list,
                            const ZipWriteOptions &options) {
    return ArchiveWriter(archivePath, list, options).run();
}

} // namespace

ZipWriteResult writeZipArchive(const QString &archivePath, const ZipEntryList &entries,
                               const ZipWriteOptions &options) {
    ZipWriteResult result = writeArchive(archivePath, entries, options);
    // The workers' buffers came from arenas of their own; what they freed goes back to the system
    // now, not at some later allocation (a service keeps running long after its backups).
    ::malloc_trim(0);
    return result;
}

namespace {

std::uint16_t get16(const unsigned char *p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t get32(const unsigned char *p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint64_t get64(const unsigned char *p) {
    return std::uint64_t(get32(p)) | (std::uint64_t(get32(p + 4)) << 32);
}

bool readAt(int fd, std::uint64_t at, unsigned char *data, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, off_t(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

} // namespace

bool checkZipArchive(const QString &path, qint64 expectedEntries, QString *error) {
    const auto fail = [&](const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    };
    const QString damaged = QStringLiteral("Arşiv bozuk.");
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return fail(systemMessage(errno));
    if (!S_ISREG(st.st_mode))
        return fail(systemMessage(EINVAL));
    const std::uint64_t size = std::uint64_t(st.st_size);
    if (size < 22)
        return fail(damaged);

    // The end record, behind at most a comment of 64 KiB.
    const size_t tail = size_t(std::min<std::uint64_t>(size, 22 + 0xFFFF));
    Bytes buf(tail);
    if (!readAt(fd.get(), size - tail, buf.data(), tail))
        return fail(systemMessage(errno ? errno : EIO));
    std::int64_t eocd = -1;
    for (std::int64_t i = std::int64_t(tail) - 22; i >= 0; --i) {
        if (get32(buf.data() + i) == 0x06054b50 &&
            std::uint64_t(i) + 22 + get16(buf.data() + i + 20) == tail) {
            eocd = i;
            break;
        }
    }
    if (eocd < 0)
        return fail(damaged);
    const unsigned char *e = buf.data() + eocd;
    std::uint64_t entries = get16(e + 10);
    std::uint64_t cdSize = get32(e + 12);
    std::uint64_t cdOffset = get32(e + 16);
    std::uint64_t cdEnd = size - tail + std::uint64_t(eocd);
    // zip64 end records, when the locator stands before the end record, hold the real values.
    unsigned char locator[20];
    const bool zip64 =
        cdEnd >= 20 && readAt(fd.get(), cdEnd - 20, locator, 20) && get32(locator) == 0x07064b50;
    if (zip64) {
        const std::uint64_t at = get64(locator + 8);
        unsigned char record[56];
        if (at + 56 > cdEnd || !readAt(fd.get(), at, record, 56) || get32(record) != 0x06064b50)
            return fail(damaged);
        entries = get64(record + 32);
        cdSize = get64(record + 40);
        cdOffset = get64(record + 48);
        cdEnd = at;
    } else if (entries == 0xFFFF || cdSize == kMax32 || cdOffset == kMax32) {
        return fail(damaged);
    }
    if (cdOffset > cdEnd || cdSize != cdEnd - cdOffset)
        return fail(damaged);
    if (expectedEntries >= 0 && entries != std::uint64_t(expectedEntries))
        return fail(QStringLiteral("%1 / %2").arg(entries).arg(expectedEntries));

    // The directory record by record, through one buffer.
    Bytes dir(std::min<std::uint64_t>(cdSize, 1 << 20));
    std::uint64_t bufStart = cdOffset, bufEnd = cdOffset;
    const auto fetch = [&](std::uint64_t at, size_t need) -> const unsigned char * {
        if (at + need > cdEnd)
            return nullptr;
        if (at < bufStart || at + need > bufEnd) {
            const size_t length =
                size_t(std::min<std::uint64_t>(std::max<size_t>(dir.size(), need), cdEnd - at));
            if (dir.size() < length)
                dir.resize(length);
            if (!readAt(fd.get(), at, dir.data(), length))
                return nullptr;
            bufStart = at;
            bufEnd = at + length;
        }
        return dir.data() + (at - bufStart);
    };
    std::uint64_t at = cdOffset;
    Bytes local;
    for (std::uint64_t n = 0; n < entries; ++n) {
        const unsigned char *c = fetch(at, 46);
        if (!c || get32(c) != 0x02014b50)
            return fail(damaged);
        const std::uint16_t nameLength = get16(c + 28), extraLength = get16(c + 30),
                            commentLength = get16(c + 32);
        std::uint64_t compressed = get32(c + 20), uncompressed = get32(c + 24), offset = get32(c + 42);
        const unsigned char *r = fetch(at, 46 + size_t(nameLength) + extraLength + commentLength);
        if (!r)
            return fail(damaged);
        const QByteArray name(reinterpret_cast<const char *>(r + 46), nameLength);
        // zip64 values replace the fields that hold all ones, in this order.
        for (size_t x = 0; x + 4 <= extraLength;) {
            const unsigned char *f = r + 46 + nameLength + x;
            const std::uint16_t id = get16(f), length = get16(f + 2);
            if (x + 4 + length > extraLength)
                return fail(damaged);
            if (id == 0x0001) {
                size_t k = 4;
                for (std::uint64_t *v : {&uncompressed, &compressed, &offset}) {
                    if (*v != kMax32)
                        continue;
                    if (k + 8 > size_t(length) + 4)
                        return fail(damaged);
                    *v = get64(f + k);
                    k += 8;
                }
            }
            x += 4 + size_t(length);
        }
        local.resize(30 + size_t(nameLength));
        if (offset + local.size() > cdOffset || !readAt(fd.get(), offset, local.data(), local.size()) ||
            get32(local.data()) != 0x04034b50 || get16(local.data() + 26) != nameLength ||
            std::memcmp(local.data() + 30, name.constData(), nameLength) != 0)
            return fail(damaged + u' ' + QString::fromUtf8(name));
        const std::uint64_t dataStart = offset + 30 + nameLength + get16(local.data() + 28);
        if (dataStart + compressed > cdOffset)
            return fail(damaged + u' ' + QString::fromUtf8(name));
        at += 46 + std::uint64_t(nameLength) + extraLength + commentLength;
    }
    if (at != cdEnd)
        return fail(damaged);
    return true;
}

} // namespace zb::backup
