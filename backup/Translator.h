#pragma once

#include <QString>

#include <functional>

namespace zb::backup {

// Translates one fixed text of a message, log line or popup; an empty translator leaves texts as
// they are. The one translator type of the backup subsystem.
using Translator = std::function<QString(const QString &)>;
QString translated(const Translator &tr, const QString &text);

// The same through an object with a language lookup `_` (the general component of the windows);
// a missing one leaves texts as they are. Kept here so the backup library need not know the
// windows' component.
template <typename Lookup> QString translated(const Lookup *lookup, const QString &text) {
    return lookup ? lookup->_(text) : text;
}

// A translator through the lookup object that *slot holds when it translates (a global the program
// sets and clears, such as the general component).
template <typename Lookup> Translator translatorThrough(Lookup *const *slot) {
    return [slot](const QString &text) { return translated(*slot, text); };
}

} // namespace zb::backup
