/*
 * Checks the panel that picks the interface language and the SIMGE check box, and what its
 * "Uygula" button writes to Ayar.ini. Each case writes language files and Ayar.ini into a
 * temporary program folder before start(), then hosts the panel on a hidden page. It then either
 * calls fill() to inspect the combo and box, or calls showDialog() after onModal has queued a
 * callback that edits the controls and clicks Uygula, presses Esc or rejects. Afterwards the file
 * is read back. The global AyrintiliBilgi is shared by all tests, so tests that change it set it
 * back at the end.
 */
#include "FormHeader.h"
#include "Globals.h"
#include "MainForm.h"
#include "ModalDriver.h"
#include "PopupFrame.h"
#include "ProgramFixture.h"
#include "ProgramSettings.h"
#include "QtTranslation.h"
#include "ScriptedPrompt.h"
#include "SettingsPanel.h"
#include "SkinManager.h"
#include "TempProgramDir.h"
#include "WidgetProbes.h"
#include "ZbGenel.h"
#include "ZbStorage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace zb;
using zbtest::comboItems;
using zbtest::ModalWatchdog;
using zbtest::onModal;

namespace {

// Prefix put before "[ZbStored]" in every settings file the tests write; after Uygula, the test
// below also expects the written file to start with it.
const QByteArray kBom("\xEF\xBB\xBF");

// A main form over a temporary program folder, with scripted messages and a registry of its own.
struct Started : zbtest::ProgramFixture {
    // Writes Ayar.ini with CRLF lines; for example settings("English", "True") gives the prefix,
    // then "[ZbStored]", "DIL=English" and "SIMGE=True". It only has an effect when called before
    // start(), which reads the file.
    void settings(const QByteArray &dil, const QByteArray &simge) {
        dir.writeBytes("Ayar.ini", kBom + "[ZbStored]\r\nDIL=" + dil + "\r\nSIMGE=" + simge + "\r\n");
    }
};

// The panel on a page of a window that is never shown, as the management window keeps it.
struct Hosted {
    // Owns the page, which in turn owns the panel, so destroying the window frees both. Each test
    // declares Hosted after its Started, so it is destroyed before the form whose services the
    // panel holds.
    QWidget window;
    QWidget *page = new QWidget(&window);
    TSettingsPanel *panel;
    explicit Hosted(TAnaFormF *form) : panel(new TSettingsPanel(form->services(), page)) { page->hide(); }
};

} // namespace

// The expected lists show the rules: an entry is the file name up to its first dot, and duplicates
// are kept ("Fr" twice). A name without extension gives an empty entry. EMPTY.lng, other
// extensions and files in sub-folders give nothing. The built-in "Türkçe" entry is always present,
// and the list is sorted.
TEST(SettingsPanel, TheLanguageComboListsTheLanguageFilesAndTurkishSorted) {
    struct Case {
        QStringList files; // below the program folder
        QStringList expected;
    };
    const QList<Case> cases{
        {{"Language/English.lng", "Language/Deutsch.lng", "Language/EMPTY.lng"},
         {"Deutsch", "English", "Türkçe"}},
        {{"Language/noext", "Language/Fr.a.lng", "Language/Fr.b.lng"}, {"", "Fr", "Fr", "Türkçe"}},
        {{"Language/Alt/Italiano.lng", "Language/empty.txt"}, {"Türkçe"}}, // sub-folders are not searched
        {{}, {"Türkçe"}},                                                  // no Language folder at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files.join(u',').toStdString());
        Started s;
        for (const QString &f : c.files)
            s.dir.writeBytes(f, "x=y\r\n");
        s.start();
        Hosted h(s.form.get());
        h.panel->fill();
        EXPECT_EQ(comboItems(h.panel->ComboDIL), c.expected);
        // Not editable, so only a listed entry can be chosen.
        EXPECT_FALSE(h.panel->ComboDIL->isEditable());
    }
}

