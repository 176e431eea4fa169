/*
 * Opens files, addresses and programs through a replaceable ShellHandler, sends files raw to a
 * printer through CUPS, and reads and writes simple name=value text files. ShellExec decides
 * between a URL, a program started detached and a file opened by the handler. shellHandler()
 * returns the handler given to setShellHandler, or else a desktop one built on QDesktopServices,
 * QProcess and xdg-mime. SpoolFile returns 0 on success or an error code that tells a missing
 * printer from a print service that does not answer.
 */
#include "ShellFiles.h"

#include "IniFile.h"
#include "TextFile.h"
#include "ThreadEventWait.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>

#include <cups/cups.h>

namespace zb {
namespace {

class DesktopShellHandler : public ShellHandler {
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
    bool startDetached(const QString &program, const QStringList &arguments) override {
        return QProcess::startDetached(program, arguments);
    }
    QString findExecutable(const QString &name) override { return QStandardPaths::findExecutable(name); }
    QString defaultApplication(const QString &mimeType) override {
        // Without xdg-mime there is no way to ask, so an empty text means unknown.
        const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (xdgMime.isEmpty())
            return {};
        QProcess query;
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
        // A query that runs past five seconds or fails is killed and briefly waited on, so no
        // process is left behind, and it gives no answer.
        if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit ||
            query.exitCode() != 0) {
            query.kill();
            query.waitForFinished(1000);
            return {};
        }
        return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    }
};

ShellHandler *g_handler = nullptr;

// "http://...", "mailto:x", "file:///..."; a Windows drive letter ("C:") is not a scheme.
bool hasScheme(const QString &text) {
    const qsizetype colon = text.indexOf(u':');
    // colon < 2 rejects a one-letter scheme: "C:\x" has its colon at 1 and is treated as a path.
    if (colon < 2)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = text[i];
        // Only ASCII letters and digits, '+', '-' and '.' may come before the colon, and the first
        // must be a letter; "my file:x" fails on the space.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return text[0].isLetter();
}

// Whether the print service the CUPS client is set to (a local socket or a host) takes a
// connection.
bool printServiceAnswers() {
    http_t *http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

} // namespace

ShellHandler &shellHandler() {
    static DesktopShellHandler desktop;
    // The static desktop handler is built on the first call and used whenever no handler is set.
    return g_handler ? *g_handler : desktop;
}

void setShellHandler(ShellHandler *handler) {
    // The handler is not owned and must outlive its use; nullptr returns to the desktop handler.
    g_handler = handler;
}

bool ShellExec(const QString &FileName, const QString &Params) {
    if (FileName.trimmed().isEmpty())
        return false;
    ShellHandler &shell = shellHandler();
    if (hasScheme(FileName))
        return shell.openUrl(QUrl(FileName));
    QString program;
    // A name with a slash is a path, and only a regular executable file is started. A bare name
    // that is not a file in the current folder is looked up on PATH. So "firefox" starts the
    // program, while an existing "report.pdf" falls through to being opened.
    if (FileName.contains(u'/')) {
        const QFileInfo info(FileName);
        if (info.isFile() && info.isExecutable())
            program = info.absoluteFilePath();
    } else if (!QFileInfo::exists(FileName)) {
        program = shell.findExecutable(FileName);
    }
    if (!program.isEmpty())
        return shell.startDetached(program, QProcess::splitCommand(Params));
    const QFileInfo info(FileName);
    if (info.exists())
        return shell.openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    return false;
}

void WebTo(const QString &Adress) {
    // fromUserInput turns a bare host name into an http address and a local path into a file URL;
    // an invalid result is dropped without notice.
    const QUrl url = QUrl::fromUserInput(Adress);
    if (url.isValid())
        shellHandler().openUrl(url);
}

void MailTo(const QString &Adress) {
    shellHandler().openUrl(QUrl(QStringLiteral("mailto:") + Adress));
}

QString FormClassName(const QObject *form) {
    if (!form)
        return {};
    const QString name = QString::fromLatin1(form->metaObject()->className());
    const qsizetype sep = name.lastIndexOf(QLatin1String("::"));
    // Drops any namespace qualification: "ns::Form" gives "Form".
    return sep < 0 ? name : name.mid(sep + 2);
}

// The error constants equal the CUPS status values, so a caller sees one code whether it came from
// here or from CUPS.
static_assert(kSpoolPrinterNotFound == IPP_STATUS_ERROR_NOT_FOUND);
static_assert(kSpoolServiceUnavailable == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);

int SpoolFile(const QString &FileName, const QString &PrinterName) {
    const QFileInfo info(FileName);
    if (!info.isFile() || !info.isReadable())
        return kSpoolFileNotReadable;
    const QByteArray name = PrinterName.toUtf8();
    cups_dest_t *dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : name.constData(), nullptr);
    if (!dest) {
        // The lookup says "not found" also when no print service answers at all: tell the two apart.
        const ipp_status_t status = cupsLastError();
        if (!printServiceAnswers())
            return kSpoolServiceUnavailable;
        // Statuses above the last successful one are real IPP errors and are returned as they are;
        // anything else becomes not found.
        return status > IPP_STATUS_OK_EVENTS_COMPLETE ? int(status) : kSpoolPrinterNotFound;
    }
    cups_option_t *options = nullptr;
    // "raw" asks the server to pass the file to the printer without filtering.
    int optionCount = cupsAddOption("raw", "true", 0, &options);
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    const QByteArray title = info.fileName().toUtf8();
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, path.constData(), title.constData(),
                                   optionCount, options);
    // The status is taken straight after the print call, before the cleanup calls.
    const ipp_status_t status = cupsLastError();
    cupsFreeOptions(optionCount, options);
    cupsFreeDests(1, dest);
    if (job > 0)
        return 0;
    if (!printServiceAnswers())
        return kSpoolServiceUnavailable;
    // A failed job without an error status is reported as an internal error.
    return status > IPP_STATUS_OK_EVENTS_COMPLETE ? int(status) : int(IPP_STATUS_ERROR_INTERNAL);
}

