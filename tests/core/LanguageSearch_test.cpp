// The in-memory language lookup: key search at line starts, values, case-blind mode, the override
// list, and the caption key encoding.
#include "CaseFold.h"
#include "LanguageSearch.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using zb::TBaseSearch;

namespace {

// One occurrence of a key. The defaulted equality lets a whole vector of hits from the search be
// compared with the reference list in one EXPECT_EQ.
struct Hit {
    // This is the start of the line, where the key's first character sits, not the line break
    // before it.
    qsizetype pos; // text position of the key
    QString value;
    bool operator==(const Hit &) const = default;
};

// The bounds test comes first, so a prefix that would run past the end of the text gives false
// without indexing beyond it. In case-blind mode each pair is compared through zb::foldAZ.
bool startsWithAt(const QString &text, qsizetype pos, const QString &prefix, bool caseSensitive) {
    if (pos + prefix.size() > text.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const QChar a = text[pos + i], b = prefix[i];
        if (caseSensitive ? a != b : zb::foldAZ(a) != zb::foldAZ(b))
            return false;
    }
    return true;
}

// Stops at the first CR or LF, or at the end of the text. The value never includes a line break:
// "Save\r\n" gives "Save", a lone CR also ends it, and trailing blanks are kept.
QString restOfLine(const QString &text, qsizetype from) {
    qsizetype end = from;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return text.mid(from, end - from);
}

// The plain definition the search must agree with: every line start (the text's start or after
// an LF) whose text begins with key + "=", taken in order, a later hit beginning after the
// earlier one's "key=" including its line break.
std::vector<Hit> lineStartHits(const QString &text, const QString &key, bool caseSensitive,
                               qsizetype from = 0) {
    // This is the reference definition.
    std::vector<Hit> hits;
    // An empty key has no hits, even in "=x\r\n", so a lookup of it gives the empty key back.
    if (key.isEmpty())
        return hits;
    // The trailing '=' keeps a longer key from matching. "Kaydet ve Kapat=…" is no hit for
    // "Kaydet", while "A=B" as a key still matches "A=B=Ok".
    const QString prefix = key + u'=';
    for (qsizetype p = from; p < text.size(); ++p) {
        // A line starts only at position 0 or right after an LF. The character after a lone CR
        // therefore does not start a line.
        if (p > 0 && text[p - 1] != u'\n')
            continue;
        // Steps past the previous hit's "key=" plus one character for its line break, as the
        // search resumes after its "\n"+key+"=" window. With "Kaydet", prefix size 7, a hit at 0
        // lets candidates start from 8.
        if (!hits.empty() && p < hits.back().pos + prefix.size() + 1)
            continue;
        if (startsWithAt(text, p, prefix, caseSensitive))
            hits.push_back({p, restOfLine(text, p + prefix.size())});
    }
    return hits;
}

QString lineStartLookup(const QString &text, const QString &key, bool caseSensitive) {
    const std::vector<Hit> hits = lineStartHits(text, key, caseSensitive);
    // Only the first hit counts. If its value is empty the key itself comes back, even when a
    // later line has a value, so "Kaydet=\r\nKaydet=Store" gives "Kaydet".
    return hits.empty() || hits.front().value.isEmpty() ? key : hits.front().value;
}

// Horspool as a 64K-table search that looks up the text character as it stands and starts at the
// text's first character: the shape that jumps over matches in case-blind mode and never sees
// the first line.
int tableSearchWithoutTextFolding(const QString &text, const QString &pattern, bool caseSensitive) {
    // m is the pattern length and n the text length, each taken as int.
    const int m = int(pattern.size()), n = int(text.size());
    auto key = [&](QChar c) { return (caseSensitive ? c : zb::foldAZ(c)).unicode(); };
    // There is one slot per UTF-16 code unit, each defaulting to a shift of the full pattern
    // length.
    std::vector<int> shift(65536, m);
    // The shifts are filled from the folded pattern characters, excluding the last one. A later j
    // overwrites an earlier one, so a repeated character keeps its rightmost shift.
    for (int j = 1; j <= m - 1; ++j)
        shift[key(pattern[j - 1])] = m - j;
    const char16_t last = key(pattern[m - 1]);
    // The last character's own shift is saved as the step to take after a failed comparison. Its
    // slot is then set to zero, to mark that the window end matches the last pattern character.
    const int jump = shift[last];
    shift[last] = 0;
    // The first window ends at m-1, that is, it starts at the text's first character. A pattern
    // that begins with "\n" therefore never matches a key on line one.
    for (int end = m - 1; end < n;) {
        // The table is indexed with the raw text character. In case-blind mode, a text letter
        // whose folded form differs from itself finds the default shift m, not the shift of its
        // folded form.
        if (const int s = shift[text[end].unicode()]; s != 0) {
            end += s;
            continue;
        }
        int j = 0;
        // The last character is already known to match, so only the first m-1 characters are
        // compared, folded on both sides.
        while (j < m - 1 && key(text[end - m + 1 + j]) == key(pattern[j]))
            ++j;
        if (j == m - 1)
            return end - m + 1;
        end += jump;
    }
    return -1;
}

// A new search per call, with the case mode set before the data. Find with true falls back to the
// key itself when the key is missing or its value is empty, as the cases below show.
QString lookup(const QString &text, const QString &key, bool caseSensitive) {
    TBaseSearch search;
    search.setCaseSensitive(caseSensitive);
    search.SetData(text);
    return search.Find(key, true);
}

} // namespace

