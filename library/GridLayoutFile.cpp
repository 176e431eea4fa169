/*
 * Converts a grid's column layout between its stored forms. It names the ".agr" file beside a
 * given file, and writes or reads one column's INI section through IniFile, with a default for
 * each missing key. It also decodes and encodes the older fixed-size binary records field by
 * field, at fixed little-endian offsets. Their texts are length-prefixed Windows-1254 strings of
 * at most 50 bytes.
 */
#include "GridLayoutFile.h"

#include "TextFile.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

namespace zb {

// The folder part is whatever precedes the bare name in the given text, so its separators stay as
// given. Only the last dot counts, so "a.b.ini" gives "a.b.agr" and "layout" gives "layout.agr".
QString layoutAgrPath(const QString &fileName) {
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString folder = fileName.left(fileName.size() - name.size());
    return folder + base + QStringLiteral(".agr");
}

// Only the last dot is looked at: "x.tar.ini" is old, while "x.INI" and "x.ini.bak" are not.
bool hasOldLayoutExtension(const QString &fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && name.mid(dot) == QStringLiteral(".ini");
}

void writeColumnSection(IniFile &ini, const GridColumnLayout &c) {
    const QString &s = c.fieldName;
    // Erasing first drops any key the section held beyond the eleven written below, so a rewrite
    // leaves exactly these keys.
    ini.eraseSection(s);
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    ini.writeString(s, QStringLiteral("INDEX"), QString::number(c.index));
    ini.writeString(s, QStringLiteral("COLOR"), ColorToString(c.color));
    ini.writeString(s, QStringLiteral("VISIBLE"), flag(c.visible));
    ini.writeString(s, QStringLiteral("WIDTH"), QString::number(c.width));
    ini.writeString(s, QStringLiteral("FONT_NAME"), c.fontName);
    ini.writeString(s, QStringLiteral("FONT_COLOR"), ColorToString(c.fontColor));
    ini.writeString(s, QStringLiteral("FONT_SIZE"), QString::number(c.fontSize));
    ini.writeString(s, QStringLiteral("FONT_BOLD"), flag(c.bold));
    ini.writeString(s, QStringLiteral("FONT_ITALIC"), flag(c.italic));
    ini.writeString(s, QStringLiteral("FONT_UNDERLINE"), flag(c.underline));
    ini.writeString(s, QStringLiteral("FONT_STRIKEOUT"), flag(c.strikeout));
}

namespace {

// An integer key as the platform reads it: a value that is no number gives the default.
int readInt(const IniFile &ini, const QString &section, const QString &key, int defaultValue) {
    const QString text = ini.readString(section, key).trimmed();
    bool ok = false;
    int v = 0;
    // A leading "$" marks hexadecimal: "$1F" gives 31, and "$FFFFFFFF" wraps through the cast to
    // -1.
    if (text.startsWith(u'$'))
        v = int(text.mid(1).toUInt(&ok, 16));
    else
        v = text.toInt(&ok);
    // Empty or non-numeric text, or a number out of int range, fails the conversion and yields
    // defaultValue.
    return ok ? v : defaultValue;
}

} // namespace

std::optional<GridColumnLayout> readColumnSection(const IniFile &ini, const QString &section, int position,
                                                  int currentWidth) {
    GridColumnLayout c;
    c.fieldName = section;
    // A missing INDEX falls back to the section's position in the file.
    c.index = readInt(ini, section, QStringLiteral("INDEX"), position);
    const auto color =
        StringToColor(ini.readString(section, QStringLiteral("COLOR"), QStringLiteral("clWindow")));
    const auto fontColor =
        StringToColor(ini.readString(section, QStringLiteral("FONT_COLOR"), QStringLiteral("clWindow")));
    // Both colour texts are converted before either is stored, so one unreadable colour drops the
    // whole column instead of giving a half-filled layout.
    if (!color || !fontColor)
        return std::nullopt;
    c.color = *color;
    c.fontColor = *fontColor;
    // VISIBLE counts any non-zero number as true, while the four font flags below are true only
    // for exactly 1: "2" makes a column visible but not bold.
    c.visible = readInt(ini, section, QStringLiteral("VISIBLE"), 1) != 0;
    // A missing or unreadable WIDTH keeps the width the caller passes in.
    c.width = readInt(ini, section, QStringLiteral("WIDTH"), currentWidth);
    c.fontName = ini.readString(section, QStringLiteral("FONT_NAME"), QStringLiteral("MS Sans Serif"));
    c.fontSize = readInt(ini, section, QStringLiteral("FONT_SIZE"), 8);
    c.bold = readInt(ini, section, QStringLiteral("FONT_BOLD"), 0) == 1;
    c.italic = readInt(ini, section, QStringLiteral("FONT_ITALIC"), 0) == 1;
    c.underline = readInt(ini, section, QStringLiteral("FONT_UNDERLINE"), 0) == 1;
    c.strikeout = readInt(ini, section, QStringLiteral("FONT_STRIKEOUT"), 0) == 1;
    return c;
}

// ---------------------------------------------------------------------------------------------
// The older binary record

namespace {

QString shortString(const QByteArray &b, int offset) {
    // The length byte is capped at 50 so a damaged byte cannot pull the following field's bytes
    // into this text.
    const int length = qMin(int(quint8(b[offset])), 50);
    QStringDecoder decoder("windows-1254");
    return decoder.decode(b.mid(offset + 1, length));
}

void putShortString(QByteArray &b, int offset, const QString &text) {
    QStringEncoder encoder("windows-1254");
    QByteArray bytes = encoder.encode(text);
    // Windows-1254 has one byte per character, so cutting the bytes to 50 keeps at most 50
    // characters and the length fits the single length byte.
    bytes.truncate(50);
    b[offset] = char(bytes.size());
    for (int i = 0; i < bytes.size(); ++i)
        b[offset + 1 + i] = bytes[i];
}

quint16 u16(const QByteArray &b, int offset) {
    return qFromLittleEndian<quint16>(b.constData() + offset);
}

qint32 i32(const QByteArray &b, int offset) {
    return qFromLittleEndian<qint32>(b.constData() + offset);
}

void put16(QByteArray &b, int offset, quint16 v) {
    qToLittleEndian<quint16>(v, b.data() + offset);
}

void put32(QByteArray &b, int offset, qint32 v) {
    qToLittleEndian<qint32>(v, b.data() + offset);
}

} // namespace

TZbGridFile TZbGridFile::fromBytes(const QByteArray &b) {
    TZbGridFile r;
    // A short input yields a record with all default values, not an error.
    if (b.size() < kSize)
        return r;
    r.TitleFontName = shortString(b, 0);
    r.TitleFontSize = u16(b, 52);
    r.TitleFontStyle = quint8(b[54]);
    r.TitleFontColor = i32(b, 56);
    r.TitleColor = i32(b, 60);
    r.TitleCaption = shortString(b, 64);
    r.ColumnFontName = shortString(b, 115);
    r.ColumnFontSize = u16(b, 166);
    r.ColumnFontColor = i32(b, 168);
    r.ColumnFontStyle = quint8(b[172]);
    r.ColumnColor = i32(b, 176);
    r.ColumnWidth = i32(b, 180);
    r.ColumnVisible = b[184] != 0;
    r.ColumnFieldName = shortString(b, 185);
    r.ReadOnly = b[236] != 0;
    r.ButtonStyle = quint8(b[237]);
    return r;
}

QByteArray TZbGridFile::toBytes() const {
    // Every byte not written below stays zero, including the gaps between fields and everything
    // past offset 237.
    QByteArray b(kSize, '\0');
    putShortString(b, 0, TitleFontName);
    put16(b, 52, TitleFontSize);
    b[54] = char(TitleFontStyle);
    put32(b, 56, TitleFontColor);
    put32(b, 60, TitleColor);
    putShortString(b, 64, TitleCaption);
    putShortString(b, 115, ColumnFontName);
    put16(b, 166, ColumnFontSize);
    put32(b, 168, ColumnFontColor);
    b[172] = char(ColumnFontStyle);
    put32(b, 176, ColumnColor);
    put32(b, 180, ColumnWidth);
    b[184] = ColumnVisible ? 1 : 0;
    putShortString(b, 185, ColumnFieldName);
    b[236] = ReadOnly ? 1 : 0;
    b[237] = char(ButtonStyle);
    return b;
}

std::optional<QList<TZbGridFile>> readOldLayoutFile(const QString &path, QString *error) {
    QByteArray all;
    if (!readRegularFile(path, &all, error))
        return std::nullopt;
    QList<TZbGridFile> records;
    // The loop stops before a trailing fragment shorter than kSize, so a 1000-byte file gives two
    // records and its last 16 bytes are ignored.
    for (qsizetype at = 0; at + TZbGridFile::kSize <= all.size(); at += TZbGridFile::kSize)
        records << TZbGridFile::fromBytes(all.mid(at, TZbGridFile::kSize));
    return records;
}

} // namespace zb
