#pragma once

// Files and pictures of blob fields in windows: a picture shown in a window of its own, a stored
// file shown in a label or opened with its program (and stored back when edited), and a stored
// file saved where the user picks. What needs no window is in BlobFiles.h.

#include "BlobFiles.h"
#include "ZbGenel.h"

#include <functional>

class QLabel;

namespace zb {

// Shows the picture in a modal window of its own (at least 300 x 300, at most the work area,
// centred, closed by Esc).
void FotoGoster(TZbGenelCmp &Genel, const QImage &Image);

// How GDBFileLoad hands a file to its program. The desktop's handler returns at once, so the
// routine cannot wait for the program to end; a hand-off that failed returns false.
using FileOpener = std::function<bool(const QString &path, const QString &verb)>;

// Shows the stored file in Image (a label) when it is a picture, and/or, when Open is set, writes
// it under its base name into a private temporary folder (readable by the user alone) and opens
// it with its program. With SaveAfterLoad the user is asked when the editing is done, and the
// edited file is stored back into the current record, compressed. The program runs on its own, so
// the copy stays until this program ends; what a run that was killed left is removed by the next
// run's first open. Returns the decompressed bytes.
QByteArray GDBFileLoad(TZbGenelCmp &Genel, const QString &FileName, QLabel *Image, TField &Field,
                       bool SaveAfterLoad, bool Open, const QString &ShellCommand,
                       const FileOpener &Opener = {});

// Where GDBFileSaveAs writes when no target is given: a file the user picks (empty: cancelled).
using SaveFilePicker = std::function<QString(const QString &defaultSuffix)>;

// Writes the stored file (decompressed by the same test as loading) to SaveFileName, or to a file
// the user picks; the target is replaced atomically. False when the user cancelled.
bool GDBFileSaveAs(TZbGenelCmp &Genel, const QString &FileName, TField &Field, const QString &SaveFileName,
                   const SaveFilePicker &Picker = {});

} // namespace zb
