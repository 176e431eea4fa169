/*
 * Converts between 32-bit colour numbers and QColor, and between those numbers and their texts. A
 * plain number holds red in its low byte, green in the next and blue in the third. A number whose
 * top byte is 0xFF is a system colour: roleOfSystemColor maps its index to a role of the running
 * application's palette. ColorToString and StringToColor share the kNames table, so a name one
 * writes the other reads back; a number without a name goes through the "$" hexadecimal form
 * instead.
 */
#include "GridColors.h"

#include "CaseFold.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace zb {

namespace {

// One entry of kNames: a colour number and the text it is written as.
struct NamedColor {
    TColor value;
    const char *name;
};

// Plain colours, then the system colours by their index, as the platform names them.
constexpr std::array<NamedColor, 52> kNames{{
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {TColor(0xFF000000u), "clScrollBar"},
    {TColor(0xFF000001u), "clBackground"},
    {TColor(0xFF000002u), "clActiveCaption"},
    {TColor(0xFF000003u), "clInactiveCaption"},
    {TColor(0xFF000004u), "clMenu"},
    {TColor(0xFF000005u), "clWindow"},
    {TColor(0xFF000006u), "clWindowFrame"},
    {TColor(0xFF000007u), "clMenuText"},
    {TColor(0xFF000008u), "clWindowText"},
    {TColor(0xFF000009u), "clCaptionText"},
    {TColor(0xFF00000Au), "clActiveBorder"},
    {TColor(0xFF00000Bu), "clInactiveBorder"},
    {TColor(0xFF00000Cu), "clAppWorkSpace"},
    {TColor(0xFF00000Du), "clHighlight"},
    {TColor(0xFF00000Eu), "clHighlightText"},
    {TColor(0xFF00000Fu), "clBtnFace"},
    {TColor(0xFF000010u), "clBtnShadow"},
    {TColor(0xFF000011u), "clGrayText"},
    {TColor(0xFF000012u), "clBtnText"},
    {TColor(0xFF000013u), "clInactiveCaptionText"},
    {TColor(0xFF000014u), "clBtnHighlight"},
    {TColor(0xFF000015u), "cl3DDkShadow"},
    {TColor(0xFF000016u), "cl3DLight"},
    {TColor(0xFF000017u), "clInfoText"},
    {TColor(0xFF000018u), "clInfoBk"},
    {TColor(0xFF00001Au), "clHotLight"},
    {TColor(0xFF00001Bu), "clGradientActiveCaption"},
    {TColor(0xFF00001Cu), "clGradientInactiveCaption"},
    {TColor(0xFF00001Du), "clMenuHighlight"},
    {TColor(0xFF00001Eu), "clMenuBar"},
}};

// Maps a system colour's index to a palette role and sets group on every path, so the caller need
// not initialise it. Every case uses the Active group except 17, whose grayed text is the Disabled
// group's Text. Any index without a case, listed or not, falls to Window, so the result is always
// a role of the current palette.
QPalette::ColorRole roleOfSystemColor(int index, QPalette::ColorGroup &group) {
    group = QPalette::Active;
    switch (index) {
    case 5: // window
    case 0: // scroll bar
        return QPalette::Base;
    case 7: // menu text
    case 8: // window text
        return QPalette::Text;
    case 9:  // caption text
    case 14: // highlight text
        return QPalette::HighlightedText;
    case 13: // highlight
    case 2:  // active caption
    case 26: // hot light
    case 29: // menu highlight
        return QPalette::Highlight;
    case 16: // button shadow
        return QPalette::Dark;
    case 17: // gray text
        group = QPalette::Disabled;
        return QPalette::Text;
    case 18: // button text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 21: // dark shadow
        return QPalette::Shadow;
    case 22: // 3D light
        return QPalette::Midlight;
    case 23: // info text
        return QPalette::ToolTipText;
    case 24: // info background
        return QPalette::ToolTipBase;
    case 6: // window frame
        return QPalette::Shadow;
    default: // button face, menu, background, borders, work space, captions
        return QPalette::Window;
    }
}

} // namespace

QColor colorFromWin(TColor color) {
    // Neither special value names a colour to draw, so both give an invalid QColor that a caller
    // can test with isValid.
    if (color == clNone || color == clDefault)
        return {};
    // The unsigned form lets the masks and shifts below ignore the sign of a system colour, which
    // is negative as a qint32.
    const quint32 u = quint32(color);
    // A top byte of 0xFF marks a system colour whose low byte is the index; for example 0xFF000008
    // gives index 8, which reads Text of the Active group.
    if ((u & 0xFF000000u) == 0xFF000000u) {
        QPalette::ColorGroup group;
        const QPalette::ColorRole role = roleOfSystemColor(int(u & 0xFFu), group);
        // The palette is read on each call, so a palette change shows on the next conversion.
        return QGuiApplication::palette().color(group, role);
    }
    // Red is the low byte and blue the third, and the top byte is dropped; for example 0x00FF8000
    // gives red 0x00, green 0x80, blue 0xFF.
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

TColor winFromColor(const QColor &color) {
    // An invalid colour maps back to clNone, the reverse of colorFromWin for that case.
    if (!color.isValid())
        return clNone;
    // The top byte stays zero, so the result is never a system colour; for example QColor(255,
    // 128, 0) gives 0x000080FF.
    return TColor(quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16));
}

QString ColorToString(TColor color) {
    // The table is scanned in order, and the first entry with an equal number gives the name.
    for (const NamedColor &n : kNames)
        if (n.value == color)
            return QString::fromLatin1(n.name);
    // An unnamed number is printed as its unsigned 32-bit value, zero-padded to eight capital
    // digits; for example 0x00123456 becomes "$00123456", which StringToColor reads back through
    // its "$" branch.
    return u'$' + QStringLiteral("%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<TColor> StringToColor(const QString &text) {
    // Blanks around the text are ignored, so " clRed " reads as clRed.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Names are tried before numbers.
    for (const NamedColor &n : kNames)
        if (equalsAZ(t, QString::fromLatin1(n.name)))
            return n.value;
    bool ok = false;
    if (t.startsWith(u'$')) {
        const QString digits = t.mid(1);
        // At most eight hexadecimal digits keep the value within 32 bits, and a lone "$" gives
        // nothing.
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        const quint32 v = digits.toUInt(&ok, 16);
        // Any character that is not a hexadecimal digit makes toUInt fail, and the result is
        // nothing, not a partial value.
        return ok ? std::optional<TColor>(TColor(v)) : std::nullopt;
    }
    const qint64 v = t.toLongLong(&ok, 10);
    // Both the signed and the unsigned 32-bit ranges are taken, so -16777211 and 4278190085 give
    // the same number, 0xFF000005, once cut to 32 bits.
    if (!ok || v < -2147483648LL || v > 4294967295LL)
        return std::nullopt;
    // The cast through quint32 wraps values above 2147483647 into the negative qint32 range, where
    // the system colours lie.
    return TColor(quint32(v));
}

} // namespace zb
