#include "BackupStamp.h"

#include "CaseFold.h"
#include "DataSet.h"
#include "FileIO.h"
#include "JobTables.h"
#include "NativeFileName.h"
#include "RunFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace zb::backup {
namespace {

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool allDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString runFolderPath(const QString &hedefDizin, const QString &yedekAdi, const QString &stamp) {
    return BackSlash(hedefDizin) + runFolderPrefix(yedekAdi) + stamp;
}

// Deletes one run folder of the job. Only a real folder (not a symbolic link) whose name is the
// job's prefix and a valid stamp is ever removed; remove_all does not follow links inside it.
bool deleteRunFolder(const QString &hedefDizin, const QString &yedekAdi, const QString &stamp) {
    if (!isRunFolderStamp(stamp) || hedefDizin.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(runFolderPath(hedefDizin, yedekAdi, stamp));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Not while a run of another program works in it (a run of that minute that may overwrite);
    // held until it is gone.
    FileDescriptor held;
    if (holdFolder(QFile::decodeName(native), held) == FolderHold::Busy)
        return false;
    // The folder first loses its run folder's name, so a deletion cut short never leaves a
    // half-deleted folder that still looks like a backup; the job's next run removes the rest.
    const QByteArray doomed = native + QFile::encodeName(kDeletingSuffix);
    if (::rename(native.constData(), doomed.constData()) != 0)
        return false;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(doomed.toStdString()), ec);
    return true;
}

// Only real stamps take part: a foreign text would otherwise count as a run (and, sorting after the
// digits, as the newest one).
QStringList sortedStamps(const QStringList &stamps) {
    QStringList valid;
    for (const QString &stamp : stamps)
        if (isRunFolderStamp(stamp))
            valid << stamp;
    valid.sort();
    return valid;
}

// The date the day rules compare with: the newest run's date minus x days; a null date when there
// is nothing to delete (no valid stamp, or x <= 0). A run dated after the present run (the clock
// has been set back since) does not make the present run, or what is current beside it, old.
QDate dayRuleLimit(const QStringList &sorted, int x, const QString &present) {
    if (sorted.isEmpty() || x <= 0)
        return {};
    QDate newest = DamgaTarihi(sorted.last());
    const QDate presentDate = isRunFolderStamp(present) ? DamgaTarihi(present) : QDate();
    if (presentDate.isValid() && presentDate < newest)
        newest = presentDate;
    return newest.isValid() ? newest.addDays(-x) : QDate();
}

} // namespace

bool sameTargetFolder(const QString &a, const QString &b) {
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty())
        return false;
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return resolvedPath(a) == resolvedPath(b);
}

QString TarihSaatCevir(const QDate &date, const QTime &time) {
    // A time that was never set stamps as midnight rather than as "-1-1".
    const QTime t = time.isValid() ? time : QTime(0, 0);
    return QString::number(date.year()) + twoDigits(date.month()) + twoDigits(date.day()) + u'_' +
           twoDigits(t.hour()) + twoDigits(t.minute());
}

QString runFolderPrefix(const QString &yedekAdi) {
    QString name = yedekAdi;
    name.replace(u'.', u'_');
    return name + u'_';
}

QString runFolderKey(const QString &yedekAdi) {
    return foldAZ(runFolderPrefix(yedekAdi));
}

