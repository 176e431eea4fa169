#include "ProgramFixture.h"
#include "ZbFindFile.h"

#include <gtest/gtest.h>

#include <QDir>

// The main form carries a file finder with its defaults; the service itself never scans with it.
TEST(AnaForm, CarriesTheFileFinderWithItsDefaults) {
    zbtest::ProgramFixture s;
    s.start();
    auto *finder = s.form->findChild<zb::TZbFindFile *>(QStringLiteral("ZbFindFile1"));
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder, s.form->ZbFindFile1());
    EXPECT_EQ(finder->CurDirectory(), QDir::homePath());
    EXPECT_EQ(finder->FileName(), QStringLiteral("*.*"));
    EXPECT_EQ(finder->FileOptions(), zb::TZbFindFile::TFileOpt(zb::TZbFindFile::foAnyFile));
    EXPECT_FALSE(finder->SubFiles());
    EXPECT_TRUE(finder->Files().isEmpty());
}
