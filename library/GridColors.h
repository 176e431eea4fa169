#pragma once

// Colours as the original platform stores them: a 32-bit colour number whose low three bytes are
// blue, green and red from high to low (0x00BBGGRR), or a system colour (0xFF000000 plus the index
// of the system colour), and the colour texts of its files ("clWindow", "$00FF8000"). This is the
// one place where those numbers and names become QColor.

#include <QColor>
#include <QString>

#include <optional>

namespace zb {

using TColor = qint32;

// A few named colours the library uses.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clSystemColor = TColor(0xFF000000u);
inline constexpr TColor clWindow = TColor(0xFF000005u);
inline constexpr TColor clWindowText = TColor(0xFF000008u);
inline constexpr TColor clBtnFace = TColor(0xFF00000Fu);
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The colour a number stands for on screen; a system colour takes the application palette's
// colour of the same role. clNone and clDefault give an invalid QColor.
QColor colorFromWin(TColor color);
// The number of a colour: 0x00BBGGRR (alpha ignored).
TColor winFromColor(const QColor &color);

// The colour text: the constant's name when the number has one, otherwise "$" and eight
// hexadecimal digits (capitals).
QString ColorToString(TColor color);
// Reads either form (names case-blind over A-Z; "$" hexadecimal, or a decimal number); nothing
// for any other text.
std::optional<TColor> StringToColor(const QString &text);

} // namespace zb
