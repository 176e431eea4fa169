#pragma once

// A claim a kill can leave: a small file saying that a process works on something (a run folder's
// name, a restore, a program folder). Its maker holds a lock on it while it lives and writes its own
// identity into it (the computer, that computer's boot, the process and when the process started),
// so whoever finds it later tells a live maker from one that a kill or a power cut ended, and
// settles what the dead one left. The rule for "its maker is gone" lives here alone:
//
//   - a claim whose lock another holds is live;
//   - a claim that names no maker (cut short while it was made) is gone only when the finder holds
//     its lock now; where the lock cannot be taken it is left alone, never taken as nobody's;
//   - a claim of another computer (another machine id, or for a claim of an older version that
//     names no machine id, another host name) is left to that computer;
//   - a claim of this computer is gone when it was made in another boot, or when its process no
//     longer runs (its number may have passed to another process: its start time tells).
//
// A computer is told by its machine id (/etc/machine-id; the host name where there is none): two
// computers installed from one image share a host name, and a computer that was renamed keeps its
// id and so its claims.

#include <QByteArray>
#include <QString>

#include <QList>

#include <functional>
#include <utility>

namespace zb {

// Who made a claim.
struct ClaimMaker {
    QByteArray computer; // the host name
    QByteArray machine;  // the machine id; empty in a claim of an older version
    QByteArray boot;     // the boot id of the computer when the claim was made
    qint64 pid = -1;     // none named
    QByteArray start;    // when the process started, in clock ticks after the boot

    // This process.
    static ClaimMaker self();
    // The maker named by the "computer=", "machine=", "boot=", "pid=" and "start=" lines of a claim's
    // text; other lines are passed over.
    static ClaimMaker read(const QByteArray &text);
    // The lines that name this maker, each ending with a line break.
    QByteArray lines() const;
    // Whether the claim names its maker (a claim cut short while it was made does not).
    bool named() const { return pid >= 0 && (!computer.isEmpty() || !machine.isEmpty()); }
    // Whether the claim was made on this computer.
    bool isThisComputer() const;
};

// The "key=value" lines of a claim's text, in their order: only whole lines (a kill while a line was
// written leaves a piece without its line end), each split at its first "=". The maker's lines are
// among them.
QList<std::pair<QByteArray, QByteArray>> claimLines(const QByteArray &text);

// Where this computer's machine id is read ("/etc/machine-id"). Tests hand in a file of their own;
// a file that is missing or empty lets the host name tell the computer.
void setMachineIdFile(const QString &path);

// How claims are locked (flock by default). Tests hand in a call that behaves as a file system
// whose locks fail, such as a network file system that refuses a lock on a file opened only for
// reading; nullptr puts flock back.
using ClaimLockCall = int (*)(int fd, int operation);
void setClaimLockCall(ClaimLockCall call);

// Whether `path` still names the file or folder open as `fd` (followLink: a link at `path` is
// followed). A descriptor keeps its file, so its inode is not given to another file meanwhile.
bool pathNamesOpenFile(int fd, const QByteArray &path, bool followLink = false);
// The same for `name` in the open folder `folder` (or AT_FDCWD), not following a link there.
bool pathNamesOpenFile(int fd, int folder, const char *name);

// A claim found at a path, judged by the rule above. A claim judged gone is held here (its lock
// taken where the file system has locks) until this object goes, so its finder settles what its
// maker left while no other finder does.
class FoundClaim {
public:
    enum class State {
        Absent, // nothing under the name
        Live,   // its maker lives, or it cannot be judged (another user's file, another computer's)
        Gone,   // its maker is gone: the finder settles it
    };

    // Which rule judges a claim whose lock the finder could take.
    enum class Rule {
        // Its maker's identity: a claim of another computer is left to that computer. For claims
        // on disks several computers write to.
        ByMaker,
        // On a disk of this computer's own (no network or user-space file system), a lock the
        // finder took is proof enough that no maker holds the claim, whatever computer it names:
        // a program folder kept across a reinstall or a cloning that gave the computer another
        // machine id is not locked for good by its own earlier program.
        ByLockOnLocalDisk,
    };

