/*
 * Checks a gradient title header by rendering it off screen and reading pixels. The tests cover
 * its defaults and the names its properties are published under, the banded gradient inside a
 * lowered bevel, and the circle or list image at the left. They also cover where the title text
 * lands, how a menu action supplies the title and image index, what happens when a linked list or
 * action is freed, copying the look from another header, and repainting when the list changes.
 * Colours are compared at chosen points with the probe helpers, and whole images are compared with
 * differingPixels.
 */
#include "FormHeader.h"
#include "WidgetProbes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMetaProperty>
#include <QPainter>
#include <QSet>
#include <QTest>

#include <memory>

using namespace zb;
using namespace zbtest;

namespace {

// grab paints the widget into a pixmap even when it is not shown, so each call reflects the
// header's current properties without a window.
QImage render(TZBFormHeader &header) {
    return header.grab().toImage();
}

// The default size of 16 matches the 16 by 16 list used below, so every sampled pixel inside a
// list image has exactly this colour.
QPixmap solid(const QColor &colour, int size = 16) {
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return pixmap;
}

// The bounding box of the pixels that differ between two images of the same size.
QRect differingPixels(const QImage &a, const QImage &b) {
    // An invalid QRect united with a 1 by 1 rect becomes that rect, so box grows to cover every
    // differing pixel. If no pixel differs, it stays invalid, which the title test checks with
    // isValid. b is read at a's coordinates, so it must be at least as large as a.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(FormHeader, DefaultsAndPublishedNames) {
    // The second constructor argument is the initial title, read back below through the Title
    // property.
    TZBFormHeader header(nullptr, QStringLiteral("İlk başlık"));
    EXPECT_EQ(header.property("StartColor").value<QColor>(), QColor(99, 147, 206));
    EXPECT_EQ(header.property("EndColor").value<QColor>(), QColor(229, 239, 255));
    EXPECT_EQ(header.property("Title").toString(), QStringLiteral("İlk başlık"));
    // The default caption is a single space, not an empty string.
    EXPECT_EQ(header.property("Caption").toString(), QStringLiteral(" "));
    EXPECT_EQ(header.property("ImageIndex").toInt(), -1);
    EXPECT_EQ(header.imageList(), nullptr);
    EXPECT_EQ(header.MenuItem(), nullptr);
    EXPECT_EQ(header.height(), 30);
    const QFont font = header.property("TitleFont").value<QFont>();
    EXPECT_EQ(font.family(), QStringLiteral("MS Sans Serif"));
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pointSize(), 14);
    EXPECT_EQ(header.property("TitleFontColor").value<QColor>(), QColor(Qt::white));

    EXPECT_EQ(header.property("About").toString(), QStringLiteral("s1.02"));
    // Writing About through the property system leaves the value it reports unchanged.
    header.setProperty("About", QStringLiteral("x"));
    EXPECT_EQ(header.property("About").toString(), QStringLiteral("s1.02"));
    // GetTanim returns three lines separated by CR LF.
    EXPECT_EQ(header.GetTanim().split(QStringLiteral("\r\n")).size(), 3);

    // Form translation finds the title through a writable text property named Title.
    const QMetaProperty title = header.metaObject()->property(header.metaObject()->indexOfProperty("Title"));
    EXPECT_TRUE(title.isWritable());
    EXPECT_EQ(title.metaType().id(), QMetaType::QString);

    EXPECT_EQ(header.SkinSection(), QStringLiteral("PANEL"));
    // SkinSection is PANEL until Loaded runs, and TOOLBAR afterwards.
    header.Loaded();
    EXPECT_EQ(header.SkinSection(), QStringLiteral("TOOLBAR"));
}

