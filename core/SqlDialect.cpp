#include "SqlDialect.h"

namespace zb {

QString dialectName(TZbConnectionKind kind) {
    return kind == TZbConnectionKind::SQLServer ? kDialectMSSQL : kDialectFirebird;
}

QString positionalPlaceholders(const QString &sql) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$'))
                ++j;
            out += u'?';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace zb
