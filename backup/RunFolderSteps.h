#pragma once

// The run folders of one run, for every job kind, from the removal of what killed runs of the job
// left to the name the folders take when the run is done. The run queue makes them for each run
// and hands them to the engine through the run's context (RunContext::runFolders); the engine
// works inside them and calls each step at its own moment, since when a step may happen depends on
// what the engine has found out (a folder job lists its source before anything is made).

#include "JobTables.h"
#include "RunFolder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zb::backup {

class JobRecord;

// Who writes into a run's first run folder, which decides what in it is the program's own.
enum class RunFolderWriter {
    // The program writes every file: folder copies and archives, Firebird backups it streams in.
    // The run folder is made under its unfinished name (RunFolder::make).
    Program,
    // The database server writes the backup file itself (MS SQL): the run folder is made for the
    // server under its own name, and no file in it is one of the program's copies. The second
    // run folder, where the program copies the file, is the program's own as with Program.
    Server,
};

// What the steps of one run's folders work on.
struct RunFolderTargets {
    QString jobName;          // YEDEK_ADI: whose left folders are removed
    QString baseFolder;       // HEDEF_DIZIN as stored
    QString secondBaseFolder; // HEDEFDIZIN2 as stored; empty: no second target
    QString runFolder;        // the run folder in baseFolder, as the kind's engine writes it
    QString secondRunFolder;  // the run folder in secondBaseFolder; empty without one
    bool overwrite = false;   // UZERINE_YAZ: a run folder of the same minute is worked in as it stands
    // Other jobs whose run folders carry this job's names: what their runs left may be their work
    // in progress, so nothing is removed, and a run folder of the name that exists (or is being
    // made) is not worked in.
    QStringList sharedBy;
    RunFolderWriter writer = RunFolderWriter::Program;
    // What copies cut short left is looked for in the run folder's whole tree (folder jobs copy
    // trees), not only among its own files (server backups write one file).
    bool wholeTree = false;
    // Where the system says which disks are mounted (RunFolder::setMounts).
    MountTables mounts;
};

// The run folder of a run in a base folder as the kind's engine names it: a folder job's without a
// trailing "/" (empty when the base is empty), a server job's with one.
QString runFolderIn(JobKind kind, const QString &baseFolder, const QString &runFolderName);

// The targets of a run of the job whose run folders take the given name.
RunFolderTargets runFolderTargets(const JobRecord &job, const QString &runFolderName,
                                  const QStringList &sharedBy = {}, const MountTables &mounts = {});

// The run folders of one run and the steps around the engine's work. Each step is taken by one
// thread at a time: the engine's worker while it works, the run queue's run once its result came.
class RunFolderSteps {
public:
    enum class Opening {
        Ready,         // the run folder is made (or exists and may be worked in): write into workPath()
        InvalidTarget, // the run folder names no folder here (an empty or relative base): nothing made
        Exists,        // the run folder exists and overwriting is off: nothing made
        Failed,        // the run folder could not be made; the reason is given
    };

    explicit RunFolderSteps(RunFolderTargets targets);
    RunFolderSteps(const RunFolderSteps &) = delete;
    RunFolderSteps &operator=(const RunFolderSteps &) = delete;

    static std::shared_ptr<RunFolderSteps> forRun(const JobRecord &job, const QString &runFolderName,
                                                  const QStringList &sharedBy,
                                                  const MountTables &mounts = {});

    const RunFolderTargets &targets() const { return m_targets; }

    // Whether the run folder names a folder here: an empty or relative base folder (such as
    // "D:\Yedek" from an old Windows job) would put it below whatever the working folder is.
    bool usableTarget() const;
    // The mount point of the disk the first target lies on when that disk is not there (see
    // absentDiskOf); empty otherwise. Such a run makes nothing and fails with kTargetDiskAbsent.
    QString absentDisk() const;
    // What killed runs of this job left: in both base folders the job's folders of runs that did
    // not end (".zbpart", with their claims, while no live run of any program holds them) and of
    // deletions that did not end (".zbdel"). With overwrite, what copies cut short left in this
    // minute's run folders, which a run works in as they stand (only the folders the program writes
    // into), goes when the run folder is taken (RunFolder::make). Nothing where another job's run
    // folders share the names or the run folder names no folder here.
    void removeLeftovers();
    // Whether the run folder may be made: InvalidTarget, Exists or Ready; nothing is made.
    Opening check() const;
    // Makes the first run folder with its parents (under its unfinished name when the program
    // writes into it); a folder that could not be made is removed again with what was made for it.
    // Ready or Failed with the reason in *error. Without overwrite a run folder that exists by now
    // (another program's run made it since check()) fails with kRunFolderOfAnotherJob, and nothing
    // is made or removed.
    Opening make(QString *error);
    // Called in every run of the process at the start of make(), with the run folder: tests hold a
    // run there, after it looked for its run folder and before it makes it.
    static void setMakeHold(std::function<void(const QString &runFolder)> hold);
    // check() and make() in one.
    Opening open(QString *error);

    RunFolder &first() { return m_first; }
    RunFolder &second() { return m_second; }

    // The run is done and made a backup: the first run folder takes its own name. False with the
    // reason when it cannot (the folder is then still there under its unfinished name).
    bool keep(QString *error) { return m_first.commit(error); }
    // Any thread, when the run is logged without its result (its window went while it works): true
    // when the first run folder has been kept already (the run made its backup, and its result
    // follows at once); otherwise it is never kept afterwards.
    bool refuseLateKeep() { return m_first.refuseLateCommit(); }
    // The run made nothing: both run folders go with what is in them, where this run made them.
    void discard();
    // The run's result has come: a run that made nothing leaves no folder of its own behind.
    // Nothing happens to a run folder that was kept.
    void settle(bool made);

private:
    RunFolderTargets m_targets;
    RunFolder m_first;
    RunFolder m_second;
};

} // namespace zb::backup
