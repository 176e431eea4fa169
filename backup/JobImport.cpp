#include "JobImport.h"

#include "BackupStamp.h"
#include "FloatText.h"
#include "IniFile.h"
#include "JobStore.h"
#include "JobTableFile.h"
#include "SystemErrorText.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>

namespace zb::backup {
namespace {

const QString kYedekAdi = QStringLiteral("YEDEK_ADI");

enum class Conv { Boolean, Text, Integer, Time, Day };

struct Mapping {
    const char *oldName; // the name in the old file
    const char *field;   // the field it fills
    Conv conv;
};

// The fields of each kind in the order they are set.
const Mapping kFolderOnly[] = {
    {"ZIP_YEDEKLE", "ZIP_YEDEKLE", Conv::Boolean}, {"ZIP_PAROLA1", "ZIP_PAROLA1", Conv::Text},
    {"ZIP_PAROLA2", "ZIP_PAROLA2", Conv::Text},    {"DOSYA_TURU1", "DOSYA_TURU1", Conv::Text},
    {"DOSYA_TURU2", "DOSYA_TURU2", Conv::Text},    {"DOSYA_TURU3", "DOSYA_TURU3", Conv::Text},
    {"DOSYA_TURU4", "DOSYA_TURU4", Conv::Text},    {"DOSYA_TURU5", "DOSYA_TURU5", Conv::Text},
    {"DOSYA_TURU6", "DOSYA_TURU6", Conv::Text},    {"DOSYA_TURU7", "DOSYA_TURU7", Conv::Text},
    {"DOSYA_TURU8", "DOSYA_TURU8", Conv::Text},    {"DOSYA_TURU9", "DOSYA_TURU9", Conv::Text},
    {"DOSYA_TURU10", "DOSYA_TURU10", Conv::Text},  {"KAYNAK_DIZIN", "KAYNAK_DIZIN", Conv::Text},
    {"ALT_DIZIN", "ALT_DIZIN", Conv::Boolean},
};
const Mapping kFirebirdOnly[] = {
    {"KAYNAK_DOSYA", "KAYNAK_DOSYA", Conv::Text},
    {"USERNAME", "USERNAME", Conv::Text},
    {"USERPWD", "USERPWD", Conv::Text},
};
const Mapping kBoth[] = {
    {"AKTIF", "AKTIF", Conv::Boolean},
    {"HEDEF_DIZIN", "HEDEF_DIZIN", Conv::Text},
    {"UZERINE_YAZ", "UZERINE_YAZ", Conv::Boolean},
    {"YEDEK_ZAMANI", "YEDEK_ZAMANI", Conv::Integer},
    {"SAAT_SURE", "SAAT_SURE", Conv::Integer},
    {"GUN_SURE", "GUN_SURE", Conv::Integer},
    {"HAFTA_SURE", "HAFTA_SURE", Conv::Integer},
    {"AY_SURE", "AY_SURE", Conv::Integer},
    {"GHA_YEDEK_SAATI", "GHA_YEDEK_SAATI", Conv::Time},
    {"GRUBU", "GRUBU", Conv::Text},
    {"MSN_IP", "MSN_IP", Conv::Text},
    {"MSN_NICKNAME", "MSN_NICKNAME", Conv::Text},
    {"ACIKLAMA", "ACIKLAMA", Conv::Text},
    {"HEDEFDIZIN2", "HEDEFDIZIN2", Conv::Text},
    // The old version called the cleanup rule YEDEK_SIL; a YEDEKSIL line of an old file is ignored.
    {"YEDEK_SIL", "YEDEKSIL", Conv::Text},
    {"SILGUN", "SILGUN", Conv::Integer},
    {"PERYOT", "PERYOT", Conv::Integer},
    {"PLKMYEDEK", "PLKMYEDEK", Conv::Boolean},
    {"PLKMSIFRE", "PLKMSIFRE", Conv::Text},
    {"SON_YEDEK_GUNU", "SON_YEDEK_GUNU", Conv::Day},
};

void setField(TDataSet &table, const Mapping &m, const QStringList &lines) {
    TField *field = table.fieldByName(QString::fromLatin1(m.field));
    const QString value = listValue(lines, QString::fromLatin1(m.oldName));
    switch (m.conv) {
    case Conv::Boolean:
        field->setAsBoolean(oldBoolean(value));
        return;
    case Conv::Text:
        field->setValue(value); // an empty text is NULL
        return;
    case Conv::Integer:
        field->setAsInteger(oldInteger(value));
        return;
    case Conv::Time: {
        // The old version wrote a time of day into every job file, hourly ones too: a file without
        // one is not such a file, and the import stops as for a time that is not a number.
        if (value.trimmed().isEmpty())
            throw DataSetError(QStringLiteral("%1 is missing or empty").arg(QLatin1String(m.oldName)));
        const std::optional<double> v = oldFloat(value);
        if (!v)
            throw DataSetError(
                QStringLiteral("%1 is not a number: \"%2\"").arg(QLatin1String(m.oldName), value));
        field->setAsDateTime(*v);
        return;
    }
    case Conv::Day:
        field->setAsDateTime(oldFloat(value).value_or(0.0));
        return;
    }
}

bool hasOldJobSuffix(const QFileInfo &info, JobKind *kind) {
    const QString suffix = info.suffix();
    if (suffix.compare(kOldFolderJobSuffix, Qt::CaseInsensitive) == 0) {
        *kind = JobKind::Folder;
        return true;
    }
    if (suffix.compare(kOldFirebirdJobSuffix, Qt::CaseInsensitive) == 0) {
        *kind = JobKind::Firebird;
        return true;
    }
    return false;
}

// The bytes a file holds now, to put it back; nullopt when there is no such file.
std::optional<QByteArray> currentBytes(const QString &path) {
    if (pathIsAbsent(path))
        return std::nullopt;
    QByteArray bytes;
    QString error;
    if (!readRegularFile(path, &bytes, &error))
        throw JobImportError(QStringLiteral("%1: %2").arg(path, error));
    return bytes;
}

} // namespace

bool oldBoolean(const QString &text) {
    return text == QLatin1String("True");
}

int oldInteger(const QString &text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 1;
}

std::optional<double> oldFloat(const QString &text) {
    QString t = text.trimmed();
    if (t.isEmpty() || (t.contains(u',') && t.contains(u'.')))
        return std::nullopt;
    t.replace(u',', u'.');
    return textToFloat(t);
}

QList<OldJobFile> readOldJobFiles(const QString &folder) {
    QList<OldJobFile> files;
    if (folder.isEmpty())
        return files;
    const QDir dir(folder);
    if (!dir.exists())
        return files;
    QFileInfoList infos = dir.entryInfoList(QDir::Files, QDir::Unsorted);
    // By name without regard to case; names that differ only in case (possible here, not on the
    // old version's file system) in a fixed order too.
    std::sort(infos.begin(), infos.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const int folded = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.fileName() < b.fileName();
    });
    for (const QFileInfo &info : infos) {
        OldJobFile file;
        if (!hasOldJobSuffix(info, &file.kind))
            continue;
        file.path = info.absoluteFilePath();
        file.name = info.completeBaseName();
        QString text, error;
        if (!readTextFile(file.path, TextFallback::Ansi, &text, &error))
            throw JobImportError(QStringLiteral("%1: %2").arg(file.path, error));
        file.lines = splitLines(text);
        files.append(std::move(file));
    }
    return files;
}