void StringSaveToFile(const QString &Str, const QString &FileName) {
    QString error;
    // Lines are rejoined with CRLF before writing; a failed write throws FileError with the
    // writer's message.
    if (!writeFileAtomic(FileName, encodeAnsiOrUtf8Bom(joinLinesCrLf(splitLines(Str))), &error))
        throw FileError(error);
}

QString FileLoadToString(const QString &IniFile, const QString &Value) {
    QString text;
    // An unreadable file gives an empty text, the same as a missing name.
    if (!readTextFile(IniFile, TextFallback::Ansi, &text))
        return {};
    for (const QString &line : splitLines(text)) {
        const qsizetype eq = line.indexOf(u'=');
        // Sections are ignored and the first match in the file wins; the name is not trimmed, so
        // "Name =x" does not match "Name".
        if (eq >= 0 && line.left(eq).compare(Value, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void ZbWriteIniFile(QStringList &List, const QString &Section, const QString &ValueName,
                    const QString &Value) {
    const QString sectionLine = QStringLiteral("[%1]").arg(Section);
    qsizetype section = -1;
    for (qsizetype i = 0; i < List.size(); ++i)
        if (List[i].compare(sectionLine, Qt::CaseInsensitive) == 0) {
            section = i;
            break;
        }
    if (section < 0) {
        List.append(sectionLine);
        section = List.size() - 1;
    }
    const QString line = ValueName + u'=' + Value;
    // A name already in the section keeps its place and takes the new value; further lines of that
    // name go, so that no reader ever meets two lines of one name and takes an old value.
    qsizetype found = -1;
    qsizetype i = section + 1;
    while (i < List.size()) {
        const QString trimmed = List[i].trimmed();
        // The section ends at the next line that starts with '[' after trimming, or at the end of
        // the list.
        if (trimmed.startsWith(u'['))
            break;
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq >= 0 && trimmed.left(eq).trimmed().compare(ValueName.trimmed(), Qt::CaseInsensitive) == 0) {
            if (found < 0) {
                found = i;
                List[i] = line;
            } else {
                List.removeAt(i);
                // removeAt shifts the next line into i, so i must not advance.
                continue;
            }
        }
        ++i;
    }
    if (found < 0)
        List.insert(i, line);
}

void ZbDelay(int MSec) {
    waitForThreadEvent(MSec);
}

} // namespace zb
