#pragma once

// The data-set routines that work with the general component's own checks and messages or with
// widgets: guarded post and cancel, emptying a detail table with the delete question switched
// off, the check before delete or edit, and filling combo boxes from a query. The others are in
// DataSetRoutines.h.

#include "DataSetRoutines.h"
#include "ZbGenel.h"

#include <QList>

class QComboBox;
class QWidget;

namespace zb {

void DsPost(const TZbGenelCmp &Genel, TDataSet &Ds);
void DsCancel(const TZbGenelCmp &Genel, TDataSet &Ds);

// Deletes every record of Ds; with SoruSorChange the delete question is switched off meanwhile
// and switched on afterwards on every path (not put back to its previous value).
void DetayDsTemizle(TZbGenelCmp &Genel, TDataSet &Ds, bool SoruSorChange);

// False (telling the user "Öncelikle kaydı tamamlayınız.") while Ds is being edited; true in any
// other state, insert included.
bool DataSetDeleteEditKontrol(TZbGenelCmp &Genel, const TDataSet &Ds, QWidget *Control);

// Every combo box is emptied and gets, for every row, the first column as its text and the
// second as the item's code (Qt::UserRole). Errors of the database are thrown.
void ComboVeriAktarB(TZbConnection &Connection, const QString &SQLStr, const QList<QComboBox *> &Combos);

} // namespace zb
