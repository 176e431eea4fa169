#include "SqlDialect.h"

#include "CaseFold.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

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

// The end (one past) of a quote opened at `open` that closes with `close`, a doubled `close` standing
// for itself; -1 when the text ends first.
qsizetype doubledQuoteEnd(const QString &sql, qsizetype open, QChar close) {
    const qsizetype n = sql.size();
    for (qsizetype i = open + 1; i < n; ++i) {
        if (sql[i] != close)
            continue;
        if (i + 1 < n && sql[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// Firebird's q'x...x': the text ends at the first closing character followed by "'".
qsizetype alternateQuoteEnd(const QString &sql, qsizetype q) {
    if (q + 2 >= sql.size())
        return -1;
    QChar close = sql[q + 2];
    switch (close.unicode()) {
    case u'(':
        close = u')';
        break;
    case u'[':
        close = u']';
        break;
    case u'{':
        close = u'}';
        break;
    case u'<':
        close = u'>';
        break;
    default:
        break;
    }
    const qsizetype at = sql.indexOf(QString(close) + u'\'', q + 3);
    return at < 0 ? -1 : at + 2;
}

// The end of a "/*" comment; SQL Server's nest, Firebird's end at the first "*/".
qsizetype blockCommentEnd(const QString &sql, qsizetype open, bool nested) {
    const qsizetype n = sql.size();
    int depth = 1;
    for (qsizetype i = open + 2; i + 1 < n; ++i) {
        if (nested && sql[i] == u'/' && sql[i + 1] == u'*') {
            ++depth;
            ++i;
        } else if (sql[i] == u'*' && sql[i + 1] == u'/') {
            ++i;
            if (--depth == 0)
                return i + 1;
        }
    }
    return -1;
}

// The quoted part or comment that begins at i, if one does. A q'...' literal begins only where a
// word does (ABQ'X' is the name ABQ before a literal).
std::optional<SqlTextPart> partAt(const QString &sql, qsizetype i, TZbConnectionKind dialect) {
    const qsizetype n = sql.size();
    const QChar c = sql[i];
    const QChar next = i + 1 < n ? sql[i + 1] : QChar();
    const bool sqlServer = dialect == TZbConnectionKind::SQLServer;
    SqlTextPart part{SqlTextPart::Quoted, i, 0, true};
    qsizetype end = -1;
    if (c == u'\'' || c == u'"') {
        end = doubledQuoteEnd(sql, i, c);
    } else if (sqlServer && c == u'[') {
        end = doubledQuoteEnd(sql, i, u']');
    } else if (!sqlServer && (c == u'q' || c == u'Q') && next == u'\'' && (i == 0 || !inName(sql[i - 1]))) {
        end = alternateQuoteEnd(sql, i);
    } else if (c == u'-' && next == u'-') {
        part.kind = SqlTextPart::Comment;
        end = sql.indexOf(u'\n', i);
        if (end < 0)
            end = n; // a line comment ends with the text as well as with its line
    } else if (c == u'/' && next == u'*') {
        part.kind = SqlTextPart::Comment;
        end = blockCommentEnd(sql, i, sqlServer);
    } else {
        return std::nullopt;
    }
    part.closed = end >= 0;
    part.length = (end >= 0 ? end : n) - i;
    return part;
}

// What a scan of a statement finds: its placeholders and its comments, by their positions.
struct StatementParts {
    struct Placeholder {
        qsizetype at = 0;     // the ":"
        qsizetype length = 0; // ":" and the name
        QString name;
    };
    QList<Placeholder> placeholders;
    QList<SqlTextPart> comments;
};

// The statement from its first word on: blanks and comments before it do not hide what it is.
QString fromFirstWord(const QString &sql, TZbConnectionKind dialect) {
    qsizetype i = 0;
    while (i < sql.size()) {
        if (sql[i].isSpace()) {
            ++i;
            continue;
        }
        const std::optional<SqlTextPart> part = partAt(sql, i, dialect);
        if (!part || part->kind != SqlTextPart::Comment)
            break;
        i += part->length;
    }
    return sql.mid(i);
}

StatementParts scanStatement(const QString &sql, TZbConnectionKind dialect) {
    // A block's body (after its AS) holds its variables, not placeholders; so does the whole of a
    // statement that creates or alters a procedure, trigger or function, which takes no parameters.
    static const QRegularExpression executeBlock(QStringLiteral("^EXECUTE\\s+BLOCK\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression routineSource(
        QStringLiteral("^(CREATE\\s+OR\\s+ALTER|CREATE|ALTER|RECREATE)\\s+"
                       "(PROCEDURE|TRIGGER|FUNCTION|PACKAGE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QString head = fromFirstWord(sql, dialect);
    const bool block = executeBlock.match(head).hasMatch();
    bool inBody = routineSource.match(head).hasMatch();

    StatementParts parts;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (const std::optional<SqlTextPart> part = partAt(sql, i, dialect)) {
            if (part->kind == SqlTextPart::Comment)
                parts.comments.append(*part);
            i += part->length - 1;
            continue;
        }
        const QChar c = sql[i];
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
        if (!inBody)
            parts.placeholders.append({i, j - i, sql.mid(i + 1, j - i - 1)});
        i = j - 1;
    }
    return parts;
}

} // namespace

QList<SqlTextPart> quotedPartsAndComments(const QString &sql, TZbConnectionKind dialect) {
    QList<SqlTextPart> found;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (const std::optional<SqlTextPart> part = partAt(sql, i, dialect)) {
            found.append(*part);
            i += part->length - 1;
        } else if (startsName(sql[i]) || sql[i].isDigit()) { // a word: no literal begins inside it
            while (i + 1 < n && inName(sql[i + 1]))
                ++i;
        }
    }
    return found;
}

QStringList placeholderNames(const QString &sql, TZbConnectionKind dialect) {
    QStringList names;
    for (const StatementParts::Placeholder &p : scanStatement(sql, dialect).placeholders) {
        bool known = false;
        for (const QString &seen : std::as_const(names))
            known = known || equalsAZ(seen, p.name);
        if (!known)
            names.append(p.name);
    }
    return names;
}

QList<SqlTextPart> placeholderParts(const QString &sql, TZbConnectionKind dialect) {
    QList<SqlTextPart> parts;
    for (const StatementParts::Placeholder &p : scanStatement(sql, dialect).placeholders)
        parts.append({SqlTextPart::Placeholder, p.at, p.length, true});
    return parts;
}

QString commentsBlanked(const QString &sql, TZbConnectionKind dialect) {
    QString out = sql;
    for (const SqlTextPart &part : quotedPartsAndComments(sql, dialect))
        if (part.kind == SqlTextPart::Comment)
            for (qsizetype k = part.at; k < part.at + part.length; ++k)
                if (out[k] != u'\n' && out[k] != u'\r')
                    out[k] = u' ';
    return out;
}

PositionalStatement positionalStatement(const QString &sql, TZbConnectionKind dialect,
                                        StatementComments comments) {
    const StatementParts parts = scanStatement(sql, dialect);
    // Each change at its position, the text copied between them.
    struct Change {
        qsizetype at;
        qsizetype length;
        bool placeholder; // else a comment to blank
    };
    QList<Change> changes;
    for (const auto &p : parts.placeholders)
        changes.append({p.at, p.length, true});
    if (comments == StatementComments::Blanked)
        for (const SqlTextPart &c : parts.comments)
            changes.append({c.at, c.length, false});
    std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) { return a.at < b.at; });

    PositionalStatement out;
    out.text.reserve(sql.size());
    qsizetype copied = 0;
    for (const Change &change : std::as_const(changes)) {
        out.text += QStringView(sql).sliced(copied, change.at - copied);
        if (change.placeholder) {
            out.text += u'?';
            out.names.append(sql.mid(change.at + 1, change.length - 1));
        } else {
            for (qsizetype k = change.at; k < change.at + change.length; ++k)
                out.text += sql[k] == u'\n' || sql[k] == u'\r' ? sql[k] : QChar(u' ');
        }
        copied = change.at + change.length;
    }
    out.text += QStringView(sql).sliced(copied);
    return out;
}

QString positionalPlaceholders(const QString &sql, TZbConnectionKind dialect) {
    return positionalStatement(sql, dialect).text;
}

} // namespace zb
