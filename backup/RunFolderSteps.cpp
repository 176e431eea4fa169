#include "RunFolderSteps.h"

#include "BackupStamp.h"
#include "JobRecord.h"
#include "ProgramFolders.h"

#include <QDir>
#include <QFileInfo>

namespace zb::backup {

QString runFolderIn(JobKind kind, const QString &baseFolder, const QString &runFolderName) {
    if (kind == JobKind::Folder)
        return baseFolder.isEmpty() ? QString() : QDir::cleanPath(BackSlash(baseFolder) + runFolderName);
    return withSlash(baseFolder) + runFolderName + u'/';
}

RunFolderTargets runFolderTargets(const JobRecord &job, const QString &runFolderName,
                                  const QStringList &sharedBy, const MountTables &mounts) {
    RunFolderTargets targets;
    targets.jobName = job.name();
    targets.baseFolder = job.targetFolder();
    targets.secondBaseFolder = job.secondTargetFolder();
    targets.runFolder = runFolderIn(job.kind(), targets.baseFolder, runFolderName);
    if (!targets.secondBaseFolder.isEmpty())
        targets.secondRunFolder = runFolderIn(job.kind(), targets.secondBaseFolder, runFolderName);
    targets.overwrite = job.overwrite();
    targets.sharedBy = sharedBy;
    targets.writer = job.kind() == JobKind::MSSQL ? RunFolderWriter::Server : RunFolderWriter::Program;
    targets.wholeTree = job.kind() == JobKind::Folder;
    targets.mounts = mounts;
    return targets;
}

RunFolderSteps::RunFolderSteps(RunFolderTargets targets)
    : m_targets(std::move(targets)), m_first(m_targets.runFolder), m_second(m_targets.secondRunFolder) {
    // Which job made a run folder of a shared name, or is making it, cannot be told: none that
    // exists is worked in (RunFolder::setNameShared).
    m_first.setNameShared(!m_targets.sharedBy.isEmpty());
    m_second.setNameShared(!m_targets.sharedBy.isEmpty());
    m_first.setMounts(m_targets.mounts);
    // A run folder found there when it is made, after check() found none, is another run's unless
    // the run may overwrite; so is a second run folder of this minute (another program's run into
    // the same second target), which check() never looks at.
    m_first.setMayReuse(m_targets.overwrite);
    m_second.setMayReuse(m_targets.overwrite);
    m_second.setMounts(m_targets.mounts);
    // A run folder of this minute is worked in again as it stands only with overwrite. The server's
    // files in a run folder it writes into are none of the program's copies.
    if (m_targets.overwrite) {
        const RunFolder::LeftTemporaries left =
            m_targets.wholeTree ? RunFolder::LeftTemporaries::Tree : RunFolder::LeftTemporaries::Files;
        if (m_targets.writer == RunFolderWriter::Program)
            m_first.setLeftTemporaries(left);
        m_second.setLeftTemporaries(left);
    }
}

std::shared_ptr<RunFolderSteps> RunFolderSteps::forRun(const JobRecord &job, const QString &runFolderName,
                                                       const QStringList &sharedBy,
                                                       const MountTables &mounts) {
    return std::make_shared<RunFolderSteps>(runFolderTargets(job, runFolderName, sharedBy, mounts));
}

bool RunFolderSteps::usableTarget() const {
    return isUsableTarget(m_targets.runFolder);
}

QString RunFolderSteps::absentDisk() const {
    return usableTarget() ? absentDiskOf(m_targets.baseFolder, m_targets.mounts) : QString();
}

void RunFolderSteps::removeLeftovers() {
    if (!usableTarget() || !m_targets.sharedBy.isEmpty())
        return;
    removeLeftRunFolders(m_targets.baseFolder, m_targets.jobName);
    if (!m_targets.secondBaseFolder.isEmpty())
        removeLeftRunFolders(m_targets.secondBaseFolder, m_targets.jobName);
}

RunFolderSteps::Opening RunFolderSteps::check() const {
    if (!usableTarget())
        return Opening::InvalidTarget;
    if (QFileInfo::exists(m_targets.runFolder) && !m_targets.overwrite)
        return Opening::Exists;
    return Opening::Ready;
}

namespace {
std::function<void(const QString &)> &makeHold() {
    static std::function<void(const QString &)> hold;
    return hold;
}
} // namespace

void RunFolderSteps::setMakeHold(std::function<void(const QString &runFolder)> hold) {
    makeHold() = std::move(hold);
}

RunFolderSteps::Opening RunFolderSteps::make(QString *error) {
    if (const auto &hold = makeHold())
        hold(m_targets.runFolder);
    if (!m_first.make(m_targets.writer == RunFolderWriter::Server, error)) {
        m_first.discard();
        return Opening::Failed;
    }
    return Opening::Ready;
}

RunFolderSteps::Opening RunFolderSteps::open(QString *error) {
    const Opening checked = check();
    return checked == Opening::Ready ? make(error) : checked;
}

void RunFolderSteps::discard() {
    m_second.discard();
    m_first.discard();
}

void RunFolderSteps::settle(bool made) {
    if (!made)
        discard();
}

} // namespace zb::backup
