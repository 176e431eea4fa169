#include "ScriptedGenel.h"
#include "ZbDateTime.h"
#include "ZbFiltreEdits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace zb;
using namespace zb::Filtre;

namespace {

class FiltreEditTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(prompt->allAnswered()); }

    zbtest::ScriptedGenel genel;
    zbtest::ScriptedPrompt *prompt = genel.prompt;
};

} // namespace

TEST_F(FiltreEditTest, TextEditFragments) {
    TZbFiltreEdit edit;
    EXPECT_EQ(edit.F_Ayirac(), u',');
    EXPECT_EQ(edit.F_UpperType(), sutVTSART);
    EXPECT_FALSE(edit.ShowButton());
    EXPECT_EQ(edit.ButtonWidth(), 0);
    EXPECT_EQ(edit.About(), "s1.03");
    EXPECT_TRUE(edit.GetTanim().startsWith("ZEMBRAKO TZbFiltreEdit\r\n"));

    edit.SetF_FieldName("T.AD");
    edit.setText("ali, veli");
    EXPECT_EQ(edit.GetFilterCode("", ""), " AND (T.AD='ali'  OR T.AD=' veli' )");
    EXPECT_EQ(edit.GetFilterCode("X.AD", ""), " AND (X.AD='ali'  OR X.AD=' veli' )");
    // The group must match exactly.
    edit.SetF_FiltreGrubu("A");
    EXPECT_EQ(edit.GetFilterCode("", "a"), "");
    EXPECT_NE(edit.GetFilterCode("", "A"), "");

    // A hand-written condition replaces the value list while the text is not blank.
    edit.SetF_SQLCode("NAME LIKE '%v%'%c");
    edit.setText("AB");
    EXPECT_EQ(edit.GetFilterCode("", "A"), " NAME LIKE 'AB%' COLLATE ");
    edit.setText("  ");
    edit.SetF_FilterType(ftIsNull);
    EXPECT_EQ(edit.GetFilterCode("", "A"), " AND T.AD IS NULL");
    edit.SetF_FilterType(ftEsit);
    EXPECT_EQ(edit.GetFilterCode("", "A"), "");
}

TEST_F(FiltreEditTest, WholeNumbersOnly) {
    TZbFiltreEdit edit;
    edit.SetF_FieldName("T.NO");
    edit.SetF_FieldType(ftInteger);
    edit.show();
    edit.setFocus();
    QTest::keyClicks(&edit, "1a-,2 x");
    EXPECT_EQ(edit.text(), "12");
    EXPECT_EQ(edit.GetFilterCode("", ""), " AND T.NO=12");

    // Text from code or the clipboard is checked, and the user is told which piece is wrong.
    edit.setText("1,1 OR 1=1");
    prompt->expect("\"1 OR 1=1\"");
    EXPECT_EQ(edit.GetFilterCode("", ""), "");
}

TEST_F(FiltreEditTest, SyncEditMirrorsTheText) {
    TZbFiltreEdit a, b;
    a.SetSyncEdit(&b);
    b.SetSyncEdit(&a);
    a.setText("x");
    EXPECT_EQ(b.text(), "x");
    b.setText("y");
    EXPECT_EQ(a.text(), "y");
    {
        TZbFiltreEdit gone;
        a.SetSyncEdit(&gone);
    }
    EXPECT_EQ(a.SyncEdit(), nullptr);
    a.setText("z");
}

TEST_F(FiltreEditTest, DateAndTimeEdits) {
    TZbFiltreDateEdit date;
    date.SetF_FieldName("T.TARIH");
    date.SetF_FilterType(dftBuyukEsit);
    EXPECT_EQ(date.GetFilterCode("", ""), ""); // no date: no condition
    date.setDate(QDate(2011, 3, 5));
    EXPECT_EQ(date.GetFilterCode("", ""), " AND CAST(CAST(T.TARIH AS DATE) AS TIMESTAMP)>='5.Mar.2011'");
    date.DatabaseType = 1;
    EXPECT_EQ(date.GetFilterCode("", ""), " AND DATEADD(DAY,DATEDIFF(DAY,0,T.TARIH),0)>='5.Mar.2011'");

    TZbFiltreTimeEdit time;
    time.SetF_FieldName("T.TARIH");
    time.SetTimeFormat(TZbTimeEdit::AtfSSDDSS);
    date.SetF_ZbFltTimeEdit(&time);
    time.SetF_ZbFltDateEdit(&date);
    date.SetF_FilterType(dftKucukEsit);
    EXPECT_EQ(date.GetFilterCode("", ""), " AND DATEADD(DAY,DATEDIFF(DAY,0,T.TARIH),0)<='5.Mar.2011'");
    time.SetTime(timeToValue(QTime(14, 7, 3)));
    EXPECT_EQ(date.GetFilterCode("", ""), " AND T.TARIH <='5.Mar.2011 14:7:3'");
    EXPECT_EQ(time.GetFilterCode("", ""), ""); // the date edit carries the time

    // A time out of range gives no fragment and says why.
    time.SetText("25:00:00");
    prompt->expect("25");
    EXPECT_EQ(date.GetFilterCode("", ""), "");

    TZbFiltreTimeEdit alone;
    alone.SetF_FieldName("T.SAAT");
    alone.SetTimeFormat(TZbTimeEdit::AtfSSDDSS);
    alone.SetTime(timeToValue(QTime(8, 30)));
    EXPECT_EQ(alone.GetFilterCode("", ""), " AND T.SAAT='30.Dec.1899 8.30.0'");
    alone.SetF_FieldType(dtTime);
    EXPECT_EQ(alone.GetFilterCode("", ""), " AND T.SAAT='8.30.0'");
    alone.SetTime(1.0);
    EXPECT_EQ(alone.GetFilterCode("", ""), "");

    // A removed time edit is unlinked.
    {
        TZbFiltreTimeEdit temporary;
        date.SetF_ZbFltTimeEdit(&temporary);
    }
    EXPECT_EQ(date.F_ZbFltTimeEdit(), nullptr);
}

