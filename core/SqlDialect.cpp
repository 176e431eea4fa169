#include "SqlDialect.h"

#include "CaseFold.h"

#include <QRegularExpression>

#include <algorithm>

namespace zb {

QString dialectName(TZbConnectionKind kind) {
    return kind == TZbConnectionKind::SQLServer ? kDialectMSSQL : kDialectFirebird;
}

namespace {

bool startsName(QChar c) {
    return c.isLetter() || c == u'_';
}

bool inName(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// What a scan of a statement finds: its placeholders, its comments and the ":" of the variables
// of a block's body, by their positions in the text.
struct StatementParts {
    struct Placeholder {
        qsizetype at = 0;     // the ":"
        qsizetype length = 0; // ":" and the name
        QString name;
    };
    struct Span {
        qsizetype at = 0;
        qsizetype length = 0;
    };
    QList<Placeholder> placeholders;
    QList<Span> comments;
    QList<qsizetype> bodyColons;
};

StatementParts scanStatement(const QString &sql) {
    // A block's body (after its AS) holds its variables, not placeholders; so does the whole of a
    // statement that creates or alters a procedure, trigger or function, which takes no parameters.
    static const QRegularExpression executeBlock(QStringLiteral("^\\s*EXECUTE\\s+BLOCK\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression routineSource(
        QStringLiteral("^\\s*(CREATE\\s+OR\\s+ALTER|CREATE|ALTER|RECREATE)\\s+"
                       "(PROCEDURE|TRIGGER|FUNCTION|PACKAGE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Comments before the statement's first word do not hide what it is.
    QString head = sql;
    static const QRegularExpression leadingComments(QStringLiteral("^(\\s*(--[^\\n]*(\\n|$)|/\\*.*?\\*/))*"),
                                                    QRegularExpression::DotMatchesEverythingOption);
    head.remove(leadingComments);
    const bool block = executeBlock.match(head).hasMatch();
    bool inBody = routineSource.match(head).hasMatch();

    StatementParts parts;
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
            const qsizetype start = i;
            while (i < n && sql[i] != u'\n')
                ++i;
            parts.comments.append({start, i - start});
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            parts.comments.append({i, stop - i});
            i = stop - 1;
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
        if (block && !inBody && depth == 0 && (c == u'A' || c == u'a') && i + 1 < n &&
            (sql[i + 1] == u'S' || sql[i + 1] == u's') && (i == 0 || !inName(sql[i - 1])) &&
            (i + 2 >= n || !inName(sql[i + 2]))) {
            inBody = true; // the block's body begins
            ++i;
            continue;
        }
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
        if (inBody)
            parts.bodyColons.append(i);
        else
            parts.placeholders.append({i, j - i, sql.mid(i + 1, j - i - 1)});
        i = j - 1;
    }
    return parts;
}

} // namespace

QStringList placeholderNames(const QString &sql) {
    QStringList names;
    for (const StatementParts::Placeholder &p : scanStatement(sql).placeholders) {
        bool known = false;
        for (const QString &seen : std::as_const(names))
            known = known || equalsAZ(seen, p.name);
        if (!known)
            names.append(p.name);
    }
    return names;
}

PositionalStatement positionalStatement(const QString &sql) {
    const StatementParts parts = scanStatement(sql);
    // Each change at its position, the text copied between them.
    struct Change {
        qsizetype at;
        qsizetype length;
        int kind; // 0 placeholder, 1 comment, 2 a body variable's ":"
    };
    QList<Change> changes;
    for (const auto &p : parts.placeholders)
        changes.append({p.at, p.length, 0});
    for (const auto &c : parts.comments)
        changes.append({c.at, c.length, 1});
    for (const qsizetype at : parts.bodyColons)
        changes.append({at, 1, 2});
    std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) { return a.at < b.at; });

    PositionalStatement out;
    out.text.reserve(sql.size());
    qsizetype copied = 0;
    for (const Change &change : std::as_const(changes)) {
        out.text += QStringView(sql).sliced(copied, change.at - copied);
        switch (change.kind) {
        case 0:
            out.text += u'?';
            out.names.append(sql.mid(change.at + 1, change.length - 1));
            break;
        case 1:
            for (qsizetype k = change.at; k < change.at + change.length; ++k)
                out.text += sql[k] == u'\n' || sql[k] == u'\r' ? sql[k] : QChar(u' ');
            break;
        default:
            out.text += QStringLiteral(": ");
            break;
        }
        copied = change.at + change.length;
    }
    out.text += QStringView(sql).sliced(copied);
    return out;
}

QString positionalPlaceholders(const QString &sql) {
    return positionalStatement(sql).text;
}

} // namespace zb
