/*
 * Tests restoring zip archives. It covers refusing entry paths that would leave the target,
 * decoding entry names, restoring archives made by the folder backup, passwords under PKWARE and
 * AES encryption (Turkish letters and the older Windows-1254 form included), pre-existing links
 * and targets, and what a failed restore leaves behind. makeArchive builds each test archive
 * directly with libzip, so a test controls every entry's name, encryption, compression and Unix
 * mode. restore calls restoreZip with the archive, the target, the password and whether to
 * overwrite. The last tests check the archive summary and the worker runner of a restore job.
 */
#include "EngineRunners.h"
#include "FileTreeHelpers.h"
#include "FolderBackup.h"
#include "NativeFileName.h"
#include "QtPrinters.h"
#include "RunContexts.h"
#include "ZipRestore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

#include <sys/stat.h>
#include <zip.h>

using namespace zb::backup;
using namespace zbtest;

namespace {

// One entry of an archive made for a test.
struct Entry {
    QByteArray name; // as stored, unchecked
    QByteArray data;
    // The encryption method handed to libzip. ZIP_EM_NONE leaves the entry unencrypted.
    zip_uint16_t method = ZIP_EM_NONE;
    quint32 unixMode = 0; // with its type bits; 0 keeps libzip's default
    bool stored = false;  // stored without compression
};

// 200 KB of varied text.
QByteArray textLikeData() {
    // Appends numbered lines until the data reaches 200000 bytes. Each number is i*7919 mod
    // 100003, so i=1 gives "satır 7919".
    QByteArray data;
    for (int i = 0; data.size() < 200000; ++i)
        data += "satır " + QByteArray::number(i * 7919 % 100003) + "\n";
    return data;
}

// Writes an archive entry by entry the way the folder backup does (deflate, per-entry encryption).
QString makeArchive(const QString &path, const QList<Entry> &entries, const QByteArray &password) {
    // Returns an empty string on success and libzip's error text otherwise. Every encrypted entry
    // uses the same password bytes.
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return QStringLiteral("zip_open failed");
    for (const Entry &e : entries) {
        zip_int64_t index = -1;
        // Names ending in '/' become directory entries, which carry no data.
        if (e.name.endsWith('/')) {
            index = zip_dir_add(za, e.name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The buffer must outlive zip_close: the entries list holds it.
            zip_source_t *src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
            index = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_UTF_8);
            // An add that fails leaves the source unowned by the archive, so it is freed here.
            if (index < 0)
                zip_source_free(src);
        }
        if (index < 0)
            return QString::fromLocal8Bit(zip_strerror(za));
        if (e.method != ZIP_EM_NONE &&
            zip_file_set_encryption(za, zip_uint64_t(index), e.method, password.constData()) != 0)
            return QString::fromLocal8Bit(zip_strerror(za));
        // Compression is switched to store only for entries that ask for it, so the rest are
        // deflated.
        if (e.stored && zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
            return QString::fromLocal8Bit(zip_strerror(za));
        // The Unix mode goes in the upper 16 bits of the external attributes. S_IFLNK|0777, for
        // instance, marks the entry as a symbolic link whose data is the link target.
        if (e.unixMode != 0)
            zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
    }
    // zip_close is where libzip writes the archive. When it fails, the handle is still open, so
    // the error is read before zip_discard frees it.
    if (zip_close(za) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(za));
        zip_discard(za);
        return why;
    }
    return {};
}

// Overwrite defaults to false, so an existing target makes the restore stop unless a test asks
// otherwise.
FileRestoreResult restore(const QString &archive, const QString &target, const QString &password,
                          bool overwrite = false) {
    return restoreZip({archive, target, password, overwrite});
}

} // namespace

