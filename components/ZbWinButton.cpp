/*
 * Draws an owner-painted button and turns mouse, keyboard and focus events into presses and
 * clicks. FButDown decides whether paintEvent draws the raised or the pressed face, and MDownC
 * marks a press that began with the mouse. m_menuOpen keeps a drop-down menu's press drawn until
 * the menu hides. layoutAt places glyph and caption both for the face and for the focus redraw.
 * Click ends a press, closes a QDialog with ModalResult, emits clicked and triggers the linked
 * QAction, in that order.
 */
#include "ZbWinButton.h"

#include <QDialog>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace zb {
namespace {

// Mixes each channel linearly with integer division. From red 0 to 255 over 10 bands, band 3 gives
// 0 + 255 * 3 / 9 = 85. Band 0 is from and band bands - 1 is to, so bands must be at least 2.
QColor blend(const QColor &from, const QColor &to, int band, int bands) {
    const auto mix = [&](int a, int b) { return a + (b - a) * band / (bands - 1); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

// A 1-pixel frame whose outer edge is rect (Windows' FrameRect with an exclusive right and bottom).
void frameRect(QPainter &painter, int left, int top, int right, int bottom, const QColor &colour) {
    painter.fillRect(QRect(left, top, right - left, 1), colour);
    painter.fillRect(QRect(left, bottom - 1, right - left, 1), colour);
    painter.fillRect(QRect(left, top, 1, bottom - top), colour);
    painter.fillRect(QRect(right - 1, top, 1, bottom - top), colour);
}

} // namespace

TZbWinButton::TZbWinButton(QWidget *parent) : QWidget(parent) {
    FFont = QFont(QStringLiteral("Arial"), 8);
    FFont.setBold(true);
    FGrayedFont = FFont;
    // The face takes the parent's background colour so the button blends into it; without a
    // parent, the widget's own Button colour is used.
    FColor = parent ? parent->palette().color(parent->backgroundRole()) : palette().color(QPalette::Button);
    resize(100, 30);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // paintEvent covers every pixel, the face inside a one-pixel frame, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TZbWinButton::~TZbWinButton() = default;

void TZbWinButton::SetRaiseCol(const QColor &value) {
    FRaiseCol = value;
    update();
}

void TZbWinButton::SetGlpyh(const QPixmap &picture) {
    FPic = picture;
    update();
}

void TZbWinButton::SetGlphyAlign(TPicPos value) {
    if (value == FPicPos)
        return;
    FPicPos = value;
    update();
}

void TZbWinButton::SetImages(zb::ImageList *images) {
    // The link to the previous list is dropped first, so a replaced list no longer repaints this
    // button.
    disconnect(FImageChangeLink);
    FImages = images;
    if (images)
        FImageChangeLink = connect(images, &ImageList::changed, this, qOverload<>(&QWidget::update));
    update();
}

void TZbWinButton::SetImageIndex(int value) {
    if (value == FImageIndex)
        return;
    FImageIndex = value;
    update();
}

void TZbWinButton::SetGrayedFont(const QFont &font) {
    FGrayedFont = font;
    update();
}

void TZbWinButton::SetGrayedFontColor(const QColor &colour) {
    FGrayedFontColor = colour;
    update();
}

void TZbWinButton::SetShowCaption(bool value) {
    if (value == FShowCaption)
        return;
    FShowCaption = value;
    update();
}

void TZbWinButton::SetGradient(TZbGradient value) {
    if (value == FGradient)
        return;
    FGradient = value;
    update();
}

void TZbWinButton::SetGradStartCl(const QColor &value) {
    if (value == FGradStartColor)
        return;
    FGradStartColor = value;
    update();
}

void TZbWinButton::SetGradEndCl(const QColor &value) {
    if (value == FGradEndColor)
        return;
    FGradEndColor = value;
    update();
}

void TZbWinButton::SetColor(const QColor &value) {
    FColor = value;
    update();
}

void TZbWinButton::SetCaption(const QString &value) {
    if (value == FCaption)
        return;
    FCaption = value;
    update();
}

void TZbWinButton::SetFont(const QFont &font) {
    FFont = font;
    update();
}

void TZbWinButton::SetFontColor(const QColor &colour) {
    FFontColor = colour;
    update();
}

void TZbWinButton::SetAction(QAction *action) {
    // Connections to the previous action are dropped, so its changes no longer reach this button.
    for (const auto &c : std::as_const(m_actionConnections))
        disconnect(c);
    m_actionConnections.clear();
    FAction = action;
    if (!action)
        return;
    // Copies the action's text, enabled state, tool tip and visibility onto the button. It runs
    // now and again on every change of the action.
    const auto take = [this] {
        if (!FAction)
            return;
        SetCaption(FAction->text());
        setEnabled(FAction->isEnabled());
        setToolTip(FAction->toolTip());
        setVisible(FAction->isVisible());
    };
    m_actionConnections << connect(action, &QAction::changed, this, take);
    // A destroyed action unlinks itself, which clears FAction and these connections, so nothing
    // refers to it afterwards.
    m_actionConnections << connect(action, &QObject::destroyed, this, [this] { SetAction(nullptr); });
    take();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TZbWinButton::Paint2(QPainter &painter, const QRect &rect) const {
    if (FGradient == grNone) {
        painter.fillRect(rect, FColor);
        return;
    }
    const bool vertical = FGradient == grTopToBottom || FGradient == grBottomToTop;
    const bool reversed = FGradient == grBottomToTop || FGradient == grRightToLeft;
    const int length = vertical ? rect.height() : rect.width();
    for (int band = 0; band < kGradientBands; ++band) {
        // Integer edges split the length without gaps or overlaps. When the face is shorter than
        // the band count, some bands get no pixels and are skipped.
        const int from = length * band / kGradientBands;
        const int to = length * (band + 1) / kGradientBands;
        if (to <= from)
            continue;
        // For bottom-to-top and right-to-left gradients the band index runs backwards, so the
        // start colour lands at the far end.
        const int step = reversed ? kGradientBands - 1 - band : band;
        const QColor colour = blend(FGradStartColor, FGradEndColor, step, kGradientBands);
        if (vertical)
            painter.fillRect(QRect(rect.left(), rect.top() + from, rect.width(), to - from), colour);
        else
            painter.fillRect(QRect(rect.left() + from, rect.top(), to - from, rect.height()), colour);
    }
}

QPixmap TZbWinButton::MakeGlyphTransparent(const QPixmap &picture) const {
    if (picture.isNull())
        return picture;
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    // The picture's transparent colour is that of its bottom-left pixel; it and every see-through
    // pixel show the face colour, also on a gradient face.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    const QRgb face = FColor.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == transparent || qAlpha(line[x]) == 0)
                line[x] = face;
    }
    // Every replaced pixel becomes the opaque face colour, so the returned glyph has no
    // see-through pixels left.
    return QPixmap::fromImage(image);
}

QPixmap TZbWinButton::workingGlyph() const {
    if (!FPic.isNull())
        return MakeGlyphTransparent(FPic);
    if (FImages && FImageIndex >= 0)
        return MakeGlyphTransparent(FImages->Image(FImageIndex));
    return QPixmap();
}

TZbWinButton::Layout TZbWinButton::layoutAt(int o) const {
    Layout l;
    const QFontMetrics metrics(FFont);
    const int W = width();
    const int H = height();
    const int tw = metrics.horizontalAdvance(FCaption);
    const int th = metrics.height();
    l.textSize = QSize(tw, th);
    const QPixmap glyph = workingGlyph();
    l.glyphSize = glyph.size();
    const int GW = glyph.width();
    const int GH = glyph.height();
    // A glyph is shown when a picture is set, or when an image list is set with an index other
    // than -1.
    l.showGlyph = !FPic.isNull() || (FImages && FImageIndex != -1);
    const bool withCaption = !FCaption.isEmpty() && FShowCaption;
    // Glyph and caption are placed as one group centred in the button. With ShowCaption off or an
    // empty caption, the glyph is centred alone.
    if (l.showGlyph && withCaption) {
        l.showText = true;
        switch (FPicPos) {
        case poLeft:
            // A worked example for poLeft, with W 100, a glyph 16 wide and a caption 40 wide: the
            // glyph starts at 50 - 28 - 1 = 21 and the caption at 50 - 12 + 4 = 42, leaving five
            // pixels between them.
            l.caption = QPoint(W / 2 + (GW - tw) / 2 + 4, H / 2 - th / 2);
            l.glyph = QPoint(W / 2 - (GW + tw) / 2 - 1, H / 2 - GH / 2);
            break;
        case poRight: {
            const int L = W / 2 - (GW + tw) / 2 - 1;
            l.caption = QPoint(L, H / 2 - th / 2);
            l.glyph = QPoint(L + 5 + tw, H / 2 - GH / 2);
            break;
        }
        case poTop: {
            const int T = H / 2 - (GH + th) / 2 - 2;
            l.caption = QPoint(W / 2 - tw / 2, T + GH + 3);
            l.glyph = QPoint(W / 2 - GW / 2, T);
            break;
        }
        case poBottom: {
            const int T = H / 2 - (GH + th) / 2 - 1;
            l.caption = QPoint(W / 2 - tw / 2, T);
            l.glyph = QPoint(W / 2 - GW / 2, T + th);
            break;
        }
        }
    } else if (l.showGlyph) {
        l.glyph = QPoint((W - GW) / 2, (H - GH) / 2);
    } else if (FShowCaption) {
        l.showText = true;
        l.caption = QPoint(W / 2 - tw / 2, H / 2 - th / 2);
    }
    // The offset o moves both glyph and caption right and down by the same amount; the pressed
    // face uses 2.
    l.caption += QPoint(o, o);
    l.glyph += QPoint(o, o);
    return l;
}

void TZbWinButton::drawCaptionText(QPainter &painter, const QPoint &at, const QColor &colour) const {
    const QFontMetrics metrics(FFont);
    const QRect box(at, QSize(metrics.horizontalAdvance(FCaption), metrics.height()));
    CanvasColorAyarla(painter);
    // In opaque mode the text box is first filled with the face colour; on a gradient the text is
    // drawn straight over the bands.
    if (painter.backgroundMode() == Qt::OpaqueMode)
        painter.fillRect(box, painter.background());
    painter.setFont(FFont);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FCaption);
}

void TZbWinButton::DrawDisabledImage(QPainter &painter, int x, int y, int index, const QColor &highlight,
                                     const QColor &shadow, bool engrave) const {
    if (!FImages)
        return;
    const QImage image = FImages->Image(index).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return;
    // The mask: opaque where the image is; a picture without alpha uses its bottom-left colour
    // as the transparent one.
    const bool hasAlpha = image.hasAlphaChannel() && image.pixel(0, image.height() - 1) >> 24 == 0;
    const QRgb transparent = image.pixel(0, image.height() - 1);
    const auto paintMask = [&](int at_x, int at_y, const QColor &colour) {
        for (int py = 0; py < image.height(); ++py)
            for (int px = 0; px < image.width(); ++px) {
                const QRgb p = image.pixel(px, py);
                const bool opaque = hasAlpha ? qAlpha(p) != 0 : p != transparent;
                if (opaque)
                    painter.fillRect(QRect(at_x + px, at_y + py, 1, 1), colour);
            }
    };
    // Engraving draws the highlight shape one pixel down and right, then the shadow shape over it
    // at the glyph's place, so only a light edge stays visible.
    if (engrave)
        paintMask(x + 1, y + 1, highlight);
    paintMask(x, y, shadow);
}

void TZbWinButton::DrawCaptionGlyph(QPainter &painter, int o, const QColor &captionColour) const {
    const Layout l = layoutAt(o);
    // A disabled button draws its caption in GrayedFontColor, whatever colour the caller passed.
    const QColor colour = isEnabled() ? captionColour : FGrayedFontColor;
    if (l.showGlyph) {
        if (!FPic.isNull()) {
            painter.drawPixmap(l.glyph, workingGlyph());
        } else if (FImages) {
            if (isEnabled())
                FImages->Draw(painter, l.glyph.x(), l.glyph.y(), FImageIndex, true);
            else
                DrawDisabledImage(painter, l.glyph.x(), l.glyph.y(), FImageIndex,
                                  palette().color(QPalette::Light), palette().color(QPalette::Mid), true);
        }
    }
    if (l.showText)
        drawCaptionText(painter, l.caption, colour);
}

void TZbWinButton::CanvasColorAyarla(QPainter &painter) const {
    // A solid face gives the text its background; on a gradient the text stands on the face.
    if (FGradient == grNone) {
        painter.setBrush(FColor);
        painter.setBackground(FColor);
        painter.setBackgroundMode(Qt::OpaqueMode);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setBackgroundMode(Qt::TransparentMode);
    }
}

void TZbWinButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const int W = width();
    const int H = height();
    if (!FButDown) {
        // For the raised face, two black frames with the inner one ending a pixel earlier give a
        // two-pixel right and bottom edge.
        Paint2(painter, QRect(1, 1, W - 2, H - 2));
        frameRect(painter, 0, 0, W, H, Qt::black);
        frameRect(painter, 0, 0, W - 1, H - 1, Qt::black);
        // The caption shows the hover colour only while the pointer is over an enabled, visible
        // button that shows its caption.
        DrawCaptionGlyph(painter, 0, m_hover && FShowCaption && canFocus() ? FOverCol : FFontColor);
        // Two-pixel strips in RaiseCol are drawn last over the top and left edges, so they cover
        // the black frame there.
        painter.fillRect(QRect(0, 0, 2, H - 1), FRaiseCol);
        painter.fillRect(QRect(0, 0, W - 1, 2), FRaiseCol);
    } else {
        Paint2(painter, QRect(1, 1, W - 2, H - 2));
        // For the pressed face, glyph and caption move two pixels right and down and sit inside a
        // single black frame.
        DrawCaptionGlyph(painter, 2, FOverCol);
        frameRect(painter, 0, 0, W, H, Qt::black);
    }
    // The focus look needs both the focus and TabStop. It draws the style's focus rectangle three
    // pixels inside the edge and, on a raised button that shows its caption, redraws the caption
    // in the hover colour.
    if (hasFocus() && TabStop()) {
        frameRect(painter, 0, 0, W, H, Qt::black);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        option.backgroundColor = FColor;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        if (!FButDown && FShowCaption) {
            const Layout l = layoutAt(0);
            if (l.showText)
                drawCaptionText(painter, l.caption, FOverCol);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse, keys and focus

bool TZbWinButton::canFocus() const {
    // Whether the button could take the focus at all; TabStop decides only whether it does.
    return isEnabled() && isVisible();
}

void TZbWinButton::release() {
    // Only the pressed look is dropped. MDownC stays set, so moving back inside can press the
    // button again.
    FButDown = false;
    update();
}

void TZbWinButton::leftButtonDown(Qt::KeyboardModifiers modifiers, const QPoint &at) {
    // The focus is taken, with the mouse reason, only when TabStop allows it and the button does
    // not have it yet.
    if (TabStop() && canFocus() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (!isEnabled())
        return;
    MDownC = true;
    FButDown = true;
    if (OnMouseDown)
        OnMouseDown(this, Qt::LeftButton, modifiers, at.x(), at.y());
    update();
    // A drop-down menu opens on the press itself, and the click follows once the menu has hidden.
    if (FDropDown)
        ShowDropDownMenu(true);
}

void TZbWinButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        leftButtonDown(event->modifiers(), event->position().toPoint());
    } else if (event->button() == Qt::RightButton && isEnabled() && FPopupMenu) {
        ShowPopupMenu(event->position().toPoint());
    }
    event->accept();
}

void TZbWinButton::mouseUpStep() {
    // FButDown is read before it is cleared, and only a release while the button is still drawn
    // pressed clicks. Pressing, dragging out and releasing outside gives no click.
    const bool wasDown = FButDown;
    MDownC = false;
    FButDown = false;
    if (canFocus())
        update();
    if (wasDown)
        Click();
}

void TZbWinButton::mouseReleaseEvent(QMouseEvent *event) {
    // Only a left-button release that follows a press begun on the button counts.
    if (event->button() != Qt::LeftButton || !MDownC)
        return;
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->modifiers(), int(event->position().x()),
                  int(event->position().y()));
    mouseUpStep();
}

void TZbWinButton::mouseMoveEvent(QMouseEvent *event) {
    // While the left button is held since a press on the button, moving out releases it and
    // moving back in presses it again.
    if (!MDownC)
        return;
    const bool inside = rect().contains(event->position().toPoint());
    if (!inside && FButDown) {
        m_hover = false;
        if (canFocus())
            release();
    } else if (inside && !FButDown) {
        m_hover = true;
        // Re-pressing goes through leftButtonDown, so OnMouseDown fires again with the fixed point
        // (10, 10), and a drop-down menu is shown again.
        leftButtonDown(event->modifiers(), QPoint(10, 10));
    }
}

void TZbWinButton::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    m_hover = true;
    update();
}

void TZbWinButton::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    m_hover = false;
    // While the drop-down menu is open, the button stays drawn pressed after the pointer leaves.
    if (canFocus() && !m_menuOpen)
        FButDown = false;
    update();
}

