#pragma once

// What the folder backup's tests share: the source tree most of them back up, folder jobs and the
// plans of their runs as the run queue starts them, a run's environment that records its progress,
// archives read back with libzip, files by the bytes of their names, and a thread that reads and
// writes like an ordinary user.

#include "FolderBackup.h"
#include "QtPrinters.h"
#include "RunContexts.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>

#include <atomic>
#include <functional>

#include <linux/capability.h>

namespace zbtest {

// The source tree most tests back up. Files inside a folder whose name begins with "." are never
// backed up; hidden files elsewhere are.
struct SourceTree {
    QTemporaryDir tmp;
    QString src;
    QMap<QString, QByteArray> files;

    SourceTree();
    void add(const QString &rel, const QByteArray &data);
    QString path(const QString &rel) const { return tmp.path() + u'/' + rel; }
    // The files a job with the given masks and sub-folders must back up.
    // hiddenFolders: sub-folders whose name begins with "." are taken too (zip mode).
    QStringList expected(bool subFolders, const std::function<bool(const QString &)> &match,
                         bool hiddenFolders = false) const;
};

// A job named "Muhasebe.2" backing up the tree with sub-folders and the masks "*.*" and "*.txt"
// into the tree's "Hedef", in zip mode with the password "Gizli123" when zip is set.
zb::backup::FolderJob makeJob(const SourceTree &tree, bool zip);
// A job named "Adlar" of the source into the target with sub-folders and the given masks.
zb::backup::FolderJob namesJob(const QString &source, const QString &target, bool zip,
                               const QStringList &masks);

bool anyName(const QString &);

// The day every folder run of the tests is stamped with, and the minute most are.
inline const QDate kRunDate(2011, 3, 12);
inline const QTime kRunTime(14, 5);
// The plan of a run of the job stamped on kRunDate at `time`, as the run queue starts it (with its
// run folders), other jobs sharing its run folders' names as given.
zb::backup::FolderBackupPlan planFor(const zb::backup::FolderJob &job, const QTime &time = kRunTime,
                                     const QStringList &sharedBy = {});

// What the popup says of a folder run's result (folderRunResult of it).
QString popupTextOf(const zb::backup::FolderBackupResult &r);

// A folder run's environment for a test: the percentages the run reported, in order, and its cancel
// flag, which the test (or onProgress, called with each percentage on the run's thread) may set.
struct RunWatch {
    std::atomic_bool cancel{false};
    QList<int> percents;
    std::function<void(int percent)> onProgress;

    zb::backup::RunEnvironment environment();
};

// The percentages a run reported never fall back and end at 100.
void expectProgressRisesTo100(const QList<int> &percents);

struct ZipEntry {
    QByteArray data;
    bool encrypted = false;
    bool readOk = false;
};

// Reads every entry of an archive back with libzip and the given password.
QMap<QString, ZipEntry> readZip(const QString &path, const QByteArray &password);
// Every entry of an archive by the bytes of its name, read with the password.
QMap<QByteArray, QByteArray> readZipByRawName(const QString &path, const QByteArray &password);
// The general-purpose flags of every entry of a small archive's central directory, by the bytes of
// its name.
QMap<QByteArray, quint16> zipEntryFlags(const QString &path);
// Whether an archive exists, passes libzip's consistency check and holds `expectedEntries`
// entries (-1: any number); the reason when not.
bool zipArchiveIsWhole(const QString &path, qint64 expectedEntries, QString *error = nullptr);

// Files by the bytes of their names: written below a folder (its levels made as needed) and read
// back from every level below one, whatever the names.
void writeNativeFile(const QString &folder, const QByteArray &relative, const QByteArray &data);
QMap<QByteArray, QByteArray> nativeFilesBelow(const QString &root);

// A temporary folder that goes with everything in it, also names that are not UTF-8 (which Qt's
// own removal leaves behind).
struct NativeTempDir : QTemporaryDir {
    ~NativeTempDir();
};

// Info-ZIP's unzip with the arguments: its exit code, -1 when it did not end normally.
int runUnzip(const QStringList &args);
bool haveUnzip();

// While it lives, this thread reads and writes like an ordinary user: the capabilities that let
// root pass by file permissions are dropped from its effective set (and restored afterwards).
// Without them, a folder with mode 000 is unreadable for the test even when it runs as root.
class PermissionsEnforced {
public:
    PermissionsEnforced();
    ~PermissionsEnforced();
    PermissionsEnforced(const PermissionsEnforced &) = delete;
    PermissionsEnforced &operator=(const PermissionsEnforced &) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_changed = false;
};

bool folderIsUnreadable(const QString &path);

} // namespace zbtest
