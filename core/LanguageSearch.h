#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace zb {

// The language lookup: holds a language file's text in memory and finds the value of a key, a
// line of the form key=value. Keys are the Turkish source texts. Case-blind mode folds only A-Z.
class TBaseSearch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool CaseSensitive READ caseSensitive WRITE setCaseSensitive)
    Q_PROPERTY(QString Pattern READ pattern WRITE setPattern)
    Q_PROPERTY(QString DonusDegeri READ donusDegeri)
public:
    explicit TBaseSearch(QObject *parent = nullptr);
    ~TBaseSearch() override;

    virtual void SetData(const QString &text); // an empty text forgets the text
    const QString &data() const { return m_text; }

    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool value);
    // The stored pattern is LF + key + "="; an empty key gives an empty pattern.
    QString pattern() const { return m_pattern; }
    void setPattern(const QString &key);
    QChar ayirac() const { return m_ayirac; }
    void setAyirac(QChar c) { m_ayirac = c; }
    QString donusDegeri() const { return m_donusDegeri; }

    // Optional override list of text=replacement lines; not owned.
    QStringList *SList_LangCust = nullptr;

    // The value of the first line whose key is findString; the key itself when there is none or
    // its value is empty and orjMetniDondur is set.
    QString Find(const QString &findString, bool orjMetniDondur);
    // Next occurrence of the pattern at the start of a line (the text counts as preceded by a line
    // break, so the first line is included). Returns the text position of the occurrence's key
    // and stores the rest of its line in DonusDegeri; -1 when there is none.
    int FindNext();
    // FindNext, considering only occurrences whose key starts at text position startPos or later.
    int FindFrom(int startPos);

private:
    // The searched text is LF + m_text; positions below are indexes into that virtual text.
    QChar searchChar(qsizetype index) const { return index == 0 ? QChar(u'\n') : m_text[index - 1]; }
    qsizetype searchLength() const { return m_text.size() + 1; }
    char16_t keyOf(QChar c) const;
    void prepareShifts();
    int shiftOf(char16_t c) const;
    void setShift(char16_t c, int shift);

    QString m_text;
    qsizetype m_pos = 0; // earliest start of the next match, in the virtual text
    QString m_pattern;
    bool m_caseSensitive = true;
    QChar m_ayirac = u'=';
    QString m_donusDegeri;

    // Horspool shifts per character value: a direct table for values below 256, a small hash for
    // the few others a pattern holds; every value not in the pattern shifts by the pattern length.
    // 0 marks the pattern's last character (compare the window), m_jumpShift is used after that.
    bool m_patInitialized = false;
    int m_jumpShift = 0;
    std::array<int, 256> m_shiftLow{};
    QHash<char16_t, int> m_shiftHigh;
};

// Key encoding for captions, hints and memo texts translated by the form walker.
QString EncodeLangKey(const QString &text);
QString DecodeLangText(const QString &text);

} // namespace zb