TEST(ZipRestore, EntryPathsThatWouldLeaveTheTargetAreRefused) {
    struct Case {
        const char *name;
        QStringList levels;
        bool refused;
    };
    // Each case gives the folder levels the name must split into, or no levels and a reason when
    // it is refused. Backslashes count as separators, and "." and empty segments are dropped. A
    // ".." segment is refused even when it stays inside ("a/../b.txt"), and so are rooted, UNC and
    // drive-letter names and the empty name. "..a" and "b.." are plain names.
    const Case cases[] = {
        {"a.txt", {"a.txt"}, false},
        {"Klasör/alt/b.txt", {"Klasör", "alt", "b.txt"}, false},
        {"Klasör\\alt\\b.txt", {"Klasör", "alt", "b.txt"}, false},
        {"./x//y/./z.txt", {"x", "y", "z.txt"}, false},
        {"./", {}, false},
        {"..a/b..", {"..a", "b.."}, false},
        {"../evil.txt", {}, true},
        {"a/../../evil.txt", {}, true},
        {"a/../b.txt", {}, true},
        {"..\\evil.txt", {}, true},
        {"/etc/passwd", {}, true},
        {"\\evil.txt", {}, true},
        {"//server/share/x", {}, true},
        {"C:\\Windows\\x.dll", {}, true},
        {"c:x.txt", {}, true},
        {"", {}, true},
    };
    for (const Case &c : cases) {
        QString why;
        EXPECT_EQ(zipEntryLevels(QString::fromUtf8(c.name), &why), c.levels) << c.name;
        // A refusal is detected only by a non-empty reason, filled in through the second argument.
        EXPECT_EQ(!why.isEmpty(), c.refused) << c.name;
    }
}

TEST(ZipRestore, EntryNamesAreReadAsUtf8OrTheTurkishDosCodePage) {
    // The second argument is what comes back when the bytes decode neither way, as the else branch
    // below shows. Valid UTF-8 is read as UTF-8.
    EXPECT_EQ(zipEntryText(QByteArray("Belge/\xC5\x9F"
                                      "ifre.txt"),
                           QStringLiteral("guess")),
              QStringLiteral("Belge/şifre.txt"));
    EXPECT_EQ(zipEntryText(QByteArray("plain.txt"), QStringLiteral("guess")), QStringLiteral("plain.txt"));
    const QByteArray dos("\x9F"
                         "ifre\x8D.txt"); // "şifreı.txt" in IBM 857
    // Whether an IBM857 decoder exists depends on how Qt was built, so without one the fallback
    // text is expected.
    if (QStringDecoder("IBM857").isValid())
        EXPECT_EQ(zipEntryText(dos, QStringLiteral("guess")), QStringLiteral("şifreı.txt"));
    else
        EXPECT_EQ(zipEntryText(dos, QStringLiteral("guess")), QStringLiteral("guess"));
    // An entry made on Unix names the file by its bytes, whatever they would read as; valid
    // UTF-8 reads as UTF-8 there too.
    EXPECT_EQ(zb::nativeFileName(zipEntryText(dos, QStringLiteral("guess"), true)), dos);
    EXPECT_EQ(zipEntryText(QByteArray("\xC5\x9F"), QStringLiteral("guess"), true), QStringLiteral("ş"));
}

TEST(ZipRestore, ArchiveOfTheFolderBackupRestoresItsTreeIntoANewFolder) {
    QTemporaryDir dir;
    const QString source = dir.filePath("Belgeler");
    writeFile(source + "/a.txt", "alpha");
    writeFile(source + "/Alt/b.txt", "beta");
    writeFile(source + "/Alt/Derin/ç.doc", QByteArray(100000, 'c'));
    // An even second, which the two-second steps of a zip entry's DOS time can hold exactly, so
    // the restored time can equal the source's.
    setModified(source + "/a.txt", QDateTime(QDate(2011, 3, 12), QTime(13, 58, 0)));

    FolderJob job;
    job.yedekAdi = "Belgeler";
    job.kaynakDizin = source;
    job.hedefDizin = dir.filePath("Yedek");
    job.altDizin = true;
    job.zipYedekle = true;
    job.zipParola1 = QStringLiteral("Gizli.Şifre1");
    job.dosyaTurleri = QStringList{"*.*"};
    // The plan is made at a fixed time, and the plan gives the archive's path to restore from.
    const FolderBackupPlan plan = zbtest::folderPlan(job, QDateTime(QDate(2011, 3, 12), QTime(14, 5)));
    const FolderBackupResult made = backUpFolder(plan, {});
    ASSERT_TRUE(made.ok()) << made.errors.join("; ").toStdString();

    const QString target = dir.filePath("Geri/Belgeler");
    // The job's own password, Turkish letter included, must open the archive the backup made.
    const FileRestoreResult result = restore(plan.archivePath(), target, job.zipParola1);
    EXPECT_EQ(result.outcome, FileRestoreOutcome::Success) << result.statusText().toStdString();
    EXPECT_EQ(result.statusText(), QStringLiteral("Başarılı"));
    EXPECT_EQ(result.filesDone, 3);
    // The reported target gets a trailing slash.
    EXPECT_EQ(result.target, target + "/");
    EXPECT_EQ(entriesBelow(target), entriesBelow(source));
    EXPECT_EQ(readFile(target + "/Alt/Derin/ç.doc"), readFile(source + "/Alt/Derin/ç.doc"));
    EXPECT_EQ(QFileInfo(target + "/a.txt").lastModified(), QFileInfo(source + "/a.txt").lastModified());
}

