/*
 * Tests the precision helpers and the calculator edits they configure. HassasiyetBul turns a
 * decimal count into display and edit formats and writes the count back. HassasiyetKopyala copies
 * those formats to same-named float fields of another dataset. FieldHassAyarla and
 * JvCalcHassAyarla push formats, and for calculator edits also decimals, onto lists of fields or
 * widgets. Each calculator edit then rounds its value to its decimals and shows it through the
 * display format, except while it has focus.
 */
#include "DataSet.h"
#include "LibraryCommon.h"
#include "NumberEdits.h"
#include "NumberRoutines.h"
#include "QtPrinters.h"
#include "ZbCalcEdit.h"
#include "ZbFiltreEdits.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLineEdit>

#include <cmath>
#include <limits>
#include <utility>

using namespace zb;

TEST(Precision, FormatsAndWhereTheyGo) {
    QString disp, edit;
    // Starts at -1 so the check after the first call proves HassasiyetBul writes the count back.
    qint16 decimals = -1;
    HassasiyetBul(disp, edit, decimals, 2);
    EXPECT_EQ(disp, QStringLiteral(",0.00;-,0.00"));
    EXPECT_EQ(edit, QStringLiteral("0.00;-0.00"));
    EXPECT_EQ(decimals, 2);
    HassasiyetBul(disp, edit, decimals, 12);
    EXPECT_EQ(disp, QStringLiteral(",0.0000000000;-,0.0000000000"));
    EXPECT_EQ(decimals, 12);
    HassasiyetBul(disp, edit, decimals, 0);
    EXPECT_EQ(edit, QStringLiteral("0.;-0."));

    TDataSet source, dest;
    source.addField(QStringLiteral("TUTAR"), FieldType::Float);
    source.addField(QStringLiteral("ADET"), FieldType::Integer);
    source.addField(QStringLiteral("FIYAT"), FieldType::Float);
    // The lower-case name is still reached as TUTAR below, so field lookup ignores case; FIYAT has
    // no counterpart and is left alone.
    dest.addField(QStringLiteral("tutar"), FieldType::Float);
    dest.addField(QStringLiteral("ADET"), FieldType::Integer);
    source.fieldByName(QStringLiteral("TUTAR"))->setDisplayFormat(QStringLiteral(",0.00;-,0.00"));
    source.fieldByName(QStringLiteral("TUTAR"))->setEditFormat(QStringLiteral("0.00;-0.00"));
    source.fieldByName(QStringLiteral("ADET"))->setDisplayFormat(QStringLiteral("0"));
    HassasiyetKopyala(source, dest);
    EXPECT_EQ(dest.fieldByName(QStringLiteral("TUTAR"))->displayFormat(), QStringLiteral(",0.00;-,0.00"));
    EXPECT_EQ(dest.fieldByName(QStringLiteral("TUTAR"))->editFormat(), QStringLiteral("0.00;-0.00"));
    EXPECT_EQ(dest.fieldByName(QStringLiteral("ADET"))->displayFormat(), QString()) << "only float fields";

    // The null entry is passed over, and an integer field still takes the edit format given here
    // directly.
    FieldHassAyarla(QList<TField *>{dest.fieldByName(QStringLiteral("ADET")), nullptr}, QStringLiteral("d"),
                    QStringLiteral("e"));
    EXPECT_EQ(dest.fieldByName(QStringLiteral("ADET"))->editFormat(), QStringLiteral("e"));

    QDoubleSpinBox spin;
    QLineEdit plain;
    QObject none;
    TZbCalcEdit calc;
    TZbFiltreCalcEdit filterCalc;
    calc.SetValue(1234.5678);
    // Before a precision is set, the value is shown unrounded with a comma decimal separator and
    // no grouping.
    EXPECT_EQ(calc.text(), QStringLiteral("1234,5678")); // no precision of its own yet
    // The line edit, the bare object and the null pointer are skipped; the spin box takes only the
    // decimals.
    JvCalcHassAyarla({&spin, &plain, &none, nullptr, &calc, &filterCalc}, QStringLiteral(",0.000"), 3);
    EXPECT_EQ(spin.decimals(), 3);
    // The project's calculator edits, the filter's included, take the decimals and the format.
    for (TZbCalcEdit *calcEdit : {&calc, static_cast<TZbCalcEdit *>(&filterCalc)}) {
        EXPECT_EQ(calcEdit->DecimalPlaces(), 3);
        EXPECT_EQ(calcEdit->DisplayFormat(), QStringLiteral(",0.000"));
    }
    // Setting the precision rounds the stored value itself: 1234.5678 to 3 decimals gives
    // 1234.568.
    EXPECT_DOUBLE_EQ(calc.Value(), 1234.568);
    EXPECT_EQ(calc.text(), QStringLiteral("1.234,568")) << "shown by the display format";
    // A value set afterwards is rounded too: 1.0005 becomes 1.001 in both text and value.
    filterCalc.SetValue(1.0005);
    EXPECT_EQ(filterCalc.text(), QStringLiteral("1,001"));
    EXPECT_DOUBLE_EQ(filterCalc.Value(), 1.001);
    // While the user edits it the number is plain; leaving it rounds and formats what was typed.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    // Gaining focus drops the grouping separator so the number can be edited as plain text.
    QCoreApplication::sendEvent(&calc, &focusIn);
    EXPECT_EQ(calc.text(), QStringLiteral("1234,568"));
    calc.setText(QStringLiteral("2,71828"));
    // While focused, typed text is read back unrounded.
    EXPECT_DOUBLE_EQ(calc.Value(), 2.71828);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&calc, &focusOut);
    EXPECT_EQ(calc.text(), QStringLiteral("2,718"));
    EXPECT_DOUBLE_EQ(calc.Value(), 2.718);
    // An empty optional clears the edit rather than setting zero.
    calc.setValue(std::nullopt);
    EXPECT_TRUE(calc.IsEmpty());
    // The QObject overload looks for a DisplayFormat property and sets nothing where it is absent.
    FieldHassAyarla(QList<QObject *>{&plain, &none}, QStringLiteral("d"), QStringLiteral("e"));
    EXPECT_FALSE(plain.property("DisplayFormat").isValid()) << "objects without the property are skipped";
}
