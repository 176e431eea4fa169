/*
 * Checks the progress bar through its setters, its published properties and the pixels it paints.
 * Most tests set the size, frame, orientation, Max and Position, grab a rendered image and compare
 * colours at computed positions. The helpers render a bar, catch its drawn text through the
 * change-text callback, give the frame thickness and build single-colour pictures. GetPosition
 * reports the percentage worked out by the latest paint, so tests render before reading it.
 */
#include "WidgetProbes.h"
#include "ZbProgress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <cmath>
#include <limits>

using namespace zb;
using namespace zbtest;

namespace {

// Grabbing paints the widget even when it is not shown, so each call runs the bar's drawing code
// once and refreshes whatever that paint computes, such as the percentage returned by GetPosition.
QImage render(TZBProgress &bar) {
    return bar.grab().toImage();
}

// The text the bar draws, caught on its way to the canvas.
QString drawnText(TZBProgress &bar) {
    QString caught;
    bar.OnProgressChangeText = [&](TZBProgress *, QString &text) { caught = text; };
    render(bar);
    // Cleared before returning because the lambda holds a reference to the local 'caught'; a later
    // render would otherwise write through a dangling reference.
    bar.OnProgressChangeText = nullptr;
    return caught;
}

// Frames take one pixel per side each: two with the 3D look, one without, none for bsNone.
int frameWidth(const TZBProgress &bar) {
    // For example a 102-pixel bar with bsSingle and Ctl3D has a 2-pixel frame and an inner width
    // of 102 - 2 * 2 = 98.
    if (bar.BorderStyle() == TZBProgress::bsNone)
        return 0;
    return bar.Ctl3D() ? 2 : 1;
}

QImage solidImage(const QColor &colour, int w = 10, int h = 10) {
    // An RGB32 image has no transparency, so a picture made here is the same colour at every pixel
    // it covers.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// Ties go to the even neighbour in both signs: 12.5 gives 12, 13.5 gives 14 and -2.5 gives -2.
// Values that are not ties round to the nearest, so 12.5001 gives 13. 1e15 + 0.5 is still exactly
// representable in a double, so it is a true tie and gives the even 1e15.
TEST(ZbProgress, RoundHalfEven) {
    const struct {
        double value;
        qint64 expected;
    } cases[] = {
        {12.5, 12}, {13.5, 14},  {0.5, 0},      {1.5, 2},
        {2.5, 2},   {99.5, 100}, {100.5, 100},  {-0.5, 0},
        {-1.5, -2}, {-2.5, -2},  {12.4999, 12}, {12.5001, 13},
        {0.0, 0},   {49.0, 49},  {-7.25, -7},   {1e15 + 0.5, qint64(1e15)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.expected) << c.value;
    // NaN gives 0 and values past the qint64 range saturate at its limits instead of overflowing.
    EXPECT_EQ(roundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(roundHalfEven(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(roundHalfEven(-1e300), std::numeric_limits<qint64>::min());
}

TEST(ZbProgress, DefaultsAndPublishedNames) {
    TZBProgress bar;
    EXPECT_EQ(bar.size(), QSize(100, 35));
    EXPECT_EQ(bar.property("BackColor").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(bar.property("ForeColor").value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(bar.property("BorderStyle").value<TZBProgress::TBorderStyle>(), TZBProgress::bsSingle);
    EXPECT_TRUE(bar.property("Ctl3D").toBool());
    EXPECT_EQ(bar.property("Position").toDouble(), 0.0);
    EXPECT_EQ(bar.property("Max").toDouble(), 100.0);
    EXPECT_EQ(bar.property("Min").toDouble(), 0.0);
    EXPECT_TRUE(bar.property("ShowText").toBool());
    EXPECT_FALSE(bar.property("ShowPosition").toBool());
    EXPECT_EQ(bar.property("Statement").toString(), QString());
    EXPECT_EQ(bar.property("Oriention").value<TOreiention>(), zbVertical);
    EXPECT_EQ(int(zbHorizontal), 0);
    EXPECT_EQ(int(zbVertical), 1);
    EXPECT_TRUE(bar.property("BackImage").value<QImage>().isNull());
    // About is read-only: writing it through the property system changes nothing.
    EXPECT_EQ(bar.property("About").toString(), QStringLiteral("s1.03"));
    bar.setProperty("About", QStringLiteral("x"));
    EXPECT_EQ(bar.property("About").toString(), QStringLiteral("s1.03"));
    // GetTanim yields three lines joined by CR LF.
    EXPECT_EQ(bar.GetTanim().split(QStringLiteral("\r\n")).size(), 3);

    // Stored layouts set the orientation by its name.
    EXPECT_TRUE(bar.setProperty("Oriention", QStringLiteral("zbHorizontal")));
    EXPECT_EQ(bar.Oriention(), zbHorizontal);
    // A font set through the "Font" property reaches the widget's own font.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    bar.setProperty("Font", font);
    EXPECT_EQ(bar.font().pixelSize(), 11);
}

TEST(ZbProgress, TextAndPercentage) {
    const QString statement = QStringLiteral("Geri yükleme işlemi tamamlandı.");
    struct Case {
        QString statement;
        bool showPosition;
        double position;
        double max;      // set before the position
        double laterMax; // set after the position (NaN: unchanged)
        QString text;
        qint64 percent;
    };
    // NaN stands for "do not call setMax a second time", because no real Max value compares equal
    // to it.
    const double same = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {QString(), false, 30, 100, same, QStringLiteral(" %30"), 30},
        {statement, false, 0, 100, same, statement + QStringLiteral(" %0"), 0},
        {QString(), true, 5, 10, same, QStringLiteral(" (5/10) %50"), 50},
        {QStringLiteral("Aktarılıyor... "), true, 2.5, 10, same, QStringLiteral("Aktarılıyor...  (2/10) %25"),
         25},
        {QString(), true, 3.5, 10.5, same, QStringLiteral(" (4/10) %33"), 33},
        {QString(), false, 12.5, 100, same, QStringLiteral(" %12"), 12},
        {QString(), false, 13.5, 100, same, QStringLiteral(" %14"), 14},
        {QString(), false, 25, 200, same, QStringLiteral(" %12"), 12}, // 12.5 %
        {QString(), false, 27, 200, same, QStringLiteral(" %14"), 14}, // 13.5 %
        {QString(), false, 50, 100, 0, QStringLiteral(" %0"), 0},
        {QString(), false, 50, 100, -10, QStringLiteral(" %0"), 0},
        {QString(), false, 75, 100, 50, QStringLiteral(" %150"), 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TZBProgress bar;
        bar.setStatement(c.statement);
        bar.setShowPosition(c.showPosition);
        // Max is set first because a position above Max is not stored (see
        // PositionWritesAndImmediatePainting).
        bar.setMax(c.max);
        bar.setPosition(c.position);
        // Lowering Max afterwards leaves the stored position alone. A Max of 0 or below gives 0 %,
        // while Max 50 with position 75 gives 150 %.
        if (!std::isnan(c.laterMax))
            bar.setMax(c.laterMax);
        EXPECT_EQ(bar.Position(), c.position);
        // drawnText renders once, so the GetPosition check that follows reads the percentage from
        // this very paint.
        EXPECT_EQ(drawnText(bar), c.text);
        EXPECT_EQ(bar.GetPosition(), c.percent);
    }
}

// When the callback empties the text, the image equals one with ShowText off, so the string handed
// to the callback is the one drawn. bsNone keeps the frame out of the comparison.
TEST(ZbProgress, ChangedTextIsTheOneDrawn) {
    TZBProgress bar;
    bar.resize(200, 30);
    bar.setBorderStyle(TZBProgress::bsNone);
    bar.OnProgressChangeText = [](TZBProgress *, QString &text) { text.clear(); };
    const QImage withoutText = render(bar);
    bar.setShowText(false);
    EXPECT_EQ(render(bar), withoutText);
}

// The percentage stays 0 until a paint computes it, even though the position is already 40.
TEST(ZbProgress, PercentageIsTheLastPaintings) {
    TZBProgress bar; // not shown: setting the position paints nothing
    bar.setPosition(40);
    EXPECT_EQ(bar.GetPosition(), 0);
    render(bar);
    EXPECT_EQ(bar.GetPosition(), 40);
}

// setPosition on a shown bar paints inside the call when the value is non-negative and differs
// from the current one. A value above Max is painted but not stored, while a negative or unchanged
// value does nothing.
TEST(ZbProgress, PositionWritesAndImmediatePainting) {
    struct Case {
        double value;
        double position; // afterwards
        bool painted;
    };
    const Case cases[] = {
        {7, 7, true},   // stored and painted at once
        {7, 7, false},  // the same value: nothing
        {11, 7, true},  // above Max: not stored, painted all the same
        {-1, 7, false}, // negative: nothing
        {10, 10, true}, // Max itself
        {0, 0, true},
    };
    QWidget window;
    window.resize(300, 100);
    auto *bar = new TZBProgress(&window);
    bar->setMax(10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Pending paints from showing the window run here, so the counter sees only the paints that
    // setPosition causes.
    QApplication::processEvents();
    PaintCounter counter(bar);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        counter.count = 0;
        bar->setPosition(c.value);
        // Counted before the event loop runs: a painting here happened inside the call.
        EXPECT_EQ(counter.count > 0, c.painted);
        EXPECT_EQ(bar->Position(), c.position);
    }
    // ShowPosition is only stored.
    QApplication::processEvents();
    counter.count = 0;
    bar->setShowPosition(true);
    QApplication::processEvents();
    EXPECT_EQ(counter.count, 0);
}

// The fill length is roundHalfEven(inner length * position / max). For 102 wide, inner 98 at 50 %
// gives 49. For 100 wide without Ctl3D the frame is 1 and the inner width is 98, so 30 % gives
// 29.4 and rounds to 29. For 120 wide at 100 %, inner 116 gives 116.
TEST(ZbProgress, FillLengthFollowsTheInnerSizeRoundedHalfToEven) {
    struct Case {
        int width, height;
        TZBProgress::TBorderStyle border;
        bool ctl3D;
        TOreiention orientation;
        double position, max;
        int expectedFill; // worked out by hand from the sizes
    };
    const Case cases[] = {
        {102, 35, TZBProgress::bsSingle, true, zbVertical, 50, 100, 49},   // inner 98
        {104, 35, TZBProgress::bsSingle, true, zbVertical, 12.5, 100, 12}, // inner 100: 12.5 -> 12
        {104, 35, TZBProgress::bsSingle, true, zbVertical, 13.5, 100, 14}, // 13.5 -> 14
        {100, 35, TZBProgress::bsSingle, false, zbVertical, 30, 100, 29},  // inner 98: 29.4
        {200, 20, TZBProgress::bsNone, true, zbVertical, 25, 200, 25},     // inner 200 at 12.5 %
        {40, 104, TZBProgress::bsSingle, true, zbHorizontal, 12.5, 100, 12},
        {60, 103, TZBProgress::bsSingle, true, zbHorizontal, 50, 100, 50}, // inner 99: 49.5 -> 50
        {60, 101, TZBProgress::bsSingle, true, zbHorizontal, 50, 100, 48}, // inner 97: 48.5 -> 48
        {50, 50, TZBProgress::bsSingle, true, zbVertical, 0, 100, 0},
        {120, 30, TZBProgress::bsSingle, true, zbVertical, 100, 100, 116},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3/%4")
                         .arg(c.width)
                         .arg(c.height)
                         .arg(c.position)
                         .arg(c.max)
                         .toStdString());
        TZBProgress bar;
        bar.resize(c.width, c.height);
        bar.setShowText(false);
        bar.setBorderStyle(c.border);
        bar.setCtl3D(c.ctl3D);
        bar.setOriention(c.orientation);
        bar.setMax(c.max);
        bar.setPosition(c.position);
        const QImage image = render(bar);
        const int f = frameWidth(bar);
        // The inner rectangle sits inside the frame, offset by its width on every side.
        const QRect inner(f, f, c.width - 2 * f, c.height - 2 * f);
        const QRgb fore = rgbOf(bar.ForeColor()), back = rgbOf(bar.BackColor());
        int filled = 0;
        bool shapeOk = true;
        // zbVertical fills along x from the left edge, while zbHorizontal fills along y from the
        // bottom edge.
        if (c.orientation == zbVertical) {
            for (int x = inner.left(); x <= inner.right(); ++x) {
                // The middle row gives the fill length as the number of fore-coloured pixels along
                // it.
                const bool isFore = rgbAt(image, x, inner.center().y()) == fore;
                if (isFore)
                    ++filled;
                // fore on the left, back on the right, over the whole inner height
                const QRgb want = x < inner.left() + c.expectedFill ? fore : back;
                // The top and bottom inner rows must match the same split, so the fill covers the
                // whole inner height and not just the middle.
                if (rgbAt(image, x, inner.top()) != want || rgbAt(image, x, inner.bottom()) != want)
                    shapeOk = false;
            }
        } else {
            for (int y = inner.top(); y <= inner.bottom(); ++y) {
                if (rgbAt(image, inner.center().x(), y) == fore)
                    ++filled;
                // The filled rows are the last expectedFill rows of the inner area. With inner
                // height 97 and fill 48, rows with y > bottom - 48 must be fore.
                const QRgb want = y > inner.bottom() - c.expectedFill ? fore : back;
                if (rgbAt(image, inner.left(), y) != want || rgbAt(image, inner.right(), y) != want)
                    shapeOk = false;
            }
        }
        EXPECT_EQ(filled, c.expectedFill);
        EXPECT_TRUE(shapeOk);
    }
}

// With Ctl3D the outer ring is Dark on top and left and Light on the bottom and right, corners
// included. The inner ring is black on top and left and Light on the bottom and right, and the
// back colour starts at (2,2). Without Ctl3D a single black ring surrounds the back colour, and
// bsNone leaves the back colour at the corners.
TEST(ZbProgress, Frames) {
    struct Case {
        TZBProgress::TBorderStyle border;
        bool ctl3D;
    };
    const Case cases[] = {
        {TZBProgress::bsSingle, true}, {TZBProgress::bsSingle, false}, {TZBProgress::bsNone, true}};
    for (const Case &c : cases) {
        // The border and Ctl3D are packed into one number so the trace names the failing case.
        SCOPED_TRACE(int(c.border) * 10 + c.ctl3D);
        TZBProgress bar;
        bar.resize(60, 20);
        bar.setShowText(false);
        bar.setBorderStyle(c.border);
        bar.setCtl3D(c.ctl3D);
        const QImage image = render(bar);
        const QRgb shadow = rgbOf(bar.palette().color(QPalette::Dark));
        const QRgb light = rgbOf(bar.palette().color(QPalette::Light));
        const QRgb black = 0, back = rgbOf(bar.BackColor());
        if (c.border == TZBProgress::bsNone) {
            EXPECT_EQ(rgbAt(image, 0, 0), back);
            EXPECT_EQ(rgbAt(image, 59, 19), back);
        } else if (c.ctl3D) {
            EXPECT_EQ(rgbAt(image, 0, 0), shadow);
            EXPECT_EQ(rgbAt(image, 30, 0), shadow);
            EXPECT_EQ(rgbAt(image, 0, 10), shadow);
            EXPECT_EQ(rgbAt(image, 59, 10), light);
            EXPECT_EQ(rgbAt(image, 30, 19), light);
            EXPECT_EQ(rgbAt(image, 59, 0), light); // the far corners belong to the lower edges
            EXPECT_EQ(rgbAt(image, 0, 19), light);
            EXPECT_EQ(rgbAt(image, 1, 1), black);
            EXPECT_EQ(rgbAt(image, 30, 1), black);
            EXPECT_EQ(rgbAt(image, 58, 10), light);
            EXPECT_EQ(rgbAt(image, 30, 18), light);
            EXPECT_EQ(rgbAt(image, 2, 2), back);
        } else {
            EXPECT_EQ(rgbAt(image, 0, 0), black);
            EXPECT_EQ(rgbAt(image, 59, 19), black);
            EXPECT_EQ(rgbAt(image, 59, 0), black);
            EXPECT_EQ(rgbAt(image, 1, 1), back);
        }
    }
}

// A Max of zero or below draws no fill and gives 0 %, even though position 60 was stored while Max
// was still 100.
TEST(ZbProgress, NoFillWithoutAPositiveMax) {
    for (const double max : {0.0, -10.0}) {
        SCOPED_TRACE(max);
        TZBProgress bar;
        bar.resize(100, 30);
        bar.setShowText(false);
        bar.setPosition(60);
        bar.setMax(max);
        const QImage image = render(bar);
        for (int x = 2; x < 98; ++x)
            ASSERT_EQ(rgbAt(image, x, 15), rgbOf(bar.BackColor())) << x;
        EXPECT_EQ(bar.GetPosition(), 0);
    }
}

// Position 75 over Max 50 is 150 %, so the fill runs past the inner area and over the frame up to
// the widget's far edge. That edge is x 98 and 99 when filling rightward and y 0 and 1 when
// filling upward.
TEST(ZbProgress, OverfullBarRunsOverTheFrame) {
    for (const TOreiention orientation : {zbVertical, zbHorizontal}) {
        SCOPED_TRACE(int(orientation));
        TZBProgress bar;
        bar.resize(100, 100);
        bar.setShowText(false);
        bar.setOriention(orientation);
        bar.setPosition(75);
        // Max is lowered only after the position is stored, because a position above the current
        // Max would not be kept.
        bar.setMax(50);
        EXPECT_EQ(bar.Position(), 75);
        const QImage image = render(bar);
        const QRgb fore = rgbOf(bar.ForeColor());
        if (orientation == zbVertical) {
            EXPECT_EQ(rgbAt(image, 99, 50), fore);
            EXPECT_EQ(rgbAt(image, 98, 50), fore);
        } else {
            EXPECT_EQ(rgbAt(image, 50, 0), fore);
            EXPECT_EQ(rgbAt(image, 50, 1), fore);
        }
    }
}

// Changing the orientation resets Position to 0, both through the setter and the property. Setting
// the value it already has keeps the position.
TEST(ZbProgress, OrientationChangeResetsThePosition) {
    TZBProgress bar;
    bar.setPosition(40);
    bar.setOriention(zbVertical); // unchanged: nothing
    EXPECT_EQ(bar.Position(), 40);
    bar.setOriention(zbHorizontal);
    EXPECT_EQ(bar.Position(), 0);
    bar.setPosition(40);
    bar.setProperty("Oriention", QVariant::fromValue(zbVertical));
    EXPECT_EQ(bar.Position(), 0);
}

// A negative Min is ignored. A valid Min is stored but leaves the painting exactly as it was.
TEST(ZbProgress, MinIsStoredOnlyWhenNotNegativeAndNeverDrawn) {
    TZBProgress bar;
    bar.setPosition(30);
    const QImage before = render(bar);
    bar.setMin(-5);
    EXPECT_EQ(bar.Min(), 0.0);
    bar.setMin(10);
    EXPECT_EQ(bar.Min(), 10.0);
    EXPECT_EQ(render(bar), before);
}

// Each pixel the text changes becomes the exact RGB inverse of what lay under it, so blue fore
// turns yellow and white back turns black. All changed pixels stay inside the centred text cell,
// and at 50 % the text covers both parts.
TEST(ZbProgress, TextIsInvertedOverWhatLiesUnderIt) {
    TZBProgress bar;
    bar.resize(240, 40);
    bar.setBorderStyle(TZBProgress::bsNone);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    font.setBold(true);
    bar.setFont(font);
    bar.setStatement(QStringLiteral("Yükleniyor"));
    bar.setPosition(50);
    bar.setShowText(false);
    // The image without text is the reference, so every differing pixel in the second render
    // belongs to the text.
    const QImage plain = render(bar);
    bar.setShowText(true);
    const QImage text = render(bar);

    QString drawn = drawnText(bar);
    QFont textFont = font;
    textFont.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(textFont);
    // The text's cell, widened by how far a glyph may reach past its advance.
    const QRect textCell =
        QRect(bar.width() / 2 - metrics.horizontalAdvance(drawn) / 2, bar.height() / 2 - metrics.height() / 2,
              metrics.horizontalAdvance(drawn), metrics.height())
            .adjusted(qMin(0, metrics.minLeftBearing()), 0, -qMin(0, metrics.minRightBearing()), 0);

    int overFore = 0, overBack = 0, outside = 0, notInverse = 0;
    const QRgb fore = rgbOf(bar.ForeColor()), back = rgbOf(bar.BackColor());
    for (int y = 0; y < text.height(); ++y) {
        for (int x = 0; x < text.width(); ++x) {
            const QRgb a = rgbAt(plain, x, y), b = rgbAt(text, x, y);
            if (a == b)
                continue;
            // XOR with 0x00FFFFFF flips each of the red, green and blue bytes. For example blue
            // 0x0000FF becomes yellow 0xFFFF00 and white becomes black.
            if (b != (a ^ 0x00FFFFFFu))
                ++notInverse;
            if (!textCell.contains(x, y))
                ++outside;
            if (a == fore) {
                ++overFore;
                EXPECT_EQ(b, rgbOf(Qt::yellow));
            } else if (a == back) {
                ++overBack;
                EXPECT_EQ(b, rgbOf(Qt::black));
            }
        }
    }
    EXPECT_EQ(notInverse, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(overFore, 0); // the centred text lies over both parts
    EXPECT_GT(overBack, 0);
}

TEST(ZbProgress, PicturesForTheEmptyAndTheFilledPart) {
    const QColor green(0, 160, 0), red(200, 0, 0);
    {
        // Left to right: back picture over the inner area, fore picture over the filled part.
        TZBProgress bar;
        bar.resize(102, 35);
        bar.setShowText(false);
        // Both pictures must be set before they replace the colours, as the last block shows.
        bar.setBackImage(solidImage(green));
        bar.setForeImage(solidImage(red));
        bar.setPosition(50);
        const QImage image = render(bar);
        // inner area x 2..99, y 2..32; back copied to x 2..98, y 2..31; fore to x 2..50
        EXPECT_EQ(rgbAt(image, 2, 2), rgbOf(red));
        EXPECT_EQ(rgbAt(image, 50, 31), rgbOf(red));
        EXPECT_EQ(rgbAt(image, 51, 2), rgbOf(green));
        EXPECT_EQ(rgbAt(image, 98, 31), rgbOf(green));
    }
    {
        // Bottom up: the fore picture fills the inner area, the back picture the unfilled top.
        TZBProgress bar;
        bar.resize(40, 104);
        bar.setShowText(false);
        bar.setOriention(zbHorizontal);
        bar.setBackImage(solidImage(green));
        bar.setForeImage(solidImage(red));
        // At position 0 the back picture covers the inner area alone.
        EXPECT_EQ(rgbAt(render(bar), 20, 80), rgbOf(green)); // position 0: the back picture only
        bar.setPosition(50);
        const QImage image = render(bar);
        // inner y 2..101: back over y 2..51, fore below
        EXPECT_EQ(rgbAt(image, 20, 2), rgbOf(green));
        EXPECT_EQ(rgbAt(image, 20, 51), rgbOf(green));
        EXPECT_EQ(rgbAt(image, 20, 52), rgbOf(red));
        EXPECT_EQ(rgbAt(image, 20, 101), rgbOf(red));
    }
    {
        // One picture alone is not enough: colours are used.
        TZBProgress bar;
        bar.resize(102, 35);
        bar.setShowText(false);
        bar.setForeImage(solidImage(red));
        bar.setPosition(50);
        // With only the fore picture set, the filled part is painted in ForeColor.
        EXPECT_EQ(rgbAt(render(bar), 10, 10), rgbOf(bar.ForeColor()));
    }
}
