#pragma once

#include <QString>

namespace zb {

// The program folder ends with "/": the folder of the executable, or the folder that the
// environment variable ZB_PROGRAM_DIR names (tests and read-only installs).
QString programFolder();
// The folder where a program keeps its records of work under way (restores): `folder` with "/", or
// the program folder when it is empty.
QString recordFolderOf(const QString &folder);
// Creates every missing level of a folder; a failure is not reported (the caller sees it when it
// uses the folder).
void ensureFolder(const QString &path);
// Appends "/" when the path does not end with one ("" stays "").
QString withSlash(const QString &path);
// A name used as one folder or file level: path separators, control characters and the names
// "." and ".." cannot lead elsewhere, they become "_".
QString plainFileName(const QString &name);

} // namespace zb
