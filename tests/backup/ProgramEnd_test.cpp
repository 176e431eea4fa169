// The program as its users start and end it: start-up errors never hold it, SIGTERM always ends it.
#include "TempProgramDir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

#ifdef ZB_PROGRAM_EXE
// Each case damages a fresh program folder in one way and starts the program offscreen over it. It
// then waits for the start-up warning and checks that SIGTERM ends the program normally within two
// seconds, with the job file unchanged.
TEST(ProgramEnd, SigtermEndsTheProgramAfterStartUpErrors) {
    const struct {
        const char *what;
        std::function<void(zbtest::TempProgramDir &)> damage;
    } cases[] = {
        {"an unreadable job file",
         [](zbtest::TempProgramDir &d) { d.writeBytes("Data/FBBackup.BSD/x", "x"); }},
        {"a job file that is no job table",
         [](zbtest::TempProgramDir &d) { d.writeBytes("Data/FileBackup.BSD", QByteArray("\0\1\2\3", 4)); }},
        {"unreadable settings", [](zbtest::TempProgramDir &d) { d.writeBytes("Ayar.ini/x", "x"); }},
    };
    for (const auto &c : cases) {
        zbtest::TempProgramDir dir;
        c.damage(dir);
        // Read before the start, so the last check proves the program never wrote the job file.
        const QByteArray before = dir.readBytes("Data/FileBackup.BSD");
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the GUI program run with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZB_PROGRAM_DIR"), dir.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(ZB_PROGRAM_EXE), {});
        ASSERT_TRUE(program.waitForStarted(10000)) << c.what;
        // The start-up report comes as a warning line; then the program runs its event loop.
        QElapsedTimer waited;
        waited.start();
        QByteArray output;
        // Reads output in 200 ms slices for up to 10 seconds until the awaited warning text
        // appears.
        while (waited.elapsed() < 10000 && !output.contains("okunamad")) {
            program.waitForReadyRead(200);
            output += program.readAll();
        }
        EXPECT_TRUE(output.contains("okunamad")) << c.what << ": " << output.toStdString();
        // A pause, so a program that ends on its own after the warning fails the Running check.
        QThread::msleep(300);
        ASSERT_EQ(program.state(), QProcess::Running) << c.what;
        program.terminate(); // SIGTERM
        QElapsedTimer ending;
        ending.start();
        EXPECT_TRUE(program.waitForFinished(2000)) << c.what;
        EXPECT_LT(ending.elapsed(), 2000) << c.what;
        // Kills a program that outlived SIGTERM, so it does not linger into the next case.
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        // NormalExit means the program handled SIGTERM and exited, instead of being ended by the
        // signal, which QProcess reports as a crash.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(dir.readBytes("Data/FileBackup.BSD"), before) << c.what; // never written over
    }
}
#endif
