#pragma once

// Developer tools that collect the database field names a program's list forms offer in their sort
// lists into a language-file skeleton a translator then fills in. They work only where the
// developer marker file exists (developerMarkerFile(), ListSettingsFiles.h).

#include <QString>

class QMdiArea;
class QMenuBar;
class QWidget;

namespace zb {

class TZbGenelCmp;

// The custom event a form receives before its fields are collected (the program's own message).
constexpr int kLanguageExtractionEvent = 5120;

// Adds the field origins of the form's second sort combo and their tables to the skeleton file.
// Throws FileError when the skeleton cannot be read or written.
void VeritabaniDilDosyasiCikarTek(const QString &DosyaAdi, QWidget *Form);
// Deletes the skeleton file, then (only where the developer marker exists) clicks every main-menu
// item that has a click handler; each MDI child that opens is listed in activeFormListFile(), told
// by the event kLanguageExtractionEvent, collected and closed. Genel.VeritabaniDilIslemi is set
// while the run lasts.
void VeritabaniDilDosyasiCikarToplu(TZbGenelCmp &Genel, const QString &DosyaAdi, QMenuBar *MainMenu,
                                    QMdiArea *MdiArea);

} // namespace zb
