// The copy of a run's one backup file into its second run folder, the same for every kind that
// makes one file: what it comes to, and that the folder takes its name only after the copy is on
// the disk and the first run folder has its own.
#include "FileTreeHelpers.h"
#include "RunFolder.h"
#include "SecondCopy.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

TEST(SecondCopy, OneFileIntoTheSecondRunFolder) {
    enum class Before { Nothing, FileInTheWay, CopyThere };
    const struct {
        const char *what;
        Before before;
        bool overwrite;
        bool cancel;
        SecondCopy::Failure failure;
        QByteArray after; // the copy's content afterwards; empty: no copy
    } cases[] = {
        {"fresh", Before::Nothing, false, false, SecondCopy::Failure::None, "yedek"},
        {"a file where the folder goes",
         Before::FileInTheWay,
         false,
         false,
         SecondCopy::Failure::FolderNotMade,
         {}},
        {"a copy there, kept", Before::CopyThere, false, false, SecondCopy::Failure::Kept, "eski"},
        {"a copy there, replaced", Before::CopyThere, true, false, SecondCopy::Failure::None, "yedek"},
        {"cancelled", Before::Nothing, false, true, SecondCopy::Failure::NotCopied, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Yedek/Run/MUHASEBE.fbk"));
        writeFile(file, "yedek");
        setModified(file, QDateTime(QDate(2011, 3, 12), QTime(14, 5)));
        const QString second = dir.filePath(QStringLiteral("Ikinci/Run"));
        const QString copyPath = second + QStringLiteral("/MUHASEBE.fbk");
        if (c.before == Before::FileInTheWay)
            writeFile(second, "yol kapali");
        if (c.before == Before::CopyThere)
            writeFile(copyPath, "eski");

        RunFolder folder(second);
        const std::atomic_bool cancel{c.cancel};
        QList<std::pair<qint64, qint64>> progress;
        SecondCopy copy =
            copyToSecondFolder(file, folder, c.overwrite, &cancel, [&progress](qint64 done, qint64 total) {
                progress.append({done, total});
            });
        EXPECT_TRUE(copy.attempted);
        EXPECT_EQ(copy.target, copyPath);
        EXPECT_EQ(copy.failure, c.failure) << copy.error.toStdString();
        EXPECT_EQ(copy.ok, c.failure == SecondCopy::Failure::None);
        EXPECT_EQ(copy.error.isEmpty(), copy.ok) << copy.error.toStdString();
        if (c.failure != SecondCopy::Failure::FolderNotMade) {
            EXPECT_EQ(progress, (QList<std::pair<qint64, qint64>>{{0, 1}, {1, 1}}));
        }
        // A fresh folder carries its name only once it is named.
        EXPECT_EQ(QFileInfo(second).isDir(), c.before == Before::CopyThere);
        nameSecondFolder(copy, folder);
        EXPECT_EQ(copy.ok, c.failure == SecondCopy::Failure::None) << copy.error.toStdString();
        if (c.after.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(copyPath));
            EXPECT_FALSE(QFileInfo::exists(second + kPartialRunSuffix)) << "a failed copy leaves nothing";
            continue;
        }
        EXPECT_EQ(readFile(copyPath), c.after);
        if (copy.ok) {
            EXPECT_EQ(QFileInfo(copyPath).lastModified(), QFileInfo(file).lastModified());
        }
        EXPECT_EQ(filesBelow(second), QStringList{QStringLiteral("MUHASEBE.fbk")})
            << "no temporary copy is left";
    }

    // No second run folder: nothing is attempted. A relative one (an old job's "D:\Yedek") is refused.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("MUHASEBE.fbk"));
    writeFile(file, "yedek");
    RunFolder none;
    EXPECT_FALSE(copyToSecondFolder(file, none, false).attempted);
    RunFolder relative(QStringLiteral("D:\\Yedek/Run/"));
    const SecondCopy refused = copyToSecondFolder(file, relative, false);
    EXPECT_EQ(refused.failure, SecondCopy::Failure::InvalidTarget);
    EXPECT_EQ(refused.error, QStringLiteral("Hedef dizin geçersiz. D:\\Yedek/Run/"));
    // A file the run has not here (a server on another computer wrote it there).
    RunFolder elsewhere(dir.filePath(QStringLiteral("Ikinci/Run")));
    const SecondCopy missing = copyToSecondFolder(dir.filePath(QStringLiteral("yok.fbk")), elsewhere, false);
    EXPECT_EQ(missing.failure, SecondCopy::Failure::NoFile);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Ikinci"))));
}
