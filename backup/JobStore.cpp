/*
 * Keeps the job tables and their files in step: it fills a new job's defaults, checks a record
 * before it is stored (required fields, source folder, zip passwords, name rule, then name
 * uniqueness by run-folder key across the kinds' tables), and writes a record, a deletion or a
 * last-run stamp into the job file. The lookups read stored rows by index through storedValue, so
 * they neither use nor move a cursor, while setLastRunInTable and storeLastRun locate the job and
 * leave the cursor on it. Each file writer reads the file again and changes only the one record,
 * so records that other writers stored meanwhile survive. storeLastRun saves the file before it
 * posts the table, and cancels the table edit on any failure.
 */
#include "JobStore.h"

#include "BackupStamp.h"
#include "JobTableFile.h"
#include "ZbDateTime.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace zb::backup {
namespace {
// The field that names a job everywhere here: lookups, clash checks and file records all match on
// it.
const QString kYedekAdi = QStringLiteral("YEDEK_ADI");

// Sets the field only when the data set has it, so one list of defaults serves all three kinds'
// tables although their field sets differ (ALT_DIZIN, for example, exists only in the folder
// table).
void setIfPresent(TDataSet &t, const char *name, const QVariant &value) {
    if (TField *f = t.findField(QString::fromLatin1(name)))
        f->setValue(value);
}

// A field that the record lacks reads as empty text, which the required-field check then treats as
// blank.
QString textOf(const TDataSet &t, const QString &name) {
    const TField *f = t.findField(name);
    return f ? f->asString() : QString();
}

// One required field: blank (after trimming) refuses with the message, focusing the control.
struct Required {
    // Field name as the job tables hold it, looked up with findField.
    const char *field;
    // Untranslated message, read as UTF-8 and passed through translated by checkJobStore.
    const char *message;
    // objectName of the control that gets the focus when this field refuses the store.
    const char *control;
};

// The order of each list is the order of the checks, so only the first blank field is reported: a
// Firebird job with both USERNAME and HEDEF_DIZIN blank gets the USERNAME message.
QList<Required> requiredFields(JobKind kind) {
    switch (kind) {
    case JobKind::Folder:
        return {{"KAYNAK_DIZIN", "Kaynak dizin bulunamadı.", "ZbDBBtnEdit1"},
                {"HEDEF_DIZIN", "Hedef dizini belirtiniz.", "ZbDBBtnEdit2"},
                {"YEDEK_ADI", "Yedek adını girmelisiniz", "EditYEDEKNAME"}};
    case JobKind::Firebird:
        return {{"USERNAME", "Kullanıcı adını girmelisiniz.", "EditUSER"},
                {"USERPWD", "Kullanıcı parolasını girmelisiniz.", "EditPAS"},
                {"KAYNAK_DOSYA", "Kaynak dosyayı seçmelisiniz.", "ZbDBFileEdit1"},
                {"HEDEF_DIZIN", "Hedef dizini belirtiniz.", "ZbDBBtnEdit1"},
                {"YEDEK_ADI", "Yedekleme adını giriniz.", "EditYEDEKNAME"}};
    case JobKind::MSSQL:
        return {{"KAYNAK_DOSYA", "Kaynak veritabanını seçmelisiniz.", "ComboVT"},
                {"HEDEF_DIZIN", "Hedef dizini belirtiniz.", "ZbDBBtnEdit1"},
                {"YEDEK_ADI", "Yedekleme adını giriniz.", "EditYEDEKNAME"}};
    }
    // Reached only with a JobKind value outside the three cases; an empty list means no field is
    // required.
    return {};
}

// The row of the first stored record whose YEDEK_ADI is exactly name; -1 when there is none.
int rowOfJob(const TDataSet &table, const QString &name) {
    const TField *f = table.findField(kYedekAdi);
    // A table without YEDEK_ADI, or a closed table, counts as holding no such job.
    if (!f || !table.active())
        return -1;
    for (int row = 0; row < table.recordCount(); ++row) {
        // The stored value of the row, not an edit buffer, so a record under edit is matched by
        // its last stored name.
        const QVariant v = table.storedValue(row, f->index());
        // A NULL name never matches, not even when name is empty.
        if (!v.isNull() && v.toString() == name)
            return row;
    }
    return -1;
}

} // namespace

