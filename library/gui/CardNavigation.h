#pragma once

// Moving a record card between records with the navigator's buttons: the general component's
// check of the card's state and its messages, pointing at the buttons. The statements and the
// widget-free record routines are in RecordNavigation.h.

#include "RecordNavigation.h"
#include "ZbGenel.h"

class QWidget;

namespace zb {

// Moves the card DS to the first, last, previous or next record by Sender (compared with DsFirst,
// DsLast, DsPrior, DsNext). With a FilterDs that has an owner (parent) the card follows that
// list; otherwise the key column BlKodu of Table is searched in key order, limited by EkSart (a
// condition beginning with AND, or empty). The card query's first parameter is the key; its
// connection (a TZbConnection) runs the search. Messages go through the component.
void DsPriorNext(TZbGenelCmp &Genel, TDataSet *FilterDs, TZbAdQuery &DS, QObject *Sender, QObject *DsFirst,
                 QObject *DsLast, QObject *DsPrior, QObject *DsNext, QWidget *BtnPrior, QWidget *BtnNext,
                 const QString &Table, const QString &BlKodu, const QString &EkSart);

} // namespace zb
