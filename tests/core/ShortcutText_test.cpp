#include "ShortcutText.h"

#include <gtest/gtest.h>

using namespace zb;

namespace {
QKeySequence seq(Qt::KeyboardModifiers mods, Qt::Key key) {
    return QKeySequence(QKeyCombination(mods, key));
}
} // namespace

// The texts the files hold, both ways: a sequence gives exactly this text and the text gives back
// the same sequence.
TEST(ShortcutText, TextsOfTheFilesRoundTrip) {
    struct Case {
        QKeySequence keys;
        QString text;
    };
    const Case cases[] = {
        {seq(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_A), "Shift+Ctrl+A"},
        {seq(Qt::ControlModifier, Qt::Key_F2), "Ctrl+F2"},
        {seq(Qt::AltModifier, Qt::Key_F2), "Alt+F2"},
        {seq(Qt::NoModifier, Qt::Key_F3), "F3"},
        {seq(Qt::NoModifier, Qt::Key_F12), "F12"},
        {seq(Qt::NoModifier, Qt::Key_PageUp), "PgUp"},
        {seq(Qt::NoModifier, Qt::Key_PageDown), "PgDn"},
        {seq(Qt::ShiftModifier, Qt::Key_Insert), "Shift+Ins"},
        {seq(Qt::ControlModifier, Qt::Key_Delete), "Ctrl+Del"},
        {seq(Qt::AltModifier, Qt::Key_Backspace), "Alt+BkSp"},
        {seq(Qt::NoModifier, Qt::Key_Escape), "Esc"},
        {seq(Qt::ControlModifier, Qt::Key_Return), "Ctrl+Enter"},
        {seq(Qt::NoModifier, Qt::Key_Space), "Space"},
        {seq(Qt::NoModifier, Qt::Key_Tab), "Tab"},
        {seq(Qt::NoModifier, Qt::Key_Home), "Home"},
        {seq(Qt::NoModifier, Qt::Key_End), "End"},
        {seq(Qt::NoModifier, Qt::Key_Left), "Left"},
        {seq(Qt::NoModifier, Qt::Key_Up), "Up"},
        {seq(Qt::NoModifier, Qt::Key_Right), "Right"},
        {seq(Qt::NoModifier, Qt::Key_Down), "Down"},
        {seq(Qt::ControlModifier, Qt::Key_5), "Ctrl+5"},
        {seq(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, Qt::Key_PageDown),
         "Shift+Ctrl+Alt+PgDn"},
        {seq(Qt::ControlModifier, Qt::Key_Comma), "Ctrl+,"},
        {seq(Qt::ControlModifier, Qt::Key_Plus), "Ctrl++"},
        {seq(Qt::NoModifier, Qt::Key_Plus), "+"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(shortCutToText(c.keys), c.text) << c.text.toStdString();
        EXPECT_EQ(textToShortCut(c.text), c.keys) << c.text.toStdString();
    }
}

// Other spellings are read but written in the one form above.
TEST(ShortcutText, ReadingIsLenientAboutCaseOrderAndSpacing) {
    struct Case {
        QString text;
        QString normal;
    };
    const Case cases[] = {
        {"ctrl+shift+a", "Shift+Ctrl+A"}, {" Alt + x ", "Alt+X"},
        {"SHIFT+pgup", "Shift+PgUp"},     {"f5", "F5"},
        {"Ctrl+del", "Ctrl+Del"},         {"alt+bksp", "Alt+BkSp"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shortCutToText(textToShortCut(c.text)), c.normal) << c.text.toStdString();
    // The keypad's Enter has the same name as the main one.
    EXPECT_EQ(shortCutToText(seq(Qt::NoModifier, Qt::Key_Enter)), QStringLiteral("Enter"));
}

// An empty or unreadable text is no shortcut; a key the text form cannot hold has no text.
TEST(ShortcutText, UnreadableTextsAndUnnamedKeysGiveNothing) {
    for (const QString &text :
         {QString(), QStringLiteral("   "), QStringLiteral("Ctrl+"), QStringLiteral("Hyper+A"),
          QStringLiteral("Ctrl+Foo"), QStringLiteral("F0"), QStringLiteral("F25"), QStringLiteral("F05"),
          QStringLiteral("Ctrl+Ş"), QStringLiteral("Ctrl+A+B")})
        EXPECT_TRUE(textToShortCut(text).isEmpty()) << text.toStdString();
    EXPECT_EQ(shortCutToText(QKeySequence()), QString());
    EXPECT_EQ(shortCutToText(seq(Qt::MetaModifier, Qt::Key_A)), QString());
    EXPECT_EQ(shortCutToText(seq(Qt::NoModifier, Qt::Key_VolumeUp)), QString());
    // Only the first key of a sequence counts.
    EXPECT_EQ(shortCutToText(QKeySequence(Qt::CTRL | Qt::Key_K, Qt::CTRL | Qt::Key_C)),
              QStringLiteral("Ctrl+K"));
}
