/*
 * Finds the SQLite ODBC driver library at a few fixed install paths and splits a connection string
 * into key/value attributes the way a driver would, so tests can check what a driver would
 * receive.
 */
#include "OdbcHelpers.h"

#include <QFileInfo>

namespace zbtest {

QString sqliteOdbcDriver() {
    for (const char *path : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                             "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                             "/usr/lib/odbc/libsqlite3odbc.so", "/usr/lib64/libsqlite3odbc.so"})
        if (QFileInfo(QString::fromLatin1(path)).isFile())
            return QString::fromLatin1(path);
    return {};
}

// Leading and repeated ";" are skipped, and a trailing piece with no "=" is dropped. Example with
// the ODBC rule: "A=1;B={x}}y};C" yields A="1" and B="x}y", and "C" is lost.
zb::OdbcAttributes parseConnectionString(const QString &s, BraceRule rule) {
    zb::OdbcAttributes out;
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] == u';') {
            ++i;
            continue;
        }
        const qsizetype eq = s.indexOf(u'=', i);
        if (eq < 0)
            break;
        const QString key = s.mid(i, eq - i);
        i = eq + 1;
        QString value;
        if (i < s.size() && s[i] == u'{' && rule == BraceRule::FreeTds13) {
            // Example with FreeTds13: "B={a}b};C=2" gives B="a}b", because the first "};" closes
            // the value. The index then lands on that ";", which the loop skips.
            const qsizetype end = s.indexOf(QStringLiteral("};"), i + 1);
            value = s.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? s.size() : end + 1;
        } else if (i < s.size() && s[i] == u'{') {
            for (++i; i < s.size(); ++i) {
                if (s[i] == u'}') {
                    if (i + 1 < s.size() && s[i + 1] == u'}') {
                        value += u'}';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i];
            }
        } else {
            const qsizetype end = s.indexOf(u';', i);
            value = s.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? s.size() : end;
        }
        out.append({key, value});
    }
    return out;
}

} // namespace zbtest
