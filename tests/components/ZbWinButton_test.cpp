/*
 * Checks the custom push button: its defaults, painted edges, face, caption and glyph placement as
 * reported by layoutAt, the engraved disabled glyph, gradient faces, and modal results. Also
 * checks press-move-release handling, hover colour, context and drop-down menus, and survival of
 * its window being deleted from an open menu. Helpers deliver mouse events straight to the widget,
 * build a glyph whose corner colour is transparent, and scan an image box for a colour.
 */
#include "WidgetProbes.h"
#include "ZbWinButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace zb;
using zbtest::rgbAt;
using zbtest::rgbOf;

namespace {

// A grey distinct from the white highlight, the black shadow and the blue OverCol, so pixel checks
// can tell the face apart.
const QColor kFace(200, 200, 200);

// A red square on a magenta background; the bottom-left pixel makes magenta the transparent colour.
QPixmap squareGlyph(int size = 16) {
    QPixmap pm(size, size);
    pm.fill(Qt::magenta);
    QPainter p(&pm);
    // The square is inset by 4 pixels, so the bottom-left pixel stays magenta.
    p.fillRect(4, 4, size - 8, size - 8, Qt::red);
    return pm;
}

void sendMouse(QWidget *w, QEvent::Type type, const QPoint &at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    // sendEvent delivers at once without the event queue, so the next assertion already sees the
    // effect.
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A button in a shown window, face colour fixed.
struct Shown {
    QWidget window;
    TZbWinButton *button;
    Shown() {
        window.resize(200, 100);
        button = new TZbWinButton(&window);
        button->move(10, 10);
        button->SetColor(kFace);
        window.show();
    }
    QImage picture() const { return button->grab().toImage(); }
};

bool regionHas(const QImage &image, const QRect &box, QRgb colour) {
    // Returns at the first match, and skips points outside the image so a box may reach past its
    // edges.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.valid(x, y) && rgbAt(image, x, y) == colour)
                return true;
    return false;
}

} // namespace

// About is read-only: SetAbout leaves "s1.06".
TEST(ZbWinButton, DefaultsAndAbout) {
    TZbWinButton b;
    EXPECT_EQ(b.size(), QSize(100, 30));
    EXPECT_EQ(b.RaiseCol(), QColor(Qt::white));
    EXPECT_EQ(b.OverCol(), QColor(Qt::blue));
    EXPECT_EQ(b.GlphyAlign(), TZbWinButton::poLeft);
    EXPECT_EQ(b.ImageIndex(), -1);
    EXPECT_EQ(b.ModalResult(), 0);
    EXPECT_TRUE(b.ShowCaption());
    EXPECT_TRUE(b.TabStop());
    EXPECT_EQ(b.Font().family(), "Arial");
    EXPECT_TRUE(b.Font().bold());
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(b.About(), "s1.06");
    b.SetAbout("x");
    EXPECT_EQ(b.About(), "s1.06");
}

// On the 100x30 button the raised state has columns 0 and 1 and rows 0 and 1 white, columns 98 and
// 99 and rows 28 and 29 black, and the face inside.
TEST(ZbWinButton, RaisedAndPressedEdgesAndCaption) {
    Shown s;
    s.button->SetCaption("Tamam");
    const QImage raised = s.picture();
    // Two-pixel highlight on the top and left, two-pixel dark bottom and right edge, the face inside.
    EXPECT_EQ(rgbAt(raised, 0, 0), rgbOf(Qt::white));
    EXPECT_EQ(rgbAt(raised, 1, 15), rgbOf(Qt::white));
    EXPECT_EQ(rgbAt(raised, 50, 1), rgbOf(Qt::white));
    EXPECT_EQ(rgbAt(raised, 99, 15), rgbOf(Qt::black));
    EXPECT_EQ(rgbAt(raised, 98, 15), rgbOf(Qt::black));
    EXPECT_EQ(rgbAt(raised, 50, 29), rgbOf(Qt::black));
    EXPECT_EQ(rgbAt(raised, 50, 28), rgbOf(Qt::black));
    EXPECT_EQ(rgbAt(raised, 5, 3), rgbOf(kFace));

    // The caption centred at (50 - tw div 2, 15 - th div 2), in the font's colour.
    const TZbWinButton::Layout l = s.button->layoutAt(0);
    EXPECT_EQ(l.caption, QPoint(50 - l.textSize.width() / 2, 15 - l.textSize.height() / 2));
    EXPECT_TRUE(regionHas(raised, QRect(l.caption, l.textSize), rgbOf(Qt::black)));

    // Pressed: 2 pixels right and down, in OverCol, one dark frame and no highlight.
    sendMouse(s.button, QEvent::MouseButtonPress, QPoint(50, 15), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(s.button->isDown());
    const QImage pressed = s.picture();
    EXPECT_EQ(rgbAt(pressed, 1, 15), rgbOf(kFace));
    EXPECT_EQ(rgbAt(pressed, 0, 15), rgbOf(Qt::black));
    EXPECT_EQ(s.button->layoutAt(2).caption, l.caption + QPoint(2, 2));
    EXPECT_TRUE(regionHas(pressed, QRect(l.caption + QPoint(2, 2), l.textSize), rgbOf(Qt::blue)));
    sendMouse(s.button, QEvent::MouseButtonRelease, QPoint(50, 15), Qt::LeftButton, Qt::NoButton);
}

// With the glyph on top the caption starts 16 + 3 below it, on the bottom the glyph sits right
// under the text, and on the right it starts 5 after the text. On the left, for a text width of
// 40, the glyph x is 50 - 28 - 1 = 21 and the caption x is 50 - 12 + 4 = 42, which leaves a
// 5-pixel gap after the 16-pixel glyph.
TEST(ZbWinButton, GlyphPositionsAndTransparency) {
    Shown s;
    s.button->SetCaption("Kaydet");
    s.button->SetGlpyh(squareGlyph());
    s.button->SetShowCaption(true);
    s.button->setFocusPolicy(Qt::NoFocus);

    s.button->SetGlphyAlign(TZbWinButton::poTop);
    TZbWinButton::Layout l = s.button->layoutAt(0);
    EXPECT_EQ(l.caption.y(), l.glyph.y() + 16 + 3);
    s.button->SetGlphyAlign(TZbWinButton::poBottom);
    l = s.button->layoutAt(0);
    EXPECT_EQ(l.glyph.y(), l.caption.y() + l.textSize.height());
    s.button->SetGlphyAlign(TZbWinButton::poRight);
    l = s.button->layoutAt(0);
    EXPECT_EQ(l.glyph.x(), l.caption.x() + l.textSize.width() + 5);
    s.button->SetGlphyAlign(TZbWinButton::poLeft);
    l = s.button->layoutAt(0);
    const int W = 100, GW = 16, tw = l.textSize.width();
    EXPECT_EQ(l.glyph.x(), W / 2 - (GW + tw) / 2 - 1);
    EXPECT_EQ(l.caption.x(), W / 2 + (GW - tw) / 2 + 4);

    // The glyph is drawn there, its transparent colour showing the face colour.
    const QImage picture = s.picture();
    EXPECT_EQ(rgbAt(picture, l.glyph.x() + 8, l.glyph.y() + 8), rgbOf(Qt::red));
    // Glyph pixel (1,1) is magenta, the transparent colour, so the face shows through.
    EXPECT_EQ(rgbAt(picture, l.glyph.x() + 1, l.glyph.y() + 1), rgbOf(kFace));

    // Without caption the glyph is centred.
    s.button->SetShowCaption(false);
    // Without a caption the glyph is centred, at ((100 - 16) / 2, (30 - 16) / 2) = (42, 7).
    EXPECT_EQ(s.button->layoutAt(0).glyph, QPoint((100 - 16) / 2, (30 - 16) / 2));
    // Neither glyph nor caption: only the face and edges.
    s.button->SetGlpyh(QPixmap());
    const TZbWinButton::Layout empty = s.button->layoutAt(0);
    EXPECT_FALSE(empty.showGlyph);
    EXPECT_FALSE(empty.showText);
}

// The disabled image-list glyph is drawn twice: a highlight copy in Light shifted one pixel
// down-right, then a shadow copy in Mid at the glyph position. The square covers glyph pixels 4 to
// 11, so (4,4) shows the shadow and (12,12) only the shifted highlight. (2,2) is transparent and
// shows the face.
TEST(ZbWinButton, DisabledImageListGlyphIsEngraved) {
    Shown s;
    ImageList images(16, 16);
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.fillRect(4, 4, 8, 8, Qt::darkGreen);
    }
    images.Add(image);
    s.button->SetImages(&images);
    s.button->SetImageIndex(0);
    s.button->SetCaption(QString());
    s.button->setEnabled(false);
    const QImage picture = s.picture();
    const QPoint g = s.button->layoutAt(0).glyph;
    const QRgb highlight = rgbOf(s.button->palette().color(QPalette::Light));
    const QRgb shadow = rgbOf(s.button->palette().color(QPalette::Mid));
    EXPECT_EQ(rgbAt(picture, g.x() + 4, g.y() + 4), shadow);      // the shadow copy on top
    EXPECT_EQ(rgbAt(picture, g.x() + 12, g.y() + 12), highlight); // the highlight one pixel down-right
    EXPECT_EQ(rgbAt(picture, g.x() + 2, g.y() + 2), rgbOf(kFace));
}

// The start colour lies at the top for grTopToBottom and at the right for grRightToLeft, with the
// end colour at the opposite side.
TEST(ZbWinButton, GradientFace) {
    Shown s;
    s.button->SetGradient(TZbWinButton::grTopToBottom);
    s.button->SetGradStartCl(Qt::red);
    s.button->SetGradEndCl(Qt::blue);
    const QImage picture = s.picture();
    EXPECT_GT(qRed(picture.pixel(50, 3)), 200);
    EXPECT_GT(qBlue(picture.pixel(50, 27)), 200);
    s.button->SetGradient(TZbWinButton::grRightToLeft);
    const QImage sideways = s.picture();
    EXPECT_GT(qBlue(sideways.pixel(3, 15)), 200);
    EXPECT_GT(qRed(sideways.pixel(96, 15)), 200);
}

// The click signal is emitted in both cases. A non-zero ModalResult closes the dialog with that
// result, while zero leaves it open with result 0.
TEST(ZbWinButton, ModalResultOnlyWhenNotZero) {
    for (int result : {0, 2}) {
        QDialog dialog;
        auto *button = new TZbWinButton(&dialog);
        button->SetModalResult(result);
        QSignalSpy clicked(button, &TZbWinButton::clicked);
        dialog.show();
        sendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        sendMouse(button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(dialog.isVisible(), result == 0) << result;
        EXPECT_EQ(dialog.result(), result);
    }
}

// Moving out while held clears the down state and moving back restores it. The re-entry calls
// OnMouseDown again, with (10,10) rather than the mouse position.
TEST(ZbWinButton, MovingOutAndBackInWhileHeld) {
    Shown s;
    QSignalSpy clicked(s.button, &TZbWinButton::clicked);
    QList<QPoint> downs;
    s.button->OnMouseDown = [&](TZbWinButton *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        downs << QPoint(x, y);
    };
    sendMouse(s.button, QEvent::MouseButtonPress, QPoint(40, 12), Qt::LeftButton, Qt::LeftButton);
    sendMouse(s.button, QEvent::MouseMove, QPoint(150, 12), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(s.button->isDown());
    sendMouse(s.button, QEvent::MouseMove, QPoint(40, 12), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(s.button->isDown());
    sendMouse(s.button, QEvent::MouseButtonRelease, QPoint(40, 12), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(downs, QList<QPoint>({QPoint(40, 12), QPoint(10, 10)}));

    // Let go outside: no click.
    sendMouse(s.button, QEvent::MouseButtonPress, QPoint(40, 12), Qt::LeftButton, Qt::LeftButton);
    sendMouse(s.button, QEvent::MouseMove, QPoint(150, 12), Qt::NoButton, Qt::LeftButton);
    sendMouse(s.button, QEvent::MouseButtonRelease, QPoint(150, 12), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked.count(), 1);

    // A right click without a context menu does nothing; with one, the menu opens at the mouse.
    sendMouse(s.button, QEvent::MouseButtonPress, QPoint(30, 5), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 1);
    QMenu context;
    context.addAction("Bir");
    s.button->SetPopupMenu(&context);
    sendMouse(s.button, QEvent::MouseButtonPress, QPoint(30, 5), Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(context.isVisible());
    EXPECT_EQ(context.pos(), s.button->mapToGlobal(QPoint(30, 5)));
    context.hide();
}

// TabStop decides only whether the button takes the focus: without it a press, a move out and a
// release outside still do not click, the hover colour shows, and a press inside clicks.
TEST(ZbWinButton, WithoutTabStopTheMouseLogicStaysTheSame) {
    // Run once with and once without TabStop so both modes go through identical presses, moves and
    // hover events.
    for (bool tabStop : {true, false}) {
        Shown s;
        s.button->SetCaption("Tamam");
        s.button->SetTabStop(tabStop);
        QSignalSpy clicked(s.button, &TZbWinButton::clicked);
        sendMouse(s.button, QEvent::MouseButtonPress, QPoint(40, 12), Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(s.window.focusWidget() == s.button, tabStop) << tabStop;
        EXPECT_TRUE(s.button->isDown()) << tabStop;
        sendMouse(s.button, QEvent::MouseMove, QPoint(150, 12), Qt::NoButton, Qt::LeftButton);
        EXPECT_FALSE(s.button->isDown()) << tabStop;
        sendMouse(s.button, QEvent::MouseButtonRelease, QPoint(150, 12), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(clicked.count(), 0) << tabStop;
        sendMouse(s.button, QEvent::MouseButtonPress, QPoint(40, 12), Qt::LeftButton, Qt::LeftButton);
        sendMouse(s.button, QEvent::MouseButtonRelease, QPoint(40, 12), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(clicked.count(), 1) << tabStop;
        EXPECT_FALSE(s.button->isDown()) << tabStop;

        // Hovered (and without the focus): the caption in OverCol.
        s.button->clearFocus();
        const TZbWinButton::Layout l = s.button->layoutAt(0);
        EXPECT_FALSE(regionHas(s.picture(), QRect(l.caption, l.textSize), rgbOf(Qt::blue))) << tabStop;
        // The enter event turns the caption OverCol, and the leave event that follows turns it
        // back.
        QEnterEvent enter(QPointF(40, 12), QPointF(40, 12), QPointF(s.button->mapToGlobal(QPoint(40, 12))));
        QApplication::sendEvent(s.button, &enter);
        EXPECT_TRUE(regionHas(s.picture(), QRect(l.caption, l.textSize), rgbOf(Qt::blue))) << tabStop;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(s.button, &leave);
        EXPECT_FALSE(regionHas(s.picture(), QRect(l.caption, l.textSize), rgbOf(Qt::blue))) << tabStop;
    }
}

// The brush for caption text: the face colour on a solid face, none on a gradient.
TEST(ZbWinButton, CanvasColorAyarlaPreparesTheTextBrush) {
    TZbWinButton b;
    b.SetColor(kFace);
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    b.CanvasColorAyarla(painter);
    EXPECT_EQ(painter.brush().color(), kFace);
    EXPECT_EQ(painter.backgroundMode(), Qt::OpaqueMode);
    b.SetGradient(TZbWinButton::grTopToBottom);
    b.CanvasColorAyarla(painter);
    EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
    EXPECT_EQ(painter.backgroundMode(), Qt::TransparentMode);
}

// A press opens the menu at (1,31), one pixel in from the left and just below the 30-pixel-high
// button. The click is queued and arrives only once the menu is hidden and events run, after which
// the button is no longer down. Return opens the menu without a click, so the count stays 1.
TEST(ZbWinButton, DropDownMenuOpensUnderTheButton) {
    Shown s;
    QMenu menu;
    menu.addAction("Bir");
    s.button->SetDropDownMenu(&menu);
    QSignalSpy clicked(s.button, &TZbWinButton::clicked);

    // A mouse press shows the menu under the left edge; the click comes after it closed.
    sendMouse(s.button, QEvent::MouseButtonPress, QPoint(40, 12), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), s.button->mapToGlobal(QPoint(1, 31)));
    EXPECT_EQ(clicked.count(), 0);
    menu.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(s.button->isDown());

    // Enter shows the menu without a click.
    s.button->setFocus();
    QTest::keyClick(s.button, Qt::Key_Return);
    ASSERT_TRUE(menu.isVisible());
    menu.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked.count(), 1);
}

// The menu action deletes the window and the button with it while the button is still pressed. The
// QPointer observes the deletion. The counter lambda's receiver outlives the button, so a click
// emitted before the button died would have been counted.
TEST(ZbWinButton, SurvivesItsFormDeletedFromTheOpenMenu) {
    QMenu menu;
    auto *window = new QWidget;
    auto *button = new TZbWinButton(window);
    button->SetDropDownMenu(&menu);
    const QPointer<TZbWinButton> guard(button);
    QAction *close = menu.addAction("Kapat");
    QObject::connect(close, &QAction::triggered, [window] { delete window; });
    int deletedClicks = 0;
    QObject survivor;
    QObject::connect(button, &TZbWinButton::clicked, &survivor, [&] { ++deletedClicks; });
    window->show();
    sendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(menu.isVisible());
    EXPECT_TRUE(button->isDown()); // held pressed while its menu is open
    close->trigger();
    menu.hide();
    QCoreApplication::processEvents(); // the pending click finds no button and does nothing
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(deletedClicks, 0);

    // The menu's notice went with the deleted button: another button using the same menu gets
    // exactly its own click when the menu closes, and is released.
    QWidget other;
    auto *next = new TZbWinButton(&other);
    next->SetDropDownMenu(&menu);
    QSignalSpy clicked(next, &TZbWinButton::clicked);
    other.show();
    sendMouse(next, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(menu.isVisible());
    EXPECT_TRUE(next->isDown());
    menu.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(next->isDown());
    EXPECT_EQ(deletedClicks, 0);
}
