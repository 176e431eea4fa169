#include "BackupStamp.h"
#include "DataSet.h"
#include "FileMask.h"
#include "FileTreeHelpers.h"
#include "FirebirdFixture.h" // realPartsRequired
#include "FolderBackup.h"
#include "FolderRestore.h"
#include "JobRecord.h"
#include "JobTables.h"
#include "NativeFileName.h"
#include "RunFolder.h"
#include "ZbDateTime.h"
#include "ZipRestore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

#include <zip.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

const QDate kDate(2011, 3, 12);
const QTime kTime(14, 5);

// The source tree most tests back up. Files inside a folder whose name begins with "." are never
// backed up; hidden files elsewhere are.
struct SourceTree {
    QTemporaryDir tmp;
    QString src;
    QMap<QString, QByteArray> files;

    SourceTree() {
        src = tmp.path() + QStringLiteral("/Veri");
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
        QDir().mkpath(src + QStringLiteral("/emptyfolder"));
        // An old modification time that a copy must keep.
        QFile f(src + QStringLiteral("/a.txt"));
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime(QDate(2009, 6, 1), QTime(10, 20, 30)), QFileDevice::FileModificationTime);
    }
    void add(const QString &rel, const QByteArray &data) {
        files.insert(rel, data);
        writeFile(src + u'/' + rel, data);
    }
    QString path(const QString &rel) const { return tmp.path() + u'/' + rel; }
    // The files a job with the given masks and sub-folders must back up.
    // hiddenFolders: sub-folders whose name begins with "." are taken too (zip mode).
    QStringList expected(bool subFolders, const std::function<bool(const QString &)> &match,
                         bool hiddenFolders = false) const {
        QStringList out;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QStringList parts = it.key().split(u'/');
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
};

FolderJob makeJob(const SourceTree &tree, bool zip) {
    FolderJob job;
    job.yedekAdi = QStringLiteral("Muhasebe.2");
    job.kaynakDizin = tree.src;
    job.hedefDizin = tree.path(QStringLiteral("Hedef"));
    job.altDizin = true;
    job.zipYedekle = zip;
    job.zipParola1 = QStringLiteral("Gizli123");
    job.dosyaTurleri = {QStringLiteral("*.*"), QStringLiteral("*.txt")};
    while (job.dosyaTurleri.size() < 10)
        job.dosyaTurleri << QString();
    return job;
}

bool anyName(const QString &) {
    return true;
}

struct ZipEntry {
    QByteArray data;
    bool encrypted = false;
    bool readOk = false;
};

// Reads every entry of an archive back with libzip and the given password.
QMap<QString, ZipEntry> readZip(const QString &path, const QByteArray &password) {
    QMap<QString, ZipEntry> out;
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return out;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        ZipEntry e;
        e.encrypted = st.encryption_method == ZIP_EM_TRAD_PKWARE;
        zip_file_t *f = zip_fopen_index_encrypted(za, zip_uint64_t(i), 0, password.constData());
        if (f) {
            char buf[4096];
            zip_int64_t got = 0;
            bool ok = true;
            while ((got = zip_fread(f, buf, sizeof buf)) > 0)
                e.data.append(buf, qsizetype(got));
            ok = got == 0;
            e.readOk = (zip_fclose(f) == 0) && ok;
        }
        out.insert(QString::fromUtf8(st.name), e);
    }
    zip_discard(za);
    return out;
}

// Every entry of an archive by the bytes of its name, read with the password.
QMap<QByteArray, QByteArray> readZipByRawName(const QString &path, const QByteArray &password) {
    QMap<QByteArray, QByteArray> out;
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return out;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const QByteArray name(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW));
        QByteArray data("<unreadable>");
        if (zip_file_t *f = zip_fopen_index_encrypted(za, zip_uint64_t(i), 0, password.constData())) {
            data.clear();
            char buf[4096];
            zip_int64_t got = 0;
            while ((got = zip_fread(f, buf, sizeof buf)) > 0)
                data.append(buf, qsizetype(got));
            if (zip_fclose(f) != 0 || got < 0)
                data = "<damaged>";
        }
        out.insert(name, data);
    }
    zip_discard(za);
    return out;
}

// The general-purpose flags of every entry of a small archive's central directory, by the bytes of
// its name.
QMap<QByteArray, quint16> zipEntryFlags(const QString &path) {
    QMap<QByteArray, quint16> out;
    const QByteArray zip = readFile(path);
    const auto get16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | (uchar(zip[at + 1]) << 8)); };
    const auto get32 = [&](qsizetype at) { return quint32(get16(at)) | (quint32(get16(at + 2)) << 16); };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06"));
    if (end < 0 || end + 22 > zip.size())
        return out;
    qsizetype at = qsizetype(get32(end + 16));
    for (int i = 0; i < get16(end + 10) && at + 46 <= zip.size(); ++i) {
        if (get32(at) != 0x02014b50)
            break;
        const qsizetype nameLength = get16(at + 28);
        out.insert(zip.mid(at + 46, nameLength), get16(at + 8));
        at += 46 + nameLength + get16(at + 30) + get16(at + 32);
    }
    return out;
}

// Files by the bytes of their names: written below a folder (its levels made as needed) and read
// back from every level below one, whatever the names.
void writeNativeFile(const QString &folder, const QByteArray &relative, const QByteArray &data) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QByteArray path = nativeFileName(folder);
    const QList<QByteArray> levels = relative.split('/');
    for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
        path += '/' + levels.at(i);
        ::mkdir(path.constData(), 0755);
    }
    path += '/' + levels.last();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
}

// A temporary folder that goes with everything in it, also names that are not UTF-8 (which Qt's
// own removal leaves behind).
struct NativeTempDir : QTemporaryDir {
    ~NativeTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path()).toStdString()), ec);
    }
};

