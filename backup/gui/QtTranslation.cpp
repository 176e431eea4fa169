/*
 * Turns a language setting into a QLocale language and installs Qt's own translation for it.
 * languageOfSetting tries three readings in turn: the English name of a language, the language's
 * name in itself, then a locale code. loadQtTranslation first removes and deletes the translator
 * it installed before, then resolves the setting and loads the "qt" file for that language from
 * Qt's translations folder. The one installed translator is remembered in a function-local
 * QPointer, so each call replaces the previous one and a failed call leaves none installed.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>

namespace zb::backup {
namespace {
// A QPointer, so the remembered pointer reads as null once the translator has been destroyed.
QPointer<QTranslator> &installedTranslator() {
    static QPointer<QTranslator> translator;
    return translator;
}
} // namespace

QLocale::Language languageOfSetting(const QString &dil) {
    const QString name = dil.trimmed();
    if (name.isEmpty())
        return QLocale::Turkish;
    // Every enumerated language after AnyLanguage is tried; for example "german" matches German's
    // English name case-insensitively.
    for (int i = QLocale::AnyLanguage + 1; i <= QLocale::LastLanguage; ++i) {
        const auto language = QLocale::Language(i);
        if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0)
            return language;
    }
    // The language's name in itself ("Türkçe", the entry of the built-in texts; "Deutsch").
    for (int i = QLocale::AnyLanguage + 1; i <= QLocale::LastLanguage; ++i) {
        // A locale built from a language Qt has no data for can come out as another language; the
        // check below skips such entries so their native name is never matched.
        const QLocale locale{QLocale::Language(i)};
        if (locale.language() == QLocale::Language(i) &&
            locale.nativeLanguageName().compare(name, Qt::CaseInsensitive) == 0)
            return locale.language();
    }
    // A locale code: two or three letters, optionally followed by a territory.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{2,3}([_-][A-Za-z0-9]+)?$"));
    // Only text shaped like a code reaches QLocale's parser: "de_DE" gives German, and a code
    // QLocale does not know gives C and falls through.
    if (code.match(name).hasMatch()) {
        const QLocale locale(name);
        if (locale.language() != QLocale::C)
            return locale.language();
    }
    return QLocale::AnyLanguage;
}

bool loadQtTranslation(const QString &dil) {
    QPointer<QTranslator> &current = installedTranslator();
    // The old translator is dropped before the setting is resolved, so a setting that installs
    // nothing leaves Qt speaking English rather than the previous language.
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
    }
    const QLocale::Language language = languageOfSetting(dil);
    if (language == QLocale::AnyLanguage || language == QLocale::English)
        return false;
    // Parented to the application object; the deletes at the top of the next call and on a failed
    // load keep at most one alive.
    auto *translator = new QTranslator(QCoreApplication::instance());
    // "qt_xx" bundles the translations of every Qt module the program uses (qtbase among them).
    if (!translator->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    current = translator;
    return true;
}

} // namespace zb::backup
