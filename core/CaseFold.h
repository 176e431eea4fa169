#pragma once

#include <QString>
#include <QStringView>

namespace zb {

// Case-blind comparison of the core: only A-Z fold to a-z; Turkish letters (İ, ı, Ş, ...) and every
// other character compare exactly.
inline QChar foldAZ(QChar c) {
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
}
QString foldAZ(const QString &text);
bool equalsAZ(const QString &a, const QString &b);

// The fold of file-name masks and the names they match: every letter with a case folds to one
// form (Ç/ç, Ş/ş, Ä/ä, Σ/σ/ς ...) by the Unicode case folding alone, whatever the C library's locale
// says, and the four I letters "I", "ı", "İ" and "i" are one letter, so a mask takes a name in
// whichever of the Turkish or the Latin rules either of them was spelled. A combining dot above
// after an I letter (the decomposed "İ") is dropped with it. Other characters, the escaped bytes of
// a name that is not UTF-8 among them, stay as they are.
QString foldForMask(QStringView text);

} // namespace zb
