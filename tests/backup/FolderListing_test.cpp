// The folder backup's walk of the source: the masks, the listing and what it leaves out.
#include "EngineTexts.h"
#include "FileMask.h"
#include "FileTreeHelpers.h"
#include "FirebirdFixture.h" // realPartsRequired
#include "FolderBackupFixture.h"
#include "FolderListing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

// Each case pairs a mask with a name and the expected verdict: letters match regardless of case,
// Turkish letters included; "*." matches only names without a dot; "data.*" also takes the bare
// "data"; and "*" or "?" inside the name are matched as ordinary characters.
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
        {"Ş*", "ş.txt", true}, // every letter is case-blind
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
    // Every case is checked on its own, and the streamed mask and name identify a failing case.
    for (const Case &c : cases)
        EXPECT_EQ(fileMaskMatches(QString::fromUtf8(c.mask), QString::fromUtf8(c.name)), c.match)
            << c.mask << " ~ " << c.name;
}

// Three masks, the middle one empty: the sorted list must equal the tree's expected files, so a
// .txt file matched by both "*.txt" and "*.*" may appear only once and the empty mask adds
// nothing.
TEST(FolderBackupListing, EachFileOnceMaskByMaskAndFolderFilesFirst) {
    SourceTree tree;
    const QString hedef = tree.path(QStringLiteral("H"));
    const FileListing l = DosyaListesiOlustur(true, tree.src, hedef,
                                              {QStringLiteral("*.txt"), QString(), QStringLiteral("*.*")});
    ASSERT_TRUE(l.complete());

    // Relative paths drop the source path and its separator: "/t/src/sub/d.txt" with source
    // "/t/src" gives "sub/d.txt".
    QStringList rel;
    for (const QString &p : l.kaynakListesi())
        rel << p.mid(tree.src.size() + 1);
    QStringList sorted = rel;
    sorted.sort();
    EXPECT_EQ(sorted, tree.expected(true, anyName));
    // The counters are doubles; toplamBoyut must equal the sum of the fixture's sizes for exactly
    // the listed paths.
    EXPECT_EQ(l.dosyaSayisi, double(rel.size()));
    double bytes = 0;
    for (const QString &r : rel)
        bytes += double(tree.files.value(r).size());
    EXPECT_EQ(l.toplamBoyut, bytes);
    // sub, sub/deep and emptyfolder; the dot-folders are not entered.
    EXPECT_EQ(l.klasorSayisi, 3.0);

    // The first mask's matches come first.
    qsizetype lastTxt = -1, firstOther = rel.size();
    // lastTxt ends at the last "*.txt" match and firstOther at the first non-match; if nothing
    // else were listed, firstOther stays rel.size() and the check below still holds.
    for (qsizetype i = 0; i < rel.size(); ++i) {
        if (fileMaskMatches(QStringLiteral("*.txt"), rel[i].section(u'/', -1)))
            lastTxt = i;
        else
            firstOther = std::min(firstOther, i);
    }
    // Holds only when every "*.txt" entry comes before every other entry, so the two masks' blocks
    // are not interleaved.
    EXPECT_LT(lastTxt, firstOther);
    // Within a walk, a folder's own files come before those of its sub-folders.
    EXPECT_LT(rel.indexOf(QStringLiteral("a.txt")), rel.indexOf(QStringLiteral("sub/d.txt")));
    EXPECT_LT(rel.indexOf(QStringLiteral("sub/d.txt")), rel.indexOf(QStringLiteral("sub/deep/empty.txt")));

    // Targets pair with sources index by index.
    ASSERT_EQ(l.hedefListesi().size(), l.kaynakListesi().size());
    // Each target is the target root, a slash and the same relative path as the source at that
    // index.
    for (qsizetype i = 0; i < rel.size(); ++i)
        EXPECT_EQ(l.hedefListesi()[i], hedef + u'/' + rel[i]);
}

// Names with spaces, Turkish letters, a euro sign and deep folders check that relative paths
// survive; each file holds its own relative path, so reading it back proves the rebuilt path names
// that very file.
TEST(FolderBackupListing, PathsKeptBelowTheSourceAndRebuiltExactly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.path() + QStringLiteral("/kaynak");
    const QStringList rel = {QStringLiteral("a b.txt"), QStringLiteral("Şirket Raporları/ğüşıöç ÇĞİ.txt"),
                             QStringLiteral("Şirket Raporları/2011/€ özet.dat"),
                             QStringLiteral("x/y/z/derin dosya.log")};
    for (const QString &r : rel)
        writeFile(src + u'/' + r, r.toUtf8());
    // Both the source, given with an added slash, and the target end in a separator, yet the
    // expected paths have one slash, so the listing must drop the trailing ones.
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
        // A second argument rebuilds the target under another root instead of the listing's own.
        EXPECT_EQ(l.targetPath(i, QStringLiteral("/elsewhere")), QStringLiteral("/elsewhere/") + r);
        // The rebuilt path names the file itself.
        EXPECT_EQ(readFile(l.sourcePath(i)), r.toUtf8());
    }
    // Both .txt files come from the first mask, and within its walk the root's a.txt precedes the
    // sub-folder's file.
    EXPECT_EQ(listed.mid(0, 2), (QStringList{rel[0], rel[1]})); // the *.txt files first
    QStringList sorted = listed, expected = rel;
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(l.kaynakListesi().size(), rel.size());
}