TEST(LanguageSearch, FindsValuesAtEveryLineStart) {
    struct Case {
        const char *name;
        QString text;
        QString key;
        bool caseSensitive;
        QString expected;
    };
    // "A^EB" in the cases is the encoded form of the key "A=B" (see CaptionKeyEncoding). Its value
    // keeps its own '=' characters.
    const QString kaydet = QStringLiteral("Kaydet");
    const std::vector<Case> cases = {
        {"first line", QStringLiteral("Kaydet=Save\r\nSil=Delete\r\n"), kaydet, true, QStringLiteral("Save")},
        {"later line", QStringLiteral("Sil=Delete\r\nKaydet=Save\r\n"), kaydet, true, QStringLiteral("Save")},
        {"LF lines", QStringLiteral("Sil=Delete\nKaydet=Save\n"), kaydet, true, QStringLiteral("Save")},
        {"last line without break", QStringLiteral("Sil=Delete\r\nKaydet=Save"), kaydet, true,
         QStringLiteral("Save")},
        {"two trailing blanks kept", QStringLiteral("Kaydet=Save  \r\n"), kaydet, true,
         QStringLiteral("Save  ")},
        {"empty value counts as absent", QStringLiteral("Kaydet=\r\n"), kaydet, true, kaydet},
        {"first line wins", QStringLiteral("Kaydet=Save\r\nKaydet=Store\r\n"), kaydet, true,
         QStringLiteral("Save")},
        {"first line wins even when empty", QStringLiteral("Kaydet=\r\nKaydet=Store\r\n"), kaydet, true,
         kaydet},
        {"not at a line start", QStringLiteral("xKaydet=No\r\n"), kaydet, true, kaydet},
        {"longer key is another key", QStringLiteral("Kaydet ve Kapat=Save and close\r\n"), kaydet, true,
         kaydet},
        {"value keeps its equals signs", QStringLiteral("A^EB=x=y\r\n"), QStringLiteral("A^EB"), true,
         QStringLiteral("x=y")},
        {"key with a plain equals sign", QStringLiteral("A=B=Ok\r\n"), QStringLiteral("A=B"), true,
         QStringLiteral("Ok")},
        {"notes and headings ignored", QStringLiteral("[English]\r\n; notes\r\nKaydet=Save\r\n"), kaydet,
         true, QStringLiteral("Save")},
        {"case-sensitive misses other case", QStringLiteral("kaydet=Save\r\n"), kaydet, true, kaydet},
        {"case-blind lower-case key", QStringLiteral("kaydet=Save\r\n"), kaydet, false,
         QStringLiteral("Save")},
        {"case-blind upper-case query", QStringLiteral("kaydet=Save\r\n"), QStringLiteral("KAYDET"), false,
         QStringLiteral("Save")},
        {"dotted capital I is not i", QStringLiteral("İptal=Cancel\r\n"), QStringLiteral("iptal"), false,
         QStringLiteral("iptal")},
        {"dotted capital I exactly", QStringLiteral("İptal=Cancel\r\n"), QStringLiteral("İptal"), false,
         QStringLiteral("Cancel")},
        {"dotless i is not I", QStringLiteral("ıslak=Wet\r\n"), QStringLiteral("Islak"), false,
         QStringLiteral("Islak")},
        {"no text", QString(), kaydet, false, kaydet},
        {"empty key", QStringLiteral("=x\r\n"), QString(), false, QString()},
    };
    for (const Case &c : cases) {
        // Each case is checked against its written expectation and against the reference. A case
        // whose expectation disagrees with the reference would fail the second check as well.
        EXPECT_EQ(lookup(c.text, c.key, c.caseSensitive), c.expected) << c.name;
        EXPECT_EQ(lookup(c.text, c.key, c.caseSensitive), lineStartLookup(c.text, c.key, c.caseSensitive))
            << c.name;
    }
}

