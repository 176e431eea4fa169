/*
 * Defines the program-wide globals declared in Globals.h with their start values; only
 * AyrintiliBilgi starts true.
 */
#include "Globals.h"

TAnaFormF *AnaFormF = nullptr;
bool OtoYedekCalisiyor = false;
bool AyrintiliBilgi = true;
QTime YedekSaati;
bool YeniKayit = false;
QString AcilacakYedek;
bool FBGeriYukleniyor = false;
bool DosyaGeriYukleniyor = false;
QPointer<QWidget> OtoYedekDosyaF;
QPointer<QWidget> OtoYedekFBF;
QPointer<QWidget> OtoYedekMSF;
