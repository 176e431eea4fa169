/*
 * Implements a read-only file system straight on the kernel's FUSE device. The constructor opens
 * /dev/fuse and mounts it, then starts a thread that runs serve(). serve() polls the device, reads
 * one request at a time into one buffer and hands it to a Server. The Server maps node ids to
 * paths below the backing folder and answers lookups, attributes, opens, reads and listings from
 * the real folder, except that each read of a chosen path gets EIO and bumps the shared counter.
 * The destructor detaches the mount, raises m_stop and joins the thread before it closes the
 * device.
 */
#include "FailingDisk.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zbtest {
namespace {

// The largest write announced in the INIT answer; serve() sizes its request buffer as this plus 1
// MiB, so any whole request the kernel sends fits in one read.
constexpr uint32_t kMaxWrite = 128 * 1024;

// Takes the attributes from an lstat result, but reports the FUSE node id as the inode number
// instead of the backing file's own, and a fixed 4096-byte block size; times keep their
// nanoseconds.
fuse_attr attrOf(const struct stat &st, uint64_t node) {
    fuse_attr a{};
    a.ino = node;
    a.size = uint64_t(st.st_size);
    a.blocks = uint64_t(st.st_blocks);
    a.atime = uint64_t(st.st_atim.tv_sec);
    a.atimensec = uint32_t(st.st_atim.tv_nsec);
    a.mtime = uint64_t(st.st_mtim.tv_sec);
    a.mtimensec = uint32_t(st.st_mtim.tv_nsec);
    a.ctime = uint64_t(st.st_ctim.tv_sec);
    a.ctimensec = uint32_t(st.st_ctim.tv_nsec);
    a.mode = st.st_mode;
    a.nlink = uint32_t(st.st_nlink);
    a.uid = st.st_uid;
    a.gid = st.st_gid;
    a.blksize = 4096;
    return a;
}

// The answers of one served disk: nodes by their path below the folder (the root is node 1, "").
class Server {
public:
    // m_paths is indexed by node id, and m_nodes maps each relative path back to its id. Ids are
    // handed out in lookup order and never removed, since FORGET is ignored, so a node keeps its
    // path for the disk's whole life.
    Server(int device, QByteArray folder, const QSet<QString> &unreadable, std::atomic<int> &failedReads)
        : m_device(device), m_folder(std::move(folder)), m_unreadable(unreadable),
          m_failedReads(failedReads) {
        m_paths.push_back({}); // node 0 is no node
        m_paths.push_back({}); // FUSE_ROOT_ID
        m_nodes.insert({}, FUSE_ROOT_ID);
    }

    // One request; false once the disk is gone.
    bool answer(const char *request, size_t size) {
        // A request shorter than a header cannot be parsed, so it is dropped without an answer;
        // returning true keeps the serving loop going.
        if (size < sizeof(fuse_in_header))
            return true;
        fuse_in_header in{};
        std::memcpy(&in, request, sizeof in);
        const char *body = request + sizeof in;
        // Each handler writes its own reply and passes on reply()'s result, so serve() gets false
        // only when the device reports the disk gone.
        switch (in.opcode) {
        case FUSE_INIT:
            return init(in, body);
        case FUSE_LOOKUP:
            return lookup(in, body);
        case FUSE_GETATTR:
            return getattr(in);
        case FUSE_OPEN:
        case FUSE_OPENDIR:
            return open(in);
        case FUSE_READ:
            return read(in, body);
        case FUSE_READDIR:
            return readdir(in, body);
        // fh is the descriptor open() made for this file, so release closes it; directories get no
        // descriptor, and RELEASEDIR answers without closing anything.
        case FUSE_RELEASE: {
            fuse_release_in r{};
            std::memcpy(&r, body, sizeof r);
            ::close(int(r.fh));
            return reply(in, 0, nullptr, 0);
        }
        case FUSE_RELEASEDIR:
        case FUSE_FLUSH:
        case FUSE_DESTROY:
            return reply(in, 0, nullptr, 0);
        case FUSE_STATFS: {
            fuse_statfs_out out{};
            out.st.bsize = 4096;
            out.st.frsize = 4096;
            out.st.namelen = 255;
            return reply(in, 0, &out, sizeof out);
        }
        // Because FORGET is ignored, node ids stay valid after the kernel drops them.
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT:
            return true; // no answer
        // Any other opcode answers ENOSYS, including every one that would change the disk.
        default:
            return reply(in, -ENOSYS, nullptr, 0);
        }
    }

private:
    // A reply is the 16-byte out header followed by the payload, and an error reply carries the
    // header only: len is 16 for -ENOENT and 116 for a 100-byte read; unique ties the answer to
    // its request.
    bool reply(const fuse_in_header &in, int error, const void *data, size_t size) {
        fuse_out_header out{};
        out.len = uint32_t(sizeof out + (error ? 0 : size));
        out.error = error;
        out.unique = in.unique;
        std::vector<char> message(out.len);
        std::memcpy(message.data(), &out, sizeof out);
        if (!error && size)
            std::memcpy(message.data() + sizeof out, data, size);
        const ssize_t n = ::write(m_device, message.data(), message.size());
        // ENOENT: the request was interrupted meanwhile; ENODEV: the disk is gone.
        return n >= 0 || errno != ENODEV;
    }

