/*
 * Checks TZbStorage, a list of named values with defaults kept in one section of an INI file. Each
 * test registers values with addValue, points the store at a file with setFileName (which reads
 * the section while the store is active), and then checks GetValue or the bytes SaveValues writes.
 * Those bytes are a byte-order mark, CR LF line ends and a blank line after each section. Other
 * sections survive a save, and file faults surface as FileError or as damage reports.
 */
#include "TempProgramDir.h"
#include "ZbStorage.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace zb;

namespace {
// The service's own store: DIL and SIMGE with their defaults.
void addServiceValues(TZbStorage &s) {
    s.addValue("DIL", "turkish");
    s.addValue("SIMGE", "true");
}
// The UTF-8 byte-order mark that every saved file starts with.
const QByteArray kBom("\xEF\xBB\xBF");
} // namespace

TEST(ZbStorage, NewFileHoldsExactlyTheDefaults) {
    zbtest::TempProgramDir dir;
    TZbStorage s;
    addServiceValues(s);
    s.setFileName(dir.file("Ayar.ini"));
    s.SaveValues();
    // With no file there before, the save writes only the section, holding the registered
    // defaults.
    EXPECT_EQ(dir.readBytes("Ayar.ini"), kBom + "[ZbStored]\r\nDIL=turkish\r\nSIMGE=true\r\n\r\n");
}

TEST(ZbStorage, KeepsOtherSectionsAndReadsValuesBack) {
    zbtest::TempProgramDir dir;
    // The section name differs in case, DIL has spaces around its value and SIMGE has an empty
    // one.
    dir.writeBytes("Ayar.ini", "[Other]\r\nKey = Değer \r\n[zbstored]\r\nDIL=  English  \r\nSIMGE=\r\n");
    TZbStorage s;
    addServiceValues(s);
    s.setFileName(dir.file("Ayar.ini"));
    EXPECT_EQ(s.GetValue("dil").toString(), QStringLiteral("English")); // trimmed, found case-blind
    EXPECT_EQ(s.GetValue("SIMGE").toString(), QString());               // present but empty
    s.SetValue("SIMGE", "false");
    s.SaveValues();
    // The other section comes back with its key and value trimmed, and the store's section keeps
    // the file's own spelling.
    EXPECT_EQ(dir.readBytes("Ayar.ini"),
              kBom + "[Other]\r\nKey=Değer\r\n\r\n[zbstored]\r\nDIL=English\r\nSIMGE=false\r\n\r\n");
}

TEST(ZbStorage, NamesMatchCaseBlindAlsoUnderATurkishLocale) {
    const QLocale previous;
    // Under this locale upper-casing i gives İ, yet dil must still find DIL, while dıl with a
    // dotless ı finds nothing.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TZbStorage s;
    addServiceValues(s);
    s.addValue("ŞİFRE", "x");
    struct Case {
        const char *name;
        int index;
    } cases[] = {{"dil", 0}, {"Dil", 0}, {"DIL", 0}, {"simge", 1}, {"şİfre", 2}, {"dıl", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.IndexOf(QString::fromUtf8(c.name)), c.index);
    }
    s.SetValue("dil", "english"); // changes DIL, adds nothing
    EXPECT_EQ(s.StoredValues().size(), 3);
    EXPECT_EQ(s.GetValue("DIL").toString(), QStringLiteral("english"));
    // The default locale is global, so the earlier one is put back for the tests that follow.
    QLocale::setDefault(previous);
}

TEST(ZbStorage, FileWithoutSectionKeepsDefaultsAndGainsIt) {
    zbtest::TempProgramDir dir;
    // The file lacks the store's section, so the defaults stay and the save appends the section
    // after the existing one.
    dir.writeBytes("Ayar.ini", "[X]\r\nA=1\r\n");
    TZbStorage s;
    addServiceValues(s);
    s.setFileName(dir.file("Ayar.ini"));
    EXPECT_EQ(s.GetValue("DIL").toString(), QStringLiteral("turkish"));
    s.SaveValues();
    EXPECT_EQ(dir.readBytes("Ayar.ini"),
              kBom + "[X]\r\nA=1\r\n\r\n[ZbStored]\r\nDIL=turkish\r\nSIMGE=true\r\n\r\n");
}

TEST(ZbStorage, EncodedValueIsComplementedInItemAndFile) {
    zbtest::TempProgramDir dir;
    TZbStorage s;
    // The third argument marks PAROLA as encoded: the item holds EnDeCrypt of the text, GetValue
    // decodes it, and the saved bytes never hold the plain value.
    s.addValue("PAROLA", "", true);
    s.setFileName(dir.file("Ayar.ini"));
    s.SetValue("parola", "gizli");
    EXPECT_EQ(s.StoredValues()[0].Value, TStoredValue::EnDeCrypt("gizli"));
    EXPECT_NE(s.StoredValues()[0].Value, QStringLiteral("gizli"));
    EXPECT_EQ(s.GetValue("PAROLA").toString(), QStringLiteral("gizli"));
    s.SaveValues();
    EXPECT_FALSE(dir.readBytes("Ayar.ini").contains("gizli"));

    // A fresh store reading the same file decodes the value again, and EnDeCrypt applied twice
    // gives back its input, non-ASCII letters included.
    TZbStorage again;
    again.addValue("PAROLA", "", true);
    again.setFileName(dir.file("Ayar.ini"));
    EXPECT_EQ(again.GetValue("PAROLA").toString(), QStringLiteral("gizli"));
    EXPECT_EQ(TStoredValue::EnDeCrypt(TStoredValue::EnDeCrypt("aĞ€")), QStringLiteral("aĞ€"));
}