QString defaultSourceFolder() {
    return QDir::homePath() + QStringLiteral("/ZEMBRAKO");
}

QString defaultTargetFolder() {
    return QDir::homePath() + QStringLiteral("/ZB_YEDEK");
}

void applyNewJobDefaults(TDataSet &record, JobKind kind, const Translator &tr) {
    setIfPresent(record, "AKTIF", true);
    setIfPresent(record, "UZERINE_YAZ", true);
    setIfPresent(record, "YEDEK_ADI", translated(tr, QStringLiteral("OtoYedek1")));
    for (const char *name :
         {"YEDEK_ZAMANI", "PERYOT", "SAAT_SURE", "GUN_SURE", "HAFTA_SURE", "AY_SURE", "SILGUN"})
        setIfPresent(record, name, 1);
    // YEDEKSIL is a text field of size 2, so its default is the text 0 rather than a number.
    setIfPresent(record, "YEDEKSIL", QStringLiteral("0"));
    setIfPresent(record, "PLKMYEDEK", false);
    // A Boolean in the folder and Firebird tables, the text "False" in the MS SQL table.
    if (TField *f = record.findField(QStringLiteral("MSN_FILEDELETE")))
        f->setAsString(QStringLiteral("False"));
    setIfPresent(record, "HEDEF_DIZIN", defaultTargetFolder());
    setIfPresent(record, "HEDEFDIZIN2", QString());
    switch (kind) {
    case JobKind::Folder:
        setIfPresent(record, "KAYNAK_DIZIN", defaultSourceFolder());
        setIfPresent(record, "ALT_DIZIN", true);
        setIfPresent(record, "ZIP_YEDEKLE", false);
        setIfPresent(record, "DOSYA_TURU1", QStringLiteral("*.*"));
        break;
    case JobKind::Firebird:
        setIfPresent(record, "KAYNAK_DOSYA", defaultSourceFolder());
        setIfPresent(record, "USERNAME", QStringLiteral("SYSDBA"));
        break;
    case JobKind::MSSQL:
        setIfPresent(record, "KAYNAK_DOSYA", QString());
        setIfPresent(record, "USERNAME", QStringLiteral("sa"));
        break;
    }
}

