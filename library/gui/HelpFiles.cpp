#include "HelpFiles.h"

#include "IniFile.h"
#include "ShellFiles.h"
#include "ZbGenel.h"

#include <QFileInfo>
#include <QUrl>

namespace zb {

bool RunCHMFile(const QString &ChmFile, const QObject *ActiveForm, const QStringList &ChmFormList) {
    const QFileInfo info(ChmFile);
    if (!info.isFile())
        return false;
    const QString file = info.absoluteFilePath();
    ShellHandler &shell = shellHandler();
    // xchm opens a page of the file given as "file:<path>#xchm:/<topic>".
    if (const QString xchm = shell.findExecutable(QStringLiteral("xchm")); !xchm.isEmpty()) {
        const QString topic = ActiveForm ? listValue(ChmFormList, FormClassName(ActiveForm)) : QString();
        const QString target = topic.isEmpty() ? file : QStringLiteral("file:%1#xchm:/%2").arg(file, topic);
        return shell.startDetached(xchm, {target});
    }
    if (const QString viewer = shell.findExecutable(QStringLiteral("kchmviewer")); !viewer.isEmpty())
        return shell.startDetached(viewer, {file});
    // The desktop's handler, only when the desktop names a program for help files: otherwise it
    // would hand the file to whatever takes unknown files.
    if (!shell.defaultApplication(kChmMimeType).isEmpty())
        return shell.openUrl(QUrl::fromLocalFile(file));
    if (::GenelCmp)
        ::GenelCmp->MesajBilgi(::GenelCmp->_(kChmNoViewer), 1);
    else
        qWarning("%s", qPrintable(kChmNoViewer));
    return false;
}

} // namespace zb
