/*
 * Draws a dialog title bar and keeps the small pictures it shows. ImageList holds pixmaps all
 * scaled to one fixed size and emits changed() after every edit that alters it. TZBFormHeader
 * paints a lowered bevel, a colour gradient, the title text and, at the left, either a picture
 * from an attached ImageList or a plain circle. The header does not own its list or menu action:
 * it keeps stored connections to their destroyed signals and forgets them when they go. A menu
 * action, once set, supplies the title and decides the image index used for painting.
 */
#include "FormHeader.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPaintEvent>
#include <QPainter>

namespace zb {

// ---- ImageList ----

ImageList::ImageList(int width, int height, QObject *parent)
    : QObject(parent), m_width(qMax(1, width)), m_height(qMax(1, height)) {}

// A null pixmap, or one already of the list's size, is returned as it is. Any other size is
// stretched without keeping its aspect ratio, so a 32x24 picture in a 16x16 list becomes 16x16.
QPixmap ImageList::fitted(const QPixmap &image) const {
    if (image.isNull() || image.size() == QSize(m_width, m_height))
        return image;
    return image.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int ImageList::Add(const QPixmap &image) {
    m_images.append(fitted(image));
    emit changed();
    // The index is the last slot: with two images stored, the append makes the count 3 and 2 is
    // returned.
    return int(m_images.size()) - 1;
}

void ImageList::Replace(int index, const QPixmap &image) {
    // An index out of range is ignored and no changed() is emitted.
    if (index < 0 || index >= m_images.size())
        return;
    m_images[index] = fitted(image);
    emit changed();
}

void ImageList::Delete(int index) {
    if (index < 0 || index >= m_images.size())
        return;
    // Later images shift down by one, so any index a view holds past this point now names the next
    // image.
    m_images.removeAt(index);
    emit changed();
}

void ImageList::Clear() {
    // An empty list returns early, so views are not repainted for nothing.
    if (m_images.isEmpty())
        return;
    m_images.clear();
    emit changed();
}

QPixmap ImageList::Image(int index) const {
    if (index < 0 || index >= m_images.size())
        return QPixmap();
    return m_images.at(index);
}

void ImageList::Draw(QPainter &painter, int x, int y, int index, bool enabled) const {
    const QPixmap image = Image(index);
    if (image.isNull())
        return;
    // The disabled look is the greyed copy that QIcon's Disabled mode makes at the image's own
    // size.
    if (enabled)
        painter.drawPixmap(x, y, image);
    else
        painter.drawPixmap(x, y, QIcon(image).pixmap(image.size(), QIcon::Disabled));
}

// ---- TZBFormHeader ----

TZBFormHeader::TZBFormHeader(QWidget *parent, const QString &caption) : QWidget(parent), FTitle(caption) {
    FTitleFont.setFamilies({QStringLiteral("MS Sans Serif")});
    FTitleFont.setPointSize(14);
    FTitleFont.setBold(true);
    // paintEvent fills the whole rectangle before drawing anything else, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed by the size policy and starts at 30 pixels; the width is left to the
    // layout.
    resize(width(), kDefaultHeight);
}

TZBFormHeader::~TZBFormHeader() {
    // Drop the links first so that no notice reaches a half-destroyed header.
    disconnect(FImageChangeLink);
    disconnect(FImageRemovalLink);
    disconnect(FMenuRemovalLink);
}

QSize TZBFormHeader::sizeHint() const {
    // The hinted height is the current height, so a layout keeps whatever height was set, such as
    // the fixed height from setUpFormHeader.
    return QSize(QWidget::sizeHint().width(), height());
}

QString TZBFormHeader::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZBFormHeader\r\n"
                          "Form başlığı: renk geçişi üzerinde başlık ve resim\r\n"
                          "s1.02");
}

void TZBFormHeader::setStartColor(const QColor &value) {
    // The setters compare first, so setting an equal colour does not repaint.
    if (value == FStartColor)
        return;
    FStartColor = value;
    update();
}

void TZBFormHeader::setEndColor(const QColor &value) {
    if (value == FEndColor)
        return;
    FEndColor = value;
    update();
}

void TZBFormHeader::setTitle(const QString &value) {
    // An equal title raises nothing. A new one repaints, then emits titleChanged, then calls
    // OnTitleChange, in that order.
    if (value == FTitle)
        return;
    FTitle = value;
    update();
    emit titleChanged(FTitle);
    if (OnTitleChange)
        OnTitleChange(this);
}

void TZBFormHeader::setTitleFont(const QFont &value) {
    // Unlike the other setters, this one has no equality check and always repaints.
    FTitleFont = value;
    update();
}

void TZBFormHeader::setTitleFontColor(const QColor &value) {
    if (value == FTitleFontColor)
        return;
    FTitleFontColor = value;
    update();
}

void TZBFormHeader::setImageIndex(int value) {
    // A negative index makes paintEvent draw the circle. An index past the list's end draws
    // nothing, because ImageList::Draw ignores it.
    if (value == FImageIndex)
        return;
    FImageIndex = value;
    update();
    emit imageIndexChanged(FImageIndex);
    if (OnImageIndexChange)
        OnImageIndexChange(this);
}

void TZBFormHeader::attachImageList(zb::ImageList *list) {
    // The old list's links are cut before switching, so the old list's signals no longer reach
    // this header. A null list only detaches.
    disconnect(FImageChangeLink);
    disconnect(FImageRemovalLink);
    FImageList = list;
    if (list) {
        FImageChangeLink = connect(list, &ImageList::changed, this, &TZBFormHeader::ImageListChange);
        // The header does not own the list: when the list goes, the header forgets it.
        FImageRemovalLink = connect(list, &QObject::destroyed, this, [this] {
            // The pointer is cleared and the header repainted, so the circle takes the picture's
            // place.
            FImageList = nullptr;
            update();
        });
    }
}

