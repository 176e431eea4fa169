/*
 * Converts between Qt key sequences and the menu text form. shortCutToText names the key with
 * keyName and puts the held modifiers before it in a fixed order, while textToShortCut peels
 * modifier words off the front and hands what remains to keyOfName. Both directions read the same
 * kNamedKeys table, so a name added there is both written and read. A key or modifier the form
 * cannot hold gives an empty result.
 */
#include "ShortcutText.h"

#include "CaseFold.h"

#include <QStringList>

#include <array>

namespace zb {

namespace {

struct NamedKey {
    Qt::Key key;
    const char *name;
};

// The names of the keys that are not written as their own character.
constexpr std::array<NamedKey, 17> kNamedKeys{{
    {Qt::Key_Backspace, "BkSp"},
    {Qt::Key_Tab, "Tab"},
    {Qt::Key_Escape, "Esc"},
    {Qt::Key_Return, "Enter"},
    {Qt::Key_Space, "Space"},
    {Qt::Key_PageUp, "PgUp"},
    {Qt::Key_PageDown, "PgDn"},
    {Qt::Key_End, "End"},
    {Qt::Key_Home, "Home"},
    {Qt::Key_Left, "Left"},
    {Qt::Key_Up, "Up"},
    {Qt::Key_Right, "Right"},
    {Qt::Key_Down, "Down"},
    {Qt::Key_Insert, "Ins"},
    {Qt::Key_Delete, "Del"},
    // Keys whose Qt name differs only in spelling from the one above.
    {Qt::Key_Enter, "Enter"},
    {Qt::Key_Backtab, "Tab"},
}};

// Printable ASCII keys other than letters and digits that keyboards carry as their own keys.
bool isPunctuationKey(int key) {
    // 0x20 is the space key, which kNamedKeys writes as "Space", and codes from 0x7f up are not
    // printable ASCII.
    return key > 0x20 && key < 0x7f && !(key >= '0' && key <= '9') && !(key >= 'A' && key <= 'Z') &&
           !(key >= 'a' && key <= 'z');
}

QString keyName(int key) {
    for (const NamedKey &k : kNamedKeys)
        if (k.key == key)
            return QString::fromLatin1(k.name);
    // Qt's F1 to F24 codes are consecutive, so Key_F5 is written "F5" from its offset to Key_F1
    // plus one.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || isPunctuationKey(key))
        return QString(QChar(key));
    return {};
}

int keyOfName(const QString &name) {
    if (name.isEmpty())
        return 0;
    for (const NamedKey &k : kNamedKeys)
        if (equalsAZ(name, QString::fromLatin1(k.name)))
            return k.key == Qt::Key_Enter ? Qt::Key_Return : k.key == Qt::Key_Backtab ? Qt::Key_Tab : k.key;
    if (name.size() == 1) {
        const QChar c = name.at(0);
        // A lower-case letter becomes its upper-case key code, so "a" (0x61) gives 0x41, the code
        // of Qt::Key_A.
        if (c >= u'a' && c <= u'z')
            return c.unicode() - 32;
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || isPunctuationKey(c.unicode()))
            return c.unicode();
        return 0;
    }
    if (name.size() >= 2 && (name.at(0) == u'F' || name.at(0) == u'f')) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        // toInt would read "F05" and "F+5" as 5, so these checks reject them; only "F1" to "F24"
        // as written give keys, and "f12" gives Key_F12.
        if (ok && n >= 1 && n <= 24 && name.at(1) != u'0' && name.at(1) != u'+')
            return Qt::Key_F1 + n - 1;
    }
    return 0;
}

} // namespace

QString shortCutToText(const QKeySequence &shortcut) {
    if (shortcut.isEmpty())
        return {};
    const QKeyCombination combination = shortcut[0];
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    // Meta and group switch have no place in the text form, so such a combination gives no text
    // rather than a shortcut without them.
    if (mods & (Qt::MetaModifier | Qt::GroupSwitchModifier))
        return {};
    const QString name = keyName(combination.key());
    if (name.isEmpty())
        return {};
    QString text;
    if (mods & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (mods & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (mods & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    return text + name;
}

QKeySequence textToShortCut(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    Qt::KeyboardModifiers mods;
    QString rest = trimmed;
    // Peel the modifiers off the front; "+" itself may be the key ("Ctrl++").
    for (;;) {
        // Searching from index 1 lets a leading "+" be the key: in "Ctrl++" the plus at index 4
        // cuts off "Ctrl", and the remaining "+" has no further plus after it.
        const int plus = rest.indexOf(u'+', 1);
        if (plus < 0)
            break;
        const QString part = rest.left(plus).trimmed();
        if (equalsAZ(part, QStringLiteral("shift")))
            mods |= Qt::ShiftModifier;
        else if (equalsAZ(part, QStringLiteral("ctrl")))
            mods |= Qt::ControlModifier;
        else if (equalsAZ(part, QStringLiteral("alt")))
            mods |= Qt::AltModifier;
        else
            return {};
        rest = rest.mid(plus + 1);
    }
    const int key = keyOfName(rest.trimmed());
    if (key == 0)
        return {};
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

} // namespace zb
