#pragma once

#include "IniFile.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace zb {

// One named value of a settings store. With Encode set, the value is kept (and written) in its
// complemented form, so the file does not show it as plain text.
class TStoredValue {
public:
    QString Name;
    QString Value;
    bool Encode = false;

    QString GetDisplayName(int index) const;
    static QString EnDeCrypt(const QString &value);
};

// A list of named text values mirrored into section "ZbStored" of an INI file (UTF-8 with BOM).
// Other sections and keys of the file are kept as they are. Each RestoreValues and SaveValues
// starts from the file as it is on disk at that moment.
class TZbStorage : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
public:
    static inline const QString kSection = QStringLiteral("ZbStored");

    explicit TZbStorage(QObject *parent = nullptr);

    bool Active() const { return m_active; }
    void setActive(bool active);
    QString FileName() const { return m_fileName; }
    void setFileName(const QString &fileName);

    // The collection (design-time list of values).
    QVector<TStoredValue> &StoredValues() { return m_values; }
    const QVector<TStoredValue> &StoredValues() const { return m_values; }
    TStoredValue &addValue(const QString &name, const QString &value, bool encode = false);
    int IndexOf(const QString &name) const; // case-blind; -1 when absent

    QVariant GetValue(const QString &name) const;
    void SetValue(const QString &name, const QVariant &value);

    void RestoreValues();
    // Writes every value into the file; throws FileError when the file cannot be written.
    void SaveValues();

    // What the last read of the file met that is no well-formed line (IniFile::damage): the values
    // were read as far as the file could be read. Empty for a clean or absent file, and after a
    // save (the file then holds a clean image). A damaged file is written only by SaveValues, so
    // a caller that writes only for the user's changes leaves it as it is.
    const std::vector<IniFile::DamagedLine> &FileDamage() const { return m_fileDamage; }

    // Called once the store's values have been set up, as after streaming from a form.
    void Loaded();

private:
    bool OpenIniFile();

    bool m_active = true;
    QString m_fileName;
    QVector<TStoredValue> m_values;
    std::unique_ptr<IniFile> m_ini;
    std::vector<IniFile::DamagedLine> m_fileDamage;
};

} // namespace zb