void TZbWinButton::keyPressEvent(QKeyEvent *event) {
    // Space presses the button only on the first, non-repeated key press; the click waits for the
    // key's release.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        if (FButDown)
            return;
        FButDown = true;
        update();
        // With a drop-down menu, the key opens it without a later click, and the button is
        // released at once.
        if (FDropDown) {
            ShowDropDownMenu(false);
            release(); // the key-up step at once: a pressed button with a menu is released
        }
        return;
    }
    // Return and Enter click at once, without the pressed look, or open the drop-down menu
    // instead.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (FDropDown)
            ShowDropDownMenu(false);
        else
            Click();
        return;
    }
    // Any other key ends a pending Space press without clicking, then goes to the base class.
    if (FButDown)
        release();
    QWidget::keyPressEvent(event);
}

void TZbWinButton::keyReleaseEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        if (FButDown && !FDropDown)
            Click();
        else if (FButDown)
            release();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TZbWinButton::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    update();
}

void TZbWinButton::focusOutEvent(QFocusEvent *event) {
    // A menu of the button taking the focus does not end a press; anything else does.
    if (event->reason() != Qt::PopupFocusReason) {
        FButDown = false;
        MDownC = false;
    }
    QWidget::focusOutEvent(event);
    update();
}

void TZbWinButton::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            FButDown = false;
            MDownC = false;
        }
        update();
    }
}

