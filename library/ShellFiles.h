#pragma once

// Handing files, web and mail addresses to the desktop, opening help files, passing a ready print
// file to a printer's spooler, small text files and INI-form string lists, and a short wait.
//
// Programs are started with a program name and an argument list, never through a shell string;
// documents and addresses go to the desktop's handler (xdg-open). Both go through a ShellHandler,
// which tests replace.

#include <QString>
#include <QStringList>
#include <QUrl>

class QObject;

namespace zb {

class ShellHandler {
public:
    virtual ~ShellHandler() = default;
    // Hands a document, folder or address to the desktop's handler; false when there is none.
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts a program with its arguments, detached; false when it cannot be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    // The full path of a program found in PATH, or "".
    virtual QString findExecutable(const QString &name) = 0;
    // The desktop's default application (its desktop-entry name) for a MIME type, or "".
    virtual QString defaultApplication(const QString &mimeType) = 0;
};

// The handler in use: the desktop's own unless another is installed.
ShellHandler &shellHandler();
// Installs a handler (not owned); nullptr puts the desktop's back.
void setShellHandler(ShellHandler *handler);

// Opens FileName: a program (found in PATH, or a path to an executable file) is started with Params
// split into arguments as a command line splits them (quotes group, no shell); an address with a
// scheme (http:, mailto:, file:) or an existing file or folder goes to the desktop's handler. True when
// it was handed over.
bool ShellExec(const QString &FileName, const QString &Params = {});
void WebTo(const QString &Adress);
void MailTo(const QString &Adress);
// The class name of a form as help lists and settings files know it (without a C++ namespace).
QString FormClassName(const QObject *form);

// CUPS status codes SpoolFile returns besides the server's own.
constexpr int kSpoolFileNotReadable = 2; // the print file is missing or cannot be read
// CUPS (IPP) status codes SpoolFile returns when the printer cannot be found and when the print
// service cannot be reached.
constexpr int kSpoolPrinterNotFound = 0x0406;    // IPP_STATUS_ERROR_NOT_FOUND
constexpr int kSpoolServiceUnavailable = 0x0502; // IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
// Sends the ready print file FileName, as it is (raw), to the printer PrinterName, or to the default
// printer when PrinterName is empty. 0 on success; otherwise kSpoolFileNotReadable, kSpoolPrinterNotFound
// (an unknown printer or no default printer, the service answering), kSpoolServiceUnavailable (the
// print service cannot be reached) or the CUPS status of the step that failed.
int SpoolFile(const QString &FileName, const QString &PrinterName);

// Writes Str as lines with CR LF ends, in the Turkish ANSI code page (UTF-8 with a byte-order mark when
// a character does not fit), replacing the file atomically. Throws FileError when it cannot be written.
void StringSaveToFile(const QString &Str, const QString &FileName);
// The value of the first "name=value" line of the file whose name is Value (letters without regard to
// case); empty text when the file or the line is missing.
QString FileLoadToString(const QString &IniFile, const QString &Value);
// Sets ValueName=Value in section Section of the INI text held in List: the section is added at the end
// when missing; a line of the same name in the section is replaced where it stands, otherwise the line
// is added after the section's last line.
void ZbWriteIniFile(QStringList &List, const QString &Section, const QString &ValueName,
                    const QString &Value);
// Waits up to MSec milliseconds (nothing for 0 or less), returning as soon as an event arrives for the
// thread (see waitForThreadEvent). Events are not processed meanwhile.
void ZbDelay(int MSec);

} // namespace zb
