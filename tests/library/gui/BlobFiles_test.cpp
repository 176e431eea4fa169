/*
 * Checks how files are stored in blob fields and read back, through a Firebird table and through
 * in-memory TDataSet tables. GDBAddEditFile reads a file into the current record or a new one,
 * filling DOSYAADI, BAGKODU, DOSYA_KAPASITE and ZIPLI_DOSYA beside the blob. GDBFileSaveAs and
 * GDBFileLoad decide through the blobIsCompressed rule whether to decompress. GDBFileLoad also
 * hands a copy to an opener callback and can store an edited copy back. The copies live in folders
 * below TempDizini(), and a folder left by a run that is no longer going is removed later.
 * Pictures are converted to JPEG on the way in and shown in a label or a modal window.
 */
#include "BlobFileWindows.h"
#include "BoundedCall.h"
#include "ModalDriver.h"
#include "ScriptedGenelContext.h"
#include "TempProgramDir.h"
#include "Transactions.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zb;
using zbtest::LibraryGuiDatabase;

namespace {

// A missing or unreadable file reads as empty bytes.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Text that compresses well and noise that does not.
QByteArray sampleBytes(int size, bool noise) {
    // A fixed seed gives the same noise on every run for a given size.
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator gen(42);
    // Either repeats the 22-character line, which compresses well, or takes random bytes, which
    // hardly compress.
    for (int i = 0; i < size; ++i)
        data[i] = noise ? char(gen.bounded(256)) : "Zembrako yedek satiri\n"[i % 22];
    return data;
}

// A memory table with the fields the routines fill.
struct FileTable {
    TDataSet t;
    // ZIPLI_DOSYA and OZELKODU are optional, so a test can leave them out and see how the
    // compression rule decides without them.
    explicit FileTable(bool withZipFlag = true, bool withSpecial = false) {
        t.addField(QStringLiteral("DOSYAADI"), FieldType::String, 100);
        t.addField(QStringLiteral("BAGKODU"), FieldType::String, 20);
        t.addField(QStringLiteral("DOSYA_KAPASITE"), FieldType::LargeInt);
        if (withZipFlag)
            t.addField(QStringLiteral("ZIPLI_DOSYA"), FieldType::SmallInt);
        if (withSpecial)
            t.addField(QStringLiteral("OZELKODU"), FieldType::String, 20);
        t.addField(QStringLiteral("DOSYA"), FieldType::Blob);
        t.open();
    }
    // Only the blob field is handed to the routines; they reach the other fields through its data
    // set.
    TField &blob() { return *t.fieldByName("DOSYA"); }
};

class BlobFilesDb : public LibraryGuiDatabase {};

} // namespace

