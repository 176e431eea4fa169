#include "CLibraryLocale.h"
#include "CaseFold.h"
#include "FileMask.h"
#include "FirebirdFixture.h" // realPartsRequired
#include "QtPrinters.h"
#include "ZbDateTime.h"
#include "ZbFindFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <clocale>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zb;

namespace {

// A tree with files of known sizes, dates and contents, a hidden file, a read-only file, a hidden
// folder and a symbolic link that points back at the root (a loop).
//   root/a.txt       10240 bytes, "x"            written 05.03.2011 00:00:00
//   root/b.TXT       10239 bytes, has "Hello ABC" written 05.03.2011 12:00:00
//   root/c.log       "ı" in Windows-1254          written 06.03.2011 00:00:00
//   root/noext       "abc" split over a chunk boundary of a long line
//   root/.hidden.txt
//   root/ro.txt      read-only
//   root/A/d.txt, root/A/A1/e.txt, root/B/f.dat, root/.git/g.txt, root/loop -> root
class FindFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        write("a.txt", QByteArray(10240, 'x'), QDateTime(QDate(2011, 3, 5), QTime(0, 0)));
        write("b.TXT", QByteArray("Hello ABC\r\n") + QByteArray(10239 - 11, 'y'),
              QDateTime(QDate(2011, 3, 5), QTime(12, 0)));
        write("c.log", QByteArray("\xFD\r\n"), QDateTime(QDate(2011, 3, 6), QTime(0, 0)));
        QByteArray longLine(64 * 1024 - 1, 'z');
        longLine += "aBc";
        write("noext", longLine, QDateTime(QDate(2011, 3, 7), QTime(0, 0)));
        write(".hidden.txt", "hidden");
        write("ro.txt", "read only");
        QFile::setPermissions(path("ro.txt"), QFileDevice::ReadOwner | QFileDevice::ReadUser);
        write("A/d.txt", "d");
        write("A/A1/e.txt", "e");
        write("B/f.dat", "f");
        write(".git/g.txt", "g");
        ASSERT_TRUE(QFile::link(root, path("loop")));
    }

    QString path(const QString &name) const { return root + u'/' + name; }
    void write(const QString &name, const QByteArray &data, const QDateTime &when = {}) {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        if (when.isValid()) {
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
    }
    QStringList scanFiles(TZbFindFile &finder, bool nameOnly = true) {
        finder.SetCurDirectory(root);
        EXPECT_TRUE(finder.ScanFiles(nameOnly, true));
        return finder.Files();
    }

    QTemporaryDir dir;
    QString root;
};

} // namespace

TEST(FileMask, MatchesAsOnWindows) {
    EXPECT_TRUE(fileMaskMatches("*.*", "noext"));
    EXPECT_TRUE(fileMaskMatches("*.txt", "B.TXT"));
    EXPECT_TRUE(fileMaskMatches("?.txt", "a.txt"));
    EXPECT_FALSE(fileMaskMatches("?.txt", "ab.txt"));
    EXPECT_TRUE(fileMaskMatches("noext.", "noext"));
    EXPECT_FALSE(fileMaskMatches("*.", "a.txt"));
    EXPECT_FALSE(fileMaskMatches("*.TXT", "a.txT\u0131")); // "ı" is a letter, not nothing
    EXPECT_FALSE(fileMaskMatches("", "a"));
    // A "*" or "?" in the name is an ordinary character of it.
    EXPECT_TRUE(fileMaskMatches("*.*", "**"));
    EXPECT_TRUE(fileMaskMatches("*.*", "*star.txt"));
    EXPECT_TRUE(fileMaskMatches("*", "*.txt"));
    EXPECT_TRUE(fileMaskMatches("?.txt", "*.txt"));
    EXPECT_FALSE(fileMaskMatches("*a", "*ab"));
}

namespace {

const char *const kLocales[] = {"C.UTF-8", "tr_TR.UTF-8"};

} // namespace

