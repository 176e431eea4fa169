#pragma once

// SQL condition fragments built from what a user typed into a filter edit. Every fragment is
// written in the Firebird dialect and begins with " AND "; the SQL-rewriting query (TZbAdQuery)
// adapts it to SQL Server. No value typed by the user reaches the statement as raw SQL: text values
// stand between quotes with their quotes doubled, whole numbers are checked to be whole numbers,
// and a starts-with value is marked so that SQL Server's LIKE takes it literally.

#include <QObject>
#include <QString>

#include <optional>

namespace zb {

namespace Filtre {
Q_NAMESPACE

// The comparison of a text filter edit.
enum TFilterType {
    ftEsit,
    ftKucuk,
    ftBuyuk,
    ftEsitDegil,
    ftKucukEsit,
    ftBuyukEsit,
    ftLike1,    // starts with
    ftNotLike1, // does not start with
    ftLike2,    // contains
    ftNotLike2, // does not contain
    ftIsNull,
    ftIsNotNull
};
Q_ENUM_NS(TFilterType)

// The comparison of a date, number or time filter edit.
enum TDateFilterType {
    dftEsit,
    dftKucuk,
    dftBuyuk,
    dftEsitDegil,
    dftKucukEsit,
    dftBuyukEsit,
    dftIsNull,
    dftIsNotNull
};
Q_ENUM_NS(TDateFilterType)

// How the values of a text filter edit are compared: as texts or as whole numbers.
enum TFieldType { FtString, ftInteger };
Q_ENUM_NS(TFieldType)

// Upper-case mode; its only effect on a fragment is the blank that follows a text value.
enum TZBFSQLUpperType { sutYok, sutVT, sutSART, sutVTSART };
Q_ENUM_NS(TZBFSQLUpperType)

// A time filter: compared as a timestamp on 30.12.1899, or as a time of day alone.
enum TFiltreDateType { dtTimeStamp, dtTime };
Q_ENUM_NS(TFiltreDateType)

} // namespace Filtre

// The marker pair of the starts-with templates: nothing under Firebird, "%" under SQL Server.
inline const QString kStartsWithMarker = QStringLiteral("#004 #004");
// Encloses a starts-with value that holds "%", "_" or "[": under SQL Server the rewrite turns those
// into literal characters of the LIKE that STARTING WITH becomes; under Firebird only the marks go.
inline const QString kLikeLiteralMarker = QStringLiteral("#005");

// A fragment, or why none could be made from the user's text.
struct FilterCodeResult {
    QString code;       // the fragment ("" when there is no condition)
    QString error;      // not empty when the text holds a value that cannot be used; code is then ""
    QString errorValue; // the value the error is about; error holds "%1" where it belongs

    // The message with the value in it; translate the error text first where it is shown.
    QString message() const { return QString(error).arg(errorValue); }
};

// The messages of the builder, in the program's language; shown through the translation.
inline const QString kTamSayiDegil = QStringLiteral("Tam sayı olmayan filtre değeri: \"%1\"");
inline const QString kSayiDegil = QStringLiteral("Sayı olmayan filtre değeri: \"%1\"");

// The two template tables, indexed by the ordinal of TFilterType.
const QString &StringTemplate(Filtre::TFilterType filterType);
const QString &NumberTemplate(Filtre::TFilterType filterType);

// " AND " for the negative comparisons (every value must differ), " OR " for the others.
QString GetValueJoiner(Filtre::TFilterType filterType);

// The string template of the filter type filled for one value in a single pass: "v1" is the
// field, "v2" the value with its single quotes doubled, "v3" nothing and "v4" one blank for the
// upper-case modes sutSART and sutVTSART. A value that itself holds "v1" ... "v4" stays as it is.
QString ApplyStringTemplate(const QString &Field, const QString &Value, Filtre::TFilterType FilterType,
                            Filtre::TZBFSQLUpperType UpperType);

// The condition of one value. A whole-number comparison needs a whole number (blanks around it
// allowed); otherwise the result is empty with the reason in error.
FilterCodeResult BuildValueCondition(const QString &Field, const QString &Value, Filtre::TFieldType FieldType,
                                     Filtre::TFilterType FilterType, Filtre::TZBFSQLUpperType UpperType);

// The fragment of a text filter edit: the text split at Separator into values (blank ones
// dropped), one condition per value, joined by GetValueJoiner and bracketed when there are
// several. IS NULL and IS NOT NULL need no value. When a value cannot be used the whole text gives
// no fragment: a filter that silently left out one of the user's values would select other rows
// than asked for.
FilterCodeResult BuildFilterCode(const QString &Field, const QString &Value, QChar Separator,
                                 const QString &Collate, Filtre::TFieldType FieldType,
                                 Filtre::TFilterType FilterType, Filtre::TZBFSQLUpperType UpperType);

// A hand-written condition: "%v" (any letter case) becomes the text, "%c" " COLLATE " + Collate,
// in one pass, after one leading blank. Where "%v" stands inside a quoted literal the text's quotes
// are doubled; where it stands outside one, the text must be a number, else there is no fragment.
FilterCodeResult ApplySQLCode(const QString &SQLCode, const QString &Text, const QString &Collate);

// The operator of a comparison (ordinals 0 to 5), "" for the others.
QString FilterOperator(int ordinal);

// 5 March 2011 as "5.Mar.2011" (English month abbreviations whatever the locale).
QString FormatFilterDate(double date);
// A time of day as "9.5.0" (DatabaseType 0) or "9:5:0" (1); "" for the value 1.0 (no time).
QString FormatFilterTime(double time, int DatabaseType);
// The shortest general decimal text of a number with "." as separator (1.25, 5.78703703703704E-5).
QString FloatToSQLText(double value);
// The day-only form of a date field: Firebird (0) or SQL Server (1); other values leave it as it is.
QString DayFormOfField(const QString &Field, int DatabaseType);

// The fragments of the date, number and time filter edits, from their values.
// date: 0 or less means no date; time: 1.0 (or no linked time edit) means no time.
QString DateFilterCode(const QString &Field, Filtre::TDateFilterType FilterType, double date,
                       std::optional<double> linkedTime, int DatabaseType);
// value: nullopt (an empty edit) and 0 mean no condition, so a comparison with 0 cannot be asked
// for; IS NULL and IS NOT NULL need no value.
QString CalcFilterCode(const QString &Field, Filtre::TDateFilterType FilterType, std::optional<double> value);
// hasLinkedDate: the date edit carries the time, so the time edit gives nothing of its own.
QString TimeFilterCode(const QString &Field, Filtre::TDateFilterType FilterType, double time,
                       Filtre::TFiltreDateType FieldType, bool hasLinkedDate, int DatabaseType);

} // namespace zb
