#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace zb {

// Raised when a file that holds user data cannot be written or read.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// What a file without a byte-order mark is read as.
enum class TextFallback { Ansi, Utf8 };

// Decodes file bytes: a byte-order mark (UTF-8, UTF-16 LE/BE) decides, else the fallback;
// "Ansi" is Windows-1254, the Turkish code page.
QString decodeText(const QByteArray &bytes, TextFallback fallback);

// Windows-1254 when every character fits, otherwise UTF-8 with a byte-order mark: nothing is
// silently turned into "?".
QByteArray encodeAnsiOrUtf8Bom(const QString &text);
QByteArray encodeUtf8Bom(const QString &text);
bool fitsAnsi(const QString &text);

// Splits on CR LF, CR or LF; a final line break does not add an empty line.
QStringList splitLines(const QString &text);
// Joins with CR LF after every line, the last one included.
QString joinLinesCrLf(const QStringList &lines);

// Reads a whole file without ever waiting for it: it is opened without blocking and must be a
// regular file (a FIFO, a device or a socket under a file's name would otherwise hold the program
// for good, at its start). False and the reason when it cannot be read.
bool readRegularFile(const QString &path, QByteArray *bytes, QString *error = nullptr);
// True only when nothing at all is at path (no such entry). A path that cannot be looked at (a
// folder without rights on the way, a file where a folder should be) or a symbolic link that leads
// nowhere is not absent: what it hides must be reported, never taken for a missing file and
// written over.
bool pathIsAbsent(const QString &path);
// Why the file at path cannot be read; empty when it is absent or a readable regular file.
QString unreadableFileReason(const QString &path);

// Reads a whole text file (see readRegularFile); false (and the reason) when it cannot be read.
bool readTextFile(const QString &path, TextFallback fallback, QString *text, QString *error = nullptr);
// Replaces a file atomically: the data goes to a temporary file beside it (named
// "<file>.zbtmp-XXXXXX"), is written, synced to the disk and its size checked, and only then is the
// temporary file renamed over the old one. Any failure (a full disk included) leaves the old file
// whole, removes the temporary file and returns false with the reason. Missing parent folders are
// created. A replaced file keeps the rights it had; newFilePermissions, when given, are the rights
// of a file that did not exist before (else the usual 0666 less the umask). With
// RightsOfFile::Given the given rights hold for a replaced file too (a file holding passwords never
// keeps wider rights that someone else gave it). The rights are set before any byte is written.
enum class RightsOfFile { KeepReplaced, Given };
bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error = nullptr,
                     std::optional<QFileDevice::Permissions> newFilePermissions = std::nullopt,
                     RightsOfFile rights = RightsOfFile::KeepReplaced);

// The rights (mode bits) writeFileAtomic gives path by default: those of the file it replaces,
// else those of a new file of the user (0666 less the umask). For a file another writer makes
// beside its target and renames over it.
int replacementFileMode(const QString &path);

// What writeFileAtomic puts between the file's name and six random letters or digits.
inline const QString kAtomicTemporaryInfix = QStringLiteral(".zbtmp-");
// Whether fileName is a temporary file that writeFileAtomic makes for target (both plain names).
bool isAtomicTemporaryName(const QString &fileName, const QString &target);
// Removes the temporary files that writeFileAtomic left in folder for the given file names (a
// program killed while writing); no other file is touched. Returns how many went.
int removeAtomicTemporaries(const QString &folder, const QStringList &fileNames);

} // namespace zb
