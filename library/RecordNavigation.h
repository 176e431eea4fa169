#pragma once

// Record cards that show one record at a time from a parameterised query: first, last, previous
// and next, reopening on new parameter values, locating without scroll events, and reopening on
// the record shown.

#include "RoutineContext.h"
#include "ZbAdQuery.h"
#include "ZbConnection.h"

#include <QVariantList>

namespace zb {

inline const QString kKaydiTamamlayiniz = QStringLiteral("Öncelikle kaydı tamamlayınız.");
inline const QString kIlkKayittasiniz = QStringLiteral("Şu an ilk kayıttasınız.");
inline const QString kSonKayittasiniz = QStringLiteral("Şu an son kayıttasınız.");

// The statement the table mode runs to find the wanted key (Firebird dialect); Current is the key
// the card shows.
QString DsPriorNextStatement(QObject *Sender, QObject *DsFirst, QObject *DsLast, QObject *DsPrior,
                             const QString &Table, const QString &BlKodu, const QString &EkSart,
                             qint64 Current);

// Closes the query, gives its parameters the values by position (each taking its value's type),
// opens it and tells whether it has rows. Throws DataSetError when there are more values than
// parameters; errors of the database are thrown.
bool DataSetAcInt(TZbAdQuery &DataSet, const QVariantList &Values);

// Locates the record whose key fields (names separated by ";") equal the values, exactly, without
// scroll events on the way (reopening a query first when Reopen is set); the after-scroll handler
// is put back on every path and, when there is one, called once at the end.
bool DsLocate(TDataSet &DataSet, const QString &KeyFields, bool Reopen, const QVariantList &Values);

// Reopens the data set and goes back to the record it showed (its first field is the key).
void DataSetYenile(TDataSet &UniDataSet);

} // namespace zb