void collectNativeFiles(const QByteArray &folder, const QByteArray &relative,
                        QMap<QByteArray, QByteArray> &out) {
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QList<std::pair<QByteArray, bool>> entries;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            entries.append({name, e->d_type == DT_DIR});
    }
    ::closedir(dir);
    for (const auto &[name, isDir] : entries) {
        const QByteArray rel = relative.isEmpty() ? name : relative + '/' + name;
        if (isDir) {
            collectNativeFiles(folder + '/' + name, rel, out);
            continue;
        }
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

QMap<QByteArray, QByteArray> nativeFilesBelow(const QString &root) {
    QMap<QByteArray, QByteArray> out;
    collectNativeFiles(nativeFileName(root), {}, out);
    return out;
}

int runUnzip(const QStringList &args) {
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("unzip"), args);
    if (!p.waitForFinished(120000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool haveUnzip() {
    return !QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty();
}

// While it lives, this thread reads and writes like an ordinary user: the capabilities that let
// root pass by file permissions are dropped from its effective set (and restored afterwards).
// Without them, a folder with mode 000 is unreadable for the test even when it runs as root.
class PermissionsEnforced {
public:
    PermissionsEnforced() {
        if (::geteuid() != 0)
            return;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        const quint32 mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        reduced[0].effective &= ~mask;
        m_changed = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~PermissionsEnforced() {
        if (m_changed)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    PermissionsEnforced(const PermissionsEnforced &) = delete;
    PermissionsEnforced &operator=(const PermissionsEnforced &) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_changed = false;
};

bool folderIsUnreadable(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
}

// The percentages a run reported never fall back and end at 100.
void expectProgressRisesTo100(const QSignalSpy &progress) {
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().first().toInt(), 100);
    int previous = -1;
    for (const QList<QVariant> &args : progress) {
        EXPECT_GE(args.first().toInt(), previous);
        previous = args.first().toInt();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Masks and listing

TEST(FolderBackupMask, WindowsWildcards) {
    struct Case {
        const char *mask;
        const char *name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*.*", ".hidden", true},
        {"*", "anything.x", true},
        {"*.txt", "A.TXT", true},
        {"*.TXT", "a.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "atxt", false},
        {"a?c.*", "abc", true},
        {"a?c.*", "abc.d", true},
        {"a?c.*", "ac", false},
        {"*.", "noext", true},
        {"*.", "has.ext", false},
        {"rapor*.xls", "Rapor2011.XLS", true},
        {"?", "ab", false},
        {"", "a", false},
        {"Ş*", "ş.txt", false},
        {"Ş*", "Şirket.txt", true},
        {"data.*", "data", true},
        {"data.*", "database", false},
        // Names that hold the wildcards themselves: in the name they are ordinary characters.
        {"*.*", "**", true},
        {"*.*", "*star.txt", true},
        {"*.*", "*sub", true},
        {"*", "*.txt", true},
        {"*", "*sub", true},
        {"*", "?", true},
        {"*.txt", "*.txt", true},
        {"*.txt", "*.txt.bak", false},
        {"*a", "*a", true},
        {"*a", "**a", true},
        {"*a", "*ab", false},
        {"a*", "*a", false},
        {"?", "*", true},
        {"??", "*", false},
        {"?.txt", "?.txt", true},
        {"?.txt", "*.txt", true},
        {"a?c", "a*c", true},
        {"a*c.*", "a*c", true},
        {"x*y", "x*yz", false},
        {"*.", "*", true},
        {"*.", "*.", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileMaskMatches(QString::fromUtf8(c.mask), QString::fromUtf8(c.name)), c.match)
            << c.mask << " ~ " << c.name;
}

TEST(FolderBackupListing, EachFileOnceMaskByMaskAndFolderFilesFirst) {
    SourceTree tree;
    const QString hedef = tree.path(QStringLiteral("H"));
    const FileListing l = DosyaListesiOlustur(true, tree.src, hedef,
                                              {QStringLiteral("*.txt"), QString(), QStringLiteral("*.*")});
    ASSERT_TRUE(l.complete());

    QStringList rel;
    for (const QString &p : l.kaynakListesi())
        rel << p.mid(tree.src.size() + 1);
    QStringList sorted = rel;
    sorted.sort();
    EXPECT_EQ(sorted, tree.expected(true, anyName));
    EXPECT_EQ(l.dosyaSayisi, double(rel.size()));
    double bytes = 0;
    for (const QString &r : rel)
        bytes += double(tree.files.value(r).size());
    EXPECT_EQ(l.toplamBoyut, bytes);
    // sub, sub/deep and emptyfolder; the dot-folders are not entered.
    EXPECT_EQ(l.klasorSayisi, 3.0);

    // The first mask's matches come first.
    qsizetype lastTxt = -1, firstOther = rel.size();
    for (qsizetype i = 0; i < rel.size(); ++i) {
        if (fileMaskMatches(QStringLiteral("*.txt"), rel[i].section(u'/', -1)))
            lastTxt = i;
        else
            firstOther = std::min(firstOther, i);
    }
    EXPECT_LT(lastTxt, firstOther);
    // Within a walk, a folder's own files come before those of its sub-folders.
    EXPECT_LT(rel.indexOf(QStringLiteral("a.txt")), rel.indexOf(QStringLiteral("sub/d.txt")));
    EXPECT_LT(rel.indexOf(QStringLiteral("sub/d.txt")), rel.indexOf(QStringLiteral("sub/deep/empty.txt")));

    // Targets pair with sources index by index.
    ASSERT_EQ(l.hedefListesi().size(), l.kaynakListesi().size());
    for (qsizetype i = 0; i < rel.size(); ++i)
        EXPECT_EQ(l.hedefListesi()[i], hedef + u'/' + rel[i]);
}

TEST(FolderBackupListing, PathsKeptBelowTheSourceAndRebuiltExactly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.path() + QStringLiteral("/kaynak");
    const QStringList rel = {QStringLiteral("a b.txt"), QStringLiteral("Şirket Raporları/ğüşıöç ÇĞİ.txt"),
                             QStringLiteral("Şirket Raporları/2011/€ özet.dat"),
                             QStringLiteral("x/y/z/derin dosya.log")};
    for (const QString &r : rel)
        writeFile(src + u'/' + r, r.toUtf8());
    const QString hedef = dir.path() + QStringLiteral("/hedef/");
    // Two masks: the second mask's list is joined after the first one's.
    const FileListing l =
        DosyaListesiOlustur(true, src + u'/', hedef, {QStringLiteral("*.txt"), QStringLiteral("*.*")});
    ASSERT_TRUE(l.complete());
    ASSERT_EQ(l.size(), rel.size());
    QStringList listed;
    for (qsizetype i = 0; i < l.size(); ++i) {
        const QString r = l.relativePath(i);
        listed << r;
        EXPECT_EQ(l.sourcePath(i), src + u'/' + r);
        EXPECT_EQ(l.targetPath(i), dir.path() + QStringLiteral("/hedef/") + r);
        EXPECT_EQ(l.targetPath(i, QStringLiteral("/elsewhere")), QStringLiteral("/elsewhere/") + r);
        // The rebuilt path names the file itself.
        EXPECT_EQ(readFile(l.sourcePath(i)), r.toUtf8());
    }
    EXPECT_EQ(listed.mid(0, 2), (QStringList{rel[0], rel[1]})); // the *.txt files first
    QStringList sorted = listed, expected = rel;
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(l.kaynakListesi().size(), rel.size());
}

TEST(FolderBackupListing, WithoutSubFoldersOnlyTheFoldersOwnFiles) {
    SourceTree tree;
    double folders = -1, files = -1, bytes = -1;
    QStringList sources, targets;
    EXPECT_TRUE(DosyaListesiOlustur(false, tree.src, tree.path(QStringLiteral("H")), {QStringLiteral("*.*")},
                                    sources, targets, folders, files, bytes));
    QStringList rel;
    for (const QString &p : sources)
        rel << p.mid(tree.src.size() + 1);
    rel.sort();
    EXPECT_EQ(rel, tree.expected(false, anyName));
    EXPECT_EQ(folders, 1.0);
    EXPECT_EQ(files, double(rel.size()));
}

TEST(FolderBackupListing, TrailingSeparatorGivesTheSameListing) {
    SourceTree tree;
    const QString hedef = tree.path(QStringLiteral("H"));
    const QStringList masks = {QStringLiteral("*.*")};
    const FileListing plain = DosyaListesiOlustur(true, tree.src, hedef, masks);
    for (const QString &variant : {tree.src + u'/', tree.src + QStringLiteral("//")}) {
        const FileListing l = DosyaListesiOlustur(true, variant, hedef + u'/', masks);
        EXPECT_EQ(l.kaynakListesi(), plain.kaynakListesi());
        EXPECT_EQ(l.hedefListesi(), plain.hedefListesi());
        EXPECT_EQ(l.root, tree.src);
    }
}

TEST(FolderBackupListing, LinksToFoldersAreNotFollowedSpecialFilesAreSkipped) {
    SourceTree tree;
    const QString outside = tree.path(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/elsewhere.txt"), "outside");
    auto link = [](const QString &target, const QString &at) {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData());
    };
    ASSERT_EQ(link(outside, tree.src + QStringLiteral("/linkdir")), 0);
    ASSERT_EQ(link(tree.src + QStringLiteral("/sub"), tree.src + QStringLiteral("/sub/deep/loop")), 0);
    ASSERT_EQ(link(outside + QStringLiteral("/elsewhere.txt"), tree.src + QStringLiteral("/linked.txt")), 0);
    ASSERT_EQ(link(tree.path(QStringLiteral("nothing")), tree.src + QStringLiteral("/dangling.txt")), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.src + QStringLiteral("/pipe.txt")).constData(), 0600), 0);

    const FileListing l =
        DosyaListesiOlustur(true, tree.src, tree.path(QStringLiteral("H")), {QStringLiteral("*.*")});
    QStringList rel;
    for (const QString &p : l.kaynakListesi())
        rel << p.mid(tree.src.size() + 1);
    rel.sort();
    QStringList expected = tree.expected(true, anyName);
    expected << QStringLiteral("linked.txt"); // a link to a file counts as that file
    expected.sort();
    EXPECT_EQ(rel, expected);
    EXPECT_TRUE(l.complete());
}

TEST(FolderBackupListing, AFolderThatCannotBeReadIsReported) {
    SourceTree tree;
    const QString locked = tree.src + QStringLiteral("/sub/deep");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    FileListing l;
    bool unreadable = false;
    {
        PermissionsEnforced guard;
        unreadable = folderIsUnreadable(locked);
        l = DosyaListesiOlustur(true, tree.src, tree.path(QStringLiteral("H")), {QStringLiteral("*.*")});
    }
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    if (!unreadable)
        GTEST_SKIP() << "this process reads folders regardless of their permissions";
    EXPECT_FALSE(l.complete());
    ASSERT_EQ(l.errors.size(), 1);
    EXPECT_TRUE(l.errors.first().startsWith(locked + QStringLiteral(": "))) << l.errors.first().toStdString();
    // Everything readable is still listed.
    EXPECT_TRUE(l.kaynakListesi().contains(tree.src + QStringLiteral("/sub/d.txt")));
    EXPECT_FALSE(l.kaynakListesi().contains(tree.src + QStringLiteral("/sub/deep/e.log")));
}

TEST(FolderBackupListing, MissingSourceIsAnErrorNotAnEmptySuccess) {
    QTemporaryDir tmp;
    double folders, files, bytes;
    QStringList sources, targets;
    EXPECT_FALSE(DosyaListesiOlustur(true, tmp.path() + QStringLiteral("/none"), tmp.path(),
                                     {QStringLiteral("*.*")}, sources, targets, folders, files, bytes));
    EXPECT_TRUE(sources.isEmpty());
    EXPECT_EQ(files, 0.0);
}

TEST(FolderBackupListing, FileSize) {
    SourceTree tree;
    bool found = false;
    EXPECT_EQ(DosyaBoyutu(tree.src + QStringLiteral("/c.dat"), &found),
              qint64(tree.files.value("c.dat").size()));
    EXPECT_TRUE(found);
    EXPECT_EQ(DosyaBoyutu(tree.src + QStringLiteral("/sub"), &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(DosyaBoyutu(tree.src + QStringLiteral("/none"), &found), 0);
    EXPECT_FALSE(found);
}

// ---------------------------------------------------------------------------------------------
// Copy mode

TEST(FolderBackupCopy, CopiesTheMatchingTreeKeepingTimes) {
    SourceTree tree;
    const FolderJob job = makeJob(tree, false);
    const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
    EXPECT_EQ(plan.HedefDizin, job.hedefDizin + u'/' + runFolderName(job.yedekAdi, kDate, kTime));
    EXPECT_TRUE(plan.HedefDizin.endsWith(QStringLiteral("/Muhasebe_2_20110312_1405")));

    FolderBackupEngine engine;
    const FolderBackupResult r = engine.run(plan);
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Success);
    EXPECT_TRUE(r.BackupComplete);
    EXPECT_EQ(r.targetPath, plan.HedefDizin);
    const QStringList expected = tree.expected(true, anyName);
    EXPECT_EQ(filesBelow(plan.HedefDizin), expected);
    EXPECT_EQ(r.filesDone, expected.size());
    for (const QString &rel : expected) {
        EXPECT_EQ(readFile(plan.HedefDizin + u'/' + rel), tree.files.value(rel)) << rel.toStdString();
        EXPECT_EQ(QFileInfo(plan.HedefDizin + u'/' + rel).lastModified(),
                  QFileInfo(tree.src + u'/' + rel).lastModified())
            << rel.toStdString();
    }
    ASSERT_EQ(r.logLines.size(), 1);
    EXPECT_EQ(r.logLines[0].source, job.kaynakDizin);
    EXPECT_EQ(r.logLines[0].target, plan.HedefDizin);
    EXPECT_EQ(r.logLines[0].statusText(), QStringLiteral("Başarılı"));
    EXPECT_EQ(r.statusText(), QStringLiteral("Başarılı"));
}

TEST(FolderBackupCopy, OverwriteRulesForAnExistingRunFolder) {
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        SourceTree tree;
        FolderJob job = makeJob(tree, false);
        job.uzerineYaz = overwrite;
        const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
        const QString stale = plan.HedefDizin + QStringLiteral("/a.txt");
        writeFile(stale, "stale");
        ASSERT_EQ(::chmod(QFile::encodeName(stale).constData(), 0444), 0);

        FolderBackupEngine engine;
        const FolderBackupResult r = engine.run(plan);
        if (overwrite) {
            EXPECT_EQ(r.outcome, FolderBackupOutcome::Success);
            EXPECT_EQ(readFile(stale), tree.files.value("a.txt"));
            EXPECT_EQ(filesBelow(plan.HedefDizin), tree.expected(true, anyName));
        } else {
            // A run of the same minute: nothing is done or logged and the job stays due.
            EXPECT_EQ(r.outcome, FolderBackupOutcome::TargetExists);
            EXPECT_FALSE(r.BackupComplete);
            EXPECT_TRUE(r.logLines.isEmpty());
            EXPECT_TRUE(r.statusText().isEmpty());
            EXPECT_EQ(readFile(stale), QByteArray("stale"));
            EXPECT_EQ(filesBelow(plan.HedefDizin), QStringList{QStringLiteral("a.txt")});
        }
    }
}

TEST(FolderBackupCopy, NoMatchingFileDoesNothing) {
    SourceTree tree;
    FolderJob job = makeJob(tree, false);
    job.dosyaTurleri = {QStringLiteral("*.xyz")};
    const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
    FolderBackupEngine engine;
    const FolderBackupResult r = engine.run(plan);
    EXPECT_EQ(r.outcome, FolderBackupOutcome::NothingToBackUp);
    EXPECT_FALSE(r.BackupComplete);
    EXPECT_TRUE(r.logLines.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(plan.HedefDizin));
}

TEST(FolderBackupCopy, SecondTargetGetsTheRunFoldersTree) {
    SourceTree tree;
    FolderJob job = makeJob(tree, false);
    job.hedefDizin2 = tree.path(QStringLiteral("Hedef2/"));
    const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
    EXPECT_EQ(plan.HedefDizin2,
              tree.path(QStringLiteral("Hedef2/")) + runFolderName(job.yedekAdi, kDate, kTime));
    FolderBackupEngine engine;
    const FolderBackupResult r = engine.run(plan);
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Success);
    EXPECT_EQ(filesBelow(plan.HedefDizin2), tree.expected(true, anyName));
    EXPECT_EQ(QFileInfo(plan.HedefDizin2 + QStringLiteral("/a.txt")).lastModified(),
              QFileInfo(tree.src + QStringLiteral("/a.txt")).lastModified());
    ASSERT_EQ(r.logLines.size(), 2);
    EXPECT_EQ(r.logLines[1].source, plan.HedefDizin);
    EXPECT_EQ(r.logLines[1].target, plan.HedefDizin2);
    EXPECT_TRUE(r.logLines[1].success);
    EXPECT_EQ(r.secondTargetPath, plan.HedefDizin2);
}

// ---------------------------------------------------------------------------------------------
// Zip mode

TEST(FolderBackupZip, OneEncryptedArchiveNamedAfterTheSource) {
    SourceTree tree;
    FolderJob job = makeJob(tree, true);
    job.hedefDizin2 = tree.path(QStringLiteral("Hedef2"));
    for (const QString &source : {tree.src, tree.src + u'/'}) {
        SCOPED_TRACE(source.toStdString());
        job.kaynakDizin = source;
        job.uzerineYaz = true;
        const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
        EXPECT_EQ(plan.archivePath(), plan.HedefDizin + QStringLiteral("/Veri.Zip"));

        FolderBackupEngine engine;
        QSignalSpy progress(&engine, &FolderBackupEngine::progressChanged);
        const FolderBackupResult r = engine.run(plan);
        ASSERT_EQ(r.outcome, FolderBackupOutcome::Success) << r.statusText().toStdString();
        EXPECT_EQ(r.targetPath, plan.archivePath());
        EXPECT_EQ(r.secondTargetPath, plan.archivePath2());
        EXPECT_EQ(filesBelow(plan.HedefDizin), QStringList{QStringLiteral("Veri.Zip")});
        EXPECT_EQ(readFile(plan.archivePath2()), readFile(plan.archivePath()));
        ASSERT_EQ(r.logLines.size(), 2);
        EXPECT_TRUE(r.logLines[0].success && r.logLines[1].success);
        EXPECT_EQ(r.logLines[0].target, plan.HedefDizin);
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last().first().toInt(), 100);

        const QMap<QString, ZipEntry> entries = readZip(plan.archivePath(), "Gizli123");
        QStringList names = entries.keys();
        names.sort();
        EXPECT_EQ(names, tree.expected(true, anyName, true));
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            EXPECT_TRUE(it->encrypted) << it.key().toStdString();
            EXPECT_TRUE(it->readOk) << it.key().toStdString();
            EXPECT_EQ(it->data, tree.files.value(it.key())) << it.key().toStdString();
        }
        // Without the password the data cannot be read.
        const QMap<QString, ZipEntry> wrong = readZip(plan.archivePath(), "yanlis");
        for (const ZipEntry &e : wrong)
            EXPECT_FALSE(e.readOk && !e.data.isEmpty());
    }
}

TEST(FolderBackupZip, InfoZipOpensTheArchiveWithThePasswordOnly) {
    if (!haveUnzip())
        GTEST_SKIP() << "Info-ZIP unzip is not installed";
    SourceTree tree;
    const FolderJob job = makeJob(tree, true);
    const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
    FolderBackupEngine engine;
    ASSERT_TRUE(engine.run(plan).BackupComplete);

    const QString out = tree.path(QStringLiteral("unzipped"));
    EXPECT_EQ(runUnzip({QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("Gizli123"),
                        plan.archivePath(), QStringLiteral("-d"), out}),
              0);
    const QStringList expected = tree.expected(true, anyName, true);
    EXPECT_EQ(filesBelow(out), expected);
    for (const QString &rel : expected)
        EXPECT_EQ(readFile(out + u'/' + rel), tree.files.value(rel)) << rel.toStdString();
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/a.txt")).lastModified().date(), QDate(2009, 6, 1));

    const QString wrongOut = tree.path(QStringLiteral("wrong"));
    EXPECT_NE(runUnzip({QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("yanlis"),
                        plan.archivePath(), QStringLiteral("-d"), wrongOut}),
              0);
    EXPECT_NE(runUnzip({QStringLiteral("-tq"), plan.archivePath()}), 0);
}

// Archives are written with the password's UTF-8 bytes, what the user's own tools send; a restore
// also tries the previous version's Windows-1254 bytes.
TEST(FolderBackupZip, PasswordBytes) {
    EXPECT_EQ(zipPasswordBytes(QStringLiteral("abc123")), QByteArray("abc123"));
    EXPECT_EQ(zipPasswordBytes(QStringLiteral("şifre")), QByteArray("\xc5\x9fifre"));
    EXPECT_EQ(zipPasswordBytes(QStringLiteral("密码")), QStringLiteral("密码").toUtf8());
    EXPECT_EQ(legacyZipPasswordBytes(QStringLiteral("şifre")), QByteArray("\xfeifre"));
    EXPECT_EQ(legacyZipPasswordBytes(QStringLiteral("密码")), QByteArray());
    EXPECT_EQ(zipPasswordForms(QStringLiteral("abc123")), QList<QByteArray>{"abc123"});
    EXPECT_EQ(zipPasswordForms(QStringLiteral("şifre")), (QList<QByteArray>{"\xc5\x9fifre", "\xfeifre"}));
    EXPECT_EQ(zipPasswordForms(QStringLiteral("密码")), QList<QByteArray>{QStringLiteral("密码").toUtf8()});
    EXPECT_EQ(zipPasswordForms(QString()), QList<QByteArray>{QByteArray()});
}

TEST(FolderBackupZip, EveryEntryEncryptedWithWhateverThePasswordHolds) {
    for (const QString &password : {QStringLiteral("Şifre"), QString()}) {
        SCOPED_TRACE(password.toStdString());
        SourceTree tree;
        FolderJob job = makeJob(tree, true);
        job.zipParola1 = password;
        FolderBackupEngine engine;
        const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
        ASSERT_TRUE(engine.run(plan).BackupComplete);
        const QMap<QString, ZipEntry> entries = readZip(plan.archivePath(), zipPasswordBytes(password));
        EXPECT_EQ(entries.size(), tree.expected(true, anyName, true).size());
        for (const ZipEntry &e : entries)
            EXPECT_TRUE(e.encrypted && e.readOk);
    }
}

TEST(FolderBackupZip, ArchiveCheck) {
    SourceTree tree;
    const FolderJob job = makeJob(tree, true);
    const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
    FolderBackupEngine engine;
    const FolderBackupResult r = engine.run(plan);
    ASSERT_TRUE(r.BackupComplete);
    QString why;
    EXPECT_TRUE(verifyZipArchive(plan.archivePath(), r.filesDone, &why));
    EXPECT_FALSE(verifyZipArchive(plan.archivePath(), r.filesDone + 1, &why));
    EXPECT_FALSE(verifyZipArchive(tree.path(QStringLiteral("none.Zip")), -1, &why));
    EXPECT_TRUE(why.startsWith(tree.path(QStringLiteral("none.Zip"))));
    const QString cut = tree.path(QStringLiteral("cut.Zip"));
    writeFile(cut, readFile(plan.archivePath()).left(200));
    EXPECT_FALSE(verifyZipArchive(cut, -1, &why));
}

// ---------------------------------------------------------------------------------------------
// Failures are never reported as success

TEST(FolderBackupFailure, MissingSource) {
    for (int variant = 0; variant < 4; ++variant) {
        const bool zip = variant % 2;
        SourceTree tree;
        FolderJob job = makeJob(tree, zip);
        // A folder that is not there, and a Windows path from an old job file.
        job.kaynakDizin = variant < 2 ? tree.path(QStringLiteral("yok")) : QStringLiteral("C:\\VERI");
        SCOPED_TRACE(job.kaynakDizin.toStdString());
        const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
        FolderBackupEngine engine;
        const FolderBackupResult r = engine.run(plan);
        EXPECT_EQ(r.outcome, FolderBackupOutcome::SourceMissing);
        EXPECT_FALSE(r.BackupComplete);
        ASSERT_EQ(r.logLines.size(), 1);
        EXPECT_EQ(r.logLines[0].source, job.kaynakDizin);
        EXPECT_EQ(r.logLines[0].target, plan.HedefDizin);
        EXPECT_EQ(r.logLines[0].statusText(), QStringLiteral("Başarısız.Kaynak dizin bulunamadı."));
        EXPECT_FALSE(QFileInfo::exists(plan.HedefDizin));
        EXPECT_TRUE(plan.listing.kaynakListesi().isEmpty());
        EXPECT_FALSE(plan.listing.complete());
    }
}

TEST(FolderBackupFailure, AFileThatCannotBeBackedUp) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        SourceTree tree;
        const FolderJob job = makeJob(tree, zip);
        const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
        // The file goes away between the listing and the work.
        const QString gone = tree.src + QStringLiteral("/sub/d.txt");
        ASSERT_TRUE(QFile::remove(gone));

        FolderBackupEngine engine;
        const FolderBackupResult r = engine.run(plan);
        // A backup was made, not a whole one: stamped, logged as a failure.
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
        EXPECT_TRUE(r.BackupComplete);
        EXPECT_FALSE(r.whole());
        ASSERT_EQ(r.logLines.size(), 1);
        const QString text = r.logLines[0].statusText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Başarısız.Bazı dosyalar yedeklenemedi. ") + gone))
            << text.toStdString();
        // What could be backed up is there.
        QStringList expected = tree.expected(true, anyName, zip);
        expected.removeOne(QStringLiteral("sub/d.txt"));
        if (zip) {
            QStringList names = readZip(plan.archivePath(), "Gizli123").keys();
            names.sort();
            EXPECT_EQ(names, expected);
        } else {
            EXPECT_EQ(filesBelow(plan.HedefDizin), expected);
        }
    }
}

TEST(FolderBackupFailure, ATargetFileThatCannotBeWritten) {
    SourceTree tree;
    FolderJob job = makeJob(tree, false);
    job.uzerineYaz = true;
    const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
    // A file stands where the run folder needs the folder "sub".
    writeFile(plan.HedefDizin + QStringLiteral("/sub"), "in the way");
    FolderBackupEngine engine;
    const FolderBackupResult r = engine.run(plan);
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
    EXPECT_TRUE(r.BackupComplete);
    ASSERT_FALSE(r.logLines.isEmpty());
    EXPECT_TRUE(
        r.logLines[0].statusText().startsWith(QStringLiteral("Başarısız.Bazı dosyalar yedeklenemedi. ") +
                                              plan.HedefDizin + QStringLiteral("/sub/")));
    // Every file below "sub" failed, the others were copied.
    const QStringList all = tree.expected(true, anyName);
    const auto belowSub =
        std::count_if(all.begin(), all.end(), [](const QString &f) { return f.startsWith("sub/"); });
    EXPECT_EQ(r.errors.size(), belowSub);
    EXPECT_TRUE(QFileInfo::exists(plan.HedefDizin + QStringLiteral("/a.txt")));
}

TEST(FolderBackupFailure, AnArchiveThatCannotBeWritten) {
    SourceTree tree;
    FolderJob job = makeJob(tree, true);
    job.uzerineYaz = true;
    const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
    // A folder stands where the archive goes.
    ASSERT_TRUE(QDir().mkpath(plan.archivePath() + QStringLiteral("/x")));
    FolderBackupEngine engine;
    const FolderBackupResult r = engine.run(plan);
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Failed);
    EXPECT_FALSE(r.BackupComplete);
    EXPECT_TRUE(r.targetPath.isEmpty());
    ASSERT_EQ(r.logLines.size(), 1);
    EXPECT_TRUE(r.logLines[0].statusText().startsWith(QStringLiteral("Başarısız.Arşiv oluşturulamadı. ") +
                                                      plan.archivePath()))
        << r.logLines[0].statusText().toStdString();
}

