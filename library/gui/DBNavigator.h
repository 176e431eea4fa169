#pragma once

// A record navigator for a data set (first, prior, next, last, insert, delete, edit, post, cancel,
// refresh) and the general component's routines that give the navigators and flat buttons of the
// forms one look: NavigatorResimAktar copies images, hints and captions from a model navigator,
// AssignZbWinButton colours a flat button from the user's settings.

#include "DataSet.h"
#include "FormHeader.h" // ImageList

#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace zb {

class TZbGenelCmp;
class TZbStorage;
class TZbWinButton;

enum TNavigateBtn {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh
};

class TNavButton : public QToolButton {
    Q_OBJECT
public:
    TNavButton(TNavigateBtn index, QWidget *parent) : QToolButton(parent), Index(index) {}
    const TNavigateBtn Index;
    // The caption it shows while captions are shown.
    QString Caption;
};

class TsDBNavigator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonCount = 10;

    explicit TsDBNavigator(QWidget *parent = nullptr);

    TDataSet *DataSource() const { return m_dataSet; }
    void SetDataSource(TDataSet *dataSet);

    ImageList *Images() const { return m_images; }
    void SetImages(ImageList *images);
    int FirstImageIndex() const { return m_firstImageIndex; }
    void SetFirstImageIndex(int index);
    QStringList Hints() const { return m_hints; }
    void SetHints(const QStringList &hints);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }

    TNavButton *Button(int index) const { return m_buttons.value(index); }
    const QList<TNavButton *> &Buttons() const { return m_buttons; }
    void SetShowCaptions(bool show);

    // Runs the button's action on the data set (errors go to the caller).
    void BtnClick(TNavigateBtn index);

    std::function<void(TsDBNavigator *)> OnResize;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void updateButtons();
    void updateImages();

    QPointer<TDataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    QPointer<ImageList> m_images;
    int m_firstImageIndex = 0;
    QStringList m_hints;
    QString m_caption;
    QList<TNavButton *> m_buttons;
};

// Copies the look of the model navigator (DBNavigator16 below 32 pixels, DBNavigator32 above)
// to DestNav; a height of exactly 32, or no model, changes nothing.
void NavigatorResimAktar(TZbGenelCmp &Genel, TsDBNavigator *DestNav);
// Shows the button captions when the first button is wider than 84 pixels.
void NavigatorResize(TsDBNavigator *Sender);
// Colours the flat button from the settings BUTON_FONTCOLOR, BUTON_OVERCOLOR, BUTON_STARTCOLOR and
// BUTON_ENDCOLOR (decimal colour numbers); nothing without a settings store.
void AssignZbWinButton(TZbWinButton *Btn, TZbStorage *FsAyar);

} // namespace zb
