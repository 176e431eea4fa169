/*
 * Paints the progress bar off screen and copies it to the widget in one step. Each setter stores
 * its value and asks for a paint, and setPosition paints at once when the bar is visible. paintBar
 * rebuilds TmpBmp on every paint: background, optional frame, then the empty and filled parts as
 * colours or stretched pictures, and it records the percentage for GetPosition. With ShowText on,
 * paintText draws the text white on black into TxtBmp and XORs it into TmpBmp.
 */
#include "ZbProgress.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <limits>

namespace zb {

qint64 roundHalfEven(double x) {
    if (std::isnan(x))
        return 0;
    // 2^63 as a double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (x >= limit)
        return std::numeric_limits<qint64>::max();
    if (x < -limit)
        return std::numeric_limits<qint64>::min();
    double whole = std::floor(x);
    const double fraction = x - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    // Casting a double of 2^63 or more to qint64 is undefined, so this keeps the conversion below
    // defined.
    if (whole >= limit)
        return std::numeric_limits<qint64>::max();
    return qint64(whole);
}

namespace {

// A pixel count from a fill length, kept to a range painting can handle.
int pixels(double length) {
    const qint64 n = roundHalfEven(length);
    // The pixel count is clamped to ±2^24 (16777216): a length of 1e20 becomes 16777216, and a NaN
    // length becomes 0 through roundHalfEven.
    constexpr qint64 bound = 1 << 24;
    return int(qBound(-bound, n, bound));
}

// Draws a one-pixel frame on the rectangle [left, right) x [top, bottom): top and left edges in
// topLeft, bottom and right edges in bottomRight (which owns both far corners).
void frame(QPainter &painter, int left, int top, int right, int bottom, const QColor &topLeft,
           const QColor &bottomRight) {
    // r and b are the last column and row inside the rectangle; for left 0 and right 100, the top
    // edge covers x 0..98 and the right edge is column 99.
    const int r = right - 1;
    const int b = bottom - 1;
    if (r < left || b < top)
        return;
    if (r > left)
        painter.fillRect(QRect(QPoint(left, top), QPoint(r - 1, top)), topLeft);
    if (b > top)
        painter.fillRect(QRect(QPoint(left, top), QPoint(left, b - 1)), topLeft);
    painter.fillRect(QRect(QPoint(r, top), QPoint(r, b)), bottomRight);
    painter.fillRect(QRect(QPoint(left, b), QPoint(r, b)), bottomRight);
}

// Fills [left, right) x [top, bottom) when it is not empty.
void fill(QPainter &painter, int left, int top, int right, int bottom, const QColor &colour) {
    if (right > left && bottom > top)
        painter.fillRect(QRect(left, top, right - left, bottom - top), colour);
}

// Stretches the part [sl, sr) x [st, sb) of image onto [dl, dr) x [dt, db); empty parts draw nothing.
void copyRect(QPainter &painter, int dl, int dt, int dr, int db, const QImage &image, int sl, int st, int sr,
              int sb) {
    if (dr <= dl || db <= dt || sr <= sl || sb <= st)
        return;
    painter.drawImage(QRect(dl, dt, dr - dl, db - dt), image, QRect(sl, st, sr - sl, sb - st));
}

} // namespace

TZBProgress::TZBProgress(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kDefaultWidth, kDefaultHeight);
}

TZBProgress::~TZBProgress() = default;

QString TZBProgress::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZBProgress\r\n"
                          "İlerleme çubuğu: kayan noktalı konum, ters renkli yazı\r\n"
                          "s1.03");
}

void TZBProgress::setBackColor(const QColor &value) {
    FBackColor = value;
    update();
}

void TZBProgress::setForeColor(const QColor &value) {
    FForeColor = value;
    update();
}

void TZBProgress::setBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    update();
}

void TZBProgress::setCtl3D(bool value) {
    if (value == FCtl3D)
        return;
    FCtl3D = value;
    update();
}

void TZBProgress::setShowText(bool value) {
    if (value == FShowText)
        return;
    FShowText = value;
    update();
}

void TZBProgress::setStatement(const QString &value) {
    if (value == FStatement)
        return;
    FStatement = value;
    update();
}

void TZBProgress::setMax(double value) {
    if (value == FMax)
        return;
    FMax = value;
    update();
}

void TZBProgress::setMin(double value) {
    // A negative value is dropped without a paint. Min is not read by paintBar or paintText.
    if (value == FMin || value < 0)
        return;
    FMin = value;
    update();
}

void TZBProgress::setPosition(double value) {
    // NaN is unequal to every value and is not below zero, so it needs its own test.
    if (value == FPosition || value < 0 || std::isnan(value))
        return;
    // A value above Max falls through to the paint below without being stored, so the bar shows
    // the old position again.
    if (value <= FMax)
        FPosition = value;
    // Progress is usually reported from a loop that gives the event loop no time: paint now.
    if (isVisible())
        repaint();
}

void TZBProgress::setOriention(TOreiention value) {
    if (value == FOriention)
        return;
    FOriention = value;
    // Resets Position through setPosition. That call stores 0 only when Max is at least 0, and it
    // paints at once if the bar is visible.
    setPosition(0);
    update();
}

void TZBProgress::setBackImage(const QImage &value) {
    FBackImage = value.copy();
    update();
}

void TZBProgress::setForeImage(const QImage &value) {
    FForeImage = value.copy();
    update();
}

void TZBProgress::paintEvent(QPaintEvent *) {
    paintBar();
    QPainter painter(this);
    painter.drawImage(0, 0, TmpBmp);
}