// Masks are case-blind for every letter with a case, and the four I letters are one letter; the
// core's own A-Z fold (names, keys, searches) stays as it was.
TEST(FileMask, EveryLetterFoldsAndTheFourILettersAreOne) {
    struct Case {
        const char *mask;
        const char *name;
        bool match;
    };
    const Case cases[] = {
        {"ş*.*", "Şekil.txt", true},
        {"Ş*.*", "şema.txt", true},
        {"ş*.*", "sema.txt", false}, // "ş" and "s" are two letters
        {"ÇĞÖÜ.TXT", "çğöü.txt", true},
        {"çğöü.txt", "ÇĞÖÜ.TXT", true},
        {"ö*", "o.txt", false},
        {"ğ?", "Ğa", true},
        {"İ*.txt", "istanbul.txt", true},
        {"İ*.txt", "IRMAK.txt", true},
        {"İ*.txt", "ılık.txt", true},
        {"ı*.txt", "istanbul.txt", true},
        {"ı*.txt", "İZMİR.txt", true},
        {"I*.txt", "ılık.txt", true},
        {"i*.txt", "İZMİR.txt", true},
        {"*LIK.*", "ılık.txt", true},
        {"ı?", "ij", true},
        {"ı*", "j.txt", false},
        // A decomposed "İ" (I and a combining dot above) is the letter too, and so is the "i̇" some
        // systems lower "İ" to.
        {"istanbul.txt", "I\u0307stanbul.txt", true},
        {"İstanbul.txt", "i\u0307stanbul.txt", true},
        {"İ?", "I\u0307x", true},
        // Other alphabets.
        {"ä*", "Ärger.dat", true},
        {"σ*", "ΣΟΦΙΑ", true},
        {"*Σ", "σοφο\u03C2", true}, // the final sigma
        {"ж*.txt", "Журнал.TXT", true},
        {"\U00010428*", "\U00010400x", true}, // beyond U+FFFF (Deseret)
        {"é*", "e.txt", false},
    };
    for (const char *locale : kLocales) {
        zbtest::CLibraryLocale switched(LC_ALL, locale);
        if (!switched.set()) {
            if (zbtest::realPartsRequired())
                ADD_FAILURE() << "CI needs the locale " << locale;
            continue;
        }
        for (const Case &c : cases)
            EXPECT_EQ(fileMaskMatches(QString::fromUtf8(c.mask), QString::fromUtf8(c.name)), c.match)
                << locale << ": " << c.mask << " ~ " << c.name;
        // A name's bytes that are not UTF-8 stay themselves.
        const QString escaped = QString(QChar(char16_t(0xDCE9)));
        EXPECT_EQ(foldForMask(escaped), escaped);
        EXPECT_TRUE(fileMaskMatches(QStringLiteral("caf?.txt"), QStringLiteral("caf") + escaped + ".txt"));
        // The core's fold of names and keys keeps to A-Z.
        EXPECT_FALSE(equalsAZ(QStringLiteral("Ş"), QStringLiteral("ş")));
        EXPECT_FALSE(equalsAZ(QStringLiteral("I"), QStringLiteral("ı")));
        EXPECT_EQ(foldAZ(QStringLiteral("IŞİ")), QStringLiteral("iŞİ"));
    }
}

// The file finder matches its mask the same way over real files.
TEST(FindFileMask, TurkishLettersInEitherCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList names = {"Şekil.txt", "şema.txt", "istanbul.txt", "IRMAK.txt", "ılık.txt", "sema.txt"};
    for (const QString &name : names) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
    struct Case {
        const char *mask;
        QStringList expected;
    };
    const Case cases[] = {
        {"ş*.*", {"Şekil.txt", "şema.txt"}},
        {"Ş*.*", {"Şekil.txt", "şema.txt"}},
        {"İ*.txt", {"IRMAK.txt", "istanbul.txt", "ılık.txt"}},
        {"ı*.txt", {"IRMAK.txt", "istanbul.txt", "ılık.txt"}},
        {"I*.TXT", {"IRMAK.txt", "istanbul.txt", "ılık.txt"}},
        {"i*.txt", {"IRMAK.txt", "istanbul.txt", "ılık.txt"}},
    };
    for (const char *locale : kLocales) {
        zbtest::CLibraryLocale switched(LC_ALL, locale);
        if (!switched.set()) {
            if (zbtest::realPartsRequired())
                ADD_FAILURE() << "CI needs the locale " << locale;
            continue;
        }
        for (const Case &c : cases) {
            TZbFindFile finder;
            finder.SetCurDirectory(dir.path());
            finder.SetFileName(QString::fromUtf8(c.mask));
            ASSERT_TRUE(finder.ScanFiles(true, true));
            QStringList found = finder.Files();
            found.sort();
            QStringList expected = c.expected;
            expected.sort();
            EXPECT_EQ(found, expected) << locale << ": " << c.mask;
        }
    }
}