TEST_F(BlobFilesDb, CompressedFileRoundTripThroughFirebird) {
    // The table uses the field names the routines look for.
    exec(QStringLiteral(
        "CREATE TABLE DOSYALAR (ID INTEGER NOT NULL PRIMARY KEY, DOSYAADI VARCHAR(100), "
        "BAGKODU VARCHAR(20), DOSYA_KAPASITE BIGINT, ZIPLI_DOSYA SMALLINT, DOSYA BLOB SUB_TYPE 0)"));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Rapor 2011.txt"));
    // About 200 KB of repeated text plus 3000 noise bytes, which compression must bring below a
    // quarter of the size.
    const QByteArray original = sampleBytes(200000, false) + sampleBytes(3000, true);
    writeAll(source, original);

    auto files =
        db->createQuery(QStringLiteral("SELECT ID, DOSYAADI, BAGKODU, DOSYA_KAPASITE, ZIPLI_DOSYA, DOSYA "
                                       "FROM DOSYALAR"));
    files->Open();
    files->fieldByName("ID")->setInKey(true);
    files->setCachedUpdates(true);
    // Each new record gets ID 1 from this hook, because GDBAddEditFile fills only the file fields.
    files->onNewRecord = [](TDataSet &ds) { ds.fieldByName("ID")->setAsInteger(1); };
    // The arguments ask for the code FIS-7, a new record, no size limit (0) and compression.
    ASSERT_TRUE(GDBAddEditFile(genel.context, source, QStringLiteral("FIS-7"), *files->fieldByName("DOSYA"),
                               true, 0, true));
    // Saves the cached record, with no scripts alongside.
    TrsCommitA(genel.context, *db, {files.get()}, {});

    // Reopened so the record is read back from the database.
    files->Open();
    ASSERT_EQ(files->recordCount(), 1);
    // Only the file name is stored, not the folder it came from.
    EXPECT_EQ(files->fieldByName("DOSYAADI")->asString(), "Rapor 2011.txt");
    EXPECT_EQ(files->fieldByName("BAGKODU")->asString(), "FIS-7");
    EXPECT_EQ(files->fieldByName("ZIPLI_DOSYA")->asInteger(), 1);
    const QByteArray stored = files->fieldByName("DOSYA")->asBytes();
    EXPECT_LT(stored.size(), original.size() / 4);
    // DOSYA_KAPASITE holds the stored, compressed size, not the size of the file.
    EXPECT_EQ(files->fieldByName("DOSYA_KAPASITE")->asLargeInt(), stored.size());
    EXPECT_EQ(zbDecompress(stored), original);

    const QString copy = dir.filePath(QStringLiteral("kopya.txt"));
    // The target already exists with other content and must be overwritten.
    writeAll(copy, "eski");
    // The blob is decompressed on the way out, because ZIPLI_DOSYA is 1.
    ASSERT_TRUE(
        GDBFileSaveAs(genel.cmp, QStringLiteral("Rapor 2011.txt"), *files->fieldByName("DOSYA"), copy));
    EXPECT_EQ(readAll(copy), original);
}

TEST(BlobFiles, SizeLimitAndCompressionFlags) {
    zbtest::TempProgramDir program;
    zbtest::ScriptedGenelContext genel;
    QTemporaryDir dir;
    const QString noise = dir.filePath(QStringLiteral("gurultu.bin"));
    writeAll(noise, sampleBytes(101 * 1024 + 500, true)); // does not compress: stays above 101 KB

    FileTable table;
    // 101 KB plus 500 bytes is 103,924 bytes, more than the 102,400 of a 100 KB limit, so the add
    // is refused with this message.
    genel.prompt->expect(QStringLiteral("Maksimum 100 KB boyutunda dosya ekleyebilirsiniz."));
    EXPECT_FALSE(GDBAddEditFile(genel.context, noise, {}, table.blob(), true, 100, true));
    EXPECT_EQ(table.t.recordCount(), 0);
    // A 102 KB limit is 104,448 bytes and admits the file. With compression off, the blob holds
    // the file's own bytes and ZIPLI_DOSYA is 0.
    EXPECT_TRUE(GDBAddEditFile(genel.context, noise, {}, table.blob(), true, 102, false));
    EXPECT_EQ(table.t.fieldByName("ZIPLI_DOSYA")->asInteger(), 0);
    EXPECT_EQ(table.blob().asBytes(), readAll(noise));
    // The limit holds for new records only.
    EXPECT_TRUE(GDBAddEditFile(genel.context, noise, {}, table.blob(), false, 1, true));
    // Editing replaces the current record's file instead of adding a record, and with compression
    // on ZIPLI_DOSYA becomes 1.
    EXPECT_EQ(table.t.recordCount(), 1);
    EXPECT_EQ(table.t.fieldByName("ZIPLI_DOSYA")->asInteger(), 1);
    EXPECT_TRUE(genel.prompt->allAnswered());

    // Which blobs count as compressed.
    const struct {
        bool zipField;
        bool specialField;
        int zip;
        const char *special;
        bool compressed;
    } cases[] = {{false, false, 0, "", true},         {true, false, 1, "", true},
                 {true, false, 0, "", false},         {true, true, 1, "UNZIPPED", false},
                 {false, true, 0, "UNZIPPED", false}, {true, true, 1, "X", true}};
    for (const auto &c : cases) {
        FileTable t(c.zipField, c.specialField);
        t.t.append();
        if (c.zipField)
            t.t.fieldByName("ZIPLI_DOSYA")->setAsInteger(c.zip);
        if (c.specialField)
            t.t.fieldByName("OZELKODU")->setAsString(QLatin1String(c.special));
        t.t.post();
        EXPECT_EQ(blobIsCompressed(t.t), c.compressed) << c.zipField << c.specialField << c.zip << c.special;
    }

    // Saving uses the same test as loading: a plain blob marked UNZIPPED is written as it is.
    FileTable marked(true, true);
    marked.t.append();
    marked.t.fieldByName("ZIPLI_DOSYA")->setAsInteger(1);
    marked.t.fieldByName("OZELKODU")->setAsString(QStringLiteral("UNZIPPED"));
    marked.blob().setAsBytes("plain bytes");
    marked.t.post();
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // UNZIPPED outweighs ZIPLI_DOSYA 1, so the bytes are written without decompressing.
    ASSERT_TRUE(GDBFileSaveAs(genel.cmp, QStringLiteral("a.txt"), marked.blob(), out));
    EXPECT_EQ(readAll(out), "plain bytes");
    // A blob marked compressed that is not cannot be read back, and the target is not touched.
    marked.t.edit();
    // With OZELKODU cleared, ZIPLI_DOSYA 1 makes the plain bytes count as compressed.
    marked.t.fieldByName("OZELKODU")->clear();
    marked.t.post();
    EXPECT_THROW(GDBFileSaveAs(genel.cmp, QStringLiteral("a.txt"), marked.blob(), out), BlobFileError);
    EXPECT_EQ(readAll(out), "plain bytes");
    // Cancelled picker: nothing written.
    EXPECT_FALSE(
        GDBFileSaveAs(genel.cmp, QStringLiteral("a.txt"), marked.blob(), {}, [](const QString &suffix) {
            EXPECT_EQ(suffix, "txt");
            return QString();
        }));
}

