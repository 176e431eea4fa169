#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace zbtest {

// While it lives, the desktop's opener found on the PATH (xdg-open) is a script of the test's: it
// writes the arguments it got into a file and ends with the given exit code, as the real one ends
// with 3 when it finds no program for an address or a file. The real hand-off runs it as it would
// run the real opener.
class FakeDesktopOpener {
public:
    explicit FakeDesktopOpener(int exitCode) : m_previousPath(qgetenv("PATH")) {
        const QString script = m_dir.filePath(QStringLiteral("xdg-open"));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.part\"\n"
                       "mv \"$(dirname \"$0\")/args.part\" \"$(dirname \"$0\")/args\"\nexit " +
                       QByteArray::number(exitCode) + "\n");
            file.close();
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_previousPath);
    }
    ~FakeDesktopOpener() { qputenv("PATH", m_previousPath); }
    FakeDesktopOpener(const FakeDesktopOpener &) = delete;
    FakeDesktopOpener &operator=(const FakeDesktopOpener &) = delete;

    // Waits until the opener has run; false when it did not within ms (a safety limit only: a
    // loaded machine may take seconds to start a program).
    bool waitForRun(int ms = 60000) const {
        return QTest::qWaitFor([this] { return QFileInfo::exists(m_dir.filePath(QStringLiteral("args"))); },
                               ms);
    }
    // The arguments of its run, one a line.
    QStringList arguments() const {
        QFile file(m_dir.filePath(QStringLiteral("args")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousPath;
};

} // namespace zbtest
