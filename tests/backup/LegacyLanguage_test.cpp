#include "LegacyLanguage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zb::backup;

namespace {

constexpr uid_t kNobody = 65534;

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the migration on the settings file as a user who may read it but not write it: as root in
// a child process that has given up root (root writes whatever it likes), otherwise in this
// process with the file and its folder made read-only. Returns whether a language was taken.
bool takeAsReader(const QString &folder, const QString &file) {
    if (::geteuid() != 0) {
        ::chmod(QFile::encodeName(file).constData(), 0444);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        QSettings legacy(file, QSettings::IniFormat);
        QString language;
        const bool took = takeLegacyLanguage(legacy, &language);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        return took;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        QSettings legacy(file, QSettings::IniFormat);
        QString language;
        ::_exit(takeLegacyLanguage(legacy, &language) ? 1 : 0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "the child could not give up root";
    return WEXITSTATUS(status) == 1;
}

} // namespace

TEST(LegacyLanguage, TakenOnceAndRemovedFromTheOldSettings) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Temrusk3.conf"));
    {
        QSettings legacy(file, QSettings::IniFormat);
        legacy.setValue(QStringLiteral("Language"), QStringLiteral("English"));
        legacy.setValue(QStringLiteral("Other"), QStringLiteral("kept"));
    }
    QSettings legacy(file, QSettings::IniFormat);
    QString language;
    ASSERT_TRUE(takeLegacyLanguage(legacy, &language));
    EXPECT_EQ(language, QStringLiteral("English"));
    QSettings again(file, QSettings::IniFormat);
    EXPECT_FALSE(again.contains(QStringLiteral("Language")));
    EXPECT_EQ(again.value(QStringLiteral("Other")).toString(), QStringLiteral("kept"));
    // The second start finds nothing to take.
    QString none;
    EXPECT_FALSE(takeLegacyLanguage(again, &none));
    EXPECT_TRUE(none.isEmpty());
}

// A system settings file the program cannot write: the language is not taken (so it cannot
// overwrite DIL at every start) and the file stays as it was.
TEST(LegacyLanguage, ReadOnlySettingsChangeNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Temrusk3.conf"));
    {
        QSettings legacy(file, QSettings::IniFormat);
        legacy.setValue(QStringLiteral("Language"), QStringLiteral("English"));
    }
    const QByteArray before = readAll(file);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_FALSE(takeAsReader(dir.path(), file));
    EXPECT_EQ(readAll(file), before);
}