TEST_F(FindFileTest, Defaults) {
    TZbFindFile finder;
    EXPECT_EQ(finder.CurDirectory(), QDir::homePath());
    EXPECT_EQ(finder.FileName(), "*.*");
    EXPECT_EQ(finder.FileOptions(), TZbFindFile::TFileOpt(TZbFindFile::foAnyFile));
    EXPECT_EQ(finder.FileState(), TZbFindFile::fsMax);
    EXPECT_FALSE(finder.SubFiles());
    EXPECT_EQ(finder.About(), "s1.04");
    finder.SetAbout("x");
    EXPECT_EQ(finder.About(), "s1.04");
}

TEST_F(FindFileTest, ListsByMaskAttributesAndSubFolders) {
    TZbFindFile finder;
    struct Case {
        QString mask;
        TZbFindFile::TFileOpt options;
        bool sub;
        QStringList expected;
    };
    const auto any = TZbFindFile::TFileOpt(TZbFindFile::foAnyFile);
    const Case cases[] = {
        {"*.*", any, false, {".hidden.txt", "a.txt", "b.TXT", "c.log", "noext", "ro.txt"}},
        {"*.txt", any, false, {".hidden.txt", "a.txt", "b.TXT", "ro.txt"}},
        // hidden files need the hidden bit; read-only ones the read-only bit
        {"*.txt", TZbFindFile::foReadOnly, false, {"a.txt", "b.TXT", "ro.txt"}},
        {"*.txt", TZbFindFile::foArchive, false, {"a.txt", "b.TXT"}},
        {"*.txt", TZbFindFile::foHidden, false, {".hidden.txt", "a.txt", "b.TXT"}},
        // sub-folders are walked only with the directory bit; hidden folders and the link never
        {"*.txt", any, true, {".hidden.txt", "a.txt", "b.TXT", "d.txt", "e.txt", "ro.txt"}},
        {"*.txt", TZbFindFile::foArchive, true, {"a.txt", "b.TXT"}},
        {"*.txt",
         TZbFindFile::TFileOpt(TZbFindFile::foDirectory),
         true,
         {"a.txt", "b.TXT", "d.txt", "e.txt"}},
        {"noext.", any, true, {"noext"}},
    };
    for (const Case &c : cases) {
        finder.SetFileName(c.mask);
        finder.SetFileOptions(c.options);
        finder.SetSubFiles(c.sub);
        EXPECT_EQ(scanFiles(finder), c.expected) << c.mask.toStdString() << " " << int(c.options);
    }
}

TEST_F(FindFileTest, FullPathsAreBuiltFromTheirOwnFolder) {
    TZbFindFile finder;
    finder.SetFileName("*.txt");
    finder.SetFileOptions(TZbFindFile::foArchive | TZbFindFile::foDirectory);
    finder.SetSubFiles(true);
    finder.SetCurDirectory(root + u'/'); // a trailing "/" does not double
    ASSERT_TRUE(finder.ScanFiles(false, false));
    EXPECT_EQ(finder.Files(),
              QStringList({path("a.txt"), path("b.TXT"), path("A/d.txt"), path("A/A1/e.txt")}));

    finder.SetCurDirectory(path("missing"));
    ASSERT_TRUE(finder.ScanFiles(false, false));
    EXPECT_TRUE(finder.Files().isEmpty());
}

TEST_F(FindFileTest, SizeAndDateLimits) {
    TZbFindFile finder;
    finder.SetFileName("*.*");
    finder.SetFileOptions(TZbFindFile::foArchive);
    struct Case {
        int size;
        double date;
        TZbFindFile::TFileSt state;
        QStringList expected;
    };
    const double march5 = dateToValue(QDate(2011, 3, 5));
    const double march5noon = dateTimeToValue(QDate(2011, 3, 5), QTime(12, 0));
    const Case cases[] = {
        {10, 0, TZbFindFile::fsMax, {"a.txt", "noext"}}, // 10240 bytes is 10 KB, 10239 is not
        {10, 0, TZbFindFile::fsEqual, {"a.txt"}},        //
        {9, 0, TZbFindFile::fsMax, {"a.txt", "b.TXT", "noext"}},
        {1, 0, TZbFindFile::fsMin, {"c.log"}},
        {0, march5, TZbFindFile::fsEqual, {"a.txt"}}, // only what was written at midnight
        {0, march5noon, TZbFindFile::fsMin, {"a.txt", "b.TXT"}},
        {0, march5noon, TZbFindFile::fsMax, {"b.TXT", "c.log", "noext"}},
        {10, march5, TZbFindFile::fsMax, {"a.txt", "noext"}},
    };
    for (const Case &c : cases) {
        finder.SetFileSize(c.size);
        finder.SetFileDate(c.date);
        finder.SetFileState(c.state);
        QStringList found = scanFiles(finder);
        found.removeAll("ro.txt"); // its date is today; only the dated files are looked at
        EXPECT_EQ(found, c.expected) << c.size << " " << c.date << " " << int(c.state);
    }
}