TEST(FolderBackupFailure, SecondTargetThatCannotBeMade) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        SourceTree tree;
        FolderJob job = makeJob(tree, zip);
        job.hedefDizin2 = tree.path(QStringLiteral("Hedef2"));
        writeFile(job.hedefDizin2, "a file, not a folder");
        const QString older = job.hedefDizin + u'/' + runFolderName(job.yedekAdi, kDate, QTime(13, 0));
        ASSERT_TRUE(QDir().mkpath(older));

        const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
        FolderBackupEngine engine;
        const FolderBackupResult r = engine.run(plan);
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
        EXPECT_TRUE(r.BackupComplete) << "the first target holds a backup: the run is stamped";
        ASSERT_EQ(r.logLines.size(), 2);
        EXPECT_TRUE(r.logLines[0].success);
        EXPECT_FALSE(r.logLines[1].success);
        EXPECT_EQ(r.logLines[1].source, plan.HedefDizin);
        EXPECT_EQ(r.logLines[1].target, plan.HedefDizin2);
        EXPECT_TRUE(
            r.logLines[1].statusText().startsWith(QStringLiteral("Başarısız.İkinci hedefe kopyalanamadı.")));
        EXPECT_EQ(r.statusText(), r.logLines[1].statusText());
        // The engine deletes no old backup (the run queue's cleanup comes after a whole one only).
        EXPECT_TRUE(QFileInfo::exists(older));
    }
}

