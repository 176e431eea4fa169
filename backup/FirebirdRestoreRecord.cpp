#include "FirebirdRestoreRecord.h"

#include "FileIO.h"
#include "FirebirdRestoreFiles.h"
#include "ProgramFolders.h"
#include "RunFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb::backup::fbrestore {
namespace {
constexpr auto kRecordSuffix = ".zbrestore";

struct StateName {
    RecordState state;
    const char *name;
};
constexpr StateName kStateNames[] = {{RecordState::Saving, "saving"},
                                     {RecordState::Starting, "starting"},
                                     {RecordState::Restoring, "restoring"},
                                     {RecordState::Whole, "whole"},
                                     {RecordState::Named, "named"}};

QString stateName(RecordState state) {
    for (const StateName &s : kStateNames)
        if (s.state == state)
            return QString::fromLatin1(s.name);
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

QMap<QString, QString> parseRecord(const QByteArray &bytes) {
    QMap<QString, QString> fields;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            fields.insert(QString::fromUtf8(line.left(eq)),
                          QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1))));
    }
    return fields;
}

QByteArray recordBytes(const QMap<QString, QString> &fields) {
    QByteArray bytes;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        bytes += it.key().toUtf8() + '=' + it.value().toUtf8().toPercentEncoding() + '\n';
    return bytes;
}

void wipeBytes(QByteArray &bytes) {
    volatile char *p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

} // namespace

// The new bytes are written over the old ones before the rest is cut off, so that a kill in between
// leaves a record that can still be read (the last lines of the old one after the new ones at
// worst: pieces of lines, whose keys are none of a record's, and whole lines that the new bytes
// have too), never an empty one.
bool writeRecord(int fd, const RestorePlan &plan) {
    QByteArray bytes = recordBytes(plan.fields());
    const bool ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size() &&
                    ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fdatasync(fd) == 0;
    wipeBytes(bytes);
    return ok;
}

// Overwrites the record's bytes (the login among them) and removes it.
void wipeRecord(int fd, const QByteArray &path) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const QByteArray zeros(qsizetype(st.st_size), '\0');
        if (::pwrite(fd, zeros.constData(), size_t(zeros.size()), 0) == zeros.size())
            ::fdatasync(fd);
    }
    ::unlink(path.constData());
}

QString recordFolderOf(const QString &folder) {
    return folder.isEmpty() ? programFolder() : withSlash(folder);
}

RestorePlan RestorePlan::read(const QMap<QString, QString> &fields) {
    RestorePlan plan;
    const QString way = fields.value(QStringLiteral("way"));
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
    FirebirdRestoreJob job = fallback ? *fallback : FirebirdRestoreJob{};
    job.server = server;
    job.hedefDosya = target;
    if (!user.isEmpty()) {
        job.kullaniciAdi = user;
        job.kullaniciSifre = password;
    }
    return job;
}

void forEachLeftRecord(const QString &folder, const std::function<void(LeftRecord &)> &visit) {
    const QStringList names =
        QDir(folder).entryList(QStringList{QStringLiteral("*") + QLatin1String(kRecordSuffix)},
                               QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        LeftRecord record;
        record.path = QFile::encodeName(folder + name);
        record.fd = ::open(record.path.constData(), O_RDWR | O_CLOEXEC);
        if (record.fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // Otherwise its restore still works, or the record went (another start settled it) or
        // another file has its name now, while this waited for it.
        if (::flock(record.fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(record.fd, &opened) == 0 &&
            opened.st_nlink > 0 && ::lstat(record.path.constData(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            QFile file;
            if (file.open(record.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
                QByteArray bytes = file.readAll();
                record.plan = RestorePlan::read(parseRecord(bytes));
                wipeBytes(bytes);
            }
            file.close();
            visit(record);
        }
        ::close(record.fd);
    }
}

// Removes the records a program was killed while making (RestoreRecord::create); their bytes, which
// may hold a login, are overwritten first.
void removeLeftMakings(const QString &folder) {
    removeLeftRecordMakings(folder, QStringLiteral("FirebirdRestore-*.making"), wipeRecord);
}

// The record of this program's own restore at work.
RestoreRecord::~RestoreRecord() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Without a record folder that can be written the restore still keeps its guarantees; only the
// clean-up after a killed program is lost.
void RestoreRecord::create(const QString &folder, const RestorePlan &plan) {
    m_plan = plan;
    const QString base = recordFolderOf(folder) + QStringLiteral("FirebirdRestore-") +
                         QString::number(::getpid()) + u'-' +
                         QString::number(QRandomGenerator::global()->generate(), 16);
    const QByteArray making = QFile::encodeName(base + QStringLiteral(".making"));
    m_fd = ::open(making.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    m_path = QFile::encodeName(base + QLatin1String(kRecordSuffix));
    if (::fchmod(m_fd, 0600) != 0 || ::flock(m_fd, LOCK_EX) != 0 || !save() ||
        ::rename(making.constData(), m_path.constData()) != 0) {
        wipeRecord(m_fd, making);
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    syncFolderOf(QFile::decodeName(m_path));
}

void RestoreRecord::remove() {
    if (m_fd < 0)
        return;
    wipeRecord(m_fd, m_path);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace zb::backup::fbrestore
