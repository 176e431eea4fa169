#include "FloatText.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace zb {

QString floatToText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0.0)
        return QStringLiteral("0");

    // 15 significant digits, the way the platform rounds them. std::to_chars never looks at the C
    // library's locale: the text is the same whatever the user's decimal separator is.
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, 14);
    *written.ptr = '\0';
    // buf: [-]d.dddddddddddddde[+-]xx
    const char *p = buf;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    QString digits;
    while (*p && *p != 'e') {
        if (*p != '.')
            digits.append(QLatin1Char(*p));
        ++p;
    }
    // value = d.ddd * 10^exp10
    const char *e = *p ? p + 1 : p;
    if (*e == '+')
        ++e; // from_chars takes a "-" but no "+"
    int exp10 = 0;
    std::from_chars(e, buf + sizeof buf, exp10);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    // The platform's decimal exponent counts the digits before the point (0.d * 10^e).
    const int exponent = exp10 + 1;
    QString out;
    if (exponent > 15 || exponent < -3) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += u'.' + digits.mid(1);
        out += u'E';
        out += QString::number(exp10);
    } else if (exponent <= 0) {
        out = QStringLiteral("0.") + QString(-exponent, u'0') + digits;
    } else if (digits.size() <= exponent) {
        out = digits + QString(exponent - digits.size(), u'0');
    } else {
        out = digits.left(exponent) + u'.' + digits.mid(exponent);
    }
    return negative ? u'-' + out : out;
}

std::optional<double> textToFloat(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The C locale's conversion, with "." whatever the user's locale; a thousands separator makes
    // the text malformed (4,062.2 is not a number this program writes).
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = c.toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace zb