TEST(FolderBackupFailure, AFolderTheWalkCannotRead) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        SourceTree tree;
        const FolderJob job = makeJob(tree, zip);
        const QString locked = tree.src + QStringLiteral("/sub/deep");
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
        FolderBackupResult r;
        FolderBackupPlan plan;
        bool unreadable = false;
        {
            PermissionsEnforced guard;
            unreadable = folderIsUnreadable(locked);
            plan = FolderBackupPlan::prepare(job, kDate, kTime);
            FolderBackupEngine engine;
            r = engine.run(plan);
        }
        ::chmod(QFile::encodeName(locked).constData(), 0755);
        if (!unreadable)
            GTEST_SKIP() << "this process reads folders regardless of their permissions";
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
        EXPECT_TRUE(r.BackupComplete);
        ASSERT_EQ(r.logLines.size(), 1);
        EXPECT_TRUE(r.logLines[0].statusText().startsWith(
            QStringLiteral("Başarısız.Bazı klasörler okunamadı. ") + locked + QStringLiteral(": ")))
            << r.logLines[0].statusText().toStdString();
        // The readable rest was backed up.
        if (!zip)
            EXPECT_TRUE(QFileInfo::exists(plan.HedefDizin + QStringLiteral("/sub/d.txt")));
        else
            EXPECT_TRUE(readZip(plan.archivePath(), "Gizli123").contains(QStringLiteral("sub/d.txt")));
    }
}

