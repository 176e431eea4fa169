#pragma once

// The look a form gives its header ZBFormHeader1, read through the header's published properties,
// so that a test compares it with what the form should give in one line.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <ostream>

namespace zbtest {

struct HeaderLook {
    int height = 0;
    QString family;
    int pixelSize = 0;
    bool bold = false;
    QColor titleColour;
    QString skinSection;

    bool operator==(const HeaderLook &) const = default;
};

inline void PrintTo(const HeaderLook &look, std::ostream *out) {
    *out << "{height " << look.height << ", " << look.family.toStdString() << ' ' << look.pixelSize << "px"
         << (look.bold ? " bold" : "") << ", colour " << look.titleColour.name().toStdString() << ", skin "
         << look.skinSection.toStdString() << '}';
}

// The look of the form's header found by its name; an empty look when the form has none.
inline HeaderLook headerLook(const QWidget *form) {
    const QWidget *header = form->findChild<QWidget *>(QStringLiteral("ZBFormHeader1"));
    if (!header)
        return {};
    const QFont font = header->property("TitleFont").value<QFont>();
    return {header->height(),
            font.family(),
            font.pixelSize(),
            font.bold(),
            header->property("TitleFontColor").value<QColor>(),
            header->property("SkinSection").toString()};
}

} // namespace zbtest
