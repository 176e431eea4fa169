/*
 * Writes, reads and timestamps single files with Qt's file classes, failing the running test when
 * a file cannot be opened. Lists trees through one shared walker, which the two listing functions
 * call with different entry filters.
 */
#include "FileTreeHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace zbtest {

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_TRUE inside a helper returns from the helper only: the test is marked failed and goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void setModified(const QString &path, const QDateTime &when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime)) << path.toStdString();
}

// QDirIterator gives no fixed order, so the list is sorted; the paths are relative, so
// root/a/b.txt comes out as "a/b.txt".
static QStringList below(const QString &root, QDir::Filters filters) {
    QStringList out;
    QDirIterator it(root, filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

QStringList filesBelow(const QString &root) {
    return below(root, QDir::Files);
}

QStringList entriesBelow(const QString &root) {
    return below(root, QDir::AllEntries);
}

} // namespace zbtest
