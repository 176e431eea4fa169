#pragma once

#include <QString>

#include <functional>

namespace zb::backup {

// Translates one fixed text of a message, log line or popup; an empty translator leaves texts as
// they are. The one translator type of the backup subsystem.
using Translator = std::function<QString(const QString &)>;
QString translated(const Translator &tr, const QString &text);

} // namespace zb::backup
