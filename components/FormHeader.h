#pragma once

#include <QAction>
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace zb {

// A list of equally sized small pictures addressed by index, as headers, buttons and menus share
// them. Pictures of another size are scaled to the list's size when added. Views that show an
// image of the list connect to changed() and repaint.
class ImageList : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int Height READ Height)
    Q_PROPERTY(int Count READ Count)
public:
    explicit ImageList(int width = 16, int height = 16, QObject *parent = nullptr);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return int(m_images.size()); }

    int Add(const QPixmap &image); // returns the new image's index
    void Replace(int index, const QPixmap &image);
    void Delete(int index);
    void Clear();
    QPixmap Image(int index) const; // null for an index out of range

    // Draws image index with its top-left corner at (x, y); a disabled image is drawn greyed.
    // Nothing is drawn for an index out of range.
    void Draw(QPainter &painter, int x, int y, int index, bool enabled = true) const;

signals:
    void changed();

private:
    QPixmap fitted(const QPixmap &image) const;

    int m_width;
    int m_height;
    QList<QPixmap> m_images;
};

// The title bar at the top of the program's dialogs: a title in a large font over a horizontal
// colour gradient, with an image from an image list (or a plain circle) at its left end.
//
// A menu item is a QAction; its image index is read from the action's dynamic property
// "ImageIndex" (an int, -1 when the action has none). The title font's colour is kept apart in
// TitleFontColor because QFont carries no colour.
class TZBFormHeader : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor StartColor READ StartColor WRITE setStartColor)
    Q_PROPERTY(QColor EndColor READ EndColor WRITE setEndColor)
    Q_PROPERTY(QString Title READ Title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QFont TitleFont READ TitleFont WRITE setTitleFont)
    Q_PROPERTY(QColor TitleFontColor READ TitleFontColor WRITE setTitleFontColor)
    Q_PROPERTY(zb::ImageList *ImageList READ imageList WRITE setImageList)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE setImageIndex NOTIFY imageIndexChanged)
    Q_PROPERTY(QAction *MenuItem READ MenuItem WRITE setMenuItem)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QString SkinSection READ SkinSection WRITE setSkinSection)
    Q_PROPERTY(QString About READ About WRITE setAbout)
public:
    static inline const QColor kDefaultStartColor = QColor(99, 147, 206);
    static inline const QColor kDefaultEndColor = QColor(229, 239, 255);
    static constexpr int kDefaultHeight = 30;
    static constexpr int kBevelWidth = 2;
    static constexpr int kGradientBands = 50;
    static constexpr int kTitleLeft = 40;
    static constexpr int kImageLeft = 5;
    static constexpr int kCircleLeft = 15;
    static constexpr int kCircleSize = 20;

    // The title starts as the caption given here; the caption itself becomes one blank so that
    // the panel shows no text of its own.
    explicit TZBFormHeader(QWidget *parent = nullptr, const QString &caption = QString());
    ~TZBFormHeader() override;

    QColor StartColor() const { return FStartColor; }
    void setStartColor(const QColor &value);
    QColor EndColor() const { return FEndColor; }
    void setEndColor(const QColor &value);
    QString Title() const { return FTitle; }
    void setTitle(const QString &value);
    QFont TitleFont() const { return FTitleFont; }
    void setTitleFont(const QFont &value);
    QColor TitleFontColor() const { return FTitleFontColor; }
    void setTitleFontColor(const QColor &value);
    zb::ImageList *imageList() const { return FImageList; }
    void setImageList(zb::ImageList *value);
    int ImageIndex() const { return FImageIndex; }
    void setImageIndex(int value);
    QAction *MenuItem() const { return FMenuItem; }
    void setMenuItem(QAction *value);
    QString Caption() const { return FCaption; }
    void setCaption(const QString &value) { FCaption = value; }
    QString SkinSection() const { return FSkinSection; }
    void setSkinSection(const QString &value) { FSkinSection = value; }
    QString About() const { return QStringLiteral("s1.02"); }
    void setAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

    // Copies the look of another header: title colour, gradient colours and, with ImageAktar,
    // its image list and image index (the index without raising OnImageIndexChange).
    void AssignComponent(const TZBFormHeader *AHeader, bool ImageAktar);

    // The title font to draw with. Skins here only shift the palette and give no font colour of
    // their own, so this is always the header's own title font.
    QFont GetTitleFont() const { return FTitleFont; }

    // After a form has set up its header: the skin section a loaded header always uses.
    void Loaded();

    // The image index painting uses: the menu item's when one is set, else ImageIndex.
    int effectiveImageIndex() const;

    // Raised after the title or the image index changed.
    std::function<void(TZBFormHeader *)> OnTitleChange;
    std::function<void(TZBFormHeader *)> OnImageIndexChange;

    QSize sizeHint() const override;

signals:
    void titleChanged(const QString &title);
    void imageIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void ImageListChange();
    void attachImageList(zb::ImageList *list);
    void paintGradient(QPainter &painter) const;

    QColor FStartColor = kDefaultStartColor;
    QColor FEndColor = kDefaultEndColor;
    QString FTitle;
    QFont FTitleFont;
    QColor FTitleFontColor = Qt::white;
    QPointer<zb::ImageList> FImageList;
    int FImageIndex = -1;
    QMetaObject::Connection FImageChangeLink;
    QMetaObject::Connection FImageRemovalLink;
    QPointer<QAction> FMenuItem;
    QMetaObject::Connection FMenuRemovalLink;
    QString FCaption = QStringLiteral(" ");
    QString FSkinSection = QStringLiteral("PANEL");
};

// The settings the program's forms give their header: a bold title font 19 pixels high in the given
// family and colour, a fixed height, and the skin section a loaded header takes.
void setUpFormHeader(TZBFormHeader *header, int height, const QString &fontFamily, const QColor &titleColour);

} // namespace zb