TEST(ZipRestore, EncryptedArchivesOpenWithTheirPasswordOnly) {
    struct Case {
        const char *label;
        zip_uint16_t method;
        QString password;
        bool ok;
    };
    // The archive is encrypted with the bytes zipPasswordBytes gives for the text. The
    // right-password cases thus check that restore reaches the same bytes from the typed text.
    const QByteArray secret = zipPasswordBytes(QStringLiteral("Parola.ğüş"));
    const Case cases[] = {
        {"PKWARE, right password", ZIP_EM_TRAD_PKWARE, QStringLiteral("Parola.ğüş"), true},
        {"PKWARE, wrong password", ZIP_EM_TRAD_PKWARE, QStringLiteral("yanlış"), false},
        {"PKWARE, no password", ZIP_EM_TRAD_PKWARE, QString(), false},
        {"AES-256, right password", ZIP_EM_AES_256, QStringLiteral("Parola.ğüş"), true},
        {"AES-256, wrong password", ZIP_EM_AES_256, QStringLiteral("yanlış"), false},
        {"AES-128, right password", ZIP_EM_AES_128, QStringLiteral("Parola.ğüş"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Both encrypting (1) and decrypting (0) must be supported. Missing support is counted as
        // a failure, not a skip.
        if (!zip_encryption_method_supported(c.method, 1) || !zip_encryption_method_supported(c.method, 0)) {
            ADD_FAILURE() << "libzip cannot handle this encryption here";
            continue;
        }
        QTemporaryDir dir;
        const QString archive = dir.filePath("arsiv.zip");
        const QList<Entry> entries{{"Klasör/bir.txt", "birinci dosya", c.method},
                                   {"iki.bin", QByteArray(70000, '\x07'), c.method}};
        ASSERT_EQ(makeArchive(archive, entries, secret), QString());
        const QString target = dir.filePath("Hedef");
        const FileRestoreResult result = restore(archive, target, c.password);
        if (c.ok) {
            EXPECT_TRUE(result.ok()) << result.statusText().toStdString();
            EXPECT_EQ(readFile(target + "/Klasör/bir.txt"), QByteArray("birinci dosya"));
            EXPECT_EQ(readFile(target + "/iki.bin"), QByteArray(70000, '\x07'));
        } else {
            EXPECT_EQ(result.outcome, FileRestoreOutcome::Failed);
            EXPECT_EQ(result.reason, restorestatus::kParolaHatali);
            // The program's own words and the entry it stopped at, not the library's English.
            EXPECT_EQ(result.statusText(), QStringLiteral("Başarısız.Zip parolası hatalı. Klasör/bir.txt"));
            // No file counts as done, though the first entry is where it stopped.
            EXPECT_EQ(result.filesDone, 0);
            // Nothing is left: no file, no temporary file, and not the folders it made.
            EXPECT_FALSE(QFileInfo::exists(target)) << entriesBelow(target).join(u' ').toStdString();
        }
    }
}

// A password with Turkish letters: the archive of a job opens with the password as a Linux user
// types it (unzip -P takes the terminal's UTF-8 bytes), and the program's restore opens both that
// archive and one of the previous version, whose password went in as Windows-1254 bytes.
TEST(ZipRestore, PasswordsWithTurkishLettersOpenInTheUsersToolsAndInOldArchives) {
    // The test fails outright without unzip, since part of what it checks is that the user's own
    // tool opens the archive.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        << "Info-ZIP unzip is not installed (scripts/setup.sh installs it)";
    const QString password = QStringLiteral("Gizli şifre1");
    QTemporaryDir dir;
    const QString source = dir.filePath("Belgeler");
    writeFile(source + "/a.txt", "alpha");
    writeFile(source + "/Alt/ç.doc", QByteArray(70000, 'c'));

    FolderJob job;
    job.yedekAdi = "Belgeler";
    job.kaynakDizin = source;
    job.hedefDizin = dir.filePath("Yedek");
    job.altDizin = true;
    job.zipYedekle = true;
    job.zipParola1 = password;
    job.dosyaTurleri = QStringList{"*.*"};
    const FolderBackupPlan plan = zbtest::folderPlan(job, QDateTime(QDate(2011, 3, 12), QTime(14, 5)));
    const FolderBackupResult made = backUpFolder(plan, {});
    ASSERT_TRUE(made.ok()) << made.errors.join("; ").toStdString();

    // Runs unzip with the typed password and returns its exit code. Standard input is the null
    // device, so a password prompt cannot make it wait.
    const auto unzip = [&](const QString &typed, const QString &out) {
        QProcess p; // its arguments go to the program as UTF-8, as a terminal's do
        p.setStandardInputFile(QProcess::nullDevice());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-P"), typed,
                                          plan.archivePath(), QStringLiteral("-d"), out});
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    const QString unzipped = dir.filePath("unzip");
    EXPECT_EQ(unzip(password, unzipped), 0);
    EXPECT_EQ(filesBelow(unzipped), filesBelow(source));
    EXPECT_EQ(readFile(unzipped + "/Alt/ç.doc"), readFile(source + "/Alt/ç.doc"));
    // The password with the Turkish letter replaced by a plain s must not open it.
    EXPECT_NE(unzip(QStringLiteral("Gizli sifre1"), dir.filePath("wrong")), 0);

    const FileRestoreResult own = restore(plan.archivePath(), dir.filePath("Geri"), password);
    EXPECT_TRUE(own.ok()) << own.statusText().toStdString();
    EXPECT_EQ(filesBelow(dir.filePath("Geri")), filesBelow(source));

    // Archives whose password went in as its Windows-1254 bytes, with either encryption.
    const QByteArray legacy = QByteArray("Gizli \xFE"
                                         "ifre1");
    // legacyZipPasswordBytes must turn the Turkish letter into its single Windows-1254 byte and
    // leave the ASCII letters as they are.
    ASSERT_EQ(legacyZipPasswordBytes(password), legacy);
    // The same check runs for traditional and AES-256 encryption. The method number goes in the
    // file names, so each method gets its own archive and target.
    for (const zip_uint16_t method : {zip_uint16_t(ZIP_EM_TRAD_PKWARE), zip_uint16_t(ZIP_EM_AES_256)}) {
        SCOPED_TRACE(method);
        const QString archive = dir.filePath(QStringLiteral("eski%1.zip").arg(method));
        ASSERT_EQ(makeArchive(archive,
                              {{"Klasör/bir.txt", "birinci dosya", method},
                               {"iki.bin", QByteArray(70000, '\x07'), method},
                               {"uc.txt", "üçüncü", method}},
                              legacy),
                  QString());
        const QString target = dir.filePath(QStringLiteral("Eski%1").arg(method));
        // Given the same Unicode password, restore must open an archive that was encrypted with
        // the Windows-1254 bytes.
        const FileRestoreResult old = restore(archive, target, password);
        EXPECT_TRUE(old.ok()) << old.statusText().toStdString();
        EXPECT_EQ(old.filesDone, 3);
        EXPECT_EQ(readFile(target + "/Klasör/bir.txt"), QByteArray("birinci dosya"));
        EXPECT_EQ(readFile(target + "/iki.bin"), QByteArray(70000, '\x07'));
        EXPECT_EQ(readFile(target + "/uc.txt"), QByteArray("üçüncü"));
        // Neither form of another password opens it.
        const FileRestoreResult wrong =
            restore(archive, dir.filePath("Yanlis"), QStringLiteral("Gizli şifre2"));
        EXPECT_EQ(wrong.reason, restorestatus::kParolaHatali) << wrong.statusText().toStdString();
    }
}

// About one archive in 256 of the previous version lets the password's UTF-8 form past the check
// byte; the garbage it yields is thrown away and the Windows-1254 form restores the file whole.
TEST(ZipRestore, AnOldArchiveWhoseCheckByteTheNewFormPassesStillRestoresWhole) {
    const QString password = QStringLiteral("Gizli şifre1");
    QTemporaryDir dir;
    const QString archive = dir.filePath("eski.zip");
    const QByteArray data = textLikeData();
    bool passes = false;
    // Rebuilds the archive until the password's UTF-8 form opens it. Each rebuild encrypts anew,
    // so the outcome changes between attempts. At about 1 in 256 per attempt, 5000 attempts miss
    // with a chance of roughly (255/256)^5000, about 3 in a billion.
    for (int attempt = 0; attempt < 5000 && !passes; ++attempt) {
        // Stored, not deflated: a wrong key then yields the whole entry as garbage before its
        // checksum fails.
        ASSERT_EQ(makeArchive(archive, {{"bir.txt", data, ZIP_EM_TRAD_PKWARE, 0, true}},
                              legacyZipPasswordBytes(password)),
                  QString());
        int err = 0;
        zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
        ASSERT_NE(za, nullptr);
        // The open succeeds only when the check byte matches. No data is read, so the garbage
        // itself is never seen here.
        if (zip_file_t *zf = zip_fopen_index_encrypted(za, 0, 0, password.toUtf8().constData())) {
            zip_fclose(zf);
            passes = true;
        }
        // Closes the read-only handle without writing anything.
        zip_discard(za);
    }
    ASSERT_TRUE(passes);
    const QString target = dir.filePath("Hedef");
    const FileRestoreResult result = restore(archive, target, password);
    EXPECT_TRUE(result.ok()) << result.statusText().toStdString();
    // The whole data matches, so nothing that the UTF-8 form decoded was kept in the file.
    EXPECT_EQ(readFile(target + "/bir.txt"), data);
}

TEST(ZipRestore, EntriesLeavingTheTargetAreRefusedAndNothingIsWrittenOutside) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("kotu.zip");
    const QString outside = dir.filePath("Dis");
    QDir().mkpath(outside);
    // An absolute name pointing into Dis, inside the temporary folder, so a write outside the
    // target would be visible in the later comparison.
    const QByteArray absolute = QFile::encodeName(outside + "/mutlak.txt");
    // The refused entries are the four relative and drive-letter escapes, the absolute path and
    // the link "bag" to Dis. "bag/ici.txt" would go through that link if it were made.
    const QList<Entry> entries{
        {"iyi.txt", "good"},
        {"../kacak.txt", "escape"},
        {"alt/../../kacak2.txt", "escape"},
        {"..\\kacak3.txt", "escape"},
        {absolute, "absolute"},
        {"C:\\kacak4.txt", "drive"},
        {"bag", QFile::encodeName(outside).constData(), ZIP_EM_NONE, S_IFLNK | 0777},
        {"bag/ici.txt", "through the link"},
        {"Alt/iyi2.txt", "good too"},
    };
    ASSERT_EQ(makeArchive(archive, entries, {}), QString());
    // A snapshot of everything below the temporary folder before the restore, to compare against
    // afterwards.
    const QStringList before = entriesBelow(dir.path());

    const QString target = dir.filePath("Hedef");
    const FileRestoreResult result = restore(archive, target, {});
    EXPECT_EQ(result.outcome, FileRestoreOutcome::Failed);
    EXPECT_EQ(result.reason, restorestatus::kGuvenliOlmayanGiris);
    // The status text is the refusal message followed by the first refused entry and its reason.
    EXPECT_TRUE(result.statusText().startsWith(
        QStringLiteral("Başarısız.Hedef dizinin dışına yazacak girişler reddedildi. ../kacak.txt: ")));
    // The refused entries are listed in archive order, and the link entry "bag" is among them.
    EXPECT_EQ(result.refusedEntries, (QStringList{"../kacak.txt", "alt/../../kacak2.txt", "..\\kacak3.txt",
                                                  QFile::decodeName(absolute), "C:\\kacak4.txt", "bag"}));
    // One error for each of the six refused entries.
    EXPECT_EQ(result.errors.size(), 6);

    // Outside the target nothing changed; inside, the safe entries are there and "bag" is a plain
    // folder made for "bag/ici.txt", not a link.
    QStringList after = entriesBelow(dir.path());
    // Drops the target's own entries, so the comparison covers only what lies outside it.
    after.removeIf([](const QString &p) { return p == "Hedef" || p.startsWith("Hedef/"); });
    EXPECT_EQ(after, before);
    EXPECT_TRUE(entriesBelow(outside).isEmpty());
    EXPECT_EQ(entriesBelow(target), (QStringList{"Alt", "Alt/iyi2.txt", "bag", "bag/ici.txt", "iyi.txt"}));
    EXPECT_FALSE(QFileInfo(target + "/bag").isSymLink());
}