TEST(ZbStorage, ActiveAndFileNameRules) {
    zbtest::TempProgramDir dir;
    dir.writeBytes("Ayar.ini", "[ZbStored]\r\nDIL=English\r\n");
    TZbStorage s;
    addServiceValues(s);
    // While inactive, setFileName reads nothing and SaveValues writes nothing; setting the flag
    // later reads the file at that point.
    s.setActive(false);
    s.setFileName(dir.file("Ayar.ini")); // inactive: nothing read
    EXPECT_EQ(s.GetValue("DIL").toString(), QStringLiteral("turkish"));
    s.SaveValues(); // inactive: nothing written
    EXPECT_EQ(dir.readBytes("Ayar.ini"), QByteArray("[ZbStored]\r\nDIL=English\r\n"));
    s.setActive(true); // reads now
    EXPECT_EQ(s.GetValue("DIL").toString(), QStringLiteral("English"));

    s.SetValue("DIL", "German");
    // Setting the same file name again does not reload it, so the unsaved German survives.
    s.setFileName(dir.file("Ayar.ini")); // same name: nothing re-read
    EXPECT_EQ(s.GetValue("DIL").toString(), QStringLiteral("German"));

    // An unknown name reads as empty; SetValue on one adds an item shown by its name, and an
    // unnamed item shows Item followed by the given number.
    EXPECT_EQ(s.GetValue("YOK").toString(), QString());
    s.SetValue("YENI", 5);
    EXPECT_EQ(s.GetValue("yeni").toString(), QStringLiteral("5"));
    EXPECT_EQ(s.StoredValues().last().GetDisplayName(9), QStringLiteral("YENI"));
    EXPECT_EQ(TStoredValue().GetDisplayName(3), QStringLiteral("Item 3"));
}

TEST(ZbStorage, UnwritableFileIsReportedAndLeftWhole) {
    zbtest::TempProgramDir dir;
    // A folder stands where the file should be, so both the read and the save throw FileError and
    // leave the folder's content alone.
    dir.writeBytes("Ayar.ini/placeholder", "x"); // a folder where the file should be
    TZbStorage s;
    addServiceValues(s);
    EXPECT_THROW(s.setFileName(dir.file("Ayar.ini")), FileError);
    EXPECT_THROW(s.SaveValues(), FileError);
    EXPECT_EQ(dir.readBytes("Ayar.ini/placeholder"), QByteArray("x"));
}

// A damaged file gives what can be read of it and says where it is damaged; a save (the user's
// store of the settings) writes a clean file that keeps the other sections.
TEST(ZbStorage, ADamagedFileIsReadAsFarAsItCanBeAndReported) {
    zbtest::TempProgramDir dir;
    // A stray control character follows the section header on the first line, and the values after
    // it still read.
    const QByteArray damaged =
        kBom + "[ZbStored]\x01\r\nDIL=English\r\nSIMGE=false\r\n\r\n[Başka]\r\nX=1\r\n";
    dir.writeBytes("Ayar.ini", damaged);
    TZbStorage s;
    addServiceValues(s);
    s.setFileName(dir.file("Ayar.ini"));
    EXPECT_EQ(s.GetValue("DIL").toString(), QStringLiteral("English"));
    EXPECT_EQ(s.GetValue("SIMGE").toString(), QStringLiteral("false"));
    EXPECT_EQ(s.FileDamage(), (std::vector<IniFile::DamagedLine>{{1, IniFile::Damage::StrayCharacters}}));
    // RestoreValues reads the file again without writing it, so the damage is still reported and
    // the bytes stay unchanged.
    s.RestoreValues();
    EXPECT_EQ(s.FileDamage().size(), 1u);
    EXPECT_EQ(dir.readBytes("Ayar.ini"), damaged);

    s.SetValue("DIL", "German");
    // A save rewrites the whole file cleanly and keeps the other section, which clears the damage
    // list; it stays empty after the next read.
    s.SaveValues();
    EXPECT_TRUE(s.FileDamage().empty());
    EXPECT_EQ(dir.readBytes("Ayar.ini"),
              kBom + "[ZbStored]\r\nDIL=German\r\nSIMGE=false\r\n\r\n[Başka]\r\nX=1\r\n\r\n");
    s.RestoreValues();
    EXPECT_TRUE(s.FileDamage().empty());
}