TEST(LanguageSearch, FindWithoutOriginalGivesEmptyForMissingKey) {
    TBaseSearch search;
    search.SetData(QStringLiteral("Kaydet=\r\nSil=Delete\r\n"));
    // With false, an empty value and a missing key both give an empty string, not the key.
    EXPECT_EQ(search.Find(QStringLiteral("Kaydet"), false), QString());
    EXPECT_EQ(search.Find(QStringLiteral("Yok"), false), QString());
    EXPECT_EQ(search.Find(QStringLiteral("Sil"), false), QStringLiteral("Delete"));
    // donusDegeri keeps the result of the last Find.
    EXPECT_EQ(search.donusDegeri(), QStringLiteral("Delete"));
}

TEST(LanguageSearch, NullSeparatorCollectsNoValue) {
    TBaseSearch search;
    search.SetData(QStringLiteral("Kaydet=Save\r\n"));
    // With a null setAyirac character, no value is taken after the key, so Find falls back to the
    // key. Setting '=' again restores the value.
    search.setAyirac(QChar());
    EXPECT_EQ(search.Find(QStringLiteral("Kaydet"), true), QStringLiteral("Kaydet"));
    search.setAyirac(u'=');
    EXPECT_EQ(search.Find(QStringLiteral("Kaydet"), true), QStringLiteral("Save"));
}

TEST(LanguageSearch, PatternIsKeyBetweenLineBreakAndEquals) {
    TBaseSearch search;
    search.setPattern(QStringLiteral("Kaydet"));
    // The stored pattern is the key framed by "\n" and "=". A key on the first line still matches,
    // as the "first line" case shows.
    EXPECT_EQ(search.pattern(), QStringLiteral("\nKaydet="));
    search.setPattern(QString());
    // An empty key stores an empty pattern, not "\n=".
    EXPECT_EQ(search.pattern(), QString());
}

TEST(LanguageSearch, SwitchingCaseModeRebuildsTheSearch) {
    TBaseSearch search;
    search.SetData(QStringLiteral("Sil=Delete\r\nkaydet=Save\r\n"));
    // The search changes mode without a second SetData, so setCaseSensitive must take effect on
    // data already given.
    EXPECT_EQ(search.Find(QStringLiteral("KAYDET"), true), QStringLiteral("KAYDET"));
    search.setCaseSensitive(false);
    EXPECT_EQ(search.Find(QStringLiteral("KAYDET"), true), QStringLiteral("Save"));
    search.setCaseSensitive(true);
    EXPECT_EQ(search.Find(QStringLiteral("KAYDET"), true), QStringLiteral("KAYDET"));
}

TEST(LanguageSearch, OverrideListReplacesTheResult) {
    struct Case {
        const char *name;
        QStringList overrides;
        QString key;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"override of the found value, name case-blind",
         {QStringLiteral("save=Store")},
         QStringLiteral("Kaydet"),
         QStringLiteral("Store")},
        {"override of an untranslated key",
         {QStringLiteral("Yok=Var")},
         QStringLiteral("Yok"),
         QStringLiteral("Var")},
        {"first matching line",
         {QStringLiteral("Save=One"), QStringLiteral("SAVE=Two")},
         QStringLiteral("Kaydet"),
         QStringLiteral("One")},
        {"empty override ignored",
         {QStringLiteral("Save=")},
         QStringLiteral("Kaydet"),
         QStringLiteral("Save")},
        {"other names ignored",
         {QStringLiteral("Delete=Remove")},
         QStringLiteral("Kaydet"),
         QStringLiteral("Save")},
        {"Turkish letters compare exactly",
         {QStringLiteral("iptal=Abort")},
         QStringLiteral("İptal"),
         QStringLiteral("İptal")},
    };
    for (const Case &c : cases) {
        TBaseSearch search;
        search.SetData(QStringLiteral("Kaydet=Save\r\n"));
        // A local copy is made, because the search is handed a raw pointer to it. The list must
        // outlive every Find that reads it.
        QStringList overrides = c.overrides;
        // Each override line is "name=value". The name is matched against the found value, or
        // against the key when nothing was found.
        search.SList_LangCust = &overrides;
        EXPECT_EQ(search.Find(c.key, true), c.expected) << c.name;
        // donusDegeri reports the overridden result too, not the file's value.
        EXPECT_EQ(search.donusDegeri(), c.expected) << c.name;
    }
}

