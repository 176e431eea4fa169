#include "NumberRoutines.h"

#include "DataSet.h"
#include "FloatText.h"
#include "LibraryCommon.h"

#include <QDoubleSpinBox>
#include <QMetaProperty>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace zb {
namespace {

const char *const kOnes[10] = {"", "bir", "iki", "üç", "dört", "beş", "altı", "yedi", "sekiz", "dokuz"};
const char *const kTens[10] = {"",     "on",     "yirmi",  "otuz",   "kırk",
                               "elli", "altmış", "yetmiş", "seksen", "doksan"};
const char *const kGroups[6] = {"", "bin", "milyon", "milyar", "trilyon", "katrilyon"};
constexpr long double kWordsLimit = 1e15L; // "katrilyon" is the largest group word

// The value as it prints with 15 significant digits: the binary noise of a decimal number (2.01 * 100
// = 200.99999999999997) disappears, a real difference in the 15 digits stays.
long double at15Digits(long double x) {
    if (!std::isfinite(x) || x == 0)
        return x;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14Le", x);
    return std::strtold(buf, nullptr);
}

// x rounded to a whole number, halves away from zero, after reading it at 15 digits.
long double roundScaled(long double x) {
    const long double r = at15Digits(x);
    const long double whole = std::truncl(r);
    return whole + std::truncl((r - whole) * 2);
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
    const int decimals = std::max(0, ParaOran);
    long double scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // The amount in subunits, rounded at the subunit's precision; a fraction that rounds up to a
    // whole unit is carried over.
    const long double units = roundScaled(Sayi * scale);
    if (Sayi >= kWordsLimit || units >= kWordsLimit * scale || units >= 1e18L)
        throw ConversionError(
            QStringLiteral("Tutar yazıyla yazılamayacak kadar büyük: %1").arg(floatToText(double(Sayi))));
    const auto unitsI = static_cast<unsigned long long>(units);
    const auto scaleI = static_cast<unsigned long long>(scale);
    const unsigned long long whole = unitsI / scaleI;
    const unsigned long long fraction = unitsI % scaleI;

    QString result = SayiKelimeleri(QString::number(whole));
    if (!result.isEmpty())
        result += QStringLiteral(" . ") + ParaSimge + u' ';
    const QString subunit = SayiKelimeleri(QString::number(fraction));
    if (!subunit.isEmpty())
        result += subunit + QStringLiteral(" . ") + KurusSimge + u' ';
    return result;
}

// ---- rounding and numbers ----

long double SayiYuvarla(long double GelSayi, long double Hassasiyet, TSayiYuvarlaDrmA YuvarlamaTuru) {
    if (GelSayi == 0)
        return 0;
    const long double m = std::pow(10.0L, Hassasiyet);
    const long double x = at15Digits(GelSayi * m);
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

QString BorcAlacakHesapla(const TZbGenelCmp &Genel, long double Deg1, long double Deg2, int Ondalik,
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

void JvCalcHassAyarla(const QList<QObject *> &Edits, const QString &DisplayFormat, int Decimals) {
    for (QObject *o : Edits) {
        auto *edit = qobject_cast<QDoubleSpinBox *>(o);
        if (!edit)
            continue;
        edit->setDecimals(std::max(0, Decimals));
        if (edit->metaObject()->indexOfProperty("DisplayFormat") >= 0)
            edit->setProperty("DisplayFormat", DisplayFormat);
    }
}

} // namespace zb
