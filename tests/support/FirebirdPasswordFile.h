#pragma once

// The SYSDBA login Debian's Firebird package writes at installation, read by the tests' Firebird
// fixture and the Firebird benchmark when ISC_USER / ISC_PASSWORD are not set.

#include <QFile>
#include <QString>
#include <QStringList>

namespace zbtest {

// The value of `key` (ISC_USER, ISC_PASSWORD) in /etc/firebird/3.0/SYSDBA.password, without its
// quotes; empty when the file or the key is missing.
inline QString passwordFileValue(const QString &key) {
    QFile file(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (QString line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        line = line.trimmed();
        if (!line.startsWith(key + u'='))
            continue;
        QString value = line.mid(key.size() + 1).trimmed();
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace zbtest
