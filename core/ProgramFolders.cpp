/*
 * Resolves the program folder and other folder paths that end with "/", creates folders, and makes
 * a single path level harmless. programFolder prefers ZB_PROGRAM_DIR, then the executable's
 * folder, and uses the current folder only when no application object exists yet.
 */
#include "ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>

namespace zb {

QString recordFolderOf(const QString &folder) {
    return folder.isEmpty() ? programFolder() : withSlash(folder);
}

QString withSlash(const QString &path) {
    if (path.isEmpty() || path.endsWith(u'/'))
        return path;
    return path + u'/';
}

QString programFolder() {
    const QByteArray env = qgetenv("ZB_PROGRAM_DIR");
    if (!env.isEmpty())
        return withSlash(QDir(QString::fromLocal8Bit(env)).absolutePath());
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

void ensureFolder(const QString &path) {
    if (!path.isEmpty())
        QDir().mkpath(path);
}

QString plainFileName(const QString &name) {
    // "a/b" becomes "a_b" and ".." becomes "_", but "..." stays as it is.
    if (name == u"." || name == u"..")
        return QStringLiteral("_");
    QString out = name;
    for (QChar &c : out)
        if (c == u'/' || c == u'\\' || c.unicode() < 32 || c == QChar(0x7f))
            c = u'_';
    return out;
}

} // namespace zb