TEST(ZipRestore, ALinkAlreadyInTheTargetIsNeverFollowed) {
    QTemporaryDir dir;
    const QString outside = dir.filePath("Dis");
    QDir().mkpath(outside);
    const QString target = dir.filePath("Hedef");
    QDir().mkpath(target);
    // A folder link inside the target points to Dis, so writing "veri/x.txt" through it would land
    // outside.
    ASSERT_TRUE(QFile::link(outside, target + "/veri"));
    // A file link to a file that does not exist in Dis. Writing through it would create that file
    // outside.
    ASSERT_TRUE(QFile::link(outside + "/hedef.txt", target + "/dosya.txt"));
    const QString archive = dir.filePath("a.zip");
    ASSERT_EQ(makeArchive(archive, {{"veri/x.txt", "x"}, {"dosya.txt", "replaced"}}, {}), QString());

    // Overwrite is asked for, so the target existing does not stop the restore before the links
    // are met.
    const FileRestoreResult result = restore(archive, target, {}, true);
    EXPECT_EQ(result.outcome, FileRestoreOutcome::Failed);
    // The restore fails because "veri/x.txt" cannot be restored without going through the folder
    // link.
    EXPECT_EQ(result.reason, restorestatus::kDosyaGeriYuklenemedi);
    EXPECT_TRUE(entriesBelow(outside).isEmpty());
    // The link in place of a file is replaced by the file itself, not written through.
    EXPECT_FALSE(QFileInfo(target + "/dosya.txt").isSymLink());
    EXPECT_EQ(readFile(target + "/dosya.txt"), QByteArray("replaced"));
}

