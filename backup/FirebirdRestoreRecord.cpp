/*
 * Keeps the record of a restore as a claim file of appended "key=value" lines, where each change
 * adds only the fields that differ from what was last written. RestorePlan converts to and from
 * that field map. RestoreRecord writes a running restore's record, and LeftRecord wraps one whose
 * restore stopped. Records this program still holds when it has finished with them go into a
 * process-wide list. forEachLeftRecord merges that list with the records killed programs left on
 * disk, visits them in name order and puts back the held ones not removed. Because a record can
 * hold a login, its bytes are zeroed in memory and on disk before the file goes.
 */
#include "FirebirdRestoreRecord.h"

#include "FileIO.h"
#include "FirebirdRestoreFiles.h"
#include "ProgramFolders.h"
#include "RunFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb::backup::fbrestore {
namespace {
// forEachLeftRecord matches only this suffix, so files still under their .making name are never
// settled as records.
constexpr auto kRecordSuffix = ".zbrestore";

struct StateName {
    RecordState state;
    const char *name;
};
// These names are what the "state" field holds on disk; stateNamed maps them back, and any other
// text reads as Unknown.
constexpr StateName kStateNames[] = {{RecordState::Saving, "saving"},
                                     {RecordState::Starting, "starting"},
                                     {RecordState::Restoring, "restoring"},
                                     {RecordState::Whole, "whole"},
                                     {RecordState::Named, "named"}};

QString stateName(RecordState state) {
    for (const StateName &s : kStateNames)
        if (s.state == state)
            return QString::fromLatin1(s.name);
    // Unknown has no entry, so it is written as an empty value that reads back as Unknown.
    return {};
}
RecordState stateNamed(const QString &name) {
    for (const StateName &s : kStateNames)
        if (name == QLatin1String(s.name))
            return s.state;
    return RecordState::Unknown;
}

const QString kWayInFolder = QStringLiteral("InFolder");
const QString kWaySaveOld = QStringLiteral("SaveOldFirst");

// Only whole lines: a kill while lines were added leaves a piece of the last one.
QMap<QString, QString> parseRecord(const QByteArray &bytes) {
    QMap<QString, QString> fields; // a later line of a key wins: each change appends its lines
    for (const auto &[key, value] : claimLines(bytes))
        fields.insert(QString::fromUtf8(key), QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    return fields;
}

// The lines of the fields that differ from what the record says (`written`, brought up to date).
QByteArray changedLines(const QMap<QString, QString> &fields, QMap<QString, QString> &written) {
    QByteArray bytes;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // A key is written when the record lacks it or holds another value. Against an empty map,
        // all 15 fields come out; after only the state changes, just "state=…" does.
        const auto was = written.constFind(it.key());
        if (was != written.cend() && *was == it.value())
            continue;
        // Percent-encoding escapes '=' and newline, so no value can split a line or a key.
        bytes += it.key().toUtf8() + '=' + it.value().toUtf8().toPercentEncoding() + '\n';
        written.insert(it.key(), it.value());
    }
    return bytes;
}

// Overwrites the bytes of the file open as `fd` (a login among them) and puts that on the disk.
void wipeOpenFile(int fd) {
    struct stat st {};
    // A bad descriptor, a failed fstat or an empty file leaves nothing to overwrite.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0)
        return;
    const QByteArray zeros(qsizetype(st.st_size), '\0');
    // The data is only synced after the full length has been written.
    if (::pwrite(fd, zeros.constData(), size_t(zeros.size()), 0) == zeros.size())
        ::fdatasync(fd);
}

void wipeBytes(QByteArray &bytes) {
    // The volatile writes keep the zeroing from being dropped as dead stores before the buffer is
    // freed.
    volatile char *p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

} // namespace

RestorePlan RestorePlan::read(const QMap<QString, QString> &fields) {
    RestorePlan plan;
    const QString way = fields.value(QStringLiteral("way"));
    // Any other value reads as Auto, which settleCutShortFirebirdRestores removes as unreadable.
    plan.way = way == kWayInFolder  ? FirebirdRestoreWay::InFolder
               : way == kWaySaveOld ? FirebirdRestoreWay::SaveOldFirst
                                    : FirebirdRestoreWay::Auto;
    plan.state = stateNamed(fields.value(QStringLiteral("state")));
    plan.server = fields.value(QStringLiteral("server"));
    plan.replace = fields.value(QStringLiteral("replace")) == QStringLiteral("1");
    plan.backup = fields.value(QStringLiteral("backup"));
    plan.target = fields.value(QStringLiteral("target"));
    plan.temp = fields.value(QStringLiteral("temp"));
    plan.saved = fields.value(QStringLiteral("saved"));
    plan.user = fields.value(QStringLiteral("user"));
    plan.password = fields.value(QStringLiteral("password"));
    plan.oldCreated = fields.value(QStringLiteral("oldCreated"));
    // A missing or malformed number reads as 0, which the window treats as not known.
    plan.serverBegan = fields.value(QStringLiteral("serverBegan")).toLongLong();
    plan.serverMadeBy = fields.value(QStringLiteral("serverMadeBy")).toLongLong();
    plan.clock = fields.value(QStringLiteral("clock"));
    plan.logged = fields.value(QStringLiteral("logged")) == QStringLiteral("1");
    return plan;
}
QMap<QString, QString> RestorePlan::fields() const {
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return {{QStringLiteral("way"), way == FirebirdRestoreWay::InFolder ? kWayInFolder : kWaySaveOld},
            {QStringLiteral("state"), stateName(state)},
            {QStringLiteral("server"), server},
            {QStringLiteral("replace"), flag(replace)},
            {QStringLiteral("backup"), backup},
            {QStringLiteral("target"), target},
            {QStringLiteral("temp"), temp},
            {QStringLiteral("saved"), saved},
            {QStringLiteral("user"), user},
            {QStringLiteral("password"), password},
            {QStringLiteral("oldCreated"), oldCreated},
            {QStringLiteral("serverBegan"), QString::number(serverBegan)},
            {QStringLiteral("serverMadeBy"), QString::number(serverMadeBy)},
            {QStringLiteral("clock"), clock},
            {QStringLiteral("logged"), flag(logged)}};
}
// The job that reaches the record's target with its login (or `fallback`'s, for a record
// without one).
FirebirdRestoreJob RestorePlan::login(const FirebirdRestoreJob *fallback) const {
    // Server and target always come from the record; the login comes from the record only when it
    // names a user.
    FirebirdRestoreJob job = fallback ? *fallback : FirebirdRestoreJob{};
    job.server = server;
    job.hedefDosya = target;
    if (!user.isEmpty()) {
        job.kullaniciAdi = user;
        job.kullaniciSifre = password;
    }
    return job;
}

void LeftRecord::rewrite() {
    QByteArray bytes = changedLines(plan.fields(), written);
    if (!bytes.isEmpty())
        held.held() ? held.append(bytes) : found.append(bytes);
    // These lines may carry the password, so the buffer is zeroed before it is freed.
    wipeBytes(bytes);
}

void LeftRecord::remove() {
    // Marks the record so that forEachLeftRecord does not put it back into leftHere.
    removed = true;
    if (held.held()) {
        // The bytes are zeroed on disk before the claim is released, so the login does not stay in
        // the file.
        wipeOpenFile(held.fd());
        held.release();
        return;
    }
    wipeOpenFile(found.fd());
    found.remove();
}

namespace {
// The records this program's restores left to be put right later, held until then; each is taken
// out while one finder looks at it.
std::mutex leftHereMutex;
// Never destroyed: the program's end must not remove them (a claim's destructor removes it), so that
// the next start finds them.
std::vector<LeftRecord> &leftHere = *new std::vector<LeftRecord>;

void keepLeftHere(LeftRecord &&record) {
    // leftHere is shared between threads, so each access holds this mutex.
    const std::lock_guard<std::mutex> lock(leftHereMutex);
    leftHere.push_back(std::move(record));
}

std::vector<LeftRecord> takeLeftHere(const QString &folder) {
    const std::lock_guard<std::mutex> lock(leftHereMutex);
    std::vector<LeftRecord> taken;
    for (auto it = leftHere.begin(); it != leftHere.end();) {
        // Both names come from recordFolderOf.
        const QString &path = it->held.path();
        // Takes only records directly in the folder. With folder "/r/",
        // "/r/FirebirdRestore-1-a.zbrestore" is taken and "/r/x/y" is not. Taking a record out of
        // the list keeps any other finder from visiting it at the same time.
        if (path.startsWith(folder) && !QStringView(path).mid(folder.size()).contains(u'/')) {
            taken.push_back(std::move(*it));
            it = leftHere.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}
} // namespace

void forEachLeftRecord(const QString &folder, const std::function<void(LeftRecord &)> &visit) {
    std::vector<LeftRecord> records = takeLeftHere(folder);
    const QStringList names =
        QDir(folder).entryList(QStringList{QStringLiteral("*") + QLatin1String(kRecordSuffix)},
                               QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        LeftRecord record;
        // Records whose maker still runs are skipped; only those whose maker is gone are read.
        record.found = FoundClaim::judge(folder + name);
        if (record.found.state() != FoundClaim::State::Gone)
            continue;
        QByteArray bytes = record.found.text();
        record.written = parseRecord(bytes);
        // The parsed fields hold their own copies, so the raw text, which may include the login,
        // is zeroed.
        wipeBytes(bytes);
        record.plan = RestorePlan::read(record.written);
        records.push_back(std::move(record));
    }
    // Held and found records sort together by path, so the visit order follows the names whatever
    // the source.
    std::sort(records.begin(), records.end(), [](const LeftRecord &a, const LeftRecord &b) {
        return (a.held.held() ? a.held.path() : a.found.path()) <
               (b.held.held() ? b.held.path() : b.found.path());
    });
    for (LeftRecord &record : records) {
        visit(record);
        // A held record that the visit did not remove goes back to wait for a later call or the
        // next start.
        if (record.held.held() && !record.removed)
            keepLeftHere(std::move(record));
    }
}

void removeLeftMakings(const QString &folder) {
    KillClaim::removeLeftMakings(folder, QStringLiteral("FirebirdRestore-*.making"),
                                 [](int fd, const QByteArray &path) {
                                     // The bytes of a half-made record are zeroed before it is
                                     // unlinked, since they may hold a login.
                                     wipeOpenFile(fd);
                                     ::unlink(path.constData());
                                 });
}

RestoreRecord::~RestoreRecord() {
    // A removed record no longer holds its claim, so only an unfinished restore leaves one behind.
    if (!m_claim.held())
        return;
    LeftRecord left;
    left.held = std::move(m_claim);
    left.plan = m_plan;
    left.written = m_written;
    keepLeftHere(std::move(left));
}

void RestoreRecord::create(const QString &folder, const RestorePlan &plan) {
    m_plan = plan;
    // Clearing written makes the first write carry every field.
    m_written.clear();
    // The pid and a random hex part keep the names of concurrent restores apart, for example
    // FirebirdRestore-4242-9f3c.
    const QString base = recordFolderOf(folder) + QStringLiteral("FirebirdRestore-") +
                         QString::number(::getpid()) + u'-' +
                         QString::number(QRandomGenerator::global()->generate(), 16);
    QByteArray text = changedLines(m_plan.fields(), m_written);
    int error = 0;
    if (KillClaim::make(base + QStringLiteral(".making"), base + QLatin1String(kRecordSuffix), text, m_claim,
                        &error) != KillClaim::Outcome::Taken)
        m_written.clear();
    wipeBytes(text);
}

bool RestoreRecord::save() {
    if (!m_claim.held())
        return false;
    QByteArray bytes = changedLines(m_plan.fields(), m_written);
    // A save with nothing changed counts as done.
    const bool ok = bytes.isEmpty() || m_claim.append(bytes);
    wipeBytes(bytes);
    return ok;
}

void RestoreRecord::remove() {
    if (!m_claim.held())
        return;
    wipeOpenFile(m_claim.fd());
    m_claim.release();
}

} // namespace zb::backup::fbrestore
