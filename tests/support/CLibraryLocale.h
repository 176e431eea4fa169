#pragma once

#include <QString>
#include <QtGlobal>

#include <clocale>
#include <cstring>
#include <string>

#include <locale.h>
#include <string.h>

namespace zbtest {

// The locale of a Turkish user's desktop, whose decimal separator is "," and whose upper case of
// "i" is "İ".
inline constexpr const char *kTurkishLocale = "tr_TR.UTF-8";

// Sets one category of the C library's locale (LC_NUMERIC, LC_ALL ...) for the scope and puts back
// what it was when the scope ends, so that a test can run the program's conversions the way they
// run on a Turkish desktop, whatever locale the test program was started in.
class CLibraryLocale {
public:
    CLibraryLocale(int category, const char *name) : m_category(category) {
        const char *current = std::setlocale(category, nullptr);
        m_saved = current ? current : "C";
        m_set = std::setlocale(category, name) != nullptr;
    }
    ~CLibraryLocale() { std::setlocale(m_category, m_saved.c_str()); }
    CLibraryLocale(const CLibraryLocale &) = delete;
    CLibraryLocale &operator=(const CLibraryLocale &) = delete;

    // False when the system does not have that locale (the C library's locale is then unchanged).
    bool set() const { return m_set; }

private:
    int m_category;
    std::string m_saved;
    bool m_set = false;
};

// The C library's text of an errno value as it reads under the C locale ("No space left on
// device"), the text the program's messages carry whatever locale it runs in.
inline QString cSystemText(int error) {
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const QString text = QString::fromLocal8Bit(c ? strerror_l(error, c) : std::strerror(error));
    if (c)
        freelocale(c);
    return text;
}

} // namespace zbtest

// Skips (or, under CI, fails) the test when the system lacks the locale `scope` was asked for.
#define REQUIRE_C_LIBRARY_LOCALE(scope, name)                                                                \
    do {                                                                                                     \
        if (!(scope).set()) {                                                                                \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                          \
                GTEST_FAIL() << "CI needs the locale " << (name) << " (locale-gen)";                         \
            GTEST_SKIP() << "the locale " << (name) << " is not installed";                                  \
        }                                                                                                    \
    } while (0)
