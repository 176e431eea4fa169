#include "ScriptedGenel.h"
#include "TurkishLocaleChild.h"
#include "ZbDateTime.h"
#include "ZbFiltreEdits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <clocale>
#include <string>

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

    // Typing: digits, one comma, letters dropped.
    calc.show();
    calc.setFocus();
    QTest::keyClicks(&calc, "1a2,5");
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
        {"12,5", dftBuyukEsit, "X.TUTAR", " AND X.TUTAR>=12.5"},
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

namespace {

// Typed into a number filter with QTest's keys: what it shows while the user types and after the
// user has left it, and the condition it gives at both moments, which is always that of the number
// shown. The numbers shown are in the Turkish form whatever the locale: a decimal comma and, by a
// display format, a thousands dot; a typed full stop (the thousands dot) is not taken.
void checkTypedNumbers() {
    struct Case {
        const char *keys;
        int decimals;             // DecimalPlaces
        const char *format;       // DisplayFormat
        const char *typed, *left; // shown while typing, and after leaving
        const char *fragment;     // the same while typing and after leaving
    };
    const Case cases[] = {
        {"1.234,5", -1, "", "1234,5", "1234,5", " AND T.TUTAR>=1234.5"},
        {"12-3", -1, "", "123", "123", " AND T.TUTAR>=123"},
        {"--5", -1, "", "-5", "-5", " AND T.TUTAR>=-5"},
        {"5-", -1, "", "5", "5", " AND T.TUTAR>=5"},
        {"-1.000.000,25", -1, "", "-1000000,25", "-1000000,25", " AND T.TUTAR>=-1000000.25"},
        {"1,2,3", -1, "", "1,23", "1,23", " AND T.TUTAR>=1.23"},
        {"12.5", -1, "", "125", "125", " AND T.TUTAR>=125"},
        {",5", -1, "", ",5", ",5", " AND T.TUTAR>=0.5"},
        {"1a2 3", -1, "", "123", "123", " AND T.TUTAR>=123"},
        {"1.234,5", 2, ",0.00", "1234,5", "1.234,50", " AND T.TUTAR>=1234.5"},
        {"-", -1, "", "-", "", ""},
        {"-,", -1, "", "-,", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        QWidget window;
        auto *calc = new TZbFiltreCalcEdit(&window);
        auto *next = new QLineEdit(&window);
        next->move(0, 40);
        calc->SetF_FieldName("T.TUTAR");
        calc->SetF_FilterType(dftBuyukEsit);
        calc->SetDecimalPlaces(c.decimals);
        calc->SetDisplayFormat(QString::fromUtf8(c.format));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        calc->setFocus();
        QTest::keyClicks(calc, c.keys);
        EXPECT_EQ(calc->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(calc->GetFilterCode("", ""), QString::fromUtf8(c.fragment));
        next->setFocus();
        ASSERT_FALSE(calc->hasFocus());
        EXPECT_EQ(calc->text(), QString::fromUtf8(c.left));
        EXPECT_EQ(calc->GetFilterCode("", ""), QString::fromUtf8(c.fragment));
    }

    // The keypad's decimal key is the decimal comma, also where it types a full stop.
    TZbFiltreCalcEdit calc;
    calc.SetF_FieldName("T.TUTAR");
    calc.SetF_FilterType(dftBuyukEsit);
    calc.show();
    calc.setFocus();
    QTest::keyClicks(&calc, "12");
    QTest::keyClick(&calc, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(&calc, "5");
    EXPECT_EQ(calc.text(), "12,5");
    EXPECT_EQ(calc.GetFilterCode("", ""), " AND T.TUTAR>=12.5");

    // Pasted text that is not such a number is refused whole; a number is taken.
    calc.clear();
    QTest::keyClicks(&calc, "7");
    for (const char *pasted : {"1.234,5", "12-3", "5-", "abc"}) {
        SCOPED_TRACE(pasted);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(pasted));
        calc.paste();
        EXPECT_EQ(calc.text(), "7");
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("-3,25"));
    calc.selectAll();
    calc.paste();
    EXPECT_EQ(calc.text(), "-3,25");
    EXPECT_EQ(calc.GetFilterCode("", ""), " AND T.TUTAR>=-3.25");
}

} // namespace

TEST_F(FiltreEditTest, CalcEditShowsTheNumberItFiltersByUnderTheCLocale) {
    // The C library's and Qt's locales of a process started under C, whatever this one was.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    const auto restore = qScopeGuard([&] {
        QLocale::setDefault(saved);
        std::setlocale(LC_ALL, savedC.c_str());
    });
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    checkTypedNumbers();
}

// Run in a child started under the Turkish locale, as the program's users run it.
TEST_F(FiltreEditTest, CalcEditShowsTheNumberItFiltersByUnderTheTurkishLocale) {
    RUN_UNDER_TURKISH_LOCALE_OR_CONTINUE();
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    checkTypedNumbers();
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

// With the decimal places always shown the number the user edits shows every place too, once it is
// set or the user has left the edit; a number edit may go without its calculator button.
TEST_F(FiltreEditTest, CalcEditShowsEveryDecimalPlaceAndMayHaveNoButton) {
    struct Case {
        int decimals;
        const char *format;
        double value;
        const char *shown;        // set while the edit has no focus
        const char *editing;      // the same number while the user edits it
        const char *typed;        // keys typed into the emptied edit
        const char *afterLeaving; // what the typed number shows once the user has left
    };
    const Case cases[] = {
        {2, "", 3, "3,00", "3,00", "12,5", "12,50"},
        {2, "", -0.001, "0,00", "0,00", "7", "7,00"},
        {2, ",0.00", 1234.5, "1.234,50", "1234,50", "12,345", "12,35"},
        {0, "", 12.6, "13", "13", "4,4", "4"},
        {-1, "", 2.25, "2,25", "2,25", "2,5", "2,5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        QWidget window;
        auto *calc = new TZbFiltreCalcEdit(&window);
        auto *next = new QLineEdit(&window);
        next->move(0, 40);
        calc->SetDecimalPlaces(c.decimals);
        calc->SetDisplayFormat(QString::fromUtf8(c.format));
        calc->SetDecimalPlacesAlwaysShown(true);
        calc->SetValue(c.value);
        EXPECT_EQ(calc->text(), QString::fromUtf8(c.shown));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        calc->setFocus();
        EXPECT_EQ(calc->text(), QString::fromUtf8(c.editing));
        calc->clear();
        QTest::keyClicks(calc, c.typed);
        next->setFocus();
        ASSERT_FALSE(calc->hasFocus());
        EXPECT_EQ(calc->text(), QString::fromUtf8(c.afterLeaving));
    }

    TZbCalcEdit edit;
    edit.resize(120, 21);
    edit.show();
    ASSERT_TRUE(edit.Button()->isVisible());
    EXPECT_GT(edit.textMargins().right(), 0);
    edit.SetShowButton(false);
    EXPECT_FALSE(edit.ShowButton());
    EXPECT_FALSE(edit.Button()->isVisible());
    EXPECT_EQ(edit.textMargins().right(), 0);
    edit.setProperty("ShowButton", true);
    EXPECT_TRUE(edit.Button()->isVisible());
    EXPECT_GT(edit.textMargins().right(), 0);
}
