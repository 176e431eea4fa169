#pragma once

#include <QString>

#include <functional>

namespace zb {

// Translates one fixed text of a message, log line or popup into the user's language; an empty
// translator leaves texts as they are. The one translator type of the program: the windows make
// one from their language lookup and hand it to what words texts without knowing the lookup.
using Translator = std::function<QString(const QString &)>;
QString translated(const Translator &tr, const QString &text);

} // namespace zb
