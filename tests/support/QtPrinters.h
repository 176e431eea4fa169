/*
 * PrintTo overloads and a stream operator for Qt strings, string lists, variants and byte arrays,
 * so that failed GoogleTest assertions show readable text.
 */
#pragma once

// Readable failure output for Qt values in GoogleTest assertions.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os) {
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
    *os << '}';
}
inline void PrintTo(const QVariant &v, std::ostream *os) {
    // An invalid QVariant prints as NULL. Any other prints as its type name and string form, for
    // example int(5).
    if (!v.isValid())
        *os << "NULL";
    else
        *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}
inline void PrintTo(const QByteArray &b, std::ostream *os) {
    *os << '"' << b.toStdString() << '"';
}
inline std::ostream &operator<<(std::ostream &os, const QString &s) {
    return os << s.toStdString();
}
