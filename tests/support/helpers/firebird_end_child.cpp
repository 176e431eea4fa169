// A Firebird backup in a process of its own that the program's end overtakes, for the tests of
// ending the program during a run:
//   firebird_end_child <database> <user> <password> <run folder> <end after ms>
// Starts the backup on its worker thread, and after the given time ends the way the program does:
// the end begins, the event loop quits, the engine goes (it cancels and waits for its worker), the
// end finishes and main returns. Prints "ending at <ms>" (the system's monotonic clock) when the
// end begins, so the test can tell how long the end took.
#include "EngineThread.h"
#include "FirebirdBackup.h"
#include "MonotonicClock.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace zb::backup;
using zbtest::monotonicMs;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: firebird_end_child <database> <user> <password> <run folder> <ms>\n");
        return 2;
    }
    FirebirdBackupJob job;
    job.kaynakDosya = args.at(1);
    job.userName = args.at(2);
    job.password = args.at(3);
    job.hedefDizin = args.at(4) + u'/';
    job.hedefTaban = args.at(4);
    job.yedekAdi = QStringLiteral("Son");
    auto engine = std::make_unique<FirebirdBackup>(job);
    if (!engine->start())
        return 2;

    QTimer::singleShot(args.at(5).toInt(), &app, [&] {
        std::printf("ending at %lld\n", static_cast<long long>(monotonicMs()));
        std::fflush(stdout);
        beginProgramEnd();
        QCoreApplication::quit();
    });
    app.exec();
    engine.reset();
    finishProgramEnd();
    return 0;
}
