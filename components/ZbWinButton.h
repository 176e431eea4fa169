#pragma once

#include "FormHeader.h" // ImageList

#include <QAction>
#include <QColor>
#include <QFont>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace zb {

// An owner-drawn push button with a flat raised look: a solid or gradient face, a two-pixel
// highlight on the top and left edges, a two-pixel dark bottom and right edge, a caption with an
// optional glyph (its own picture or an image of an image list) in one of four positions, a hover
// colour for the caption, an engraved picture when disabled, a drop-down menu shown under it, a
// context menu, and a modal result it hands to its dialog.
//
// The button makes its own clicks: pressed with the left mouse button, it clicks when the button
// is let go over it; moving out releases it and moving back in presses it again. Space clicks on
// release, Enter at once; with a drop-down menu a mouse click shows the menu and clicks after it
// closed, and Space or Enter only show the menu.
class TZbWinButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor RaiseCol READ RaiseCol WRITE SetRaiseCol)
    Q_PROPERTY(QColor OverCol READ OverCol WRITE SetOverCol)
    Q_PROPERTY(QMenu *DropDownMenu READ DropDownMenu WRITE SetDropDownMenu)
    Q_PROPERTY(QMenu *PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(QPixmap Glpyh READ Glpyh WRITE SetGlpyh)
    Q_PROPERTY(TPicPos GlphyAlign READ GlphyAlign WRITE SetGlphyAlign)
    Q_PROPERTY(zb::ImageList *Images READ Images WRITE SetImages)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(QFont GrayedFont READ GrayedFont WRITE SetGrayedFont)
    Q_PROPERTY(QColor GrayedFontColor READ GrayedFontColor WRITE SetGrayedFontColor)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
    Q_PROPERTY(TZbGradient Gradient READ Gradient WRITE SetGradient)
    Q_PROPERTY(QColor GradStartCl READ GradStartCl WRITE SetGradStartCl)
    Q_PROPERTY(QColor GradEndCl READ GradEndCl WRITE SetGradEndCl)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(QColor FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(QAction *Action READ Action WRITE SetAction)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
public:
    enum TPicPos { poLeft, poRight, poTop, poBottom };
    Q_ENUM(TPicPos)
    enum TZbGradient { grNone, grTopToBottom, grBottomToTop, grLeftToRight, grRightToLeft };
    Q_ENUM(TZbGradient)

    static constexpr int kGradientBands = 50;

    explicit TZbWinButton(QWidget *parent = nullptr);
    ~TZbWinButton() override;

    QColor RaiseCol() const { return FRaiseCol; }
    void SetRaiseCol(const QColor &value);
    QColor OverCol() const { return FOverCol; }
    void SetOverCol(const QColor &value) { FOverCol = value; }
    QMenu *DropDownMenu() const { return FDropDown; }
    void SetDropDownMenu(QMenu *menu) { FDropDown = menu; }
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *menu) { FPopupMenu = menu; }
    QPixmap Glpyh() const { return FPic; }
    void SetGlpyh(const QPixmap &picture);
    TPicPos GlphyAlign() const { return FPicPos; }
    void SetGlphyAlign(TPicPos value);
    zb::ImageList *Images() const { return FImages; }
    void SetImages(zb::ImageList *images);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    QFont GrayedFont() const { return FGrayedFont; }
    void SetGrayedFont(const QFont &font);
    // The caption colour of a disabled button (a font carries no colour here).
    QColor GrayedFontColor() const { return FGrayedFontColor; }
    void SetGrayedFontColor(const QColor &colour);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool value);
    TZbGradient Gradient() const { return FGradient; }
    void SetGradient(TZbGradient value);
    QColor GradStartCl() const { return FGradStartColor; }
    void SetGradStartCl(const QColor &value);
    QColor GradEndCl() const { return FGradEndColor; }
    void SetGradEndCl(const QColor &value);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    QFont Font() const { return FFont; }
    void SetFont(const QFont &font);
    QColor FontColor() const { return FFontColor; }
    void SetFontColor(const QColor &colour);
    bool TabStop() const { return focusPolicy() & Qt::TabFocus; }
    void SetTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }
    QAction *Action() const { return FAction; }
    void SetAction(QAction *action);
    QString About() const { return QStringLiteral("s1.06"); }
    void SetAbout(const QString &) {}

    bool isDown() const { return FButDown; }

    // Fills rect with the face: Color, or a gradient in 50 bands.
    void Paint2(QPainter &painter, const QRect &rect) const;
    // Prepares the painter's brush for caption text: transparent on a gradient face, Color (an
    // opaque text background) on a solid one.
    void CanvasColorAyarla(QPainter &painter) const;
    // Where the caption's top-left corner and the glyph's stand at offset o; the glyph's size is
    // that of the working glyph (empty without one).
    struct Layout {
        bool showGlyph = false;
        bool showText = false;
        QPoint caption;
        QPoint glyph;
        QSize glyphSize;
        QSize textSize;
    };
    Layout layoutAt(int o) const;

    // Raised when the left mouse button presses the button, with the point it went down at.
    std::function<void(TZbWinButton *, Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseDown;
    std::function<void(TZbWinButton *, Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseUp;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void leftButtonDown(Qt::KeyboardModifiers modifiers, const QPoint &at);
    void mouseUpStep();
    void Click();
    void ShowDropDownMenu(bool clickAfter);
    void ShowPopupMenu(const QPoint &at);
    void release();
    // Enabled and shown: the press, release and hover logic works with it whatever TabStop says.
    bool canFocus() const;
    // The working glyph: the button's own picture or the image-list image, its transparent colour
    // replaced by the face colour.
    QPixmap workingGlyph() const;
    QPixmap MakeGlyphTransparent(const QPixmap &picture) const;
    void DrawCaptionGlyph(QPainter &painter, int o, const QColor &captionColour) const;
    void drawCaptionText(QPainter &painter, const QPoint &at, const QColor &colour) const;
    void DrawDisabledImage(QPainter &painter, int x, int y, int index, const QColor &highlight,
                           const QColor &shadow, bool engrave) const;

    QColor FRaiseCol = Qt::white;
    QColor FOverCol = Qt::blue;
    QPointer<QMenu> FDropDown;
    QPointer<QMenu> FPopupMenu;
    QPixmap FPic;
    TPicPos FPicPos = poLeft;
    bool FButDown = false;
    bool MDownC = false;
    bool m_hover = false;
    bool m_menuOpen = false;
    QPointer<zb::ImageList> FImages;
    QMetaObject::Connection FImageChangeLink;
    int FImageIndex = -1;
    int FModalResult = 0;
    QFont FGrayedFont;
    QColor FGrayedFontColor = QColor(128, 128, 128);
    bool FShowCaption = true;
    TZbGradient FGradient = grNone;
    QColor FGradStartColor = Qt::black;
    QColor FGradEndColor = Qt::black;
    QColor FColor;
    QString FCaption;
    QFont FFont;
    QColor FFontColor = Qt::black;
    QPointer<QAction> FAction;
    QList<QMetaObject::Connection> m_actionConnections;
};

} // namespace zb
