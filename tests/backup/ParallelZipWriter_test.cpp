/*
 * Tests the archive writer end to end by building source trees on disk from seeded text and random
 * bytes, writing them with writeZipArchive, and reading the result back three ways: with libzip
 * through readArchive, with the Info-ZIP unzip program through run, and with the project's
 * restoreZip. Each test fills a Tree, whose list() hands entries to the writer in the order add()
 * saw them. Each test shapes its ZipWriteOptions through options(), so every archive uses
 * kBlock-sized blocks and stores names ending in .jpg uncompressed. Further tests exercise the
 * ZipCrypto cipher directly, passwords, zip64 records, unreadable sources, cancellation, worker
 * counts and checkZipArchive on damaged copies.
 */
#include "FileTreeHelpers.h"
#include "FolderBackup.h"
#include "ParallelZipWriter.h"
#include "ZipCrypto.h"
#include "ZipRestore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zip.h>

#include <atomic>

using namespace zb::backup;
using namespace zbtest;

namespace {

// 64 KiB; addMixedFiles sizes its block-edge files from this, and options() passes it as the
// writer's blockSize.
constexpr qsizetype kBlock = 64 * 1024; // small blocks, so that modest files cross several

// Builds compressible text of exactly size bytes from words picked out of the seven-entry table by
// a seeded generator, so a seed always gives the same bytes; truncate cuts the last word.
QByteArray textData(qsizetype size, quint32 seed) {
    static const char *words[] = {"yedek ", "dosya ", "klasör ", "muhasebe ", "fatura ", "\r\n", "tutar "};
    QRandomGenerator rng(seed);
    QByteArray out;
    while (out.size() < size)
        out += words[rng.bounded(7)];
    out.truncate(size);
    return out;
}

// Builds incompressible bytes from the low eight bits of each generated 32-bit value; the fixed
// seed makes every run produce the same data.
QByteArray randomData(qsizetype size, quint32 seed) {
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(rng.generate() & 0xff);
    return out;
}

// A source tree and the order its files go into the archive.
struct Tree {
    // Owns the temporary folder, so the source tree and every archive or extraction folder written
    // beside it go away with the Tree.
    QTemporaryDir tmp;
    QString src;
    // Entry names in the order add() got them; the tests expect the archive to keep this order.
    QStringList names;
    // Expected contents by name. As a QMap it iterates sorted by name, not in archive order, so it
    // serves only for lookups and totals.
    QMap<QString, QByteArray> files;