void TZBProgress::paintBar() {
    const QSize client = size();
    if (TmpBmp.size() != client)
        TmpBmp = QImage(client, QImage::Format_RGB32);
    if (TmpBmp.isNull())
        return;
    TmpBmp.fill(palette().color(QPalette::Window));

    double percent = 0;
    {
        // The painter ends when this block closes, so every fill has reached TmpBmp before
        // paintText changes its pixels directly.
        QPainter painter(&TmpBmp);
        int left = 0, top = 0, right = client.width(), bottom = client.height();
        auto shrink = [&] { ++left, ++top, --right, --bottom; };
        // Every style but bsNone draws the same frame. Ctl3D chooses a two-pixel sunken frame or a
        // one-pixel black one, and each frame narrows the bar area by one pixel per side.
        if (FBorderStyle != bsNone) {
            const QColor highlight = palette().color(QPalette::Light);
            if (FCtl3D) {
                frame(painter, left, top, right, bottom, palette().color(QPalette::Dark), highlight);
                shrink();
                frame(painter, left, top, right, bottom, Qt::black, highlight);
                shrink();
            } else {
                frame(painter, left, top, right, bottom, Qt::black, Qt::black);
                shrink();
            }
        }

        // Position as a percentage of Max: Position 30 with Max 60 gives 30 / 0.6 = 50. A Max of
        // zero or below gives 0.
        percent = FMax > 0 ? FPosition / (FMax / 100) : 0;
        FCurValue = percent;
        // zbVertical measures along the width, zbHorizontal along the height. A 100 x 35 bar with
        // the 3D frame has an inner width of 96, so 50 % gives a length of 48.
        const double length = FOriention == zbVertical ? double(right - left) / 100 * percent
                                                       : double(bottom - top) / 100 * percent;
        const int n = pixels(length);
        const bool filled = FPosition > 0;

        if (FBackImage.isNull() || FForeImage.isNull()) {
            if (FOriention == zbVertical) {
                fill(painter, left + n, top, right, bottom, FBackColor);
                if (filled)
                    fill(painter, left, top, left + n, bottom, FForeColor);
            } else {
                fill(painter, left, top, right, bottom, FBackColor);
                if (filled)
                    fill(painter, left, bottom - n, right, bottom, FForeColor);
            }
        } else {
            const int bw = FBackImage.width(), bh = FBackImage.height();
            const int fw = FForeImage.width(), fh = FForeImage.height();
            if (FOriention == zbVertical) {
                copyRect(painter, left, top, right - 1, bottom - 1, FBackImage, 0, 0, bw - 1, bh - 1);
                // The fore picture's source width scales with the fill: fw 200, length 48 and
                // right 98 give pixels(97.96) - 1 = 97 source columns. The check right != 0 keeps
                // the division defined.
                if (filled && right != 0)
                    copyRect(painter, left, top, left + n, bottom - 1, FForeImage, 0, 0,
                             pixels(fw * length / right) - 1, fh - 1);
            } else if (!filled) {
                copyRect(painter, left, top, right - 1, bottom - 1, FBackImage, 0, 0, bw - 1, bh - 1);
            } else {
                // The fore picture covers the whole area first. The back picture is then stretched
                // over the part above the bottom n rows, so only the filled rows show the fore
                // picture.
                copyRect(painter, left, top, right, bottom, FForeImage, 0, 0, fw, fh);
                if (bottom != 0)
                    copyRect(painter, left, top, right - 1, bottom - n, FBackImage, 0, 0, bw,
                             fh - pixels(fh * length / bottom));
            }
        }
    }

    if (FShowText)
        paintText(percent);
}

void TZBProgress::paintText(double percent) {
    if (TxtBmp.size() != TmpBmp.size())
        TxtBmp = QImage(TmpBmp.size(), QImage::Format_RGB32);
    TxtBmp.fill(Qt::black);

    QString text = FStatement;
    // With ShowPosition on, Statement "Copy", Position 30 and Max 60 give "Copy (30/60) %50"; an
    // empty Statement leaves a leading space.
    if (FShowPosition)
        text += QStringLiteral(" (%1/%2)").arg(roundHalfEven(FPosition)).arg(roundHalfEven(FMax));
    text += QStringLiteral(" %") + QString::number(roundHalfEven(percent));
    if (OnProgressChangeText)
        OnProgressChangeText(this, text);

    // Pure white on black without smoothing, so that the exclusive-or below turns exactly the
    // text's pixels into the inverse colour and leaves every other pixel as it was.
    QFont textFont = font();
    textFont.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(textFont);
    const int x = TxtBmp.width() / 2 - metrics.horizontalAdvance(text) / 2;
    const int y = TxtBmp.height() / 2 - metrics.height() / 2;
    {
        QPainter painter(&TxtBmp);
        painter.setFont(textFont);
        painter.setPen(Qt::white);
        painter.drawText(x, y + metrics.ascent(), text);
    }

    // A white ink pixel inverts the bar pixel, so blue 0,0,255 becomes 255,255,0, and a black ink
    // pixel leaves it as it was. The mask keeps the alpha byte, which Format_RGB32 expects to stay
    // 0xFF.
    for (int row = 0; row < TmpBmp.height(); ++row) {
        auto *bar = reinterpret_cast<QRgb *>(TmpBmp.scanLine(row));
        const auto *ink = reinterpret_cast<const QRgb *>(TxtBmp.constScanLine(row));
        for (int column = 0; column < TmpBmp.width(); ++column)
            bar[column] ^= ink[column] & 0x00FFFFFFu;
    }
}

} // namespace zb
