#pragma once

#include <QString>
#include <QStringView>

namespace zb {

// A file-name mask as Windows matches it: "*" any run of characters, "?" exactly one, case-blind
// for every letter (foldForMask: "ş*.*" takes "Şekil.txt", "İ*.txt" takes "istanbul.txt" and
// "IRMAK.txt"); a trailing ".*" also matches a name without a dot (so "*.*" matches every name)
// and a trailing "." matches only names without a dot. An empty mask matches nothing.
bool fileMaskMatches(const QString &mask, const QString &name);
// The same for a mask and a name already folded (foldForMask), for matching one mask against many
// names.
bool foldedMaskMatches(QStringView foldedMask, QStringView foldedName);

} // namespace zb