void TZbWinButton::Click() {
    if (canFocus()) {
        FButDown = false;
        MDownC = false;
        update();
    }
    // Only a result other than 0 closes the dialog: 0 would close it as rejected.
    if (FModalResult != 0)
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(FModalResult);
    // The dialog already has its result when clicked is emitted. The guarded pointer notices a
    // handler of clicked deleting the button, and FAction is used only if the button still exists.
    const QPointer<TZbWinButton> self(this);
    emit clicked();
    if (self && FAction)
        FAction->trigger();
}

void TZbWinButton::ShowDropDownMenu(bool clickAfter) {
    QMenu *menu = FDropDown;
    if (!menu)
        return;
    // After the menu has closed the button is let go, and a mouse press clicks it then. A button
    // (or its window) deleted meanwhile by a menu entry simply misses the notice.
    m_menuOpen = true;
    // The connection is held in a shared pointer so the handler can disconnect itself and run once
    // per opening. Being queued, it runs from the event loop after aboutToHide has returned.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        menu, &QMenu::aboutToHide, this,
        [this, connection, clickAfter] {
            // Ends the press that the open menu kept, then clicks if a mouse press opened the
            // menu.
            disconnect(*connection);
            m_menuOpen = false;
            MDownC = false;
            FButDown = false;
            update();
            if (clickAfter)
                Click();
        },
        Qt::QueuedConnection);
    // popup() does not block: the menu opens just below the button's left edge, and the method
    // returns at once.
    menu->popup(mapToGlobal(QPoint(1, height() + 1)));
}

void TZbWinButton::ShowPopupMenu(const QPoint &at) {
    if (FPopupMenu)
        FPopupMenu->popup(mapToGlobal(at));
}

} // namespace zb
