#pragma once

#include <QLocale>
#include <QString>

#include <stdexcept>

namespace zb {

// Raised by the library's conversions on a text or value they cannot read (the conversion error
// the callers of these routines expect); the message says what could not be converted.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The locale of the program's user-visible texts: Turkish (decimal comma, "." between the parts of a
// date, Turkish day and month names and letter case).
const QLocale &turkishLocale();

// The short date format of the Turkish system ("dd.MM.yyyy").
inline QString shortDateFormat() {
    return QStringLiteral("dd.MM.yyyy");
}

// A number typed as the user types it: the Turkish form ("1234,5") or, failing that, the plain form
// with "." ("1234.5", "1E5"). Blanks around it are allowed; thousands separators are not.
// Throws ConversionError on anything else.
long double localeTextToFloat(const QString &text);

} // namespace zb