// Checks each UTF-16 unit in turn; the empty name passes here and is left to the required-field
// check.
bool jobNameIsSafe(const QString &name) {
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString clashingJobName(const QString &name, const QList<const TDataSet *> &tables, const TDataSet *own,
                        const QString &ownName) {
    // Names are compared by run-folder key rather than by text, so two spellings that make the
    // same run folders, such as Muh.2011 and Muh_2011, clash.
    const QString key = runFolderKey(name);
    for (const TDataSet *table : tables) {
        if (!table || !table->active())
            continue;
        const TField *f = table->findField(kYedekAdi);
        if (!f)
            continue;
        // True from the start for every table but own, and when ownName is empty; in own it turns
        // true at the first row named exactly ownName, so only that one row is left out and a
        // second record of the same name still clashes.
        bool ownSkipped = table != own || ownName.isEmpty();
        for (int row = 0; row < table->recordCount(); ++row) {
            const QString stored = table->storedValue(row, f->index()).toString();
            if (!ownSkipped && stored == ownName) {
                ownSkipped = true;
                continue;
            }
            // Returns the stored spelling, which may differ from name; checkJobStore uses that
            // difference to say which job holds the key.
            if (runFolderKey(stored) == key)
                return stored;
        }
    }
    // No clash: a null QString, which checkJobStore tests with isNull.
    return QString();
}

QStringList storedNameClashes(const QList<const TDataSet *> &tables) {
    // Every stored name of all tables, grouped under its run-folder key.
    QHash<QString, QStringList> byKey;
    QStringList keys; // first-seen order, so the report is stable
    for (const TDataSet *table : tables) {
        if (!table || !table->active())
            continue;
        const TField *f = table->findField(kYedekAdi);
        if (!f)
            continue;
        for (int row = 0; row < table->recordCount(); ++row) {
            const QString stored = table->storedValue(row, f->index()).toString();
            const QString key = runFolderKey(stored);
            if (!byKey.contains(key))
                keys << key;
            // A name stored twice with the same text falls under one key too, so exact duplicates
            // within a table are reported as well (a line such as A / A).
            byKey[key] << stored;
        }
    }
    QStringList lines;
    // Only keys with two or more names give a line; a key with three names gives one line of
    // three.
    for (const QString &key : std::as_const(keys))
        if (byKey.value(key).size() > 1)
            lines << byKey.value(key).join(QStringLiteral(" / "));
    return lines;
}

bool tableHasJob(const TDataSet &table, const QString &name) {
    return rowOfJob(table, name) >= 0;
}

std::optional<StoreRefusal> checkJobStore(JobKind kind, const TDataSet &record,
                                          const StoreCheckContext &context) {
    const Translator &tr = context.tr;
    // Tested first, so while the scan runs nothing else is checked and no control gets the focus.
    if (context.scanRunning)
        return StoreRefusal{
            translated(tr,
                       QStringLiteral(
                           "Şu an otomatik yedek işlemi çalışıyor.^MLütfen biraz sonra yeniden deneyiniz")),
            {}};

    for (const Required &r : requiredFields(kind)) {
        // Trimmed only for this test: a field of spaces counts as blank.
        if (textOf(record, QString::fromLatin1(r.field)).trimmed().isEmpty())
            return StoreRefusal{translated(tr, QString::fromUtf8(r.message)), QString::fromLatin1(r.control)};
    }

    if (kind == JobKind::Folder) {
        // The folder as stored, not trimmed: that is the folder the runner will read.
        if (!QFileInfo(textOf(record, QStringLiteral("KAYNAK_DIZIN"))).isDir())
            return StoreRefusal{translated(tr, QStringLiteral("Kaynak dizin bulunamadı.")),
                                QStringLiteral("ZbDBBtnEdit1")};
        // The passwords are compared only when the field exists and zip is on, and untrimmed, so a
        // trailing space makes them differ.
        const TField *zip = record.findField(QStringLiteral("ZIP_YEDEKLE"));
        if (zip && zip->asBoolean() &&
            textOf(record, QStringLiteral("ZIP_PAROLA1")) != textOf(record, QStringLiteral("ZIP_PAROLA2")))
            return StoreRefusal{translated(tr, QStringLiteral("Zip dosyası şifreleri aynı olmalıdır")),
                                QStringLiteral("EditPWD1")};
    }

    // Untrimmed: the name that becomes a folder name and is compared for clashes below.
    const QString name = textOf(record, kYedekAdi);
    if (!jobNameIsSafe(name))
        return StoreRefusal{translated(tr, kUnsafeJobNameMessage), QStringLiteral("EditYEDEKNAME")};

    // A record in neither Insert nor Edit state skips the uniqueness check.
    const bool inserting = record.state() == TDataSet::State::Insert;
    // An edit that keeps its name is not checked again, so other fields of a job can still be
    // stored while stored names already clash.
    const bool renamed = record.state() == TDataSet::State::Edit && name != context.previousName;
    if (inserting || renamed) {
        QList<const TDataSet *> tables = context.otherTables;
        // The main table goes first, so a clash within the record's own kind is reported before
        // one in another kind's table.
        if (context.mainTable)
            tables.prepend(context.mainTable);
        const QString other =
            clashingJobName(name, tables, context.mainTable, inserting ? QString() : context.previousName);
        if (!other.isNull()) {
            QString message = name + u' ' + translated(tr, kNameTakenMessage);
            // Another spelling that makes the same run folders: say which job holds it.
            if (other != name)
                message += QStringLiteral(" (%1)").arg(other);
            return StoreRefusal{message, QStringLiteral("EditYEDEKNAME")};
        }
    }
    return std::nullopt;
}

bool copyLastRunStamps(const TDataSet &table, const QString &name, TDataSet &record) {
    // The stamps come from the stored row of the first job of that name.
    const int row = rowOfJob(table, name);
    if (row < 0)
        return false;
    for (const QString &stamp : {QStringLiteral("SON_YEDEK_GUNU"), QStringLiteral("SON_YEDEK_SAATI")}) {
        const TField *from = table.findField(stamp);
        TField *to = record.findField(stamp);
        // A stamp field missing on either side is skipped; the result is still true because the
        // job was found.
        if (from && to)
            to->setValue(table.storedValue(row, from->index()));
    }
    return true;
}

bool setLastRunInTable(TDataSet &table, const QString &name, const QDateTime &when) {
    if (!table.active())
        return false;
    // Puts the table in browse mode before the cursor moves to the job.
    table.checkBrowseMode();
    // locate moves the cursor; on success the job stays the current record.
    if (!table.locate(kYedekAdi, name))
        return false;
    table.edit();
    // An exception while setting the stamps or posting cancels the edit and reports false, leaving
    // the table's stored values as they were.
    try {
        table.fieldByName(QStringLiteral("SON_YEDEK_GUNU"))->setAsDateTime(dateToValue(when.date()));
        table.fieldByName(QStringLiteral("SON_YEDEK_SAATI"))->setAsDateTime(timeToValue(when.time()));
        table.post();
    } catch (const std::exception &) {
        table.cancel();
        return false;
    }
    return true;
}

void mergeStoreRecord(const TDataSet &record, const QString &fileName, const QString &previousName,
                      const QString &insertBefore) {
    // Read from the file as it is now, not from the table, so records written by others since the
    // table was loaded are kept.
    JobTableText file = JobTableText::readFile(fileName);
    JobTableText::Record stored = JobTableText::recordOf(record);
    // An empty previousName (a new job) never matches a record, not even one with an empty name.
    const int existing = previousName.isEmpty() ? -1 : file.indexOf(kYedekAdi, previousName);
    if (existing >= 0) {
        file.replace(existing, std::move(stored));
    } else {
        // -1, from an empty insertBefore or one not in the file, makes insert append.
        const int before = insertBefore.isEmpty() ? -1 : file.indexOf(kYedekAdi, insertBefore);
        file.insert(before, std::move(stored));
    }
    // Nothing is written before this line, so a failure to read leaves the file as it was.
    file.save(fileName);
}

bool mergeDeleteRecord(const QList<FieldDef> &, const QString &fileName, const QString &name) {
    JobTableText file = JobTableText::readFile(fileName);
    const int row = file.indexOf(kYedekAdi, name);
    if (row < 0)
        return false;
    file.remove(row);
    file.save(fileName);
    return true;
}

// The table is checked first, then the file; a job missing from either returns false before
// anything changes.
bool storeLastRun(TDataSet &table, const QString &jobName, const QDateTime &when, const QString &path) {
    if (!table.active())
        return false;
    table.checkBrowseMode();
    if (!table.locate(kYedekAdi, jobName))
        return false;
    // Only the job's two stamps change in the file; every other record stays as it stands there
    // (a record the table could not hold included), and the file is written before the table
    // changes, so the two never disagree after a failed write.
    JobTableText file = JobTableText::readFile(path);
    const int row = file.indexOf(kYedekAdi, jobName);
    if (row < 0)
        return false;
    // The edit begins only after both lookups found the job.
    table.edit();
    try {
        TField *day = table.fieldByName(QStringLiteral("SON_YEDEK_GUNU"));
        TField *time = table.fieldByName(QStringLiteral("SON_YEDEK_SAATI"));
        day->setAsDateTime(dateToValue(when.date()));
        time->setAsDateTime(timeToValue(when.time()));
        // The file gets the text made from the table's own field values, so file and table hold
        // the same stamps.
        file.record(row).setValue(day->fieldName(), FieldToIniText(*day));
        file.record(row).setValue(time->fieldName(), FieldToIniText(*time));
        // The file is saved before the post: a failing save throws, the catch cancels the edit,
        // and the table keeps its old stamps.
        file.save(path);
        table.post();
    } catch (...) {
        table.cancel();
        // Rethrown, so failure reaches the caller as an exception rather than as false, unlike
        // setLastRunInTable.
        throw;
    }
    return true;
}

} // namespace zb::backup
