#pragma once

#include "DataSet.h"
#include "JobTableFile.h"
#include "Translator.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zb::backup {

enum class JobKind { Folder, Firebird, MSSQL };

inline const QString kFolderJobFile = QStringLiteral("FileBackup.BSD");
inline const QString kFirebirdJobFile = QStringLiteral("FBBackup.BSD");
inline const QString kMSSQLJobFile = QStringLiteral("MSSQLBackup.BSD");

// Field lists of the three job kinds, in the order of their job files.
QList<FieldDef> folderJobFields();
QList<FieldDef> firebirdJobFields();
// The Firebird job editor keeps the same fields in another order; files load alike either way.
QList<FieldDef> firebirdEditorJobFields();
QList<FieldDef> mssqlJobFields();
QList<FieldDef> jobFields(JobKind kind);
QString jobFileName(JobKind kind);

// The data folder of the job files: program folder + "Data/", created when missing.
QString KayitDizini();
QString jobFilePath(JobKind kind);

// What loading a job file met: values left out (longer than their field; the job loads and runs
// without them), records left out (a name longer than its field), values that are no value of
// their field, and names held by more than one record (only the first of them runs).
struct JobLoadReport : TableLoadReport {
    QStringList duplicateNames;
    bool clean() const { return TableLoadReport::clean() && duplicateNames.isEmpty(); }
    // The lines of a message about the file, translated through tr; empty when clean.
    QStringList messageLines(const Translator &tr) const;
};

// Loads one table from one job file with its before-post, after-post and after-scroll hooks held
// back; afterwards the after-scroll hook runs once. Other hooks stay attached (an editor's
// new-record defaults apply to each loaded record before the stored values replace them). A file
// that cannot be read, or is not a job table, throws FileError (the table is then empty).
void TabloYukle(TDataSet &table, const QString &fileName, JobLoadReport *report = nullptr);

// The distinct groups of a job table for a group filter: sorted, equal texts (case-blind) once,
// a blank group shown as the translation of "<Yok>", and with allEntry the translation of
// "Hepsi" first. The table's cursor ends after its last record.
QStringList grupListesi(TDataSet &table, bool allEntry, const Translator &tr);

// MSN_FILEDELETE of an MS SQL job is a text; one beginning with T, t, Y or y counts as true.
bool textFlagIsTrue(const QString &text);
// SILGUN read as text and converted; 1 when it is not a number.
int silGunValue(const TField &field);
int silGunValue(const QString &text);

} // namespace zb::backup