TEST(FolderBackupFailure, CancelStopsAndIsNotASuccess) {
    SourceTree tree;
    const FolderJob job = makeJob(tree, false);
    const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
    FolderBackupEngine engine;
    QObject::connect(
        &engine, &FolderBackupEngine::progressChanged, &engine,
        [&engine](int percent) {
            if (percent > 0)
                engine.cancel();
        },
        Qt::DirectConnection);
    const FolderBackupResult r = engine.run(plan);
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Cancelled);
    EXPECT_FALSE(r.BackupComplete);
    EXPECT_EQ(r.statusText(), QStringLiteral("Başarısız.İptal edildi."));
    EXPECT_FALSE(QFileInfo::exists(plan.HedefDizin)) << "a cancelled run leaves no run folder behind";
}

// A run that made nothing removes the run folders it made, with what is in them, and keeps the job
// due; a run folder it did not make is never touched.
TEST(FolderBackupFailure, ARunThatMadeNothingLeavesNothingBehind) {
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing run folder" : "fresh run folder");
        SourceTree tree;
        FolderJob job = makeJob(tree, false);
        job.uzerineYaz = existing;
        job.hedefDizin = tree.path(QStringLiteral("Yeni/Hedef")); // its parent is made too
        const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
        if (existing)
            writeFile(plan.HedefDizin + QStringLiteral("/eski.txt"), "kept");
        // Every listed file is gone before the work.
        for (const QString &file : plan.listing.kaynakListesi())
            ASSERT_TRUE(QFile::remove(file));
        FolderBackupEngine engine;
        const FolderBackupResult r = engine.run(plan);
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Failed);
        EXPECT_FALSE(r.BackupComplete);
        ASSERT_EQ(r.logLines.size(), 1);
        EXPECT_TRUE(
            r.logLines[0].statusText().startsWith(QStringLiteral("Başarısız.Bazı dosyalar yedeklenemedi.")));
        if (existing) {
            EXPECT_EQ(filesBelow(plan.HedefDizin), QStringList{QStringLiteral("eski.txt")});
        } else {
            EXPECT_FALSE(QFileInfo::exists(plan.HedefDizin));
            EXPECT_FALSE(QFileInfo::exists(tree.path(QStringLiteral("Yeni"))))
                << "nor the parent made for it";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Targets inside the source

TEST(FolderBackupTargets, ATargetInsideTheSourceIsNeverBackedUpIntoItself) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        SourceTree tree;
        FolderJob job = makeJob(tree, zip);
        job.hedefDizin = tree.src + QStringLiteral("/Yedekler");
        FolderBackupEngine engine;
        // Two runs: the second must not take the first one (or itself) along.
        for (const QTime &t : {QTime(14, 5), QTime(15, 5)}) {
            const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, t);
            const FolderBackupResult r = engine.run(plan);
            ASSERT_EQ(r.outcome, FolderBackupOutcome::Success) << r.statusText().toStdString();
            QStringList got;
            if (zip) {
                got = readZip(plan.archivePath(), "Gizli123").keys();
                got.sort();
            } else {
                got = filesBelow(plan.HedefDizin);
            }
            EXPECT_EQ(got, tree.expected(true, anyName, zip));
        }
    }
}