TEST(FormHeader, GradientRunsFromStartToEndInFiftyBandsInsideTheBevel) {
    struct Case {
        int width, height;
        QColor start, end;
    };
    // The defaults, one pair where red falls (255 to 0) and one where it rises (10 to 200), so the
    // monotonic check below runs in both directions.
    const Case cases[] = {
        {400, 30, TZBFormHeader::kDefaultStartColor, TZBFormHeader::kDefaultEndColor},
        {500, 56, QColor(255, 0, 0), QColor(0, 0, 255)},
        {250, 42, QColor(10, 200, 30), QColor(200, 10, 250)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        TZBFormHeader header;
        header.setTitle(QString());
        header.resize(c.width, c.height);
        header.setStartColor(c.start);
        header.setEndColor(c.end);
        const QImage image = render(header);
        const int row = 2; // above the circle and the title
        // x 1 is the first column inside the one-pixel left bevel and holds the start colour. The
        // test expects the end colour in the very last column.
        EXPECT_EQ(rgbAt(image, 1, row), rgbOf(c.start));
        EXPECT_EQ(rgbAt(image, c.width - 1, row), rgbOf(c.end));
        // The area reaches the top and bottom at y 1 and height - 3.
        EXPECT_EQ(rgbAt(image, 1, 1), rgbOf(c.start));
        EXPECT_EQ(rgbAt(image, 1, c.height - 3), rgbOf(c.start));

        // Counting distinct colours along row 2 from x 1 gives the number of bands. With differing
        // start and end colours, it must equal kGradientBands.
        QSet<QRgb> bands;
        int previousRed = qRed(image.pixel(1, row));
        bool monotonic = true;
        for (int x = 1; x < c.width; ++x) {
            const QRgb p = rgbAt(image, x, row);
            bands.insert(p);
            const int red = qRed(p);
            // The direction of the check follows the sign of the red change. For 255 to 0, any
            // rise fails it, and for 10 to 200, any fall does. Neighbours inside the same band are
            // equal and pass.
            if (c.end.red() >= c.start.red() ? red < previousRed : red > previousRed)
                monotonic = false;
            previousRed = red;
        }
        EXPECT_EQ(bands.size(), TZBFormHeader::kGradientBands);
        EXPECT_TRUE(monotonic);

        // The lowered bevel stays visible at the left, top and bottom.
        const QRgb shadow = rgbOf(header.palette().color(QPalette::Dark));
        const QRgb highlight = rgbOf(header.palette().color(QPalette::Light));
        EXPECT_EQ(rgbAt(image, 0, c.height / 2), shadow);
        EXPECT_EQ(rgbAt(image, c.width / 2, 0), shadow);
        EXPECT_EQ(rgbAt(image, c.width / 2, c.height - 1), highlight);
        EXPECT_EQ(rgbAt(image, c.width / 2, c.height - 2), highlight);
    }
}

TEST(FormHeader, CircleOrImageAtTheLeftEnd) {
    // Red at index 0 and green at index 1, each 16 by 16.
    ImageList list(16, 16);
    list.Add(solid(Qt::red));
    list.Add(solid(Qt::green));
    struct Case {
        bool withList;
        int index;
        int height;
        bool circle;
        QColor image; // the colour expected where the image is, when no circle
    };
    // The circle is drawn when there is no list or the index is -1. Index 1 without a list still
    // gives the circle. A valid index into a list draws that image instead.
    const Case cases[] = {
        {false, -1, 30, true, {}},     {false, 1, 42, true, {}},        {true, -1, 30, true, {}},
        {true, 0, 30, false, Qt::red}, {true, 1, 56, false, Qt::green},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("list %1 index %2 height %3")
                         .arg(c.withList)
                         .arg(c.index)
                         .arg(c.height)
                         .toStdString());
        TZBFormHeader header;
        header.resize(300, c.height);
        if (c.withList)
            header.setImageList(&list);
        header.setImageIndex(c.index);
        const QImage image = render(header);
        // The circle is centred vertically, and its outline spans x 15 to 34 at its middle row.
        const int y = (c.height - TZBFormHeader::kCircleSize) / 2;
        const int middle = y + TZBFormHeader::kCircleSize / 2;
        const QRgb end = rgbOf(header.EndColor());
        if (c.circle) {
            EXPECT_EQ(rgbAt(image, 25, middle), end); // filled with EndColor
            EXPECT_EQ(rgbAt(image, 15, middle), 0u);  // outline at the left end, x 15
            EXPECT_EQ(rgbAt(image, 34, middle), 0u);  // and at the right end, x 34
            EXPECT_NE(rgbAt(image, 13, middle), end); // gradient outside the circle
            EXPECT_NE(rgbAt(image, 36, middle), 0u);
            EXPECT_EQ(rgbAt(image, 25, y), 0u); // top of the outline
        } else {
            // The image is centred on the header height. For height 56 and a 16-pixel list, top is
            // 28 - 8 = 20. It starts at x 5, so x 20 and top + 15 are its last column and row, and
            // x 4 lies outside it.
            const int top = c.height / 2 - list.Height() / 2;
            EXPECT_EQ(rgbAt(image, 5, top), rgbOf(c.image));
            EXPECT_EQ(rgbAt(image, 5 + 15, top + 15), rgbOf(c.image));
            EXPECT_NE(rgbAt(image, 4, top), rgbOf(c.image));
            EXPECT_NE(rgbAt(image, 25, middle), end); // no circle
        }
    }
}

