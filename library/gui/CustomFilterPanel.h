#pragma once

// Custom filters of a list form: for every field the user picks, a titled group box in the form's
// scroll box SCRL_OZEL holding the filter edits that suit the field's type. The picked fields go
// into "FilterCustField.ini" and the comparisons chosen in the customised edits into
// "FilterCustCriter.ini" (both in the INI folder, one section per form class); a form without a
// scroll box keeps one picked field in its combo box ComboOZEL instead (key "Value").

#include "DataSet.h"

#include <QString>
#include <QStringList>

class QGroupBox;
class QObject;
class QScrollArea;
class QWidget;

namespace zb {

class TZbGenelCmp;
class TZbLangComboBox;

inline const QString kCustomFieldFile = QStringLiteral("FilterCustField.ini");
inline const QString kCustomCriteriaFile = QStringLiteral("FilterCustCriter.ini");
constexpr int kCustomBoxTag = 1111;
constexpr int kCustomFieldEditTag = 1112;

// Builds one group box for FieldName in ParentC. KeyPress, when given, filters the keys of every
// edit made (an event filter). Returns the box.
QGroupBox *FFormOzelFiltreCreate(TZbGenelCmp &Genel, const QString &GoruntuAdi, const QString &FieldName,
                                 FieldType FieldTyp, QScrollArea *ParentC, QObject *KeyPress,
                                 const QString &FiltreGrubu);
// Saves the picked fields (or the ComboOZEL choice). Throws FileError when a file cannot be written.
void FFormOzelKriterKaydet(TZbGenelCmp &Genel, QWidget *Form);
// Rebuilds the picked fields: Combo (the first sort combo) gives their display names, Ds their
// types, the aliases and the parallel groups their filter groups.
void FFormOzelKriterYukle(TZbGenelCmp &Genel, QWidget *Form, TZbLangComboBox *Combo,
                          const QStringList &Aliases, TDataSet *Ds, QObject *KeyPress,
                          const QStringList &Groups);
// Saves the comparison of every customised text, date and number filter edit.
void FFormOzellestirmeKaydet(TZbGenelCmp &Genel, QWidget *Form);
// Restores them. A stored value that is not a comparison of the edit's kind, or IS NULL / IS NOT
// NULL of a text edit, is ignored.
void FFormOzellestirmeYukle(TZbGenelCmp &Genel, QWidget *Form);
// Frees the custom-filter group boxes and their edits.
void FFormFiltreFree(QWidget *Form);

} // namespace zb