TEST(FolderBackupTargets, TargetEqualToTheSourceSkipsThisJobsRunFolders) {
    SourceTree tree;
    FolderJob job = makeJob(tree, false);
    job.hedefDizin = tree.src;
    FolderBackupEngine engine;
    const FolderBackupPlan first = FolderBackupPlan::prepare(job, kDate, QTime(14, 5));
    ASSERT_TRUE(engine.run(first).BackupComplete);
    const FolderBackupPlan second = FolderBackupPlan::prepare(job, kDate, QTime(15, 5));
    ASSERT_TRUE(engine.run(second).BackupComplete);
    EXPECT_EQ(filesBelow(second.HedefDizin), tree.expected(true, anyName));
}

TEST(FolderBackupTargets, ASourceReachedThroughALinkStillExcludesTheTarget) {
    SourceTree tree;
    const QString viaLink = tree.path(QStringLiteral("VeriLink"));
    ASSERT_EQ(::symlink(QFile::encodeName(tree.src).constData(), QFile::encodeName(viaLink).constData()), 0);
    FolderJob job = makeJob(tree, false);
    job.kaynakDizin = viaLink;
    job.hedefDizin = tree.src + QStringLiteral("/Yedekler");
    FolderBackupEngine engine;
    for (const QTime &t : {QTime(14, 5), QTime(15, 5)}) {
        const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, t);
        ASSERT_TRUE(engine.run(plan).BackupComplete);
        EXPECT_EQ(filesBelow(plan.HedefDizin), tree.expected(true, anyName));
    }
}

// ---------------------------------------------------------------------------------------------
// Job record, worker thread

TEST(FolderBackupJob, ReadsTheRecord) {
    TMemTable table;
    table.setFieldDefs(folderJobFields());
    table.open();
    table.append();
    auto set = [&](const char *name, const QString &value) {
        table.fieldByName(QString::fromLatin1(name))->setAsString(value);
    };
    set("YEDEK_ADI", QStringLiteral("Belgeler.1"));
    set("KAYNAK_DIZIN", QStringLiteral("/home/u/Belgeler"));
    set("HEDEF_DIZIN", QStringLiteral("/home/u/ZB_YEDEK"));
    set("HEDEFDIZIN2", QStringLiteral("/mnt/yedek"));
    set("ZIP_PAROLA1", QStringLiteral("p1"));
    set("DOSYA_TURU1", QStringLiteral("*.*"));
    set("DOSYA_TURU3", QStringLiteral("*.txt"));
    set("YEDEKSIL", QStringLiteral("2"));
    table.fieldByName(QStringLiteral("SILGUN"))->setAsInteger(4);
    table.fieldByName(QStringLiteral("YEDEK_ZAMANI"))->setAsInteger(1);
    table.fieldByName(QStringLiteral("ZIP_YEDEKLE"))->setAsBoolean(true);
    table.fieldByName(QStringLiteral("ALT_DIZIN"))->setAsBoolean(true);
    table.post();

    const JobRecord record = JobRecord::fromCurrentRecord(JobKind::Folder, table);
    const FolderJob job = FolderJob::fromJob(record);
    EXPECT_EQ(job.yedekAdi, QStringLiteral("Belgeler.1"));
    EXPECT_EQ(job.kaynakDizin, QStringLiteral("/home/u/Belgeler"));
    EXPECT_EQ(job.hedefDizin2, QStringLiteral("/mnt/yedek"));
    EXPECT_TRUE(job.zipYedekle);
    EXPECT_TRUE(job.altDizin);
    EXPECT_FALSE(job.uzerineYaz);
    EXPECT_EQ(job.zipParola1, QStringLiteral("p1"));
    ASSERT_EQ(job.dosyaTurleri.size(), 10);
    EXPECT_EQ(job.dosyaTurleri[0], QStringLiteral("*.*"));
    EXPECT_EQ(job.dosyaTurleri[2], QStringLiteral("*.txt"));
    // The cleanup rule of the record, as the run queue applies it after a whole backup.
    const CleanupJob cleanup = record.cleanupJob();
    EXPECT_TRUE(cleanup.hasRule());
    EXPECT_EQ(cleanup.silGun, 4);
}

TEST(FolderBackupEngineThread, RunsOnAWorkerThreadAndReportsOnTheCallersThread) {
    SourceTree tree;
    const FolderJob job = makeJob(tree, true);
    const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
    FolderBackupEngine engine;
    QSignalSpy done(&engine, &FolderBackupEngine::finished);
    QSignalSpy progress(&engine, &FolderBackupEngine::progressChanged);
    QThread *reportedOn = nullptr;
    QObject::connect(&engine, &FolderBackupEngine::finished, &engine,
                     [&reportedOn] { reportedOn = QThread::currentThread(); });

    ASSERT_TRUE(engine.start(plan));
    EXPECT_TRUE(engine.isRunning());
    EXPECT_FALSE(engine.start(plan)); // one job at a time
    ASSERT_TRUE(done.wait(120000));
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(reportedOn, QThread::currentThread());
    const FolderBackupResult &result = engine.result();
    EXPECT_EQ(result.outcome, FolderBackupOutcome::Success);
    EXPECT_EQ(result.targetPath, plan.archivePath());
    // The signal speaks the one run result every engine ends with: a whole archive, handed over.
    const auto reported = done.first().first().value<RunResult>();
    EXPECT_TRUE(reported.made());
    EXPECT_TRUE(reported.whole());
    EXPECT_TRUE(reported.handOver);
    EXPECT_EQ(reported.targetPath, plan.archivePath());
    EXPECT_EQ(reported.popupText(), result.statusText());
    EXPECT_EQ(reported.logEntries.size(), result.logLines.size());
    expectProgressRisesTo100(progress);
}

