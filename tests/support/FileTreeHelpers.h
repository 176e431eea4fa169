#pragma once

// Files and folders made and read back by the tests: whole files written and read in one go, and
// the trees below a folder as sorted relative paths.

#include "QtPrinters.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zbtest {

// Writes bytes to path, making its folders; the running test fails when the file cannot be made.
void writeFile(const QString &path, const QByteArray &bytes);

// The whole content of a file; "<missing>" when it cannot be read, so that a missing file never
// passes for an empty one.
QByteArray readFile(const QString &path);

// Sets the modification time of an existing file; the running test fails when it cannot.
void setModified(const QString &path, const QDateTime &when);

// Every file below root (hidden ones and those in dot-folders included), relative to it, sorted.
QStringList filesBelow(const QString &root);

// Every file and folder below root (hidden ones included), relative to it, sorted.
QStringList entriesBelow(const QString &root);

} // namespace zbtest
