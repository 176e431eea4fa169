#include "JobTableFile.h"

#include "FloatText.h"
#include "IniFile.h"

#include <QFile>
#include <QFileInfo>

namespace zb {

QString FieldToIniText(const TField &field) {
    if (field.isNull())
        return {};
    switch (field.dataType()) {
    case FieldType::Boolean:
        return field.asBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldType::Float:
    case FieldType::Currency:
        return floatToText(field.asFloat());
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return floatToText(field.asDateTime());
    default:
        return field.asString();
    }
}

QString dataSetToIniText(TDataSet &dataSet) {
    IniFile ini;
    if (!dataSet.active())
        dataSet.open();
    dataSet.checkBrowseMode();
    const int remembered = dataSet.recNo();
    dataSet.disableControls();
    try {
        dataSet.first();
        int n = 0;
        while (!dataSet.eof()) {
            const QString section = QStringLiteral("RecNo%1").arg(++n);
            for (int i = 0; i < dataSet.fieldCount(); ++i) {
                const TField *f = dataSet.field(i);
                // A value holding a line break would end its line early and lose the rest.
                QString text = FieldToIniText(*f);
                text.replace(u'\r', u' ').replace(u'\n', u' ');
                ini.writeString(section, f->fieldName(), text);
            }
            dataSet.next();
        }
        if (remembered > 0)
            dataSet.setRecNo(remembered);
    } catch (...) {
        dataSet.enableControls();
        throw;
    }
    dataSet.enableControls();
    return ini.text();
}

void saveDataSetToFile(TDataSet &dataSet, const QString &fileName) {
    const QString text = dataSetToIniText(dataSet);
    // Job tables hold database and archive passwords: a new file is readable by its owner only
    // from its first byte on. A replaced file keeps the rights it had.
    QString error;
    if (!writeFileAtomic(fileName, encodeAnsiOrUtf8Bom(text), &error, QFile::ReadOwner | QFile::WriteOwner))
        throw FileError(QStringLiteral("%1: %2").arg(fileName, error));
}

namespace {
void storeValue(TField &field, const QString &value) {
    switch (field.dataType()) {
    case FieldType::Float:
    case FieldType::Currency: {
        auto v = textToFloat(value);
        if (!v)
            return;
        field.setAsFloat(*v);
        break;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        auto v = textToFloat(value);
        if (!v)
            return;
        field.setAsDateTime(*v);
        break;
    }
    case FieldType::Boolean:
        field.setAsBoolean(value == u"1");
        break;
    default:
        field.setAsString(value);
        break;
    }
}
} // namespace

void loadDataSetFromText(TDataSet &dataSet, const QString &text) {
    if (!dataSet.active())
        dataSet.open();
    dataSet.emptyTable();
    IniFile ini;
    ini.setText(text);
    dataSet.disableControls();
    try {
        for (const IniFile::Section &section : ini.allSections()) {
            dataSet.append();
            for (const IniFile::Entry &e : section.entries) {
                try {
                    TField *f = dataSet.findField(e.key);
                    if (!f || e.value.isEmpty())
                        continue;
                    storeValue(*f, e.value);
                } catch (const std::exception &) {
                    // One bad value costs only that value; the field keeps what it had.
                }
            }
            dataSet.post();
        }
        dataSet.first();
    } catch (...) {
        if (dataSet.isEditing())
            dataSet.cancel();
        dataSet.enableControls();
        throw;
    }
    dataSet.enableControls();
}

void loadDataSetFromFile(TDataSet &dataSet, const QString &fileName) {
    if (!dataSet.active())
        dataSet.open();
    dataSet.emptyTable();
    if (!QFileInfo::exists(fileName))
        return;
    QString text, error;
    if (!readTextFile(fileName, TextFallback::Ansi, &text, &error))
        throw FileError(QStringLiteral("%1: %2").arg(fileName, error));
    loadDataSetFromText(dataSet, text);
}

} // namespace zb
