#pragma once

#include <QSettings>
#include <QString>

namespace zb::backup {

// Takes the previous version's language setting (the value "Language") out of its settings: true,
// with the value in *language, only when the value was there and is gone from the settings for good.
// Settings that cannot be written (a read-only system file) are left as they are and nothing is
// taken, so the migration does not repeat and overwrite the language at every start.
bool takeLegacyLanguage(QSettings &legacy, QString *language);

} // namespace zb::backup