TEST(ZipRestore, ExistingTargetIsLeftAloneUnlessOverwriteIsAsked) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("a.zip");
    ASSERT_EQ(makeArchive(archive, {{"a.txt", "new"}, {"Bos/", {}}, {"Alt/b.txt", "new b"}}, {}), QString());
    const QString target = dir.filePath("Hedef");
    writeFile(target + "/a.txt", "old");
    writeFile(target + "/kalsin.txt", "mine");

    // Without overwrite, an existing target ends the restore at once. The result is not logged and
    // the target is left unchanged.
    FileRestoreResult result = restore(archive, target, {}, false);
    EXPECT_EQ(result.outcome, FileRestoreOutcome::TargetExists);
    EXPECT_FALSE(result.logged());
    EXPECT_EQ(entriesBelow(target), (QStringList{"a.txt", "kalsin.txt"}));
    EXPECT_EQ(readFile(target + "/a.txt"), QByteArray("old"));

    // With overwrite, the archive's entries replace files of the same name. Other files stay, and
    // the empty directory entry "Bos" is created.
    result = restore(archive, target, {}, true);
    EXPECT_TRUE(result.ok()) << result.statusText().toStdString();
    EXPECT_EQ(entriesBelow(target), (QStringList{"Alt", "Alt/b.txt", "Bos", "a.txt", "kalsin.txt"}));
    EXPECT_EQ(readFile(target + "/a.txt"), QByteArray("new"));
    EXPECT_EQ(readFile(target + "/kalsin.txt"), QByteArray("mine"));
}

