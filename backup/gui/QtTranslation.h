#pragma once

#include <QLocale>
#include <QString>

namespace zb::backup {

// The language of a language setting (DIL): an English language name as the language files are
// named ("turkish", "English", "German"), the language's own name ("Türkçe", which the entry of
// the built-in texts stores; "Deutsch"), or a locale code ("tr", "de_DE"). An empty setting is
// the program's own language, Turkish; a name that stands for no language gives AnyLanguage.
QLocale::Language languageOfSetting(const QString &dil);

// Loads Qt's own translation (standard dialogs, their buttons, the edits' context menus) for the
// language of the setting and installs it in the application, replacing the one loaded before.
// English needs none (Qt speaks it); a language Qt has no translation for installs none, so Qt
// falls back to English. Returns true when a translation is installed.
bool loadQtTranslation(const QString &dil);

} // namespace zb::backup
