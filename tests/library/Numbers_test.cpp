/*
 * Tests the number routines: amounts written out in Turkish words, rounding by mode and precision,
 * fractions, minimums, debit/credit labels, zero-padded numbers, membership and boolean mappings,
 * and conversions from variants. The word and rounding cases live in helper functions, so the same
 * checks run once under the default C library locale and again under a Turkish one. Many cases
 * feed doubles whose binary form sits just off their decimal value.
 */
#include "CLibraryLocale.h"
#include "DataSet.h"
#include "LibraryCommon.h"
#include "NumberRoutines.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <clocale>
#include <cmath>
#include <limits>
#include <utility>

using namespace zb;

namespace {

// SayiyiYaziyaCevir(amount, digits, unit, subunit) writes the whole part in words followed by " .
// ", the unit and a space, then the fraction times 10^digits in the same form with the subunit. A
// zero part is left out, so 0 gives the empty text. For example 125.5 with 2 digits gives 0.5 ×
// 100 = 50, "Elli . Kr ".
void expectTheAmountsInWords() {
    struct Case {
        long double amount;
        const char *words;
    };
    const Case cases[] = {
        {0, ""},
        {1, "Bir . TL "},
        {100, "Yüz . TL "},
        {110, "Yüzon . TL "},
        {300, "üçyüz . TL "},
        {1000, "Bin . TL "},
        {1250, "BinIkiyüzelli . TL "},
        {2000, "Ikibin . TL "},
        {2011, "IkibinOnbir . TL "},
        {1000000, "Birmilyon . TL "},
        {1001000, "BirmilyonBin . TL "},
        {125.5L, "Yüzyirmibeş . TL Elli . Kr "},
        {0.05L, "Beş . Kr "},
        {3.03L, "üç . TL üç . Kr "},
        {12.1L, "Oniki . TL On . Kr "},
        {234, "Ikiyüzotuzdört . TL "},
        {999999999999999.0L, "DokuzyüzdoksandokuztrilyonDokuzyüzdoksandokuzmilyarDokuzyüzdoksandokuzmilyon"
                             "DokuzyüzdoksandokuzbinDokuzyüzdoksandokuz . TL "},
        // The fraction is cut after the subunit's digits, not rounded; digits beyond them give
        // no subunit words.
        {0.255L, "Yirmibeş . Kr "},
        {0.005L, ""},
        {1.005L, "Bir . TL "},
        {0.004L, ""},
        {1.999L, "Bir . TL Doksandokuz . Kr "},
        {0.999L, "Doksandokuz . Kr "},
        // The cut falls on the amount's decimal digits, not on the binary noise of a double.
        {2.01L, "Iki . TL Bir . Kr "},
        {0.29L, "Yirmidokuz . Kr "},
        {(long double)0.29, "Yirmidokuz . Kr "},
        {(long double)(0.7 + 0.1), "Seksen . Kr "},
        {(long double)(1.15 - 1.0), "Onbeş . Kr "},
        {(long double)(4.35 * 100 / 100), "Dört . TL Otuzbeş . Kr "},
        // Amounts with more than 15 significant digits keep every digit up to the limit.
        {12345678901234.56L, "OnikitrilyonüçyüzkırkbeşmilyarAltıyüzyetmişsekizmilyonDokuzyüzbirbin"
                             "Ikiyüzotuzdört . TL Ellialtı . Kr "},
        {123456789012345.67L, "YüzyirmiüçtrilyonDörtyüzellialtımilyarYediyüzseksendokuzmilyon"
                              "Onikibinüçyüzkırkbeş . TL Altmışyedi . Kr "},
        {99999999999999.99L, "DoksandokuztrilyonDokuzyüzdoksandokuzmilyarDokuzyüzdoksandokuzmilyon"
                             "DokuzyüzdoksandokuzbinDokuzyüzdoksandokuz . TL Doksandokuz . Kr "},
    };
    // Two cases show where the amount's limit lies: 999999999999999 (fifteen nines) is the largest
    // whole part written, and 1e15 is refused in the next test. The cut fraction is also traced
    // here: 0.255 keeps 25, and 1.005 keeps 0, so only the TL part is written.
    for (const Case &c : cases)
        EXPECT_EQ(SayiyiYaziyaCevir(c.amount, 2, QStringLiteral("TL"), QStringLiteral("Kr")),
                  QString::fromUtf8(c.words))
            << double(c.amount);
    // With 3 digits the fraction 0.5 becomes 500 subunits ("Beşyüz"); with 0 digits it is dropped
    // entirely.
    EXPECT_EQ(SayiyiYaziyaCevir(7.5L, 3, QStringLiteral("$"), QStringLiteral("m")),
              QStringLiteral("Yedi . $ Beşyüz . m "));
    EXPECT_EQ(SayiyiYaziyaCevir(7.5L, 0, QStringLiteral("TL"), QStringLiteral("Kr")),
              QStringLiteral("Yedi . TL "));
}

} // namespace

