#pragma once

// A column of the data grid: the field it shows, its title, colours, font, width, visibility and
// pick list. Kept apart from the grid so that the dialogs working on a copy of the grid's columns
// (the column chooser, the selected-output report) need not know the grid.

#include "GridColors.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace zb {

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

struct TColumnTitle {
    QString Caption;
    QFont Font;
    TColor Color = clBtnFace;
    TColor FontColor = clWindowText;
};

// One column of the grid: the field it shows and how.
struct TColumn {
    QString FieldName;
    TColumnTitle Title;
    TColor Color = clWindow;
    QFont Font;
    TColor FontColor = clWindowText;
    int Width = 64;
    bool Visible = true;
    bool ReadOnly = false;
    TColumnButtonStyle ButtonStyle = cbsAuto;
    QStringList PickList;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace zb
