/*
 * Checks that the program's file writers replace a file whole or not at all, using a small file
 * system that can be filled on demand. On a full disk each writer must fail with a message, keep
 * the old bytes and leave no temporary behind. Other tests cover how rights carry over when a file
 * is replaced, how a settings store skips saving values the file already holds, and which leftover
 * temporaries removeAtomicTemporaries deletes.
 */
#include "IniFile.h"
#include "JobTableFile.h"
#include "SmallFileSystem.h"
#include "TempProgramDir.h"
#include "TextFile.h"
#include "ZbStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace zb;

namespace {

// Lists regular files, hidden ones included, sorted by name and without the dot entries, so a
// leftover temporary shows up in the comparisons whatever its name looks like.
QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A failing ASSERT here returns only from this helper, so the test is marked failed while the
// caller keeps running.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Repeats a 29-byte line until the size reaches the request, so the result can overshoot by up to
// 28 bytes: asking for 32768 gives 1130 lines, 32770 bytes.
QByteArray bigText(int bytes) {
    QByteArray out;
    while (out.size() < bytes)
        out += "satir=degeri uzun bir satir\r\n";
    return out;
}

} // namespace

// Every writer of the program's files, on a file system that is full: the write fails and says so,
// the old file stays byte for byte, and no temporary file is left behind.
TEST(AtomicWrite, AFullDiskLeavesTheOldFileWholeAndNoTemporary) {
    zbtest::SmallFileSystem fs(64);
    REQUIRE_SMALL_FILE_SYSTEM(fs);
    const QByteArray old = "[RecNo1]\r\nYEDEK_ADI=Muhasebe\r\nAKTIF=1\r\n\r\n";

    struct Writer {
        const char *what;
        std::function<bool(const QString &path, QString *error)> write;
    };
    const QByteArray big = bigText(32 * 1024);
    // Each entry turns one writer into the same bool-plus-message shape; the data-set and storage
    // writers report failure by throwing FileError, so their lambdas catch it and copy the
    // message.
    const Writer writers[] = {
        {"writeFileAtomic", [&](const QString &p, QString *e) { return writeFileAtomic(p, big, e); }},
        {"IniFile::save",
         [&](const QString &p, QString *e) {
             IniFile ini(p);
             for (int i = 0; i < 800; ++i)
                 ini.writeString(QStringLiteral("S%1").arg(i), QStringLiteral("ANAHTAR"),
                                 QStringLiteral("değer"));
             return ini.save(e);
         }},
        {"saveDataSetToFile",
         [&](const QString &p, QString *e) {
             TMemTable t;
             t.setFieldDefs({{QStringLiteral("YEDEK_ADI"), FieldType::String, 30}});
             t.open();
             for (int i = 0; i < 2000; ++i) {
                 t.append();
                 t.field(0)->setAsString(QStringLiteral("İş %1").arg(i));
                 t.post();
             }
             try {
                 saveDataSetToFile(t, p);
             } catch (const FileError &err) {
                 *e = err.message();
                 return false;
             }
             return true;
         }},
        {"TZbStorage::SaveValues",
         [&](const QString &p, QString *e) {
             TZbStorage store;
             for (int i = 0; i < 1500; ++i)
                 store.addValue(QStringLiteral("AYAR%1").arg(i), QStringLiteral("bir değer"));
             try {
                 store.setFileName(p);
                 store.SaveValues();
             } catch (const FileError &err) {
                 *e = err.message();
                 return false;
             }
             return true;
         }},
    };
    // Every pass drains the file system, rewrites the old file and only then fills it, so each
    // writer starts from the same bytes and a full disk whatever the previous pass left.
    for (const Writer &w : writers) {
        const QString path = fs.path(QStringLiteral("Ayar.ini"));
        fs.drain();
        QFile::remove(path);
        writeFile(path, old);
        fs.fill();
        QString error;
        EXPECT_FALSE(w.write(path, &error)) << w.what;
        EXPECT_FALSE(error.isEmpty()) << w.what;
        EXPECT_EQ(zbtest::fileBytes(path), old) << w.what;
        // The listing must be exactly the filler and the target; a temporary from the failed write
        // would add a third name.
        EXPECT_EQ(entries(fs.path()), (QStringList{".filler", "Ayar.ini"})) << w.what;
    }
}

TEST(AtomicWrite, ReplacesKeepingRightsAndGivesNewFilesTheirOwn) {
    zbtest::TempProgramDir dir;
    const QString path = dir.file("a/b/jobs.BSD");
    // The first write creates the file with the requested owner-only rights, giving mode 0600.
    ASSERT_TRUE(writeFileAtomic(path, "one", nullptr, QFile::ReadOwner | QFile::WriteOwner));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masking with 0777 drops the file-type bits so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Changing the mode between writes shows that the second write, though it asks for owner-only
    // rights again, keeps the rights of the file it replaces.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(writeFileAtomic(path, "two", nullptr, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // a replaced file keeps its rights
    EXPECT_EQ(zbtest::fileBytes(path), QByteArray("two"));
    EXPECT_EQ(entries(dir.file("a/b")), QStringList{"jobs.BSD"});
}

TEST(AtomicWrite, UnchangedSettingsAreNotWrittenAgain) {
    // On a full disk a store whose values the file already holds succeeds: nothing is written.
    zbtest::SmallFileSystem fs(64);
    REQUIRE_SMALL_FILE_SYSTEM(fs);
    const QString path = fs.path(QStringLiteral("Ayar.ini"));
    TZbStorage store;
    store.addValue(QStringLiteral("DIL"), QStringLiteral("turkish"));
    store.setFileName(path);
    store.SaveValues();
    const QByteArray before = zbtest::fileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    // The modification time proves the second save did not rewrite the file, even with identical
    // bytes.
    const QDateTime written = QFileInfo(path).lastModified();
    fs.fill();
    EXPECT_NO_THROW(store.SaveValues());
    EXPECT_EQ(zbtest::fileBytes(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    store.SetValue(QStringLiteral("DIL"), QStringLiteral("english"));
    EXPECT_THROW(store.SaveValues(), FileError); // a change on a full disk is reported
    EXPECT_EQ(zbtest::fileBytes(path), before);
}

TEST(AtomicWrite, LeftTemporariesOfItsOwnFilesGoOthersStay) {
    zbtest::TempProgramDir dir;
    for (const char *name : {"FileBackup.BSD", "FileBackup.BSD.zbtmp-a1B2c3", "FileBackup.BSD.zbtmp-abc",
                             "FileBackup.BSD.zbtmp-a1B2c3d", "Other.BSD.zbtmp-a1B2c3",
                             "Ayar.ini.zbtmp-XyZ123", "notes.zbtmp-a1B2c3"})
        dir.writeBytes(QString::fromLatin1(name), "x");
    // Only temporaries of the listed files with a six-character suffix after .zbtmp- go; the
    // three- and seven-character suffixes, another file's temporary and the unlisted name all
    // stay, giving two removals.
    EXPECT_EQ(removeAtomicTemporaries(dir.path(), {"FileBackup.BSD", "Ayar.ini"}), 2);
    EXPECT_EQ(entries(dir.path()),
              (QStringList{"FileBackup.BSD", "FileBackup.BSD.zbtmp-a1B2c3d", "FileBackup.BSD.zbtmp-abc",
                           "Other.BSD.zbtmp-a1B2c3", "notes.zbtmp-a1B2c3"}));
}
