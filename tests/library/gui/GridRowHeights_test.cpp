#include "DataSet.h"
#include "ZBRXDBGrid.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTest>

using namespace zb;

namespace {

// The least height a row needs for a line of text in font: the font's line spacing (descenders
// and underscores) and the style's focus-frame margins above and below it.
int leastRowHeight(const QWidget &view, const QFont &font) {
    const QFontMetrics metrics(font);
    return qMax(metrics.height(), metrics.lineSpacing()) +
           2 * view.style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, &view);
}

QFont ofSize(QFont font, int pointSize) {
    font.setPointSize(pointSize);
    return font;
}

} // namespace

// The grid's rows are high enough for the descenders of its font and of every column's own font
// (a path's underscores show), also when a font changes after the grid was made.
TEST(DataGrid, RowsFitTheFontsOfTheGridAndItsColumns) {
    TMemTable table;
    table.addField(QStringLiteral("YOL"), FieldType::String, 200);
    table.addField(QStringLiteral("NOT"), FieldType::String, 30);
    table.open();
    table.append();
    table.fieldByName(QStringLiteral("YOL"))->setAsString(QStringLiteral("/proc/zb_yok"));
    table.post();
    TZBRXDBGrid grid;
    grid.SetDataSource(&table);
    grid.SetFixedCols(1);
    grid.resize(500, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    const auto rowsFit = [&](const QFont &font) {
        const int least = leastRowHeight(grid, font);
        EXPECT_GE(grid.verticalHeader()->defaultSectionSize(), least);
        EXPECT_GE(grid.rowHeight(0), least);
        EXPECT_EQ(grid.FrozenView()->rowHeight(0), grid.rowHeight(0)); // the frozen columns follow
        if (const QByteArray dir = qgetenv("ZB_SCREENSHOT_DIR"); !dir.isEmpty())
            grid.grab().save(QString::fromLocal8Bit(dir) +
                             QStringLiteral("/GridRows%1.png").arg(font.pointSize()));
    };
    {
        SCOPED_TRACE("the grid's font");
        rowsFit(grid.font());
    }
    {
        SCOPED_TRACE("a larger font for the grid");
        grid.setFont(ofSize(grid.font(), 18));
        QCoreApplication::processEvents();
        rowsFit(grid.font());
    }
    {
        SCOPED_TRACE("a larger font for one column, as a layout file gives it");
        grid.Column(0).Font = ofSize(grid.font(), 26);
        grid.ColumnsChanged();
        QCoreApplication::processEvents();
        rowsFit(grid.Column(0).Font);
    }
}
