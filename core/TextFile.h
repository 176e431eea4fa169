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

// Reads a whole text file; false (and the reason) when it cannot be read.
bool readTextFile(const QString &path, TextFallback fallback, QString *text, QString *error = nullptr);
// Replaces a file atomically: the data goes to a temporary file beside it that is renamed over
// the old one, so a failed write leaves the old file whole. Missing parent folders are created.
// newFilePermissions, when given, are the rights of a file that did not exist before; they are
// set before any byte is written. A replaced file keeps the rights it had.
bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error = nullptr,
                     std::optional<QFileDevice::Permissions> newFilePermissions = std::nullopt);

} // namespace zb
