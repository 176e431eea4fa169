#pragma once

// The sort frame of a list form (five sort fields, each with a descending mark), the ORDER BY line
// it gives the list's query, its record in "FilterSort.Ini", and the combined save and load of all
// list settings of a form (sort choice, custom filters and their comparisons).

#include "ComponentOwner.h"

#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QTabWidget;

namespace zb {

class TDataSet;
class TZbGenelCmp;
class TZbLangComboBox;

// The frame: Label16, ComboSIRA1 .. ComboSIRA5 and CheckTERS1 .. CheckTERS5 ("Ters"), 242 x 162.
class TFR_FiltreSiralama : public TZbFrame {
    Q_OBJECT
public:
    explicit TFR_FiltreSiralama(QWidget *parent = nullptr);
    QLabel *Label16 = nullptr;
    QList<TZbLangComboBox *> Combos;
    QList<QCheckBox *> Checks;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// A new page "Sıralama" (TabSIRA) of Page holding the frame FR_FilterSort1, both owned by Page's
// owner; at PageIndex unless that is -1. KeyPress, when given, filters the keys of the combos and
// check boxes.
QWidget *CreateFilterSortPage(TZbGenelCmp &Genel, QTabWidget *Page, int PageIndex, QObject *KeyPress);
// Fills the combos with the sortable fields of Ds (entry 0: "Yok", no field).
void FFormSiralamaComboAktar(TZbGenelCmp &Genel, TDataSet *Ds, const QList<TZbLangComboBox *> &Combos);
// Sorts the combo's items as the user's locale orders them, without regard to letter case, keeping
// FieldList in step.
void FFormSiraComboSirala(TZbLangComboBox *Combo);
// Adds "ORDER BY ..." to the query's SQL text from the chosen fields; a field chosen twice counts
// once. Returns the line added (empty when none).
QString FFormSiralamaSQLAktar(QObject *Form, TDataSet *Ds, const QString &Prefix);
// Writes and applies the record of Form (its class name, after Prefix, keys it). Five combos and
// five check boxes. File errors are thrown as FileError.
void FFormSiralamaKaydet(TZbGenelCmp &Genel, QObject *Form, const QList<TZbLangComboBox *> &Combos,
                         const QList<QCheckBox *> &Checks, const QString &Prefix);
void FFormSiralamaYukle(TZbGenelCmp &Genel, QObject *Form, const QList<TZbLangComboBox *> &Combos,
                        const QList<QCheckBox *> &Checks, const QString &Prefix);
// Saves the sort choice, the comparisons and the custom filters, then frees the custom-filter boxes.
void FFormAyarKaydet(TZbGenelCmp &Genel, QWidget *Form, const QString &Prefix);
// Fills the sort combos from Ds and restores the sort choice, the custom filters and their
// comparisons.
void FFormAyarYukle(TZbGenelCmp &Genel, QWidget *Form, const QStringList &Aliases, const QStringList &Groups,
                    TDataSet *Ds, QObject *KeyPress, const QString &Prefix);

} // namespace zb
