#pragma once

#include "DataSet.h"

#include <QString>

namespace zb {

// A table stored as an INI-form text: one section "RecNo<n>" per record, one key per field in field
// order, values as FieldToIniText gives them, CR LF, an empty line after each section, the
// Turkish code page (UTF-8 with a byte-order mark when a value does not fit it).

QString FieldToIniText(const TField &field);
// The whole file text of a data set (the cursor ends where it was).
QString dataSetToIniText(TDataSet &dataSet);

// Writes the table atomically: a failed write leaves the previous file whole. Throws FileError.
void saveDataSetToFile(TDataSet &dataSet, const QString &fileName);
// Opens the data set, empties it, and appends one record per section of the file (keys matched to
// fields by name, case-blind; unknown keys, empty values and values that do not fit are skipped).
// A missing file leaves the table empty. A file that exists but cannot be read throws FileError,
// and an error raised while posting a record (a before-post check) reaches the caller.
void loadDataSetFromFile(TDataSet &dataSet, const QString &fileName);
void loadDataSetFromText(TDataSet &dataSet, const QString &text);

} // namespace zb
