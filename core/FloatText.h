#pragma once

#include <QString>

#include <optional>

namespace zb {

// Numbers as the original platform's general format writes them, with "." as separator: at most
// 15 significant digits, shortest form, no trailing zeros; scientific form (5.78703703703704E-5,
// 1E15) when the number has more than 15 integer digits or is below 0.0001 in magnitude.
QString floatToText(double value);
// Reads what floatToText writes (and any plain decimal or exponent text with "."); leading and
// trailing blanks are allowed. Empty or malformed text gives nullopt.
std::optional<double> textToFloat(const QString &text);

} // namespace zb
