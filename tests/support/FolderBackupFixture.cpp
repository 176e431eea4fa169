/*
 * Test helpers for the folder backup. SourceTree writes a fixed set of files into a temporary
 * folder and keeps their bytes in a map, so expected() can list what a job must copy. makeJob,
 * namesJob and planFor build jobs and run plans stamped on kRunDate, and a RunWatch's environment
 * records progress and carries the cancel flag. The readers check what a run produced, through
 * libzip or the archive's raw bytes, and through POSIX calls on raw file-name bytes.
 * PermissionsEnforced and folderIsUnreadable let a test run as root still meet permission errors.
 */
#include "FolderBackupFixture.h"

#include "EngineTexts.h"
#include "FileTreeHelpers.h"
#include "NativeFileName.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

#include <zip.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;

namespace zbtest {

SourceTree::SourceTree() {
    // Files go below a "Veri" subfolder, so tree.path() can name siblings of the source, such as
    // makeJob's "Hedef" target, that are not backed up.
    src = tmp.path() + QStringLiteral("/Veri");
    // The files cover CRLF text of a few kilobytes, a file above 64 KiB, a name without a dot, a
    // hidden file at the top, non-ASCII names, an empty file and files inside dot folders.
    const QByteArray text = QByteArray("satır satır metin\r\n").repeated(300);
    add(QStringLiteral("a.txt"), text);
    add(QStringLiteral("b.TXT"), "B");
    add(QStringLiteral("c.dat"), QByteArray(70000, '\x7f'));
    add(QStringLiteral("README"), "no dot");
    add(QStringLiteral(".hidden.txt"), "hidden");
    add(QStringLiteral("sub/d.txt"), text + "d");
    add(QStringLiteral("sub/x.bin"), QByteArray("\x00\x01\x02", 3));
    add(QStringLiteral("sub/deep/e.log"), "log");
    add(QStringLiteral("sub/deep/Ünicode ş.txt"), "ş");
    add(QStringLiteral("sub/deep/empty.txt"), QByteArray());
    add(QStringLiteral(".git/f.txt"), "dot folder");
    add(QStringLiteral("sub/.cache/g.txt"), "dot folder");
    // The empty folder is made without add(), so it is on disk but never in files, and expected()
    // never lists it.
    QDir().mkpath(src + QStringLiteral("/emptyfolder"));
    // An old modification time that a copy must keep.
    QFile f(src + QStringLiteral("/a.txt"));
    // The time is set after add() wrote the file, because writing the file afterwards would
    // replace it with the current time.
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime(QDate(2009, 6, 1), QTime(10, 20, 30)), QFileDevice::FileModificationTime);
}

// Records the bytes under the relative path, which expected() reads, and writes the same bytes on
// disk below src.
void SourceTree::add(const QString &rel, const QByteArray &data) {
    files.insert(rel, data);
    writeFile(src + u'/' + rel, data);
}

// Works from the files map, not the disk. match sees only the last part of each path, and a file
// is dropped when any folder above it starts with "." and hiddenFolders is false. ".git/f.txt"
// splits into ".git" and "f.txt", and the folder part marks it. ".hidden.txt" has no folder part,
// so it stays when it matches. The list is sorted so tests can compare it with a sorted listing.
QStringList SourceTree::expected(bool subFolders, const std::function<bool(const QString &)> &match,
                                 bool hiddenFolders) const {
    QStringList out;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QStringList parts = it.key().split(u'/');
        // Without sub-folders only top-level keys, which have a single part, are kept.
        if (!subFolders && parts.size() > 1)
            continue;
        bool inDotFolder = false;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            inDotFolder = inDotFolder || (parts[i].startsWith(u'.') && !hiddenFolders);
        if (!inDotFolder && match(parts.last()))
            out << it.key();
    }
    out.sort();
    return out;
}

FolderJob makeJob(const SourceTree &tree, bool zip) {
    FolderJob job;
    job.yedekAdi = QStringLiteral("Muhasebe.2");
    job.kaynakDizin = tree.src;
    job.hedefDizin = tree.path(QStringLiteral("Hedef"));
    job.altDizin = true;
    job.zipYedekle = zip;
    job.zipParola1 = QStringLiteral("Gizli123");
    // Padded with empty strings to ten masks; namesJob passes its masks unpadded.
    job.dosyaTurleri = {QStringLiteral("*.*"), QStringLiteral("*.txt")};
    while (job.dosyaTurleri.size() < 10)
        job.dosyaTurleri << QString();
    return job;
}