TEST(ZipRestore, UnreadableArchiveFailsAndCreatesNothing) {
    QTemporaryDir dir;
    struct Case {
        const char *label;
        QString archive;
    };
    // A file with a zip name that is not an archive, next to a path where nothing exists.
    writeFile(dir.filePath("bozuk.zip"), "this is not an archive");
    const Case cases[] = {{"damaged", dir.filePath("bozuk.zip")}, {"missing", dir.filePath("yok.zip")}};
    for (const Case &c : cases) {
        const QString target = dir.filePath(QStringLiteral("Hedef_") + c.label);
        const FileRestoreResult result = restore(c.archive, target, {});
        EXPECT_EQ(result.outcome, FileRestoreOutcome::Failed) << c.label;
        EXPECT_EQ(result.reason, status::kArsivOkunamiyor) << c.label;
        // The detail starts with the archive path and ": ", followed by the reason it could not be
        // read.
        EXPECT_TRUE(result.detail.startsWith(c.archive + ": ")) << c.label;
        EXPECT_FALSE(QFileInfo::exists(target)) << c.label;
        // The summary of the same archive reports it as unreadable as well.
        EXPECT_FALSE(readZipSummary(c.archive).readable) << c.label;
    }
}

TEST(ZipRestore, SummaryCountsEntriesAndSizeAndTheEngineRunsOnItsOwnThread) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("a.zip");
    ASSERT_EQ(makeArchive(archive, {{"a.txt", "1"}, {"b/", {}}, {"b/c.txt", "2"}}, {}), QString());
    const ZipArchiveSummary summary = readZipSummary(archive);
    EXPECT_TRUE(summary.readable);
    // The directory entry "b/" counts, which makes three entries.
    EXPECT_EQ(summary.entries, 3);
    // The size reported is the size of the archive file on disk.
    EXPECT_EQ(summary.size, QFileInfo(archive).size());

    // The program's runner of a zip restore: its run function on a worker thread.
    const std::unique_ptr<WorkerRunner> runner =
        makeRestoreRunner(ZipRestoreJob{archive, dir.filePath("Hedef"), {}, false}, RunContext{});
    QSignalSpy finished(runner.get(), &BackupRunner::finished);
    QSignalSpy progress(runner.get(), &BackupRunner::progress);
    ASSERT_NO_THROW(runner->start());
    // A second start while the first run is still going throws.
    EXPECT_THROW(runner->start(), std::runtime_error); // one run at a time
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_FALSE(runner->isRunning());
    EXPECT_TRUE(finished.first().at(0).value<RunResult>().whole());
    ASSERT_FALSE(progress.isEmpty());
    // The last progress value equals the archive's three entries, directory included.
    EXPECT_EQ(progress.last().at(0).toInt(), 3);
    EXPECT_EQ(readFile(dir.filePath("Hedef/b/c.txt")), QByteArray("2"));
}