void TZBFormHeader::setImageList(zb::ImageList *value) {
    attachImageList(value);
    ImageListChange();
}

void TZBFormHeader::ImageListChange() {
    // A hidden header skips the repaint; it is painted anew when it is shown.
    if (isVisible())
        update();
}

void TZBFormHeader::setMenuItem(QAction *value) {
    disconnect(FMenuRemovalLink);
    FMenuItem = value;
    if (!value)
        return;
    FMenuRemovalLink = connect(value, &QObject::destroyed, this, [this] {
        FMenuItem = nullptr;
        update();
    });
    // Setting the index and the title through their setters raises their signals and callbacks as
    // usual.
    const QVariant index = value->property("ImageIndex");
    setImageIndex(index.isValid() ? index.toInt() : -1);
    // The ampersands marking mnemonics are dropped, so "&Open" becomes "Open".
    setTitle(QString(value->text()).remove(QLatin1Char('&')));
}

int TZBFormHeader::effectiveImageIndex() const {
    if (FMenuItem) {
        // The property is read on every call, so a later change to it shows at the next repaint.
        const QVariant index = FMenuItem->property("ImageIndex");
        return index.isValid() ? index.toInt() : -1;
    }
    return FImageIndex;
}

void TZBFormHeader::AssignComponent(const TZBFormHeader *AHeader, bool ImageAktar) {
    if (!AHeader)
        return;
    // These go through the setters, so only colours that differ cause a repaint.
    setTitleFontColor(AHeader->TitleFontColor());
    setStartColor(AHeader->StartColor());
    setEndColor(AHeader->EndColor());
    if (ImageAktar) {
        attachImageList(AHeader->imageList());
        FImageIndex = AHeader->ImageIndex();
        update();
    }
}

void TZBFormHeader::Loaded() {
    // This replaces the default section "PANEL".
    FSkinSection = QStringLiteral("TOOLBAR");
}

void setUpFormHeader(TZBFormHeader *header, int height, const QString &fontFamily,
                     const QColor &titleColour) {
    QFont font(fontFamily);
    font.setPixelSize(19);
    font.setBold(true);
    header->setTitleFont(font);
    header->setTitleFontColor(titleColour);
    header->setFixedHeight(height);
    // Loaded comes last, after the font, colour and height are set.
    header->Loaded();
}

// Fifty bands from StartColor at the left to EndColor at the right. The area starts one pixel in
// from the left and top and runs two pixels past the right edge, leaving the lower bevel visible.
void TZBFormHeader::paintGradient(QPainter &painter) const {
    // For a 200x30 header the area runs from x 1 to 201 and from y 1 to 27, giving a width of 201
    // and a height of 27.
    const QRect area(QPoint(1, 1), QPoint(width() + 1, height() - 3));
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const int span = area.width();
    const int last = kGradientBands - 1;
    for (int band = 0; band < kGradientBands; ++band) {
        const int x0 = area.left() + band * span / kGradientBands;
        const int x1 = area.left() + (band + 1) * span / kGradientBands;
        // When the area is narrower than 50 pixels some bands are empty and skipped. With a span
        // of 30, band 0 ends at 1 + 30/50 = 1 and draws nothing.
        if (x1 <= x0)
            continue;
        // Band 0 gets the start colour and band 49 the end colour. For red going from 99 to 229,
        // band 25 gives 99 + 130*25/49 = 165.
        auto mix = [band, last](int s, int e) { return s + (e - s) * band / last; };
        const QColor colour(mix(FStartColor.red(), FEndColor.red()),
                            mix(FStartColor.green(), FEndColor.green()),
                            mix(FStartColor.blue(), FEndColor.blue()));
        painter.fillRect(QRect(x0, area.top(), x1 - x0, area.height()), colour);
    }
}

void TZBFormHeader::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const int w = width();
    const int h = height();

    // The panel itself: face colour and a lowered bevel, two pixels wide.
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    // Each pass draws one ring: top and left in the shadow colour, right and bottom in the
    // highlight colour. The loop stops early on a header too small for the ring.
    for (int i = 0; i < kBevelWidth; ++i) {
        const int l = i, t = i, r = w - 1 - i, b = h - 1 - i;
        if (r < l || b < t)
            break;
        painter.fillRect(QRect(QPoint(l, t), QPoint(r - 1, t)), shadow);
        painter.fillRect(QRect(QPoint(l, t), QPoint(l, b - 1)), shadow);
        painter.fillRect(QRect(QPoint(r, t), QPoint(r, b)), highlight);
        painter.fillRect(QRect(QPoint(l, b), QPoint(r, b)), highlight);
    }

    paintGradient(painter);

    const QFont font = GetTitleFont();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int textHeight = metrics.height();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(FTitleFontColor);
    // The text is centred vertically by its line height. With h 30, line height 16 and ascent 13,
    // the baseline is at (30-16)/2 + 13 = 20.
    painter.drawText(kTitleLeft, (h - textHeight) / 2 + metrics.ascent(), FTitle);

    const int index = effectiveImageIndex();
    if (FImageList && index >= 0) {
        // The picture is centred vertically: a 16-high list in a 30-high header is drawn at y 15 -
        // 8 = 7.
        FImageList->Draw(painter, kImageLeft, h / 2 - FImageList->Height() / 2, index, true);
    } else {
        const int y = (h - kCircleSize) / 2;
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(FEndColor);
        // The outline covers x 15 to 34 and y to y + 19, as a 20-pixel circle.
        painter.drawEllipse(QRect(kCircleLeft, y, kCircleSize - 1, kCircleSize - 1));
    }
}

} // namespace zb