FolderJob namesJob(const QString &source, const QString &target, bool zip, const QStringList &masks) {
    FolderJob job;
    job.yedekAdi = QStringLiteral("Adlar");
    job.kaynakDizin = source;
    job.hedefDizin = target;
    job.altDizin = true;
    job.zipYedekle = zip;
    job.zipParola1 = QStringLiteral("Gizli123");
    job.dosyaTurleri = masks;
    return job;
}

bool anyName(const QString &) {
    return true;
}

FolderBackupPlan planFor(const FolderJob &job, const QTime &time, const QStringList &sharedBy) {
    return folderPlan(job, QDateTime(kRunDate, time), sharedBy);
}

QString popupTextOf(const FolderBackupResult &r) {
    return folderRunResult(r, false).popupText();
}

RunEnvironment RunWatch::environment() {
    RunEnvironment env;
    env.cancelFlag = &cancel;
    // The lambda captures this, so the RunWatch must outlive the run that uses the environment;
    // the second argument is ignored. The percentage is stored before onProgress runs, so a report
    // whose callback sets cancel is still in percents.
    env.progress = [this](int percent, int) {
        percents << percent;
        if (onProgress)
            onProgress(percent);
    };
    return env;
}

void expectProgressRisesTo100(const QList<int> &percents) {
    // ASSERT returns only from this helper, not from the test, so the checks below are skipped on
    // an empty list.
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
    // Starting at -1 lets a first report of 0 pass, and equal neighbours pass too: 0, 40, 40, 100
    // is accepted.
    int previous = -1;
    for (const int percent : percents) {
        EXPECT_GE(percent, previous);
        previous = percent;
    }
}

namespace {

// Reads an opened entry to its end and closes it; false when a read or the close (the checksum)
// failed.
bool readEntryAndClose(zip_file_t *f, QByteArray *data) {
    char buf[4096];
    zip_int64_t got = 0;
    while ((got = zip_fread(f, buf, sizeof buf)) > 0)
        data->append(buf, qsizetype(got));
    // zip_fclose is called first, so the entry is closed even after a failed read. got ends at 0
    // only when the loop reached the entry's end, and is negative when a read failed.
    return zip_fclose(f) == 0 && got == 0;
}

} // namespace

QMap<QString, ZipEntry> readZip(const QString &path, const QByteArray &password) {
    QMap<QString, ZipEntry> out;
    int err = 0;
    // ZIP_CHECKCONS adds stricter consistency checks to the open; an archive that fails them gives
    // an empty map, like one without entries.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return out;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        ZipEntry e;
        // Only the traditional PKWARE method counts as encrypted. An entry that does not open with
        // the password is still listed, with readOk false and no data.
        e.encrypted = st.encryption_method == ZIP_EM_TRAD_PKWARE;
        if (zip_file_t *f = zip_fopen_index_encrypted(za, zip_uint64_t(i), 0, password.constData()))
            e.readOk = readEntryAndClose(f, &e.data);
        out.insert(QString::fromUtf8(st.name), e);
    }
    zip_discard(za);
    return out;
}

QMap<QByteArray, QByteArray> readZipByRawName(const QString &path, const QByteArray &password) {
    QMap<QByteArray, QByteArray> out;
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return out;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        // ZIP_FL_ENC_RAW gives the name's stored bytes without conversion, so names come back as
        // written whatever their encoding.
        const QByteArray name(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW));
        // "<unreadable>" stays for an entry that did not open; "<damaged>" replaces the data when
        // a read or the close failed.
        QByteArray data("<unreadable>");
        if (zip_file_t *f = zip_fopen_index_encrypted(za, zip_uint64_t(i), 0, password.constData())) {
            data.clear();
            if (!readEntryAndClose(f, &data))
                data = "<damaged>";
        }
        out.insert(name, data);
    }
    zip_discard(za);
    return out;
}

QMap<QByteArray, quint16> zipEntryFlags(const QString &path) {
    QMap<QByteArray, quint16> out;
    const QByteArray zip = readFile(path);
    // The ZIP records are little-endian: get16 and get32 read two and four bytes, low byte first.
    const auto get16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | (uchar(zip[at + 1]) << 8)); };
    const auto get32 = [&](qsizetype at) { return quint32(get16(at)) | (quint32(get16(at + 2)) << 16); };
    // The last end-of-central-directory signature is taken. Its 22-byte record holds the entry
    // count at offset 10 and the directory's start at offset 16. No ZIP64 record is read.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06"));
    if (end < 0 || end + 22 > zip.size())
        return out;
    qsizetype at = qsizetype(get32(end + 16));
    // The walk stops after the recorded count, at the end of the data, or at a header whose
    // signature is not the central-directory one.
    for (int i = 0; i < get16(end + 10) && at + 46 <= zip.size(); ++i) {
        if (get32(at) != 0x02014b50)
            break;
        // A central header has 46 fixed bytes: the flags sit at offset 8, and the name,
        // extra-field and comment lengths at 28, 30 and 32, which together give the next header's
        // offset.
        const qsizetype nameLength = get16(at + 28);
        out.insert(zip.mid(at + 46, nameLength), get16(at + 8));
        at += 46 + nameLength + get16(at + 30) + get16(at + 32);
    }
    return out;
}