// The traditional encryption checks a password against one byte only: about one wrong password in
// 256 gets past that check and fails later on the data. Such a password is still reported as wrong.
TEST(ZipRestore, AWrongPasswordThatPassesTheCheckByteIsStillWrong) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("arsiv.zip");
    // The right password is plain ASCII, so the wrong candidates below differ from it only by
    // their bytes.
    const QByteArray secret = zipPasswordBytes(QStringLiteral("dogru"));
    ASSERT_EQ(makeArchive(archive, {{"bir.txt", QByteArray(5000, 'a'), ZIP_EM_TRAD_PKWARE}}, secret),
              QString());
    // Find a wrong password whose check byte matches this archive's header.
    QString lucky;
    {
        int err = 0;
        zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
        ASSERT_NE(za, nullptr);
        // Tries numbered wrong passwords until one passes the archive's check byte, which happens
        // for about one in 256. The cap is 100000 tries.
        for (int i = 0; i < 100000 && lucky.isEmpty(); ++i) {
            const QByteArray candidate = "yanlis" + QByteArray::number(i);
            if (zip_file_t *zf = zip_fopen_index_encrypted(za, 0, 0, candidate.constData())) {
                zip_fclose(zf);
                lucky = QString::fromLatin1(candidate);
            }
            // Clears the error left by each failed open, so the archive handle starts the next try
            // without it.
            zip_error_clear(za);
        }
        zip_close(za);
    }
    ASSERT_FALSE(lucky.isEmpty());
    // The lucky password gets past the check byte and then fails on the data. Restore must still
    // report it as a wrong password.
    const FileRestoreResult result = restore(archive, dir.filePath("Hedef"), lucky);
    EXPECT_EQ(result.outcome, FileRestoreOutcome::Failed);
    EXPECT_EQ(result.reason, restorestatus::kParolaHatali) << result.statusText().toStdString();
    EXPECT_EQ(result.filesDone, 0);
}

