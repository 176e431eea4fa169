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
#include <memory>
#include <utility>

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
    Archive() = default;
    Archive(Archive &&other) noexcept : za(std::exchange(other.za, nullptr)) {}
    Archive &operator=(Archive &&other) noexcept {
        std::swap(za, other.za);
        return *this;
    }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;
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

namespace {

// One entry of the archive as the restore reads it.
struct ZipEntry {
    zip_uint64_t index = 0;
    QString name;
    QStringList levels;  // the levels below the target folder
    mode_t unixMode = 0; // the mode a Unix archiver stored; 0 otherwise
    bool isFolder = false;
    QString refusal; // why it is not restored (it would leave the target, or is no file)
};

// One zip restore at work: the archive, the target folder and what the restore made there.
class ZipRestoreWork {
public:
    ZipRestoreWork(const ZipRestoreJob &job, const RunEnvironment &env)
        : m_job(job), m_env(env), m_passwords(zipPasswordForms(job.zipSifre)) {}
    FileRestoreResult run();

private:
    bool cancelled() const { return m_env.cancelled(); }
    // The archive opened and the target folder made and opened, with the restore's record; false
    // (the result says why) when the restore cannot begin.
    bool begin();
    // Notes the folders of the target this restore is about to make (the first `count` levels).
    void noteLevels(const QStringList &levels, qsizetype count);
    void removeCreated();
    // The entry at `index` with its name, its levels and why it is refused; false when the
    // archive cannot say its name (the result says why).
    bool readEntry(zip_uint64_t index, ZipEntry &entry);
    void restoreFolder(const ZipEntry &entry);
    void restoreFile(const ZipEntry &entry);
    // Writes the entry's data into `out` with one form of the password (none: not encrypted).
    bool extractWith(zip_uint64_t index, bool encrypted, int out, const char *password, QString *reason);
    // Writes the entry's data into `out`, trying each form of the password for an encrypted one.
    bool extract(zip_uint64_t index, bool encrypted, int out, QString *reason);

