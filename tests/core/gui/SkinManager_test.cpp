/*
 * Tests for the per-computer skin settings: where the manager's file lives, how loading reads and
 * clamps its keys, how the hue and saturation shift recolours the application palette, and how the
 * settings dialog stores, discards or applies changes. The fixture gives each test a fresh
 * temporary folder and puts the application palette back afterwards, because the manager changes
 * it application-wide. ShownDialog drives the real dialog with mouse and key events on the
 * offscreen platform. sameLook compares palettes role by role, and expectedSkinText builds the
 * [SKIN] text that "Tamam" should write from the dialog's current controls.
 */
#include "IniFile.h"
#include "LanguageSearch.h"
#include "ScriptedPrompt.h"
#include "SkinManager.h"
#include "TextFile.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zb;

namespace {

// Each test gets its own temporary folder, so settings files never leak between tests.
class SkinManagerTest : public ::testing::Test {
protected:
    // The folder keeps its trailing slash, so file names can be appended directly. The application
    // palette is saved before any manager can change it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/Settings/Ini/");
        ASSERT_TRUE(QDir().mkpath(folder));
        original = QApplication::palette();
    }
    // The palette is restored first so later tests compare against the same look. The scripted
    // prompt must report every expected message as answered, so an expected message that never
    // appeared fails the test here.
    void TearDown() override {
        QApplication::setPalette(original);
        EXPECT_TRUE(prompt.allAnswered());
    }

    // A manager for the computer, loaded from the folder as the main form does it.
    std::unique_ptr<TsSkinManagerZB> makeManager(const QString &computer = QStringLiteral("PC1"),
                                                 QObject *owner = nullptr) {
        // The computer name and prompt are set before setIniDizini, because setting the folder is
        // what loads the file, and the file name depends on the computer.
        auto m = std::make_unique<TsSkinManagerZB>(owner);
        m->setComputerName(computer);
        m->setPrompt(&prompt);
        m->setIniDizini(folder);
        return m;
    }
    // For example, computer "PC1" gives "<temp>/Settings/Ini/Skin_PC1.ini". The folder already
    // ends in a slash.
    QString settingsFile(const QString &computer = QStringLiteral("PC1")) const {
        return folder + QStringLiteral("Skin_") + computer + QStringLiteral(".ini");
    }
    // An ASSERT inside this helper only returns from the helper, not from the calling test.
    static void writeBytes(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A missing file reads as an empty array, so "no file before" and "no file after" compare
    // equal.
    static QByteArray readBytes(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString folder;
    QPalette original;
    zbtest::ScriptedPrompt prompt;
};

// The dialog on screen (offscreen platform), as Customize shows it.
struct ShownDialog {
    // Waiting for exposure gives the widgets their real geometry, which the style-based click
    // positions below depend on.
    explicit ShownDialog(TsSkinManagerZB *m) : dlg(m) {
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    // Checks both the object name and the visible text of the button. On a miss it returns null
    // after a failed expectation.
    QPushButton *button(const char *name, const QString &text) {
        auto *b = dlg.findChild<QPushButton *>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr);
        EXPECT_EQ(b ? b->text() : QString(), text);
        return b;
    }
    // Clicks the centre of the indicator rectangle as the style reports it, which is where a real
    // click toggles the box.
    void clickCheck() {
        QCheckBox *check = dlg.findChild<QCheckBox *>(QStringLiteral("CheckTema"));
        QStyleOptionButton opt;
        opt.initFrom(check);
        const QRect r = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, check);
        QTest::mouseClick(check, Qt::LeftButton, {}, r.center());
    }
    // Drags the handle of a track bar to the given fraction of its groove and lets go.
    void drag(TrackBar *bar, double fraction) {
        // The option is filled the way the slider paints itself, so subControlRect returns the
        // handle and groove actually on screen.
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = bar->orientation();
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.tickPosition = bar->tickPosition();
        opt.tickInterval = bar->tickInterval();
        const QRect handle =
            bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar);
        const QRect groove =
            bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, bar);
        // The target x is a share of the groove width, and y stays on the handle's line. Example:
        // groove left 10 and width 200 with fraction 0.5 gives x = 110.
        const QPoint to(groove.left() + int(groove.width() * fraction), handle.center().y());
        // Press on the handle, move through a midpoint to the target, then release.
        // KeyboardMovesWaitForTheMouse relies on the release as the moment the manager takes the
        // value.
        QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
        QTest::mouseMove(bar, (handle.center() + to) / 2);
        QTest::mouseMove(bar, to);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    }
    // The dialog is built on the manager it edits and is destroyed when the ShownDialog goes out
    // of scope.
    TZbSkinSettingF dlg;
};