// A FIFO chosen as the file held the routine for good in its open. It is now refused at once as
// no regular file, and no record is added.
TEST(BlobFiles, AFifoChosenAsTheFileIsRefusedAndNeverWaitedFor) {
    zbtest::TempProgramDir program;
    zbtest::ScriptedGenelContext genel;
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("boru.txt"));
    // mkfifo creates a named pipe at the path, and opening it for reading waits for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    FileTable table;
    QString message;
    // The call must end within finishesInTimeHere's bound. The refusal comes as a BlobFileError
    // whose message holds the path.
    ASSERT_TRUE(zbtest::finishesInTimeHere(
        [&] {
            try {
                GDBAddEditFile(genel.context, fifo, {}, table.blob(), true, 0, true);
            } catch (const BlobFileError &e) {
                message = e.message();
            }
        },
        {fifo}));
    EXPECT_TRUE(message.contains(fifo)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Normal bir dosya değil"))) << message.toStdString();
    EXPECT_EQ(table.t.recordCount(), 0);
}

TEST(BlobFiles, OpenedFilesStayInAPrivateFolderAndComeBackWhenEdited) {
    zbtest::TempProgramDir program;
    zbtest::ScriptedGenelContext genel;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("not.txt"));
    writeAll(source, "ilk hali");
    FileTable table;
    ASSERT_TRUE(GDBAddEditFile(genel.context, source, {}, table.blob(), true, 0, true));

    // A stored name with folders is written under its base name, below a private folder.
    QString openedPath;
    QFileDevice::Permissions folderRights, fileRights;
    // The desktop's opener returns at once: the program reads the file later, so the copy must
    // still be there after the routine returned.
    const auto opener = [&](const QString &path, const QString &verb) {
        openedPath = path;
        EXPECT_EQ(verb, "edit");
        return true;
    };
    // The stored name tries to climb out with ../... The flag after the blob is false, so nothing
    // is stored back.
    const QByteArray loaded = GDBFileLoad(genel.cmp, QStringLiteral("../../kacak.txt"), nullptr, table.blob(),
                                          false, true, QStringLiteral("edit"), opener);
    // GDBFileLoad also returns the file's decompressed bytes.
    EXPECT_EQ(loaded, "ilk hali");
    QTest::qWait(1000); // the program starts a moment later
    EXPECT_EQ(readAll(openedPath), "ilk hali");
    folderRights = QFileInfo(QFileInfo(openedPath).path()).permissions();
    fileRights = QFileInfo(openedPath).permissions();
    EXPECT_TRUE(openedPath.startsWith(genel.cmp.TempDizini())) << openedPath.toStdString();
    EXPECT_EQ(QFileInfo(openedPath).fileName(), "kacak.txt");
    // The folder gives group and others no read right, and the file gives them neither read nor
    // write rights.
    EXPECT_FALSE(folderRights & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_FALSE(fileRights & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                               QFileDevice::WriteOther));
    // No kacak.txt appears in the parent of TempDizini(), so the ../.. in the name led nowhere.
    EXPECT_FALSE(
        QFileInfo::exists(QFileInfo(genel.cmp.TempDizini()).dir().filePath(QStringLiteral("kacak.txt"))));

    // Edited in its program: stored back when the user says the editing is done. A second open of
    // the same name does not meet the first copy.
    QString editedPath;
    // Answering yes when asked whether the editing is finished makes the routine store the edited
    // copy back.
    genel.prompt->expect(QStringLiteral("düzenlemeyi bitirdiğinizde"), IdYes);
    GDBFileLoad(genel.cmp, QStringLiteral("kacak.txt"), nullptr, table.blob(), true, true, {},
                [&](const QString &path, const QString &) {
                    editedPath = path;
                    writeAll(path, "duzenlendi"); // the user edits the file in its program
                    return true;
                });
    // Each open gets its own folder, so the edited copy is another file and the first copy keeps
    // its text.
    EXPECT_NE(editedPath, openedPath);
    // The edited bytes are stored back compressed.
    EXPECT_EQ(zbDecompress(table.blob().asBytes()), "duzenlendi");
    EXPECT_EQ(readAll(openedPath), "ilk hali");
    EXPECT_TRUE(genel.prompt->allAnswered());

    // A program that cannot be started is told, and nothing is stored back.
    genel.prompt->expect(QStringLiteral("açacak herhangi bir program"));
    // An opener that returns false leads to the message that no program can open the file.
    GDBFileLoad(genel.cmp, QStringLiteral("x.txt"), nullptr, table.blob(), true, true, {},
                [](const QString &, const QString &) { return false; });
    EXPECT_TRUE(genel.prompt->allAnswered());
    // The name .. has no file name to write under and is refused with BlobFileError.
    EXPECT_THROW(GDBFileLoad(genel.cmp, QStringLiteral(".."), nullptr, table.blob(), false, true, {},
                             [](const QString &, const QString &) { return true; }),
                 BlobFileError);
}

