#include "ZipRestore.h"

#include "BackupStamp.h" // BackSlash
#include "FileIO.h"
#include "FileRestoreRecord.h"
#include "FolderZip.h"
#include "NativeFileName.h"
#include "SystemErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace zb::backup {
namespace {

// A failure of the zip library that carries a system error leads with its statement.
QString zipErrorText(zip_error_t *error) {
    const QString text = QString::fromLocal8Bit(zip_error_strerror(error));
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        return systemErrorText(zip_error_code_system(error), text);
    return text;
}

bool passwordError(int code) {
    return code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD;
}

struct Archive {
    zip_t *za = nullptr;
    ~Archive() {
        if (za)
            zip_discard(za);
    }
};

Archive openArchive(const QString &path, QString *error) {
    Archive archive;
    int err = 0;
    archive.za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    // The library leaves the system's error of a failed open in errno.
    const int systemError = errno;
    if (!archive.za)
        *error = path + QStringLiteral(": ") +
                 (QFileInfo(path).isFile() ? zipLibraryMessage(err, systemError) : systemMessage(ENOENT));
    return archive;
}

} // namespace

ZipArchiveSummary readZipSummary(const QString &path) {
    ZipArchiveSummary summary;
    Archive archive = openArchive(path, &summary.error);
    if (!archive.za)
        return summary;
    const zip_int64_t count = zip_get_num_entries(archive.za, 0);
    summary.readable = count >= 0;
    summary.entries = qMax<zip_int64_t>(count, 0);
    summary.size = DosyaBoyutu(path);
    return summary;
}

QStringList zipEntryLevels(const QString &name, QString *why) {
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QStringList();
    };
    if (why)
        why->clear();
    QString path = name;
    path.replace(u'\\', u'/');
    if (path.isEmpty())
        return refuse(QStringLiteral("adı boş"));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (path.startsWith(u'/') || drive.match(path).hasMatch())
        return refuse(QStringLiteral("mutlak yol"));
    if (path.contains(QChar(0)))
        return refuse(QStringLiteral("geçersiz ad"));
    QStringList levels;
    for (const QString &level : path.split(u'/', Qt::SkipEmptyParts)) {
        if (level == QLatin1String("."))
            continue;
        if (level == QLatin1String(".."))
            return refuse(QStringLiteral("\"..\" içeriyor"));
        levels << level;
    }
    return levels;
}

QString zipEntryText(const QByteArray &raw, const QString &guessed, bool madeOnUnix) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(raw);
    if (!utf8.hasError())
        return asUtf8;
    // A Unix archiver stores a file name as the bytes the file system gave it: they name the file
    // again, whatever they would read as.
    if (madeOnUnix)
        return fileNameFromNative(raw);
    QStringDecoder dos("IBM857", QStringDecoder::Flag::Stateless);
    if (dos.isValid()) {
        const QString text = dos.decode(raw);
        if (!dos.hasError())
            return text;
    }
    return guessed;
}

QString ZipRestoreJob::targetFolder() const {
    return BackSlash(withoutTrailingSlash(hedefDizin));
}