bool zipArchiveIsWhole(const QString &path, qint64 expectedEntries, QString *error) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    };
    const QFileInfo info(path);
    // A missing path or a folder reports the system's message for ENOENT, not libzip's.
    if (!info.exists() || !info.isFile())
        return fail(systemMessage(ENOENT));
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return fail(zipLibraryMessage(err, errno)); // the library leaves the system's error in errno
    const zip_int64_t count = zip_get_num_entries(za, 0);
    zip_discard(za);
    // -1 skips the count. A mismatch reads found over expected, such as "3 / 5".
    if (expectedEntries >= 0 && count != expectedEntries)
        return fail(QStringLiteral("%1 / %2").arg(count).arg(expectedEntries));
    return true;
}

void writeNativeFile(const QString &folder, const QByteArray &relative, const QByteArray &data) {
    ASSERT_TRUE(QDir().mkpath(folder));
    // The path is built as raw bytes from nativeFileName of the folder, so the relative names need
    // not be valid in any encoding.
    QByteArray path = nativeFileName(folder);
    const QList<QByteArray> levels = relative.split('/');
    // mkdir's result is ignored, so levels that already exist are fine. "a/b/c" makes folder/a and
    // folder/a/b, then writes folder/a/b/c.
    for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
        path += '/' + levels.at(i);
        ::mkdir(path.constData(), 0755);
    }
    path += '/' + levels.last();
    // O_TRUNC replaces an existing file. A short write fails the test, and ASSERT returns only
    // from this helper.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
}

NativeTempDir::~NativeTempDir() {
    // The error_code overload keeps remove_all from throwing inside a destructor. It runs before
    // QTemporaryDir's own removal.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path()).toStdString()), ec);
}

namespace {

void collectNativeFiles(const QByteArray &folder, const QByteArray &relative,
                        QMap<QByteArray, QByteArray> &out) {
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    // Entries are gathered and the directory closed before recursing, so only one directory stream
    // is open at a time.
    QList<std::pair<QByteArray, bool>> entries;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            entries.append({name, e->d_type == DT_DIR});
    }
    ::closedir(dir);
    for (const auto &[name, isDir] : entries) {
        const QByteArray rel = relative.isEmpty() ? name : relative + '/' + name;
        // Only entries reported as DT_DIR are descended into; everything else is read as a file.
        if (isDir) {
            collectNativeFiles(folder + '/' + name, rel, out);
            continue;
        }
        // A file that does not open is recorded as "<unreadable>".
        QByteArray data("<unreadable>");
        const int fd = ::open((folder + '/' + name).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            data.clear();
            char buf[4096];
            ssize_t got = 0;
            while ((got = ::read(fd, buf, sizeof buf)) > 0)
                data.append(buf, got);
            ::close(fd);
        }
        out.insert(rel, data);
    }
}

} // namespace

QMap<QByteArray, QByteArray> nativeFilesBelow(const QString &root) {
    QMap<QByteArray, QByteArray> out;
    collectNativeFiles(nativeFileName(root), {}, out);
    return out;
}

int runUnzip(const QStringList &args) {
    QProcess p;
    // Input from the null device means any question unzip asks reads end of input instead of
    // waiting.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("unzip"), args);
    // No finish within 120 seconds, or a crash, gives -1.
    if (!p.waitForFinished(120000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool haveUnzip() {
    return !QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty();
}

PermissionsEnforced::PermissionsEnforced() {
    // Only root holds these capabilities. For other users nothing changes, and the destructor does
    // nothing.
    if (::geteuid() != 0)
        return;
    // With version 3 the kernel fills two data structs. Both dropped bits are below 32, so only
    // the first struct changes.
    if (::syscall(SYS_capget, &m_header, m_saved) != 0)
        return;
    __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
    const quint32 mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    // Only the effective set loses the two bits. The permitted set keeps them, so the destructor's
    // capset can put the saved sets back.
    reduced[0].effective &= ~mask;
    m_changed = ::syscall(SYS_capset, &m_header, reduced) == 0;
}

PermissionsEnforced::~PermissionsEnforced() {
    if (m_changed)
        ::syscall(SYS_capset, &m_header, m_saved);
}

bool folderIsUnreadable(const QString &path) {
    // O_DIRECTORY makes a plain file fail too. Any failure, including a missing path, counts as
    // unreadable.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
}

} // namespace zbtest
