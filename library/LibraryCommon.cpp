#include "LibraryCommon.h"

#include "FloatText.h"

#include <cmath>

namespace zb {

const QLocale &turkishLocale() {
    static const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    return locale;
}

long double localeTextToFloat(const QString &text) {
    QString t = text.trimmed();
    // A comma is the Turkish decimal separator; a text with both separators or with several of
    // either holds thousands separators, which the conversion refuses.
    if (t.count(u',') + t.count(u'.') <= 1) {
        t.replace(u',', u'.');
        if (const auto value = textToFloat(t); value && std::isfinite(*value))
            return *value;
    }
    throw ConversionError(QStringLiteral("'%1' geçerli bir sayı değil").arg(text));
}

} // namespace zb
