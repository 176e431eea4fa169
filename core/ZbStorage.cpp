/*
 * Keeps a list of named text values in memory and mirrors them into one section of an INI file.
 * Values flagged Encode are held in complemented form; GetValue and SetValue undo or apply that,
 * and IndexOf finds names case-blind. Changing Active or FileName, or calling Loaded, re-reads the
 * file through RestoreValues, and SaveValues writes every value back. Both go through OpenIniFile,
 * which throws FileError when the file cannot be read.
 */
#include "ZbStorage.h"

namespace zb {

QString TStoredValue::GetDisplayName(int index) const {
    return Name.isEmpty() ? QStringLiteral("Item %1").arg(index) : Name;
}

QString TStoredValue::EnDeCrypt(const QString &value) {
    QString out = value;
    // Complementing each UTF-16 unit undoes itself: 'A' (0x0041) becomes 0xFFBE and back, so one
    // function both encodes and decodes.
    for (QChar &c : out)
        c = QChar(char16_t(~c.unicode()));
    return out;
}

TZbStorage::TZbStorage(QObject *parent) : QObject(parent) {}

void TZbStorage::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    RestoreValues();
}

void TZbStorage::setFileName(const QString &fileName) {
    if (fileName == m_fileName)
        return;
    m_fileName = fileName;
    RestoreValues();
}

TStoredValue &TZbStorage::addValue(const QString &name, const QString &value, bool encode) {
    TStoredValue v;
    v.Name = name;
    v.Encode = encode;
    v.Value = encode ? TStoredValue::EnDeCrypt(value) : value;
    m_values.append(v);
    return m_values.last();
}

int TZbStorage::IndexOf(const QString &name) const {
    // Letter case is ignored the way the platform's case-blind compare does it, also under a
    // Turkish locale: "dil" finds DIL (upper-casing "dil" in Turkish would give "DİL").
    for (int i = 0; i < m_values.size(); ++i)
        if (QString::compare(m_values[i].Name, name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TZbStorage::GetValue(const QString &name) const {
    const int i = IndexOf(name);
    // An unknown name gives an empty string rather than an invalid QVariant.
    if (i < 0)
        return QString();
    const TStoredValue &v = m_values[i];
    return v.Encode ? TStoredValue::EnDeCrypt(v.Value) : v.Value;
}

void TZbStorage::SetValue(const QString &name, const QVariant &value) {
    const QString text = value.toString();
    const int i = IndexOf(name);
    if (i < 0) {
        // An unknown name becomes a new, unencoded entry.
        addValue(name, text);
        return;
    }
    TStoredValue &v = m_values[i];
    v.Value = v.Encode ? TStoredValue::EnDeCrypt(text) : text;
}

bool TZbStorage::OpenIniFile() {
    if (!m_active || m_fileName.isEmpty())
        return false;
    // A fresh IniFile on each open, so every read or save starts from the file as it is on disk.
    m_ini = std::make_unique<IniFile>(m_fileName, IniFile::Encoding::Utf8Bom);
    m_fileDamage.clear();
    QString error;
    if (!m_ini->load(&error)) {
        // An unreadable file must not be overwritten by defaults later on.
        m_ini.reset();
        throw FileError(m_fileName + QStringLiteral(": ") + error);
    }
    m_fileDamage = m_ini->damage();
    return true;
}

void TZbStorage::RestoreValues() {
    if (!OpenIniFile())
        return;
    // Only listed names are read; a key missing from the file keeps the value already held, in
    // stored form.
    for (TStoredValue &v : m_values)
        if (m_ini->valueExists(kSection, v.Name))
            v.Value = m_ini->readString(kSection, v.Name);
}

void TZbStorage::SaveValues() {
    if (!OpenIniFile())
        return;
    for (const TStoredValue &v : m_values)
        m_ini->writeString(kSection, v.Name, v.Value);
    QString error;
    if (!m_ini->save(&error))
        throw FileError(m_fileName + QStringLiteral(": ") + error);
    // The file now holds a clean image, so no damage remains to report.
    m_fileDamage.clear();
}

void TZbStorage::Loaded() {
    RestoreValues();
}

} // namespace zb
