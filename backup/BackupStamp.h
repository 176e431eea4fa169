#pragma once

#include "Translator.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

namespace zb {
class TDataSet;
}

namespace zb::backup {

// The stamp of a run: yyyyMMdd_HHmm of the given date and time of day (no seconds). The runners
// pass today's date and the scheduler's stamp time.
QString TarihSaatCevir(const QDate &date, const QTime &time);

// What every run folder of a job starts with: the job name with each "." turned into "_", then "_".
QString runFolderPrefix(const QString &yedekAdi);
// What decides whether two job names share run folders: the run-folder prefix with A-Z folded
// ("Muh.2011", "Muh_2011" and "muh_2011" have one key). Job names are unique by this key across
// the three job tables.
QString runFolderKey(const QString &yedekAdi);
// Whether the file system of a folder (of the nearest level of it that exists) takes names that
// differ only in letter case for one name, as exFAT, FAT and the network shares of Windows do. Asked
// of the file system's kind where it is known, otherwise tried with a file of a lower-case name that
// is looked for under its upper-case name and removed again; a folder that cannot be written is
// taken to tell the cases apart.
bool foldsLetterCase(const QString &folder);
// Whether two jobs' run folders take one name in a target folder both use: their run-folder keys
// are one (runFolderKey), or the folder's file system folds letter case (foldsLetterCase) and their
// names differ only in letter case (also of letters past A-Z: "Şube" and "şube").
bool runFolderNamesMeet(const QString &yedekAdi, const QString &otherYedekAdi, const QString &targetFolder);
// Whether two jobs' run folders can take one name in some target folder: their run-folder keys are
// one, or their names differ only in letter case. Reads no file system.
bool runFolderNamesMayMeet(const QString &yedekAdi, const QString &otherYedekAdi);
// The run folder's name: the prefix followed by the stamp, e.g. "Muhasebe_20110312_1405".
QString runFolderName(const QString &yedekAdi, const QDate &date, const QTime &time);

// The path with "/" appended unless it already ends with one; an empty text gives "/".
QString BackSlash(const QString &path);

// The calendar date named by the first eight characters of a stamp (yyyyMMdd); a null date when
// they do not form a valid date.
QDate DamgaTarihi(const QString &stamp);

// True for exactly a stamp as TarihSaatCevir writes it: eight digits of a valid date, "_", and
// four digits of a valid time of day.
bool isRunFolderStamp(const QString &text);

// The stamps of a job's run folders in a base folder: the folders (not files, not symbolic links)
// directly in it whose name is the job's run-folder prefix followed by exactly a valid stamp.
// Other jobs' folders ("Yedek_1_..." of "Yedek.1" beside "Yedek_..." of "Yedek") and any other
// entry are not listed. Sorted ascending, which for stamps is oldest first. A missing or
// unreadable base folder gives an empty list.
QStringList YedekListesiOlustur(const QString &hedefDizin, const QString &yedekAdi);

// What a run folder's name carries while the cleanup deletes it.
inline const QString kDeletingSuffix = QStringLiteral(".zbdel");

// Removes what runs of the job cut short left in a base folder: folders named the job's prefix, a
// valid stamp and ".zbpart" (a run that did not end) or ".zbdel" (a deletion that did not end), and
// beside a ".zbpart" folder the empty folder of its run folder's name that such a run claimed the
// name with (RunFolder::commit on a file system without a no-replace rename), with the run's claim
// of the name (".zblock"). What a live run of this or another program holds is left (removeLeftRun,
// holdFolder). Nothing else is touched; symbolic links are not followed. Returns the folders removed.
QStringList removeLeftRunFolders(const QString &hedefDizin, const QString &yedekAdi);

// The rule routines. Each does nothing for an empty list or X <= 0, sorts the stamps oldest
// first and deletes the run folders base + prefix + stamp (with everything in them, symbolic
// links removed, never followed; each is renamed with ".zbdel" first, so a deletion cut short
// leaves no folder that looks like a backup). Texts that are not valid stamps are dropped first. They
// return the folders they deleted; a folder that cannot be deleted is left and not returned.
// `present`, when given, is the stamp of the run that has just made its backup: its run folder is
// never deleted, and no date after its date counts as the newest run's date.
// Rule "1": keep the newest X.
QStringList SonXHaricSil(const QString &hedefDizin, QStringList stamps, const QString &yedekAdi, int x,
                         const QString &present = {});
// Rule "2": delete every run older than the newest run's date minus X days.
QStringList GunOncesiniSil(const QString &hedefDizin, QStringList stamps, const QString &yedekAdi, int x,
                           const QString &present = {});
// Rule "3": on every day older than the newest run's date minus X days keep only the day's last run.
QStringList GunlukSonHaricSil(const QString &hedefDizin, QStringList stamps, const QString &yedekAdi, int x,
                              const QString &present = {});

// Whether two target folders are one folder however they are written: symbolic links, "." and
// ".." and repeated slashes do not count (folders that exist are compared by device and inode;
// for the rest, the part of the path that exists is resolved and the remainder compared as
// written). Empty texts are no folder.
bool sameTargetFolder(const QString &a, const QString &b);

// The fields of a job the cleanup reads (JobRecord::cleanupJob).
struct CleanupJob {
    QString yedekAdi;    // YEDEK_ADI
    QString hedefDizin;  // HEDEF_DIZIN: the only folder that is cleaned
    QString yedekSil;    // YEDEKSIL: "1" to "5"; empty or "0" = no rule
    int silGun = 1;      // SILGUN: the rule's X (1 when the stored text is not a number)
    int yedekZamani = 0; // YEDEK_ZAMANI: only hourly jobs (1) are cleaned
    // Other jobs whose run folders carry the same names (runFolderKey) in a target folder of this
    // job (HEDEF_DIZIN or HEDEFDIZIN2, as one of theirs): the cleanup then deletes nothing.
    QStringList sharedBy;

    // Whether the job carries a rule that the runners apply after a successful run.
    bool hasRule() const;
    // Why the cleanup deletes nothing, for the run's log line; empty when no other job shares the
    // run folders' names.
    QString sharedText(const Translator &tr = {}) const;
    // What the run's log line says of run folders stamped later than the cleanup's time (a clock
    // set back since they were made): they were neither deleted nor counted. Empty for no stamps.
    QString laterText(const QStringList &laterStamps, const Translator &tr = {}) const;
};

// The moment of a cleanup: the run that has just made its backup, and the clock.
struct CleanupMoment {
    QString presentStamp; // the stamp of that run: its run folder is never deleted
    // The clock when the cleanup runs: run folders stamped later (a clock set back since they
    // were made) do not decide what is old. Invalid: every stamp counts.
    QDateTime now;
};

// The old-backup cleanup of one job: lists its run folders in HEDEF_DIZIN and applies its rule
// ("1" to "3"; "4", "5" and anything else delete nothing) when the job is hourly and no other job
// shares its run folders' names (sharedBy). Run folders stamped later than moment.now are kept and
// left out of the rule, which then decides on the others: the newest X of them are kept, or the
// days are counted from the newest of them, never from a date after the present run's; the
// present run's folder always stays. Those later stamps go to *laterStamps. Never throws;
// returns the folders deleted. Runners call it only after a successful backup.
QStringList EskiYedekleriSil(const CleanupJob &job, const CleanupMoment &moment = {},
                             QStringList *laterStamps = nullptr);

} // namespace zb::backup
