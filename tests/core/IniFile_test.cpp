/*
 * Tests the text-file helpers and the INI reader and writer. The helpers decode by byte-order mark
 * or a chosen fallback, encode to windows-1254 or to UTF-8 with a mark, split lines on any line
 * end, and write files atomically. The IniFile cases cover lenient parsing with case folding over
 * A to Z only, CRLF output, and the list helpers. They also cover how the kind of object under a
 * path decides whether a load succeeds, and how damage in a UTF-8 settings file is listed line by
 * line. Tests that need files build their own zbtest::TempProgramDir, so no test depends on
 * another's files.
 */
#include "BoundedCall.h"
#include "IniFile.h"
#include "TempProgramDir.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>

#include <sys/stat.h>
#include <unistd.h>

using namespace zb;

namespace zb {
// "line 3: 2" in a failure's message.
void PrintTo(const IniFile::DamagedLine &d, std::ostream *out) {
    *out << "line " << d.line << ": " << int(d.damage);
}
} // namespace zb

TEST(TextFile, DecodesByByteOrderMarkElseFallback) {
    const QString turkish = QStringLiteral("Şahin İğde çöp");
    QStringEncoder ansi("windows-1254");
    QStringEncoder u16le(QStringEncoder::Utf16LE);
    QStringEncoder u16be(QStringEncoder::Utf16BE);
    // Without a mark, the fallback chooses the decoding, here windows-1254. The three marked
    // inputs that follow decode correctly even though the fallback is still Ansi, so a mark
    // overrides it.
    EXPECT_EQ(decodeText(ansi(turkish), TextFallback::Ansi), turkish);
    EXPECT_EQ(decodeText(encodeUtf8Bom(turkish), TextFallback::Ansi), turkish);
    EXPECT_EQ(decodeText(QByteArray("\xFF\xFE") + QByteArray(u16le(turkish)), TextFallback::Ansi), turkish);
    EXPECT_EQ(decodeText(QByteArray("\xFE\xFF") + QByteArray(u16be(turkish)), TextFallback::Ansi), turkish);
    // Unmarked UTF-8 is decoded here because the fallback names Utf8.
    EXPECT_EQ(decodeText(turkish.toUtf8(), TextFallback::Utf8), turkish);
}

