/*
 * Turns tool-menu entries into the record-file format and back, and reads and writes whole record
 * files. Each entry becomes one kSize-byte record holding length-prefixed windows-1254 texts and a
 * little-endian ImageIndex. encode writes the record's fields through putText, and decode reads
 * them back through getText. The file functions simply chain records together, or split the file
 * into records. A file is written only after every entry has been encoded.
 */
#include "AracRecords.h"

#include "TextFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <cstring>

namespace zb {

QString TAraclarItem::displayName(int index) const {
    // For example, an entry with no caption at index 3 gives "Item 3".
    return Caption.isEmpty() ? QStringLiteral("Item %1").arg(index) : Caption;
}

// The returned reference points into m_items and is only valid until the list changes again.
TAraclarItem &TAraclarItems::AddItem() {
    m_items.append(TAraclarItem{});
    return m_items.last();
}

// ---------------------------------------------------------------------------------------------

namespace toolrecord {

// The code page is checked before the length, and the length is counted in characters. For
// example, a 101-character caption against a limit of 100 gives "En fazla 100 karakter olabilir."
QString fieldProblem(const QString &text, int maxChars) {
    if (!fitsAnsi(text))
        return QStringLiteral("Türkçe kod sayfasında olmayan karakterler var.");
    if (text.size() > maxChars)
        return QStringLiteral("En fazla %1 karakter olabilir.").arg(maxChars);
    return {};
}

namespace {
// How a text that does not fit its field is written: the caption and the hint (declared by the
// host, or typed by the user and checked by the editor) are cut to the field, a character outside
// the code page becoming "?"; a program path or shortcut cut short would name another program or
// key, so such a text is refused.
enum class Overflow { Cut, Refuse };

bool putText(QByteArray &record, int offset, int maxChars, const QString &text, const char *field,
             Overflow overflow, QString *error) {
    if (overflow == Overflow::Refuse) {
        if (const QString problem = fieldProblem(text, maxChars); !problem.isEmpty()) {
            if (error)
                *error = QString::fromLatin1(field) + QStringLiteral(": ") + problem;
            return false;
        }
    }
    QString fitting;
    // For a Cut field, the text is cut to maxChars, and each character outside the code page
    // becomes '?'; for example, a 120-character caption keeps its first 100.
    for (const QChar c : QStringView(text).left(maxChars))
        fitting += fitsAnsi(QString(c)) ? c : u'?';
    QStringEncoder encoder("windows-1254");
    // windows-1254 is a single-byte code page, so the byte count equals the character count, at
    // most 150, and it fits in the length byte.
    const QByteArray bytes = encoder.encode(fitting);
    // The length byte comes first and the text follows it. The field's unused bytes keep the zeros
    // the record was created with.
    record[offset] = char(quint8(bytes.size()));
    std::memcpy(record.data() + offset + 1, bytes.constData(), size_t(bytes.size()));
    return true;
}

QString getText(const char *record, int offset, int maxChars, bool *damaged) {
    int length = quint8(record[offset]);
    // A length byte above the field's size is clamped and the record is marked damaged; for
    // example, 200 in the 150-character FileName field reads 150 bytes.
    if (length > maxChars) {
        length = maxChars;
        if (damaged)
            *damaged = true;
    }
    QStringDecoder decoder("windows-1254");
    return decoder.decode(QByteArrayView(record + offset + 1, length));
}
} // namespace

std::optional<QByteArray> encode(const TAraclarItem &item, QString *error) {
    QByteArray record(kSize, '\0');
    // Each field fills its length byte plus its maximum size: Caption uses bytes 0–100, Hint
    // 101–201, ImageIndex 204–207, ShortCut 208–228 and FileName 229–379, which ends at kSize 380.
    // Only ShortCut and FileName are refused when they do not fit, and the error then names the
    // field.
    if (!putText(record, kCaptionOffset, kCaptionMax, item.Caption, "Caption", Overflow::Cut, error) ||
        !putText(record, kHintOffset, kHintMax, item.Hint, "Hint", Overflow::Cut, error) ||
        !putText(record, kShortCutOffset, kShortCutMax, item.ShortCut, "ShortCut", Overflow::Refuse, error) ||
        !putText(record, kFileNameOffset, kFileNameMax, item.FileName, "FileName", Overflow::Refuse, error))
        return std::nullopt;
    qToLittleEndian<qint32>(item.ImageIndex, record.data() + kImageIndexOffset);
    return record;
}

TAraclarItem decode(const char *record, bool *damaged) {
    TAraclarItem item;
    item.Caption = getText(record, kCaptionOffset, kCaptionMax, damaged);
    item.Hint = getText(record, kHintOffset, kHintMax, damaged);
    item.ImageIndex = qFromLittleEndian<qint32>(record + kImageIndexOffset);
    item.ShortCut = getText(record, kShortCutOffset, kShortCutMax, damaged);
    item.FileName = getText(record, kFileNameOffset, kFileNameMax, damaged);
    return item;
}

} // namespace toolrecord

// ---------------------------------------------------------------------------------------------

bool ToolMenuEntries::readRecordFile(const QString &path, QList<TAraclarItem> *items, QString *problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (problem)
            *problem = file.errorString();
        return false;
    }
    bool damaged = false;
    // Only whole records are decoded. For example, 800 bytes give 2 records, and the 40 bytes left
    // over mark the file damaged.
    const qsizetype whole = data.size() / toolrecord::kSize;
    for (qsizetype i = 0; i < whole; ++i)
        items->append(toolrecord::decode(data.constData() + i * toolrecord::kSize, &damaged));
    if (data.size() % toolrecord::kSize != 0)
        damaged = true;
    // A damaged file still returns true with the entries it could read, and problem is set to
    // "damaged".
    if (damaged && problem)
        *problem = QStringLiteral("damaged");
    return true;
}

bool ToolMenuEntries::writeRecordFile(const QString &path, const QList<TAraclarItem> &items, QString *error) {
    QByteArray data;
    data.reserve(items.size() * toolrecord::kSize);
    for (const TAraclarItem &item : items) {
        // The first entry that cannot be encoded stops the write before the file is touched, and
        // the error tells why.
        const std::optional<QByteArray> record = toolrecord::encode(item, error);
        if (!record)
            return false;
        data += *record;
    }
    return writeFileAtomic(path, data, error);
}

} // namespace zb
