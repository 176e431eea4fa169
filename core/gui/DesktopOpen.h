#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace zb {

// Hand-offs to the desktop: opening an address or a document with the user's program for it, and
// starting a program with its own arguments (never through a shell). Both go through seams that
// tests replace, so that no test opens a browser or starts a program.

using UrlOpener = std::function<bool(const QUrl &url)>;
using ProgramStarter =
    std::function<bool(const QString &program, const QStringList &arguments, QString *error)>;
// Told, from the event loop, that a hand-off which had started failed afterwards: the desktop's
// opener ended with an error (no program for such an address or file, a file it could not open).
using OpenFailedLater = std::function<void()>;

// Opens url with the desktop's handler; false when the hand-off failed at once. The desktop's
// opener (xdg-open) is run apart from this program, so a browser it starts outlives it, and its
// result is watched: when it ends with an error, failedLater is called. Without xdg-open the
// hand-off goes to QDesktopServices, whose result is the only one there is.
bool openUrl(const QUrl &url, OpenFailedLater failedLater = {});
// Starts program detached with arguments; false (and the reason in error) when it did not start.
bool startProgram(const QString &program, const QStringList &arguments = {}, QString *error = nullptr);

// Replace the hand-offs; each returns the previous one. An empty function restores the real one.
// A replaced opener reports its result at once only.
UrlOpener setUrlOpener(UrlOpener opener);
ProgramStarter setProgramStarter(ProgramStarter starter);

} // namespace zb
