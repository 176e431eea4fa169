#include "NumberRoutines.h"

#include "DataSet.h"
#include "FloatText.h"
#include "LibraryCommon.h"

#include <QMetaProperty>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace zb {
namespace {

const char *const kOnes[10] = {"", "bir", "iki", "üç", "dört", "beş", "altı", "yedi", "sekiz", "dokuz"};
const char *const kTens[10] = {"",     "on",     "yirmi",  "otuz",   "kırk",
                               "elli", "altmış", "yetmiş", "seksen", "doksan"};
const char *const kGroups[6] = {"", "bin", "milyon", "milyar", "trilyon", "katrilyon"};
constexpr long double kWordsLimit = 1e15L; // "katrilyon" is the largest group word

// The largest number of subunit digits whose words the group words can write ("katrilyon" is the
// group of 10^15 to 10^17).
constexpr int kMaxSubunitDigits = 18;

// The ulp of x as a double, the precision the numbers of fields and edits are held in.
long double doubleUlp(long double x) {
    const double d = std::fabs(double(x));
    return std::nextafter(d, std::numeric_limits<double>::infinity()) - d;
}

// x written with 15 significant digits in scientific form ("d.ddddddddddddddde[+-]xx"), whatever
// the C library's locale is.
std::string at15DigitsText(long double x) {
    char buf[80];
    const auto written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    return std::string(buf, written.ptr);
}

// A number text as std::to_chars writes it, read back whatever the C library's locale is.
long double readNumber(const std::string &text) {
    long double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// x read at 15 significant digits, as it prints.
long double at15Digits(long double x) {
    if (!std::isfinite(x) || x == 0)
        return x;
    return readNumber(at15DigitsText(x));
}

// The binary noise of decimal arithmetic (2.01 * 100 = 200.99999999999997, 0.1 + 0.2) is a few
// units in the last place of a double: such a value is read at its 15-digit form. A value whose
// digits beyond the 15th are real (12345678901234.56) is kept as it is.
long double withoutNoise(long double x) {
    const long double snapped = at15Digits(x);
    return std::fabs(x - snapped) <= 4 * doubleUlp(x) ? snapped : x;
}

// A number as decimal digits: the value is digits x 10^exponent.
struct DecimalNumber {
    bool negative = false;
    std::string digits; // without leading or trailing zeros; empty for zero
    int exponent = 0;
};

// Parses "d.ddde[+-]x" as the C library and std::to_chars write it.
DecimalNumber parseScientific(const char *text) {
    DecimalNumber d;
    const char *p = text;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    int pointShift = 0;
    bool afterPoint = false;
    for (; *p && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        d.digits += *p;
        if (afterPoint)
            ++pointShift;
    }
    int exp = 0;
    if (*p) {
        const char *e = p + 1;
        if (*e == '+')
            ++e; // from_chars takes a "-" but no "+"
        std::from_chars(e, e + std::char_traits<char>::length(e), exp);
    }
    d.exponent = exp - pointShift;
    const size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos)
        return DecimalNumber{};
    d.digits.erase(0, first);
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    return d;
}

// The decimal number a value stands for when it is rounded to `decimals` places: the shortest
// digits that read back as the same double (1.005, not 1.00499999999999989). Where those digits
// go beyond both the 15th significant digit and the rounding place, and the value is within a
// few units in the last place of its 15-digit form, the digits beyond the 15th are binary noise
// of decimal arithmetic (434.99999999999994 for 4.35 * 100) and the 15-digit form is taken. An
// amount whose digits all count (99999999999999.98 at 2 places) is never snapped.
DecimalNumber decimalForRounding(long double value, int decimals) {
    if (value == 0 || !std::isfinite(value))
        return DecimalNumber{};
    // A value held as a double (fields, edits) is read as that double's shortest digits; one
    // given with the extended precision (99999999999999.99L) by its own.
    char buf[80];
    const double asDouble = double(value);
    const auto written =
        (long double)asDouble == value
            ? std::to_chars(buf, buf + sizeof buf - 1, asDouble, std::chars_format::scientific)
            : std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific);
    *written.ptr = '\0';
    DecimalNumber d = parseScientific(buf);
    if (d.digits.size() > 15 && d.exponent < -decimals) {
        const std::string at15 = at15DigitsText(value);
        const long double snapped = readNumber(at15);
        if (std::fabs(value - snapped) <= 4 * doubleUlp(value))
            d = parseScientific(at15.c_str());
    }
    return d;
}

