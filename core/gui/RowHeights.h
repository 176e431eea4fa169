#pragma once

#include <QFont>
#include <QList>

#include <functional>

class QTableView;
class QWidget;

namespace zb {

// The height a row of a list or grid needs to show one line of text in font: the font's line
// spacing (so that descenders and underscores show), the style's focus-frame margin above and
// below the text, and one pixel for the grid line between rows.
int textRowHeight(const QWidget &view, const QFont &font);

// Keeps the rows of table as high as textRowHeight of its font plus extra, and of every font
// cellFonts gives (fonts of single columns), now and whenever the table's font or style changes.
void keepRowsFittingText(QTableView *table, int extra = 0, std::function<QList<QFont>()> cellFonts = {});
// Fits the rows of a table given to keepRowsFittingText once more (after its cell fonts changed).
void fitRowsToText(QTableView *table);

} // namespace zb