TEST(BlobFiles, OpenedCopiesLeftByAnEarlierRunGoAtTheNextRun) {
    zbtest::TempProgramDir program;
    zbtest::ScriptedGenelContext genel;
    FileTable table;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("a.txt"));
    writeAll(source, "veri");
    ASSERT_TRUE(GDBAddEditFile(genel.context, source, {}, table.blob(), true, 0, true));

    // A folder of a run that was killed (no living lock) and one of a run still going.
    const QDir temp(genel.cmp.TempDizini());
    // zbacik-eski is a folder with a file in a subfolder and no lock held in it.
    ASSERT_TRUE(temp.mkpath(QStringLiteral("zbacik-eski/abc")));
    writeAll(temp.filePath(QStringLiteral("zbacik-eski/abc/eski.txt")), "eski");
    ASSERT_TRUE(temp.mkpath(QStringLiteral("zbacik-calisan")));
    // A held QLockFile named .kilit marks zbacik-calisan as belonging to a run that is still
    // going.
    QLockFile running(temp.filePath(QStringLiteral("zbacik-calisan/.kilit")));
    ASSERT_TRUE(running.tryLock(0));
    QString opened;
    GDBFileLoad(genel.cmp, QStringLiteral("a.txt"), nullptr, table.blob(), false, true, {},
                [&](const QString &path, const QString &) {
                    opened = path;
                    return true;
                });
    EXPECT_EQ(readAll(opened), "veri");
    // By the time the copy is made, the folder without a held lock is gone with its contents,
    // while the locked one is kept.
    EXPECT_FALSE(temp.exists(QStringLiteral("zbacik-eski")));
    EXPECT_TRUE(temp.exists(QStringLiteral("zbacik-calisan")));
}

