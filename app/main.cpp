// The backup service: a tray program whose hidden main form runs the scheduler.
#include "EngineThread.h"
#include "FileSearch.h"
#include "Globals.h"
#include "MainForm.h"
#include "MessageBoxPrompt.h"
#include "ProcessLocale.h"
#include "ProgramFolders.h"
#include "ProgramInstance.h"
#include "ProgramSettings.h"
#include "Scheduler.h"
#include "ZbGenel.h"
#include "ZbStorage.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};
TAnaFormF *mainFormForSignals = nullptr;

// The end of the program while a backup may run: the Firebird client library is shut down before
// anything of the program goes, so a run waiting for the server is released, and a run that still
// cannot end within a moment (a login the server delays) does not keep the program alive.
void shutDownFirebirdClient() {
    zb::backup::beginProgramEnd();
}

void onTerminate(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the program through the event loop, so the main form closes normally.
// Every file the program writes is replaced atomically, so no file is left half-written.
void installTerminationHandler(QApplication &app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &c, 1);
        // The system asks the program to end (a shutdown, a service stop): it ends whatever window
        // is open. No job starts any more, the runs still waiting for a server are released, and
        // every window closes, a running backup's popup too (its run ends with it, logged as
        // failed). Every file is replaced atomically, so none is left half-written.
        if (mainFormForSignals)
            mainFormForSignals->scheduler()->stop();
        shutDownFirebirdClient();
        if (mainFormForSignals)
            mainFormForSignals->closeWindowsToEnd();
        // Ends even when a window refused to close: quit() would leave the program running then.
        QCoreApplication::exit(0);
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
// A platform without a screen the user sees (tests, a service without a display).
bool hasVisibleScreen() {
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

// What a start says before the main form exists speaks the user's language: the language file the
// settings name, found as the main form finds it. The files are only read, and only when there is
// something to say: this start may not be the folder's program.
class StartTexts {
public:
    explicit StartTexts(QString folder) : m_folder(std::move(folder)) {}
    QString operator()(const QString &text) {
        if (!m_loaded) {
            m_loaded = true;
            m_lookup.setCaseSensitive(false);
            zb::TZbStorage settings;
            settings.addValue(zb::backup::kLanguageSetting, QStringLiteral("turkish"));
            try {
                settings.setFileName(m_folder + QStringLiteral("Ayar.ini"));
            } catch (const std::exception &) {
                // An unreadable settings file is the main form's to report; the texts stay Turkish.
            }
            const QString language = zb::backup::languageSetting(settings);
            if (!language.isEmpty() && zb::plainFileName(language) == language)
                m_lookup.setFilename(m_folder + QStringLiteral("Language/") + language +
                                     QStringLiteral(".lng"));
            m_words.setFileSearch(&m_lookup);
        }
        return m_words._(text);
    }

private:
    QString m_folder;
    bool m_loaded = false;
    zb::TFileSearch m_lookup;
    zb::TZbGenelCmp m_words;
};

// A start that cannot run says why: on the error stream always, in a message box when the user
// has a screen to read it on.
void reportRefusedStart(const QString &reason) {
    std::fprintf(stderr, "%s\n", qPrintable(reason));
    if (!hasVisibleScreen())
        return;
    zb::PromptRequest request;
    request.caption = kProgramTitle;
    request.text = reason;
    request.icon = zb::PromptIcon::Error;
    zb::MessageBoxPrompt().ask(request);
}
} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "No display found: running on the offscreen platform, without a tray icon.\n");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The application object gave the C library the user's locale; the Firebird client and the
    // numbers the C library handles need its C letter case and numbers. Shown texts follow QLocale().
    zb::useCCaseAndNumbersInProcess();
    // The title goes into captions and message boxes. It is the application name rather than the
    // display name, which the window system would append to every window's own title.
    QApplication::setApplicationName(kProgramTitle);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The main form is never shown; closing other windows must not end the service.
    QApplication::setQuitOnLastWindowClosed(false);

    // One program per program folder: a second one would run every due job a second time. A later
    // start brings this one's window up and ends.
    StartTexts startTexts(zb::programFolder());
    zb::ProgramInstance instance(zb::programFolder());
    instance.setTranslation([&startTexts](const QString &text) { return startTexts(text); });
    switch (instance.claim()) {
    case zb::ProgramInstance::Claim::Owner:
        break;
    case zb::ProgramInstance::Claim::HandedOver:
        std::fprintf(stderr, "%s\n", qPrintable(startTexts(zb::ProgramInstance::handedOverText())));
        return 0;
    case zb::ProgramInstance::Claim::Refused:
        reportRefusedStart(instance.reason());
        return 1;
    }
    installTerminationHandler(app);

    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { shutDownFirebirdClient(); });

    TAnaFormF mainForm;
    mainFormForSignals = &mainForm;
    QObject::connect(&instance, &zb::ProgramInstance::showRequested, &mainForm, &TAnaFormF::YedeklemeGoster);
    // A panel started at login gets this long to bring its tray; without one the window opens.
    if (hasVisibleScreen())
        mainForm.openWindowWithoutTray(15000);
    const int code = app.exec();
    zb::backup::finishProgramEnd();
    mainFormForSignals = nullptr;
    return code;
}
