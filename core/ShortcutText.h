#pragma once

#include <QKeySequence>
#include <QString>

namespace zb {

// Shortcuts are kept in files as the texts menus show them on the original platform: the
// modifiers in the order "Shift+", "Ctrl+", "Alt+", then the key's name ("A", "F5", "PgUp",
// "PgDn", "Ins", "Del", "BkSp", "Esc", "Enter", "Space", "Tab", "Home", "End", "Left", "Up",
// "Right", "Down", or a punctuation character such as "," or "-"). These two functions are the
// one mapping between that form and Qt's key sequences.

// The text of the first key of a sequence; empty for an empty sequence and for a key or modifier
// (Meta, keypad-only keys without a name) the text form cannot hold.
QString shortCutToText(const QKeySequence &shortcut);

// The key sequence a text names. Modifier and key names are read without regard to case, in any
// order of the modifiers; blanks around the parts are ignored. An empty or unreadable text gives
// an empty sequence (no shortcut).
QKeySequence textToShortCut(const QString &text);

} // namespace zb
