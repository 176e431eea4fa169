#include "FileMask.h"

#include "CaseFold.h"

#include <QStringView>

namespace zb {
namespace {

// "*" any run of characters, "?" exactly one; both texts already folded.
bool globMatch(QStringView pattern, QStringView text) {
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        // A "*" of the pattern is always the wildcard, also where the name holds a "*" itself:
        // taken as a literal first, it would never get to stretch over the rest of the name.
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool fileMaskMatches(const QString &mask, const QString &name) {
    return foldedMaskMatches(foldForMask(mask), foldForMask(name));
}

bool foldedMaskMatches(QStringView m, QStringView foldedName) {
    if (m.isEmpty())
        return false;
    if (m.endsWith(u".*")) {
        if (globMatch(m, foldedName))
            return true;
        return !foldedName.contains(u'.') && globMatch(m.chopped(2), foldedName);
    }
    if (m.endsWith(u'.'))
        return !foldedName.contains(u'.') && globMatch(m.chopped(1), foldedName);
    return globMatch(m, foldedName);
}

} // namespace zb