// Matching ignores case ("ENGLISH" selects "English"). A stored name with no matching entry leaves
// currentIndex at -1 rather than selecting some entry.
TEST(SettingsPanel, TheStoredLanguageIsSelectedWhateverItsCase) {
    struct Case {
        QByteArray dil;
        QString selected; // "" when nothing is selected
    };
    // A stored name that no entry carries (the default "turkish", none at all, a removed file)
    // leaves the list without a choice; "Uygula" then keeps the stored name.
    for (const Case &c : {Case{"turkish", ""}, Case{"english", "English"}, Case{"ENGLISH", "English"},
                          Case{"Türkçe", "Türkçe"}, Case{"", ""}, Case{"Francais", ""}}) {
        SCOPED_TRACE(c.dil.toStdString());
        Started s;
        s.dir.writeBytes("Language/English.lng", "x=y\r\n");
        s.settings(c.dil, "True");
        s.start();
        Hosted h(s.form.get());
        h.panel->fill();
        EXPECT_EQ(h.panel->ComboDIL->currentText(), c.selected);
        // An empty selected text must mean index -1 here, not an empty entry, since this folder
        // has no extension-less file.
        EXPECT_EQ(h.panel->ComboDIL->currentIndex() >= 0, !c.selected.isEmpty());
    }
}

// Picking the empty entry keeps the language in use. An empty stored DIL means the built-in texts
// are in use, so "Türkçe" is written instead of "DIL=" with nothing after it.
TEST(SettingsPanel, ApplyNeverStoresAnEmptyLanguage) {
    struct Case {
        QByteArray dil;
        QByteArray stored; // what "Uygula" leaves in DIL
    };
    // "noext" gives the list an empty entry; choosing it keeps the language in use.
    for (const Case &c : {Case{"English", "DIL=English\r\n"}, Case{"turkish", "DIL=turkish\r\n"},
                          Case{"", "DIL=Türkçe\r\n"}}) {
        SCOPED_TRACE(c.dil.toStdString());
        Started s;
        s.dir.writeBytes("Language/English.lng", "x=y\r\n");
        s.dir.writeBytes("Language/noext", "x=y\r\n");
        s.settings(c.dil, "True");
        s.start();
        Hosted h(s.form.get());
        ModalWatchdog watchdog;
        // Queued before showDialog(), because showDialog() blocks until the dialog closes; the
        // callback runs once the dialog is up.
        onModal([&](QDialog *) {
            const int empty = h.panel->ComboDIL->findText(QString());
            ASSERT_GE(empty, 0);
            h.panel->ComboDIL->setCurrentIndex(empty);
            QTest::mouseClick(h.panel->ButtonUygula, Qt::LeftButton);
        });
        EXPECT_EQ(h.panel->showDialog(), IdOk);
        const QByteArray ini = s.dir.readBytes("Ayar.ini");
        EXPECT_TRUE(ini.contains(c.stored)) << ini.toStdString();
        EXPECT_FALSE(ini.contains("DIL=\r\n")) << ini.toStdString();
    }
}

namespace {
// The texts of the edit menu of a line edit, without accelerator marks and shortcuts.
QStringList editMenuTexts() {
    // The menu's texts come from whatever Qt translators are installed at the moment, which is how
    // the next test sees a language change.
    QLineEdit edit;
    // createStandardContextMenu hands the menu to the caller, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().remove(u'&').section(u'\t', 0, 0);
    return texts;
}
} // namespace