TEST(LanguageSearch, FindNextWalksEveryOccurrenceAndFindFromStartsLater) {
    // The lines start at 0, 10, 17, 26 and 35, so the hits are at 0, 17, 26 and 35. The empty
    // value at 26 is still an occurrence, and "kaydet" at 35 matches only case-blind.
    const QString text = QStringLiteral("Kaydet=1\r\nSil=x\r\nKaydet=2\nKaydet=\r\nkaydet=4");
    TBaseSearch search;
    search.SetData(text);
    search.setCaseSensitive(false);
    search.setPattern(QStringLiteral("Kaydet"));
    std::vector<Hit> found;
    for (int pos = search.FindNext(); pos >= 0; pos = search.FindNext())
        found.push_back({pos, search.donusDegeri()});
    EXPECT_EQ(found, lineStartHits(text, QStringLiteral("Kaydet"), false));
    EXPECT_EQ(found.size(), 4u);
    EXPECT_EQ(search.FindNext(), -1);

    const qsizetype second = found[1].pos;
    // A match that starts exactly at the given position counts, so FindFrom(17) gives 17, and its
    // value "2" is left in donusDegeri.
    EXPECT_EQ(search.FindFrom(int(second)), second);
    EXPECT_EQ(search.donusDegeri(), QStringLiteral("2"));
    EXPECT_EQ(search.FindFrom(int(second) + 1), found[2].pos);
    // A negative start behaves like 0 and finds the first-line key.
    EXPECT_EQ(search.FindFrom(-5), 0);
}

// Windows whose end lands on an upper-case letter in case-blind mode, and a key on the first line:
// a search that looks the text character up unfolded, or starts at the text's first character,
// misses these.
TEST(LanguageSearch, FindsMatchesThatUnfoldedShiftsJumpOver) {
    struct Case {
        const char *name;
        QString text;
        QString key;
        bool caseSensitive;
    };
    const std::vector<Case> cases = {
        {"upper-case letter under the window end", QStringLiteral("Q\nAB=v\r\n"), QStringLiteral("ab"),
         false},
        {"upper-case query over lower-case file", QStringLiteral("x\r\nKAYDET=Save\r\n"),
         QStringLiteral("kaydet"), false},
        {"key on the first line", QStringLiteral("Kaydet=Save\r\n"), QStringLiteral("Kaydet"), true},
    };
    for (const Case &c : cases) {
        const QString pattern = QStringLiteral("\n") + c.key + u'=';
        // This asserts that the reference table search misses the case, so the case really
        // exercises what it describes.
        ASSERT_EQ(tableSearchWithoutTextFolding(c.text, pattern, c.caseSensitive), -1) << c.name;
        const QString expected = lineStartLookup(c.text, c.key, c.caseSensitive);
        // This asserts that the line-start definition finds a non-empty value here, so the search
        // under test must return a translation, not the key.
        ASSERT_NE(expected, c.key) << c.name;
        EXPECT_EQ(lookup(c.text, c.key, c.caseSensitive), expected) << c.name;
    }
}

