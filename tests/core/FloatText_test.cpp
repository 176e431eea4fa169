#include "CLibraryLocale.h"
#include "FloatText.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>

using namespace zb;

namespace {

struct FloatCase {
    double value;
    const char *text;
};

// The text the program writes for each value, in every locale.
const FloatCase kFloatCases[] = {
    {0.0, "0"},
    {1.0, "1"},
    {-2.5, "-2.5"},
    {40544.5, "40544.5"},
    {5.0 / 86400.0, "5.78703703703704E-5"},
    {0.0001, "0.0001"},
    {0.00001, "1E-5"},
    {0.1 + 0.2, "0.3"},
    {1.0 / 3.0, "0.333333333333333"},
    {123456789012345.0, "123456789012345"},
    {1e15, "1E15"},
    {1234567890123456.0, "1.23456789012346E15"},
    {-0.000012345, "-1.2345E-5"},
    {0.5, "0.5"},
    {40544.0 + 13.0 / 24.0 + 58.0 / 1440.0, "40544.5819444444"},
    {0.588452152777778, "0.588452152777778"},
    {40622.0, "40622"},
    {0.395833333333333, "0.395833333333333"},
    {-1234.5678, "-1234.5678"},
    {9.99999999999999e22, "9.99999999999999E22"},
    {1.5e-300, "1.5E-300"},
    {2.5e300, "2.5E300"},
};

void expectTheTableWrittenAndReadBack() {
    for (const FloatCase &c : kFloatCases) {
        EXPECT_EQ(floatToText(c.value).toStdString(), c.text) << c.value;
        const auto back = textToFloat(QString::fromLatin1(c.text));
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(floatToText(*back).toStdString(), c.text);
    }
}

} // namespace

TEST(FloatText, GeneralFormatOfTheOriginalPlatform) {
    expectTheTableWrittenAndReadBack();
}

// Qt sets the C library's locale from the environment: on a Turkish desktop its decimal
// separator is ",", and the text must still be the one written under C.
TEST(FloatText, IgnoresTheCLibraryLocale) {
    for (int category : {LC_NUMERIC, LC_ALL}) {
        zbtest::CLibraryLocale turkish(category, zbtest::kTurkishLocale);
        REQUIRE_C_LIBRARY_LOCALE(turkish, zbtest::kTurkishLocale);
        SCOPED_TRACE(category);
        expectTheTableWrittenAndReadBack();
        EXPECT_EQ(floatToText(40544.5), QStringLiteral("40544.5"));
        EXPECT_EQ(textToFloat(QStringLiteral("40544.5")).value(), 40544.5);
        EXPECT_FALSE(textToFloat(QStringLiteral("40544,5")).has_value());
    }
}

TEST(FloatText, ReadsBackWhatItWritesAndRefusesGarbage) {
    for (double v : {0.0, 1.0, -2.5, 40544.5, 5.0 / 86400.0, 0.0001, 1e15, 1.0 / 3.0}) {
        auto back = textToFloat(floatToText(v));
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(*back, v, std::abs(v) * 1e-14);
    }
    // What a comma locale once made of a day and a time of day is refused, not read as another
    // number.
    for (const char *bad : {"", "  ", "abc", "1,5", "1.2.3", "4,062.2", "4,636.9", "0.5,88462233796296",
                            "0.3,95833333333333", "1,000"})
        EXPECT_FALSE(textToFloat(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_EQ(textToFloat(QStringLiteral(" 2.25 ")).value(), 2.25);
}

TEST(FloatText, IgnoresTheUserLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(floatToText(40544.5), QStringLiteral("40544.5"));
    EXPECT_EQ(textToFloat(QStringLiteral("40544.5")).value(), 40544.5);
    QLocale::setDefault(saved);
}

TEST(ZbDateTime, DayCountSince1899) {
    EXPECT_EQ(dateToValue(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(dateToValue(QDate(2011, 1, 1)), 40544.0);
    EXPECT_EQ(dateTimeToValue(QDateTime(QDate(2011, 1, 1), QTime(12, 0))), 40544.5);
    EXPECT_EQ(valueToDate(40544.5), QDate(2011, 1, 1));
    EXPECT_EQ(valueToTime(40544.5), QTime(12, 0));
    EXPECT_EQ(valueToTime(timeToValue(QTime(0, 0, 5))), QTime(0, 0, 5));
    // A time that rounds up to midnight becomes the next day, not 24:00.
    EXPECT_EQ(valueToDateTime(40544.9999999999), QDateTime(QDate(2011, 1, 2), QTime(0, 0)));
    // Every second of a day survives the trip through the file's text.
    for (int s = 0; s < 86400; s += 997) {
        const QTime t = QTime(0, 0).addSecs(s);
        EXPECT_EQ(valueToTime(*textToFloat(floatToText(timeToValue(t)))), t);
    }
}
