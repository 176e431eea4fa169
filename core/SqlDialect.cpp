#include "SqlDialect.h"

#include "CaseFold.h"

#include <QRegularExpression>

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

namespace {

bool startsName(QChar c) {
    return c.isLetter() || c == u'_';
}

bool inName(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

} // namespace

QStringList placeholderNames(const QString &sql) {
    static const QRegularExpression executeBlock(QStringLiteral("^\\s*EXECUTE\\s+BLOCK\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const bool block = executeBlock.match(sql).hasMatch();
    QStringList names;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') { // a literal or a quoted name, quotes inside doubled
            for (++i; i < n; ++i) {
                if (sql[i] != c)
                    continue;
                if (i + 1 < n && sql[i + 1] == c) {
                    ++i;
                    continue;
                }
                break;
            }
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == u'(') {
            ++depth;
            continue;
        }
        if (c == u')') {
            --depth;
            continue;
        }
        if (block && depth == 0 && (c == u'A' || c == u'a') && i + 1 < n &&
            (sql[i + 1] == u'S' || sql[i + 1] == u's') && (i == 0 || !inName(sql[i - 1])) &&
            (i + 2 >= n || !inName(sql[i + 2])))
            break;                          // the block's body begins
        if (startsName(c) || c.isDigit()) { // a word: skipped whole, so "AS" is found only as one
            while (i + 1 < n && inName(sql[i + 1]))
                ++i;
            continue;
        }
        if (c != u':')
            continue;
        if (i + 1 < n && sql[i + 1] == u':') { // "::" is no placeholder
            ++i;
            continue;
        }
        if (i + 1 >= n || !startsName(sql[i + 1]))
            continue;
        qsizetype j = i + 1;
        while (j < n && inName(sql[j]))
            ++j;
        const QString name = sql.mid(i + 1, j - i - 1);
        bool known = false;
        for (const QString &seen : std::as_const(names))
            known = known || equalsAZ(seen, name);
        if (!known)
            names.append(name);
        i = j - 1;
    }
    return names;
}

} // namespace zb