bool foldsLetterCase(const QString &folder) {
    if (folder.trimmed().isEmpty())
        return false;
    QString level = QDir::cleanPath(QDir(folder).absolutePath());
    struct stat st {};
    while (::stat(QFile::encodeName(level).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const QString parent = QFileInfo(level).path();
        if (parent == level)
            return false;
        level = parent;
    }
    const QByteArray native = QFile::encodeName(level);
    struct statfs fs {};
    if (::statfs(native.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x01021994UL: // tmpfs
    case 0x58465342UL: // xfs
    case 0x9123683EUL: // btrfs
    case 0x794C7630UL: // overlay
        return false;
    case 0x4D44UL:     // FAT
    case 0x2011BAB0UL: // exFAT
        return true;
    default:
        break;
    }
    // FUSE (exFAT, NTFS), network shares and the rest: a file of a lower-case name, looked for under
    // its upper-case name.
    QByteArray probe = native + "/.zbcase-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    QByteArray upper = probe;
    for (qsizetype i = native.size() + 1; i < upper.size(); ++i)
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = char(upper[i] - 'a' + 'A'); // whatever the locale says of "i"
    // FUSE file systems number a file by the name it was reached by, so the two names cannot be
    // compared by inode: the upper-case name of a file just made under a random name is that file.
    struct stat found {};
    const bool folds = upper != probe && ::lstat(upper.constData(), &found) == 0;
    ::unlink(probe.constData());
    return folds;
}

namespace {

// Letters past A-Z fold as case-blind file systems fold them: by their simple case folding, which
// keeps "ı" and "İ" apart from "i" as exFAT does.
QString caseFoldedPrefix(const QString &yedekAdi) {
    QString key = runFolderPrefix(yedekAdi);
    for (QChar &c : key)
        c = c.toCaseFolded();
    return key;
}

} // namespace

bool runFolderNamesMeet(const QString &yedekAdi, const QString &otherYedekAdi, const QString &targetFolder) {
    if (runFolderKey(yedekAdi) == runFolderKey(otherYedekAdi))
        return true;
    return caseFoldedPrefix(yedekAdi) == caseFoldedPrefix(otherYedekAdi) && foldsLetterCase(targetFolder);
}

bool runFolderNamesMayMeet(const QString &yedekAdi, const QString &otherYedekAdi) {
    return runFolderKey(yedekAdi) == runFolderKey(otherYedekAdi) ||
           caseFoldedPrefix(yedekAdi) == caseFoldedPrefix(otherYedekAdi);
}

QString runFolderName(const QString &yedekAdi, const QDate &date, const QTime &time) {
    return runFolderPrefix(yedekAdi) + TarihSaatCevir(date, time);
}

QString BackSlash(const QString &path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

QDate DamgaTarihi(const QString &stamp) {
    if (stamp.size() < 8 || !allDigits(QStringView(stamp).left(8)))
        return {};
    const QDate date(stamp.mid(0, 4).toInt(), stamp.mid(4, 2).toInt(), stamp.mid(6, 2).toInt());
    return date.isValid() ? date : QDate();
}

bool isRunFolderStamp(const QString &text) {
    if (text.size() != 13 || text.at(8) != u'_')
        return false;
    const QStringView view(text);
    if (!allDigits(view.left(8)) || !allDigits(view.mid(9)))
        return false;
    return DamgaTarihi(text).isValid() && text.mid(9, 2).toInt() < 24 && text.mid(11, 2).toInt() < 60;
}

QStringList YedekListesiOlustur(const QString &hedefDizin, const QString &yedekAdi) {
    QStringList stamps;
    if (hedefDizin.isEmpty() || yedekAdi.isEmpty())
        return stamps;
    const QString prefix = runFolderPrefix(yedekAdi);
    // Only the base folder holds run folders; nothing below it is looked at.
    QDirIterator it(hedefDizin, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.startsWith(prefix))
            continue;
        const QString stamp = name.mid(prefix.size());
        if (isRunFolderStamp(stamp))
            stamps << stamp;
    }
    stamps.sort();
    return stamps;
}

QStringList removeLeftRunFolders(const QString &hedefDizin, const QString &yedekAdi) {
    QStringList removed;
    if (hedefDizin.isEmpty() || yedekAdi.isEmpty() || !QDir::isAbsolutePath(hedefDizin))
        return removed;
    const QString prefix = runFolderPrefix(yedekAdi);
    // The run folders whose runs left an unfinished folder or a claim of the name.
    QStringList leftRuns;
    QDirIterator it(hedefDizin,
                    QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.startsWith(prefix))
            continue;
        const bool folder = it.fileInfo().isDir();
        for (const QString &suffix : {kPartialRunSuffix, kDeletingSuffix, kRunClaimSuffix}) {
            if (!name.endsWith(suffix))
                continue;
            const QString stamp = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
            if (!isRunFolderStamp(stamp))
                continue;
            if (suffix == kDeletingSuffix) {
                // Not one a deletion of another program is removing now.
                FileDescriptor held;
                if (!folder || holdFolder(it.filePath(), held) == FolderHold::Busy)
                    continue;
                std::error_code ec;
                std::filesystem::remove_all(
                    std::filesystem::path(QFile::encodeName(it.filePath()).toStdString()), ec);
                if (!ec)
                    removed << it.filePath();
                continue;
            }
            if (folder != (suffix == kPartialRunSuffix))
                continue;
            const QString runFolder = it.filePath().chopped(suffix.size());
            if (!leftRuns.contains(runFolder))
                leftRuns << runFolder;
        }
    }
    // Only what runs that no longer live left goes, with the empty folder such a run claimed the
    // run folder's name with (RunFolder::commit on a file system without a no-replace rename).
    for (const QString &runFolder : std::as_const(leftRuns))
        removed << removeLeftRun(runFolder);
    return removed;
}

QStringList SonXHaricSil(const QString &hedefDizin, QStringList stamps, const QString &yedekAdi, int x,
                         const QString &present) {
    QStringList deleted;
    stamps = sortedStamps(stamps);
    if (x <= 0)
        return deleted;
    for (qsizetype i = 0; i < stamps.size() - x; ++i)
        if (stamps.at(i) != present && deleteRunFolder(hedefDizin, yedekAdi, stamps.at(i)))
            deleted << runFolderPath(hedefDizin, yedekAdi, stamps.at(i));
    return deleted;
}

QStringList GunOncesiniSil(const QString &hedefDizin, QStringList stamps, const QString &yedekAdi, int x,
                           const QString &present) {
    QStringList deleted;
    stamps = sortedStamps(stamps);
    const QDate limit = dayRuleLimit(stamps, x, present);
    if (!limit.isValid())
        return deleted;
    for (const QString &stamp : std::as_const(stamps)) {
        const QDate date = DamgaTarihi(stamp);
        if (date.isValid() && date < limit && deleteRunFolder(hedefDizin, yedekAdi, stamp))
            deleted << runFolderPath(hedefDizin, yedekAdi, stamp);
    }
    return deleted;
}

QStringList GunlukSonHaricSil(const QString &hedefDizin, QStringList stamps, const QString &yedekAdi, int x,
                              const QString &present) {
    QStringList deleted;
    stamps = sortedStamps(stamps);
    const QDate limit = dayRuleLimit(stamps, x, present);
    if (!limit.isValid())
        return deleted;
    // Newest first: the first stamp met on an old day is that day's last run and stays.
    QMap<QDate, bool> dayKept;
    for (auto it = stamps.crbegin(); it != stamps.crend(); ++it) {
        const QDate date = DamgaTarihi(*it);
        if (!date.isValid() || date >= limit)
            continue;
        if (!dayKept.value(date)) {
            dayKept.insert(date, true);
            continue;
        }
        if (deleteRunFolder(hedefDizin, yedekAdi, *it))
            deleted.prepend(runFolderPath(hedefDizin, yedekAdi, *it));
    }
    return deleted;
}

QString CleanupJob::sharedText(const Translator &tr) const {
    if (sharedBy.isEmpty())
        return {};
    const QString text =
        QStringLiteral("Eski yedekler silinmedi: bu hedefte aynı yedek klasörü adını kullanan "
                       "yedekleme var:");
    return translated(tr, text) + u' ' + sharedBy.join(QStringLiteral(", "));
}

QString CleanupJob::laterText(const QStringList &laterStamps, const Translator &tr) const {
    if (laterStamps.isEmpty())
        return {};
    const QString text =
        QStringLiteral("Tarihi şu andan sonra olan yedekler bulundu (bilgisayarın saati geri "
                       "alınmış olabilir); bunlar silinmedi ve eski yedekler "
                       "belirlenirken sayılmadı:");
    QStringList folders;
    for (const QString &stamp : laterStamps)
        folders << runFolderPrefix(yedekAdi) + stamp;
    return translated(tr, text) + u' ' + folders.join(QStringLiteral(", "));
}

bool CleanupJob::hasRule() const {
    return !yedekSil.isEmpty() && yedekSil != QLatin1String("0") && yedekZamani == 1;
}

QStringList EskiYedekleriSil(const CleanupJob &job, const CleanupMoment &moment, QStringList *laterStamps) {
    if (laterStamps)
        laterStamps->clear();
    if (job.yedekZamani != 1 || job.hedefDizin.isEmpty() || job.yedekAdi.isEmpty())
        return {};
    // Another job's run folders carry the same name here: which are whose cannot be told.
    if (!job.sharedBy.isEmpty())
        return {};
    const QString &rule = job.yedekSil;
    if (rule != QLatin1String("1") && rule != QLatin1String("2") && rule != QLatin1String("3"))
        return {};
    try {
        QStringList stamps = YedekListesiOlustur(job.hedefDizin, job.yedekAdi);
        if (moment.now.isValid()) {
            // Runs stamped after now were made while the clock was ahead, or before it was set back:
            // which of them is older than the present run cannot be told. They stay, and the rule
            // decides on the others, as the clock reads now. The present run counts as now also when
            // the clock went back while it worked.
            QString cut = TarihSaatCevir(moment.now.date(), moment.now.time());
            if (isRunFolderStamp(moment.presentStamp) && moment.presentStamp > cut)
                cut = moment.presentStamp;
            QStringList counted;
            for (const QString &stamp : std::as_const(stamps)) {
                if (stamp <= cut)
                    counted << stamp;
                else if (laterStamps)
                    *laterStamps << stamp;
            }
            stamps = counted;
        }
        const QString &present = moment.presentStamp;
        if (rule == QLatin1String("1"))
            return SonXHaricSil(job.hedefDizin, stamps, job.yedekAdi, job.silGun, present);
        if (rule == QLatin1String("2"))
            return GunOncesiniSil(job.hedefDizin, stamps, job.yedekAdi, job.silGun, present);
        return GunlukSonHaricSil(job.hedefDizin, stamps, job.yedekAdi, job.silGun, present);
    } catch (...) {
        // The cleanup never affects the run's result.
    }
    return {};
}

} // namespace zb::backup
