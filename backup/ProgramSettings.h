#pragma once

#include "Translator.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zb {
class TZbStorage;
}

namespace zb::backup {

// The program's own settings in "Ayar.ini" (section ZbStored) and the languages it can run in,
// read without any window: the main form reads them at the start, the settings panel shows and
// stores them.

// The language of the user interface: the name of a file in the program folder's "Language"
// folder, or a name no file carries (the built-in Turkish texts).
inline const QString kLanguageSetting = QStringLiteral("DIL");
// Whether the backup and restore popups use their detailed layout, stored as "True" or "False".
inline const QString kDetailedPopupsSetting = QStringLiteral("SIMGE");

// A stored Boolean setting: "True" or "False" in any letter case, or a number (0 false, any
// other true); nullopt for anything else.
std::optional<bool> readBooleanSetting(const QString &text);

// The stored language name (empty when there is none).
QString languageSetting(const TZbStorage &settings);
// The stored popup layout: detailed or not; fallback when the stored text reads as no Boolean.
bool detailedPopupsSetting(const TZbStorage &settings, bool fallback);

// The language names a "Language" folder offers: every file directly in it (hidden ones
// aside), its name cut before the first "."; a name that reads "empty" in any case is left out.
QStringList languageNames(const QString &folder);

// What the language choice's entry of the built-in texts stores, whatever the entry reads in the
// language in use: the built-in language's own name, which the program reads as Turkish (its
// texts and Qt's own).
inline const QString kBuiltInLanguage = QStringLiteral("Türkçe");

// One entry of the language choice: what it reads and what choosing it stores in DIL.
struct LanguageChoice {
    QString text;
    QString value;
    bool operator==(const LanguageChoice &) const = default;
};
// What the language choice lists: the folder's language names (each storing itself) and the
// built-in texts' entry, read as builtInText and storing kBuiltInLanguage, sorted by what they
// read without regard to letter case.
QList<LanguageChoice> languageChoices(const QString &folder, const QString &builtInText);
// The entry that names the stored language: the first whose text or value equals it, letter case
// ignored; -1 when none does (an empty setting names none).
int languageChoiceIndex(const QList<LanguageChoice> &choices, const QString &stored);

// What the last read of the settings file met that is no well-formed line, one line of the start's
// report each ("Satır 1: ..."), translated through tr; empty for a clean or absent file.
QStringList settingsFileDamageLines(const TZbStorage &settings, const Translator &tr);

} // namespace zb::backup