TEST_F(FindFileTest, ContainedTextIsFoundInChunksAndOnlyAZFold) {
    TZbFindFile finder;
    finder.SetFileOptions(TZbFindFile::foArchive);
    finder.SetFileContents("abc");
    EXPECT_EQ(scanFiles(finder), QStringList({"b.TXT", "noext"})); // "ABC", and one across a chunk end
    finder.SetFileContents("\u0131"); // dotless ı is in c.log; "I" does not fold to it
    EXPECT_EQ(scanFiles(finder), QStringList({"c.log"}));
    finder.SetFileContents("I");
    EXPECT_TRUE(scanFiles(finder).isEmpty());
    finder.SetFileContents("Hello ABC\r\ny"); // no line holds a line break
    EXPECT_TRUE(scanFiles(finder).isEmpty());

    // A byte-order mark decides the encoding.
    write("u16.txt", QByteArray("\xFF\xFE") + QByteArray("x\0y\0z\0", 6));
    EXPECT_TRUE(TZbFindFile::fileContainsText(path("u16.txt"), "XYZ"));
    EXPECT_FALSE(TZbFindFile::fileContainsText(path("nothing-here"), "x"));
}

TEST_F(FindFileTest, FoldersDepthFirstWithoutFollowingLinks) {
    TZbFindFile finder;
    finder.SetCurDirectory(root);
    finder.SetSubFiles(true);
    ASSERT_TRUE(finder.ScanDirectories(false, false));
    EXPECT_EQ(finder.Files(), QStringList({path("A"), path("A/A1"), path("B"), path("loop")}));
    finder.SetSubFiles(false);
    ASSERT_TRUE(finder.ScanDirectories(true, true));
    EXPECT_EQ(finder.Files(), QStringList({"A", "B", "loop"}));
}

TEST_F(FindFileTest, ASecondScanWhileOneRunsIsRefused) {
    TZbFindFile finder;
    finder.SetCurDirectory(root);
    finder.SetFileContents("abc");
    finder.SetFileOptions(TZbFindFile::foArchive);
    bool inner = true;
    bool sawScanning = false;
    // Runs while the scan lets the application handle its events.
    QTimer::singleShot(0, &finder, [&] {
        sawScanning = finder.isScanning();
        inner = finder.ScanFiles(true, false);
    });
    ASSERT_TRUE(finder.ScanFiles(true, true));
    EXPECT_TRUE(sawScanning);
    EXPECT_FALSE(inner);
    EXPECT_EQ(finder.Files(), QStringList({"b.TXT", "noext"}));
    EXPECT_FALSE(finder.isScanning());
}

// A named pipe among the candidates: the content test passes it by (no open can wait for a
// writer) and the scan returns with the text file. A watchdog opens the pipe's other end should
// the scan block on it, so a regression fails instead of hanging the test run.
TEST(FindFilePipes, ContentTestSkipsNamedPipesWithoutWaiting) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pipe = folder.filePath(QStringLiteral("boru.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    {
        QFile text(folder.filePath(QStringLiteral("metin.txt")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("aranan satir\n");
    }
    ASSERT_TRUE(QFile::link(pipe, folder.filePath(QStringLiteral("link.txt")))); // a link to the pipe

    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::atomic_bool watchdogFired{false};
    std::thread watchdog([&] {
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) // a safety limit
            return;
        watchdogFired = true;
        // Release a reader waiting in open() or read(): a writer comes and goes.
        for (int i = 0; i < 50; ++i) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready)
                return;
        }
    });
    TZbFindFile finder;
    finder.SetCurDirectory(folder.path());
    finder.SetFileContents(QStringLiteral("ARANAN"));
    const bool scanned = finder.ScanFiles(true, true);
    finished.set_value();
    watchdog.join();
    EXPECT_FALSE(watchdogFired) << "the scan blocked on the named pipe";
    EXPECT_TRUE(scanned);
    EXPECT_EQ(finder.Files(), QStringList({"metin.txt"}));
    EXPECT_FALSE(TZbFindFile::fileContainsText(pipe, QStringLiteral("x")));
    // Without a content test the pipe is listed by its name like any entry.
    finder.SetFileContents({});
    ASSERT_TRUE(finder.ScanFiles(true, true));
    EXPECT_EQ(finder.Files(), QStringList({"boru.txt", "link.txt", "metin.txt"}));
}