TEST(TextFile, WritesTurkishCodePageOnlyWhenEverythingFits) {
    const QString fits = QStringLiteral("Yedek Ğ ş");
    // Every character of this text exists in windows-1254, so it is written in that code page with
    // no UTF-8 mark.
    EXPECT_FALSE(encodeAnsiOrUtf8Bom(fits).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(decodeText(encodeAnsiOrUtf8Bom(fits), TextFallback::Ansi), fits);
    const QString greek = QStringLiteral("Yedek αβγ €");
    const QByteArray bytes = encodeAnsiOrUtf8Bom(greek);
    // The Greek letters have no place in windows-1254, so the whole text is written as UTF-8
    // behind a mark rather than lose characters.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(decodeText(bytes, TextFallback::Ansi), greek);
}

TEST(TextFile, SplitsEveryKindOfLineEnd) {
    // "\r\n" counts as one line end, and a lone "\r" or "\n" as one each, giving four lines.
    EXPECT_EQ(splitLines(QStringLiteral("a\r\nb\rc\nd")), (QStringList{"a", "b", "c", "d"}));
    // A final line end adds no empty last line, but an empty line between two ends is kept: a, "",
    // b.
    EXPECT_EQ(splitLines(QStringLiteral("a\r\n\r\nb\r\n")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(splitLines(QString()).isEmpty());
    // Every line, the last one included, ends in CRLF.
    EXPECT_EQ(joinLinesCrLf({"a", "b"}), QStringLiteral("a\r\nb\r\n"));
}

TEST(TextFile, AtomicWriteKeepsTheOldFileWhenItFails) {
    zbtest::TempProgramDir dir;
    const QString path = dir.file(QStringLiteral("sub/x.txt"));
    ASSERT_TRUE(writeFileAtomic(path, "first"));
    EXPECT_EQ(dir.readBytes(QStringLiteral("sub/x.txt")), QByteArray("first"));
    ASSERT_TRUE(writeFileAtomic(path, "second"));
    EXPECT_EQ(dir.readBytes(QStringLiteral("sub/x.txt")), QByteArray("second"));
    // Removing write permission from "sub" makes the third write fail. The check is skipped for
    // root, whose writes ignore permission bits.
    if (::geteuid() != 0) { // root may write anywhere
        QFile::setPermissions(dir.file(QStringLiteral("sub")), QFile::ReadOwner | QFile::ExeOwner);
        QString error;
        EXPECT_FALSE(writeFileAtomic(path, "third", &error));
        EXPECT_FALSE(error.isEmpty());
        // Write permission is restored before the old file is read back.
        QFile::setPermissions(dir.file(QStringLiteral("sub")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The failed write left the previous content in place, with nothing partial replacing it.
        EXPECT_EQ(dir.readBytes(QStringLiteral("sub/x.txt")), QByteArray("second"));
    }
    // A path whose folder is a file cannot be written, and says so.
    QString error;
    EXPECT_FALSE(writeFileAtomic(dir.file(QStringLiteral("sub/x.txt/y")), "z", &error));
}

TEST(IniFile, ReadsLenientlyAndWritesThePlatformLayout) {
    IniFile ini;
    // Spaces around headers, keys and values are trimmed, and ";" comments, blank lines and lines
    // without "=" are skipped. A line splits at its first "=", so "B=x=y" holds "x=y".
    ini.setText(QStringLiteral(
        "; comment\r\n  [Bir]  \r\n a = 1 \r\nB=x=y\r\n\r\nnoequals\r\n[iki]\nc=\n[BIR]\nd=4\n"));
    // "[BIR]" matches "Bir" case-blind, so its "d=4" joins the first section, no third section is
    // listed, and the first spelling is kept.
    EXPECT_EQ(ini.sections(), (QStringList{"Bir", "iki"}));
    EXPECT_EQ(ini.readString("bir", "A"), QStringLiteral("1"));
    EXPECT_EQ(ini.readString("Bir", "b"), QStringLiteral("x=y"));
    EXPECT_EQ(ini.readString("Bir", "d"), QStringLiteral("4"));
    EXPECT_TRUE(ini.valueExists("iki", "c"));
    // A key that is present with an empty value returns the empty string, not the default; only
    // the missing "zz" gets "def".
    EXPECT_EQ(ini.readString("iki", "c", "def"), QString());
    EXPECT_EQ(ini.readString("iki", "zz", "def"), QStringLiteral("def"));

    IniFile out;
    out.writeString("S", "K1", "v1");
    out.writeString("S", "K2", "");
    out.writeString("T", "K", "w");
    out.writeString("s", "k1", "v3");
    // "s"/"k1" finds "S"/"K1" and replaces the value in place, keeping the first spelling.
    // Sections come out in creation order, each followed by a blank line.
    EXPECT_EQ(out.text(), QStringLiteral("[S]\r\nK1=v3\r\nK2=\r\n\r\n[T]\r\nK=w\r\n\r\n"));
    // Erasing and deleting also match case-blind, so "t" removes "[T]".
    out.eraseSection("t");
    out.deleteKey("S", "K2");
    EXPECT_EQ(out.text(), QStringLiteral("[S]\r\nK1=v3\r\n\r\n"));
}

TEST(IniFile, CaseBlindOnlyOverAtoZ) {
    IniFile ini;
    // "İL" and "il" are two separate keys, because "İ" lies outside A to Z and is not folded.
    ini.setText(QStringLiteral("[S]\nİL=1\nil=2\n"));
    EXPECT_EQ(ini.readString("S", "İL"), QStringLiteral("1"));
    // "IL" and "iL" fold to "il", so they reach the second key, never "İL".
    EXPECT_EQ(ini.readString("S", "IL"), QStringLiteral("2"));
    EXPECT_EQ(ini.readString("S", "iL"), QStringLiteral("2"));
}

TEST(IniFile, ListValues) {
    const QStringList lines{"A=1", "b=x=y", "c"};
    // Names are looked up case-blind, and the value is everything after the first "=".
    EXPECT_EQ(listValue(lines, "a"), QStringLiteral("1"));
    EXPECT_EQ(listValue(lines, "B"), QStringLiteral("x=y"));
    // A line with no "=" gives an empty value.
    EXPECT_EQ(listValue(lines, "c"), QString());
    EXPECT_EQ(listName("x=y"), QStringLiteral("x"));
}

// What lies under a settings file's name decides how it reads: nothing there (or nothing possible
// there) is an empty file; a FIFO, a folder or a symbolic-link loop is an error, reported at once
// and never waited for.
TEST(IniFile, OnlyAFileThatIsNotThereReadsEmptyAndNothingIsWaitedFor) {
    zbtest::TempProgramDir dir;
    // "Dosya" is a plain file, so "Dosya/Ayar.ini" names a path under a file, where nothing can
    // exist.
    dir.writeBytes("Dosya", "x");
    dir.writeBytes("Klasor/x", "x");
    // A FIFO can block an ordinary open until a writer appears; finishesInTime turns such a wait
    // into a failure.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("Fifo.ini")).constData(), 0600), 0);
    // The link points at itself, so opening it ends in a symbolic-link loop error.
    ASSERT_EQ(::symlink("Dongu.ini", QFile::encodeName(dir.file("Dongu.ini")).constData()), 0);
    // absent: nothing is there at all; the folder being a file is not "absent" for a caller that
    // must say why a file it looks for cannot be there (a job table), but a settings file reads
    // empty and its save reports it.
    const struct {
        const char *name;
        bool loads;
        bool absent;
    } cases[] = {{"Yok.ini", true, true},
                 {"Dosya/Ayar.ini", true, false},
                 {"Fifo.ini", false, false},
                 {"Klasor", false, false},
                 {"Dongu.ini", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name));
        bool loaded = false;
        QString error;
        ASSERT_TRUE(zbtest::finishesInTime(
            [&] {
                IniFile ini(path);
                loaded = ini.load(&error);
            },
            {dir.file("Fifo.ini")}));
        // Loading succeeds exactly where the case says it should, with an error message on every
        // failure and none on success.
        EXPECT_EQ(loaded, c.loads) << error.toStdString();
        EXPECT_EQ(error.isEmpty(), c.loads);
        QString text;
        EXPECT_TRUE(zbtest::finishesInTime([&] { readTextFile(path, TextFallback::Ansi, &text); },
                                           {dir.file("Fifo.ini")}));
        // Only the truly absent name gives an empty reason. The path under a file gets a reason
        // even though it loads as empty.
        EXPECT_EQ(unreadableFileReason(path).isEmpty(), c.absent);
        EXPECT_EQ(pathIsAbsent(path), c.absent);
    }
}

// A damaged settings file is read as far as it can be, and each damage is named with its line.
TEST(IniFile, ADamagedFileIsReadAsFarAsItCanBeAndItsDamageIsListed) {
    using D = IniFile::Damage;
    // The UTF-8 byte-order mark.
    const QByteArray bom("\xEF\xBB\xBF");
    // Two sections follow the header in every case, and values are read from both, so no damage
    // stops the read.
    const QByteArray rest("DIL=English\r\nSIMGE=false\r\n\r\n[Diğer]\r\nX=1\r\n");
    const struct {
        const char *what;
        QByteArray bytes;
        std::vector<IniFile::DamagedLine> damage;
    } cases[] = {
        {"clean", bom + "[ZbStored]\r\n" + rest, {}},
        {"clean, without a byte-order mark", "[ZbStored]\r\n" + rest, {}},
        {"a control byte after the header", bom + "[ZbStored]\x01\r\n" + rest, {{1, D::StrayCharacters}}},
        {"a byte that is no UTF-8 after the header",
         bom + "[ZbStored]\xFF\r\n" + rest,
         {{1, D::StrayCharacters}}},
        {"a letter after the header", bom + "[ZbStored]x\r\n" + rest, {{1, D::TextAfterHeader}}},
        {"a byte that is no UTF-8 before the header",
         bom + "\xFE[ZbStored]\r\n" + rest,
         {{1, D::StrayCharacters}}},
        {"a doubled byte-order mark", bom + bom + "[ZbStored]\r\n" + rest, {{1, D::RepeatedByteOrderMark}}},
        {"a tripled byte-order mark",
         bom + bom + bom + "[ZbStored]\r\n" + rest,
         {{1, D::RepeatedByteOrderMark}}},
        {"a 70 KB line",
         bom + "[ZbStored]\r\nY=" + QByteArray(70000, 'a') + "\r\n" + rest,
         {{2, D::LongLine}}},
        {"zero bytes inside a line",
         bom + "[ZbStored]\r\nY=a" + QByteArray(3, '\0') + "b\r\n" + rest,
         {{2, D::NotText}}},
        {"a line before the first header", bom + "YOK=1\r\n[ZbStored]\r\n" + rest, {{1, D::OutsideSection}}},
        {"a header without its bracket",
         bom + "[ZbStored]\r\n" + rest + "[Son\r\nZ=1\r\n",
         {{7, D::DamagedHeader}}},
    };
    zbtest::TempProgramDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dir.writeBytes("Ayar.ini", c.bytes);
        IniFile ini(dir.file("Ayar.ini"), IniFile::Encoding::Utf8Bom);
        ASSERT_TRUE(ini.load());
        EXPECT_EQ(ini.readString("ZbStored", "DIL"), QStringLiteral("English"));
        EXPECT_EQ(ini.readString("ZbStored", "SIMGE"), QStringLiteral("false"));
        EXPECT_EQ(ini.readString("Diğer", "X"), QStringLiteral("1"));
        // Order, kinds and line numbers must all match. A tripled mark gives a single
        // RepeatedByteOrderMark entry, as a doubled one does.
        EXPECT_EQ(ini.damage(), c.damage);
        EXPECT_EQ(dir.readBytes("Ayar.ini"), c.bytes); // reading writes nothing
    }
}