// |value| x 10^decimals rounded to whole units by the mode, as decimal digits ("0" for none).
std::string roundedUnits(const DecimalNumber &d, int decimals, TSayiYuvarlaDrmA mode) {
    const int p = d.exponent + decimals;
    std::string whole, fraction;
    if (p >= 0) {
        whole = d.digits.empty() ? std::string() : d.digits + std::string(size_t(p), '0');
    } else {
        const int k = int(d.digits.size()) + p;
        if (k > 0) {
            whole = d.digits.substr(0, size_t(k));
            fraction = d.digits.substr(size_t(k));
        } else {
            fraction = std::string(size_t(-k), '0') + d.digits;
        }
    }
    bool up = false;
    switch (mode) {
    case sydOtomatik:
        up = !fraction.empty() && fraction[0] >= '5';
        break;
    case sydAsagi:
        break;
    case sydYukari:
        up = !d.negative && fraction.find_first_not_of('0') != std::string::npos;
        break;
    }
    if (up) {
        int i = int(whole.size()) - 1;
        for (; i >= 0 && whole[size_t(i)] == '9'; --i)
            whole[size_t(i)] = '0';
        if (i >= 0)
            ++whole[size_t(i)];
        else
            whole.insert(whole.begin(), '1');
    }
    const size_t first = whole.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : whole.substr(first);
}

int digitValue(QChar c) {
    if (c < u'0' || c > u'9')
        throw ConversionError(QStringLiteral("'%1' geçerli bir rakam değil").arg(c));
    return c.unicode() - u'0';
}

