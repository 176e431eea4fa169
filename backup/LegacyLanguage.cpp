#include "LegacyLanguage.h"

namespace zb::backup {

bool takeLegacyLanguage(QSettings &legacy, QString *language) {
    const QString key = QStringLiteral("Language");
    if (legacy.status() != QSettings::NoError || !legacy.contains(key) || !legacy.isWritable())
        return false;
    const QString value = legacy.value(key).toString();
    legacy.remove(key);
    legacy.sync();
    if (legacy.status() != QSettings::NoError) {
        // The file still holds the value; so must this object, and nothing is taken.
        legacy.setValue(key, value);
        return false;
    }
    *language = value;
    return true;
}

} // namespace zb::backup