FileRestoreResult restoreZip(const ZipRestoreJob &job, const RunEnvironment &env) {
    FileRestoreResult result;
    result.source = job.zipDosyasi;
    result.target = job.targetFolder();
    const auto cancelled = [&env] { return env.cancelled(); };

    settleCutShortFileRestores();
    if (QFileInfo::exists(result.target) && !job.uzerineYaz) {
        result.outcome = FileRestoreOutcome::TargetExists;
        return result;
    }
    QString why;
    // The archive is opened first: an unreadable one leaves the target folder as it was.
    Archive archive = openArchive(job.zipDosyasi, &why);
    if (!archive.za) {
        result.fail(status::kArsivOkunamiyor, why);
        return result;
    }
    // The folders this restore creates, outermost first: a failed restore takes them away again
    // (those it left empty), so that it leaves no empty tree behind.
    QStringList created;
    const auto noteMissing = [&created](const QString &path) {
        struct stat st {};
        if (::lstat(nativeFileName(path).constData(), &st) != 0 && !created.contains(path))
            created << path;
    };
    for (QString up = QFileInfo(withoutTrailingSlash(result.target)).absoluteFilePath();
         !QFileInfo::exists(up) && up != QFileInfo(up).absolutePath(); up = QFileInfo(up).absolutePath())
        created.prepend(up);
    const auto removeCreated = [&created] {
        for (auto it = created.crbegin(); it != created.crend(); ++it)
            ::rmdir(nativeFileName(*it).constData()); // only an empty folder goes
    };
    if (!makeFolderPath(result.target, &why)) {
        removeCreated();
        result.fail(status::kHedefOlusturulamadi, why);
        return result;
    }
    RestoreTarget target(result.target);
    if (!target.isOpen()) {
        removeCreated();
        result.fail(status::kHedefOlusturulamadi, target.error());
        return result;
    }
    FileRestoreRecord record;
    record.create({}, true, job.zipDosyasi, result.target);
    target.keepRecord(&record);
    const auto noteLevels = [&](const QStringList &levels, qsizetype count) {
        QString path = withoutTrailingSlash(result.target);
        for (qsizetype i = 0; i < count && i < levels.size(); ++i) {
            path += u'/' + levels.at(i);
            noteMissing(path);
        }
    };

    // Archives of this version hold the password's UTF-8 form, those of the previous version its
    // Windows-1254 form. The form that opened the last encrypted entry is tried first.
    const QList<QByteArray> passwords = zipPasswordForms(job.zipSifre);
    qsizetype formFirst = 0;
    const zip_int64_t count = qMax<zip_int64_t>(zip_get_num_entries(archive.za, 0), 0);
    env.reportProgress(0, int(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        if (cancelled())
            break;
        const zip_uint64_t index = zip_uint64_t(i);
        const char *rawName = zip_get_name(archive.za, index, ZIP_FL_ENC_RAW);
        const char *guessedName = zip_get_name(archive.za, index, ZIP_FL_ENC_GUESS);
        if (!rawName) {
            result.fail(restorestatus::kDosyaGeriYuklenemedi, job.zipDosyasi + QStringLiteral(" #") +
                                                                  QString::number(i) + QStringLiteral(": ") +
                                                                  zipErrorText(zip_get_error(archive.za)));
            continue;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive.za, index, 0, &opsys, &attributes);
        const QString name =
            zipEntryText(QByteArray(rawName), QString::fromUtf8(guessedName ? guessedName : rawName),
                         opsys == ZIP_OPSYS_UNIX);
        const bool isFolder = name.endsWith(u'/') || name.endsWith(u'\\');

        QString refusal;
        const QStringList levels = zipEntryLevels(name, &refusal);
        const mode_t unixMode = opsys == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
        const mode_t kind = unixMode & S_IFMT;
        if (refusal.isEmpty() && S_ISLNK(unixMode))
            refusal = QStringLiteral("sembolik bağ");
        else if (refusal.isEmpty() && kind != 0 && kind != S_IFREG && kind != S_IFDIR)
            refusal = QStringLiteral("özel dosya");
        else if (refusal.isEmpty() && levels.isEmpty() && !isFolder)
            refusal = QStringLiteral("adı boş");
        if (!refusal.isEmpty()) {
            result.refusedEntries << name;
            result.fail(restorestatus::kGuvenliOlmayanGiris, name + QStringLiteral(": ") + refusal);
            env.reportProgress(int(i + 1), int(count));
            continue;
        }

        QString error;
        if (isFolder || S_ISDIR(unixMode)) {
            noteLevels(levels, levels.size());
            if (!target.makeFolder(levels, &error))
                result.fail(restorestatus::kDosyaGeriYuklenemedi, error);
            env.reportProgress(int(i + 1), int(count));
            continue;
        }

        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(archive.za, index, 0, &st);
        const bool encrypted =
            (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE;
        bool wrongPassword = false;
        qint64 written = 0;
        const auto extractWith = [&](int out, const char *password, QString *reason) {
            wrongPassword = false;
            written = 0;
            zip_file_t *zf = password ? zip_fopen_index_encrypted(archive.za, index, 0, password)
                                      : zip_fopen_index(archive.za, index, 0);
            if (!zf) {
                zip_error_t *ze = zip_get_error(archive.za);
                wrongPassword = passwordError(zip_error_code_zip(ze));
                *reason = zipErrorText(ze);
                zip_error_clear(archive.za);
                return false;
            }
            QByteArray buffer(1 << 16, Qt::Uninitialized);
            bool ok = true;
            for (;;) {
                if (cancelled()) {
                    *reason = status::kIptal;
                    ok = false;
                    break;
                }
                const zip_int64_t n = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
                if (n < 0) {
                    zip_error_t *ze = zip_file_get_error(zf);
                    const int code = zip_error_code_zip(ze);
                    // The traditional encryption checks a password against one byte only, so about
                    // one wrong password in 256 passes the check and then yields garbage: for an
                    // encrypted entry a checksum or inflate error means a wrong password.
                    wrongPassword =
                        passwordError(code) || (encrypted && (code == ZIP_ER_CRC || code == ZIP_ER_ZLIB ||
                                                              code == ZIP_ER_COMPRESSED_DATA));
                    *reason = zipErrorText(ze);
                    ok = false;
                    break;
                }
                if (n == 0)
                    break;
                if (!writeAll(out, buffer.constData(), n, reason)) {
                    ok = false;
                    break;
                }
                written += n;
            }
            zip_fclose(zf);
            return ok;
        };
        const auto extract = [&](int out, QString *reason) {
            if (!encrypted)
                return extractWith(out, nullptr, reason);
            for (qsizetype k = 0; k < passwords.size(); ++k) {
                const qsizetype form = (formFirst + k) % passwords.size();
                // A form that passed the one-byte check and then failed has written garbage: the
                // file starts again empty for the next form.
                if (k > 0 && (::ftruncate(out, 0) != 0 || ::lseek(out, 0, SEEK_SET) != 0)) {
                    *reason = systemMessage(errno);
                    return false;
                }
                if (extractWith(out, passwords.at(form).constData(), reason)) {
                    formFirst = form;
                    return true;
                }
                if (!wrongPassword)
                    return false;
            }
            return false;
        };
        struct timespec mtime {};
        const bool hasTime = (st.valid & ZIP_STAT_MTIME) != 0;
        if (hasTime)
            mtime.tv_sec = st.mtime;
        const int mode = (unixMode & 0777) != 0 ? int(unixMode & 0777) : -1;
        noteLevels(levels, levels.size() - 1);
        switch (target.placeFile(levels, extract, job.uzerineYaz, mode, hasTime ? &mtime : nullptr, &error)) {
        case RestoreTarget::Placed::Written:
            ++result.filesDone;
            result.bytesDone += written;
            break;
        case RestoreTarget::Placed::Kept:
            ++result.filesKept;
            break;
        case RestoreTarget::Placed::Failed:
            if (cancelled())
                break;
            // A wrong password is told in the program's words, with the entry it stopped at.
            if (wrongPassword)
                result.fail(restorestatus::kParolaHatali, name);
            else
                result.fail(restorestatus::kDosyaGeriYuklenemedi, error);
            break;
        }
        env.reportProgress(int(i + 1), int(count));
    }
    result.conclude(cancelled());
    if (!result.ok())
        removeCreated();
    return result;
}

} // namespace zb::backup