// The overload that fills lists and counters by reference returns success; the counters start at
// -1, so one left unwritten would show.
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
    // Without sub-folders only the source folder itself is counted.
    EXPECT_EQ(folders, 1.0);
    EXPECT_EQ(files, double(rel.size()));
}

// One or two trailing separators on the source, and one on the target, must give identical lists,
// and root is kept without them.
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

// Added are a link to an outside folder, a link from sub/deep back to sub that would loop if
// followed, a link to an outside file, a link to a missing path, and a named pipe whose name
// matches "*.*".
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
    // Of the added entries only linked.txt may be listed; the folder links, the dangling link and
    // the pipe must be absent and the listing still complete.
    expected << QStringLiteral("linked.txt"); // a link to a file counts as that file
    expected.sort();
    EXPECT_EQ(rel, expected);
    EXPECT_TRUE(l.complete());
}

// sub/deep gets mode 0; folderIsUnreadable, taken inside the guard, tells whether this process is
// really refused, and if it is not, the test is skipped rather than passing on nothing.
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
    // Exactly one error, starting with the locked folder's path and ": ".
    ASSERT_EQ(l.errors.size(), 1);
    EXPECT_TRUE(l.errors.first().startsWith(locked + QStringLiteral(": "))) << l.errors.first().toStdString();
    // Everything readable is still listed.
    EXPECT_TRUE(l.kaynakListesi().contains(tree.src + QStringLiteral("/sub/d.txt")));
    EXPECT_FALSE(l.kaynakListesi().contains(tree.src + QStringLiteral("/sub/deep/e.log")));
}

// A missing source makes the listing return false with no sources and files set to 0; the counters
// start unset, so the 0 was written on failure.
TEST(FolderBackupListing, MissingSourceIsAnErrorNotAnEmptySuccess) {
    QTemporaryDir tmp;
    double folders, files, bytes;
    QStringList sources, targets;
    EXPECT_FALSE(DosyaListesiOlustur(true, tmp.path() + QStringLiteral("/none"), tmp.path(),
                                     {QStringLiteral("*.*")}, sources, targets, folders, files, bytes));
    EXPECT_TRUE(sources.isEmpty());
    EXPECT_EQ(files, 0.0);
}

// DosyaBoyutu gives the byte size and sets found for a file; a folder and a missing path both give
// 0 with found false.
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

namespace {

// proc mounted on a folder for one test (the tests run as root; CI does), unmounted again after.
class ProcMount {
public:
    // mkdir's result is ignored as the folder may already exist; only mount's result sets
    // mounted(), and on failure the errno text is kept for the skip or failure message.
    explicit ProcMount(const QString &folder) : m_folder(QFile::encodeName(folder)) {
        ::mkdir(m_folder.constData(), 0755);
        if (::mount("proc", m_folder.constData(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0)
            m_mounted = true;
        else
            m_reason = QStringLiteral("mount proc: ") + systemMessage(errno);
    }
    // A detached unmount succeeds even while the mount is still busy.
    ~ProcMount() {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    ProcMount(const ProcMount &) = delete;
    ProcMount &operator=(const ProcMount &) = delete;
    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }

private:
    // Encoded once, so the destructor unmounts the same bytes that were mounted.
    QByteArray m_folder;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace

// A pseudo file system below the source (a /proc mounted in the tree) is never walked, and a link
// to one of its files is no file to back up: copies and archives hold the source's own files only.
TEST(FolderBackupListing, PseudoFileSystemsBelowTheSourceAreLeftOut) {
    // Two links to files of the running process, one to its /proc folder, and a real proc mounted
    // at Veri/proc; none of them may be listed or backed up.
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
    // GTEST_FAIL returns from the test, so the skip is reached only when real parts are not
    // required.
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
    // sub is the only folder counted: the proc mount is left out and the self link is not
    // followed.
    EXPECT_EQ(listing.klasorSayisi, 1.0); // "sub"; the mounted proc is not walked
    // Two files of one byte each, "a" and "b".
    EXPECT_EQ(listing.toplamBoyut, 2.0);

    // Both modes must carry just those two bytes; the archive is read by its raw entry names with
    // the job's password, the copy by the files below the run folder.
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        const FolderBackupPlan plan =
            planFor(namesJob(src, tmp.path() + QStringLiteral("/Hedef"), zip, {QStringLiteral("*")}),
                    zip ? QTime(14, 6) : QTime(14, 5));
        const FolderBackupResult r = backUpFolder(plan, {});
        EXPECT_EQ(r.outcome, FolderBackupOutcome::Success) << popupTextOf(r).toStdString();
        EXPECT_EQ(r.bytesDone, 2);
        const QMap<QByteArray, QByteArray> expected = {{"a.txt", "a"}, {"sub/b.txt", "b"}};
        if (zip)
            EXPECT_EQ(readZipByRawName(plan.archivePath(), "Gizli123"), expected);
        else
            EXPECT_EQ(nativeFilesBelow(plan.HedefDizin), expected);
    }
}
