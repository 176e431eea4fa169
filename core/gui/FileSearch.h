#pragma once

#include "LanguageSearch.h"

#include <QObject>
#include <QSet>
#include <QString>

class QAbstractItemModel;

namespace zb {

// The language lookup backed by a language file, with the form translator: DilDosyasiYukle walks
// the objects of a form and replaces their texts by the values the file gives for them.
class TFileSearch : public TBaseSearch {
    Q_OBJECT
    Q_PROPERTY(QString Filename READ filename WRITE setFilename)
    Q_PROPERTY(QString About READ about WRITE setAbout)
    Q_PROPERTY(QString LngFontName READ lngFontName WRITE setLngFontName)
    Q_PROPERTY(int LngFontCharSet READ lngFontCharSet WRITE setLngFontCharSet)
public:
    explicit TFileSearch(QObject *parent = nullptr);
    ~TFileSearch() override;

    QString filename() const { return fFilename; }
    // Reads the file (UTF-8, a byte-order mark skipped) as the search text; an empty name or a
    // missing or unreadable file leaves no text, so every lookup returns its key.
    void setFilename(const QString &name);
    QString about() const { return QStringLiteral("s1.01"); }
    void setAbout(const QString &) {}
    QString lngFontName() const { return FLngFontName; }
    void setLngFontName(const QString &name) { FLngFontName = name; }
    // 1 leaves character sets alone; Qt fonts carry no character set, so other values only
    // switch the font step on.
    int lngFontCharSet() const { return FLngFontCharSet; }
    void setLngFontCharSet(int charSet) { FLngFontCharSet = charSet; }

    // Translates the objects below control (not control itself, so a form's own title stays).
    Q_INVOKABLE void DilDosyasiYukle(QObject *control);
    // Gives every font property of o the language font's family.
    Q_INVOKABLE void SetFontsNameCharset(QObject *o);
    Q_INVOKABLE QString GetTanim() const;

private:
    QString fFilename;
    QString FLngFontName;
    int FLngFontCharSet = 1;

    struct Walk;
    bool restrictedMode() const;
    void translateCombo(QObject *o);
    bool translateByKind(QObject *o, Walk &walk);
    void translateHeaders(QAbstractItemModel *model, bool applyFont, Walk &walk);
    void translateCaption(QObject *o, const Walk &walk);
    void translateHint(QObject *o);
    QString captionLookup(const QString &text);
};

} // namespace zb
