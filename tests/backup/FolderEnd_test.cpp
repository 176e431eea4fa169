// Ending the program while a folder job's run copies or packs: an end that cannot wait for the run
// (its grace is gone: a slow target) removes the unfinished run folder only once the run's workers
// make nothing more in it, so nothing of it is left; and the log says what is on the disk. Each end
// runs in a process of its own.
#include "FolderBackupFixture.h" // zipArchiveIsWhole
#include "RunFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QTemporaryDir>

using namespace zb::backup;

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every file below the folder with its size, by its path below it.
QMap<QString, qint64> filesIn(const QString &folder) {
    QMap<QString, qint64> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path.mid(folder.size() + 1), it.fileInfo().size());
    }
    return files;
}

} // namespace

TEST(FolderEnd, AnEndWithoutGraceLeavesNoUnfinishedFolderAndTheLogSaysWhatIsOnTheDisk) {
    // Many folders of small files, so that the end finds the workers making folders and files.
    QTemporaryDir source;
    for (int folder = 0; folder < 150; ++folder)
        for (int file = 0; file < 8; ++file)
            writeFile(
                source.filePath(QStringLiteral("k%1/a%2/d%3.txt").arg(folder / 10).arg(folder).arg(file)),
                QByteArray(500 + 97 * file, char('a' + file)));
    writeFile(source.filePath(QStringLiteral("buyuk.bin")), QByteArray(4 << 20, 'b'));
    const QMap<QString, qint64> sourceFiles = filesIn(source.path());

    int cutShort = 0, whole = 0;
    for (const bool zip : {false, true}) {
        for (const int endAfter : {0, 1, 2, 4, 7, 10, 15, 25, 40, 60, 100, 200}) {
            SCOPED_TRACE(QStringLiteral("%1, end %2 ms after the run folder appeared")
                             .arg(zip ? QStringLiteral("zip") : QStringLiteral("copy"))
                             .arg(endAfter)
                             .toStdString());
            QTemporaryDir target, program;
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZB_PROGRAM_DIR"), program.path());
            p.setProcessEnvironment(env);
            p.setStandardInputFile(QProcess::nullDevice());
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral(ZB_FOLDER_RUN_END_CHILD),
                    {source.path(), target.path(), zip ? QStringLiteral("1") : QStringLiteral("0"),
                     QString::number(endAfter), QStringLiteral("0")});
            ASSERT_TRUE(p.waitForFinished(60000));
            const QString output = QString::fromLocal8Bit(p.readAll());
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.toStdString();
            EXPECT_EQ(p.exitCode(), 0) << output.toStdString();

            QFile log(program.filePath(QStringLiteral("backup2.ask")));
            const QString lines = log.open(QIODevice::ReadOnly)
                                      ? QStringDecoder("windows-1254").decode(log.readAll())
                                      : QString();
            const QStringList left =
                QDir(target.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            if (left.isEmpty()) {
                ++cutShort;
                EXPECT_TRUE(lines.contains(QStringLiteral("DURUMU=Başarısız."))) << lines.toStdString();
                EXPECT_FALSE(lines.contains(QStringLiteral("DURUMU=Başarılı"))) << lines.toStdString();
                continue;
            }
            // The run was done before the end: one finished run folder, whole, logged as made.
            ++whole;
            ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
            EXPECT_FALSE(left.first().endsWith(kPartialRunSuffix)) << left.first().toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("DURUMU=Başarılı")))
                << lines.toStdString() << " left: " << left.join(u' ').toStdString();
            EXPECT_FALSE(lines.contains(QStringLiteral("DURUMU=Başarısız."))) << lines.toStdString();
            const QString runFolder = target.filePath(left.first());
            if (zip) {
                const QString archive =
                    runFolder + u'/' + QFileInfo(source.path()).fileName() + QStringLiteral(".Zip");
                QString error;
                EXPECT_TRUE(zbtest::zipArchiveIsWhole(archive, sourceFiles.size(), &error))
                    << error.toStdString();
            } else {
                EXPECT_EQ(filesIn(runFolder), sourceFiles);
            }
        }
    }
    std::printf("ends that cut the run short: %d, runs done before the end: %d\n", cutShort, whole);
}
