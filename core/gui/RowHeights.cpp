/*
 * Works out how high a table row must be for one line of text and keeps a table's rows at that
 * height. keepRowsFittingText attaches one RowHeightKeeper to a table as a child object that
 * filters the table's events, so it fits the rows at once and again on each font or style change.
 * fitRowsToText finds that keeper again, so callers can refit after their own cell fonts change. A
 * table without a keeper is left as it is.
 */
#include "RowHeights.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace zb {

int textRowHeight(const QWidget &view, const QFont &font) {
    const QFontMetrics metrics(font);
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, &view);
    // A negative focus-frame margin counts as zero. For example, height 16, line spacing 17 and
    // margin 2 give 17 + 4 + 1 = 22.
    return qMax(metrics.height(), metrics.lineSpacing()) + 2 * qMax(0, margin) + 1;
}

namespace {

// Sets a table's row height from its fonts, and again when the font or the style changes.
class RowHeightKeeper : public QObject {
public:
    // The table is the keeper's parent, so the keeper is deleted with the table.
    RowHeightKeeper(QTableView *table, int extra, std::function<QList<QFont>()> cellFonts)
        : QObject(table), m_table(table), m_extra(extra), m_cellFonts(std::move(cellFonts)) {
        table->installEventFilter(this);
        fit();
    }

    void fit() {
        int height = textRowHeight(*m_table, m_table->font());
        if (m_cellFonts)
            for (const QFont &font : m_cellFonts())
                height = qMax(height, textRowHeight(*m_table, font));
        // The tallest of the table's font and every cell font wins. For example, 20 and 24 with
        // extra 2 give rows of 26.
        m_table->verticalHeader()->setDefaultSectionSize(height + m_extra);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_table &&
            (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
            fit();
        // The event is still passed on, so the table handles its own font or style change as
        // usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView *m_table;
    int m_extra;
    std::function<QList<QFont>()> m_cellFonts;
};

// keepRowsFittingText leaves at most one keeper per table, so the first one found is the one.
RowHeightKeeper *keeperOf(QTableView *table) {
    for (QObject *child : table->children())
        if (auto *keeper = dynamic_cast<RowHeightKeeper *>(child))
            return keeper;
    return nullptr;
}

} // namespace

void keepRowsFittingText(QTableView *table, int extra, std::function<QList<QFont>()> cellFonts) {
    if (!table)
        return;
    // The old keeper goes first, so two keepers never fit the same table. Deleting null does
    // nothing.
    delete keeperOf(table);
    new RowHeightKeeper(table, extra, std::move(cellFonts));
}

void fitRowsToText(QTableView *table) {
    if (RowHeightKeeper *keeper = table ? keeperOf(table) : nullptr)
        keeper->fit();
}

} // namespace zb
