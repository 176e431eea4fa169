#pragma once

#include <QString>

namespace zb {

// Case-blind comparison of the core: only A-Z fold to a-z; Turkish letters (İ, ı, Ş, ...) and every
// other character compare exactly.
inline QChar foldAZ(QChar c) {
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
}
QString foldAZ(const QString &text);
bool equalsAZ(const QString &a, const QString &b);

} // namespace zb