    // The sources sit in a subfolder, so archives and extraction targets made through path() stay
    // outside the tree being archived.
    Tree() { src = tmp.path() + QStringLiteral("/Kaynak"); }
    // Adding the same name twice would list it twice in names but keep only the later data in
    // files.
    void add(const QString &rel, const QByteArray &data) {
        writeFile(src + u'/' + rel, data);
        names << rel;
        files.insert(rel, data);
    }
    // The callback fills the disk path and archive name of entry i from names. It captures this,
    // so the Tree must outlive the write.
    ZipEntryList list() const {
        return {names.size(), [this](qsizetype i, QString &path, QString &name) {
                    name = names.at(i);
                    path = src + u'/' + name;
                }};
    }
    QString path(const QString &rel) const { return tmp.path() + u'/' + rel; }
};

// Every kind of entry the writer treats differently.
void addMixedFiles(Tree &t) {
    t.add(QStringLiteral("a.txt"), textData(5000, 1));
    // An empty file.
    t.add(QStringLiteral("bos.txt"), QByteArray());
    t.add(QStringLiteral("tek.bin"), QByteArray("x"));
    t.add(QStringLiteral("blok/tam.txt"), textData(kBlock, 2));           // exactly one block
    t.add(QStringLiteral("blok/tasan.txt"), textData(kBlock + 1, 3));     // one byte into a second
    t.add(QStringLiteral("blok/buyuk.txt"), textData(7 * kBlock / 2, 4)); // several primed blocks
    t.add(QStringLiteral("rastgele/kucuk.bin"), randomData(3000, 5));     // does not shrink: stored
    t.add(QStringLiteral("rastgele/buyuk.bin"), randomData(5 * kBlock + 17, 6));
    t.add(QStringLiteral("resim.jpg"), textData(20000, 7)); // packed format by name: stored anyway
    // A non-ASCII name inside a folder whose name is also non-ASCII.
    t.add(QStringLiteral("Türkçe/şçğüöıİ dosya.txt"), QStringLiteral("çalışma ğüz").toUtf8());
    t.add(QStringLiteral(".gizli"), "gizli");
}

// The password bytes, the worker count (four unless given), kBlock-sized blocks and a store-only
// rule for .jpg names.
ZipWriteOptions options(const QByteArray &password, int threads = 4) {
    ZipWriteOptions o;
    o.password = password;
    o.threads = threads;
    o.blockSize = kBlock;
    // The rule is given the path; resim.jpg holds compressible text, so only this rule makes it
    // stored.
    o.storeUncompressed = [](const QString &path) { return path.endsWith(QStringLiteral(".jpg")); };
    return o;
}

// Holds what libzip reports for one entry; method stays -1 and readOk stays false until they are
// read.
struct ReadEntry {
    QString name;
    QByteArray data;
    bool encrypted = false;
    bool readOk = false;
    zip_int32_t method = -1;
};

// The archive as libzip reads it, in its order.
QList<ReadEntry> readArchive(const QString &path, const QByteArray &password, QString *error = nullptr) {
    QList<ReadEntry> out;
    int err = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open, so a malformed archive
    // fails here instead of on a later read.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    // On failure the libzip error code goes into *error and the list comes back empty, which the
    // callers' size checks then catch.
    if (!za) {
        if (error)
            *error = QStringLiteral("zip_open %1").arg(err);
        return out;
    }
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        ReadEntry e;
        // ZIP_FL_ENC_RAW returns the stored name bytes without conversion, so comparing them, read
        // as UTF-8, with the tree's names also checks that the writer stored UTF-8.
        e.name = QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW));
        // Only traditional PKWARE encryption counts, so an unencrypted entry or one using another
        // scheme reads false.
        e.encrypted = st.encryption_method == ZIP_EM_TRAD_PKWARE;
        e.method = st.comp_method;
        // The open decrypts with the password. When it fails, readOk stays false and data stays
        // empty.
        if (zip_file_t *f = zip_fopen_index_encrypted(za, zip_uint64_t(i), 0, password.constData())) {
            QByteArray data(qsizetype(st.size), Qt::Uninitialized);
            const zip_int64_t got = zip_fread(f, data.data(), st.size);
            char extra;
            // The full recorded size must come back and one more read must return 0, so data
            // longer than the recorded size fails as well.
            e.readOk = got == zip_int64_t(st.size) && zip_fread(f, &extra, 1) == 0;
            e.data = data;
            zip_fclose(f);
        }
        out << e;
    }
    // zip_discard closes the archive without writing anything back.
    zip_discard(za);
    return out;
}

// Runs a program with no input and merged output. It returns the exit code, or -1 when the program
// runs past 300 seconds or does not exit normally.
int run(const QString &program, const QStringList &args, QByteArray *output = nullptr) {
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(300000))
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Records a fatal failure when the named program is not found on PATH.
void requireProgram(const char *name) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
        << name << " is not installed (scripts/setup.sh installs it)";
}

} // namespace

// Encrypts with one key set and decrypts with a fresh one made from the same password, so both the
// 12-byte header and the data must survive the round trip.
TEST(ZipCrypto, EncryptsAndDecryptsWithTheSameKeysAndTheCheckByte) {
    const QByteArray password = QByteArrayLiteral("\xfeifre");
    const QByteArray plain = textData(1000, 9);
    QByteArray data = plain;
    unsigned char header[12];
    const unsigned char random[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    ZipCryptoKeys enc(password.constData(), size_t(password.size()));
    // The header is the 11 given bytes followed by the check byte; encrypting it first advances
    // the keys to where a reader expects them before the data.
    enc.encryptHeader(header, random, 0xA5);
    enc.encrypt(reinterpret_cast<unsigned char *>(data.data()), size_t(data.size()));
    EXPECT_NE(data, plain);

    ZipCryptoKeys dec(password.constData(), size_t(password.size()));
    // Decrypting the header first puts dec in the key state enc had before the data.
    dec.decrypt(header, 12);
    EXPECT_EQ(header[11], 0xA5);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(header), 11),
              QByteArray(reinterpret_cast<const char *>(random), 11));
    // Split in two calls, as the blocks of a large entry are.
    dec.decrypt(reinterpret_cast<unsigned char *>(data.data()), 333);
    dec.decrypt(reinterpret_cast<unsigned char *>(data.data()) + 333, size_t(data.size() - 333));
    EXPECT_EQ(data, plain);
    // The check byte is the high byte of the 16-bit value: 0xBEEF gives 0xBE.
    EXPECT_EQ(zipCryptoCheckByte(0xBEEF), 0xBE);
}

