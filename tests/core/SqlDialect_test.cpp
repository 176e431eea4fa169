// What each dialect quotes, and where a statement's placeholders are: only outside its quoted
// parts and comments, with nothing else of the text changed.

#include "SqlDialect.h"

#include <gtest/gtest.h>

using namespace zb;

namespace {

constexpr TZbConnectionKind FB = TZbConnectionKind::Firebird;
constexpr TZbConnectionKind MS = TZbConnectionKind::SQLServer;

// The parts as "Q:" (quoted) or "C:" (comment) and their text; "…" ends a part the text ends in.
QStringList renderedParts(const QString &sql, TZbConnectionKind dialect) {
    QStringList out;
    for (const SqlTextPart &p : quotedPartsAndComments(sql, dialect))
        out << (p.kind == SqlTextPart::Quoted ? QStringLiteral("Q:") : QStringLiteral("C:")) +
                   sql.mid(p.at, p.length) + (p.closed ? QString() : QStringLiteral("…"));
    return out;
}

} // namespace

TEST(SqlDialectScan, PlaceholdersOnlyOutsideQuotedPartsAndComments) {
    struct Case {
        TZbConnectionKind dialect;
        const char *sql;
        QStringList parts;
        const char *sent;  // the text handed to the driver
        QStringList names; // of each "?" in order
    };
    const Case cases[] = {
        // Firebird's literals and quoted names, the quote doubled inside.
        {FB,
         "SELECT 'it''s :a', \"A\"\":B\" FROM T WHERE C = :C",
         {"Q:'it''s :a'", "Q:\"A\"\":B\""},
         "SELECT 'it''s :a', \"A\"\":B\" FROM T WHERE C = ?",
         {"C"}},
        // q'...' with each pair of delimiters and any other character closing with itself.
        {FB,
         "UPDATE T SET A = :A, S = q'{It's /*y*/ z}' WHERE ID = 1",
         {"Q:q'{It's /*y*/ z}'"},
         "UPDATE T SET A = ?, S = q'{It's /*y*/ z}' WHERE ID = 1",
         {"A"}},
        {FB,
         "SELECT q'[a]:b]', Q'(it's)', q'<-- :c>', q'!don't :d!', :E FROM T",
         {"Q:q'[a]:b]'", "Q:Q'(it's)'", "Q:q'<-- :c>'", "Q:q'!don't :d!'"},
         "SELECT q'[a]:b]', Q'(it's)', q'<-- :c>', q'!don't :d!', ? FROM T",
         {"E"}},
        // The first closing delimiter followed by a quote ends it; a "q" ending a name starts none.
        {FB, "SELECT q'{a}b}' || ABQ, :F FROM T", {"Q:q'{a}b}'"}, "SELECT q'{a}b}' || ABQ, ? FROM T", {"F"}},
        {FB, "SELECT ABQ'x:y' FROM T WHERE G = :G", {"Q:'x:y'"}, "SELECT ABQ'x:y' FROM T WHERE G = ?", {"G"}},
        // Nested quotes: each kind is plain text inside the others.
        {FB,
         "SELECT \"it's\", 'say \"hi\" :h', q'{\"'}' FROM T WHERE I = :I",
         {"Q:\"it's\"", "Q:'say \"hi\" :h'", "Q:q'{\"'}'"},
         "SELECT \"it's\", 'say \"hi\" :h', q'{\"'}' FROM T WHERE I = ?",
         {"I"}},
        // Comments that hold quotes, and quotes that hold comment marks; a name used twice.
        {FB,
         "SELECT A -- it's :x\nFROM T /* \"q'{ :y */ WHERE B = :B OR B = :b",
         {"C:-- it's :x", "C:/* \"q'{ :y */"},
         "SELECT A -- it's :x\nFROM T /* \"q'{ :y */ WHERE B = ? OR B = ?",
         {"B", "b"}},
        {FB,
         "SELECT '--', '/*', \"*/\" FROM T WHERE J = :J",
         {"Q:'--'", "Q:'/*'", "Q:\"*/\""},
         "SELECT '--', '/*', \"*/\" FROM T WHERE J = ?",
         {"J"}},
        // Firebird's comments do not nest; brackets quote nothing.
        {FB, "SELECT 1 /* /* */ :K */ FROM T", {"C:/* /* */"}, "SELECT 1 /* /* */ ? */ FROM T", {"K"}},
        {FB, "SELECT [a:b] FROM T", {}, "SELECT [a?] FROM T", {"b"}},
        // SQL Server: brackets quote, "]]" standing for a "]"; comments nest.
        {MS, "SELECT [a:b], :k FROM T", {"Q:[a:b]"}, "SELECT [a:b], ? FROM T", {"k"}},
        {MS,
         "SELECT [a--b] FROM T WHERE ID = :ID",
         {"Q:[a--b]"},
         "SELECT [a--b] FROM T WHERE ID = ?",
         {"ID"}},
        {MS,
         "SELECT [a]]:b], 'it''s :c', \"d:e\" FROM T WHERE F = :F",
         {"Q:[a]]:b]", "Q:'it''s :c'", "Q:\"d:e\""},
         "SELECT [a]]:b], 'it''s :c', \"d:e\" FROM T WHERE F = ?",
         {"F"}},
        {MS,
         "SELECT 1 /* a /* :x */ :y */ FROM T WHERE Z = :Z",
         {"C:/* a /* :x */ :y */"},
         "SELECT 1 /* a /* :x */ :y */ FROM T WHERE Z = ?",
         {"Z"}},
        {MS,
         "SELECT N'x:y' -- [:z\nFROM T WHERE W = :W",
         {"Q:'x:y'", "C:-- [:z"},
         "SELECT N'x:y' -- [:z\nFROM T WHERE W = ?",
         {"W"}},
        // SQL Server has no q'...': its server reads a name q, a literal, and the rest.
        {MS, "SELECT q'{It's :x}' FROM T", {"Q:'{It'", "Q:' FROM T…"}, "SELECT q'{It's ?}' FROM T", {"x"}},
        // A quote or comment never closed runs to the end: nothing in it is a placeholder or changes.
        {FB, "SELECT :A, 'abc :x", {"Q:'abc :x…"}, "SELECT ?, 'abc :x", {"A"}},
        {FB, "SELECT :A, q'{abc :x}", {"Q:q'{abc :x}…"}, "SELECT ?, q'{abc :x}", {"A"}},
        {FB, "SELECT :A, \"abc :x", {"Q:\"abc :x…"}, "SELECT ?, \"abc :x", {"A"}},
        {FB, "SELECT :A /* :x", {"C:/* :x…"}, "SELECT ? /* :x", {"A"}},
        {MS, "SELECT :A, [abc :x", {"Q:[abc :x…"}, "SELECT ?, [abc :x", {"A"}},
        {MS, "SELECT :A /* /* */ :x", {"C:/* /* */ :x…"}, "SELECT ? /* /* */ :x", {"A"}},
        // A line comment that ends the text is whole.
        {MS, "SELECT :A -- :x", {"C:-- :x"}, "SELECT ? -- :x", {"A"}},
    };
    for (const Case &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        const char *dialect = c.dialect == FB ? "Firebird: " : "SQL Server: ";
        EXPECT_EQ(renderedParts(sql, c.dialect), c.parts) << dialect << c.sql;
        const PositionalStatement p = positionalStatement(sql, c.dialect);
        EXPECT_EQ(p.text, QString::fromUtf8(c.sent)) << dialect << c.sql;
        EXPECT_EQ(p.names, c.names) << dialect << c.sql;
        QStringList once;
        for (const QString &name : c.names)
            if (!once.contains(name, Qt::CaseInsensitive))
                once << name;
        EXPECT_EQ(placeholderNames(sql, c.dialect), once) << dialect << c.sql;
    }
}