    // The root's empty relative path maps to the folder itself, and any other node to the folder
    // plus '/' plus its path. Callers check known() first, since at() throws on an id that was
    // never handed out.
    QByteArray backing(uint64_t node) const {
        const QByteArray &relative = m_paths.at(size_t(node));
        return relative.isEmpty() ? m_folder : m_folder + '/' + relative;
    }

    bool known(uint64_t node) const { return node >= FUSE_ROOT_ID && node < m_paths.size(); }

    bool init(const fuse_in_header &in, const char *body) {
        fuse_init_in request{};
        // Copies no more than the body the kernel sent, so a shorter init request from an older
        // kernel leaves the rest zero.
        std::memcpy(&request, body, std::min<size_t>(sizeof request, in.len - sizeof in));
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        // Agrees on the lower of the two minor versions, so neither side relies on a feature the
        // other lacks.
        out.minor = std::min<uint32_t>(request.minor, FUSE_KERNEL_MINOR_VERSION);
        out.max_readahead = request.max_readahead;
        out.max_write = kMaxWrite;
        out.max_background = 16;
        out.congestion_threshold = 12;
        out.time_gran = 1;
        return reply(in, 0, &out, sizeof out);
    }

    bool lookup(const fuse_in_header &in, const char *body) {
        if (!known(in.nodeid))
            return reply(in, -ENOENT, nullptr, 0);
        const QByteArray name(body);
        const QByteArray &parent = m_paths.at(size_t(in.nodeid));
        const QByteArray relative = parent.isEmpty() ? name : parent + '/' + name;
        struct stat st {};
        // lstat does not follow a final symlink, so a link is described as itself. '.' and '..'
        // are refused, so no path leaves the tree or names one place twice.
        if (name == "." || name == ".." || ::lstat((m_folder + '/' + relative).constData(), &st) != 0)
            return reply(in, -ENOENT, nullptr, 0);
        // A path looked up again keeps its earlier id, and a new one is appended: the first lookup
        // after the root, say "a", becomes node 2.
        auto it = m_nodes.find(relative);
        if (it == m_nodes.end()) {
            m_paths.push_back(relative);
            it = m_nodes.insert(relative, uint64_t(m_paths.size() - 1));
        }
        fuse_entry_out out{};
        out.nodeid = it.value();
        out.entry_valid = 1;
        out.attr_valid = 1;
        out.attr = attrOf(st, it.value());
        return reply(in, 0, &out, sizeof out);
    }

    bool getattr(const fuse_in_header &in) {
        struct stat st {};
        if (!known(in.nodeid) || ::lstat(backing(in.nodeid).constData(), &st) != 0)
            return reply(in, -ENOENT, nullptr, 0);
        fuse_attr_out out{};
        out.attr_valid = 1;
        out.attr = attrOf(st, in.nodeid);
        return reply(in, 0, &out, sizeof out);
    }