    const ZipRestoreJob &m_job;
    const RunEnvironment &m_env;
    FileRestoreResult m_result;
    Archive m_archive;
    // The folders this restore creates, outermost first: a failed restore takes them away again
    // (those it left empty), so that it leaves no empty tree behind.
    QStringList m_created;
    std::unique_ptr<RestoreTarget> m_target;
    FileRestoreRecord m_record;
    // Archives of this version hold the password's UTF-8 form, those of the previous version its
    // Windows-1254 form. The form that opened the last encrypted entry is tried first.
    QList<QByteArray> m_passwords;
    qsizetype m_formFirst = 0;
    // What the last extraction found: a wrong password, and how much it wrote.
    bool m_wrongPassword = false;
    qint64 m_written = 0;
};

bool ZipRestoreWork::begin() {
    m_result.source = m_job.zipDosyasi;
    m_result.target = m_job.targetFolder();
    settleCutShortFileRestores();
    if (QFileInfo::exists(m_result.target) && !m_job.uzerineYaz) {
        m_result.outcome = FileRestoreOutcome::TargetExists;
        return false;
    }
    QString why;
    // The archive is opened first: an unreadable one leaves the target folder as it was.
    m_archive = openArchive(m_job.zipDosyasi, &why);
    if (!m_archive.za) {
        m_result.fail(status::kArsivOkunamiyor, why);
        return false;
    }
    for (QString up = QFileInfo(withoutTrailingSlash(m_result.target)).absoluteFilePath();
         !QFileInfo::exists(up) && up != QFileInfo(up).absolutePath(); up = QFileInfo(up).absolutePath())
        m_created.prepend(up);
    if (!makeFolderPath(m_result.target, &why)) {
        removeCreated();
        m_result.fail(status::kHedefOlusturulamadi, why);
        return false;
    }
    m_target = std::make_unique<RestoreTarget>(m_result.target);
    if (!m_target->isOpen()) {
        removeCreated();
        m_result.fail(status::kHedefOlusturulamadi, m_target->error());
        return false;
    }
    m_record.create({}, true, m_job.zipDosyasi, m_result.target);
    m_target->keepRecord(&m_record);
    return true;
}

void ZipRestoreWork::noteLevels(const QStringList &levels, qsizetype count) {
    QString path = withoutTrailingSlash(m_result.target);
    for (qsizetype i = 0; i < count && i < levels.size(); ++i) {
        path += u'/' + levels.at(i);
        struct stat st {};
        if (::lstat(nativeFileName(path).constData(), &st) != 0 && !m_created.contains(path))
            m_created << path;
    }
}

void ZipRestoreWork::removeCreated() {
    for (auto it = m_created.crbegin(); it != m_created.crend(); ++it)
        ::rmdir(nativeFileName(*it).constData()); // only an empty folder goes
}

bool ZipRestoreWork::readEntry(zip_uint64_t index, ZipEntry &entry) {
    entry.index = index;
    const char *rawName = zip_get_name(m_archive.za, index, ZIP_FL_ENC_RAW);
    const char *guessedName = zip_get_name(m_archive.za, index, ZIP_FL_ENC_GUESS);
    if (!rawName) {
        m_result.fail(restorestatus::kDosyaGeriYuklenemedi,
                      m_job.zipDosyasi + QStringLiteral(" #") + QString::number(index) +
                          QStringLiteral(": ") + zipErrorText(zip_get_error(m_archive.za)));
        return false;
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(m_archive.za, index, 0, &opsys, &attributes);
    entry.name = zipEntryText(QByteArray(rawName), QString::fromUtf8(guessedName ? guessedName : rawName),
                              opsys == ZIP_OPSYS_UNIX);
    entry.isFolder = entry.name.endsWith(u'/') || entry.name.endsWith(u'\\');
    entry.levels = zipEntryLevels(entry.name, &entry.refusal);
    entry.unixMode = opsys == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
    const mode_t kind = entry.unixMode & S_IFMT;
    if (entry.refusal.isEmpty() && S_ISLNK(entry.unixMode))
        entry.refusal = QStringLiteral("sembolik bağ");
    else if (entry.refusal.isEmpty() && kind != 0 && kind != S_IFREG && kind != S_IFDIR)
        entry.refusal = QStringLiteral("özel dosya");
    else if (entry.refusal.isEmpty() && entry.levels.isEmpty() && !entry.isFolder)
        entry.refusal = QStringLiteral("adı boş");
    return true;
}

void ZipRestoreWork::restoreFolder(const ZipEntry &entry) {
    QString error;
    noteLevels(entry.levels, entry.levels.size());
    if (!m_target->makeFolder(entry.levels, &error))
        m_result.fail(restorestatus::kDosyaGeriYuklenemedi, error);
}

bool ZipRestoreWork::extractWith(zip_uint64_t index, bool encrypted, int out, const char *password,
                                 QString *reason) {
    m_wrongPassword = false;
    m_written = 0;
    zip_file_t *zf = password ? zip_fopen_index_encrypted(m_archive.za, index, 0, password)
                              : zip_fopen_index(m_archive.za, index, 0);
    if (!zf) {
        zip_error_t *ze = zip_get_error(m_archive.za);
        m_wrongPassword = passwordError(zip_error_code_zip(ze));
        *reason = zipErrorText(ze);
        zip_error_clear(m_archive.za);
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
            // The traditional encryption checks a password against one byte only, so about one
            // wrong password in 256 passes the check and then yields garbage: for an encrypted
            // entry a checksum or inflate error means a wrong password.
            m_wrongPassword =
                passwordError(code) ||
                (encrypted && (code == ZIP_ER_CRC || code == ZIP_ER_ZLIB || code == ZIP_ER_COMPRESSED_DATA));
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
        m_written += n;
    }
    zip_fclose(zf);
    return ok;
}

bool ZipRestoreWork::extract(zip_uint64_t index, bool encrypted, int out, QString *reason) {
    if (!encrypted)
        return extractWith(index, false, out, nullptr, reason);
    for (qsizetype k = 0; k < m_passwords.size(); ++k) {
        const qsizetype form = (m_formFirst + k) % m_passwords.size();
        // A form that passed the one-byte check and then failed has written garbage: the file
        // starts again empty for the next form.
        if (k > 0 && (::ftruncate(out, 0) != 0 || ::lseek(out, 0, SEEK_SET) != 0)) {
            *reason = systemMessage(errno);
            return false;
        }
        if (extractWith(index, true, out, m_passwords.at(form).constData(), reason)) {
            m_formFirst = form;
            return true;
        }
        if (!m_wrongPassword)
            return false;
    }
    return false;
}

void ZipRestoreWork::restoreFile(const ZipEntry &entry) {
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(m_archive.za, entry.index, 0, &st);
    const bool encrypted =
        (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE;
    m_wrongPassword = false;
    m_written = 0;
    struct timespec mtime {};
    const bool hasTime = (st.valid & ZIP_STAT_MTIME) != 0;
    if (hasTime)
        mtime.tv_sec = st.mtime;
    const int mode = (entry.unixMode & 0777) != 0 ? int(entry.unixMode & 0777) : -1;
    noteLevels(entry.levels, entry.levels.size() - 1);
    QString error;
    const auto write = [&](int out, QString *reason) { return extract(entry.index, encrypted, out, reason); };
    switch (m_target->placeFile(entry.levels, write, m_job.uzerineYaz, mode, hasTime ? &mtime : nullptr,
                                &error)) {
    case RestoreTarget::Placed::Written:
        ++m_result.filesDone;
        m_result.bytesDone += m_written;
        break;
    case RestoreTarget::Placed::Kept:
        ++m_result.filesKept;
        break;
    case RestoreTarget::Placed::Failed:
        if (cancelled())
            break;
        // A wrong password is told in the program's words, with the entry it stopped at.
        if (m_wrongPassword)
            m_result.fail(restorestatus::kParolaHatali, entry.name);
        else
            m_result.fail(restorestatus::kDosyaGeriYuklenemedi, error);
        break;
    }
}

FileRestoreResult ZipRestoreWork::run() {
    if (!begin())
        return m_result;
    const zip_int64_t count = qMax<zip_int64_t>(zip_get_num_entries(m_archive.za, 0), 0);
    m_env.reportProgress(0, int(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        if (cancelled())
            break;
        ZipEntry entry;
        if (!readEntry(zip_uint64_t(i), entry))
            continue;
        if (!entry.refusal.isEmpty()) {
            m_result.refusedEntries << entry.name;
            m_result.fail(restorestatus::kGuvenliOlmayanGiris,
                          entry.name + QStringLiteral(": ") + entry.refusal);
        } else if (entry.isFolder || S_ISDIR(entry.unixMode)) {
            restoreFolder(entry);
        } else {
            restoreFile(entry);
        }
        m_env.reportProgress(int(i + 1), int(count));
    }
    m_result.conclude(cancelled());
    if (!m_result.ok())
        removeCreated();
    return m_result;
}

} // namespace

FileRestoreResult restoreZip(const ZipRestoreJob &job, const RunEnvironment &env) {
    return ZipRestoreWork(job, env).run();
}

} // namespace zb::backup
