/*
 * Builds JobRecord values from a job table's fields and hands their parts on to the cleanup and
 * chat hand-over steps. Every read goes through fromFields, which takes a field-name map. That map
 * comes from a stored row (readAll, find), from the table's current record (fromCurrentRecord) or
 * from nothing at all (named). Boolean fields are read through fieldValue, so a value with no type
 * reads as false.
 */
#include "JobRecord.h"

#include "BackupStamp.h"
#include "ChatHandOver.h"

namespace zb::backup {
namespace {

const QString kYedekAdi = QStringLiteral("YEDEK_ADI");

// A Boolean field's value as the field reads it; any other field's value as it stands.
QVariant fieldValue(const TField &field, const QVariant &value) {
    if (field.dataType() == FieldType::Boolean)
        return QVariant(value.isValid() && value.toBool());
    return value;
}

QVariantMap storedFields(const TDataSet &table, int row) {
    QVariantMap fields;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const TField *f = table.field(i);
        // storedValue reads the row by index, so scanning rows does not move the table's current
        // record.
        fields.insert(f->fieldName(), fieldValue(*f, table.storedValue(row, f->index())));
    }
    return fields;
}

} // namespace

JobRecord JobRecord::fromFields(JobKind kind, const QVariantMap &fields) {
    const auto value = [&fields](const char *name) { return fields.value(QLatin1String(name)); };
    const auto text = [&value](const char *name) { return value(name).toString(); };
    // Flags are Booleans; a text (MSN_FILEDELETE of an MS SQL job) counts as true when it begins
    // with T, t, Y or y.
    const auto flag = [&value](const char *name) {
        const QVariant v = value(name);
        // Only a QString value goes through textFlagIsTrue; any other type is read with toBool.
        return v.typeId() == QMetaType::QString ? textFlagIsTrue(v.toString()) : v.toBool();
    };
    JobRecord job;
    job.m_kind = kind;
    job.m_name = text("YEDEK_ADI");
    // Folder jobs take their source from KAYNAK_DIZIN and Firebird jobs from KAYNAK_DOSYA; any
    // other kind also reads KAYNAK_DOSYA.
    job.m_source = text(kind == JobKind::Folder ? "KAYNAK_DIZIN" : "KAYNAK_DOSYA");
    job.m_target = text("HEDEF_DIZIN");
    job.m_target2 = text("HEDEFDIZIN2");
    job.m_overwrite = flag("UZERINE_YAZ");
    job.m_subFolders = flag("ALT_DIZIN");
    job.m_zip = flag("ZIP_YEDEKLE");
    job.m_zipPassword = text("ZIP_PAROLA1");
    // Only folder jobs get masks: always ten of them, in field order, and an absent field gives an
    // empty string.
    if (kind == JobKind::Folder)
        for (int i = 1; i <= 10; ++i)
            job.m_fileMasks << fields.value(QStringLiteral("DOSYA_TURU%1").arg(i)).toString();
    job.m_userName = text("USERNAME");
    job.m_password = text("USERPWD");
    job.m_instance = text("INSTANCE");
    job.m_systemLogin = flag("AUTHENTICATION");
    job.m_deleteRule = text("YEDEKSIL");
    job.m_deleteCount = silGunValue(text("SILGUN"));
    // A missing YEDEK_ZAMANI gives 0 here.
    job.m_scheduleKind = value("YEDEK_ZAMANI").toInt();
    job.m_handOver = flag("PLKMYEDEK");
    job.m_chatNick = text("MSN_NICKNAME");
    job.m_chatAddress = text("MSN_IP");
    job.m_chatMayDelete = flag("MSN_FILEDELETE");
    job.m_chatPassword = text("PLKMSIFRE");
    return job;
}

JobRecord JobRecord::fromCurrentRecord(JobKind kind, const TDataSet &table) {
    QVariantMap fields;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const TField *f = table.field(i);
        // Unlike storedFields, this reads through each field's value(), that is the record the
        // table now stands on.
        fields.insert(f->fieldName(), fieldValue(*f, f->value()));
    }
    return fromFields(kind, fields);
}

QList<JobRecord> JobRecord::readAll(JobKind kind, const TDataSet &table) {
    QList<JobRecord> jobs;
    // An inactive table gives no jobs instead of reading rows.
    if (!table.active())
        return jobs;
    for (int row = 0; row < table.recordCount(); ++row)
        jobs << fromFields(kind, storedFields(table, row));
    return jobs;
}

std::optional<JobRecord> JobRecord::find(JobKind kind, const TDataSet &table, const QString &name) {
    const TField *nameField = table.findField(kYedekAdi);
    if (!nameField || !table.active())
        return std::nullopt;
    for (int row = 0; row < table.recordCount(); ++row) {
        const QVariant v = table.storedValue(row, nameField->index());
        // A NULL name never matches, not even an empty name searched for; the first matching row
        // wins.
        if (!v.isNull() && v.toString() == name)
            return fromFields(kind, storedFields(table, row));
    }
    return std::nullopt;
}

JobRecord JobRecord::named(JobKind kind, const QString &name) {
    // With an empty map every text is empty, every flag false and the schedule kind 0; only the
    // name is set afterwards.
    JobRecord job = fromFields(kind, {});
    job.m_name = name;
    return job;
}

CleanupJob JobRecord::cleanupJob(const QStringList &sharedBy) const {
    CleanupJob job;
    job.yedekAdi = m_name;
    job.hedefDizin = m_target;
    job.yedekSil = m_deleteRule;
    job.silGun = m_deleteCount;
    job.yedekZamani = m_scheduleKind;
    job.sharedBy = sharedBy;
    return job;
}

HandOverArgs JobRecord::handOverArgs(const QString &backupFile) const {
    HandOverArgs args;
    args.Dosya = backupFile;
    args.YedekAdi = m_name;
    args.Nick = m_chatNick;
    args.IP = m_chatAddress;
    args.Sil = m_chatMayDelete;
    args.Sifre = m_chatPassword;
    return args;
}

QString currentJobName(const TDataSet &table) {
    const TField *name = table.findField(kYedekAdi);
    // A table without a YEDEK_ADI field gives an empty name.
    return name ? name->asString() : QString();
}

bool locateJob(TDataSet &table, const QString &name) {
    return table.locate(kYedekAdi, name);
}

} // namespace zb::backup