TEST(BlobFiles, PicturesConvertAndShow) {
    zbtest::TempProgramDir program;
    zbtest::ScriptedGenelContext genel;
    QTemporaryDir dir;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    const QString bmp = dir.filePath(QStringLiteral("Logo.BMP"));
    ASSERT_TRUE(image.save(bmp, "BMP"));
    // The extension test ignores case, and PNG files do not count as pictures here.
    EXPECT_TRUE(FileIsPicture(bmp));
    EXPECT_FALSE(FileIsPicture(QStringLiteral("a.png")));

    FileTable table;
    ASSERT_TRUE(GDBAddEditFile(genel.context, bmp, {}, table.blob(), true, 0, true));
    // The BMP is stored converted, under the same base name with a .jpg suffix.
    EXPECT_EQ(table.t.fieldByName("DOSYAADI")->asString(), "Logo.jpg");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Logo.BMP"})); // no copy left beside it
    QLabel label;
    // With a label given, the picture is shown in it at its own size of 40 by 30.
    GDBFileLoad(genel.cmp, QStringLiteral("Logo.jpg"), &label, table.blob(), false, false, {});
    ASSERT_FALSE(label.pixmap().isNull());
    EXPECT_EQ(label.pixmap().size(), QSize(40, 30));
    const QImage back = GraphicFromStream(zbDecompress(table.blob().asBytes()));
    EXPECT_EQ(back.size(), QSize(40, 30));
    // Bytes that are not a picture give a null image.
    EXPECT_TRUE(GraphicFromStream("not a picture").isNull());

    genel.prompt->expect(QStringLiteral("Resim dosyası bulunamadı."));
    QImage jpg;
    // A missing file is reported with this message and refused.
    EXPECT_FALSE(ConvertToJPG(genel.context, dir.filePath(QStringLiteral("yok.bmp")), jpg));
    genel.prompt->expect(QStringLiteral("Tanınmayan resim formatı."));
    const QString png = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(image.save(png, "PNG"));
    // The converter does not take PNG: it reports the format as unknown, refuses, and jpg stays
    // null.
    EXPECT_FALSE(ConvertToJPG(genel.context, png, jpg));
    EXPECT_TRUE(jpg.isNull());
    EXPECT_TRUE(genel.prompt->allAnswered());
}

TEST(BlobFiles, PictureWindowIsSizedCentredAndClosedByEsc) {
    zbtest::ScriptedGenelContext genel;
    zbtest::ModalWatchdog watchdog;
    QImage small(50, 40, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QSize shown;
    QString pictureName;
    // The callback runs on the picture dialog. It records the size and the label's name, then
    // closes the dialog with Esc so that FotoGoster returns.
    zbtest::onModal([&](QDialog *dialog) {
        shown = dialog->size();
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("Image")))
            pictureName = label->objectName();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    FotoGoster(genel.cmp, small);
    EXPECT_EQ(shown, QSize(300, 300)); // never smaller than 300 x 300
    // The picture is shown in a QLabel named Image.
    EXPECT_EQ(pictureName, "Image");
}
