#include "CaseFold.h"

namespace zb {

QString foldAZ(const QString &text) {
    QString out = text;
    for (QChar &c : out)
        c = foldAZ(c);
    return out;
}

bool equalsAZ(const QString &a, const QString &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAZ(a[i]) != foldAZ(b[i]))
            return false;
    return true;
}

} // namespace zb