TEST(FormHeader, TitleIsDrawnAtFortyAndCentredByTheFontHeight) {
    struct Case {
        int height;
        int pixelSize;
    };
    const Case cases[] = {{30, 19}, {30, 22}, {42, 19}, {56, 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pixelSize);
        TZBFormHeader header;
        header.resize(300, c.height);
        // With antialiasing off, every changed pixel is exactly the title colour, which the count
        // at the end relies on.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(c.pixelSize);
        font.setBold(true);
        font.setStyleStrategy(QFont::NoAntialias);
        header.setTitleFont(font);
        header.setTitleFontColor(Qt::red);
        header.setTitle(QString());
        // Rendering once without a title and once with "A" isolates the text's pixels as the
        // difference between the two images.
        const QImage blank = render(header);
        header.setTitle(QStringLiteral("A"));
        const QImage titled = render(header);

        const QFontMetrics metrics(header.GetTitleFont());
        // The text line is centred on the header height. If the font's line height were 22 in a
        // 30-pixel header, top would be 4. The glyph box is then moved to kTitleLeft and to top
        // plus ascent, the baseline.
        const int top = (c.height - metrics.height()) / 2; // the top of the text line
        const QRect ink = metrics.boundingRect(QStringLiteral("A"))
                              .translated(TZBFormHeader::kTitleLeft, top + metrics.ascent());
        const QRect drawn = differingPixels(blank, titled);
        ASSERT_TRUE(drawn.isValid());
        // One pixel of slack on each side absorbs rounding between the metric box and the ink
        // actually drawn.
        EXPECT_TRUE(ink.adjusted(-1, -1, 1, 1).contains(drawn)) << drawn.x() << "," << drawn.y();
        EXPECT_LE(qAbs(drawn.bottom() - (top + metrics.ascent() - 1)), 1); // "A" sits on the baseline
        EXPECT_GE(drawn.left(), TZBFormHeader::kTitleLeft);
        int notTitleColour = 0; // the title is drawn in its font's colour, nothing else changes
        for (int y = drawn.top(); y <= drawn.bottom(); ++y)
            for (int x = drawn.left(); x <= drawn.right(); ++x)
                if (titled.pixel(x, y) != blank.pixel(x, y) && rgbAt(titled, x, y) != rgbOf(Qt::red))
                    ++notTitleColour;
        EXPECT_EQ(notTitleColour, 0);
    }
}

