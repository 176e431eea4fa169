#pragma once

#include "FormHeader.h" // ImageList

#include <QAction>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

class QMenu;

namespace zb {

// ---------------------------------------------------------------------------------------------
// Line breaks in one-line edits

// Text without any carriage-return and line-feed characters.
QString RemoveLineBreaks(const QString &Text);

// Replaces the edit's selection (or inserts at the caret) with the clipboard's text, line breaks
// removed from the whole result, and puts the caret behind the inserted text. An empty or
// non-text clipboard just deletes the selection. When the text changed, textEdited is emitted as
// for any change the user makes, so data-aware edits write it to their field.
void PasteWithoutLineBreaks(QLineEdit *Edit);

// ---------------------------------------------------------------------------------------------
// Messages of the components

// Translates a text of the components through the general component (unchanged without one).
QString ComponentText(const QString &text);
// Shows an information message through the general component's prompt, or through a message box
// when the program has no general component.
void ShowComponentMessage(const QString &Mesaj, QWidget *Control = nullptr);
// Runs a handler of a component at the edge of the event loop: a silent abort ends it quietly,
// any other error is shown as above. Returns false when the handler did not finish.
bool RunComponentHandler(const std::function<void()> &handler);

// ---------------------------------------------------------------------------------------------
// TsBitBtnZB

// A push button showing an image of an image list (or its own Glyph when it has none) that keeps
// that image when an action is linked to it: the action gives the caption, hint, enabled, checked
// and visible state, but never the picture. An action's image index travels, as everywhere in
// the program, in its dynamic property "ImageIndex" (and its image list in "Images").
class TsBitBtnZB : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(zb::ImageList *Images READ Images WRITE SetImages)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(QPixmap Glyph READ Glyph WRITE SetGlyph)
public:
    explicit TsBitBtnZB(QWidget *parent = nullptr);

    ImageList *Images() const { return FImages; }
    void SetImages(ImageList *images);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    QPixmap Glyph() const { return FGlyph; }
    void SetGlyph(const QPixmap &glyph);

    // Links an action (nullptr unlinks): a click triggers it and its changes are taken over.
    void SetAction(QAction *action);
    QAction *Action() const { return FAction; }

protected:
    // The notification that the linked action's properties are being taken over; CheckDefaults
    // means only values still at their defaults may be replaced.
    virtual void ActionChange(QAction *Sender, bool CheckDefaults);
    // What a plain action-linked button takes from its action (including its image).
    void InheritedActionChange(QAction *Sender, bool CheckDefaults);

private:
    void updateIcon();

    QPointer<ImageList> FImages;
    int FImageIndex = -1;
    QPixmap FGlyph;
    QPointer<QAction> FAction;
    QMetaObject::Connection m_imagesChanged;
    QList<QMetaObject::Connection> m_actionConnections;
    bool m_hiddenByAction = false;
};

// ---------------------------------------------------------------------------------------------
// TZbBtnEdit

// A one-line edit with a side button whose text never holds a line break: line breaks are
// removed from every new text, and pasting drops them.
class TZbBtnEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(bool ShowButton READ ShowButton WRITE SetShowButton)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
public:
    explicit TZbBtnEdit(QWidget *parent = nullptr);

    QString About() const { return QStringLiteral("s1.04"); }
    void SetAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool show);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool on) { FAutoSelect = on; }
    TsBitBtnZB *Button() const { return FButton; }
    // The width the side button takes: its width while shown, else 0.
    int ButtonWidth() const;

    // The standard edit menu with its paste entry going through PasteWithoutLineBreaks.
    QMenu *createEditContextMenu();

signals:
    void OnButtonClick();

protected:
    void focusInEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void textChangedHandler();
    void layoutButton();
    void pasteRequest();

    TsBitBtnZB *FButton;
    bool FShowButton = true;
    bool FAutoSelect = true;
};

namespace detail {
// Focus-in rule shared by the edits: select the whole text when AutoSelect is on and the focus did
// not come from a press of the left mouse button. Returns the event the base class should see.
bool shouldAutoSelect(bool autoSelect, const QFocusEvent *e);
// Places a side button at the right edge inside the edit's frame, filling its height.
void placeSideButton(QLineEdit *edit, QWidget *button);
// After a refused exit: selects the edit's text and gives it the focus back right after the
// focus change under way. While that is pending, other edits must not refuse their own exit
// (two edits refusing in turn would take the focus from each other forever).
void takeFocusBack(QLineEdit *edit);
// True while another edit is taking the focus back; the exit of self is then not the user's.
bool focusBeingTakenBackFrom(const QWidget *self);
// Redirects the paste entry of a standard edit menu to handler.
void redirectPaste(QMenu *menu, QObject *context, const std::function<void()> &handler);
} // namespace detail

} // namespace zb
