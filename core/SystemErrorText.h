#pragma once

#include "Translator.h"

#include <QFileDevice>
#include <QString>

#include <system_error>

namespace zb {

// How a failure that carries a system error (an errno value, a std::error_code, a QFile error) is
// worded for the user: the Turkish statement of the common errors, translated, first, and the
// system's own text after it in brackets, so that the user reads what happened in the program's
// language and support still sees the system's words ("Erişim izni yok (Permission denied)").
// An error without a statement of its own gives the system's text alone.

// The C library's own text of an errno value as it reads under the C locale ("Permission denied"):
// a log line says the same whatever locale the program was started in.
QString systemOwnText(int error);

// Statements of the program's own about a file met where the program reads (untranslated Turkish),
// worded like a system error's (the statement, then the system's words in brackets) and
// translated by translateSystemStatements like them: a file that is not a regular file (a FIFO, a
// socket, a link, a device put where a file was), and a link that names another file than when it
// was listed.
inline const QString kNotRegularFileStatement = QStringLiteral("normal bir dosya değil");
inline const QString kLinkChangedStatement =
    QStringLiteral("bağlantı listelendiğinden beri başka bir dosyayı gösteriyor");

// The untranslated Turkish statement of an errno value; empty for errors without one.
QString systemErrorStatement(int error);

QString systemErrorText(int error, const Translator &tr = {});
// The same with the system's text as a library worded it (a zip library's "Can't open file: ...").
QString systemErrorText(int error, const QString &systemText, const Translator &tr = {});
// Errors of the generic and system categories are errno values; others keep their own message.
QString systemErrorText(const std::error_code &error, const Translator &tr = {});
// A failed QFile (or other file device) operation: the errno behind errorString is found from the
// system's texts (Qt words file errors with them); otherwise the kind of error gives a statement.
QString fileErrorText(QFileDevice::FileError error, const QString &errorString, const Translator &tr = {});
// Translates the statements in a text worded on a worker thread, where no translation can be
// used (the language lookup belongs to the GUI thread): each statement followed by its system
// text in brackets is replaced by its translation. The GUI thread calls it when it words the
// result for the user.
QString translateSystemStatements(const QString &text, const Translator &tr);
// A statement of the caller's own (untranslated Turkish, what the program was doing) worded the
// same way: translated, then the system's or a driver's text in brackets ("Sunucu bulunamadı (Host
// x not found)"); the statement alone when there is no such text.
QString statementWithSystemText(const QString &statement, const QString &systemText,
                                const Translator &tr = {});
inline QString fileErrorText(const QFileDevice &file, const Translator &tr = {}) {
    return fileErrorText(file.error(), file.errorString(), tr);
}

// The statement of a name that the file system written to does not allow; such file systems (exFAT,
// FAT, NTFS as Windows keeps it) give no error of their own for it, only "no such file" or "invalid
// argument". A file past the file system's size limit gets its statement from EFBIG.
inline const QString kNameNotAllowedStatement = QStringLiteral("hedef dosya sisteminde bu ad kullanılamaz");
// The statements of a name that the file system written to takes for another name the same run
// wrote there (files or folders whose names differ only in letter case, on a file system that folds
// it: exFAT, FAT, Windows shares, case-folding folders of ext4), by what holds the name there: the
// later name is not written, so neither replaces nor joins the other.
inline const QString kCaseTwinFileStatement =
    QStringLiteral("hedef dosya sisteminde harf büyüklüğü dışında aynı ada sahip bir dosya var");
inline const QString kCaseTwinFolderStatement =
    QStringLiteral("hedef dosya sisteminde harf büyüklüğü dışında aynı ada sahip bir klasör var");
// Whether Windows' file systems refuse the name (exFAT, FAT and NTFS as Windows writes it): it holds
// one of \ / : * ? " < > | or a control character, ends in a dot or a blank, or is a device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension).
bool nameRefusedByWindowsFileSystems(const QString &name);
// How the failure to make, write or name `path` on a target is worded: as systemErrorText, except
// that a name the file system does not allow is said to be that (the error is one a file system gives
// for such a name, and the first level of the path that is not there is such a name).
QString targetErrorText(int error, const QString &path, const Translator &tr = {});

} // namespace zb
