#include "TurkishLocaleChild.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <clocale>

#include <locale.h>

namespace zbtest {

namespace {
// Set in the child's environment: the child runs the test's checks instead of starting another.
constexpr char kChildMark[] = "ZB_TEST_TURKISH_LOCALE_CHILD";
// The child runs one test, on the Firebird server at most: bounded so a stuck child fails the test.
constexpr int kChildMs = 300000;
} // namespace

bool turkishLocaleInstalled() {
    const locale_t turkish = ::newlocale(LC_ALL_MASK, kTurkishLocale, locale_t(nullptr));
    if (!turkish)
        return false;
    ::freelocale(turkish);
    return true;
}

bool inTurkishLocaleChild() {
    return !qEnvironmentVariableIsEmpty(kChildMark);
}

bool TurkishChildRun::passed() const {
    // The child ran exactly this one test, and it passed rather than being skipped.
    return finished && exitCode == 0 && output.contains(QStringLiteral("[  PASSED  ] 1 test.")) &&
           !output.contains(QStringLiteral("[  SKIPPED ]"));
}

TurkishChildRun runCurrentTestUnderTurkishLocale() {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(kTurkishLocale));
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(kTurkishLocale));
    env.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setStandardInputFile(QProcess::nullDevice());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    TurkishChildRun run;
    run.finished = child.waitForFinished(kChildMs);
    if (!run.finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.output = QString::fromUtf8(child.readAll());
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

} // namespace zbtest
