#include "ProgramSettings.h"

#include "ZbStorage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace zb;
using namespace zb::backup;

namespace zb::backup {
// A language choice as a failed comparison shows it.
void PrintTo(const LanguageChoice &c, std::ostream *os) {
    *os << '{' << c.text.toStdString() << " -> " << c.value.toStdString() << '}';
}
} // namespace zb::backup

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The program's settings store as the main form sets it up, over a real "Ayar.ini".
struct Settings {
    QTemporaryDir dir;
    TZbStorage store;

    explicit Settings(const QByteArray &ini) {
        writeFile(dir.filePath("Ayar.ini"), ini);
        store.addValue(kLanguageSetting, QStringLiteral("turkish"));
        store.addValue(kDetailedPopupsSetting, QStringLiteral("true"));
        store.setFileName(dir.filePath("Ayar.ini"));
    }
};

} // namespace

TEST(ProgramSettings, BooleanSettingsReadTrueFalseAndNumbersAndNothingElse) {
    struct Case {
        QByteArray text;
        std::optional<bool> reads;
    };
    const QList<Case> cases{{"True", true},  {"FALSE", false}, {"true", true}, {"0", false},   {"2", true},
                            {"0,0", false},  {"1.5", true},    {"-1", true},   {" 0 ", false}, {"1,5", true},
                            {"1,000.5", {}}, {"evet", {}},     {"", {}}};
    for (const Case &c : cases)
        EXPECT_EQ(readBooleanSetting(QString::fromUtf8(c.text)), c.reads) << c.text.toStdString();
}

TEST(ProgramSettings, TheStoredLanguageAndPopupLayoutComeFromTheSettingsFile) {
    Settings s("[ZbStored]\r\nDIL=English\r\nSIMGE=False\r\n");
    EXPECT_EQ(languageSetting(s.store), QStringLiteral("English"));
    EXPECT_FALSE(detailedPopupsSetting(s.store, true));

    Settings unreadable("[ZbStored]\r\nSIMGE=belki\r\n");
    EXPECT_EQ(languageSetting(unreadable.store), QStringLiteral("turkish")); // the default stays
    // A layout nobody can read keeps what the caller runs with.
    EXPECT_TRUE(detailedPopupsSetting(unreadable.store, true));
    EXPECT_FALSE(detailedPopupsSetting(unreadable.store, false));

    Settings number("[ZbStored]\r\nSIMGE=0\r\n");
    EXPECT_FALSE(detailedPopupsSetting(number.store, true));
}

TEST(ProgramSettings, LanguageNamesAreTheFilesOfTheFolderCutAtTheFirstDot) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Language");
    ASSERT_TRUE(QDir().mkpath(folder + "/Alt.lng"));
    for (const char *name : {"English.lng", "deutsch.lng", "Français.v2.lng", "empty.lng", "EMPTY.txt",
                             ".gizli.lng", "uzantisiz"})
        writeFile(folder + "/" + QString::fromUtf8(name), "x=y\r\n");

    QStringList names = languageNames(folder);
    names.sort();
    // Hidden files and folders are not languages; a name without a dot gives an empty entry.
    EXPECT_EQ(names, (QStringList{"", "English", "Français", "deutsch"}));
    EXPECT_TRUE(languageNames(dir.filePath("Yok")).isEmpty());

    const QList<LanguageChoice> choices = languageChoices(folder, QStringLiteral("Türkçe"));
    EXPECT_EQ(choices, (QList<LanguageChoice>{{"", ""},
                                              {"deutsch", "deutsch"},
                                              {"English", "English"},
                                              {"Français", "Français"},
                                              {"Türkçe", "Türkçe"}}));
    EXPECT_EQ(languageChoiceIndex(choices, QStringLiteral("ENGLISH")), 2);
    EXPECT_EQ(languageChoiceIndex(choices, QStringLiteral("Deutsch")), 1);
    EXPECT_EQ(languageChoiceIndex(choices, QStringLiteral("türkçe")), 4);
    // A name no entry carries selects none; an empty setting names none.
    EXPECT_EQ(languageChoiceIndex(choices, QStringLiteral("turkish")), -1);
    EXPECT_EQ(languageChoiceIndex(choices, QString()), -1);
}

TEST(ProgramSettings, TheBuiltInEntryStoresTheBuiltInLanguageWhateverItReads) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Language");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + "/English.lng", "x=y\r\n");
    writeFile(folder + "/Turkish.lng", "x=y\r\n");
    // The built-in entry read in English: the file of the same name stays a choice of its own.
    const QList<LanguageChoice> choices = languageChoices(folder, QStringLiteral("Turkish"));
    EXPECT_EQ(choices, (QList<LanguageChoice>{
                           {"English", "English"}, {"Turkish", "Turkish"}, {"Turkish", kBuiltInLanguage}}));
    EXPECT_EQ(languageChoiceIndex(choices, kBuiltInLanguage), 2);
    EXPECT_EQ(kBuiltInLanguage, QStringLiteral("Türkçe"));
}
