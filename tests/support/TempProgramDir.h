#pragma once

#include "QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace zbtest {

// A fresh, empty program folder for one test: ZB_PROGRAM_DIR points at it while the object lives.
class TempProgramDir {
public:
    TempProgramDir();
    ~TempProgramDir();
    TempProgramDir(const TempProgramDir &) = delete;
    TempProgramDir &operator=(const TempProgramDir &) = delete;

    QString path() const; // ends with "/"
    QString file(const QString &relative) const { return path() + relative; }
    bool isValid() const { return m_dir.isValid(); }

    // Helpers for fixtures.
    void writeBytes(const QString &relative, const QByteArray &bytes) const;
    QByteArray readBytes(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

} // namespace zbtest
