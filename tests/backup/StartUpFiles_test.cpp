// The program started on a program folder whose files are FIFOs or symbolic-link loops: the start
// never waits for them, says which could not be read, and SIGTERM ends the program.
#include "ProgramFolders.h"
#include "SqlServerDiscovery.h"
#include "TempProgramDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#ifdef ZB_PROGRAM_EXE
TEST(StartUpFiles, FifosAndLinkLoopsNeverHoldTheStartAndAreReported) {
    zbtest::TempProgramDir dir;
    const QString skin = QStringLiteral("Settings/Ini/Skin_%1.ini").arg(zb::plainFileName(zb::GetMachine()));
    const QStringList fifos{"Ayar.ini",     "Data/FileBackup.BSD",  "backup2.ask",
                            "restore2.ask", "Language/turkish.lng", skin};
    for (const QString &name : fifos) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.file(name)).path()));
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(name)).constData(), 0600), 0) << name.toStdString();
    }
    ASSERT_EQ(::symlink("FBBackup.BSD", QFile::encodeName(dir.file("Data/FBBackup.BSD")).constData()), 0);
    const QStringList reported = QStringList(fifos) << "Data/FBBackup.BSD";

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZB_PROGRAM_DIR"), dir.path());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(ZB_PROGRAM_EXE), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Each file is named in the start-up report (a warning line); a start held by one of them
    // would never get that far.
    const auto allNamed = [&](const QByteArray &output) {
        for (const QString &name : reported)
            if (!output.contains(QFile::encodeName(dir.file(name))))
                return false;
        return true;
    };
    QElapsedTimer waited;
    waited.start();
    QByteArray output;
    while (waited.elapsed() < 15000 && !allNamed(output)) {
        program.waitForReadyRead(200);
        output += program.readAll();
    }
    EXPECT_TRUE(allNamed(output)) << output.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);

    program.terminate(); // SIGTERM
    EXPECT_TRUE(program.waitForFinished(5000)) << "SIGTERM must end the program";
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);

    // Nothing was written over them.
    for (const QString &name : fifos) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(dir.file(name)).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name.toStdString();
    }
    EXPECT_EQ(QFile::symLinkTarget(dir.file("Data/FBBackup.BSD")), dir.file("Data/FBBackup.BSD"));
}
#endif