TEST(AmountInWords, CasesOfTheRoutine) {
    expectTheAmountsInWords();
}

TEST(AmountInWords, SubunitDigitsUpToWhatTheWordsReach) {
    // Eighteen subunit digits are the most the group words ("katrilyon") can write.
    EXPECT_EQ(SayiyiYaziyaCevir(0.001L, 18, QStringLiteral("TL"), QStringLiteral("Kr")),
              QStringLiteral("Birkatrilyon . Kr "));
    // 0.001 × 10^18 = 10^15, one "katrilyon"; an amount of 0 still gives the empty text at 18
    // digits.
    EXPECT_EQ(SayiyiYaziyaCevir(0, 18, QStringLiteral("TL"), QStringLiteral("Kr")), QString());
    // A negative digit count acts like 0: only the whole part is written.
    EXPECT_EQ(SayiyiYaziyaCevir(3.5L, -1, QStringLiteral("TL"), QStringLiteral("Kr")),
              QString::fromUtf8("üç . TL "));
    // More is refused with the conversion error (it used to end the process).
    for (const auto &[amount, digits] :
         {std::pair{0.0L, 20}, std::pair{0.001L, 20}, std::pair{0.0L, 19}, std::pair{5.25L, 100},
          std::pair{1.0L, std::numeric_limits<int>::max()}}) {
        // The digit limit is checked even when the amount is 0, so 19 digits are refused there
        // too.
        try {
            SayiyiYaziyaCevir(amount, digits, QStringLiteral("TL"), QStringLiteral("Kr"));
            ADD_FAILURE() << "no error for " << double(amount) << " with " << digits << " digits";
        } catch (const ConversionError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(AmountInWords, AmountsThatCannotBeWrittenGiveAClearError) {
    // Negative amounts, amounts of 1e15 and above, NaN and infinity are all refused with
    // ConversionError.
    for (long double bad : {-5.0L, -0.01L, 1e15L, 1e20L, (long double)NAN, (long double)INFINITY}) {
        try {
            SayiyiYaziyaCevir(bad, 2, QStringLiteral("TL"), QStringLiteral("Kr"));
            ADD_FAILURE() << "no error for " << double(bad);
        } catch (const ConversionError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    // SayiKelimeleri takes a text of digits; a letter or a minus sign in it is refused.
    EXPECT_THROW(SayiKelimeleri(QStringLiteral("12a")), ConversionError);
    EXPECT_THROW(SayiKelimeleri(QStringLiteral("-5")), ConversionError);
}

namespace {

void expectTheRoundings() {
    struct Case {
        long double value, precision;
        TSayiYuvarlaDrmA mode;
        long double expected;
    };
    // sydOtomatik rounds halves away from zero; sydYukari goes toward plus infinity (-2.001 gives
    // -2) and sydAsagi toward zero (-2.009 gives -2). A negative precision rounds to powers of
    // ten: at -2, 1234.5 becomes 1200 and 1250 becomes 1300. double(1.005) sits just below 1.005,
    // yet it rounds up to 1.01.
    const Case cases[] = {
        {2.5L, 0, sydOtomatik, 3},
        {-2.5L, 0, sydOtomatik, -3},
        {2.4999L, 0, sydOtomatik, 2},
        {2.001L, 2, sydYukari, 2.01L},
        {-2.001L, 2, sydYukari, -2},
        {2.009L, 2, sydAsagi, 2},
        {-2.009L, 2, sydAsagi, -2},
        {1234.5L, -2, sydOtomatik, 1200},
        {1250, -2, sydOtomatik, 1300},
        {0, 2, sydYukari, 0},
        // Values that binary floating point holds a hair off their decimal form.
        {double(2.01), 2, sydAsagi, 2.01L},
        {double(1.1), 1, sydYukari, 1.1L},
        {double(1.005), 2, sydOtomatik, 1.01L},
        {double(0.1) + double(0.2), 1, sydYukari, 0.3L},
        {double(4.35) * 100, 0, sydAsagi, 435},
        // A real difference in the 15 digits still counts.
        {2.00000000001L, 2, sydYukari, 2.01L},
        {2.0099999999L, 2, sydAsagi, 2},
        // Real digits beyond the 15th are kept.
        {12345678901234.56L, 2, sydOtomatik, 12345678901234.56L},
        {12345678901234.56L, 1, sydOtomatik, 12345678901234.6L},
        {12345678901234.56L, 1, sydAsagi, 12345678901234.5L},
        {-12345678901234.56L, 2, sydOtomatik, -12345678901234.56L},
        {123456789012345.67L, 2, sydYukari, 123456789012345.67L},
        {123456789012345.67L, 0, sydOtomatik, 123456789012346},
        {99999999999999.99L, 2, sydAsagi, 99999999999999.99L},
        {99999999999999.995L, 2, sydOtomatik, 100000000000000},
        // A fractional precision is a real power of ten.
        {2.5L, 0.5L, sydAsagi, 2.2135943621178655L},
    };
    // The fractional case traced: 10^0.5 ≈ 3.1623, 2.5 × 3.1623 ≈ 7.906, rounded down to 7, and 7
    // / 3.1623 ≈ 2.2136.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(double(SayiYuvarla(c.value, c.precision, c.mode)), double(c.expected))
            << double(c.value) << " at " << double(c.precision) << " mode " << c.mode;
    // ZbABS gives the absolute value rounded at the given digits: -2.345 becomes 2.35 and 2.344
    // becomes 2.34.
    EXPECT_DOUBLE_EQ(double(ZbABS(-2.345L, 2)), 2.35);
    EXPECT_DOUBLE_EQ(double(ZbABS(2.344L, 2)), 2.34);
}

} // namespace

TEST(Rounding, ModesPrecisionsAndBinaryNoise) {
    expectTheRoundings();
}

// On a Turkish desktop the C library writes and reads numbers with ",": the amounts in words, the
// roundings and the number texts must come out as they do under C.
TEST(Numbers, TheSameUnderATurkishCLibraryLocale) {
    zbtest::CLibraryLocale turkish(LC_NUMERIC, zbtest::kTurkishLocale);
    REQUIRE_C_LIBRARY_LOCALE(turkish, zbtest::kTurkishLocale);
    // These are the same helpers the default-locale tests call, so a differing result can come
    // only from the locale.
    expectTheAmountsInWords();
    expectTheRoundings();
    // ZbFrac's results carry an extra 1e-10: 3.25 gives 0.2500000001, and 0.00002 gives
    // 0.0000200001.
    EXPECT_NEAR(double(ZbFrac(3.25L)), 0.2500000001, 1e-15);
    EXPECT_NEAR(double(ZbFrac(0.00002L)), 0.0000200001, 1e-15);
    // The width counts the point and the fraction digits: "12.5" has 4 characters, so two zeros
    // bring it to 6.
    EXPECT_EQ(NumaraUret(12.5L, 6), QStringLiteral("0012.5"));
    // 5/86400 ≈ 0.0000578704 at width 0 comes out in exponent form with 15 significant digits and
    // a "." even under this locale.
    EXPECT_EQ(NumaraUret(5.0L / 86400, 0), QStringLiteral("5.78703703703704E-5"));
    // Texts with "," and with "." both read as 2.5, and the integer conversion of "2,5" gives 2.
    EXPECT_DOUBLE_EQ(double(VarToFloat(QVariant(QStringLiteral("2,5")), 0)), 2.5);
    EXPECT_DOUBLE_EQ(double(VarToFloat(QVariant(QStringLiteral("2.5")), 0)), 2.5);
    EXPECT_EQ(VarToInteger(QVariant(QStringLiteral("2,5")), 0), 2);
}

TEST(Numbers, FractionMinimumAndLabels) {
    EXPECT_NEAR(double(ZbFrac(3)), 0, 1e-9);
    EXPECT_NEAR(double(ZbFrac(3.25L)), 0.2500000001, 1e-15);
    // The sign is dropped from the fraction, so -3.25 gives the same 0.2500000001 as 3.25.
    EXPECT_GT(ZbFrac(-3.25L), 0) << "the sign goes with the integer digits";
    EXPECT_NEAR(double(ZbFrac(-3.25L)), 0.2500000001, 1e-15);
    EXPECT_NEAR(double(ZbFrac(0.00002L)), 0.0000200001, 1e-15) << "a small number is all fraction";
    EXPECT_EQ(ZbFrac(1.5e15L), 0) << "a number in exponent form has no fraction";

    // When the third argument is true a zero is skipped, so both ZbMin(0, 5, true) and ZbMin(5, 0,
    // true) give 5 while -1 still counts; when it is false 0 is the minimum.
    EXPECT_EQ(ZbMin(0, 5, true), 5);
    EXPECT_EQ(ZbMin(0, 5, false), 0);
    EXPECT_EQ(ZbMin(3, 5, true), 3);
    EXPECT_EQ(ZbMin(5, 0, true), 5);
    EXPECT_EQ(ZbMin(-1, 2, true), -1);

    CoreRoutineContext genel;
    // The first amount larger gives "Borç", the second larger gives "Alacak", and amounts equal at
    // the given digits give "Sıfır"; 100 and 100.004 are equal at 2 digits.
    EXPECT_EQ(BorcAlacakHesapla(genel, 100, 100.004L, 2), QStringLiteral("Sıfır"));
    EXPECT_EQ(BorcAlacakHesapla(genel, 100, 100.01L, 2), QStringLiteral("Alacak"));
    EXPECT_EQ(BorcAlacakHesapla(genel, 100.01L, 100, 2), QStringLiteral("Borç"));
    EXPECT_EQ(BorcAlacakHesapla(genel, double(0.1) + double(0.2), 0.3L, 2), QStringLiteral("Sıfır"));
    // A difference beyond the 15th digit is still a balance.
    EXPECT_EQ(BorcAlacakHesapla(genel, 12345678901234.59L, 12345678901234.56L, 2), QStringLiteral("Borç"));
    EXPECT_EQ(BorcAlacakHesapla(genel, 12345678901234.56L, 12345678901234.59L, 2), QStringLiteral("Alacak"));
    // .561 and .56 differ only beyond 2 decimals, so the result is Sıfır.
    EXPECT_EQ(BorcAlacakHesapla(genel, 12345678901234.561L, 12345678901234.56L, 2), QStringLiteral("Sıfır"));
    // The three trailing arguments replace the debit, credit and zero labels.
    EXPECT_EQ(
        BorcAlacakHesapla(genel, 5, 1, 2, QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("0")),
        QStringLiteral("B"));
    EXPECT_EQ(
        BorcAlacakHesapla(genel, 1, 5, 2, QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("0")),
        QStringLiteral("A"));

    EXPECT_EQ(NumaraUret(42, 6), QStringLiteral("000042"));
    // A number wider than the width is kept whole, not cut.
    EXPECT_EQ(NumaraUret(1234567, 3), QStringLiteral("1234567"));
    EXPECT_EQ(NumaraUret(7, 0), QStringLiteral("7"));
    EXPECT_EQ(NumaraUret(12.5L, 6), QStringLiteral("0012.5"));

    // ZbIn compares case-sensitively, and an empty list holds nothing.
    EXPECT_TRUE(ZbIn(QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(ZbIn(QStringLiteral("B"), {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(ZbIn(QString(), {}));
    EXPECT_EQ(BooleanToInt(true, 1, 0), 1);
    EXPECT_EQ(BooleanToInt(false, 1, 0), 0);
    // IntToBoolean(value, true value, false value, default): 5 matches neither value, so the
    // default, true, comes back.
    EXPECT_TRUE(IntToBoolean(5, 1, 0, true));
    EXPECT_FALSE(IntToBoolean(0, 1, 0, true));
    EXPECT_TRUE(IntToBoolean(1, 1, 1, false)) << "the true value is tested first";
}

TEST(Numbers, VariantConversionsAndNumericSort) {
    // A null variant, even a typed null double, returns the given default.
    EXPECT_EQ(VarToFloat(QVariant(), 7), 7);
    EXPECT_EQ(VarToFloat(QVariant(QMetaType::fromType<double>()), 7), 7);
    EXPECT_DOUBLE_EQ(double(VarToFloat(QVariant(2.5), 0)), 2.5);
    EXPECT_DOUBLE_EQ(double(VarToFloat(QVariant(QStringLiteral("2,5")), 0)), 2.5);
    EXPECT_DOUBLE_EQ(double(VarToFloat(QVariant(QStringLiteral("2.5")), 0)), 2.5);
    EXPECT_THROW(VarToFloat(QVariant(QStringLiteral("iki")), 0), ConversionError);
    EXPECT_EQ(VarToInteger(QVariant(), -1), -1);
    EXPECT_EQ(VarToInteger(QVariant(QStringLiteral("42")), 0), 42);
    // Halves go to the even integer: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(VarToInteger(QVariant(2.5), 0), 2);
    EXPECT_EQ(VarToInteger(QVariant(3.5), 0), 4);
    EXPECT_THROW(VarToInteger(QVariant(QStringLiteral("x")), 0), ConversionError);
    // 1e12 lies outside the int range and is refused.
    EXPECT_THROW(VarToInteger(QVariant(1e12), 0), ConversionError);

    QStringList list{QStringLiteral("10"), QStringLiteral("9,5"), QStringLiteral("9.5"),
                     QStringLiteral("abc")};
    // Items are compared as numbers: 10 against 9,5 gives 1 where text order would give -1, and
    // "9,5" equals "9.5".
    EXPECT_EQ(SListCustomSortExtended(list, 0, 1), 1) << "numeric, not text order";
    EXPECT_EQ(SListCustomSortExtended(list, 1, 0), -1);
    EXPECT_EQ(SListCustomSortExtended(list, 1, 2), 0);
    // A non-numeric item raises ConversionError, and an index past the end raises
    // std::out_of_range.
    EXPECT_THROW(SListCustomSortExtended(list, 0, 3), ConversionError);
    EXPECT_THROW(SListCustomSortExtended(list, 0, 4), std::out_of_range);
}