QString word(const char *utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// ---- amount in words ----

QString SayiKelimeleri(const QString &Digits) {
    QString reversed = Digits;
    std::reverse(reversed.begin(), reversed.end());
    QString result;
    int group = 0;
    while (!reversed.isEmpty()) {
        const QString g = reversed.left(3);
        reversed.remove(0, 3);
        const int ones = digitValue(g[0]);
        const int tens = g.size() > 1 ? digitValue(g[1]) : 0;
        const int hundreds = g.size() > 2 ? digitValue(g[2]) : 0;
        QString words = word(kTens[tens]) + word(kOnes[ones]);
        if (hundreds == 1)
            words.prepend(QStringLiteral("yüz"));
        else if (hundreds > 1)
            words.prepend(word(kOnes[hundreds]) + QStringLiteral("yüz"));
        if (group > 0 && !words.isEmpty()) {
            if (group > 5)
                throw ConversionError(QStringLiteral("'%1' yazıyla yazılamayacak kadar büyük").arg(Digits));
            if (words == QLatin1String("bir") && group == 1)
                words = QStringLiteral("bin");
            else
                words += word(kGroups[group]);
        }
        result.prepend(words);
        ++group;
        // Every group that starts with a basic Latin letter keeps a capital where it starts.
        if (!result.isEmpty() && result[0] >= u'a' && result[0] <= u'z')
            result[0] = QChar(result[0].unicode() - 32);
    }
    return result;
}

QString SayiyiYaziyaCevir(long double Sayi, int ParaOran, const QString &ParaSimge,
                          const QString &KurusSimge) {
    if (!std::isfinite(Sayi))
        throw ConversionError(QStringLiteral("Tutar bir sayı değil"));
    if (Sayi < 0)
        throw ConversionError(
            QStringLiteral("Eksi bir tutar yazıyla yazılamaz: %1").arg(floatToText(double(Sayi))));
    if (ParaOran > kMaxSubunitDigits)
        throw ConversionError(QStringLiteral("Küsurat basamak sayısı yazıyla yazılamayacak kadar büyük: %1 "
                                             "(en çok %2)")
                                  .arg(ParaOran)
                                  .arg(kMaxSubunitDigits));
    const int decimals = std::max(0, ParaOran);
    const auto tooBig = [Sayi] {
        return ConversionError(
            QStringLiteral("Tutar yazıyla yazılamayacak kadar büyük: %1").arg(floatToText(double(Sayi))));
    };
    if (Sayi >= kWordsLimit)
        throw tooBig();
    // The amount in subunits, worked out in decimal digits and cut at the subunit's precision.
    std::string units = roundedUnits(decimalForRounding(Sayi, decimals), decimals, sydAsagi);
    if (units.size() < size_t(decimals) + 1)
        units.insert(0, size_t(decimals) + 1 - units.size(), '0');
    const std::string whole = units.substr(0, units.size() - size_t(decimals));
    const std::string fraction = units.substr(units.size() - size_t(decimals));
    if (whole.size() > 15)
        throw tooBig();

    QString result = SayiKelimeleri(QString::fromLatin1(whole.c_str()));
    if (!result.isEmpty())
        result += QStringLiteral(" . ") + ParaSimge + u' ';
    const QString subunit = SayiKelimeleri(QString::fromLatin1(fraction.c_str()));
    if (!subunit.isEmpty())
        result += subunit + QStringLiteral(" . ") + KurusSimge + u' ';
    return result;
}

// ---- rounding and numbers ----

long double SayiYuvarla(long double GelSayi, long double Hassasiyet, TSayiYuvarlaDrmA YuvarlamaTuru) {
    if (GelSayi == 0)
        return 0;
    const bool wholeCount = Hassasiyet == std::truncl(Hassasiyet) && std::fabs(Hassasiyet) <= 60;
    if (wholeCount && std::isfinite(GelSayi)) {
        // Decimal digits, so that real digits beyond the 15th are kept (12345678901234.56 stays).
        const int decimals = int(Hassasiyet);
        const DecimalNumber d = decimalForRounding(GelSayi, decimals);
        const std::string units = roundedUnits(d, decimals, YuvarlamaTuru);
        if (units == "0")
            return 0;
        const std::string text = (d.negative ? "-" : "") + units + 'e' + std::to_string(-decimals);
        return readNumber(text);
    }
    // A fractional precision: a real power of ten, worked in binary.
    const long double m = std::pow(10.0L, Hassasiyet);
    const long double x = withoutNoise(GelSayi * m);
    const long double whole = std::truncl(x);
    const long double fraction = x - whole;
    switch (YuvarlamaTuru) {
    case sydOtomatik:
        return (whole + std::truncl(fraction * 2)) / m;
    case sydAsagi:
        return whole / m;
    case sydYukari:
        return (fraction > 0 ? whole + 1 : whole) / m;
    }
    return whole / m;
}

long double ZbABS(long double Value, int Ondalik) {
    return std::fabs(SayiYuvarla(Value, Ondalik, sydOtomatik));
}

long double ZbFrac(long double Value) {
    const long double nudged = Value >= 0 ? Value + 1e-10L : Value - 1e-10L;
    const QString text = floatToText(double(nudged));
    const qsizetype exponent = text.indexOf(u'E');
    if (exponent >= 0) {
        // Exponent form: a number below 0.0001 is all fraction, one of 10^15 or more has none.
        return text.mid(exponent + 1).startsWith(u'-') ? std::fabs(nudged) : 0.0L;
    }
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return 0;
    return textToFloat(u'0' + text.mid(point)).value_or(0.0);
}

long double ZbMin(long double Value1, long double Value2, bool ZeroCnt) {
    if (ZeroCnt && (Value1 == 0 || Value2 == 0))
        return Value1 > Value2 ? Value1 : Value2;
    return Value1 < Value2 ? Value1 : Value2;
}

bool ZbIn(const QString &Value, const QStringList &List) {
    return List.contains(Value, Qt::CaseSensitive);
}

QString BorcAlacakHesapla(const RoutineContext &Genel, long double Deg1, long double Deg2, int Ondalik,
                          const QString &BorcStr, const QString &AlacakStr, const QString &SifirStr) {
    const long double d = SayiYuvarla(Deg1, Ondalik, sydOtomatik) - SayiYuvarla(Deg2, Ondalik, sydOtomatik);
    if (d < 0)
        return AlacakStr.isEmpty() ? Genel._(QStringLiteral("Alacak")) : AlacakStr;
    if (d > 0)
        return BorcStr.isEmpty() ? Genel._(QStringLiteral("Borç")) : BorcStr;
    return SifirStr.isEmpty() ? Genel._(QStringLiteral("Sıfır")) : SifirStr;
}

QString NumaraUret(long double Numara, int BasSay) {
    QString text = floatToText(double(Numara));
    if (BasSay > 0 && text.size() < BasSay)
        text.prepend(QString(BasSay - text.size(), u'0'));
    return text;
}

long double VarToFloat(const QVariant &Value, long double Default) {
    if (!Value.isValid() || Value.isNull())
        return Default;
    if (Value.typeId() == QMetaType::QString)
        return localeTextToFloat(Value.toString());
    bool ok = false;
    const double d = Value.toDouble(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' sayıya çevrilemez").arg(Value.toString()));
    return d;
}

int VarToInteger(const QVariant &Value, int Default) {
    if (!Value.isValid() || Value.isNull())
        return Default;
    long double v = 0;
    if (Value.typeId() == QMetaType::QString) {
        bool ok = false;
        const int i = Value.toString().trimmed().toInt(&ok);
        if (ok)
            return i;
        v = localeTextToFloat(Value.toString());
    } else {
        bool ok = false;
        v = Value.toDouble(&ok);
        if (!ok)
            throw ConversionError(QStringLiteral("'%1' tamsayıya çevrilemez").arg(Value.toString()));
    }
    v = std::nearbyint(v); // halves to even, as the platform's variant conversion rounds
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw ConversionError(QStringLiteral("'%1' tamsayı sınırlarının dışında").arg(Value.toString()));
    return int(v);
}

int BooleanToInt(bool Bool, int TrueValue, int FalseValue) {
    return Bool ? TrueValue : FalseValue;
}

bool IntToBoolean(int Bool, int TrueValue, int FalseValue, bool Default) {
    if (Bool == TrueValue)
        return true;
    if (Bool == FalseValue)
        return false;
    return Default;
}

int SListCustomSortExtended(const QStringList &List, int Index1, int Index2) {
    if (Index1 < 0 || Index1 >= List.size() || Index2 < 0 || Index2 >= List.size())
        throw std::out_of_range("list index out of bounds");
    const long double a = localeTextToFloat(List[Index1]);
    const long double b = localeTextToFloat(List[Index2]);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- precision formats ----

void HassasiyetBul(QString &DispVar, QString &EditVar, qint16 &DecimalVar, int BasamakSayisi) {
    DecimalVar = qint16(BasamakSayisi);
    const QString zeros = QString(std::clamp(BasamakSayisi, 0, 10), u'0');
    DispVar = QStringLiteral(",0.") + zeros + QStringLiteral(";-,0.") + zeros;
    EditVar = QStringLiteral("0.") + zeros + QStringLiteral(";-0.") + zeros;
}

void HassasiyetKopyala(const TDataSet &SourceDs, TDataSet &DestDs) {
    for (int i = 0; i < SourceDs.fieldCount(); ++i) {
        const TField *source = SourceDs.field(i);
        if (source->dataType() != FieldType::Float)
            continue;
        if (TField *dest = DestDs.findField(source->fieldName())) {
            dest->setDisplayFormat(source->displayFormat());
            dest->setEditFormat(source->editFormat());
        }
    }
}

void FieldHassAyarla(const QList<QObject *> &Objects, const QString &DisplayFormat,
                     const QString &EditFormat) {
    for (QObject *o : Objects) {
        if (!o || o->metaObject()->indexOfProperty("DisplayFormat") < 0)
            continue;
        o->setProperty("DisplayFormat", DisplayFormat);
        if (o->metaObject()->indexOfProperty("EditFormat") >= 0)
            o->setProperty("EditFormat", EditFormat);
    }
}

void FieldHassAyarla(const QList<TField *> &Fields, const QString &DisplayFormat, const QString &EditFormat) {
    for (TField *f : Fields) {
        if (!f)
            continue;
        f->setDisplayFormat(DisplayFormat);
        f->setEditFormat(EditFormat);
    }
}

} // namespace zb
