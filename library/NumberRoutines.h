#pragma once

// Number routines: an amount in Turkish words, rounding in three modes, the fraction and absolute
// value of a rounded or printed number, the debit/credit label of a balance, zero-padded document
// numbers, variant conversions, small Boolean and membership tests, and the precision ("hassasiyet")
// formats of fields and numeric edits. Arithmetic is done in long double (80-bit extended).

#include "RoutineContext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zb {

class TDataSet;
class TField;

// ---- amount in words ----

// The amount in Turkish words as cheques print it: "Yüzyirmibeş . TL Elli . Kr " for 125.5 with
// ParaOran 2. The fraction is cut after ParaOran decimals, never rounded (0.255 is "Yirmibeş"
// kuruş, 0.005 has no kuruş). The amount is read in decimal digits, so that the cut falls on the
// amount's own digits and not on binary noise (0.29 stays "Yirmidokuz", never 0.28999...), and an
// amount up to the limit keeps every digit it has (12345678901234.56 reads "Ellialtı" kuruş).
// Throws ConversionError for a negative amount, one of 10^15 or more, one that is not a number,
// or a ParaOran above 18 (the subunit's words end with "katrilyon").
QString SayiyiYaziyaCevir(long double Sayi, int ParaOran, const QString &ParaSimge,
                          const QString &KurusSimge);
// The words of a text of decimal digits ("2011" gives "IkibinOnbir"). Throws ConversionError on
// any character that is not a digit.
QString SayiKelimeleri(const QString &Digits);

// ---- rounding and numbers ----

// Rounds to Hassasiyet decimals (a negative count rounds to tens, hundreds, ...). sydOtomatik:
// halves away from zero; sydAsagi: towards zero; sydYukari: positive values up, negative values
// towards zero. A whole number of decimals is worked in decimal digits: the number's shortest
// decimal form, or its 15-digit form where the digits beyond the 15th are only binary noise (a
// few units in the last place), so that 2.01 stays 2.01 and 1.005 rounds to 1.01 while
// 12345678901234.56 keeps its last digits.
long double SayiYuvarla(long double GelSayi, long double Hassasiyet, TSayiYuvarlaDrmA YuvarlamaTuru);
long double ZbABS(long double Value, int Ondalik);
// The fraction as the number prints (never negative); Value is nudged by 1e-10 away from zero
// first, which can show: 3.25 gives 0.2500000001.
long double ZbFrac(long double Value);
long double ZbMin(long double Value1, long double Value2, bool ZeroCnt);
bool ZbIn(const QString &Value, const QStringList &List);
// "Borç", "Alacak" or "Sıfır" (translated) by the sign of the rounded difference Deg1 - Deg2,
// or the caller's own texts when given.
QString BorcAlacakHesapla(const RoutineContext &Genel, long double Deg1, long double Deg2, int Ondalik,
                          const QString &BorcStr = {}, const QString &AlacakStr = {},
                          const QString &SifirStr = {});
// The number as text, zero-padded on the left to BasSay characters.
QString NumaraUret(long double Numara, int BasSay);
// Default for a NULL (or invalid) value; otherwise the value as a number (texts in the Turkish or
// the plain form). Throws ConversionError on a text that is not a number.
long double VarToFloat(const QVariant &Value, long double Default);
int VarToInteger(const QVariant &Value, int Default);
int BooleanToInt(bool Bool, int TrueValue, int FalseValue);
bool IntToBoolean(int Bool, int TrueValue, int FalseValue, bool Default);
// -1, 0 or 1 by the numeric order of entries Index1 and Index2 of List; throws ConversionError on
// an entry that is not a number (and std::out_of_range on an index outside the list).
int SListCustomSortExtended(const QStringList &List, int Index1, int Index2);

// ---- precision formats ----

// Display format ",0.00;-,0.00" and edit format "0.00;-0.00" for 2 decimals (at most 10 zeros).
void HassasiyetBul(QString &DispVar, QString &EditVar, qint16 &DecimalVar, int BasamakSayisi);
// Copies the display and edit formats of every floating-point field of SourceDs to the field of the
// same name in DestDs.
void HassasiyetKopyala(const TDataSet &SourceDs, TDataSet &DestDs);
// Sets "DisplayFormat" and "EditFormat" on every object that has a "DisplayFormat" property (and
// on every field given); other objects are skipped.
void FieldHassAyarla(const QList<QObject *> &Objects, const QString &DisplayFormat,
                     const QString &EditFormat);
void FieldHassAyarla(const QList<TField *> &Fields, const QString &DisplayFormat, const QString &EditFormat);
} // namespace zb
