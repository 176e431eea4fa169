/*
 * Keeps an in-memory table of QVariant rows with typed fields, a cursor and an edit buffer, and
 * converts values of any common type into what each field type stores. A TField reads through its
 * owning TDataSet: from the edit buffer while editing, otherwise from the current row. Writes go
 * only into the buffer and need Edit or Insert state. edit, append and insert fill the buffer,
 * post copies it into the rows and cancel drops it; every cursor move first posts or cancels a
 * pending edit through checkBrowseMode. With cached updates each row records its change status and
 * original values, and deleted rows are kept so that cancelUpdates can restore them, while layout
 * and current-record signals are held back as long as controls are disabled.
 */
#include "DataSet.h"

#include "CaseFold.h"
#include "FloatText.h"
#include "ZbDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace zb {
namespace {

// These are the display forms written by textOfValue; parseDateTimeText reads the looser d.M.yyyy,
// so a day or month typed without a leading zero is accepted but shown with two digits.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

// Day counts of 01.01.0001 and 31.12.9999, the range the date-time values can show.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;

// Every error of the dataset leaves through this throw, so a caller needs to catch DataSetError
// alone, as both locate overloads do.
[[noreturn]] void fail(const QString &message) {
    throw DataSetError(message);
}

// What a QVariant carries, as far as the conversions into a field care.
enum class Kind { Null, Bool, Integral, Floating, Text, Bytes, Date, Time, DateTime, Other };

// An invalid or null variant and an invalid date, time or date-time all count as Null, which
// convertFor stores as an empty QVariant.
Kind kindOf(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return Kind::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Kind::Integral;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Floating;
    case QMetaType::QString:
    case QMetaType::QChar:
        return Kind::Text;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    case QMetaType::QDate:
        return value.toDate().isValid() ? Kind::Date : Kind::Null;
    case QMetaType::QTime:
        return value.toTime().isValid() ? Kind::Time : Kind::Null;
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? Kind::DateTime : Kind::Null;
    default:
        return Kind::Other;
    }
}