// Two palettes give the same look: every colour of every group is the same (the unused NoRole
// brush aside).
::testing::AssertionResult sameLook(const QPalette &a, const QPalette &b) {
    // Walks every colour group and role. The first difference is reported with its group, role and
    // both colour names.
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            if (role != QPalette::NoRole && a.brush(group, role) != b.brush(group, role))
                return ::testing::AssertionFailure()
                       << "group " << g << " role " << r << ": " << a.color(group, role).name().toStdString()
                       << " vs " << b.color(group, role).name().toStdString();
        }
    return ::testing::AssertionSuccess();
}

// The file text of the [SKIN] section as "Tamam" writes it from the dialog's controls.
QString expectedSkinText(const TZbSkinSettingF &d) {
    // Keys are in the order ACTIVE, NAME, HUE, SATURATION, SKINDIR, joined with CRLF. The empty
    // last entry gives the final line its ending. Example: checked, "Mavi", hue 120 gives
    // "ACTIVE=1", "NAME=Mavi", "HUE=120", and so on.
    return joinLinesCrLf({QStringLiteral("[SKIN]"),
                          QStringLiteral("ACTIVE=") + (d.CheckTema->isChecked() ? u'1' : u'0'),
                          QStringLiteral("NAME=") + d.ComboTEMA->currentText(),
                          QStringLiteral("HUE=") + QString::number(d.sTrackBar1->value()),
                          QStringLiteral("SATURATION=") + QString::number(d.sTrackBar2->value()),
                          QStringLiteral("SKINDIR=") + d.DirEditTEMA->text(), QString()});
}

} // namespace

// ---- settings file ----

TEST_F(SkinManagerTest, OneSettingsFilePerComputer) {
    // Two managers on different computers share the folder but each reads and writes only its own
    // Skin_<computer>.ini.
    auto pc1 = makeManager(QStringLiteral("PC1"));
    auto pc2 = makeManager(QStringLiteral("PC2"));
    EXPECT_EQ(pc1->SkinSettingsFile(), settingsFile(QStringLiteral("PC1")));
    EXPECT_EQ(pc2->SkinSettingsFile(), settingsFile(QStringLiteral("PC2")));

    // Argument order is active, name, hue, saturation, folder. This is confirmed by reading back
    // hue 10 for PC1 and saturation -40 for PC2.
    ASSERT_TRUE(pc1->saveSettings(false, QStringLiteral("Mavi"), 10, 20, QStringLiteral("/a")));
    ASSERT_TRUE(pc2->saveSettings(false, QStringLiteral("Kırmızı"), 30, -40, QStringLiteral("/b")));
    auto again1 = makeManager(QStringLiteral("PC1"));
    auto again2 = makeManager(QStringLiteral("PC2"));
    EXPECT_EQ(again1->SkinName(), QStringLiteral("Mavi"));
    EXPECT_EQ(again1->HueOffset(), 10);
    EXPECT_EQ(again2->SkinName(), QStringLiteral("Kırmızı"));
    EXPECT_EQ(again2->Saturation(), -40);

    // The shared "Skin.ini" of the main form is not the manager's file.
    writeBytes(folder + QStringLiteral("Skin.ini"), "[SKIN]\r\nACTIVE=1\r\nHUE=99\r\n");
    auto pc3 = makeManager(QStringLiteral("PC3"));
    EXPECT_FALSE(pc3->Active());
    EXPECT_EQ(pc3->HueOffset(), 0);

    // Without a folder there is no file name, and saving fails instead of writing anywhere.
    TsSkinManagerZB noFolder;
    EXPECT_EQ(noFolder.SkinSettingsFile(), QString());
    EXPECT_FALSE(noFolder.saveSettings(true, QStringLiteral("x"), 0, 0, QString()));
}