TEST(FormHeader, MenuItemGivesTitleAndImageWithOneEventEach) {
    struct Case {
        QString caption;
        int imageIndex;
        QString title;
    };
    // The title drops every single ampersand, and a doubled one too, so "A&&B&c" gives "ABc".
    const Case cases[] = {
        {QStringLiteral("&Yedekleme"), 3, QStringLiteral("Yedekleme")},
        {QStringLiteral("Araçlar Menüsünü &Düzenle"), 0, QStringLiteral("Araçlar Menüsünü Düzenle")},
        {QStringLiteral("A&&B&c"), 7, QStringLiteral("ABc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        TZBFormHeader header;
        int titleEvents = 0, imageEvents = 0, titleSignals = 0;
        // Both callback hooks and the titleChanged signal are counted, to check that one
        // assignment of the action raises each exactly once.
        header.OnTitleChange = [&](TZBFormHeader *sender) {
            EXPECT_EQ(sender, &header);
            ++titleEvents;
        };
        header.OnImageIndexChange = [&](TZBFormHeader *) { ++imageEvents; };
        QObject::connect(&header, &TZBFormHeader::titleChanged, [&] { ++titleSignals; });
        QAction item(c.caption);
        // The action's dynamic ImageIndex property supplies the header's image index.
        item.setProperty("ImageIndex", c.imageIndex);
        // The QAction pointer is wrapped in a QVariant so the MenuItem property setter is used, as
        // it would be through the meta-object system.
        header.setProperty("MenuItem", QVariant::fromValue(&item));
        EXPECT_EQ(header.MenuItem(), &item);
        EXPECT_EQ(header.Title(), c.title);
        EXPECT_EQ(header.ImageIndex(), c.imageIndex);
        EXPECT_EQ(titleEvents, 1);
        EXPECT_EQ(imageEvents, 1);
        EXPECT_EQ(titleSignals, 1);

        // The same title again raises nothing.
        header.setTitle(c.title);
        EXPECT_EQ(titleEvents, 1);
        header.setImageIndex(c.imageIndex);
        EXPECT_EQ(imageEvents, 1);
        // While the item is set, its image index is the one drawn.
        item.setProperty("ImageIndex", c.imageIndex + 1);
        // effectiveImageIndex follows the action's current property value, not the one taken at
        // assignment.
        EXPECT_EQ(header.effectiveImageIndex(), c.imageIndex + 1);
    }
}

TEST(FormHeader, FreedImageListAndMenuItemAreDropped) {
    TZBFormHeader header;
    header.resize(200, 30);
    auto list = std::make_unique<ImageList>();
    list->Add(solid(Qt::red));
    auto item = std::make_unique<QAction>(QStringLiteral("&Menü"));
    item->setProperty("ImageIndex", 0);
    header.setImageList(list.get());
    header.setMenuItem(item.get());
    // This row passes through the circle's centre for a 30-pixel header.
    const int middle = (30 - TZBFormHeader::kCircleSize) / 2 + 10;
    // The list and the action together select index 0, so the red image replaces the circle and
    // the centre pixel is not EndColor.
    EXPECT_NE(rgbAt(render(header), 25, middle), rgbOf(header.EndColor()));

    // Destroying the list clears the header's pointer, and the header draws its circle again.
    list.reset();
    EXPECT_EQ(header.imageList(), nullptr);
    EXPECT_EQ(rgbAt(render(header), 25, middle), rgbOf(header.EndColor())); // the circle again
    item.reset();
    EXPECT_EQ(header.MenuItem(), nullptr);
    // With the action gone, the effective index falls back to the header's own ImageIndex.
    EXPECT_EQ(header.effectiveImageIndex(), header.ImageIndex());
}

TEST(FormHeader, AssignComponentCopiesTheLook) {
    ImageList list;
    list.Add(solid(Qt::red));
    TZBFormHeader model;
    model.setStartColor(QColor(1, 2, 3));
    model.setEndColor(QColor(4, 5, 6));
    model.setTitleFontColor(QColor(36, 44, 53));
    model.setImageList(&list);
    model.setImageIndex(0);
    model.setTitle(QStringLiteral("Model"));
    QFont modelFont(QStringLiteral("Tahoma"));
    modelFont.setPixelSize(30);
    model.setTitleFont(modelFont);

    // Each pass uses a fresh header, once without and once with copying the image.
    for (const bool withImage : {false, true}) {
        SCOPED_TRACE(withImage);
        TZBFormHeader header(nullptr, QStringLiteral("Kendi"));
        int imageEvents = 0;
        header.OnImageIndexChange = [&](TZBFormHeader *) { ++imageEvents; };
        const QFont ownFont = header.TitleFont();
        // AssignComponent copies the three colours, and copies the list and index only when its
        // second argument is true. The header's own title and font stay, and no OnImageIndexChange
        // is raised.
        header.AssignComponent(&model, withImage);
        EXPECT_EQ(header.StartColor(), model.StartColor());
        EXPECT_EQ(header.EndColor(), model.EndColor());
        EXPECT_EQ(header.TitleFontColor(), model.TitleFontColor());
        EXPECT_EQ(header.Title(), QStringLiteral("Kendi"));
        EXPECT_EQ(header.TitleFont(), ownFont);
        EXPECT_EQ(header.imageList(), withImage ? &list : nullptr);
        EXPECT_EQ(header.ImageIndex(), withImage ? 0 : -1);
        EXPECT_EQ(imageEvents, 0);
    }
}

TEST(FormHeader, ImageListChangesRepaintAVisibleHeaderOnly) {
    ImageList list;
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        QWidget window;
        window.resize(300, 100);
        // Owned by window, so it is deleted with it at the end of each pass.
        auto *header = new TZBFormHeader(&window);
        header->setImageList(&list);
        header->setVisible(visible);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Paints pending from showing are flushed before the counter is attached, so only paints
        // caused by the list change are counted.
        QApplication::processEvents();
        PaintCounter counter(header);
        // The list is shared across passes and gains one image each time. A hidden header must not
        // paint in response.
        list.Add(solid(Qt::blue));
        QApplication::processEvents();
        if (visible)
            EXPECT_GT(counter.count, 0);
        else
            EXPECT_EQ(counter.count, 0);
    }
}

TEST(FormHeader, ColourAndFontWritesChangeTheDrawing) {
    TZBFormHeader header;
    header.resize(300, 30);
    const QImage before = render(header);
    header.setProperty("StartColor", QColor(0, 0, 0));
    const QImage after = render(header);
    // Pixel (1, 2) is the start of the gradient, so writing StartColor through the property system
    // recolours it.
    EXPECT_EQ(rgbAt(after, 1, 2), 0u);
    EXPECT_NE(rgbAt(before, 1, 2), 0u);
    header.setProperty("EndColor", QColor(255, 255, 0));
    const int middle = (30 - TZBFormHeader::kCircleSize) / 2 + 10;
    // The circle is filled with EndColor, so its centre follows the new value.
    EXPECT_EQ(rgbAt(render(header), 25, middle), rgbOf(QColor(255, 255, 0)));

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(19);
    font.setBold(true);
    header.setProperty("TitleFont", font);
    EXPECT_EQ(header.TitleFont().pixelSize(), 19);
    // GetTitleFont returns the same font that the TitleFont property holds.
    EXPECT_EQ(header.GetTitleFont(), header.TitleFont());
}
