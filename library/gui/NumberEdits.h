#pragma once

// Decimals and display formats of number edits; the number routines without widgets are in
// NumberRoutines.h.

#include <QList>
#include <QObject>
#include <QString>

namespace zb {

// Sets the number of decimals and the display format of every calculator edit (TZbCalcEdit and
// the edits built on it, through their "DecimalPlaces" and "DisplayFormat" properties) and the
// decimals of every QDoubleSpinBox; other objects are skipped.
void JvCalcHassAyarla(const QList<QObject *> &Edits, const QString &DisplayFormat, int Decimals);

} // namespace zb
