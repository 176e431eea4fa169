#pragma once

// A run's context as the run queue makes it (RunQueue::makeContext), for the tests, helper programs
// and benchmarks that run an engine's run function without the queue. Header only: the helper
// programs and the benchmarks link the backup library alone.

#include "BackupRunner.h"
#include "FolderPlan.h"
#include "JobRecord.h"
#include "RunFolderSteps.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zbtest {

// The context the run queue gives a run of `job` whose run-folder stamp is `stamp`: the other jobs
// that share its run folders' names and the other jobs' target base folders (which the queue finds
// in its tables) as given, and the run's folders made from these as the queue makes them.
inline zb::backup::RunContext runContext(const zb::backup::JobRecord &job, const QDateTime &stamp,
                                         const QStringList &sharedBy = {},
                                         const QList<zb::backup::JobTarget> &otherTargets = {}) {
    zb::backup::RunContext ctx;
    ctx.job = job;
    ctx.stamp = stamp;
    ctx.sharedBy = sharedBy;
    ctx.otherTargets = otherTargets;
    ctx.runFolders = zb::backup::RunFolderSteps::forRun(ctx.job, ctx.runFolderName(), ctx.sharedBy);
    ctx.clock = [] { return QDateTime::currentDateTime(); };
    return ctx;
}

// A job record of a kind with the given fields, as the job's table holds them.
inline zb::backup::JobRecord jobRecord(zb::backup::JobKind kind, const QVariantMap &fields) {
    return zb::backup::JobRecord::fromFields(kind, fields);
}

// The record of a folder job with the fields of `job`, as the folder table holds them.
inline zb::backup::JobRecord folderJobRecord(const zb::backup::FolderJob &job) {
    QVariantMap fields{
        {QStringLiteral("YEDEK_ADI"), job.yedekAdi},     {QStringLiteral("KAYNAK_DIZIN"), job.kaynakDizin},
        {QStringLiteral("HEDEF_DIZIN"), job.hedefDizin}, {QStringLiteral("HEDEFDIZIN2"), job.hedefDizin2},
        {QStringLiteral("UZERINE_YAZ"), job.uzerineYaz}, {QStringLiteral("ALT_DIZIN"), job.altDizin},
        {QStringLiteral("ZIP_YEDEKLE"), job.zipYedekle}, {QStringLiteral("ZIP_PAROLA1"), job.zipParola1}};
    for (qsizetype i = 0; i < job.dosyaTurleri.size(); ++i)
        fields.insert(QStringLiteral("DOSYA_TURU%1").arg(i + 1), job.dosyaTurleri.at(i));
    return jobRecord(zb::backup::JobKind::Folder, fields);
}

// The plan of a folder job's run as the run queue starts it (FolderBackupPlan::prepare of its
// context).
inline zb::backup::FolderBackupPlan folderPlan(const zb::backup::FolderJob &job, const QDateTime &stamp,
                                               const QStringList &sharedBy = {},
                                               const QList<zb::backup::JobTarget> &otherTargets = {}) {
    return zb::backup::FolderBackupPlan::prepare(
        runContext(folderJobRecord(job), stamp, sharedBy, otherTargets));
}

} // namespace zbtest