    // Only files get a descriptor, opened read-only without following symlinks and kept in fh
    // until FUSE_RELEASE; directories are answered with fh 0 and listed by path in readdir().
    bool open(const fuse_in_header &in) {
        if (!known(in.nodeid))
            return reply(in, -ENOENT, nullptr, 0);
        fuse_open_out out{};
        if (in.opcode == FUSE_OPEN) {
            const int fd = ::open(backing(in.nodeid).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                return reply(in, -errno, nullptr, 0);
            out.fh = uint64_t(fd);
            // Every read comes here, none is answered from the page cache.
            out.open_flags = FOPEN_DIRECT_IO;
        }
        return reply(in, 0, &out, sizeof out);
    }

    bool read(const fuse_in_header &in, const char *body) {
        fuse_read_in request{};
        std::memcpy(&request, body, sizeof request);
        // The check comes before any data is read, so every read of a chosen file fails at any
        // offset and adds one to the count behind failedReads(). The node's path is decoded to
        // compare with the set, so entries are written relative to the folder, e.g. "sub/a.db".
        if (known(in.nodeid) && m_unreadable.contains(QFile::decodeName(m_paths.at(size_t(in.nodeid))))) {
            ++m_failedReads;
            return reply(in, -EIO, nullptr, 0);
        }
        // At most 1 MiB is read per request. pread returns fewer bytes near the end of the file
        // and none past it, which the kernel takes as end of file.
        std::vector<char> data(std::min<uint32_t>(request.size, 1 << 20));
        const ssize_t n = ::pread(int(request.fh), data.data(), data.size(), off_t(request.offset));
        if (n < 0)
            return reply(in, -errno, nullptr, 0);
        return reply(in, 0, data.data(), size_t(n));
    }

    // Lists the whole folder on each call and sorts it, so an entry's index stays the same between
    // calls and serves as the offset. A listing resumes at the request's offset, and each record's
    // off is its index plus one. A folder that cannot be opened lists as empty, which ends the
    // listing.
    bool readdir(const fuse_in_header &in, const char *body) {
        fuse_read_in request{};
        std::memcpy(&request, body, sizeof request);
        if (!known(in.nodeid))
            return reply(in, -ENOENT, nullptr, 0);
        std::vector<QByteArray> names;
        if (DIR *dir = ::opendir(backing(in.nodeid).constData())) {
            while (const dirent *de = ::readdir(dir))
                names.emplace_back(de->d_name);
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        std::vector<char> out;
        for (size_t i = size_t(request.offset); i < names.size(); ++i) {
            const QByteArray &name = names[i];
            // A record is the 24-byte fixed part plus the name, rounded up to 8 bytes, so a 4-byte
            // name takes 32. The loop stops before a record would pass the size the kernel asked
            // for, and the kernel then asks again from the last off.
            const size_t record = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + size_t(name.size()));
            if (out.size() + record > request.size)
                break;
            std::vector<char> entry(record, 0);
            fuse_dirent d{};
            d.ino = 0xffffffffu; // unknown: looked up by name
            d.off = i + 1;
            d.namelen = uint32_t(name.size());
            d.type = DT_UNKNOWN;
            std::memcpy(entry.data(), &d, FUSE_NAME_OFFSET);
            std::memcpy(entry.data() + FUSE_NAME_OFFSET, name.constData(), size_t(name.size()));
            out.insert(out.end(), entry.begin(), entry.end());
        }
        return reply(in, 0, out.data(), out.size());
    }

    int m_device;
    QByteArray m_folder;
    QSet<QString> m_unreadable;
    // Refers to the FailingDisk's counter, which the test thread reads while this thread
    // increments it.
    std::atomic<int> &m_failedReads;
    std::vector<QByteArray> m_paths;
    QHash<QByteArray, uint64_t> m_nodes;
};

} // namespace

// Each failing step records its reason and returns with the disk unmounted, for
// REQUIRE_FAILING_DISK to report; the serving thread starts only after the mount succeeds.
FailingDisk::FailingDisk(const QString &folder, const QStringList &unreadable)
    : m_folder(folder), m_unreadable(unreadable.begin(), unreadable.end()) {
    if (!m_mountPoint.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    m_device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (m_device < 0) {
        m_reason = QStringLiteral("/dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // fd hands the open device to the kernel for this mount, rootmode is the root's file type in
    // octal (a directory), and allow_other lets users other than the mounting one use the disk.
    const QByteArray options = "fd=" + QByteArray::number(m_device) +
                               ",rootmode=40000,user_id=" + QByteArray::number(::getuid()) +
                               ",group_id=" + QByteArray::number(::getgid()) + ",allow_other";
    // mount() needs root privileges; the disk is read-only and allows no set-user-id programs or
    // device files.
    if (::mount("zbfailingdisk", QFile::encodeName(m_mountPoint.path()).constData(), "fuse.zbfailingdisk",
                MS_RDONLY | MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_reason = QStringLiteral("mount fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(m_device);
        m_device = -1;
        return;
    }
    m_mounted = true;
    m_server = std::thread([this] { serve(); });
}

// The order matters. The lazy detach returns even while files on the disk are open, m_stop lets
// the thread end at its next poll timeout, and the device is closed only after join, so the thread
// never reads a closed descriptor.
FailingDisk::~FailingDisk() {
    if (m_mounted)
        ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    m_mounted = false;
    m_stop = true;
    if (m_server.joinable())
        m_server.join();
    if (m_device >= 0)
        ::close(m_device);
}

QString FailingDisk::path(const QString &relative) const {
    return relative.isEmpty() ? m_mountPoint.path() : m_mountPoint.path() + u'/' + relative;
}

void FailingDisk::serve() {
    // The Server is built on this thread, so its tables are only ever touched here.
    Server server(m_device, QFile::encodeName(m_folder), m_unreadable, m_failedReads);
    std::vector<char> buffer(kMaxWrite + (1 << 20));
    for (;;) {
        pollfd p{m_device, POLLIN, 0};
        // The 100 ms timeout bounds how long the thread takes to notice m_stop.
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0) {
            // Unmounted: the connection has ended with the last file open on it, or no file of the
            // disk is open any more.
            if (m_stop)
                return;
            continue;
        }
        const ssize_t n = ::read(m_device, buffer.data(), buffer.size());
        if (n < 0) {
            // EINTR, ENOENT (a request interrupted before it was read) and EAGAIN just retry; any
            // other error ends the thread.
            if (errno == EINTR || errno == ENOENT || errno == EAGAIN)
                continue;
            return; // ENODEV: the disk is gone
        }
        if (!server.answer(buffer.data(), size_t(n)))
            return;
    }
}

} // namespace zbtest