QString quoted(const QString &text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The message quotes both the rejected text and the field, e.g. 'abc' is not a valid integer value
// for field 'Qty'.
[[noreturn]] void failValue(const TField &field, const QString &text, const char *what) {
    fail(QStringLiteral("%1 is not a valid %2 value for field %3")
             .arg(quoted(text), QLatin1String(what), quoted(field.fieldName())));
}

// A number typed with "." or "," as decimal separator (but not both: no thousands separators).
std::optional<double> parseNumber(const QString &text) {
    // A text holding both separators, such as 1.234,5, is refused rather than guessing which one
    // groups thousands; otherwise 3,5 becomes 3.5 before textToFloat reads it.
    if (text.contains(u'.') && text.contains(u','))
        return std::nullopt;
    QString t = text;
    t.replace(u',', u'.');
    return textToFloat(t);
}

std::optional<int> parseInteger(const QString &text) {
    bool ok = false;
    // toInt in base 10 fails on overflow and on any non-digit left after trimming, so both "12abc"
    // and "99999999999" give nullopt.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<qint64> parseLargeInt(const QString &text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// The range of values an integer field of the type holds.
std::pair<qint64, qint64> integerRange(FieldType type) {
    // Integer falls to the default case, as does any other type passed here; LargeInt's bounds are
    // the full qint64 range.
    switch (type) {
    case FieldType::SmallInt:
        return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    case FieldType::LargeInt:
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    default:
        return {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    }
}

// What an integer field stores: int for SmallInt and Integer, qint64 for LargeInt.
QVariant integerVariant(FieldType type, qint64 value) {
    // Callers have already range-checked the value, so the cast to int cannot cut it.
    if (type == FieldType::LargeInt)
        return QVariant::fromValue<qint64>(value);
    return int(value);
}

// Only whole words count, case-blind over A-Z and after trimming: true, t, 1, false, f, 0. Texts
// such as "yes" or "2" give nullopt.
std::optional<bool> parseBoolean(const QString &text) {
    const QString t = text.trimmed();
    for (const char *yes : {"True", "T", "1"})
        if (equalsAZ(t, QLatin1String(yes)))
            return true;
    for (const char *no : {"False", "F", "0"})
        if (equalsAZ(t, QLatin1String(no)))
            return false;
    return std::nullopt;
}

QTime parseTime(const QString &text) {
    // The formats are tried in order, so a time carrying milliseconds only passes the third one.
    for (const char *format : {"H:m:s", "H:m", "H:m:s.z"}) {
        const QTime time = QTime::fromString(text, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return {};
}

// The display forms of Date, Time and DateTime values, or a plain day count. The parts are read
// separately so that no time zone can turn a local time into an invalid one.
std::optional<double> parseDateTimeText(const QString &text) {
    // A plain number is tried first, so "45000" is read as a day count rather than as a date.
    const QString t = text.trimmed();
    if (auto number = parseNumber(t))
        return number;
    // Two parts are a date and a time; one part with a colon is a time alone, otherwise a date
    // alone; three or more parts fail.
    const QStringList parts = t.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() == 2) {
        const QDate date = QDate::fromString(parts[0], QStringLiteral("d.M.yyyy"));
        const QTime time = parseTime(parts[1]);
        if (date.isValid() && time.isValid())
            return dateTimeToValue(date, time);
    } else if (parts.size() == 1) {
        if (parts[0].contains(u':')) {
            const QTime time = parseTime(parts[0]);
            if (time.isValid())
                return timeToValue(time);
        } else {
            const QDate date = QDate::fromString(parts[0], QStringLiteral("d.M.yyyy"));
            if (date.isValid())
                return dateToValue(date);
        }
    }
    return std::nullopt;
}

// Keeps of a day count what the field type holds: the whole days, the time of day, or both
// (rounded to the millisecond, as the values are stored).
double normalizeDateValue(const TField &field, double value) {
    // The whole-day part is checked against the 0001 to 9999 range before any conversion, so NaN,
    // infinity or 1e9 fail with the date and time message.
    if (!std::isfinite(value) || std::trunc(value) < kFirstDay || std::trunc(value) > kLastDay)
        failValue(field, floatToText(value), "date and time");
    const QDate date = valueToDate(value);
    const QTime time = valueToTime(value);
    // Date keeps only the date part and Time only the time of day, while DateTime and TimeStamp
    // keep both.
    switch (field.dataType()) {
    case FieldType::Date:
        return dateToValue(date);
    case FieldType::Time:
        return timeToValue(time);
    default:
        return dateTimeToValue(date, time);
    }
}

// Rounds half to even, as the original platform converts a floating value to an integer; fails
// outside the field type's range.
qint64 checkedIntegerOf(const TField &field, double value) {
    const auto [low, high] = integerRange(field.dataType());
    // nearbyint follows the current rounding mode, which by default is half to even: 2.5 gives 2
    // and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // 2^63 itself is not representable as qint64: compare against the doubles on either side.
    if (!std::isfinite(rounded) || rounded < double(low) || rounded >= -double(low) || rounded > double(high))
        failValue(field, floatToText(value), "integer");
    // This point is reached only inside the range, so the cast is defined; for SmallInt 40000.0
    // fails, since the bound -low is 32768.
    return qint64(rounded);
}

// It rounds like checkedIntegerOf but checks against int's range; asInteger uses it for float and
// date fields.
int checkedInteger(const TField &field, double value) {
    // Rounds half to even, as the original platform converts a floating value to an integer.
    const double rounded = std::nearbyint(value);
    if (!std::isfinite(rounded) || rounded < double(std::numeric_limits<int>::min()) ||
        rounded > double(std::numeric_limits<int>::max()))
        failValue(field, floatToText(value), "integer");
    return int(rounded);
}

// Only date kinds arrive here, so the default branch handles DateTime.
double dateKindValue(Kind kind, const QVariant &value) {
    switch (kind) {
    case Kind::Date:
        return dateToValue(value.toDate());
    case Kind::Time:
        return timeToValue(value.toTime());
    default: {
        const QDateTime dt = value.toDateTime();
        return dateTimeToValue(dt.date(), dt.time());
    }
    }
}

QString textOfValue(FieldType type, const QVariant &value);

// Converts a value given by a caller into what the field stores, or throws DataSetError.
QVariant convertFor(const TField &field, const QVariant &value) {
    const Kind kind = kindOf(value);
    if (kind == Kind::Null)
        return {};
    // Types outside the listed kinds, such as lists, maps or custom types, are refused before any
    // field-specific rule is applied.
    if (kind == Kind::Other)
        fail(QStringLiteral("A value of type %1 cannot be stored in field %2")
                 .arg(QLatin1String(value.typeName()), quoted(field.fieldName())));
    const bool isDateKind = kind == Kind::Date || kind == Kind::Time || kind == Kind::DateTime;
    // Bytes can go only into Blob and text fields; anything else fails here with the type message
    // rather than a value message.
    if (kind == Kind::Bytes && field.dataType() != FieldType::Blob && !isTextType(field.dataType()))
        fail(QStringLiteral("A value of type %1 cannot be stored in field %2")
                 .arg(QLatin1String(value.typeName()), quoted(field.fieldName())));
    const QString text = kind == Kind::Text ? value.toString() : QString();
    if (kind == Kind::Text && text.isEmpty())
        return {}; // an empty text is NULL for every type

    // Each case returns or throws for the kinds it accepts and breaks for the rest, which end at
    // the type error after the switch.
    switch (field.dataType()) {
    case FieldType::Boolean:
        if (kind == Kind::Bool)
            return value.toBool();
        if (kind == Kind::Integral)
            return value.toLongLong() != 0;
        if (kind == Kind::Floating)
            return value.toDouble() != 0.0;
        if (kind == Kind::Text) {
            if (auto b = parseBoolean(text))
                return *b;
            failValue(field, text, "boolean");
        }
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        const FieldType type = field.dataType();
        const auto [low, high] = integerRange(type);
        if (kind == Kind::Bool)
            return integerVariant(type, value.toBool() ? 1 : 0);
        if (kind == Kind::Integral) {
            const int id = value.typeId();
            // Unsigned values are compared only against high, because toLongLong would turn a
            // large unsigned value negative; a quint64 maximum put into LargeInt therefore fails.
            const bool isUnsigned = id == QMetaType::UInt || id == QMetaType::ULong ||
                                    id == QMetaType::ULongLong || id == QMetaType::UShort ||
                                    id == QMetaType::UChar;
            if (isUnsigned ? value.toULongLong() > qulonglong(high)
                           : (value.toLongLong() < low || value.toLongLong() > high))
                failValue(field, value.toString(), "integer");
            return integerVariant(type, value.toLongLong());
        }
        if (kind == Kind::Floating)
            return integerVariant(type, checkedIntegerOf(field, value.toDouble()));
        if (kind == Kind::Text) {
            // The text is read as qint64 and then checked against the field's range, so "70000"
            // fails for SmallInt even though it parses.
            const auto i = parseLargeInt(text);
            if (i && *i >= low && *i <= high)
                return integerVariant(type, *i);
            failValue(field, text, "integer");
        }
        break;
    }
    case FieldType::Float:
    case FieldType::Currency:
        if (kind == Kind::Bool)
            return value.toBool() ? 1.0 : 0.0;
        if (kind == Kind::Integral || kind == Kind::Floating)
            return value.toDouble();
        // Date kinds become their day count, which lets a date be stored in a Float field.
        if (isDateKind)
            return dateKindValue(kind, value);
        if (kind == Kind::Text) {
            if (auto d = parseNumber(text))
                return *d;
            failValue(field, text, "floating point");
        }
        break;
    case FieldType::Blob:
        if (kind == Kind::Bytes)
            return value.toByteArray().isEmpty() ? QVariant() : value;
        // Text goes into a Blob as its UTF-8 bytes.
        if (kind == Kind::Text)
            return text.toUtf8();
        break;
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo: {
        QString s;
        if (kind == Kind::Bytes)
            s = QString::fromUtf8(value.toByteArray());
        else if (kind == Kind::Text)
            s = text;
        else if (kind == Kind::Bool)
            s = textOfValue(FieldType::Boolean, value.toBool());
        else if (kind == Kind::Integral)
            s = value.toString();
        else if (kind == Kind::Floating)
            s = floatToText(value.toDouble());
        else if (kind == Kind::Date)
            s = textOfValue(FieldType::Date, dateKindValue(kind, value));
        else if (kind == Kind::Time)
            s = textOfValue(FieldType::Time, dateKindValue(kind, value));
        else
            s = textOfValue(FieldType::DateTime, dateKindValue(kind, value));
        if (s.isEmpty())
            return {};
        // A size of 0 means no limit, and Memo is never limited. Length is counted in UTF-16
        // units, so a size of 5 rejects a 6-unit text.
        if (field.dataType() != FieldType::Memo && field.size() > 0 && s.size() > field.size())
            fail(QStringLiteral("The text is too long for field %1: %2 characters, at most %3")
                     .arg(quoted(field.fieldName()))
                     .arg(s.size())
                     .arg(field.size()));
        return s;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        // Numbers are taken as day counts and checked like any other date value.
        if (kind == Kind::Integral || kind == Kind::Floating)
            return normalizeDateValue(field, value.toDouble());
        if (isDateKind)
            return normalizeDateValue(field, dateKindValue(kind, value));
        if (kind == Kind::Text) {
            if (auto d = parseDateTimeText(text))
                return normalizeDateValue(field, *d);
            failValue(field, text, "date and time");
        }
        break;
    }
    fail(QStringLiteral("A value of type %1 cannot be stored in field %2")
             .arg(QLatin1String(value.typeName()), quoted(field.fieldName())));
}

// An invalid value, i.e. NULL, gives an empty string. Floats use floatToText with a dot, which
// formattedValue turns into a comma.
QString textOfValue(FieldType type, const QVariant &value) {
    if (!value.isValid())
        return {};
    switch (type) {
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        return QString::number(value.toLongLong());
    case FieldType::Float:
    case FieldType::Currency:
        return floatToText(value.toDouble());
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
        return value.toString();
    case FieldType::Blob:
        return QString::fromUtf8(value.toByteArray());
    case FieldType::Date:
        return valueToDate(value.toDouble()).toString(kDateFormat);
    case FieldType::Time:
        return valueToTime(value.toDouble()).toString(kTimeFormat);
    case FieldType::DateTime:
    case FieldType::TimeStamp: {
        const double v = value.toDouble();
        const QTime time = valueToTime(v);
        // Milliseconds play no part in the midnight test and are never shown.
        QString text = valueToDate(v).toString(kDateFormat);
        // A midnight time is left out, as the platform's general date-time format does.
        if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
            text += QLatin1Char(' ') + time.toString(kTimeFormat);
        return text;
    }
    }
    return {};
}

} // namespace

bool isDateTimeType(FieldType type) {
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime ||
           type == FieldType::TimeStamp;
}

bool isIntegerType(FieldType type) {
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::LargeInt;
}

bool isTextType(FieldType type) {
    return type == FieldType::String || type == FieldType::WideString || type == FieldType::Memo;
}

bool isFloatType(FieldType type) {
    return type == FieldType::Float || type == FieldType::Currency;
}

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(TDataSet *owner, int index, FieldDef def)
    : m_owner(owner), m_index(index), m_def(std::move(def)) {}

// It exposes the file-local conversion through the class.
QString TField::textOf(FieldType type, const QVariant &value) {
    return textOfValue(type, value);
}

// Only an invalid variant counts as NULL; convertFor turns null inputs and empty texts into one.
bool TField::isNull() const {
    return !value().isValid();
}

QVariant TField::value() const {
    return m_owner->rawValue(m_index);
}

// It writes an already converted value and checks only read-only here; setRawValue still demands
// Edit or Insert state.
void TField::store(const QVariant &converted) {
    if (m_readOnly)
        fail(QStringLiteral("Field %1 cannot be modified").arg(quoted(fieldName())));
    m_owner->setRawValue(m_index, converted);
}

void TField::setValue(const QVariant &value) {
    // State and read-only errors come before conversion errors, so a caller learns the real cause.
    m_owner->requireActive();
    if (m_readOnly)
        fail(QStringLiteral("Field %1 cannot be modified").arg(quoted(fieldName())));
    if (!m_owner->isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    // A failed conversion throws before store, so the buffer and the modified flag stay unchanged.
    store(convertFor(*this, value));
}

void TField::clear() {
    setValue(QVariant());
}

QString TField::asString() const {
    return textOfValue(m_def.type, value());
}

void TField::setAsString(const QString &text) {
    // An empty text becomes NULL here, the same as in convertFor.
    setValue(text.isEmpty() ? QVariant() : QVariant(text));
}

int TField::asInteger() const {
    const QVariant v = value();
    if (!v.isValid())
        return 0;
    // LargeInt is narrowed only when it fits int, and a text must parse as a base-10 int. Float,
    // Currency and date fields round half to even through checkedInteger, so 2.5 reads as 2.
    switch (m_def.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return v.toInt();
    case FieldType::LargeInt:
        if (v.toLongLong() < std::numeric_limits<int>::min() ||
            v.toLongLong() > std::numeric_limits<int>::max())
            failValue(*this, v.toString(), "integer");
        return int(v.toLongLong());
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case FieldType::Blob:
        // fail never returns, so no case of this switch falls through into the next.
        fail(QStringLiteral("Field %1 cannot be read as a number").arg(quoted(fieldName())));
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo: {
        if (auto i = parseInteger(v.toString()))
            return *i;
        failValue(*this, v.toString(), "integer");
    }
    default:
        return checkedInteger(*this, v.toDouble());
    }
}

void TField::setAsInteger(int value) {
    setValue(QVariant(value));
}

bool TField::asBoolean() const {
    const QVariant v = value();
    if (!v.isValid())
        return false;
    switch (m_def.type) {
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::Blob:
        return false;
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo: {
        // A text counts as true when it begins with T or Y, in either case.
        const QString s = v.toString();
        // Only the first character counts: "yes" and "True" are true, while "no" and "1" are
        // false.
        return !s.isEmpty() && QStringLiteral("TtYy").contains(s.front());
    }
    default:
        // Numbers and day counts are true when they are not zero.
        return v.toDouble() != 0.0;
    }
}

void TField::setAsBoolean(bool value) {
    setValue(QVariant(value));
}

double TField::asFloat() const {
    const QVariant v = value();
    if (!v.isValid())
        return 0.0;
    switch (m_def.type) {
    case FieldType::Boolean:
        return v.toBool() ? 1.0 : 0.0;
    case FieldType::Blob:
        fail(QStringLiteral("Field %1 cannot be read as a number").arg(quoted(fieldName())));
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo: {
        if (auto d = parseNumber(v.toString()))
            return *d;
        failValue(*this, v.toString(), "floating point");
    }
    default:
        // Numeric and date fields give the stored value as a double.
        return v.toDouble();
    }
}

void TField::setAsFloat(double value) {
    setValue(QVariant(value));
}

// NULL reads as 0.0, the same as a stored day count of zero.
double TField::asDateTime() const {
    const QVariant v = value();
    if (!v.isValid())
        return 0.0;
    switch (m_def.type) {
    case FieldType::Boolean:
    case FieldType::Blob:
        fail(QStringLiteral("Field %1 cannot be read as a date-time value").arg(quoted(fieldName())));
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo: {
        if (auto d = parseDateTimeText(v.toString()))
            return *d;
        failValue(*this, v.toString(), "date and time");
    }
    default:
        return v.toDouble();
    }
}

void TField::setAsDateTime(double value) {
    // A text field gets the DateTime display text rather than the number: a value with a time
    // shows date and time, and midnight shows the date alone.
    if (isTextType(m_def.type)) {
        // Shown as the date-time text, like any other date-time value put into a text.
        m_owner->requireActive();
        QVariant normalized;
        // The range check and millisecond rounding repeat normalizeDateValue, since a text field
        // would otherwise take the number's text.
        if (std::isfinite(value) && std::trunc(value) >= kFirstDay && std::trunc(value) <= kLastDay)
            normalized = dateTimeToValue(valueToDate(value), valueToTime(value));
        else
            failValue(*this, floatToText(value), "date and time");
        setValue(textOfValue(FieldType::DateTime, normalized));
        return;
    }
    setValue(QVariant(value));
}

qint64 TField::asLargeInt() const {
    const QVariant v = value();
    if (!v.isValid())
        return 0;
    switch (m_def.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        return v.toLongLong();
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case FieldType::Blob:
        fail(QStringLiteral("Field %1 cannot be read as a number").arg(quoted(fieldName())));
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo: {
        if (auto i = parseLargeInt(v.toString()))
            return *i;
        failValue(*this, v.toString(), "integer");
    }
    default: {
        const double rounded = std::nearbyint(v.toDouble());
        // The bounds are ±2^63 as doubles, so 2^63 itself, which qint64 cannot hold, fails.
        if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
            failValue(*this, floatToText(v.toDouble()), "integer");
        return qint64(rounded);
    }
    }
}

void TField::setAsLargeInt(qint64 value) {
    setValue(QVariant::fromValue<qint64>(value));
}

QByteArray TField::asBytes() const {
    const QVariant v = value();
    if (!v.isValid())
        return {};
    if (m_def.type == FieldType::Blob)
        return v.toByteArray();
    // Any field other than a Blob gives the UTF-8 of its display text.
    return asString().toUtf8();
}

void TField::setAsBytes(const QByteArray &bytes) {
    setValue(QVariant(bytes));
}

// It takes the part of origin after its last dot, so "T.Name" gives "Name"; an empty part falls
// back to the field name.
QString TField::originColumn() const {
    const QString &o = m_def.origin;
    const qsizetype dot = o.lastIndexOf(u'.');
    const QString column = (dot < 0 ? o : o.mid(dot + 1)).trimmed();
    return column.isEmpty() ? fieldName() : column;
}

// A closed dataset gives NULL; otherwise oldRawValue returns the value from before the row's first
// cached edit.
QVariant TField::oldValue() const {
    if (!m_owner->active())
        return {};
    return m_owner->oldRawValue(m_index);
}

// A negative width means unset, and then the type's default applies; an unsized string gets 20.
int TField::displayWidth() const {
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_def.type) {
    case FieldType::String:
    case FieldType::WideString:
        return m_def.size > 0 ? m_def.size : 20;
    case FieldType::Boolean:
        return 5;
    case FieldType::SmallInt:
        return 6;
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::Memo:
    case FieldType::Blob:
        return 10;
    case FieldType::LargeInt:
        return 15;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return 18;
    }
    return 10;
}

// A number shown by a pattern of the original platform: the digits after "." are the decimals
// (a "0" always shown, a "#" only when not zero), a "," anywhere groups the thousands; the
// separators the user sees are the Turkish ones (decimal comma, thousands dot). Text outside the
// digits (a currency sign, a unit) is kept before or after the number.
QString formatNumber(double value, const QString &format) {
    // Only the part before the first ';' is used, so any further sections of the pattern are
    // ignored.
    const QString pattern = format.section(u';', 0, 0);
    // first and last bracket the digit pattern: in "#,##0.00 kg" they span "#,##0.00", which
    // leaves " kg" as the suffix.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (QStringLiteral("#0.,").contains(pattern[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return pattern;
    const QString digits = pattern.mid(first, last - first + 1);
    const bool grouped = digits.contains(u',');
    const qsizetype point = digits.indexOf(u'.');
    const QString decimals = point < 0 ? QString() : digits.mid(point + 1);
    const int fixed = int(decimals.count(u'0'));
    const int optional = int(decimals.count(u'#'));
    // The number is rounded to all places, fixed and optional, and trailing optional zeros are
    // then dropped: 1234.5 with "0.0#" gives 1234.50, trimmed to 1234.5.
    QString number = QString::number(std::fabs(value), 'f', fixed + optional);
    if (optional > 0) {
        // Trailing zeros of the optional places go.
        qsizetype keep = number.size();
        const qsizetype dot = number.indexOf(u'.');
        while (keep > dot + 1 + fixed && number[keep - 1] == u'0')
            --keep;
        number.truncate(keep);
        if (number.endsWith(u'.'))
            number.chop(1);
    }
    QString integral = number.section(u'.', 0, 0);
    const QString fraction = number.contains(u'.') ? number.section(u'.', 1) : QString();
    // minIntegral counts the '0's before the point. With none, a zero integral part is dropped
    // before a fraction, so 0.5 with "#.##" shows ",5".
    const int minIntegral = int(digits.left(point < 0 ? digits.size() : point).count(u'0'));
    while (integral.size() < minIntegral)
        integral.prepend(u'0');
    if (minIntegral == 0 && integral == u"0" && !fraction.isEmpty())
        integral.clear();
    if (grouped)
        for (qsizetype i = integral.size() - 3; i > 0; i -= 3)
            integral.insert(i, u'.');
    QString text = integral;
    if (!fraction.isEmpty())
        text += u',' + fraction;
    // A sign is added only when a non-zero digit is shown, so -0.004 with "0.00" gives 0,00, not
    // -0,00.
    const bool negative = value < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return pattern.left(first) + (negative ? QStringLiteral("-") : QString()) + text + pattern.mid(last + 1);
}

namespace {

// A date pattern of the original platform in Qt's terms: "mm" after an hour is the minute ("nn"
// is always the minute), "m" otherwise the month; "hh" is the 24-hour hour.
QString qtDateFormat(const QString &format) {
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        // A run of one letter, case-blind, is handled as one piece: "dd.mm.yyyy hh:nn" becomes
        // "dd.MM.yyyy HH:mm".
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c)
            ++run;
        const QString piece = format.mid(i, run);
        if (c == u'd' || c == u'y') {
            out += piece.toLower();
        } else if (c == u'm') {
            out += afterHour ? QString(run, u'm') : QString(run, u'M');
            // The minute clears afterHour, so a later m-run is read as a month again.
            afterHour = false;
        } else if (c == u'n') {
            out += QString(run, u'm');
        } else if (c == u'h') {
            out += QString(run, u'H');
            afterHour = true;
        } else if (c == u's') {
            out += QString(run, u's');
        } else if (c == u'z') {
            out += QString(run, u'z');
        } else if (c.isLetter()) {
            // Other letters are quoted so that Qt prints them literally instead of reading them as
            // pattern letters.
            out += u'\'' + piece + u'\'';
        } else {
            out += piece;
        }
        i += run;
    }
    return out;
}

} // namespace

QString TField::formatted(const QString &format) const {
    return formattedValue(value(), format);
}

QString TField::displayTextOf(const QVariant &value) const {
    return formattedValue(value, m_displayFormat);
}

// With no format, floats show their text with a comma for the point and other types their plain
// text. Integer and float fields go through formatNumber, date fields through the converted Qt
// pattern, and other types ignore the format.
QString TField::formattedValue(const QVariant &v, const QString &format) const {
    if (!v.isValid())
        return {};
    if (format.isEmpty()) {
        if (isFloatType(m_def.type))
            return floatToText(v.toDouble()).replace(u'.', u',');
        return textOf(m_def.type, v);
    }
    if (isFloatType(m_def.type) || isIntegerType(m_def.type))
        return formatNumber(v.toDouble(), format);
    if (isDateTimeType(m_def.type)) {
        const double d = v.toDouble();
        return QDateTime(valueToDate(d), valueToTime(d)).toString(qtDateFormat(format));
    }
    return textOf(m_def.type, v);
}

QString TField::displayText() const {
    return formatted(m_displayFormat);
}

QString TField::editText() const {
    return formatted(m_editFormat);
}

// ---------------------------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet(QObject *parent) : QObject(parent) {}

TDataSet::~TDataSet() = default;

// Fields can be added only while closed. A name equal to an existing one over A-Z, such as "ID"
// and "id", is a duplicate. A field's index is its position, which is how rows address it.
void TDataSet::addField(const QString &name, FieldType type, int size) {
    if (active())
        fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (name.trimmed().isEmpty())
        fail(QStringLiteral("A field needs a name"));
    if (findField(name))
        fail(QStringLiteral("Duplicate field name %1").arg(quoted(name)));
    if (size < 0)
        fail(QStringLiteral("Invalid size %1 for field %2").arg(size).arg(quoted(name)));
    m_fields.push_back(std::make_unique<TField>(this, fieldCount(), FieldDef{name, type, size}));
}

void TDataSet::setFieldDefs(const QList<FieldDef> &defs) {
    if (active())
        fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    // The old fields are kept aside and put back if any definition fails, so the list is replaced
    // whole or not at all.
    std::vector<std::unique_ptr<TField>> old;
    old.swap(m_fields);
    try {
        for (const FieldDef &def : defs) {
            addField(def.name, def.type, def.size);
            // addField takes no origin, so it is set on the field just added.
            m_fields.back()->setOrigin(def.origin);
        }
    } catch (...) {
        m_fields.swap(old);
        throw;
    }
}

QList<FieldDef> TDataSet::fieldDefs() const {
    QList<FieldDef> defs;
    for (const auto &f : m_fields)
        defs.append(FieldDef{f->fieldName(), f->dataType(), f->size(), f->origin()});
    return defs;
}

TField *TDataSet::field(int index) const {
    if (index < 0 || index >= fieldCount())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    return m_fields[size_t(index)].get();
}

// A linear search returns the first name equal under equalsAZ, or nullptr when none matches.
TField *TDataSet::findField(const QString &name) const {
    for (const auto &f : m_fields)
        if (equalsAZ(f->fieldName(), name))
            return f.get();
    return nullptr;
}

TField *TDataSet::fieldByName(const QString &name) const {
    if (TField *f = findField(name))
        return f;
    fail(QStringLiteral("Field %1 not found").arg(quoted(name)));
}

// Opening keeps the rows already present, clears change tracking and puts the cursor on the first
// row; afterScroll runs only when a row exists.
void TDataSet::open() {
    if (active())
        return;
    m_state = State::Browse;
    m_buffer.clear();
    m_modified = false;
    // There is one change slot per row, and every insert and erase elsewhere keeps m_changes
    // parallel to m_rows.
    m_changes.assign(m_rows.size(), RowChange{});
    m_deleted.clear();
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notifyLayout();
    notifyCurrent();
    if (!m_rows.empty())
        runHook(afterScroll);
}

// Unlike open, close discards the rows themselves along with any change tracking.
void TDataSet::close() {
    if (!active())
        return;
    // Closing drops a pending edit without posting it.
    m_state = State::Inactive;
    m_buffer.clear();
    m_modified = false;
    m_rows.clear();
    m_changes.clear();
    m_deleted.clear();
    m_current = -1;
    m_bof = m_eof = true;
    notifyLayout();
    notifyCurrent();
}

// This works open or closed. A pending edit is cancelled, not posted, and change tracking goes
// with the rows, so cancelUpdates cannot bring them back.
void TDataSet::emptyTable() {
    if (isEditing())
        cancel();
    m_rows.clear();
    m_changes.clear();
    m_deleted.clear();
    m_current = -1;
    m_bof = m_eof = true;
    notifyLayout();
    notifyCurrent();
}

// The number is one-based. While inserting it is the slot the new record will take, so appending
// to 3 rows gives 4.
int TDataSet::recNo() const {
    if (!active())
        return 0;
    if (m_state == State::Insert)
        return m_insertAt + 1;
    return m_current + 1;
}

// A pending edit is resolved first, and an out-of-range number leaves the cursor where it is.
void TDataSet::setRecNo(int recNo) {
    requireActive();
    checkBrowseMode();
    if (recNo < 1 || recNo > recordCount())
        return;
    m_current = recNo - 1;
    m_bof = m_eof = false;
    scrolled();
}

void TDataSet::first() {
    requireActive();
    checkBrowseMode();
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    scrolled();
}

void TDataSet::last() {
    requireActive();
    checkBrowseMode();
    // On an empty set m_current becomes -1 and both flags end set.
    m_current = recordCount() - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    scrolled();
}

void TDataSet::next() {
    requireActive();
    checkBrowseMode();
    if (m_rows.empty()) {
        m_bof = m_eof = true;
    } else if (m_current >= recordCount() - 1) {
        m_eof = true; // stays on the last record
    } else {
        ++m_current;
        m_bof = m_eof = false;
    }
    scrolled();
}

void TDataSet::prior() {
    requireActive();
    checkBrowseMode();
    if (m_rows.empty()) {
        m_bof = m_eof = true;
    } else if (m_current <= 0) {
        m_bof = true; // stays on the first record
    } else {
        --m_current;
        m_bof = m_eof = false;
    }
    scrolled();
}

bool TDataSet::locate(const QString &fieldName, const QVariant &value, bool caseInsensitive) {
    requireActive();
    // The field is looked up before the pending edit is resolved, so an unknown name throws
    // without posting anything.
    const TField *f = fieldByName(fieldName);
    checkBrowseMode();
    QVariant target;
    try {
        // A value the field cannot hold is an ordinary miss. NULL matches only NULL, and
        // case-blindness applies to text fields alone, over A-Z. The first matching row from the
        // top wins, whatever the current row is.
        target = convertFor(*f, value);
    } catch (const DataSetError &) {
        return false; // a value the field cannot hold matches no record
    }
    const int column = f->index();
    const bool text = isTextType(f->dataType());
    for (int row = 0; row < recordCount(); ++row) {
        const QVariant &stored = m_rows[size_t(row)][column];
        bool match;
        if (!stored.isValid() || !target.isValid())
            match = stored.isValid() == target.isValid();
        else if (text && caseInsensitive)
            match = equalsAZ(stored.toString(), target.toString());
        else
            match = stored == target;
        if (match) {
            m_current = row;
            m_bof = m_eof = false;
            scrolled();
            return true;
        }
    }
    return false;
}

bool TDataSet::locate(const QString &fieldNames, const QVariantList &values, LocateOptions options) {
    requireActive();
    QList<const TField *> fields;
    // The names are split on ';' and trimmed, one value per name; a row matches only when every
    // field matches.
    for (const QString &name : fieldNames.split(u';'))
        fields.append(fieldByName(name.trimmed()));
    if (fields.size() != values.size())
        fail(QStringLiteral("Locate needs one value per field: %1 fields, %2 values")
                 .arg(fields.size())
                 .arg(values.size()));
    checkBrowseMode();
    QVector<QVariant> targets;
    for (int i = 0; i < fields.size(); ++i) {
        // A value the field cannot hold matches no record; partial texts stay texts.
        try {
            targets.append(convertFor(*fields[i], values[i]));
        } catch (const DataSetError &) {
            // With PartialKey a text field keeps the raw text that convertFor refused, such as a
            // prefix longer than the field size.
            if (!(options & LocateOption::PartialKey) || !isTextType(fields[i]->dataType()))
                return false;
            targets.append(values[i].toString());
        }
    }
    const bool caseBlind = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    for (int row = 0; row < recordCount(); ++row) {
        bool match = true;
        for (int i = 0; i < fields.size() && match; ++i) {
            const QVariant &stored = m_rows[size_t(row)][fields[i]->index()];
            const QVariant &target = targets[i];
            if (!stored.isValid() || !target.isValid()) {
                match = stored.isValid() == target.isValid();
            } else if (isTextType(fields[i]->dataType())) {
                const QString a = stored.toString(), b = target.toString();
                if (partial)
                    match = caseBlind ? foldAZ(a).startsWith(foldAZ(b)) : a.startsWith(b);
                else
                    match = caseBlind ? equalsAZ(a, b) : a == b;
            } else {
                match = stored == target;
            }
        }
        if (match) {
            m_current = row;
            m_bof = m_eof = false;
            scrolled();
            return true;
        }
    }
    return false;
}

void TDataSet::append() {
    requireActive();
    checkBrowseMode();
    // The cursor goes to the end, where the new record will be; cancelling leaves it on the last.
    if (!m_rows.empty()) {
        m_current = recordCount() - 1;
        m_bof = m_eof = false;
    }
    // m_insertAt equals the row count, so post puts the record after the last row.
    m_insertAt = recordCount();
    beginBuffer(State::Insert);
    finishInsertStart();
}

void TDataSet::insert() {
    requireActive();
    checkBrowseMode();
    // The new record goes before the current row, or at 0 on an empty set.
    m_insertAt = m_current < 0 ? 0 : m_current;
    beginBuffer(State::Insert);
    finishInsertStart();
}

// If onNewRecord throws, the insert is undone and the dataset is back in Browse. afterInsert and
// afterScroll run only once onNewRecord has succeeded.
void TDataSet::finishInsertStart() {
    try {
        runHook(onNewRecord);
    } catch (...) {
        m_state = State::Browse;
        m_buffer.clear();
        m_modified = false;
        notifyCurrent();
        throw;
    }
    // Defaults set by onNewRecord alone do not make the record worth posting on a scroll.
    m_modified = false;
    runHook(afterInsert);
    runHook(afterScroll);
}

// Editing an empty set starts an insert instead. beforeEdit may change the state itself, so the
// state is checked again after it.
void TDataSet::edit() {
    requireActive();
    if (isEditing())
        return;
    if (m_rows.empty()) {
        insert();
        return;
    }
    runHook(beforeEdit);
    if (isEditing() || m_current < 0)
        return;
    beginBuffer(State::Edit);
}

// Insert starts with every field NULL, while Edit copies the current row, leaving the stored row
// untouched until post.
void TDataSet::beginBuffer(State newState) {
    if (newState == State::Insert)
        m_buffer = QVector<QVariant>(fieldCount());
    else
        m_buffer = m_rows[size_t(m_current)];
    m_state = newState;
    m_modified = false;
    notifyCurrent();
}

void TDataSet::post() {
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    updateRecord(); // may throw: nothing is stored
    if (!isEditing())
        return;
    runHook(beforePost); // may throw: the state and the buffer stay as they are
    if (!isEditing())
        return;
    // Required fields are checked after beforePost, so the hook can still fill them; a failure
    // leaves the edit pending.
    for (const auto &f : m_fields)
        if (f->required() && !m_buffer.value(f->index()).isValid())
            fail(QStringLiteral("Field %1 must have a value").arg(quoted(f->displayLabel())));
    // Changes made while rows load are not tracked. Only a row's first edit saves its original, so
    // later edits still report the values from before the first one.
    const bool tracked = m_cachedUpdates && !m_loadingRows;
    if (m_state == State::Edit) {
        RowChange &change = m_changes[size_t(m_current)];
        if (tracked && change.status == UpdateStatus::Unmodified) {
            change.status = UpdateStatus::Modified;
            change.original = m_rows[size_t(m_current)];
        }
        m_rows[size_t(m_current)] = m_buffer;
    } else {
        // The slot is clamped into 0..recordCount, so the insert position is always a valid place
        // in m_rows.
        const int at = std::clamp(m_insertAt, 0, recordCount());
        m_rows.insert(m_rows.begin() + at, m_buffer);
        m_changes.insert(m_changes.begin() + at,
                         RowChange{tracked ? UpdateStatus::Inserted : UpdateStatus::Unmodified, {}});
        m_current = at;
    }
    m_state = State::Browse;
    m_buffer.clear();
    m_modified = false;
    m_bof = m_eof = false;
    notifyLayout();
    notifyCurrent();
    runHook(afterPost);
}

// Outside Edit or Insert this does nothing. afterScroll runs only after an insert, since an edit
// never left the current row.
void TDataSet::cancel() {
    if (!isEditing())
        return;
    const bool wasInsert = m_state == State::Insert;
    m_state = State::Browse;
    m_buffer.clear();
    m_modified = false;
    notifyCurrent();
    runHook(afterCancel);
    if (wasInsert)
        runHook(afterScroll); // the cursor is back on a stored record
}

void TDataSet::remove() {
    requireActive();
    // In Insert state the new record is simply cancelled.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_rows.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    runHook(beforeDelete); // may throw: nothing is deleted
    if (m_current < 0 || m_current >= recordCount())
        return;
    // Under cached updates a deleted Modified row keeps its original values and an Unmodified row
    // its stored ones; an Inserted row is forgotten.
    if (m_cachedUpdates && !m_loadingRows) {
        const RowChange &change = m_changes[size_t(m_current)];
        if (change.status == UpdateStatus::Modified)
            m_deleted.push_back(DeletedRecord{change.original});
        else if (change.status == UpdateStatus::Unmodified)
            m_deleted.push_back(DeletedRecord{m_rows[size_t(m_current)]});
    }
    m_rows.erase(m_rows.begin() + m_current);
    m_changes.erase(m_changes.begin() + m_current);
    m_state = State::Browse; // a pending edit of the deleted record goes with it
    m_buffer.clear();
    m_modified = false;
    // The cursor keeps its index, which now names the next row, or steps back one when the last
    // row was deleted.
    if (m_current >= recordCount())
        m_current = recordCount() - 1;
    m_bof = m_eof = m_rows.empty();
    notifyLayout();
    notifyCurrent();
    runHook(afterDelete);
    runHook(afterScroll);
}

// It resolves a pending edit before any cursor move: posted if a field was set since the edit
// began, otherwise cancelled.
void TDataSet::checkBrowseMode() {
    requireActive();
    if (!isEditing())
        return;
    updateRecord(); // a control's pending value makes the record worth posting
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

// Handlers are kept per owner, and a null owner or an empty handler is ignored. Entries whose
// owner has gone are pruned in updateRecord.
void TDataSet::addUpdateRecordHandler(const QObject *owner, UpdateRecordHandler handler) {
    if (owner && handler)
        m_updateRecordHandlers.emplace_back(owner, std::move(handler));
}

void TDataSet::removeUpdateRecordHandlers(const QObject *owner) {
    std::erase_if(m_updateRecordHandlers, [owner](const auto &entry) { return entry.first == owner; });
}

// It runs each handler only while still editing, so a handler that posts or cancels stops the ones
// after it.
void TDataSet::updateRecord() {
    if (!isEditing())
        return;
    std::erase_if(m_updateRecordHandlers, [](const auto &entry) { return entry.first.isNull(); });
    // A copy: a handler may register or remove handlers while it runs.
    const auto handlers = m_updateRecordHandlers;
    for (const auto &[owner, handler] : handlers)
        if (owner && isEditing())
            handler();
}

QVariant TDataSet::storedValue(int row, int fieldIndex) const {
    if (row < 0 || row >= recordCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return m_rows[size_t(row)].value(fieldIndex);
}

// For a Modified row this is the value from before the first edit, otherwise the stored value;
// during an insert it is NULL.
QVariant TDataSet::oldRawValue(int fieldIndex) const {
    if (m_state == State::Insert || m_current < 0 || m_current >= recordCount())
        return {};
    const RowChange &change = m_changes[size_t(m_current)];
    if (change.status == UpdateStatus::Modified)
        return change.original.value(fieldIndex);
    return m_rows[size_t(m_current)].value(fieldIndex);
}

// Switching either way clears all recorded changes, so turning it on starts tracking from the rows
// as they are now.
void TDataSet::setCachedUpdates(bool on) {
    m_cachedUpdates = on;
    commitUpdates();
}

bool TDataSet::updatesPending() const {
    if (!m_deleted.empty())
        return true;
    return std::any_of(m_changes.begin(), m_changes.end(),
                       [](const RowChange &c) { return c.status != UpdateStatus::Unmodified; });
}

TDataSet::UpdateStatus TDataSet::updateStatus(int row) const {
    if (row < 0 || row >= recordCount())
        return UpdateStatus::Unmodified;
    return m_changes[size_t(row)].status;
}

QVector<QVariant> TDataSet::originalValues(int row) const {
    if (row < 0 || row >= recordCount())
        return {};
    const RowChange &change = m_changes[size_t(row)];
    return change.status == UpdateStatus::Modified ? change.original : m_rows[size_t(row)];
}

QVector<QVariant> TDataSet::currentValues(int row) const {
    if (row < 0 || row >= recordCount())
        return {};
    return m_rows[size_t(row)];
}

// It accepts the changes: statuses return to Unmodified and deleted rows are forgotten, while the
// rows keep their current values.
void TDataSet::commitUpdates() {
    for (RowChange &change : m_changes)
        change = RowChange{};
    m_deleted.clear();
}

// Rows are walked from the end so that erasing an Inserted row does not shift rows still to be
// visited. Deleted rows come back at the end, not at their former positions.
void TDataSet::cancelUpdates() {
    if (isEditing())
        cancel();
    for (int row = recordCount() - 1; row >= 0; --row) {
        RowChange &change = m_changes[size_t(row)];
        if (change.status == UpdateStatus::Inserted) {
            m_rows.erase(m_rows.begin() + row);
            m_changes.erase(m_changes.begin() + row);
        } else if (change.status == UpdateStatus::Modified) {
            m_rows[size_t(row)] = change.original;
            change = RowChange{};
        }
    }
    for (const DeletedRecord &deleted : m_deleted) {
        m_rows.push_back(deleted.original);
        m_changes.push_back(RowChange{});
    }
    m_deleted.clear();
    if (!active())
        return;
    if (m_current >= recordCount())
        m_current = recordCount() - 1;
    if (m_current < 0 && !m_rows.empty())
        m_current = 0;
    m_bof = m_eof = m_rows.empty();
    notifyLayout();
    notifyCurrent();
}

// Calls nest: each disableControls needs its own enableControls before signals flow again.
void TDataSet::disableControls() {
    ++m_disableCount;
}

void TDataSet::enableControls() {
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // Both signals go out if either was held back, and each is sent once however many changes were
    // made.
    if (!m_pendingLayout && !m_pendingCurrent)
        return;
    m_pendingLayout = m_pendingCurrent = false;
    emit layoutChanged();
    emit currentChanged();
}

// It reads the edit buffer while editing and the current row otherwise; a bad index or a closed
// set gives NULL.
QVariant TDataSet::rawValue(int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= fieldCount() || !active())
        return {};
    if (isEditing())
        return m_buffer.value(fieldIndex);
    if (m_current < 0 || m_current >= recordCount())
        return {};
    return m_rows[size_t(m_current)].value(fieldIndex);
}

void TDataSet::setRawValue(int fieldIndex, const QVariant &value) {
    requireActive();
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    m_buffer[fieldIndex] = value;
    // The modified flag makes checkBrowseMode post this record instead of cancelling it.
    m_modified = true;
    if (controlsDisabled())
        m_pendingCurrent = true;
    else
        emit fieldChanged(fieldIndex);
}

void TDataSet::requireActive() const {
    if (!active())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Every cursor move ends here, so listeners learn of the new row before afterScroll runs.
void TDataSet::scrolled() {
    notifyCurrent();
    runHook(afterScroll);
}

void TDataSet::notifyLayout() {
    if (controlsDisabled())
        m_pendingLayout = true;
    else
        emit layoutChanged();
}

void TDataSet::notifyCurrent() {
    if (controlsDisabled())
        m_pendingCurrent = true;
    else
        emit currentChanged();
}

void TDataSet::runHook(const Hook &hook) {
    if (!hook)
        return;
    // A copy, so that a hook may detach or replace itself while it runs.
    const Hook call = hook;
    call(*this);
}

} // namespace zb
