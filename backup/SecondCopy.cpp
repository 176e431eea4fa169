#include "SecondCopy.h"

#include "EngineTexts.h" // systemMessage
#include "FolderCopy.h"  // copyFileKeepingTime
#include "ProgramFolders.h"
#include "RunResult.h" // status::kHedefGecersiz

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace zb::backup {

SecondCopy copyToSecondFolder(const QString &file, RunFolder &folder, bool overwrite,
                              const std::atomic_bool *cancel,
                              const std::function<void(qint64, qint64)> &progress) {
    SecondCopy copy;
    const QString &secondFolder = folder.path();
    if (secondFolder.isEmpty())
        return copy;
    copy.attempted = true;
    copy.target = withSlash(secondFolder) + QFileInfo(file).fileName();
    const auto failed = [&copy](SecondCopy::Failure failure, const QString &error) {
        copy.failure = failure;
        copy.error = error;
        return copy;
    };
    if (!QDir::isAbsolutePath(secondFolder))
        return failed(SecondCopy::Failure::InvalidTarget, status::kHedefGecersiz + u' ' + secondFolder);
    // A server on another computer writes the file there; there is then nothing here to copy.
    if (!QFileInfo(file).isFile())
        return failed(SecondCopy::Failure::NoFile, file + QStringLiteral(": ") + systemMessage(ENOENT));
    QString error;
    if (!folder.make(false, &error)) {
        folder.discard();
        return failed(SecondCopy::Failure::FolderNotMade, error);
    }
    const QString working = withSlash(folder.workPath()) + QFileInfo(file).fileName();
    if (progress)
        progress(0, 1);
    // Into a folder this run made, the copy takes its name at once: the folder is no backup until
    // it is named.
    const CopyOutcome outcome =
        copyFileKeepingTime(file, working, overwrite, &error, cancel, nullptr,
                            folder.existed() ? CopyTarget::Anywhere : CopyTarget::RunOwned);
    if (progress)
        progress(1, 1);
    switch (outcome) {
    case CopyOutcome::Copied:
        if (!folder.flush(&error)) {
            folder.discard();
            return failed(SecondCopy::Failure::NotOnDisk, error);
        }
        copy.ok = true;
        return copy;
    case CopyOutcome::Kept:
        return failed(SecondCopy::Failure::Kept, copy.target + QStringLiteral(": ") + systemMessage(EEXIST));
    case CopyOutcome::Failed:
        break;
    }
    folder.discard(); // a copy that failed leaves nothing in a folder made for it
    return failed(SecondCopy::Failure::NotCopied, error);
}

void nameSecondFolder(SecondCopy &copy, RunFolder &folder) {
    if (!copy.ok)
        return;
    QString error;
    if (folder.commit(&error))
        return;
    copy.ok = false;
    copy.failure = SecondCopy::Failure::NotNamed;
    copy.error = error;
    folder.discard();
}

} // namespace zb::backup