// "Uygula" right after opening, on a fresh program folder and on one whose setting names the
// built-in texts either way: the next start still runs in Turkish, Qt's own texts included.
TEST(SettingsPanel, ApplyRightAfterOpeningKeepsTheLanguageInUse) {
    struct Case {
        QByteArray dil; // "-" for a fresh program folder without Ayar.ini
        QByteArray stored;
    };
    // A fresh folder stores "turkish", while an existing "Türkçe" is kept as written: Uygula does
    // not rewrite the name of the language in use.
    for (const Case &c : {Case{"-", "DIL=turkish\r\n"}, Case{"turkish", "DIL=turkish\r\n"},
                          Case{"Türkçe", "DIL=Türkçe\r\n"}}) {
        SCOPED_TRACE(c.dil.toStdString());
        Started s;
        s.dir.writeBytes("Language/English.lng", "x=y\r\n");
        if (c.dil != "-")
            s.settings(c.dil, "True");
        s.start();
        Hosted h(s.form.get());
        ModalWatchdog watchdog;
        onModal([&](QDialog *d) {
            // A screenshot is taken only when ZB_SCREENSHOT_DIR is set; otherwise the dialog is
            // only clicked.
            if (const QByteArray dir = qgetenv("ZB_SCREENSHOT_DIR"); !dir.isEmpty())
                d->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/SettingsPanel.png"));
            QTest::mouseClick(h.panel->ButtonUygula, Qt::LeftButton);
        });
        EXPECT_EQ(h.panel->showDialog(), IdOk);
        const QByteArray ini = s.dir.readBytes("Ayar.ini");
        EXPECT_TRUE(ini.contains(c.stored)) << ini.toStdString();

        // The next start: Qt's edit menus speak Turkish again.
        s.stop();
        // Installs Qt's English texts and asserts "Undo", proving the menu check can see a change.
        // The following start() must then bring back the Turkish texts on its own.
        zb::backup::loadQtTranslation(QStringLiteral("English"));
        ASSERT_EQ(editMenuTexts().first(), QStringLiteral("Undo"));
        s.start();
        const QStringList menu = editMenuTexts();
        EXPECT_EQ(menu.mid(0, 5), (QStringList{"Geri al", "Yinele", "Kes", "Kopyala", "Yapıştır"}))
            << menu.join(u',').toStdString();
        // Leaves Qt's texts in English again, so the next case begins from the same state.
        zb::backup::loadQtTranslation(QStringLiteral("English"));
    }
}

// The entry of the built-in texts stores their own name, which the program reads as Turkish,
// also when the entry reads in another language.
TEST(SettingsPanel, ChoosingTheBuiltInTextsStoresTheirName) {
    Started s;
    // This file renames the built-in entry, so the list shows "Türkisch" for it.
    s.dir.writeBytes("Language/Deutsch.lng", kBom + "Türkçe=Türkisch\r\n");
    s.settings("Deutsch", "True");
    s.start();
    Hosted h(s.form.get());
    ModalWatchdog watchdog;
    onModal([&](QDialog *) {
        h.panel->ComboDIL->setCurrentIndex(h.panel->ComboDIL->findText(QStringLiteral("Türkisch")));
        QTest::mouseClick(h.panel->ButtonUygula, Qt::LeftButton);
    });
    EXPECT_EQ(h.panel->showDialog(), IdOk);
    const QByteArray ini = s.dir.readBytes("Ayar.ini");
    EXPECT_TRUE(ini.contains("DIL=Türkçe\r\n")) << ini.toStdString();
    EXPECT_EQ(zb::backup::languageOfSetting(QStringLiteral("Türkçe")), QLocale::Turkish);
    // Shown again, the list opens on that entry.
    h.panel->fill();
    EXPECT_EQ(h.panel->ComboDIL->currentText(), QStringLiteral("Türkisch"));
}

TEST(SettingsPanel, TheBoxReadsTheStoredSettingAndABadOneShowsTheSettingInEffect) {
    struct Case {
        QByteArray simge;
        std::optional<bool> reads; // nullopt: not readable, the flag in effect shows
    };
    // The cases show how values are read: True/False in any case, any number with zero false and
    // non-zero true ("0,0" false, "1.5" and "-1" true). Anything else is unreadable.
    const QList<Case> cases{{"True", true}, {"FALSE", false}, {"true", true}, {"0", false}, {"2", true},
                            {"0,0", false}, {"1.5", true},    {"-1", true},   {"evet", {}}, {"", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.simge.toStdString());
        EXPECT_EQ(zb::backup::readBooleanSetting(QString::fromUtf8(c.simge)), c.reads);
        Started s;
        s.settings("turkish", c.simge);
        s.start();
        Hosted h(s.form.get());
        // Both flag values are tried, so a fallback to the flag in effect can be told apart from a
        // fixed default.
        for (const bool inEffect : {true, false}) {
            AyrintiliBilgi = inEffect;
            h.panel->fill();
            EXPECT_EQ(h.panel->CheckBox1->isChecked(), c.reads.value_or(inEffect));
        }
    }
}