TEST_F(FiltreEditTest, CalcEditAsksForANumberButNotForZeroOrNothing) {
    TZbFiltreCalcEdit calc;
    calc.SetF_FieldName("T.TUTAR");
    calc.SetF_FilterType(dftBuyukEsit);
    EXPECT_EQ(calc.GetFilterCode("", ""), "");
    calc.SetValue(12.5);
    EXPECT_EQ(calc.text(), "12,5");
    EXPECT_EQ(calc.GetFilterCode("", ""), " AND T.TUTAR>=12.5");
    EXPECT_EQ(calc.GetFilterCode("X.TUTAR", ""), " AND X.TUTAR>=12.5");
    calc.SetValue(0);
    calc.SetF_FilterType(dftEsit);
    EXPECT_EQ(calc.GetFilterCode("", ""), "");
    calc.clear();
    EXPECT_EQ(calc.GetFilterCode("", ""), "");
    calc.SetF_FilterType(dftIsNull);
    EXPECT_EQ(calc.GetFilterCode("X.TUTAR", ""), " AND X.TUTAR IS NULL");
    EXPECT_EQ(calc.FiltreKoduBul("5"), "T.TUTAR");
    calc.SetF_FilterType(dftKucuk);
    EXPECT_EQ(calc.FiltreKoduBul("5"), "T.TUTAR<5");

    // Typing: digits, one comma (a full stop becomes one), letters dropped.
    calc.show();
    calc.setFocus();
    QTest::keyClicks(&calc, "1a2.5");
    EXPECT_EQ(calc.text(), "12,5");
    EXPECT_EQ(calc.value(), 12.5);
}

// What the user types into a number filter, and the condition it gives: a typed 0 asks for
// nothing, as an empty edit does; IS NULL needs no number.
TEST_F(FiltreEditTest, CalcEditTypedValues) {
    struct Case {
        const char *keys;
        TDateFilterType filterType;
        const char *fieldName; // passed to GetFilterCode; F_FieldName is T.TUTAR
        const char *fragment;
    };
    const Case cases[] = {
        {"0", dftEsit, "", ""},
        {"0,00", dftBuyukEsit, "", ""},
        {"", dftEsit, "", ""},
        {"12,5", dftBuyukEsit, "", " AND T.TUTAR>=12.5"},
        {"12.5", dftBuyukEsit, "X.TUTAR", " AND X.TUTAR>=12.5"},
        {"0", dftIsNull, "X.TUTAR", " AND X.TUTAR IS NULL"},
        {"0", dftIsNotNull, "", " AND T.TUTAR IS NOT NULL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        TZbFiltreCalcEdit calc;
        calc.SetF_FieldName("T.TUTAR");
        calc.SetF_FilterType(c.filterType);
        calc.show();
        calc.setFocus();
        QTest::keyClicks(&calc, c.keys);
        EXPECT_EQ(calc.GetFilterCode(c.fieldName, ""), c.fragment);
    }
}

TEST_F(FiltreEditTest, CalculatorWorksOutTheNumber) {
    TZbCalcEdit edit;
    edit.show();
    edit.SetValue(10);
    edit.DropDown();
    TZbCalculator *calc = edit.Calculator();
    ASSERT_TRUE(calc && calc->isVisible());
    EXPECT_EQ(calc->display(), "10");
    for (const char *key : {"+", "2", ",", "5", "*", "2", "="})
        calc->findChild<QPushButton *>(QStringLiteral("Key") + QLatin1String(key))->click();
    EXPECT_EQ(calc->display(), "25");
    calc->findChild<QPushButton *>("KeyOK")->click();
    EXPECT_FALSE(calc->isVisible());
    EXPECT_EQ(edit.value(), 25.0);
}