    // Opens (for writing: some network file systems lock nothing opened only for reading), locks
    // and judges the claim at `path`; a name that is no regular file counts as Live.
    static FoundClaim judge(const QString &path, Rule rule = Rule::ByMaker);

    FoundClaim() = default;
    ~FoundClaim();
    FoundClaim(FoundClaim &&other) noexcept;
    FoundClaim &operator=(FoundClaim &&other) noexcept;
    FoundClaim(const FoundClaim &) = delete;
    FoundClaim &operator=(const FoundClaim &) = delete;

    State state() const { return m_state; }
    const ClaimMaker &maker() const { return m_maker; }
    // Everything the claim holds, its maker's lines included.
    const QByteArray &text() const { return m_text; }
    const QString &path() const { return m_path; }
    // The claim open for reading and writing while it is judged gone; -1 otherwise.
    int fd() const { return m_fd; }
    // Writes a line more into a claim judged gone and puts it on the disk.
    bool append(const QByteArray &bytes);
    // Removes a claim judged gone while its path still names it; true when it went.
    bool remove();

private:
    QString m_path;
    int m_fd = -1;
    State m_state = State::Absent;
    ClaimMaker m_maker;
    QByteArray m_text;
};

// A claim this process holds.
class KillClaim {
public:
    enum class Outcome {
        Taken,  // the claim is this process's
        Busy,   // a live maker holds the name
        Failed, // it could not be made (the reason in *error as an errno)
    };

    // Takes the name `path`, which only one maker may hold at a time: the file is made there only
    // where nothing has the name, locked and checked to be still under the name (a finder that came
    // between its making and its lock removed it), and then given `text` and its maker's lines after
    // it, on the disk (a file whose first lines others read keeps them first). A claim under the name whose
    // maker is gone is handed to `settleLeft` (which removes what its maker left) and then removed, and the
    // name is taken again.
    //
    // A maker that must know of its claim from the moment the file exists (a program's end removes
    // the claims its runs hold, even one a worker is still making) hands in `tracking`: its
    // `created` makes the file (an exclusive create of the path given; -1 with errno when it
    // cannot) and notes it, and its `dropped` is told of a file made so that is not taken after all,
    // before take lets it go.
    struct Tracking {
        std::function<int(const QByteArray &path)> created;
        std::function<void(const QByteArray &path)> dropped;
    };
    static Outcome take(const QString &path, const QByteArray &text, KillClaim &claim, int *error,
                        const std::function<void(FoundClaim &)> &settleLeft = {},
                        const Tracking &tracking = {}, FoundClaim::Rule rule = FoundClaim::Rule::ByMaker);
    // Makes a claim under a name no other maker uses (one that carries this process's number and a
    // random part): the file is made as `making`, locked, given its maker's lines and `text`, put on
    // the disk and then renamed to `path`, so no finder sees it without its maker or unlocked. A kill
    // before the rename leaves `making`, which removeLeftMakings removes.
    static Outcome make(const QString &making, const QString &path, const QByteArray &text, KillClaim &claim,
                        int *error);
    // Removes the claims that makers killed while they made them (make) left in `folder`: the files
    // matching `pattern` ("<prefix>-<process id>-….making" with the maker's process number as the
    // second part of the name) whose process no longer runs and which nobody holds locked.
    // `remove` is given each one open and locked, with its path, and removes it.
    static void removeLeftMakings(const QString &folder, const QString &pattern,
                                  const std::function<void(int fd, const QByteArray &path)> &remove);

    KillClaim() = default;
    // Removes the claim (release).
    ~KillClaim();
    KillClaim(KillClaim &&other) noexcept;
    KillClaim &operator=(KillClaim &&other) noexcept;
    KillClaim(const KillClaim &) = delete;
    KillClaim &operator=(const KillClaim &) = delete;

    bool held() const { return m_fd >= 0; }
    const QString &path() const { return m_path; }
    int fd() const { return m_fd; }
    // Writes more into the claim and puts it on the disk before returning (the step it describes
    // comes after it). False when it could not.
    bool append(const QByteArray &bytes);
    // Removes the claim while its path still names it, and lets it go.
    void release();
    // Lets the claim go without removing it (someone else removed it, or removes it).
    void forget();

private:
    void reset(int fd, const QString &path);

    int m_fd = -1;
    QString m_path;
};

} // namespace zb
