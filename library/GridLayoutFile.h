#pragma once

// The records of a grid's layout files. The current form (".agr") is an INI-form text file, UTF-8
// with a byte-order mark: one section per column named by its field name, and a section "SELFGRID"
// with the number of fixed columns. The older form (".ini") is a binary file of 492-byte records,
// one per column, read once and converted.

#include "GridColors.h"
#include "IniFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace zb {

// What the ".agr" file keeps of one column.
struct GridColumnLayout {
    QString fieldName;
    int index = 0;
    TColor color = clWindow;
    bool visible = true;
    int width = 64;
    QString fontName = QStringLiteral("MS Sans Serif");
    TColor fontColor = clWindow;
    int fontSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

inline const QString kSelfGridSection = QStringLiteral("SELFGRID");
inline const QString kFixedColsKey = QStringLiteral("FIXEDCOLS");

// FileName with its extension changed to ".agr" (added when it has none).
QString layoutAgrPath(const QString &fileName);
// True when FileName's extension is exactly ".ini" (the older layout; the test is case-sensitive).
bool hasOldLayoutExtension(const QString &fileName);

// Erases the column's section and writes its eleven keys in their order.
void writeColumnSection(IniFile &ini, const GridColumnLayout &column);
// Reads a column's section. position is the section's place in the file (the default index);
// currentWidth the width kept when the file gives none. Nothing when a colour text cannot be read.
std::optional<GridColumnLayout> readColumnSection(const IniFile &ini, const QString &section, int position,
                                                  int currentWidth);

// One record of the older binary layout file.
struct TZbGridFile {
    static constexpr int kSize = 492;
    QString TitleFontName;
    quint16 TitleFontSize = 0;
    quint8 TitleFontStyle = 0; // 1 bold, 2 italic, 4 underline, 8 struck out
    TColor TitleFontColor = 0;
    TColor TitleColor = 0;
    QString TitleCaption;
    QString ColumnFontName;
    quint16 ColumnFontSize = 0;
    TColor ColumnFontColor = 0;
    quint8 ColumnFontStyle = 0;
    TColor ColumnColor = 0;
    qint32 ColumnWidth = 0;
    bool ColumnVisible = true;
    QString ColumnFieldName;
    bool ReadOnly = false;
    quint8 ButtonStyle = 0; // 0 automatic, 1 ellipsis, 2 none

    // Reads a record from exactly kSize bytes.
    static TZbGridFile fromBytes(const QByteArray &bytes);
    // The record as the older program wrote it (the pick-list area left empty).
    QByteArray toBytes() const;
};

// The whole records of an older layout file (a trailing partial record is not one); nothing, and
// the reason, when the file cannot be read. Only a regular file is read, without waiting: a FIFO
// under the file's name would hold the form for good.
std::optional<QList<TZbGridFile>> readOldLayoutFile(const QString &path, QString *error = nullptr);

} // namespace zb