// Each case starts from a manager preset to hue 40, saturation -20, folder "/eski" and name
// "Eski", then loads by setting the folder. Without a file only the name and folder reset, to the
// internal skin and the default folder. With a file, a missing key reads as 0, and ACTIVE follows
// the file rather than the default.
TEST_F(SkinManagerTest, AyarYukle) {
    const QString def = TsSkinManagerZB::defaultSkinDirectory();
    const QString topaz = TsSkinManagerZB::kInternalSkin;
    struct Case {
        const char *what;
        const char *file; // nullptr: no file
        bool defaultActive;
        bool active;
        QString name, folder;
        int hue, saturation;
    } cases[] = {
        // Without a file hue and saturation stay as they were (40, -20 here).
        {"no file", nullptr, false, false, topaz, def, 40, -20},
        {"no file, default on", nullptr, true, true, topaz, def, 40, -20},
        {"only ACTIVE=1", "[SKIN]\r\nACTIVE=1\r\n", false, true, topaz, def, 0, 0},
        {"every key", "[SKIN]\r\nACTIVE=0\r\nNAME=Mavi\r\nHUE=120\r\nSATURATION=-50\r\nSKINDIR=/temalar\r\n",
         true, false, "Mavi", "/temalar", 120, -50},
        {"any integer but 0 is on", "[skin]\r\nactive=7\r\n", false, true, topaz, def, 0, 0},
        {"negative is on too", "[SKIN]\r\nACTIVE=-1\r\n", false, true, topaz, def, 0, 0},
        {"texts that are no integers", "[SKIN]\r\nACTIVE=evet\r\nHUE=yüz\r\nSATURATION=1.5\r\n", true, false,
         topaz, def, 0, 0},
        {"out of range values are held in range", "[SKIN]\r\nHUE=500\r\nSATURATION=-300\r\n", false, false,
         topaz, def, 360, -100},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF[SKIN]\r\nNAME=Kış Teması\r\nACTIVE=1\r\n", false, true,
         QStringLiteral("Kış Teması"), def, 0, 0},
        {"ANSI code page", "[SKIN]\r\nNAME=K\xFD\xFE\r\n", false, false, QStringLiteral("Kış"), def, 0, 0},
    };
    // The previous case's file is removed so a "no file" case really has none.
    for (const Case &c : cases) {
        QFile::remove(settingsFile());
        if (c.file)
            writeBytes(settingsFile(), c.file);
        TsSkinManagerZB m;
        m.setComputerName(QStringLiteral("PC1"));
        // The default only decides ACTIVE when there is no file. "every key" and "texts that are
        // no integers" start with the default on and still end off.
        m.setDefaultActive(c.defaultActive);
        m.setHueOffset(40);
        m.setSaturation(-20);
        m.setSkinDirectory(QStringLiteral("/eski"));
        m.setSkinName(QStringLiteral("Eski"));
        // Section and key names are matched without regard to case ("[skin]", "active=7").
        // Out-of-range values are clamped, so 500 becomes 360 and -300 becomes -100.
        m.setIniDizini(folder); // loads
        EXPECT_EQ(m.Active(), c.active) << c.what;
        EXPECT_EQ(m.SkinName(), c.name) << c.what;
        EXPECT_EQ(m.SkinDirectory(), c.folder) << c.what;
        EXPECT_EQ(m.HueOffset(), c.hue) << c.what;
        EXPECT_EQ(m.Saturation(), c.saturation) << c.what;
    }
}

// ---- the look ----

TEST_F(SkinManagerTest, TheApplicationPaletteFollowsTheSkin) {
    // A new manager with no file is inactive and must leave the application palette exactly as it
    // found it.
    auto m = makeManager();
    ASSERT_FALSE(m->Active());
    EXPECT_TRUE(sameLook(QApplication::palette(), original)); // an inactive skin leaves the look alone

    // setActive(true), setHueOffset and setSaturation each emit skinChanged once, giving the count
    // of 3.
    QSignalSpy changed(m.get(), &TsSkinManagerZB::skinChanged);
    m->setActive(true);
    EXPECT_TRUE(sameLook(QApplication::palette(), m->skinPalette()));
    EXPECT_NE(QApplication::palette().color(QPalette::Window), original.color(QPalette::Window));

    const QColor before = QApplication::palette().color(QPalette::Button);
    m->setHueOffset(180);
    EXPECT_TRUE(sameLook(QApplication::palette(), m->skinPalette()));
    EXPECT_NE(QApplication::palette().color(QPalette::Button), before);
    m->setSaturation(-100);
    EXPECT_TRUE(sameLook(QApplication::palette(), m->skinPalette()));
    EXPECT_EQ(changed.count(), 3);

    // Turning the skin off puts back the palette the manager found, not a recomputed one.
    m->setActive(false);
    EXPECT_TRUE(sameLook(QApplication::palette(), original));

    m->setActive(true);
    // Destroying an active manager also restores the original look.
    m.reset(); // the look without a skin comes back with the manager gone
    EXPECT_TRUE(sameLook(QApplication::palette(), original));
}