// Runs once with one worker and once with four, and checks each archive through libzip, unzip and
// restoreZip.
TEST(ParallelZipWriter, EveryKindOfEntryRoundTripsInOrderWithLibzipUnzipAndTheRestore) {
    requireProgram("unzip");
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        Tree t;
        addMixedFiles(t);
        // A known modification time on one file, compared after unzip extracts it.
        setModified(t.src + QStringLiteral("/a.txt"), QDateTime(QDate(2009, 6, 1), QTime(10, 20, 30)));
        const QString archive = t.path(QStringLiteral("Kaynak.Zip"));
        qint64 lastDone = -1;
        ZipWriteOptions o = options("Gizli123", threads);
        // A nominal total; the test looks only at done, which must never fall and must end at the
        // sum of all file sizes.
        o.totalBytes = 1;
        o.progress = [&](qint64 done, qint64) {
            EXPECT_GE(done, lastDone);
            lastDone = done;
        };
        const ZipWriteResult r = writeZipArchive(archive, t.list(), o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(u'\n').toStdString();
        EXPECT_EQ(r.entries, t.names.size());
        EXPECT_EQ(r.archiveSize, QFileInfo(archive).size());
        qint64 total = 0;
        for (const QByteArray &d : std::as_const(t.files))
            total += d.size();
        EXPECT_EQ(r.bytesIn, total);
        EXPECT_EQ(lastDone, total);
        // QDir::Hidden also catches hidden temporaries, so only the finished archive may remain
        // beside the source.
        EXPECT_EQ(QDir(t.tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kaynak.Zip"});

        // libzip: the listing's order and names, every entry encrypted, the method per kind.
        const QList<ReadEntry> entries = readArchive(archive, "Gizli123");
        ASSERT_EQ(entries.size(), t.names.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const ReadEntry &e = entries[i];
            SCOPED_TRACE(e.name.toStdString());
            EXPECT_EQ(e.name, t.names[i]);
            EXPECT_TRUE(e.encrypted);
            EXPECT_TRUE(e.readOk);
            EXPECT_EQ(e.data, t.files.value(e.name));
            // Random data and a few bytes do not shrink; a packed format is stored by its name.
            const bool stored =
                e.name.contains(QStringLiteral("rastgele")) || e.name.endsWith(".jpg") || e.data.size() < 32;
            EXPECT_EQ(e.method, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE);
        }
        // Random data costs only the encryption header, not a failed deflate.
        EXPECT_LT(r.archiveSize, total);

        // Info-ZIP: tests clean with the password, extracts the same bytes and times, refuses a
        // wrong password and no password at all.
        EXPECT_EQ(run("unzip", {"-tqP", "Gizli123", archive}), 0);
        const QString out = t.path(QStringLiteral("unzip"));
        ASSERT_EQ(run("unzip", {"-qP", "Gizli123", archive, "-d", out}), 0);
        EXPECT_EQ(filesBelow(out), filesBelow(t.src));
        for (const QString &rel : t.names)
            EXPECT_EQ(readFile(out + u'/' + rel), t.files.value(rel)) << rel.toStdString();
        EXPECT_EQ(QFileInfo(out + QStringLiteral("/a.txt")).lastModified(),
                  QDateTime(QDate(2009, 6, 1), QTime(10, 20, 30)));
        EXPECT_NE(run("unzip", {"-tqP", "yanlis", archive}), 0);
        EXPECT_NE(run("unzip", {"-tq", archive}), 0);

        // The project's own restore.
        const QString restored = t.path(QStringLiteral("restore"));
        // The last field is false for no overwrite, since the restore folder does not exist yet.
        const FileRestoreResult rr = restoreZip({archive, restored, QStringLiteral("Gizli123"), false});
        EXPECT_TRUE(rr.ok());
        EXPECT_EQ(filesBelow(restored), filesBelow(t.src));
        for (const QString &rel : t.names)
            EXPECT_EQ(readFile(restored + u'/' + rel), t.files.value(rel)) << rel.toStdString();
    }
}

// A password with non-ASCII letters and the empty password, both turned into bytes by
// zipPasswordBytes, must open with libzip and with unzip.
TEST(ParallelZipWriter, PasswordsOfEveryKindIncludingEmpty) {
    requireProgram("unzip");
    for (const QString &password : {QStringLiteral("Şifre ğ"), QString()}) {
        SCOPED_TRACE(password.toStdString());
        Tree t;
        t.add(QStringLiteral("a.txt"), textData(3000, 11));
        const QString archive = t.path(QStringLiteral("x.Zip"));
        // The writer and libzip get the same bytes, so these checks hold whatever encoding
        // zipPasswordBytes picks.
        const QByteArray bytes = zipPasswordBytes(password);
        ASSERT_TRUE(writeZipArchive(archive, t.list(), options(bytes)).ok);
        const QList<ReadEntry> entries = readArchive(archive, bytes);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries[0].encrypted && entries[0].readOk);
        EXPECT_EQ(entries[0].data, t.files.value(QStringLiteral("a.txt")));
        // unzip takes the password's bytes as its command line gives them: the shell makes them
        // from octal escapes, since an argument of QProcess is always UTF-8.
        QString escaped;
        // Writes each byte as \0 plus three octal digits, so a byte 0xC5 becomes \0305; an empty
        // password gives an empty string.
        for (const char c : bytes)
            escaped += QStringLiteral("\\0%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.setProcessChannelMode(QProcess::MergedChannels);
        // Inside the shell, printf %b turns the escapes back into raw bytes. The script gets them
        // as $1 and the archive as $2, and the lone "sh" fills $0.
        p.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("unzip -tqP \"$(printf '%b' \"$1\")\" \"$2\""),
                 QStringLiteral("sh"), escaped, archive});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
}

// First forces zip64 fields on a two-entry archive, then writes 70000 entries, more than the 65535
// that the classic end record's count can hold.
TEST(ParallelZipWriter, Zip64RecordsAndMoreEntriesThanTheOldFormatHolds) {
    requireProgram("unzip");
    Tree t;
    t.add(QStringLiteral("a.txt"), textData(3 * kBlock, 12));
    t.add(QStringLiteral("b.bin"), randomData(1000, 13));

    // zip64 sizes on every entry and the zip64 end records.
    const QString forced = t.path(QStringLiteral("z64.Zip"));
    ZipWriteOptions o = options("pw");
    o.forceZip64 = true;
    ASSERT_TRUE(writeZipArchive(forced, t.list(), o).ok);
    EXPECT_EQ(run("unzip", {"-tqP", "pw", forced}), 0);
    const QList<ReadEntry> entries = readArchive(forced, "pw");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].readOk && entries[1].readOk);
    EXPECT_EQ(entries[0].data, t.files.value(QStringLiteral("a.txt")));
    QString why;
    // Given the expected entry count, checkZipArchive fills why when it fails.
    EXPECT_TRUE(checkZipArchive(forced, 2, &why)) << why.toStdString();

    // 70000 entries need the zip64 end records; the same small file under many names.
    const QString many = t.path(QStringLiteral("many.Zip"));
    const qsizetype count = 70000;
    // Every entry reads the same file. Names spread over folders of 1000 files each, so i = 69999
    // gives d69/f69999.bin, which the last check reads back.
    const ZipEntryList list{count, [&](qsizetype i, QString &path, QString &name) {
                                path = t.src + QStringLiteral("/b.bin");
                                name = QStringLiteral("d%1/f%2.bin").arg(i / 1000).arg(i);
                            }};
    const ZipWriteResult r = writeZipArchive(many, list, options("pw"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.entries, count);
    QByteArray output;
    // Only the last 500 bytes of unzip's output go into a failure message.
    EXPECT_EQ(run("unzip", {"-tqP", "pw", many}, &output), 0) << output.right(500).toStdString();
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(many).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(za, nullptr);
    EXPECT_EQ(zip_get_num_entries(za, 0), count);
    EXPECT_TRUE(checkZipArchive(many, count, &why)) << why.toStdString();
    EXPECT_STREQ(zip_get_name(za, count - 1, 0), "d69/f69999.bin");
    zip_discard(za);
}

