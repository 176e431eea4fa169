/*
 * Reads the program's language and popup settings from a TZbStorage, lists a folder's language
 * files as choices, and turns the settings file's damage into report lines. detailedPopupsSetting
 * relies on readBooleanSetting. languageChoices builds on languageNames, and languageChoiceIndex
 * searches its sorted list for the stored DIL value. settingsFileDamageLines turns each
 * IniFile::DamagedLine into one translated line.
 */
#include "ProgramSettings.h"

#include "FloatText.h"
#include "ZbStorage.h"

#include <QCollator>
#include <QDir>

#include <algorithm>

namespace zb::backup {

std::optional<bool> readBooleanSetting(const QString &text) {
    // Blanks around the text are ignored, so " TRUE " reads as true.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // A number in either notation (decimal comma or point, not both).
    if (t.contains(u',') && t.contains(u'.'))
        return std::nullopt;
    QString number = t;
    // Commas become points so textToFloat sees one notation: "0,0" reads as 0.0 and gives false,
    // and "2,5" gives true.
    number.replace(u',', u'.');
    if (const std::optional<double> v = textToFloat(number))
        return *v != 0.0;
    return std::nullopt;
}

QString languageSetting(const TZbStorage &settings) {
    return settings.GetValue(kLanguageSetting).toString();
}

bool detailedPopupsSetting(const TZbStorage &settings, bool fallback) {
    return readBooleanSetting(settings.GetValue(kDetailedPopupsSetting).toString()).value_or(fallback);
}

QStringList languageNames(const QString &folder) {
    QStringList names;
    const QDir dir(folder);
    // A missing folder gives an empty list, so languageChoices then offers the built-in entry
    // alone.
    if (!dir.exists())
        return names;
    for (const QString &file : dir.entryList(QDir::Files, QDir::Unsorted)) {
        // The part before the first "."; a name without one gives an empty entry.
        const qsizetype dot = file.indexOf(u'.');
        const QString name = dot < 0 ? QString() : file.left(dot);
        // Lower-casing makes "EMPTY.txt" drop out just as "empty.txt" does.
        if (name.toLower() != QLatin1String("empty"))
            names << name;
    }
    return names;
}

QList<LanguageChoice> languageChoices(const QString &folder, const QString &builtInText) {
    QList<LanguageChoice> choices;
    for (const QString &name : languageNames(folder))
        choices << LanguageChoice{name, name};
    // The built-in entry is appended after every folder name and only then sorted in among them.
    choices << LanguageChoice{builtInText, kBuiltInLanguage};
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps entries that read alike in their order, with folder names before the
    // built-in entry, so languageChoiceIndex finds the folder's entry first.
    std::stable_sort(choices.begin(), choices.end(), [&](const LanguageChoice &a, const LanguageChoice &b) {
        return collator.compare(a.text, b.text) < 0;
    });
    return choices;
}

int languageChoiceIndex(const QList<LanguageChoice> &choices, const QString &stored) {
    if (stored.isEmpty())
        return -1;
    for (int i = 0; i < choices.size(); ++i)
        if (choices.at(i).text.compare(stored, Qt::CaseInsensitive) == 0 ||
            choices.at(i).value.compare(stored, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList settingsFileDamageLines(const TZbStorage &settings, const Translator &tr) {
    QStringList lines;
    for (const IniFile::DamagedLine &d : settings.FileDamage()) {
        QString what;
        // Each kind of damage maps to a Turkish source text, which translated() then words in the
        // language in use.
        switch (d.damage) {
        case IniFile::Damage::RepeatedByteOrderMark:
            what = QStringLiteral("Bayt sırası işareti birden çok kez yazılmış.");
            break;
        case IniFile::Damage::NotText:
            what = QStringLiteral("Satırda metin olmayan baytlar var.");
            break;
        case IniFile::Damage::StrayCharacters:
            what = QStringLiteral("Satırın başında veya sonunda metin olmayan baytlar var; okunmadılar.");
            break;
        case IniFile::Damage::TextAfterHeader:
            what = QStringLiteral("Bölüm başlığından sonra fazladan metin var; başlık okundu.");
            break;
        case IniFile::Damage::DamagedHeader:
            what = QStringLiteral("Bölüm başlığı bozuk (\"]\" eksik).");
            break;
        case IniFile::Damage::OutsideSection:
            what = QStringLiteral("Satır hiçbir bölümün içinde değil; okunmadı.");
            break;
        case IniFile::Damage::LongLine:
            what = QStringLiteral("Satır çok uzun.");
            break;
        }
        lines << translated(tr, QStringLiteral("Satır")) + QStringLiteral(" %1: ").arg(d.line) +
                     translated(tr, what);
    }
    return lines;
}

} // namespace zb::backup
