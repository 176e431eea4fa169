#pragma once

// The general component's grid and combo routines: finding, showing and hiding grid columns by
// field name, sizing a grid to its rows, opening a cell's pick list, a sort choice from a title
// click, and drop-down widths of combo boxes. Field names compare exactly. The full-screen grid
// (GridTamEkran) is the grid's own, in ZBRXDBGrid.h: the grid's menu opens it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAction;
class QComboBox;
class QWidget;

namespace zb {

class TDataSet;
class TField;
class TZBRXDBGrid;
class TZbLangComboBox;
struct TColumn;

TColumn *GriddeAlanBulCol(TZBRXDBGrid *Grid, const QString &FieldName);
int GriddeAlanBulIndex(TZBRXDBGrid *Grid, const QString &FieldName, bool VisibleControl);
void GriddeAlanSakla(TZBRXDBGrid *Grid, const QString &Alan, bool Vsb);
void GriddeAlanSaklaA(TZBRXDBGrid *Grid, const QStringList &Alanlar, bool Value);
// Sizes the grid (or with ParentVar its parent) to its rows: (row height + 1) x rows (+ the grid's
// top for the parent) + EkDeger + 15, cut to MaxHeight when that is above 0. Returns the height set.
int GridParentYukseklikAyarla(TZBRXDBGrid *Grid, bool ParentVar, int EkDeger, int MaxHeight);
// Starts editing the focused grid cell of the form and opens its pick list.
void GridPickListAutoPopup(QWidget *Form);
// Selects the sort item of the clicked field in the combo and, when the choice changed, runs the
// filter action with the combo as its sender (the action's data holds the combo while its handler
// runs).
void GridTitleClick(TDataSet *DataSet, TZbLangComboBox *Combo, TField *Field, QAction *Filtrele);
// Widens the combo's drop-down list to its widest item (+ 25 pixels); returns the width.
int ComboBoxAutoDropDownWidht(QComboBox *Sender);
int ComboDropDown(QComboBox *Sender);
// An enabled combo becomes a pick-only list, a disabled one an editable drop-down.
void DBComboStyleAyarla(const QList<QComboBox *> &Combos);
// The date as a value, or NULL for 0 and below.
QVariant DBDateValueAktar(double Date);
// The width of Str in pixels in the form's font.
int GetTextWidth(const QWidget *Form, const QString &Str);

} // namespace zb