// A missing name, a folder and a file cut while it is read must each be left out with a failure
// naming its path, in list order. The two good files must still be written and readable.
TEST(ParallelZipWriter, FilesThatCannotBePackedAreLeftOutAndReported) {
    requireProgram("unzip");
    Tree t;
    t.add(QStringLiteral("once.txt"), textData(2000, 21));
    t.add(QStringLiteral("kisalan.txt"), textData(40 * kBlock, 22)); // shrinks while it is read
    t.add(QStringLiteral("sonra.txt"), textData(2000, 23));
    QDir().mkpath(t.src + QStringLiteral("/klasor"));
    // Unlike t.names, this list puts the two bad names at positions 1 and 2, between the first
    // good file and the large one.
    QStringList names = t.names;
    names.insert(1, QStringLiteral("yok.txt")); // missing
    names.insert(2, QStringLiteral("klasor"));  // not a regular file
    const ZipEntryList list{names.size(), [&](qsizetype i, QString &path, QString &name) {
                                name = names.at(i);
                                path = t.src + u'/' + name;
                            }};
    ZipWriteOptions o = options("pw", 2);
    o.maxBytesInFlight = 2 * kBlock; // the file is cut while most of it is still to be read
    bool cut = false;
    int calls = 0;
    o.progress = [&](qint64, qint64) {
        // Call 1: "once.txt" is in; call 2: the first block of the large file is.
        if (++calls == 2)
            cut = QFile::resize(t.src + QStringLiteral("/kisalan.txt"), kBlock / 2);
    };
    const QString archive = t.path(QStringLiteral("x.Zip"));
    const ZipWriteResult r = writeZipArchive(archive, list, o);
    // Without the cut the rest would prove nothing, so the test stops here first.
    ASSERT_TRUE(cut);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Failures follow list order (missing, folder, then the cut file), each starting with the full
    // path and a colon.
    ASSERT_EQ(r.failures.size(), 3) << r.failures.join(u'\n').toStdString();
    EXPECT_TRUE(r.failures[0].startsWith(t.src + QStringLiteral("/yok.txt: ")));
    EXPECT_TRUE(r.failures[1].startsWith(t.src + QStringLiteral("/klasor: ")));
    EXPECT_TRUE(r.failures[2].startsWith(t.src + QStringLiteral("/kisalan.txt: ")));
    EXPECT_EQ(r.entries, 2);
    EXPECT_EQ(run("unzip", {"-tqP", "pw", archive}), 0);
    const QList<ReadEntry> entries = readArchive(archive, "pw");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, QStringLiteral("once.txt"));
    EXPECT_EQ(entries[1].name, QStringLiteral("sonra.txt"));
    EXPECT_TRUE(entries[0].readOk && entries[1].readOk);
    EXPECT_EQ(entries[1].data, t.files.value(QStringLiteral("sonra.txt")));
}

