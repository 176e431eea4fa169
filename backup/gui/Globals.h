#pragma once

#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>

class TAnaFormF;

// Program-wide state shared by the service's windows. Everything runs on the GUI thread.
extern TAnaFormF *AnaFormF;
extern bool OtoYedekCalisiyor;   // a scheduled scan is running
extern bool AyrintiliBilgi;      // popups use the detailed layout
extern QTime YedekSaati;         // stamp time: the clock minus 5 seconds at the last tick or start
extern bool YeniKayit;           // the next job editor opens a new record
extern QString AcilacakYedek;    // the job the next job editor opens
extern bool FBGeriYukleniyor;    // a Firebird restore popup exists
extern bool DosyaGeriYukleniyor; // a folder or zip restore popup exists
// The runner popups while they exist; each doubles as the marker that a run of its kind is on.
extern QPointer<QWidget> OtoYedekDosyaF;
extern QPointer<QWidget> OtoYedekFBF;
extern QPointer<QWidget> OtoYedekMSF;

// Program identity.
inline const QString kProgramTitle = QStringLiteral("ZEMBRAKO Yedekleme Servisi");
inline const QString kProgramName = QStringLiteral("Yedekleme Servisi");
inline const QString kProgramCode = QStringLiteral("RDX4");
inline const QString kFullVersion = QStringLiteral("s4.02.01.01");
inline const QString kVersion = QStringLiteral("s4.02.01");
