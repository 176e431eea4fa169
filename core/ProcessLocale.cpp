#include "ProcessLocale.h"

#include <clocale>

namespace zb {

namespace {
// The C locale with UTF-8 characters; a C library without it has the plain C one, whose letter case
// is the same.
constexpr const char *kCharacterLocales[] = {"C.UTF-8", "C.utf8", "C"};
} // namespace

void useCCaseAndNumbersInProcess() {
    for (const char *name : kCharacterLocales)
        if (std::setlocale(LC_CTYPE, name))
            break;
    std::setlocale(LC_NUMERIC, "C");
}

void useCLocaleInChild(QProcessEnvironment &environment) {
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
}

} // namespace zb
