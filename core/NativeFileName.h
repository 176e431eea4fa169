#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zb {

// File names as the file system gives them, kept exactly. Linux names are bytes; the program reads
// them as UTF-8, and a name that is not valid UTF-8 (a Latin-1 "café.txt" written by an older
// system) would lose its odd bytes to U+FFFD and could never be opened again under the decoded
// name. Here every byte that is not part of a valid UTF-8 sequence becomes the lone surrogate
// U+DC80 + (byte - 0x80) instead, and turns back into that byte on the way out, so that
// nativeFileName(fileNameFromNative(bytes)) == bytes for any bytes. Names that are valid UTF-8 (and
// every text that holds no such surrogate) convert exactly as QFile::encodeName and decodeName
// convert them.
QString fileNameFromNative(QByteArrayView bytes);
QByteArray nativeFileName(QStringView name);

// Whether a name holds bytes that are not UTF-8 (carried as those lone surrogates).
bool hasNonUtf8Bytes(QStringView name);

} // namespace zb
