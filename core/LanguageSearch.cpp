#include "LanguageSearch.h"

#include "CaseFold.h"
#include "IniFile.h"

namespace zb {

TBaseSearch::TBaseSearch(QObject *parent) : QObject(parent) {}

TBaseSearch::~TBaseSearch() = default;

void TBaseSearch::SetData(const QString &text) {
    m_text = text;
    m_pos = 0;
}

void TBaseSearch::setCaseSensitive(bool value) {
    if (value == m_caseSensitive)
        return;
    m_caseSensitive = value;
    m_patInitialized = false;
}

void TBaseSearch::setPattern(const QString &key) {
    m_pattern = key.isEmpty() ? QString() : QStringLiteral("\n") + key + QStringLiteral("=");
    m_patInitialized = false;
    m_pos = 0;
}

char16_t TBaseSearch::keyOf(QChar c) const {
    return (m_caseSensitive ? c : foldAZ(c)).unicode();
}

int TBaseSearch::shiftOf(char16_t c) const {
    if (c < m_shiftLow.size())
        return m_shiftLow[c];
    return m_shiftHigh.value(c, int(m_pattern.size()));
}

void TBaseSearch::setShift(char16_t c, int shift) {
    if (c < m_shiftLow.size())
        m_shiftLow[c] = shift;
    else
        m_shiftHigh.insert(c, shift);
}

void TBaseSearch::prepareShifts() {
    if (m_patInitialized)
        return;
    const int m = int(m_pattern.size());
    m_shiftLow.fill(m);
    m_shiftHigh.clear();
    // Distance from each of the first m-1 pattern characters to the pattern's end; a later
    // position overwrites an earlier one, so each value keeps its smallest (safe) shift.
    for (int j = 0; j < m - 1; ++j)
        setShift(keyOf(m_pattern[j]), m - 1 - j);
    if (m > 0) {
        const char16_t last = keyOf(m_pattern[m - 1]);
        m_jumpShift = shiftOf(last);
        setShift(last, 0);
    }
    m_patInitialized = true;
}

int TBaseSearch::FindNext() {
    const qsizetype m = m_pattern.size();
    const qsizetype n = searchLength();
    if (m == 0 || m_text.isEmpty() || n < m || m_pos > n - m) {
        m_pos = n;
        return -1;
    }
    prepareShifts();

    // Horspool: the window [end-m+1, end] slides over the virtual text. The text character under
    // the window's end is looked up through the same folding as the pattern was, so that a
    // case-blind search never jumps over a window that could match.
    qsizetype end = m_pos + m - 1;
    while (end < n) {
        const int shift = shiftOf(keyOf(searchChar(end)));
        if (shift != 0) {
            end += shift;
            continue;
        }
        const qsizetype start = end - m + 1;
        qsizetype j = 0;
        while (j < m - 1 && keyOf(searchChar(start + j)) == keyOf(m_pattern[j]))
            ++j;
        if (j == m - 1) {
            m_pos = start + m;
            if (!m_ayirac.isNull()) {
                // The value runs from after the pattern to the line's end. Virtual index i is
                // text index i - 1.
                const qsizetype valueStart = start + m - 1;
                qsizetype valueEnd = valueStart;
                while (valueEnd < m_text.size() && m_text[valueEnd] != u'\r' && m_text[valueEnd] != u'\n')
                    ++valueEnd;
                m_donusDegeri = m_text.mid(valueStart, valueEnd - valueStart);
            }
            // The key starts right after the virtual text's LF, at text index `start`.
            return int(start);
        }
        end += m_jumpShift;
    }
    m_pos = n;
    return -1;
}

int TBaseSearch::FindFrom(int startPos) {
    m_pos = qMax(startPos, 0);
    return FindNext();
}

QString TBaseSearch::Find(const QString &findString, bool orjMetniDondur) {
    setPattern(findString);
    m_donusDegeri.clear();
    FindNext();
    if (m_donusDegeri.isEmpty() && orjMetniDondur)
        m_donusDegeri = findString;
    if (SList_LangCust) {
        const QString custom = listValue(*SList_LangCust, m_donusDegeri);
        if (!custom.isEmpty())
            m_donusDegeri = custom;
    }
    return m_donusDegeri;
}

QString EncodeLangKey(const QString &text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("^M"));
    out.replace(u'\r', QStringLiteral("^M"));
    out.replace(u'\n', QStringLiteral("^M"));
    out.replace(u'\'', QStringLiteral("^T"));
    out.replace(u'=', QStringLiteral("^E"));
    const qsizetype amp = out.indexOf(u'&');
    if (amp >= 0)
        out.remove(amp, 1);
    return out;
}

QString DecodeLangText(const QString &text) {
    QString out = text;
    out.replace(QStringLiteral("^M"), QStringLiteral("\r\n"));
    out.replace(QStringLiteral("^T"), QStringLiteral("'"));
    out.replace(QStringLiteral("^E"), QStringLiteral("="));
    return out;
}

} // namespace zb
