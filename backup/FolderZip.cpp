#include "FolderZip.h"

#include "CaseFold.h"
#include "EngineTexts.h"
#include "ParallelZipWriter.h"

#include <QFile>
#include <QSet>
#include <QStringEncoder>

#include <sys/stat.h>

namespace zb::backup {
namespace {

// Files of formats that are packed already go into an archive stored, not compressed again.
bool isPackedFormat(const QString &path) {
    static const QSet<QString> packed = {
        QStringLiteral("zip"),  QStringLiteral("7z"),   QStringLiteral("rar"),  QStringLiteral("gz"),
        QStringLiteral("tgz"),  QStringLiteral("bz2"),  QStringLiteral("xz"),   QStringLiteral("zst"),
        QStringLiteral("lz"),   QStringLiteral("lzma"), QStringLiteral("cab"),  QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("gif"),  QStringLiteral("webp"),
        QStringLiteral("mp3"),  QStringLiteral("mp4"),  QStringLiteral("m4a"),  QStringLiteral("mkv"),
        QStringLiteral("avi"),  QStringLiteral("mov"),  QStringLiteral("ogg"),  QStringLiteral("flac"),
        QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("odt"),
        QStringLiteral("ods"),  QStringLiteral("jar"),  QStringLiteral("apk"),  QStringLiteral("fbk")};
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1)
        return false;
    return packed.contains(foldAZ(path.mid(dot + 1)));
}

} // namespace

QByteArray zipPasswordBytes(const QString &password) {
    return password.toUtf8();
}

QByteArray legacyZipPasswordBytes(const QString &password) {
    QStringEncoder encoder("windows-1254", QStringEncoder::Flag::Stateless);
    if (!encoder.isValid())
        return {};
    QByteArray bytes = encoder.encode(password);
    return encoder.hasError() ? QByteArray() : bytes;
}

QList<QByteArray> zipPasswordForms(const QString &password) {
    QList<QByteArray> forms{zipPasswordBytes(password)};
    const QByteArray legacy = legacyZipPasswordBytes(password);
    if (!legacy.isEmpty() && legacy != forms.first())
        forms << legacy;
    return forms;
}

bool zipListing(const FileListing &listing, const QString &archive, const QString &password,
                const std::atomic_bool *cancel, const std::function<void(qint64, qint64)> &progress,
                ListingZip &zipped, QStringList &failures) {
    const auto cancelled = [cancel] { return cancel && *cancel; };
    ZipWriteOptions options;
    options.password = zipPasswordBytes(password);
    options.storeUncompressed = [](const QString &path) { return isPackedFormat(path); };
    options.cancel = cancel;
    options.totalBytes = qint64(listing.toplamBoyut);
    options.progress = progress;
    progress(0, 100);
    // Unreadable files are left out and reported one by one; the archive holds the rest. The files
    // are read as the listing saw them, never through a folder or a file that became a link since.
    ListedFileOpener sources(listing);
    ZipEntryList entries;
    entries.count = listing.size();
    entries.entry = [&](qsizetype i, QString &path, QString &name) {
        name = listing.relativePath(i);
        path = joinPath(listing.root, name);
    };
    entries.open = [&](qsizetype i, struct stat &st, QString &error) { return sources.open(i, &st, &error); };
    const ZipWriteResult written = writeZipArchive(archive, entries, options);
    failures << written.failures;
    if (!written.ok) {
        if (!written.cancelled && !cancelled())
            failures.prepend(written.error);
        return false; // nothing of a half-written archive is left
    }
    // The archive holds the user's files: readable by the user alone.
    ::chmod(QFile::encodeName(archive).constData(), 0600);
    if (cancelled()) {
        QFile::remove(archive);
        return false;
    }
    QString verifyError;
    // A check that reads the directory record by record: memory stays flat however many files.
    if (!checkZipArchive(archive, written.entries, &verifyError)) {
        zipped.targetPath = archive;
        failures.prepend(verifyError);
        return false;
    }
    progress(100, 100);
    zipped.targetPath = archive;
    zipped.entries = written.entries;
    zipped.bytesIn = written.bytesIn;
    return true;
}

} // namespace zb::backup
