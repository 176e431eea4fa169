#pragma once

// Looking at widgets from a test: pixel colours without their alpha, a count of paints, and the
// texts a combo box lists.

#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QWidget>

namespace zbtest {

// The colour of a pixel, alpha left out.
inline QRgb rgbAt(const QImage &image, int x, int y) {
    return image.pixel(x, y) & 0x00FFFFFFu;
}
// A colour as rgbAt gives it.
inline QRgb rgbOf(const QColor &colour) {
    return colour.rgb() & 0x00FFFFFFu;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The texts of a combo box's items, in their order.
inline QStringList comboItems(const QComboBox *combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace zbtest