// Many generated files and keys with a fixed seed: the search agrees with the line-start
// definition on the first value, on every occurrence, and on searches from a later position.
TEST(LanguageSearch, AgreesWithLineStartLookupOnGeneratedTexts) {
    // The fixed seed makes a failing round repeat. The messages give the round, the key and the
    // text.
    std::mt19937 random(20110312);
    auto pick = [&](const QString &from) {
        return from[std::uniform_int_distribution<int>(0, int(from.size()) - 1)(random)];
    };
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    // Keys may hold '=', blanks, the apostrophe and the Turkish dotted and dotless I, which must
    // compare only as written.
    const QString keyChars = QStringLiteral("aAbBkKıİ= '");
    const QString valueChars = QStringLiteral("xyXY= ^ı");
    // A lone CR is one of the breaks, so the line after it is not a line start.
    const QStringList breaks = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};

    auto randomKey = [&]() {
        QString key;
        const int length = std::uniform_int_distribution<int>(1, 4)(random);
        for (int i = 0; i < length; ++i)
            key += pick(keyChars);
        return key;
    };
    auto recase = [&](QString key) {
        for (QChar &c : key)
            if (chance(50))
                c = c.isUpper() && c.unicode() < 128 ? c.toLower() : (c.unicode() < 128 ? c.toUpper() : c);
        return key;
    };

    int translated = 0, missing = 0, occurrences = 0;
    for (int round = 0; round < 1500; ++round) {
        QStringList keys;
        for (int i = 0; i < 5; ++i)
            keys << randomKey();
        QString text;
        const int lines = std::uniform_int_distribution<int>(0, 12)(random);
        for (int i = 0; i < lines; ++i) {
            // A "; " note line with a key-like text after it. It is not at a key's start, so it
            // never matches.
            if (chance(15))
                text += QStringLiteral("; ") + randomKey();
            else {
                // A stray character before the key moves the key off the line start, or makes it a
                // longer key.
                if (chance(10))
                    text += pick(keyChars);
                text += recase(keys[std::uniform_int_distribution<int>(0, 4)(random)]) + u'=';
                // From 0 to 3 value characters, so empty values, which count as absent, are
                // common.
                const int valueLength = std::uniform_int_distribution<int>(0, 3)(random);
                for (int v = 0; v < valueLength; ++v)
                    text += pick(valueChars);
            }
            // Lines between are always separated. The last line ends with a break only half of the
            // time.
            if (i + 1 < lines || chance(50))
                text += breaks[std::uniform_int_distribution<int>(0, 2)(random)];
        }

        for (const bool caseSensitive : {true, false}) {
            TBaseSearch search;
            search.setCaseSensitive(caseSensitive);
            search.SetData(text);
            for (int q = 0; q < 8; ++q) {
                // The first five queries are keys that appear in the text, in a random case. The
                // last three are new random keys and mostly miss.
                const QString key = q < 5 ? recase(keys[q]) : randomKey();
                const QString expected = lineStartLookup(text, key, caseSensitive);
                ASSERT_EQ(search.Find(key, true), expected)
                    << "round " << round << " key " << key.toStdString() << " text " << text.toStdString();
                (expected == key ? missing : translated)++;

                // setPattern on the same search object restarts the occurrence walk from the
                // text's start.
                search.setPattern(key);
                std::vector<Hit> found;
                for (int pos = search.FindNext(); pos >= 0; pos = search.FindNext())
                    found.push_back({pos, search.donusDegeri()});
                ASSERT_EQ(found, lineStartHits(text, key, caseSensitive)) << "round " << round;
                occurrences += int(found.size());

                // The range includes text.size() itself, where FindFrom must give -1.
                const int from = std::uniform_int_distribution<int>(0, int(text.size()))(random);
                const std::vector<Hit> later = lineStartHits(text, key, caseSensitive, from);
                // The reference search from that position gives the first hit at or after it, or
                // nothing.
                ASSERT_EQ(search.FindFrom(from), later.empty() ? -1 : int(later.front().pos))
                    << "round " << round;
            }
        }
    }
    // The generated cases exercise both outcomes in quantity.
    EXPECT_GT(translated, 1000);
    // Both the found and the missing outcome must occur well over a thousand times, so neither
    // side of the comparison goes untested.
    EXPECT_GT(missing, 1000);
    EXPECT_GT(occurrences, 5000);
}

// The cases show '=' written as ^E, the apostrophe as ^T, each of CRLF, CR and LF as one ^M, and
// '&' marks dropped or reduced as in the first cases. No key in these cases holds a raw '=' or
// line break.
TEST(LanguageSearch, CaptionKeyEncoding) {
    struct Case {
        QString text;
        QString key;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("&Kaydet"), QStringLiteral("Kaydet")},
        {QStringLiteral("Kaydet && &Kapat"), QStringLiteral("Kaydet & &Kapat")},
        {QStringLiteral("A=B"), QStringLiteral("A^EB")},
        {QStringLiteral("Dosya'yı aç"), QStringLiteral("Dosya^Tyı aç")},
        {QStringLiteral("Bir\r\nİki\rÜç\nDört"), QStringLiteral("Bir^Mİki^MÜç^MDört")},
        {QStringLiteral("'a'='b'&"), QStringLiteral("^Ta^T^E^Tb^T")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zb::EncodeLangKey(c.text), c.key) << c.text.toStdString();

    struct Decode {
        QString value;
        QString text;
    };
    const std::vector<Decode> decodes = {
        {QStringLiteral("Save^Mall"), QStringLiteral("Save\r\nall")},
        {QStringLiteral("it^Ts"), QStringLiteral("it's")},
        {QStringLiteral("A^EB"), QStringLiteral("A=B")},
        {QStringLiteral("&Save"), QStringLiteral("&Save")},
        {QStringLiteral("^M^T^E"), QStringLiteral("\r\n'=")},
    };
    // Decoding turns every ^M into CRLF and leaves '&' alone, so a lone CR or LF in a caption does
    // not come back as it was.
    for (const Decode &d : decodes)
        EXPECT_EQ(zb::DecodeLangText(d.value), d.text) << d.value.toStdString();
}