void EskiKaydiAktar(TDataSet &table, const OldJobFile &file) {
    table.append();
    try {
        if (file.kind == JobKind::Folder)
            for (const Mapping &m : kFolderOnly)
                setField(table, m, file.lines);
        else
            for (const Mapping &m : kFirebirdOnly)
                setField(table, m, file.lines);
        for (const Mapping &m : kBoth)
            setField(table, m, file.lines);
        table.fieldByName(kYedekAdi)->setValue(file.name);
        table.fieldByName(QStringLiteral("MSN_FILEDELETE"))
            ->setAsBoolean(oldBoolean(listValue(file.lines, QStringLiteral("MSN_FILEDELETE"))));
        table.post();
    } catch (const DataSetError &e) {
        table.cancel();
        throw JobImportError(QStringLiteral("%1: %2").arg(file.path, e.message()));
    } catch (...) {
        table.cancel();
        throw;
    }
}

JobImportResult importOldJobFiles(const QString &folder, TDataSet &folderJobs, TDataSet &firebirdJobs,
                                  const QString &folderJobFile, const QString &firebirdJobFile,
                                  const TDataSet *mssqlJobs) {
    JobImportResult result;
    // Every file is read before anything changes, so a bad file stops the import untouched.
    const QList<OldJobFile> files = readOldJobFiles(folder);
    result.listed = int(files.size());

    // The job files as they stand: records the tables could not hold stay in them as they are.
    JobTableText folderFile, firebirdFile;
    try {
        folderFile = JobTableText::readFile(folderJobFile);
        firebirdFile = JobTableText::readFile(firebirdJobFile);
    } catch (const FileError &e) {
        throw JobImportError(e.message());
    }
    // The run-folder keys already taken: by the tables and by the files (which may hold records
    // the tables left out).
    QSet<QString> taken;
    for (const TDataSet *table : {static_cast<const TDataSet *>(&folderJobs),
                                  static_cast<const TDataSet *>(&firebirdJobs), mssqlJobs}) {
        if (!table || !table->active())
            continue;
        if (const TField *f = table->findField(kYedekAdi))
            for (int row = 0; row < table->recordCount(); ++row)
                taken.insert(runFolderKey(table->storedValue(row, f->index()).toString()));
    }
    for (const JobTableText *file : {&folderFile, &firebirdFile})
        for (int i = 0; i < file->recordCount(); ++i)
            taken.insert(runFolderKey(file->record(i).value(kYedekAdi)));

    // Each converted job goes through a one-record table of its kind, so it is stored the way the
    // editors store it.
    TMemTable folderRecord, firebirdRecord;
    folderRecord.setFieldDefs(folderJobs.fieldDefs());
    firebirdRecord.setFieldDefs(firebirdJobs.fieldDefs());
    folderRecord.open();
    firebirdRecord.open();
    bool folderChanged = false, firebirdChanged = false;
    for (const OldJobFile &file : files) {
        // The editors refuse such a name, so the job could never be edited; and a line break in it
        // would not survive the job file, so the next import would take the file again.
        if (!jobNameIsSafe(file.name)) {
            result.refused << QFileInfo(file.path).fileName();
            continue;
        }
        // A job already there under this name or one that makes the same run folders (stored in
        // any of the three tables, or imported just before) stays as it is.
        const QString key = runFolderKey(file.name);
        if (taken.contains(key)) {
            result.skipped << QFileInfo(file.path).fileName();
            continue;
        }
        const bool isFolder = file.kind == JobKind::Folder;
        TMemTable &record = isFolder ? folderRecord : firebirdRecord;
        record.emptyTable();
        EskiKaydiAktar(record, file);
        (isFolder ? folderFile : firebirdFile).insert(-1, JobTableText::recordOf(record));
        taken.insert(key);
        result.imported << file.name;
        (isFolder ? folderChanged : firebirdChanged) = true;
    }

    // Both files or neither: when the second cannot be written, the first is put back.
    std::optional<QByteArray> folderBefore;
    if (folderChanged && firebirdChanged)
        folderBefore = currentBytes(folderJobFile);
    try {
        if (folderChanged) {
            folderFile.save(folderJobFile);
            result.writtenFiles << folderJobFile;
        }
    } catch (const FileError &e) {
        throw JobImportError(e.message());
    }
    try {
        if (firebirdChanged) {
            firebirdFile.save(firebirdJobFile);
            result.writtenFiles << firebirdJobFile;
        }
    } catch (const FileError &e) {
        if (folderChanged) {
            if (folderBefore)
                writeFileAtomic(folderJobFile, *folderBefore);
            else
                QFile::remove(folderJobFile);
        }
        throw JobImportError(e.message());
    }
    return result;
}

} // namespace zb::backup
