#pragma once

// The general component's routines over all filter edits of a list form: collecting their SQL
// fragments for one filter group, clearing them, the waiting indicator shown while a filtered query
// runs, ending a filter run quietly, and hiding audit columns from users without authority.
//
// Filter edits are found among the components the form owns, a frame owned by the form through its
// own components (ComponentOwner.h), not among the form's child widgets.

#include "ComponentOwner.h"

#include <QFrame>
#include <QString>

class QLabel;
class QWidget;

namespace zb {

class TZbAdQuery;
class TZbGenelCmp;
class TZBRXDBGrid;

// The waiting indicator: a 300 x 74 panel with a centred navy label, placed on the filtered form.
class TPanelFiltreA : public QFrame {
    Q_OBJECT
public:
    TPanelFiltreA(QWidget *AOwner, TZbGenelCmp *ZbGenelA);
    QLabel *Label1 = nullptr;
    TZbGenelCmp *ZbGenel = nullptr;
};

// True for a control with the property F_FiltreGrubu whose value equals FiltreGrubu (any value when
// FiltreGrubu is blank).
bool FiltreGrubuUygun(const QObject *Component, const QString &FiltreGrubu);

// The fragments of the group's filter edits. With Ds each becomes a line of its SQL text and the
// result is empty; without, the result holds them, each line followed by CR LF.
QString FFormSQLKodAktar(TZbAdQuery *Ds, QObject *Form, const QString &FiltreGrubu);
// Empties the enabled filter edits of the group: no text, the date 0, no time, the number 0.
void FFormTemizle(QObject *Form, const QString &FiltreGrubu);
// The control's F_Customized, when it has that property.
bool ZbFiltreCompCustomized(const QObject *Control);

// Shows the waiting indicator (the component's K_FiltreForm, or a panel named PanelFILTRE on the
// form) with Mesaj ("Lütfen Bekleyiniz..." when empty) and disables the form and the list's actions.
void FFormFiltreBasla(TZbGenelCmp &Genel, QWidget *Form, TActionList *ActList, const QString &Mesaj);
// Removes the indicator and enables the form and the actions again.
void FFormFiltreBitir(TZbGenelCmp &Genel, QWidget *Form, TActionList *ActList);
// Ends a filter run: FFormFiltreBitir, the data set's controls enabled again, then a silent abort.
[[noreturn]] void ZbAbort(TZbGenelCmp &Genel, QWidget *Form, TActionList *ActionList, TZbAdQuery *Ds);
// Sets Enabled of every visible action of the list.
void ActionListEnabled(TActionList *ActLst, bool Enabled);
// The page (a page of a tab widget) is shown only to authorised users; for the others the audit
// columns KAYDEDEN, DEGISTIREN and DEGISTIRME_TARIHI of the grid are hidden.
void FFormYetkiliDuzenle(TZbGenelCmp &Genel, QWidget *TabSheet, TZBRXDBGrid *Grid);
bool YetkilimiFunc(const TZbGenelCmp &Genel);

} // namespace zb
