#pragma once

// The grid's exports of a data set, without any widget: a tab-separated text file (plain, or every
// cell encrypted under a password), an HTML table and a workbook (".xlsx"). Each walks every record
// from the first, writes the given columns in their order, and reports each record to a progress
// callback. Files are written whole and replaced atomically; errors are thrown as FileError.

#include "DataSet.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zb {

struct ExportColumn {
    QString title;
    QString fieldName;
    Qt::Alignment alignment = Qt::AlignLeft;
};

using ExportProgress = std::function<void()>;

// The word an encrypted export carries in its header (encrypted) and its marker.
inline const QString kExportCheckWord = QStringLiteral("ZEMBRAKO");
inline const QString kExportEncryptedMarker = QStringLiteral("SAWED!!125");

// A cell of the tab-separated file: every CR LF, CR, LF and TAB becomes one blank and every
// double-quote character goes, so a value never breaks its row or shifts its columns.
QString tabExportCell(const QString &text);
// The header line: titles joined by TAB; with a password (not blank after trimming), then TAB, the
// encrypted check word, TAB and the marker.
QString tabExportHeader(const QStringList &titles, const QString &password);
// A record line: the cells joined by TAB, each encrypted under the password when one is given.
QString tabExportRecord(const QStringList &cells, const QString &password);

// Text for an HTML cell: "&", "<" and ">" escaped, then every blank written as "&nbsp".
QString htmlExportText(const QString &text);
// The fixed lines of the HTML file around the rows; the head declares the page's character set
// ("windows-1254" or "utf-8", as the file's bytes are written).
QStringList htmlExportHead(const QString &charset = QStringLiteral("windows-1254"));
QString htmlExportHeaderRow(const QStringList &titles);
QString htmlExportRecordRow(const QStringList &cells, const QList<Qt::Alignment> &alignments);
QString htmlExportTail();

// The workbook number format of a numeric column from its display format: the decimals after the
// first "." (up to 10 characters, cut at a ";") as "0.<decimals>"; "" (general) when the display
// format gives none.
QString workbookNumberFormat(const QString &displayFormat);

// The serial number a spreadsheet program reads as the date-time value (days since 30.12.1899, the
// time of day as the fraction). Spreadsheets count 1900 as a leap year: serial 1 is 01.01.1900, 59
// is 28.02.1900, 60 the day 29.02.1900 that never was, 61 is 01.03.1900; so dates before
// 01.03.1900 are one less than the value, later ones equal it. Nothing for a value before
// 01.01.1900, which no serial shows.
std::optional<double> workbookDateSerial(double value);

// The first of base + n + extension (n = 1, 2, ...) that is free: not there or an earlier file
// (written over), and without an office program's lock file beside it. Throws FileError after
// maxTries numbers.
QString freeNumberedExportFile(const QString &base, const QString &extension, int maxTries = 999);
// True when an office program holds a lock file for path ("~$name", ".~lock.name#").
bool exportFileLocked(const QString &path);

// Walks every record of the data set from the first with its scroll hook taken off and its
// controls disabled; puts both back (and runs the scroll hook once) also when perRecord throws.
void walkRecords(TDataSet &dataSet, const std::function<void()> &perRecord);

// DosyaAdi + n + ".txt": the header and one line per record, in the Turkish ANSI code page (UTF-8
// with a byte-order mark when a character does not fit), CR LF. Returns the file written.
QString exportTabText(TDataSet &dataSet, const QList<ExportColumn> &columns, const QString &DosyaAdi,
                      const QString &password, const ExportProgress &progress = {});
// DosyaAdi + ".html", in the Turkish ANSI code page (UTF-8 with a byte-order mark when a character
// does not fit), its character set declared in the head. Returns the file written.
QString exportHtml(TDataSet &dataSet, const QList<ExportColumn> &columns, const QString &DosyaAdi,
                   const ExportProgress &progress = {});
// DosyaAdi + "0.xlsx": row 1 the titles (bold, centred), then one row per record with the fields'
// values (every non-null number, dates as dates; a date before 01.01.1900, which a workbook cannot
// hold as a date, as its text "dd.mm.yyyy" or "dd.mm.yyyy hh:mm:ss"; a text longer than a cell
// holds, 32,767 characters, cut there); numeric columns get their number format, and every column
// a width that fits its texts. The file gets the rights the text exports get: a replaced file keeps
// its own, a new one those of a new file of the user. Returns the file written.
QString exportWorkbook(TDataSet &dataSet, const QList<ExportColumn> &columns, const QString &DosyaAdi,
                       const ExportProgress &progress = {});

} // namespace zb
