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

// Opens url with the desktop's handler (QDesktopServices); false when the hand-off failed.
bool openUrl(const QUrl &url);
// Starts program detached with arguments; false (and the reason in error) when it did not start.
bool startProgram(const QString &program, const QStringList &arguments = {}, QString *error = nullptr);

// Replace the hand-offs; each returns the previous one. An empty function restores the real one.
UrlOpener setUrlOpener(UrlOpener opener);
ProgramStarter setProgramStarter(ProgramStarter starter);

} // namespace zb
