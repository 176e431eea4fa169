#pragma once

#include "DataSet.h"
#include "TextFile.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zb {

// A table stored as an INI-form text: one section "RecNo<n>" per record, one key per field in field
// order, values as FieldToIniText gives them, CR LF, an empty line after each section, the
// Turkish code page (UTF-8 with a byte-order mark when a value does not fit it).

QString FieldToIniText(const TField &field);
// The whole file text of a data set (the cursor ends where it was).
QString dataSetToIniText(TDataSet &dataSet);

// Writes the table atomically: a failed write leaves the previous file whole. Throws FileError.
// Job files are not written this way (a record the table could not hold would be lost): they are
// changed record by record through JobTableText.
void saveDataSetToFile(TDataSet &dataSet, const QString &fileName);

// What a load met that the table could not take as it stands in the file.
struct TableLoadReport {
    // A value longer than its field, left out of the loaded record (the field keeps what it had):
    // "RecNo3 (Muhasebe): ACIKLAMA, 201 > 200". The file keeps the value as it is.
    QStringList leftOutValues;
    // A record left out of the table because the value of one of its key fields is longer than
    // its field: "RecNo3 (MMM...): YEDEK_ADI, 40 > 30". The file keeps the record as it is.
    QStringList skippedRecords;
    // A record left out of the table because it has no value for one of its required fields, as a
    // record cut short has (a full disk or a power cut while a file was written): "RecNo2:
    // YEDEK_ADI", also when the file ends inside that value ("YEDEK_ADI=Stok Haf"). Without its key
    // it could be found by no name. A record cut in a line after its key is named with that line's
    // key as far as it was written ("RecNo2: MSN_FILE"). The file keeps the record as it is.
    QStringList cutRecords;
    // A value that is no value of its field's type ("RecNo2 (Muhasebe): SILGUN=abc"); the field
    // keeps its default, the file keeps the value.
    QStringList badValues;
    // Section headers that are damaged (no closing "]") or repeated, each with its line number:
    // "[RecNo2 (7)". Each such header still starts a record of its own.
    QStringList damagedHeaders;
    QStringList repeatedHeaders;
    bool clean() const {
        return leftOutValues.isEmpty() && skippedRecords.isEmpty() && cutRecords.isEmpty() &&
               badValues.isEmpty() && damagedHeaders.isEmpty() && repeatedHeaders.isEmpty();
    }
};

// Why a file's decoded text cannot be a table file ("" when it can): binary bytes (a NUL
// character, as a UTF-16 file without a byte-order mark gives), or text without any section.
QString tableFileProblem(const QString &text);

// Opens the data set, empties it, and appends one record per section header of the file, in file
// order (a repeated or damaged header starts a record of its own, and is reported; keys matched to
// fields by name, case-blind; unknown keys and empty values are skipped). A value longer than its
// field, or not of its field's type, costs only that value: the record is loaded without it (the
// field keeps what it had, never a cut text) and the value is named in the report. A record whose
// value of one of keyFields is too long stays out whole (it would be another record under a cut or
// empty key) and is named; so does a record without a value for one of requiredFields (a record
// cut short), and, when requiredFields are given, a record holding the line the file ends in
// without its line break (cut inside that line; the value of that line counts as no value). Only a file that
// is not there at all leaves the table empty. Anything else that cannot be read (a folder without rights, a
// file where the folder should be, a symbolic-link loop, a FIFO) or is not a table file throws FileError, and
// an error raised while posting a record (a before-post check) reaches the caller. Loading never writes the
// file.
void loadDataSetFromFile(TDataSet &dataSet, const QString &fileName, TableLoadReport *report = nullptr,
                         const QStringList &keyFields = {}, const QStringList &requiredFields = {});
void loadDataSetFromText(TDataSet &dataSet, const QString &text, TableLoadReport *report = nullptr,
                         const QStringList &keyFields = {}, const QStringList &requiredFields = {});

// The records of a table file exactly as they stand in it, changed one record at a time: every
// record not changed is written back as it was read (its text, values the program's tables could
// not hold and a record cut short included). Records changed or added are written as sections
// "RecNo<n>" numbered by their place (a number a record written as read has in its header is
// skipped), in their order.
class JobTableText {
public:
    struct Record {
        struct Entry {
            QString key;
            QString value;
        };
        std::vector<Entry> entries;              // changed through setValue
        QString value(const QString &key) const; // "" when the record has no such key
        void setValue(const QString &key, const QString &value);
        // The file ends inside this record's last line, before its line break (the program writes
        // every line with one): the record was cut as the file was written. It is found by no
        // name, and stays the file's last record as it was read.
        bool cut() const { return m_cut; }

    private:
        friend class JobTableText;
        QString m_header; // the name in its header as read
        // Its text as read from the file, from its header line up to the next header; empty once
        // changed, or for a record made by the program. A record read and not changed is written
        // back as it was read, byte for byte in the file's code page.
        QString m_asRead;
        bool m_cut = false;
    };

    // Reads the file; a file that is not there at all gives no records. Throws FileError when the file cannot
    // be read or is not a table file: such a file is never written over.
    static JobTableText readFile(const QString &fileName);
    static JobTableText fromText(const QString &text);

    int recordCount() const { return int(m_records.size()); }
    Record &record(int index) { return m_records.at(size_t(index)); }
    const Record &record(int index) const { return m_records.at(size_t(index)); }
    // The first record, not cut, whose key holds exactly value; -1 when there is none.
    int indexOf(const QString &key, const QString &value) const;
    // A record of the data set's current record: its fields in order, as FieldToIniText writes them.
    static Record recordOf(const TDataSet &dataSet);
    void replace(int index, Record record) { m_records.at(size_t(index)) = std::move(record); }
    // Inserts before index; an index out of range appends (before a cut last record, which stays
    // the last).
    void insert(int index, Record record);
    void remove(int index) { m_records.erase(m_records.begin() + index); }

    QString text() const;
    // Writes the text atomically (Windows-1254, or UTF-8 with a byte-order mark); the file (new or
    // replaced) is readable and writable by its owner only (0600). Throws FileError.
    void save(const QString &fileName) const;

private:
    std::vector<Record> m_records;
};

} // namespace zb
