#include "MainForm.h"
#include "ProgramFixture.h"
#include "QtTranslation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace zb::backup;

namespace {
// A text of Qt's own file dialog, as the installed translations give it.
QString qtLookIn() {
    return QCoreApplication::translate("QFileDialog", "Look in:");
}
} // namespace

TEST(QtTranslation, LanguageSettingsNameTheirLanguage) {
    const struct {
        const char *dil;
        QLocale::Language language;
    } cases[] = {
        {"", QLocale::Turkish},
        {"turkish", QLocale::Turkish},
        {"Turkish", QLocale::Turkish},
        {"English", QLocale::English},
        {"german", QLocale::German},
        {"tr", QLocale::Turkish},
        {"de_DE", QLocale::German},
        {"Klingonca", QLocale::AnyLanguage},
        // The language's own name: what the entry of the built-in texts stores.
        {"Türkçe", QLocale::Turkish},
        {"TÜRKÇE", QLocale::Turkish},
        {"türkçe", QLocale::Turkish},
        {"Deutsch", QLocale::German},
    };
    for (const auto &c : cases)
        EXPECT_EQ(languageOfSetting(QString::fromUtf8(c.dil)), c.language) << c.dil;
}

TEST(QtTranslation, QtsOwnTextsFollowTheProgramsLanguage) {
    // The standard dialogs speak Turkish once Qt's Turkish translation is loaded. Qt's translations
    // are part of the program's setup: without them this fails.
    ASSERT_TRUE(loadQtTranslation(QStringLiteral("turkish")));
    EXPECT_NE(qtLookIn(), QStringLiteral("Look in:"));
    EXPECT_FALSE(qtLookIn().isEmpty());
    const QString turkish = qtLookIn();

    // English needs no translation; a language Qt does not have falls back to English.
    EXPECT_FALSE(loadQtTranslation(QStringLiteral("English")));
    EXPECT_EQ(qtLookIn(), QStringLiteral("Look in:"));
    ASSERT_TRUE(loadQtTranslation(QStringLiteral("turkish")));
    EXPECT_FALSE(loadQtTranslation(QStringLiteral("Klingonca")));
    EXPECT_EQ(qtLookIn(), QStringLiteral("Look in:"));

    // Another language replaces the one before.
    ASSERT_TRUE(loadQtTranslation(QStringLiteral("German")));
    EXPECT_NE(qtLookIn(), QStringLiteral("Look in:"));
    EXPECT_NE(qtLookIn(), turkish);
    loadQtTranslation(QStringLiteral("English"));
}

// The setting names the built-in Turkish either way: the default "turkish", or "Türkçe", which
// the settings panel stores for the entry of the built-in texts.
TEST(QtTranslation, TheProgramStartsWithQtInTurkishForEitherNameOfTheBuiltInTexts) {
    for (const char *dil : {"turkish", "Türkçe"}) {
        SCOPED_TRACE(dil);
        loadQtTranslation(QStringLiteral("English"));
        ASSERT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
        zbtest::ProgramFixture program;
        program.dir.writeBytes("Ayar.ini", QByteArray("\xEF\xBB\xBF[ZbStored]\r\nDIL=") + dil + "\r\n");
        program.start();
        EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Geri al"));
        EXPECT_EQ(QCoreApplication::translate("QKeySequenceEdit", "Press shortcut"),
                  QStringLiteral("Kısayola basın"));
        loadQtTranslation(QStringLiteral("English"));
    }
}

TEST(QtTranslation, TheProgramStartsWithQtInTurkishByDefault) {
    zbtest::ProgramFixture program; // no language set: the program's own, Turkish
    program.start();
    EXPECT_NE(qtLookIn(), QStringLiteral("Look in:"));
    loadQtTranslation(QStringLiteral("English"));
}