// A cancel partway must keep the earlier file at the archive's path byte for byte and leave
// nothing else. A target folder that does not exist must fail with an error naming the path.
TEST(ParallelZipWriter, CancelAndFailureLeaveNoArchiveAndKeepAnEarlierOne) {
    Tree t;
    t.add(QStringLiteral("a.txt"), textData(20 * kBlock, 31));
    t.add(QStringLiteral("b.txt"), textData(20 * kBlock, 32));
    const QString archive = t.path(QStringLiteral("x.Zip"));
    // Something already at the target path, which a failed write must not replace.
    writeFile(archive, "earlier archive");

    std::atomic_bool cancel{false};
    ZipWriteOptions o = options("pw");
    o.cancel = &cancel;
    // Cancels once more than three blocks are done, well before the 40 blocks of the two inputs.
    o.progress = [&](qint64 done, qint64) {
        if (done > 3 * kBlock)
            cancel = true;
    };
    const ZipWriteResult r = writeZipArchive(archive, t.list(), o);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(readFile(archive), QByteArray("earlier archive"));
    // Hidden files count too, so no partial or temporary archive may remain.
    EXPECT_EQ(QDir(t.tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.Zip"});

    // A folder that does not exist: a clear error, nothing made.
    const ZipWriteResult missing =
        writeZipArchive(t.path(QStringLiteral("yok/x.Zip")), t.list(), options("pw"));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.cancelled);
    EXPECT_TRUE(missing.error.startsWith(t.path(QStringLiteral("yok/x.Zip: "))))
        << missing.error.toStdString();
}

// Writes one tree with 1, 3 and 8 workers under two bounds. Every archive must hold the names and
// bytes in order, and each entry must use the method it got in the first archive.
TEST(ParallelZipWriter, SameContentWhateverTheNumberOfWorkersAndBounds) {
    Tree t;
    for (int i = 0; i < 60; ++i)
        t.add(QStringLiteral("d%1/f%2.txt").arg(i % 7).arg(i),
              i % 5 == 0 ? randomData(i * 997, quint32(i)) : textData(i * 3001, quint32(i)));
    t.add(QStringLiteral("son.txt"), textData(9 * kBlock + 5, 99));
    QList<ReadEntry> reference;
    for (const int threads : {1, 3, 8}) {
        // One bound is far below a block and the other is sixteen blocks, and the archive must
        // come out the same under both.
        for (const qsizetype bound : {qsizetype(1), 16 * kBlock}) {
            SCOPED_TRACE(QStringLiteral("%1 workers, %2 bytes").arg(threads).arg(bound).toStdString());
            ZipWriteOptions o = options("pw", threads);
            o.maxBytesInFlight = bound;
            o.maxEntriesInFlight = bound == 1 ? 1 : 0;
            const QString archive = t.path(QStringLiteral("x%1_%2.Zip").arg(threads).arg(bound));
            ASSERT_TRUE(writeZipArchive(archive, t.list(), o).ok);
            const QList<ReadEntry> entries = readArchive(archive, "pw");
            ASSERT_EQ(entries.size(), t.names.size());
            for (qsizetype i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(entries[i].name, t.names[i]);
                EXPECT_TRUE(entries[i].readOk);
                EXPECT_EQ(entries[i].data, t.files.value(t.names[i]));
                // The first archive written (one worker, bound 1) is the reference for each
                // entry's method.
                if (!reference.isEmpty()) {
                    EXPECT_EQ(entries[i].method, reference[i].method);
                }
            }
            if (reference.isEmpty())
                reference = entries;
        }
    }
}

// checkZipArchive must accept the writer's archive with the right count or none, reject a wrong
// count, and reject each damaged copy with a message starting with its path. An Info-ZIP archive
// must pass too.
TEST(ParallelZipWriter, TheCheckFindsDamageAndAcceptsOtherWritersArchives) {
    Tree t;
    addMixedFiles(t);
    const QString archive = t.path(QStringLiteral("x.Zip"));
    ASSERT_TRUE(writeZipArchive(archive, t.list(), options("pw")).ok);
    QString why;
    EXPECT_TRUE(checkZipArchive(archive, t.names.size(), &why)) << why.toStdString();
    // -1 asks for no particular entry count.
    EXPECT_TRUE(checkZipArchive(archive, -1, &why));
    EXPECT_FALSE(checkZipArchive(archive, t.names.size() + 1, &why));

    const QByteArray good = readFile(archive);
    // Finds the first central directory header by its signature. It must sit after offset 0,
    // because the local headers and data come first.
    const qsizetype central = good.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    struct Damage {
        const char *what;
        QByteArray bytes;
    };
    QByteArray badLocal = good;
    badLocal[0] = 'X'; // the first local header's signature
    QByteArray badCentral = good;
    // The file name starts at offset 46 of a central header. Flipping bit 0x20 changes a letter's
    // case, so "a.txt" becomes "A.txt" and no longer matches its local header.
    badCentral[central + 46] = char(badCentral[central + 46] ^ 0x20); // a name no longer matches
    QByteArray badOffset = good;
    // The four-byte local header offset starts at offset 42, lowest byte first. The first entry's
    // offset 0 becomes 0x7f, pointing into its data.
    badOffset[central + 42] = char(0x7f); // a local header that is not where the directory says
    // Dropping 10 bytes cuts into the end record. Cutting 100 bytes before the directory loses it
    // and part of the last entry's data.
    const Damage cases[] = {{"cut short", good.left(good.size() - 10)},
                            {"cut in the data", good.left(central - 100)},
                            {"local signature", badLocal},
                            {"name", badCentral},
                            {"offset", badOffset},
                            {"empty", QByteArray()}};
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.what);
        // Each case writes over the same file.
        const QString damaged = t.path(QStringLiteral("bad.Zip"));
        writeFile(damaged, d.bytes);
        EXPECT_FALSE(checkZipArchive(damaged, -1, &why));
        EXPECT_TRUE(why.startsWith(damaged + QStringLiteral(": "))) << why.toStdString();
    }
    EXPECT_FALSE(checkZipArchive(t.path(QStringLiteral("yok.Zip")), -1, &why));

    // An archive written by Info-ZIP passes too.
    requireProgram("zip");
    const QString infoZip = t.path(QStringLiteral("info.zip"));
    QProcess p;
    p.setWorkingDirectory(t.src);
    // Zips from inside the source folder, so stored names are relative, and -r adds entries for
    // the folders as well.
    p.start(QStringLiteral("zip"), {QStringLiteral("-qr"), infoZip, QStringLiteral(".")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The three folders are blok, rastgele and Türkçe, each stored by Info-ZIP as an entry of its
    // own.
    EXPECT_TRUE(checkZipArchive(infoZip, t.names.size() + 3, &why)) << why.toStdString(); // + 3 folders
}
