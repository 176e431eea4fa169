#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <cstring>

namespace zbtest {

// One column of the older binary grid layout (".ini"), as the older program stored it.
struct OldGridColumn {
    QString titleFontName;
    quint16 titleFontSize = 0;
    quint8 titleFontStyle = 0;
    quint32 titleFontColor = 0;
    quint32 titleColor = 0;
    QString titleCaption;
    QString columnFontName;
    quint16 columnFontSize = 0;
    quint32 columnFontColor = 0;
    quint8 columnFontStyle = 0;
    quint32 columnColor = 0;
    qint32 columnWidth = 0;
    bool columnVisible = true;
    QString columnFieldName;
    bool readOnly = false;
    quint8 buttonStyle = 0;
};

// The column's 492-byte record, written byte by byte at the record's offsets (little-endian; short
// strings a length byte and up to 50 Windows-1254 characters in 51 bytes). filler fills the
// padding and the pick-list area, which a reader must not look at.
inline QByteArray oldGridLayoutRecord(const OldGridColumn &c, char filler = '\0') {
    QByteArray r(492, filler);
    const auto shortString = [&r](int offset, const QString &text) {
        QStringEncoder encoder("windows-1254");
        const QByteArray bytes = QByteArray(encoder.encode(text)).left(50);
        r[offset] = char(bytes.size());
        std::memcpy(r.data() + offset + 1, bytes.constData(), size_t(bytes.size()));
    };
    const auto u16 = [&r](int offset, quint16 v) {
        r[offset] = char(v & 0xff);
        r[offset + 1] = char(v >> 8);
    };
    const auto u32 = [&r](int offset, quint32 v) {
        for (int i = 0; i < 4; ++i)
            r[offset + i] = char((v >> (8 * i)) & 0xff);
    };
    shortString(0, c.titleFontName);
    u16(52, c.titleFontSize);
    r[54] = char(c.titleFontStyle);
    u32(56, c.titleFontColor);
    u32(60, c.titleColor);
    shortString(64, c.titleCaption);
    shortString(115, c.columnFontName);
    u16(166, c.columnFontSize);
    u32(168, c.columnFontColor);
    r[172] = char(c.columnFontStyle);
    u32(176, c.columnColor);
    u32(180, quint32(c.columnWidth));
    r[184] = c.columnVisible ? 1 : 0;
    shortString(185, c.columnFieldName);
    r[236] = c.readOnly ? 1 : 0;
    r[237] = char(c.buttonStyle);
    return r;
}

} // namespace zbtest
