#include "JobTableFile.h"

#include "FloatText.h"
#include "IniFile.h"
#include "SystemErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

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

namespace {
// One value as it goes into a line: a line break would end the line early and lose the rest.
QString lineValue(QString text) {
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

void appendSection(QString &out, int number, const JobTableText::Record &record) {
    out += QStringLiteral("[RecNo%1]\r\n").arg(number);
    for (const JobTableText::Record::Entry &e : record.entries) {
        out += e.key;
        out += u'=';
        out += e.value;
        out += QStringLiteral("\r\n");
    }
    out += QStringLiteral("\r\n");
}

void writeTableText(const QString &fileName, const QString &text) {
    // Job tables hold database and archive passwords: the file is readable by its owner only from
    // its first byte on, also when the file it replaces had wider rights.
    QString error;
    if (!writeFileAtomic(fileName, encodeAnsiOrUtf8Bom(text), &error, QFile::ReadOwner | QFile::WriteOwner,
                         RightsOfFile::Given))
        throw FileError(QStringLiteral("%1: %2").arg(fileName, error));
}

// The file's bytes and text; throws FileError when it cannot be read or is not a table file.
// False when there is no file at all: only then does the table start empty. A folder that cannot
// be read, a file where the folder should be, a symbolic-link loop or a FIFO is an error, so the
// file it hides is never taken for an empty table and written over.
bool readTableFile(const QString &fileName, QString *text) {
    if (pathIsAbsent(fileName))
        return false;
    QByteArray bytes;
    QString error;
    if (!readRegularFile(fileName, &bytes, &error))
        throw FileError(QStringLiteral("%1: %2").arg(fileName, error));
    *text = decodeText(bytes, TextFallback::Ansi);
    const QString problem = tableFileProblem(*text);
    if (!problem.isEmpty())
        throw FileError(QStringLiteral("%1: %2").arg(fileName, problem));
    return true;
}

// One section of a table file: its entries, and its text as it stands in the file (from its header
// line up to the next header), so that a record nobody changes is written back as it was read.
struct TableSection {
    QString name;
    std::vector<IniFile::Entry> entries;
    QString asRead;
    // The key of the section's line that the file ends in without its line break: the program
    // writes every line with one, so that line, and the record holding it, is cut (a full disk or a
    // power cut while the file was written). Its value, a name among them, may be a part of one.
    std::optional<QString> cutKey;
};

// The sections of a table file, each header its own record in file order, as the file's reader
// has always taken them (the number after "RecNo" is not used): a repeated header is not merged
// into the earlier section of that name, and a header that lost its "]" still starts a record
// instead of gluing its lines onto the record above. Both are named in the report.
std::vector<TableSection> tableSections(const QString &text, TableLoadReport *report) {
    std::vector<TableSection> sections;
    std::vector<qsizetype> starts; // where each section's header line starts in the text
    QSet<QString> seen;
    int lineNumber = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype lineStart = at;
        qsizetype end = at;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        // A line ends at CR LF, CR or LF; the last one may end at the end of the text only (cut).
        const bool ended = end < text.size();
        at = end;
        if (ended)
            at += text.sliced(end).startsWith(u"\r\n") ? 2 : 1;
        ++lineNumber;
        const QString line = text.sliced(lineStart, end - lineStart).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const bool closed = line.endsWith(u']');
            const QString name = (closed ? line.mid(1, line.size() - 2) : line.mid(1)).trimmed();
            const QString where = QStringLiteral("%1 (%2)").arg(line).arg(lineNumber);
            if (report && !closed)
                report->damagedHeaders << where;
            else if (report && seen.contains(name.toUpper()))
                report->repeatedHeaders << where;
            seen.insert(name.toUpper());
            sections.push_back({name, {}, {}, std::nullopt});
            starts.push_back(lineStart);
            if (!ended)
                sections.back().cutKey = QString();
            continue;
        }
        if (sections.empty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq < 0 ? line : line.left(eq).trimmed();
        sections.back().entries.push_back({key, eq < 0 ? QString() : line.mid(eq + 1).trimmed()});
        if (!ended)
            sections.back().cutKey = key;
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        const qsizetype until = i + 1 < starts.size() ? starts[i + 1] : text.size();
        sections[i].asRead = text.sliced(starts[i], until - starts[i]);
    }
    return sections;
}

QString recordLabel(const TableSection &section) {
    for (const IniFile::Entry &e : section.entries)
        if (e.key.compare(QLatin1String("YEDEK_ADI"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("%1 (%2)").arg(section.name, e.value);
    return section.name;
}
} // namespace

QString dataSetToIniText(TDataSet &dataSet) {
    if (!dataSet.active())
        dataSet.open();
    dataSet.checkBrowseMode();
    const int remembered = dataSet.recNo();
    QString out;
    dataSet.disableControls();
    try {
        dataSet.first();
        int n = 0;
        while (!dataSet.eof()) {
            appendSection(out, ++n, JobTableText::recordOf(dataSet));
            dataSet.next();
        }
        if (remembered > 0)
            dataSet.setRecNo(remembered);
    } catch (...) {
        dataSet.enableControls();
        throw;
    }
    dataSet.enableControls();
    return out;
}

void saveDataSetToFile(TDataSet &dataSet, const QString &fileName) {
    writeTableText(fileName, dataSetToIniText(dataSet));
}

QString tableFileProblem(const QString &text) {
    if (text.contains(QChar(0)))
        return QStringLiteral("Dosya metin değil (ikili veya bayt sırası işaretsiz UTF-16).");
    bool content = false;
    for (const QString &raw : splitLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A header that lost its "]" still starts a record (and is reported by the load).
        if (line.startsWith(u'['))
            return {};
        content = true;
    }
    return content ? QStringLiteral("Dosyada kayıt bölümü yok.") : QString();
}

namespace {
// Stores one text into a field; false when the text is no value of the field's type (or too long).
bool storeValue(TField &field, const QString &value) {
    try {
        switch (field.dataType()) {
        case FieldType::Float:
        case FieldType::Currency: {
            auto v = textToFloat(value);
            if (!v)
                return false;
            field.setAsFloat(*v);
            break;
        }
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime: {
            auto v = textToFloat(value);
            if (!v)
                return false;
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
    } catch (const std::exception &) {
        return false;
    }
    return true;
}
} // namespace

void loadDataSetFromText(TDataSet &dataSet, const QString &text, TableLoadReport *report,
                         const QStringList &keyFields, const QStringList &requiredFields) {
    if (!dataSet.active())
        dataSet.open();
    dataSet.emptyTable();
    const std::vector<TableSection> sections = tableSections(text, report);
    const auto tooLong = [](const TField *f, const QString &value) {
        return f && f->dataType() == FieldType::String && f->size() > 0 && value.size() > f->size();
    };
    const auto tooLongText = [](const TField *f, const QString &value) {
        return QStringLiteral("%1, %2 > %3").arg(f->fieldName()).arg(value.size()).arg(f->size());
    };
    dataSet.disableControls();
    try {
        for (const TableSection &section : sections) {
            // A key too long for its field would load the record under another key (cut or
            // empty): the record stays out of the table instead, as it stands in the file.
            QStringList keysTooLong;
            QStringList keysMissing = requiredFields;
            for (const IniFile::Entry &e : section.entries) {
                const TField *f = dataSet.findField(e.key);
                if (tooLong(f, e.value) && keyFields.contains(f->fieldName(), Qt::CaseInsensitive))
                    keysTooLong << tooLongText(f, e.value);
                // The value of the cut line may be a part of one ("Stok Haf" of "Stok Haftalık").
                const bool cutValue = section.cutKey && &e == &section.entries.back();
                if (!e.value.isEmpty() && !cutValue)
                    keysMissing.removeIf(
                        [&e](const QString &k) { return k.compare(e.key, Qt::CaseInsensitive) == 0; });
            }
            // A record without a required value is one cut short before its end (a job's name is
            // among the last keys of its record, and no version wrote a record without it): what
            // it holds is a part of a record that cannot be found by its key, and it would load as
            // a record without one. So is, where whole records are required, one whose line the
            // file ends in without its line break, whichever line that is.
            if (!keysMissing.isEmpty() || (section.cutKey && !requiredFields.isEmpty())) {
                if (report)
                    report->cutRecords
                        << section.name + QStringLiteral(": ") +
                               (keysMissing.isEmpty() ? *section.cutKey : keysMissing.join(u", "));
                continue;
            }
            if (!keysTooLong.isEmpty()) {
                if (report)
                    report->skippedRecords
                        << recordLabel(section) + QStringLiteral(": ") + keysTooLong.join(u"; ");
                continue;
            }
            dataSet.append();
            for (const IniFile::Entry &e : section.entries) {
                TField *f = dataSet.findField(e.key);
                if (!f || e.value.isEmpty())
                    continue;
                // Any other value too long for its field costs only that value; the file keeps it
                // until the record is stored again.
                if (tooLong(f, e.value)) {
                    if (report)
                        report->leftOutValues
                            << recordLabel(section) + QStringLiteral(": ") + tooLongText(f, e.value);
                    continue;
                }
                // One bad value costs only that value; the field keeps what it had.
                if (!storeValue(*f, e.value) && report)
                    report->badValues << recordLabel(section) + QStringLiteral(": ") + e.key + u'=' + e.value;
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

void loadDataSetFromFile(TDataSet &dataSet, const QString &fileName, TableLoadReport *report,
                         const QStringList &keyFields, const QStringList &requiredFields) {
    if (!dataSet.active())
        dataSet.open();
    dataSet.emptyTable();
    QString text;
    if (!readTableFile(fileName, &text))
        return;
    loadDataSetFromText(dataSet, text, report, keyFields, requiredFields);
}

// ---- JobTableText ----

QString JobTableText::Record::value(const QString &key) const {
    for (const Entry &e : entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    return {};
}

void JobTableText::Record::setValue(const QString &key, const QString &value) {
    // Changed, the record is written anew as the program writes records.
    m_asRead.clear();
    m_cut = false;
    for (Entry &e : entries) {
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = lineValue(value);
            return;
        }
    }
    entries.push_back({key, lineValue(value)});
}

JobTableText JobTableText::readFile(const QString &fileName) {
    QString text;
    if (!readTableFile(fileName, &text))
        return {};
    return fromText(text);
}

JobTableText JobTableText::fromText(const QString &text) {
    const std::vector<TableSection> sections = tableSections(text, nullptr);
    JobTableText table;
    table.m_records.reserve(sections.size());
    for (const TableSection &section : sections) {
        Record record;
        record.entries.reserve(section.entries.size());
        for (const IniFile::Entry &e : section.entries)
            record.entries.push_back({e.key, e.value});
        record.m_header = section.name;
        record.m_asRead = section.asRead;
        record.m_cut = section.cutKey.has_value();
        table.m_records.push_back(std::move(record));
    }
    return table;
}

int JobTableText::indexOf(const QString &key, const QString &value) const {
    for (size_t i = 0; i < m_records.size(); ++i)
        if (!m_records[i].cut() && m_records[i].value(key) == value)
            return int(i);
    return -1;
}

JobTableText::Record JobTableText::recordOf(const TDataSet &dataSet) {
    Record record;
    record.entries.reserve(size_t(dataSet.fieldCount()));
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const TField *f = dataSet.field(i);
        record.entries.push_back({f->fieldName(), lineValue(FieldToIniText(*f))});
    }
    return record;
}

void JobTableText::insert(int index, Record record) {
    // A cut record stays the file's last: a record written after it would end its cut line.
    const int end = !m_records.empty() && m_records.back().cut() ? recordCount() - 1 : recordCount();
    if (index < 0 || index >= end)
        index = end;
    m_records.insert(m_records.begin() + index, std::move(record));
}

QString JobTableText::text() const {
    // A record written anew is numbered by its place, unless a record written as read already has
    // that header: every header stays one of its own.
    QSet<QString> taken;
    for (const Record &record : m_records)
        if (!record.m_asRead.isEmpty())
            taken.insert(record.m_header.toUpper());
    QString out;
    int n = 0;
    for (const Record &record : m_records) {
        ++n;
        // A record read without a line break after its last line (a comment, blanks) gets one
        // before a record follows it, which would otherwise start inside that line.
        if (!out.isEmpty() && !out.endsWith(u'\n') && !out.endsWith(u'\r'))
            out += QStringLiteral("\r\n");
        if (!record.m_asRead.isEmpty()) {
            out += record.m_asRead;
            continue;
        }
        int number = n;
        while (taken.contains(QStringLiteral("RECNO%1").arg(number)))
            ++number;
        taken.insert(QStringLiteral("RECNO%1").arg(number));
        appendSection(out, number, record);
    }
    return out;
}

void JobTableText::save(const QString &fileName) const {
    writeTableText(fileName, text());
}

} // namespace zb
