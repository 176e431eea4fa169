/*
 * Applies a translator to one text, returning it unchanged when none is given.
 */
#include "Translator.h"

namespace zb {

QString translated(const Translator &tr, const QString &text) {
    // An empty std::function tests false, so no call is made then.
    return tr ? tr(text) : text;
}

} // namespace zb
