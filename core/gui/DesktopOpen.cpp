#include "DesktopOpen.h"

#include <QDesktopServices>
#include <QProcess>

namespace zb {

namespace {
UrlOpener &urlOpener() {
    static UrlOpener opener;
    return opener;
}
ProgramStarter &programStarter() {
    static ProgramStarter starter;
    return starter;
}
} // namespace

bool openUrl(const QUrl &url) {
    if (!url.isValid())
        return false;
    if (const UrlOpener &opener = urlOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

bool startProgram(const QString &program, const QStringList &arguments, QString *error) {
    if (const ProgramStarter &starter = programStarter())
        return starter(program, arguments, error);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached())
        return true;
    if (error)
        *error = process.errorString();
    return false;
}

UrlOpener setUrlOpener(UrlOpener opener) {
    UrlOpener previous = std::move(urlOpener());
    urlOpener() = std::move(opener);
    return previous;
}

ProgramStarter setProgramStarter(ProgramStarter starter) {
    ProgramStarter previous = std::move(programStarter());
    programStarter() = std::move(starter);
    return previous;
}

} // namespace zb