TEST(ZipRestore, AFailedRestoreRemovesTheFoldersItMadeAndNothingElse) {
    QTemporaryDir dir;
    // Raw bytes are used as the key here, and the restore is given an unrelated wrong password.
    const QByteArray secret("doğru");
    const QString archive = dir.filePath("arsiv.zip");
    // A plain entry is restored before the encrypted ones fail.
    const QList<Entry> entries{{"Acik/okunur.txt", "açık", ZIP_EM_NONE},
                               {"Yeni/", {}, ZIP_EM_NONE},
                               {"Yeni/Alt/gizli.txt", "gizli", ZIP_EM_TRAD_PKWARE},
                               {"Var/gizli2.txt", "gizli", ZIP_EM_TRAD_PKWARE}};
    ASSERT_EQ(makeArchive(archive, entries, secret), QString());

    // The target exists with a folder and a file of the user's.
    const QString target = dir.filePath("Hedef");
    // Folders and a file of the user's that were in the target before the restore.
    ASSERT_TRUE(QDir().mkpath(target + "/Var/Bos"));
    writeFile(target + "/Var/eski.txt", "eski");
    const FileRestoreResult result = restore(archive, target, QStringLiteral("yanlış"), true);
    EXPECT_EQ(result.outcome, FileRestoreOutcome::Failed);
    EXPECT_EQ(result.reason, restorestatus::kParolaHatali);
    // The detail names the first encrypted entry, where the restore stopped.
    EXPECT_EQ(result.detail, QStringLiteral("Yeni/Alt/gizli.txt"));
    // What existed stays, the restored file and its folder stay, the empty new folders go.
    EXPECT_TRUE(QFileInfo(target + "/Var/Bos").isDir());
    EXPECT_EQ(readFile(target + "/Var/eski.txt"), QByteArray("eski"));
    EXPECT_EQ(readFile(target + "/Acik/okunur.txt"), QByteArray("açık"));
    // "Yeni" goes, although it came from an explicit directory entry, because the restore made it
    // and it held nothing restored.
    EXPECT_FALSE(QFileInfo::exists(target + "/Yeni"));

    // A target below missing folders: all of them go again.
    const QString deep = dir.filePath("Derin/Hedef");
    const QList<Entry> locked{{"Kilitli/", {}, ZIP_EM_NONE}, {"Kilitli/a.txt", "a", ZIP_EM_TRAD_PKWARE}};
    const QString archive2 = dir.filePath("arsiv2.zip");
    ASSERT_EQ(makeArchive(archive2, locked, secret), QString());
    EXPECT_FALSE(restore(archive2, deep, QStringLiteral("yanlış")).ok());
    // The missing parent folder the restore created is removed along with the target.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Derin")));
    // The archive, which sits beside those folders, is not touched by the cleanup.
    EXPECT_TRUE(QFileInfo(archive2).isFile());
}
