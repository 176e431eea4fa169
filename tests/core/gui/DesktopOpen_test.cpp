#include "DesktopOpen.h"
#include "FakeDesktopOpener.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace zb;
using zbtest::FakeDesktopOpener;

// The desktop's opener runs apart from the program; how it ends decides whether the hand-off is
// told to have failed, after the call has returned.
TEST(DesktopOpen, AnOpenerThatEndsWithAnErrorIsToldLater) {
    QTemporaryDir dir;
    const QString help = dir.filePath(QStringLiteral("yardim file.chm"));
    struct Case {
        int exitCode;
        QUrl url;
        QString argument; // what the opener gets
        bool failed;
    };
    const Case cases[] = {
        {3, QUrl(QStringLiteral("https://www.zembrako.com/a b")),
         QStringLiteral("https://www.zembrako.com/a%20b"), true},
        {4, QUrl::fromLocalFile(help), help, true},
        {0, QUrl(QStringLiteral("mailto:destek@zembrako.com")), QStringLiteral("mailto:destek@zembrako.com"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exitCode);
        FakeDesktopOpener opener(c.exitCode);
        int failures = 0;
        EXPECT_TRUE(openUrl(c.url, [&] { ++failures; }));
        ASSERT_TRUE(opener.waitForRun());
        EXPECT_EQ(opener.arguments(), QStringList{c.argument});
        if (c.failed) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return failures > 0; }, 60000));
            EXPECT_EQ(failures, 1);
        } else {
            // Nothing is told for an opener that succeeded (it has ended by now or soon).
            EXPECT_FALSE(QTest::qWaitFor([&] { return failures > 0; }, 500));
        }
    }
}

TEST(DesktopOpen, AnInvalidAddressFailsAtOnce) {
    FakeDesktopOpener opener(0);
    int failures = 0;
    EXPECT_FALSE(openUrl(QUrl(), [&] { ++failures; }));
    EXPECT_EQ(failures, 0);
}