// For each role the shift keeps lightness (within 1) and alpha. Greys stay grey, and saturation
// -100 removes all colour. Otherwise hue turns by the offset modulo 360, measured as a circular
// distance: a wanted 359 and a result of 1 are 2 apart.
TEST_F(SkinManagerTest, PaletteShift) {
    // The window colour is a pure grey, so the "greys stay grey" branch is exercised next to the
    // coloured button roles.
    const QPalette base(QColor(200, 120, 40), QColor(230, 230, 230));
    const QList<QPalette::ColorRole> roles{QPalette::Button, QPalette::Window, QPalette::Light,
                                           QPalette::Dark, QPalette::Text};
    struct Case {
        int hue, saturation;
    } cases[] = {{0, 0}, {90, 0}, {270, 0}, {360, 0}, {0, -100}, {0, 100}, {45, -50}};
    for (const Case &c : cases) {
        const QPalette out = TsSkinManagerZB::shiftedPalette(base, c.hue, c.saturation);
        for (QPalette::ColorRole role : roles) {
            const QColor in = base.color(role).toHsl(), got = out.color(role).toHsl();
            EXPECT_NEAR(got.lightness(), in.lightness(), 1);
            EXPECT_EQ(got.alpha(), in.alpha());
            if (in.hslHue() < 0 || in.hslSaturation() == 0) {
                EXPECT_EQ(got.hslSaturation(), 0) << "greys stay grey";
                continue;
            }
            if (c.saturation == -100) {
                EXPECT_EQ(got.hslSaturation(), 0);
                continue;
            }
            const int turned = (in.hslHue() + c.hue) % 360;
            EXPECT_LE(std::min(std::abs(got.hslHue() - turned), 360 - std::abs(got.hslHue() - turned)), 2)
                << c.hue << " role " << role;
            // Saturation 0 keeps the saturation, +100 pushes it to at least 250 out of 255, and a
            // negative value lowers it.
            if (c.saturation == 0)
                EXPECT_NEAR(got.hslSaturation(), in.hslSaturation(), 2);
            else if (c.saturation == 100)
                EXPECT_GE(got.hslSaturation(), 250);
            else
                EXPECT_LT(got.hslSaturation(), in.hslSaturation());
        }
    }
}

// ---- the dialog ----

