/*
 * Points ZB_PROGRAM_DIR at a fresh temporary folder while the object lives, then puts back the
 * earlier value or unsets it.
 */
#include "TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zbtest {

TempProgramDir::TempProgramDir()
    : m_previous(qgetenv("ZB_PROGRAM_DIR")), m_hadPrevious(qEnvironmentVariableIsSet("ZB_PROGRAM_DIR")) {
    qputenv("ZB_PROGRAM_DIR", m_dir.path().toLocal8Bit());
}

TempProgramDir::~TempProgramDir() {
    if (m_hadPrevious)
        qputenv("ZB_PROGRAM_DIR", m_previous);
    else
        qunsetenv("ZB_PROGRAM_DIR");
}

QString TempProgramDir::path() const {
    return m_dir.path() + u'/';
}

void TempProgramDir::writeBytes(const QString &relative, const QByteArray &bytes) const {
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray TempProgramDir::readBytes(const QString &relative) const {
    QFile f(file(relative));
    // A missing or unreadable file reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace zbtest