TEST(SettingsPanel, ApplyWithEnglishAndTheBoxClearedStoresBothAndTheNextPopupIsCompact) {
    Started s;
    s.dir.writeBytes("Language/English.lng", "x=y\r\n");
    s.dir.writeBytes("Language/Deutsch.lng", "x=y\r\n");
    // No Ayar.ini was written, so this is a first start.
    s.start();
    ASSERT_TRUE(AyrintiliBilgi);
    Hosted h(s.form.get());
    ModalWatchdog watchdog;
    QString title;
    bool wasChecked = false;
    onModal([&](QDialog *d) {
        if (auto *header = d->findChild<TZBFormHeader *>())
            title = header->Title();
        wasChecked = h.panel->CheckBox1->isChecked();
        h.panel->ComboDIL->setCurrentIndex(h.panel->ComboDIL->findText(QStringLiteral("English")));
        h.panel->CheckBox1->setChecked(false);
        QTest::mouseClick(h.panel->ButtonUygula, Qt::LeftButton);
    });
    EXPECT_EQ(h.panel->showDialog(), IdOk);
    EXPECT_EQ(title, QStringLiteral("Program Arayüz Dili"));
    EXPECT_TRUE(wasChecked); // SIMGE "true" of a first start
    const QByteArray ini = s.dir.readBytes("Ayar.ini");
    EXPECT_TRUE(ini.startsWith(kBom));
    EXPECT_TRUE(ini.contains("DIL=English\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("SIMGE=False\r\n")) << ini.toStdString();
    EXPECT_FALSE(AyrintiliBilgi);
    // The panel is back, hidden, on its page.
    EXPECT_EQ(h.panel->parentWidget(), h.page);
    EXPECT_FALSE(h.panel->isVisibleTo(h.page));

    // Built after Uygula cleared AyrintiliBilgi, the popup comes out compact.
    zb::backup::PopupFrame popup(zb::backup::PopupFrame::Style{});
    EXPECT_FALSE(popup.isDetailed());
    // Restores the flag for later tests.
    AyrintiliBilgi = true;
}

TEST(SettingsPanel, EscSavesNothing) {
    Started s;
    s.dir.writeBytes("Language/English.lng", "x=y\r\n");
    s.settings("turkish", "True");
    s.start();
    const QByteArray before = s.dir.readBytes("Ayar.ini");
    Hosted h(s.form.get());
    ModalWatchdog watchdog;
    onModal([&](QDialog *d) {
        h.panel->ComboDIL->setCurrentIndex(0);
        h.panel->CheckBox1->setChecked(false);
        // Esc rejects the dialog, so the changed combo and box must be discarded.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(h.panel->showDialog(), IdCancel);
    EXPECT_EQ(s.dir.readBytes("Ayar.ini"), before);
    // The in-memory settings and the flag are checked as well as the file bytes, so nothing may be
    // changed in memory before saving.
    EXPECT_EQ(s.form->FSAyar()->GetValue("DIL").toString(), QStringLiteral("turkish"));
    EXPECT_TRUE(AyrintiliBilgi);
}

TEST(SettingsPanel, AnUnreadableStoredSettingDoesNotKeepTheDialogFromOpening) {
    Started s;
    // "belki" is not a readable boolean, so the box falls back to AyrintiliBilgi, and no message
    // is shown for it.
    s.settings("turkish", "belki");
    s.start();
    Hosted h(s.form.get());
    ModalWatchdog watchdog;
    bool opened = false, checked = false;
    onModal([&](QDialog *d) {
        opened = true;
        checked = h.panel->CheckBox1->isChecked();
        d->reject();
    });
    EXPECT_EQ(h.panel->showDialog(), IdCancel);
    EXPECT_TRUE(opened);
    EXPECT_EQ(checked, AyrintiliBilgi);
    EXPECT_TRUE(s.prompt->shown().isEmpty());
}

TEST(SettingsPanel, ThemeSettingsOpenOverTheDialogFromTheIniFolder) {
    Started s;
    s.start();
    Hosted h(s.form.get());
    ModalWatchdog watchdog;
    TsSkinManagerZB *skins = s.form->sSkinManagerZB1();
    // Clears the folder first, so the last check proves the Tema button sets it from the program's
    // ini folder.
    skins->setIniDizini(QString());
    QString skinDialog;
    bool settingsStillShown = false;
    onModal([&](QDialog *settings) {
        // The inner callback is queued before the click, with the settings dialog given, because
        // click() blocks while the theme dialog is modal over it.
        onModal(
            [&](QDialog *skin) {
                skinDialog = skin->objectName();
                settingsStillShown = settings->isVisible();
                skin->reject();
            },
            settings);
        h.panel->ButtonTema->click();
        settings->reject();
    });
    h.panel->showDialog();
    EXPECT_EQ(skinDialog, QStringLiteral("ZbSkinSettingF"));
    EXPECT_TRUE(settingsStillShown);
    EXPECT_EQ(skins->IniDizini(), s.form->genelCmp()->IniDizini());
}

TEST(SettingsPanel, ASettingsFileThatCannotBeWrittenIsReportedAndChangesNothing) {
    Started s;
    s.dir.writeBytes("Language/English.lng", "x=y\r\n");
    s.start();
    Hosted h(s.form.get());
    // Something that cannot be replaced by a file now stands where the settings file was.
    ASSERT_TRUE(QFile::remove(s.dir.file("Ayar.ini")));
    // A folder with content now stands at the settings file's path, so writing the file fails.
    ASSERT_TRUE(QDir().mkpath(s.dir.file("Ayar.ini/kilitli")));
    ModalWatchdog watchdog;
    bool stayedOpen = false;
    s.prompt->expect("Ayarlar kaydedilemedi.");
    onModal([&](QDialog *d) {
        h.panel->ComboDIL->setCurrentIndex(h.panel->ComboDIL->findText(QStringLiteral("English")));
        h.panel->CheckBox1->setChecked(false);
        // The failed write must leave the dialog open and show one message naming the file.
        // AyrintiliBilgi, DIL and SIMGE keep their start values; SIMGE reads "true" because a
        // first start stored it that way.
        h.panel->ButtonUygula->click();
        stayedOpen = d->isVisible();
        d->reject();
    });
    EXPECT_EQ(h.panel->showDialog(), IdCancel);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(s.prompt->allAnswered());
    ASSERT_EQ(s.prompt->shown().size(), 1);
    EXPECT_TRUE(s.prompt->shown()[0].text.contains(s.dir.file("Ayar.ini")));
    EXPECT_TRUE(AyrintiliBilgi);
    EXPECT_EQ(s.form->FSAyar()->GetValue("DIL").toString(), QStringLiteral("turkish"));
    EXPECT_EQ(s.form->FSAyar()->GetValue("SIMGE").toString(), QStringLiteral("true"));
}

TEST(SettingsPanel, TextsFollowTheLanguage) {
    Started s;
    s.dir.writeBytes("Language/English.lng",
                     kBom + "Türkçe=Turkish\r\nProgram Arayüz Dili=Interface language\r\n");
    s.settings("English", "True");
    s.start();
    Hosted h(s.form.get());
    ModalWatchdog watchdog;
    QString title;
    onModal([&](QDialog *d) {
        if (auto *header = d->findChild<TZBFormHeader *>())
            title = header->Title();
        d->reject();
    });
    h.panel->showDialog();
    EXPECT_EQ(title, QStringLiteral("Interface language"));
    EXPECT_EQ(comboItems(h.panel->ComboDIL), (QStringList{"English", "Turkish"}));
    EXPECT_EQ(h.panel->ComboDIL->currentText(), QStringLiteral("English"));
}