TEST_F(SkinManagerTest, TamamStoresTheSettingsAndKeepsTheLook) {
    // The dialog opens showing the manager's state: unchecked, the manager's folder, and the
    // internal skin. Its size is fixed at 420×231.
    auto m = makeManager();
    ASSERT_FALSE(QFile::exists(settingsFile()));
    ShownDialog d(m.get());
    EXPECT_EQ(d.dlg.objectName(), QStringLiteral("ZbSkinSettingF"));
    EXPECT_EQ(d.dlg.size(), QSize(420, 231));
    EXPECT_FALSE(d.dlg.CheckTema->isChecked());
    EXPECT_EQ(d.dlg.DirEditTEMA->text(), m->SkinDirectory());
    EXPECT_EQ(d.dlg.ComboTEMA->currentText(), TsSkinManagerZB::kInternalSkin);

    // Ticking the box applies the skin at once, before any button is pressed.
    d.clickCheck(); // applied at once
    EXPECT_TRUE(m->Active());
    EXPECT_FALSE(sameLook(QApplication::palette(), original));

    // Dragging to mid-groove changes the hue, and the label beside the bar shows the same number.
    d.drag(d.dlg.sTrackBar1, 0.5);
    ASSERT_NE(d.dlg.sTrackBar1->value(), 0);
    EXPECT_EQ(m->HueOffset(), d.dlg.sTrackBar1->value());
    EXPECT_EQ(d.dlg.sLabel1->text(), QString::number(d.dlg.sTrackBar1->value()));
    d.drag(d.dlg.sTrackBar2, 0.25);
    ASSERT_NE(d.dlg.sTrackBar2->value(), 0);
    EXPECT_EQ(m->Saturation(), d.dlg.sTrackBar2->value());
    const QPalette look = QApplication::palette();
    EXPECT_TRUE(sameLook(look, m->skinPalette()));

    const QString expected = expectedSkinText(d.dlg);
    QTest::mouseClick(d.button("sBitBtn1", QStringLiteral("Tamam")), Qt::LeftButton);
    EXPECT_FALSE(d.dlg.isVisible());
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
    // Text that fits the ANSI code page is written there without a byte-order mark, as
    // encodeAnsiOrUtf8Bom produces it.
    EXPECT_EQ(readBytes(settingsFile()), encodeAnsiOrUtf8Bom(expected)); // ANSI code page, no mark
    EXPECT_TRUE(sameLook(QApplication::palette(), look));

    // A new start reads the same look back.
    QApplication::setPalette(original);
    m.reset();
    auto next = makeManager();
    EXPECT_TRUE(sameLook(QApplication::palette(), look));
}

// "Kapat" still closes with Accepted but writes nothing. It reloads the stored state, and the
// palette returns to the original.
TEST_F(SkinManagerTest, KapatWritesNothingAndRestoresTheLook) {
    for (const bool withFile : {false, true}) {
        QFile::remove(settingsFile());
        if (withFile)
            writeBytes(settingsFile(), "[SKIN]\r\nACTIVE=0\r\nNAME=Topaz (internal)\r\nHUE=30\r\n");
        const QByteArray before = readBytes(settingsFile());
        auto m = makeManager();
        ShownDialog d(m.get());
        d.clickCheck();
        d.drag(d.dlg.sTrackBar1, 0.8);
        EXPECT_TRUE(m->Active());
        EXPECT_FALSE(sameLook(QApplication::palette(), original));

        QTest::mouseClick(d.button("sBitBtn2", QStringLiteral("Kapat")), Qt::LeftButton);
        EXPECT_FALSE(d.dlg.isVisible());
        EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
        EXPECT_EQ(QFile::exists(settingsFile()), withFile);
        EXPECT_EQ(readBytes(settingsFile()), before);
        EXPECT_FALSE(m->Active());
        // With the file, hue comes back to its stored 30. Without one, loading leaves hue as
        // dragged, as in the "no file" load cases.
        EXPECT_EQ(m->HueOffset(), withFile ? 30 : d.dlg.sTrackBar1->value()); // no file: hue is kept
        EXPECT_TRUE(sameLook(QApplication::palette(), original));
    }
}

// The window's close box rejects the dialog. The applied skin stays on screen and in the manager,
// but no file is created.
TEST_F(SkinManagerTest, CloseBoxKeepsChangesUnstored) {
    auto m = makeManager();
    ShownDialog d(m.get());
    d.clickCheck();
    d.dlg.close();
    EXPECT_FALSE(d.dlg.isVisible());
    EXPECT_EQ(d.dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(m->Active());
    EXPECT_FALSE(sameLook(QApplication::palette(), original));
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

// Return and Escape both act as "Tamam", so each writes the expected [SKIN] text and closes.
TEST_F(SkinManagerTest, EnterAndEscPressTamam) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QFile::remove(settingsFile());
        auto m = makeManager();
        ShownDialog d(m.get());
        d.clickCheck();
        const QString expected = expectedSkinText(d.dlg);
        QTest::keyClick(&d.dlg, key);
        EXPECT_FALSE(d.dlg.isVisible()) << key;
        EXPECT_EQ(readBytes(settingsFile()), encodeAnsiOrUtf8Bom(expected)) << key;
    }
}

