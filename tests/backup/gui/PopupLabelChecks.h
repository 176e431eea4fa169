#pragma once

// How a popup's label shows a text, measured with the label's own font and width as the label
// lays it out.

#include <QLabel>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace zbtest {

// The widest line the label lays its text out in (a word-wrapped label breaks between words only,
// so a word wider than the label makes a line wider than it).
inline int widestShownLine(const QLabel &label) {
    int widest = 0;
    QTextOption option;
    option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    for (const QString &paragraph : label.text().split(u'\n')) {
        QTextLayout layout(paragraph, label.font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label.width());
            widest = std::max(widest, int(std::ceil(line.naturalTextWidth())));
        }
        layout.endLayout();
    }
    return widest;
}

enum class Shown {
    Whole,  // every character of the text shows (line breaks may have been added), inside the label
    Elided, // the beginning of the text, ending in "…", inside the label; the whole text is its tooltip
    Cut     // some of it lies outside the label, or is missing without a sign
};

inline const char *shownName(Shown s) {
    return s == Shown::Whole ? "whole" : s == Shown::Elided ? "elided" : "cut";
}

inline Shown shownAs(const QLabel &label, const QString &whole) {
    if (widestShownLine(label) > label.width())
        return Shown::Cut;
    if (label.wordWrap() && label.height() < label.heightForWidth(label.width()))
        return Shown::Cut;
    QString shown = label.text();
    shown.remove(u'\n');
    QString all = whole;
    all.remove(u'\n');
    if (shown == all)
        return Shown::Whole;
    const QChar ellipsis(0x2026);
    if (shown.endsWith(ellipsis) && all.startsWith(shown.chopped(1)) && label.toolTip() == whole)
        return Shown::Elided;
    return Shown::Cut;
}

} // namespace zbtest
