#pragma once

// A test run again in a child of its own test program started under the Turkish locale the
// program's users run (LANG and LC_ALL tr_TR.UTF-8), so that the child's main makes its application
// object under that locale exactly as the program does. The test calls
// RUN_UNDER_TURKISH_LOCALE_OR_CONTINUE() first: in the parent it starts the child for this one test
// and passes or fails with it; in the child the test goes on with its checks. Without the Turkish
// locale installed the test is skipped with the reason, except under CI, where it fails.

#include "FirebirdFixture.h"

#include <gtest/gtest.h>

#include <QString>

namespace zbtest {

inline constexpr char kTurkishLocale[] = "tr_TR.UTF-8";

// Whether the C library has the Turkish locale.
bool turkishLocaleInstalled();
// Whether this process is the child started under the Turkish locale.
bool inTurkishLocaleChild();

struct TurkishChildRun {
    bool finished = false; // ended by itself within the bounded wait
    int exitCode = -1;
    QString output; // the child's standard output and error
    bool passed() const;
};
// Runs the current test alone in a child of this test program under the Turkish locale.
TurkishChildRun runCurrentTestUnderTurkishLocale();

} // namespace zbtest

#define RUN_UNDER_TURKISH_LOCALE_OR_CONTINUE()                                                               \
    do {                                                                                                     \
        if (!zbtest::inTurkishLocaleChild()) {                                                               \
            if (!zbtest::turkishLocaleInstalled()) {                                                         \
                if (zbtest::realPartsRequired())                                                             \
                    GTEST_FAIL() << "CI needs the locale " << zbtest::kTurkishLocale                         \
                                 << " (scripts/setup.sh)";                                                   \
                GTEST_SKIP() << "the locale " << zbtest::kTurkishLocale << " is not installed";              \
            }                                                                                                \
            const zbtest::TurkishChildRun child = zbtest::runCurrentTestUnderTurkishLocale();                \
            EXPECT_TRUE(child.finished) << child.output.toStdString();                                       \
            EXPECT_TRUE(child.passed()) << child.output.toStdString();                                       \
            return;                                                                                          \
        }                                                                                                    \
    } while (0)