// A keyboard step moves the bar but not the manager: no signal fires, and the label keeps showing
// the manager's value.
TEST_F(SkinManagerTest, KeyboardMovesWaitForTheMouse) {
    auto m = makeManager();
    m->setActive(true);
    ShownDialog d(m.get());
    QSignalSpy changed(m.get(), &TsSkinManagerZB::skinChanged);
    d.dlg.sTrackBar1->setFocus();
    QTest::keyClick(d.dlg.sTrackBar1, Qt::Key_PageUp);
    ASSERT_NE(d.dlg.sTrackBar1->value(), m->HueOffset());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(d.dlg.sLabel1->text(), QString::number(m->HueOffset()));

    // A mouse drag to the end applies the bar's value and emits exactly one change.
    d.drag(d.dlg.sTrackBar1, 1.0); // the mouse brings the bar to its end and the value is applied
    EXPECT_EQ(m->HueOffset(), d.dlg.sTrackBar1->value());
    EXPECT_EQ(changed.count(), 1);

    // Released where the manager already is: nothing changes.
    d.drag(d.dlg.sTrackBar1, 1.0);
    EXPECT_EQ(changed.count(), 1);
    // A release with no difference from the manager emits nothing, whether it comes from a drag or
    // from a direct call.
    d.dlg.sTrackBar2MouseUp();
    EXPECT_EQ(changed.count(), 1);
}

// The injected chooser replaces the folder dialog. It must be asked once, starting at the default
// skin folder.
TEST_F(SkinManagerTest, ChoosingAFolderAndASkin) {
    // A skin folder with a packed skin, a skin folder and a folder that is no skin.
    const QString skins = dir.path() + QStringLiteral("/Temalar_ğ");
    ASSERT_TRUE(QDir().mkpath(skins + QStringLiteral("/Mavi")));
    ASSERT_TRUE(QDir().mkpath(skins + QStringLiteral("/Bos")));
    writeBytes(skins + QStringLiteral("/Mavi/SkinMain.ini"), "[x]\r\n");
    writeBytes(skins + QStringLiteral("/Kis.asz"), "x");
    writeBytes(skins + QStringLiteral("/notlar.txt"), "x");

    auto m = makeManager();
    int asked = 0;
    m->setFolderChooser([&](QWidget *, const QString &start) {
        ++asked;
        EXPECT_EQ(start, TsSkinManagerZB::defaultSkinDirectory());
        return skins;
    });
    ShownDialog d(m.get());
    auto *browse = d.dlg.findChild<QAction *>(QStringLiteral("DirEditTEMAButton"));
    ASSERT_NE(browse, nullptr);
    browse->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d.dlg.DirEditTEMA->text(), skins);
    EXPECT_EQ(m->SkinDirectory(), skins);
    QStringList names;
    for (int i = 0; i < d.dlg.ComboTEMA->count(); ++i)
        names << d.dlg.ComboTEMA->itemText(i);
    // The list holds the internal skin first, then a packed ".asz" file by base name and a folder
    // containing SkinMain.ini. The empty folder and the text file are left out.
    EXPECT_EQ(names,
              (QStringList{TsSkinManagerZB::kInternalSkin, QStringLiteral("Kis"), QStringLiteral("Mavi")}));
    EXPECT_EQ(d.dlg.ComboTEMA->currentText(), TsSkinManagerZB::kInternalSkin);

    // Picking a skin applies it with the check box's state.
    d.clickCheck();
    d.dlg.ComboTEMA->setFocus();
    // Key Down moves from the internal skin to "Kis", which is applied at once together with the
    // ticked box.
    QTest::keyClick(d.dlg.ComboTEMA, Qt::Key_Down);
    EXPECT_EQ(m->SkinName(), QStringLiteral("Kis"));
    EXPECT_TRUE(m->Active());
    EXPECT_TRUE(sameLook(QApplication::palette(), m->skinPalette()));

    const QString expected = expectedSkinText(d.dlg);
    QTest::mouseClick(d.button("sBitBtn1", QStringLiteral("Tamam")), Qt::LeftButton);
    const QByteArray written = readBytes(settingsFile());
    EXPECT_EQ(written, encodeAnsiOrUtf8Bom(expected));
    // The folder name with "ğ" still encodes in the ANSI code page, so no UTF-8 mark is added.
    EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF")); // "ğ" fits the ANSI code page
}

