#pragma once

// Routines the list and card forms call around their data sets: guarded post and cancel,
// emptying a detail table, a check before delete or edit, bracketing a loop over a data set,
// converting fields, copying a record into another data set, a field's old value, and filling
// pick lists and combo boxes from a query.

#include "RoutineContext.h"
#include "ZbAdQuery.h"
#include "ZbConnection.h"

#include <QList>
#include <QStringList>

namespace zb {

// The start and end of a loop over all records: controls disabled and (optionally) the
// after-scroll handler detached; at the end the handler is set, called once when asked, and the
// controls enabled fully.
void DataSetFirstBasla(TDataSet &Ds, bool IsNilAfterScroll);
void DataSetFirstBitir(TDataSet &Ds, const TDataSet::Hook &OnAfterScroll, bool CallAfterScroll);

// Every time-stamp field of Ds becomes a field of type FieldClass (DateTime or Date) with the
// same name, position and properties. Ds must be closed.
void DataSetTimeStampToDate(TDataSet &Ds, FieldType FieldClass);

// Every text field of the queries owned by Form becomes a wide-text field of the same size, name,
// position and properties, when DBIsUnicode is set or ForceChange. The queries must be closed.
void FieldToUnicode(const RoutineContext &Genel, QObject *Form, bool ForceChange);

// The field's value before the current edit as an integer; when it is NULL the current value
// (Default -1) or 0 (any other Default).
int FieldOldValueInt(const TField &Field, int Default);

// Copies the source's current values into the destination's fields of the same name (the
// destination in edit or insert state), leaving out the names given; a date of 0 or less never
// overwrites a time-stamp field.
void AssignDsRecord(const TDataSet &Source, TDataSet &Dest, const QStringList &LeaveOut);

// The first column of every row of SQLStr, in order, as the pick list.
void PickListVeriAktar(TZbConnection &Connection, const QString &SQLStr, QStringList &PickList);

} // namespace zb