TEST(FolderBackupCopy, AFailedOverwriteKeepsTheEarlierCopy) {
    QTemporaryDir dir;
    const QString source = dir.filePath("yeni.dat");
    const QString target = dir.filePath("hedef.dat");
    for (const auto &[path, bytes] :
         {std::pair{source, QByteArray("yeni icerik")}, {target, QByteArray("eski")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QFile::setPermissions(target, QFile::ReadOwner); // an earlier read-only copy
    const std::atomic_bool cancelled{true};
    QString error;
    EXPECT_EQ(copyFileKeepingTime(source, target, true, &error, &cancelled), CopyOutcome::Failed);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("eski"));
    old.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left

    EXPECT_EQ(copyFileKeepingTime(source, target, true, &error), CopyOutcome::Copied) << error.toStdString();
    QFile fresh(target);
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_EQ(fresh.readAll(), QByteArray("yeni icerik"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(copyFileKeepingTime(source, target, false, &error), CopyOutcome::Kept);
}

// Into a run folder of the run's own the copy takes its name at once; a name that is taken still
// follows the rules for existing targets, and a failed copy leaves nothing under the name.
TEST(FolderBackupCopy, IntoTheRunsOwnFolder) {
    struct Case {
        const char *what;
        QByteArray existing; // empty: no file under the target's name
        bool overwrite;
        bool cancel;
        CopyOutcome outcome;
        QByteArray after; // the target's content afterwards; empty: no target
    };
    const QByteArray data = QByteArray("yeni icerik ").repeated(10000);
    const Case cases[] = {
        {"fresh name", {}, false, false, CopyOutcome::Copied, data},
        {"taken name kept", "eski", false, false, CopyOutcome::Kept, "eski"},
        {"taken name overwritten", "eski", true, false, CopyOutcome::Copied, data},
        {"cancelled fresh copy", {}, true, true, CopyOutcome::Failed, {}},
        {"cancelled overwrite", "eski", true, true, CopyOutcome::Failed, "eski"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString source = dir.filePath("kaynak.dat");
        const QString target = dir.filePath("hedef/kaynak.dat");
        writeFile(source, data);
        ::chmod(QFile::encodeName(source).constData(), 0640);
        const QDateTime old(QDate(2010, 2, 3), QTime(4, 5, 6));
        {
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        ASSERT_TRUE(QDir().mkpath(dir.filePath("hedef")));
        if (!c.existing.isEmpty())
            writeFile(target, c.existing);
        const std::atomic_bool cancel{c.cancel};
        QString error;
        qint64 bytes = 0;
        EXPECT_EQ(
            copyFileKeepingTime(source, target, c.overwrite, &error, &cancel, &bytes, CopyTarget::RunOwned),
            c.outcome)
            << error.toStdString();
        EXPECT_EQ(filesBelow(dir.filePath("hedef")),
                  c.after.isEmpty() ? QStringList() : QStringList{QStringLiteral("kaynak.dat")});
        if (c.after.isEmpty())
            continue;
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.after);
        if (c.outcome == CopyOutcome::Copied) {
            EXPECT_EQ(bytes, data.size());
            EXPECT_EQ(QFileInfo(target).lastModified(), old);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
    }
    // A folder that is not there: the reason names the target.
    QTemporaryDir dir;
    writeFile(dir.filePath("a"), "a");
    QString error;
    EXPECT_EQ(copyFileKeepingTime(dir.filePath("a"), dir.filePath("yok/a"), false, &error, nullptr, nullptr,
                                  CopyTarget::RunOwned),
              CopyOutcome::Failed);
    EXPECT_TRUE(error.startsWith(dir.filePath("yok/a") + QStringLiteral(": "))) << error.toStdString();
}

// Files are copied several at a time; what the run reports does not depend on which ends first:
// every failure once, in the listing's order, and the counts of what was copied.
TEST(FolderBackupCopy, ManyFilesWithFailuresScatteredThroughTheListing) {
    for (const bool existingRunFolder : {false, true}) {
        SCOPED_TRACE(existingRunFolder ? "existing run folder" : "fresh run folder");
        QTemporaryDir tmp;
        FolderJob job;
        job.yedekAdi = QStringLiteral("Cok");
        job.kaynakDizin = tmp.filePath("Veri");
        job.hedefDizin = tmp.filePath("Hedef");
        job.altDizin = true;
        job.uzerineYaz = existingRunFolder;
        job.dosyaTurleri = {QStringLiteral("*.*")};
        for (int i = 0; i < 600; ++i)
            writeFile(job.kaynakDizin + QStringLiteral("/k%1/dosya%2.txt").arg(i % 7).arg(i),
                      QByteArray::number(i).repeated(i % 50 + 1));
        const FolderBackupPlan plan = FolderBackupPlan::prepare(job, kDate, kTime);
        if (existingRunFolder) {
            ASSERT_TRUE(QDir().mkpath(plan.HedefDizin));
        }
        ASSERT_EQ(plan.listing.size(), 600);
        // Every 37th listed file goes away between the listing and the work.
        QStringList expectedErrors, expectedFiles;
        for (qsizetype i = 0; i < plan.listing.size(); ++i) {
            if (i % 37 == 5) {
                ASSERT_TRUE(QFile::remove(plan.listing.sourcePath(i)));
                expectedErrors << plan.listing.sourcePath(i) + QStringLiteral(": ");
            } else {
                expectedFiles << plan.listing.relativePath(i);
            }
        }
        expectedFiles.sort();

        FolderBackupEngine engine;
        QSignalSpy progress(&engine, &FolderBackupEngine::progressChanged);
        const FolderBackupResult r = engine.run(plan);
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Partial);
        EXPECT_EQ(r.filesDone, 600 - expectedErrors.size());
        ASSERT_EQ(r.errors.size(), expectedErrors.size());
        for (qsizetype i = 0; i < r.errors.size(); ++i)
            EXPECT_TRUE(r.errors[i].startsWith(expectedErrors[i])) << r.errors[i].toStdString();
        EXPECT_EQ(filesBelow(plan.HedefDizin), expectedFiles);
        // Contents arrive whole.
        for (qsizetype i = 0; i < plan.listing.size(); i += 41) {
            if (i % 37 == 5)
                continue;
            QFile a(plan.listing.sourcePath(i)), b(plan.listing.targetPath(i, plan.HedefDizin));
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_EQ(a.readAll(), b.readAll());
        }
        expectProgressRisesTo100(progress);
    }
}

// ---------------------------------------------------------------------------------------------
// Unusual names

namespace {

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

} // namespace

// "*" and "?" are ordinary characters of a Linux file name: such files are backed up like any
// other, in copies and archives, with "*.*" as with "*".
TEST(FolderBackupNames, StarsAndQuestionMarksInNamesAreBackedUp) {
    const QMap<QByteArray, QByteArray> files = {
        {"*star.txt", "star"}, {"**", "two stars"},      {"*.txt", "star dot"},    {"?q.txt", "question"},
        {"plain", "plain"},    {"*sub/inner.txt", "in"}, {"*sub/**", "sub stars"}, {"a?c/*", "one star"},
    };
    for (const char *mask : {"*.*", "*"}) {
        for (bool zip : {false, true}) {
            SCOPED_TRACE(std::string(mask) + (zip ? " zip" : " copy"));
            NativeTempDir tmp;
            const QString src = tmp.path() + QStringLiteral("/Veri");
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                writeNativeFile(src, it.key(), it.value());

            const FolderBackupPlan plan = FolderBackupPlan::prepare(
                namesJob(src, tmp.path() + QStringLiteral("/Hedef"), zip, {QString::fromLatin1(mask)}), kDate,
                kTime);
            EXPECT_EQ(plan.listing.dosyaSayisi, double(files.size()));
            FolderBackupEngine engine;
            const FolderBackupResult r = engine.run(plan);
            EXPECT_EQ(r.outcome, FolderBackupOutcome::Success) << r.statusText().toStdString();
            EXPECT_EQ(r.statusText(), QStringLiteral("Başarılı"));
            if (zip)
                EXPECT_EQ(readZipByRawName(plan.archivePath(), "Gizli123"), files);
            else
                EXPECT_EQ(nativeFilesBelow(plan.HedefDizin), files);
        }
    }
}

// A name that is not UTF-8 (a Latin-1 "café.txt" on a UTF-8 system) is backed up and restored
// under the very bytes the file system gave: copied, zipped (the entry's name those bytes, without
// the UTF-8 flag), restored from the copy and from the archive. Masks match its lossless reading.
TEST(FolderBackupNames, NamesThatAreNotUtf8KeepTheirBytes) {
    const QMap<QByteArray, QByteArray> files = {
        {"caf\xE9.txt", "Latin-1"},
        {"d\xF6k\xFCman/\xFC"
         "ber.txt",
         "in a Latin-1 folder"},
        {"\xC5\x9F"
         "irket.txt",
         "UTF-8"},
        {"\xFE\xE7", "no UTF-8 at all"},
    };
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        NativeTempDir tmp;
        const QString src = tmp.path() + QStringLiteral("/Veri");
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeNativeFile(src, it.key(), it.value());

        // "caf?.txt" takes the Latin-1 "é" as one character; every file is listed once.
        const FolderBackupPlan plan =
            FolderBackupPlan::prepare(namesJob(src, tmp.path() + QStringLiteral("/Hedef"), zip,
                                               {QStringLiteral("caf?.txt"), QStringLiteral("*.*")}),
                                      kDate, kTime);
        ASSERT_EQ(plan.listing.size(), files.size());
        EXPECT_EQ(plan.listing.files.bytesAt(0), QByteArrayView("caf\xE9.txt"));

        FolderBackupEngine engine;
        const FolderBackupResult r = engine.run(plan);
        ASSERT_EQ(r.outcome, FolderBackupOutcome::Success) << r.statusText().toStdString();
        EXPECT_EQ(r.filesDone, files.size());

        const QString restored = tmp.path() + QStringLiteral("/Geri");
        FileRestoreResult back;
        if (zip) {
            EXPECT_EQ(readZipByRawName(plan.archivePath(), "Gizli123"), files);
            const QMap<QByteArray, quint16> flags = zipEntryFlags(plan.archivePath());
            ASSERT_EQ(flags.keys(), files.keys());
            EXPECT_EQ(flags.value("caf\xE9.txt") & 0x0800, 0);
            EXPECT_EQ(flags.value("\xFE\xE7") & 0x0800, 0);
            EXPECT_EQ(flags.value("\xC5\x9F"
                                  "irket.txt") &
                          0x0800,
                      0x0800);
            back = restoreZip({plan.archivePath(), restored, QStringLiteral("Gizli123"), false});
        } else {
            EXPECT_EQ(nativeFilesBelow(plan.HedefDizin), files);
            back = restoreFolder(
                FolderRestorePlan::prepare({plan.HedefDizin, restored, QStringLiteral("*.*"), true, false}));
        }
        EXPECT_EQ(back.outcome, FileRestoreOutcome::Success) << back.statusText().toStdString();
        EXPECT_EQ(back.filesDone, files.size());
        EXPECT_EQ(nativeFilesBelow(restored), files);

        if (zip && haveUnzip()) {
            // Info-ZIP takes the unflagged names of a Unix archive as bytes too.
            const QString out = tmp.path() + QStringLiteral("/unzipped");
            EXPECT_EQ(runUnzip({QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("Gizli123"),
                                plan.archivePath(), QStringLiteral("-d"), out}),
                      0);
            EXPECT_EQ(nativeFilesBelow(out), files);
        }
    }
}

// A run that ends without a backup removes its unfinished run folder with everything copied into
// it, also files whose names are not UTF-8.
TEST(FolderBackupNames, ARunThatMadeNothingRemovesWhatItCopiedWhateverTheNames) {
    NativeTempDir tmp;
    const QString src = tmp.path() + QStringLiteral("/Veri");
    writeNativeFile(src, "caf\xE9.txt", "Latin-1");
    writeNativeFile(src, "d\xF6k/a.txt", "in a Latin-1 folder");
    const FolderBackupPlan plan = FolderBackupPlan::prepare(
        namesJob(src, tmp.path() + QStringLiteral("/Hedef"), false, {QStringLiteral("*.*")}), kDate, kTime);
    FolderBackupEngine engine;
    // Once the files are copied, a folder of the run folder's name appears: the run cannot take
    // that name and has made nothing.
    QObject::connect(
        &engine, &FolderBackupEngine::progressChanged, &engine,
        [&](int percent) {
            if (percent == 100)
                QDir().mkpath(plan.HedefDizin);
        },
        Qt::DirectConnection);
    const FolderBackupResult r = engine.run(plan);
    EXPECT_EQ(r.outcome, FolderBackupOutcome::Failed);
    EXPECT_FALSE(r.BackupComplete);
    struct stat st {};
    EXPECT_NE(::lstat(QFile::encodeName(plan.HedefDizin + kPartialRunSuffix).constData(), &st), 0)
        << "the unfinished run folder is left behind";
    EXPECT_TRUE(nativeFilesBelow(plan.HedefDizin).isEmpty()); // the folder that appeared is not touched
}

// ---------------------------------------------------------------------------------------------
// Kernel-made files

// A file read past the size it had when it was opened (the kernel's own files report 0 bytes and
// read on, some without end) gives no more than that size.
TEST(FolderBackupCopy, NoMoreThanTheSizeTheFileHadWhenOpened) {
    const QString source = QStringLiteral("/proc/self/status");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &st), 0);
    ASSERT_EQ(st.st_size, 0);
    ASSERT_FALSE(readFile(source).isEmpty()); // reads on past its size

    NativeTempDir tmp;
    for (CopyTarget into : {CopyTarget::Anywhere, CopyTarget::RunOwned}) {
        const QString target = tmp.path() + (into == CopyTarget::RunOwned ? QStringLiteral("/run-owned")
                                                                          : QStringLiteral("/anywhere"));
        QString error;
        qint64 bytes = -1;
        EXPECT_EQ(copyFileKeepingTime(source, target, false, &error, nullptr, &bytes, into),
                  CopyOutcome::Copied)
            << error.toStdString();
        EXPECT_EQ(bytes, 0);
        EXPECT_EQ(QFileInfo(target).size(), 0);
    }
}

namespace {

// proc mounted on a folder for one test (the tests run as root; CI does), unmounted again after.
class ProcMount {
public:
    explicit ProcMount(const QString &folder) : m_folder(QFile::encodeName(folder)) {
        ::mkdir(m_folder.constData(), 0755);
        if (::mount("proc", m_folder.constData(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0)
            m_mounted = true;
        else
            m_reason = QStringLiteral("mount proc: ") + systemMessage(errno);
    }
    ~ProcMount() {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    ProcMount(const ProcMount &) = delete;
    ProcMount &operator=(const ProcMount &) = delete;
    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace

// A pseudo file system below the source (a /proc mounted in the tree) is never walked, and a link
// to one of its files is no file to back up: copies and archives hold the source's own files only.
TEST(FolderBackupListing, PseudoFileSystemsBelowTheSourceAreLeftOut) {
    NativeTempDir tmp;
    const QString src = tmp.path() + QStringLiteral("/Veri");
    writeFile(src + QStringLiteral("/a.txt"), "a");
    writeFile(src + QStringLiteral("/sub/b.txt"), "b");
    ASSERT_EQ(
        ::symlink("/proc/self/status", QFile::encodeName(src + QStringLiteral("/status.txt")).constData()),
        0);
    ASSERT_EQ(
        ::symlink("/proc/self/pagemap", QFile::encodeName(src + QStringLiteral("/pagemap")).constData()), 0);
    ASSERT_EQ(::symlink("/proc/self", QFile::encodeName(src + QStringLiteral("/self")).constData()), 0);
    ProcMount proc(src + QStringLiteral("/proc"));
    if (!proc.mounted()) {
        if (zbtest::realPartsRequired())
            GTEST_FAIL() << "CI needs to mount proc: " << proc.reason().toStdString();
        GTEST_SKIP() << proc.reason().toStdString();
    }

    const QStringList own = {QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")};
    const FileListing listing =
        DosyaListesiOlustur(true, src, tmp.path() + QStringLiteral("/H"), {QStringLiteral("*.*")});
    QStringList listed;
    for (qsizetype i = 0; i < listing.size(); ++i)
        listed << listing.relativePath(i);
    listed.sort();
    ASSERT_EQ(listed, own); // stop here rather than back up the kernel's files
    EXPECT_TRUE(listing.complete());
    EXPECT_EQ(listing.klasorSayisi, 1.0); // "sub"; the mounted proc is not walked
    EXPECT_EQ(listing.toplamBoyut, 2.0);

    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        const FolderBackupPlan plan = FolderBackupPlan::prepare(
            namesJob(src, tmp.path() + QStringLiteral("/Hedef"), zip, {QStringLiteral("*")}), kDate,
            zip ? QTime(14, 6) : QTime(14, 5));
        FolderBackupEngine engine;
        const FolderBackupResult r = engine.run(plan);
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Success) << r.statusText().toStdString();
        EXPECT_EQ(r.bytesDone, 2);
        const QMap<QByteArray, QByteArray> expected = {{"a.txt", "a"}, {"sub/b.txt", "b"}};
        if (zip)
            EXPECT_EQ(readZipByRawName(plan.archivePath(), "Gizli123"), expected);
        else
            EXPECT_EQ(nativeFilesBelow(plan.HedefDizin), expected);
    }
}
