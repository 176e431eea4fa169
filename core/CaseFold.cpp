#include "CaseFold.h"

#include <algorithm>

namespace zb {

QString foldAZ(const QString &text) {
    QString out = text;
    for (QChar &c : out)
        c = foldAZ(c);
    return out;
}

// Equal length comes first because foldAZ maps each unit to one unit; "ABC" and "abc" match, while
// "Ş" and "ş" do not.
bool equalsAZ(const QString &a, const QString &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAZ(a[i]) != foldAZ(b[i]))
            return false;
    return true;
}

QString foldForMask(QStringView text) {
    constexpr char16_t kDotlessI = 0x0131, kDottedCapitalI = 0x0130, kCombiningDotAbove = 0x0307;
    // Most names are plain ASCII, where only A-Z have a case: folded in place, as foldAZ does.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return foldAZ(text.toString());
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            out += foldAZ(QChar(unit));
            ++i;
            if ((unit == u'I' || unit == u'i') && i < n && text[i].unicode() == kCombiningDotAbove)
                ++i;
            continue;
        }
        if (unit == kDotlessI || unit == kDottedCapitalI) {
            out += u'i';
            ++i;
            if (i < n && text[i].unicode() == kCombiningDotAbove)
                ++i;
            continue;
        }
        char32_t code = unit;
        qsizetype units = 1;
        if (QChar::isHighSurrogate(unit) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            units = 2;
        }
        i += units;
        // Lone surrogates (a name's bytes that are not UTF-8) have no case and stay as they are.
        const char32_t folded = QChar::isSurrogate(code) ? code : QChar::toCaseFolded(code);
        // A fold above U+FFFF is written back as a surrogate pair, so the result may differ in
        // length from the input.
        if (QChar::requiresSurrogates(folded)) {
            out += QChar(QChar::highSurrogate(folded));
            out += QChar(QChar::lowSurrogate(folded));
        } else {
            out += QChar(char16_t(folded));
        }
    }
    return out;
}

} // namespace zb
