#pragma once

#include <QProcessEnvironment>

namespace zb {

// The C library's locale of the program's process: letter case and numbers are the C ones, whatever
// the user's locale. The Firebird client library folds the keys of its own configuration files
// (plugins.conf, databases.conf) with the C library's case functions, and under a Turkish locale
// "i" does not fold to "I", so it refuses them; numbers the C library writes or reads keep their
// ".". Called once, right after the application object is made (its constructor hands the C
// library the user's locale) and before any other thread starts. What the user sees follows
// QLocale(), which Qt takes from the environment and which this leaves as it is; the rest of the
// C library's locale (messages, collation, dates) stays the user's.
void useCCaseAndNumbersInProcess();

// The environment of a program the process starts for Firebird (gbak): the C locale in UTF-8, since
// such a program reads the same configuration files with the same case functions.
void useCLocaleInChild(QProcessEnvironment &environment);

} // namespace zb
