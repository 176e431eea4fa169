#pragma once

// Help for the active form, told to the user through the general component when nothing can open
// help files.

#include <QObject>
#include <QString>
#include <QStringList>

namespace zb {

// Help for the active form: ChmFormList holds "FormClassName=topic" lines. Only a program that opens
// compiled HTML help is used: xchm (told the form's topic) or kchmviewer when installed, otherwise the
// desktop's handler when the desktop has a default application for kChmMimeType (it cannot be told
// the topic). A program of another kind that happens to be called "hh" is never started. When nothing
// can open help files the user is told so (kChmNoViewer) and the result is false; false also when the
// help file is missing or the hand-over failed.
inline const QString kChmMimeType = QStringLiteral("application/vnd.ms-htmlhelp");
inline const QString kChmNoViewer = QStringLiteral(
    "Yardım dosyasını açacak bir program bulunamadı. Bir CHM görüntüleyici (xchm, kchmviewer) kurunuz.");
bool RunCHMFile(const QString &ChmFile, const QObject *ActiveForm, const QStringList &ChmFormList);

} // namespace zb
