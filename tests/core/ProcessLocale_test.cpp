#include "ProcessLocale.h"
#include "TurkishLocaleChild.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QProcessEnvironment>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>

using namespace zbtest;

namespace {

std::string category(int which) {
    const char *name = std::setlocale(which, nullptr);
    return name ? name : "";
}

std::string printed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The C library's locale of the process as the routine leaves it: C letter case and numbers, UTF-8
// characters, everything else the user's.
void expectCCaseAndNumbersOverTurkish() {
    EXPECT_EQ(std::toupper('i'), 'I');
    EXPECT_EQ(std::tolower('I'), 'i');
    EXPECT_EQ(std::towupper(L'i'), wint_t(L'I'));
    EXPECT_EQ(std::towlower(L'I'), wint_t(L'i'));
    EXPECT_EQ(printed(12.5), "12.50");
    EXPECT_EQ(std::strtod("0.25", nullptr), 0.25);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_GT(MB_CUR_MAX, 1u) << "characters stay UTF-8: " << category(LC_CTYPE);
    EXPECT_EQ(category(LC_MESSAGES), kTurkishLocale);
    EXPECT_EQ(category(LC_COLLATE), kTurkishLocale);
    EXPECT_EQ(category(LC_TIME), kTurkishLocale);
}

} // namespace

// The C library's locale had been the user's Turkish one (the application object sets it from the
// environment); the routine gives it the C letter case and numbers and leaves the rest.
TEST(ProcessLocale, TurkishCLibraryLocaleGetsTheCCaseAndNumbers) {
    if (!turkishLocaleInstalled()) {
        if (realPartsRequired())
            FAIL() << "CI needs the locale " << kTurkishLocale << " (scripts/setup.sh)";
        GTEST_SKIP() << "the locale " << kTurkishLocale << " is not installed";
    }
    const std::string before = category(LC_ALL);
    ASSERT_NE(std::setlocale(LC_ALL, kTurkishLocale), nullptr);
    // The fault itself: the Turkish upper case of "i" is not "I", and numbers have a comma.
    EXPECT_NE(std::towupper(L'i'), wint_t(L'I'));
    EXPECT_EQ(printed(12.5), "12,50");

    zb::useCCaseAndNumbersInProcess();
    expectCCaseAndNumbersOverTurkish();
    std::setlocale(LC_ALL, before.c_str());
}

// The program started under the Turkish locale: its C library has the C letter case and numbers,
// while what the user sees still follows the user's locale, with its decimal comma.
TEST(ProcessLocale, ProgramStartedTurkishKeepsTheUsersQLocaleWithCNumbersInTheCLibrary) {
    RUN_UNDER_TURKISH_LOCALE_OR_CONTINUE();
    expectCCaseAndNumbersOverTurkish();
    EXPECT_EQ(QLocale::system().name(), QStringLiteral("tr_TR"));
    EXPECT_EQ(QLocale().language(), QLocale::Turkish);
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(QLocale().toString(12.5, 'f', 2), QStringLiteral("12,50"));
    EXPECT_EQ(QLocale().toDouble(QStringLiteral("12,5")), 12.5);
    EXPECT_EQ(QLocale().toUpper(QStringLiteral("i")), QStringLiteral("İ")) << "the user's own letter case";
}

// A program the process starts for Firebird gets the C locale, whatever the user's.
TEST(ProcessLocale, FirebirdChildrenGetTheCLocale) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("LANG"), QStringLiteral("tr_TR.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("tr_TR.UTF-8"));
    zb::useCLocaleInChild(env);
    EXPECT_EQ(env.value(QStringLiteral("LC_ALL")), QStringLiteral("C.UTF-8"));
}