// The file has a UTF-8 mark and another section. Saving rewrites only [SKIN], keeping [GENEL] and
// the mark.
TEST_F(SkinManagerTest, TamamKeepsTheRestOfTheFileAndItsEncoding) {
    writeBytes(settingsFile(), "\xEF\xBB\xBF[GENEL]\r\nX=1\r\n\r\n[SKIN]\r\nNAME=Kış\r\nACTIVE=1\r\n");
    auto m = makeManager();
    EXPECT_EQ(m->SkinName(), QStringLiteral("Kış"));
    ShownDialog d(m.get());
    // The stored skin is not in the list: nothing is selected, and the stored name is kept.
    EXPECT_EQ(d.dlg.ComboTEMA->currentIndex(), -1);
    QTest::mouseClick(d.button("sBitBtn1", QStringLiteral("Tamam")), Qt::LeftButton);
    EXPECT_FALSE(d.dlg.isVisible());

    const QByteArray bytes = readBytes(settingsFile());
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    IniFile ini(settingsFile());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("GENEL", "X"), QStringLiteral("1"));
    EXPECT_EQ(ini.readString("SKIN", "NAME"), QStringLiteral("Kış"));
    EXPECT_EQ(ini.readString("SKIN", "ACTIVE"), QStringLiteral("1"));
    EXPECT_EQ(ini.readString("SKIN", "SKINDIR"), m->SkinDirectory());
}

// A folder path below a plain file cannot be created, so saving fails.
TEST_F(SkinManagerTest, AFileThatCannotBeWrittenKeepsTheDialogOpen) {
    writeBytes(dir.path() + QStringLiteral("/dosya"), "x");
    folder = dir.path() + QStringLiteral("/dosya/Ini/"); // below a plain file: no folder can be made
    auto m = makeManager();
    ShownDialog d(m.get());
    // The expected message is scripted before the click, because the prompt is shown during it.
    // The dialog then stays open for another try.
    prompt.expect(QStringLiteral("Tema ayarları kaydedilemedi"));
    QTest::mouseClick(d.button("sBitBtn1", QStringLiteral("Tamam")), Qt::LeftButton);
    EXPECT_TRUE(d.dlg.isVisible());
    EXPECT_EQ(prompt.shown().size(), 1);
}

// An owning widget lends its title to the dialog. Without an owner the dialog uses the general
// component's application title.
TEST_F(SkinManagerTest, CaptionComesFromTheMainForm) {
    QWidget mainForm;
    mainForm.setWindowTitle(QStringLiteral("ZEMBRAKO Yedekleme Servisi s4.02.01"));
    auto owned = makeManager(QStringLiteral("PC1"), &mainForm);
    {
        ShownDialog d(owned.get());
        EXPECT_EQ(d.dlg.windowTitle(), mainForm.windowTitle());
    }
    owned.reset();
    auto alone = makeManager();
    ShownDialog d(alone.get());
    EXPECT_EQ(d.dlg.windowTitle(), zb::TZbGenelCmp::applicationTitle());
}

// sendEvent runs the modal dialog inside this call. A 10 ms timer therefore acts on it: it ticks
// the box and presses "Tamam" once the dialog is up. After about 500 ticks, or when a different
// modal window appears, it stops and rejects that window so the test cannot hang.
TEST_F(SkinManagerTest, CustomizeThroughTheGeneralComponent) {
    auto m = makeManager();
    TZbGenelCmp cmp;
    // Presses "Tamam" on the modal dialog once it is up; rejects any other window, so nothing hangs.
    bool seen = false;
    QTimer clicker;
    int ticks = 0;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dlg = qobject_cast<TZbSkinSettingF *>(modal)) {
            seen = true;
            clicker.stop();
            dlg->findChild<QCheckBox *>(QStringLiteral("CheckTema"))->click();
            dlg->findChild<QPushButton *>(QStringLiteral("sBitBtn1"))->click();
        } else if (++ticks > 500 || modal) {
            clicker.stop();
            if (auto *other = qobject_cast<QDialog *>(modal))
                other->reject();
        }
    });
    clicker.start(10);
    // The event carries the manager whose dialog the component opens. The file must afterwards
    // hold ACTIVE=1 from the ticked box.
    CustomizeSkinEvent event(m.get());
    QCoreApplication::sendEvent(&cmp, &event);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(m->Active());
    IniFile ini(settingsFile());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("SKIN", "ACTIVE"), QStringLiteral("1"));
}
