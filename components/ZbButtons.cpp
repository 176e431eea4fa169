/*
 * Supplies the helpers shared by the one-line edits: line-break removal, messages and handler
 * guarding that fall back when ::GenelCmp is null, auto-select on focus, placing the side button,
 * taking the focus back, and redirecting paste. TsBitBtnZB turns an image list entry, or else its
 * glyph, into its icon. It follows a linked action through stored connections and restores its own
 * images after each takeover. TZbBtnEdit keeps such a button at its right edge and strips line
 * breaks after every text change. It routes the paste shortcut and the context menu's paste entry
 * through PasteWithoutLineBreaks.
 */
#include "ZbButtons.h"

#include "LanguageSearch.h" // completes the general component's search pointer
#include "MessageBoxPrompt.h"
#include "SilentAbort.h"
#include "ZbGenel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionFrame>

namespace zb {

// ---------------------------------------------------------------------------------------------
// Line breaks

QString RemoveLineBreaks(const QString &Text) {
    // When the text holds neither character, it is returned as it is and no second string is
    // built.
    if (!Text.contains(u'\r') && !Text.contains(u'\n'))
        return Text;
    QString out = Text;
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

void PasteWithoutLineBreaks(QLineEdit *Edit) {
    if (!Edit)
        return;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString clip = clipboard ? clipboard->text() : QString(); // empty for a non-text clipboard
    const QString text = Edit->text();
    // Without a selection, the insertion point is the caret and nothing is replaced. With "abcd"
    // and "bc" selected, selStart is 1 and selLength 2, so before is "a" plus the clip and after
    // is "d".
    const int selStart = Edit->hasSelectedText() ? Edit->selectionStart() : Edit->cursorPosition();
    const int selLength = Edit->hasSelectedText() ? int(Edit->selectedText().size()) : 0;
    const QString before = text.left(selStart) + clip;
    const QString after = text.mid(selStart + selLength);
    const QString result = RemoveLineBreaks(before + after);
    Edit->setText(result);
    // The caret goes after the inserted text, counted without its line breaks. For example,
    // "ab|cd" with the clip "x\r\ny" gives "abxycd" with the caret at 2 + 2 = 4.
    Edit->setCursorPosition(selStart + int(RemoveLineBreaks(clip).size()));
    // setText raises only textChanged, so textEdited is emitted here by hand. Pasting text that
    // leaves the content unchanged emits nothing.
    if (Edit->text() != text)
        emit Edit->textEdited(Edit->text());
}

// ---------------------------------------------------------------------------------------------
// Messages

QString ComponentText(const QString &text) {
    // Without a general component, the text comes back untranslated.
    return ::GenelCmp ? ::GenelCmp->_(text) : text;
}

void ShowComponentMessage(const QString &Mesaj, QWidget *Control) {
    if (::GenelCmp) {
        ::GenelCmp->MesajBilgi(Mesaj, 0, Control);
        return;
    }
    // The fallback caption is the application title, " - " and the information caption.
    PromptRequest request;
    request.caption = TZbGenelCmp::applicationTitle() + QStringLiteral(" - ") + TZbGenelCmp::kBilgi;
    request.text = Mesaj;
    request.icon = PromptIcon::Information;
    MessageBoxPrompt prompt;
    prompt.ask(request);
}

bool RunComponentHandler(const std::function<void()> &handler) {
    if (::GenelCmp)
        return ::GenelCmp->guard(handler);
    // The fallback reports any error through ShowComponentMessage, and runGuarded's result is
    // returned as it is.
    return runGuarded(handler, [](const QString &text) { ShowComponentMessage(text); });
}

namespace detail {

bool shouldAutoSelect(bool autoSelect, const QFocusEvent *e) {
    if (!autoSelect)
        return false;
    // Entering the control, not getting the window back or closing a menu over it.
    switch (e->reason()) {
    case Qt::MouseFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        return false;
    default:
        // For Tab, shortcut and other reasons, a held left button still means a click brought the
        // focus, so nothing is selected.
        return !(QGuiApplication::mouseButtons() & Qt::LeftButton);
    }
}

void placeSideButton(QLineEdit *edit, QWidget *button) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    // The frame width counts only when the edit draws a frame; otherwise the button sits flush
    // with the edge.
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const int frame = option.lineWidth;
    const int width = button->width();
    // For example, a 120x23 edit with a 2-pixel frame and a 21-pixel button gives the geometry
    // (97, 2, 21, 19). qMax stops the height from going negative on edits shorter than both
    // frames.
    button->setGeometry(edit->width() - frame - width, frame, width, qMax(0, edit->height() - 2 * frame));
}

namespace {
// A QPointer, so it reads null if the edit is deleted before the queued call runs.
QPointer<QLineEdit> g_takingFocusBack;
} // namespace

void takeFocusBack(QLineEdit *edit) {
    edit->selectAll();
    // This is set before queuing, so every other edit sees focusBeingTakenBackFrom as true during
    // the focus change now under way.
    g_takingFocusBack = edit;
    // Taking the focus back inside the focus change would fight it; do it right after.
    QMetaObject::invokeMethod(
        edit,
        [edit] {
            // The edit may have been hidden or disabled by the time this runs; the focus is then
            // left alone, but the flag is still cleared.
            if (edit->isVisible() && edit->isEnabled()) {
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
            }
            // It is cleared only while it still names this edit, so an older pending call does not
            // cancel a newer takeFocusBack on another edit.
            if (g_takingFocusBack == edit)
                g_takingFocusBack = nullptr;
        },
        Qt::QueuedConnection);
}

bool focusBeingTakenBackFrom(const QWidget *self) {
    // This is false when no edit is pending and false for the edit that is taking the focus back
    // itself.
    return g_takingFocusBack && g_takingFocusBack != self;
}

void redirectPaste(QMenu *menu, QObject *context, const std::function<void()> &handler) {
    // The standard menu names its entries only in newer Qt versions; otherwise its (translated)
    // caption in front of the shortcut identifies the paste entry.
    const QString pasteCaption = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
        // An entry counts as paste by its object name or by its caption before the tab that
        // precedes the shortcut text.
        const bool isPaste = action->objectName() == QLatin1String("edit-paste") ||
                             action->text().section(u'\t', 0, 0) == pasteCaption;
        if (!isPaste)
            continue;
        // All receivers of triggered are dropped, including the edit's own paste, so only handler
        // runs. Its connection lives as long as context.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, context, [handler] { handler(); });
    }
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// TsBitBtnZB

TsBitBtnZB::TsBitBtnZB(QWidget *parent) : QPushButton(parent) {}

void TsBitBtnZB::SetImages(ImageList *images) {
    // Setting the same list again does nothing. Otherwise the old list's changed connection is
    // dropped, so a list no longer in use stops updating this button.
    if (images == FImages)
        return;
    disconnect(m_imagesChanged);
    FImages = images;
    if (images)
        m_imagesChanged = connect(images, &ImageList::changed, this, &TsBitBtnZB::updateIcon);
    // The icon is redone even for a null list, falling back to the glyph.
    updateIcon();
}

void TsBitBtnZB::SetImageIndex(int index) {
    // No range check is made here; updateIcon treats an index out of range as no index.
    FImageIndex = index;
    updateIcon();
}

void TsBitBtnZB::SetGlyph(const QPixmap &glyph) {
    FGlyph = glyph;
    updateIcon();
}

void TsBitBtnZB::updateIcon() {
    // The order is a valid list entry, then the glyph, then no icon. With Count 3, an index of 3
    // falls through to the glyph.
    if (FImages && FImageIndex >= 0 && FImageIndex < FImages->Count()) {
        const QPixmap image = FImages->Image(FImageIndex);
        setIcon(QIcon(image));
        // The icon size follows the picture, so images are not scaled to the style's default.
        setIconSize(image.size());
    } else if (!FGlyph.isNull()) {
        setIcon(QIcon(FGlyph));
        setIconSize(FGlyph.size());
    } else {
        setIcon(QIcon());
    }
}

void TsBitBtnZB::SetAction(QAction *action) {
    if (action == FAction)
        return;
    // The previous link's connections are removed first, so the old action no longer drives or
    // receives clicks.
    for (const auto &c : std::as_const(m_actionConnections))
        disconnect(c);
    m_actionConnections.clear();
    FAction = action;
    if (!action)
        return;
    m_actionConnections << connect(action, &QAction::changed, this, [this] {
        // FAction is checked again because the QPointer may already be null when the queued work
        // reaches here.
        if (FAction)
            ActionChange(FAction, false);
    });
    m_actionConnections << connect(this, &QAbstractButton::clicked, action, [this] {
        if (FAction)
            FAction->trigger();
    });
    m_actionConnections << connect(action, &QObject::destroyed, this, [this] { SetAction(nullptr); });
    // The action's current state is taken over at once, without waiting for its first change.
    ActionChange(action, false);
}

void TsBitBtnZB::ActionChange(QAction *Sender, bool CheckDefaults) {
    // Linking an action must not take the button's picture away: the dialogs show their own
    // images on buttons driven by actions with other images.
    ImageList *const images = FImages;
    const int imageIndex = FImageIndex;
    // InheritedActionChange may replace the list and index from the action's "Images" and
    // "ImageIndex" properties. Restoring both afterwards puts the button's own picture back
    // through updateIcon.
    InheritedActionChange(Sender, CheckDefaults);
    SetImages(images);
    SetImageIndex(imageIndex);
}

void TsBitBtnZB::InheritedActionChange(QAction *Sender, bool CheckDefaults) {
    if (!Sender)
        return;
    // With CheckDefaults false every field is copied. With it true, only the defaults are
    // replaced: an empty caption, an enabled state, an empty hint, an unchecked state.
    if (!CheckDefaults || text().isEmpty())
        setText(Sender->text());
    if (!CheckDefaults || isEnabled())
        setEnabled(Sender->isEnabled());
    if (!CheckDefaults || toolTip().isEmpty())
        setToolTip(Sender->toolTip());
    if (!CheckDefaults || !isChecked()) {
        setCheckable(Sender->isCheckable());
        setChecked(Sender->isChecked());
    }
    // Only hide what the action hides, so that linking never opens a window of its own.
    if (!Sender->isVisible() && !isHidden()) {
        hide();
        m_hiddenByAction = true;
    } else if (Sender->isVisible() && m_hiddenByAction) {
        show();
        m_hiddenByAction = false;
    }
    const QVariant actionIndex = Sender->property("ImageIndex");
    // Under CheckDefaults, the action's index is taken only while the button's is still -1.
    if (actionIndex.isValid() && (!CheckDefaults || FImageIndex == -1))
        SetImageIndex(actionIndex.toInt());
    // The property holds a QObject. When it is missing or not an ImageList, the cast gives null
    // and the current list stays.
    if (auto *actionImages = qobject_cast<ImageList *>(Sender->property("Images").value<QObject *>()))
        SetImages(actionImages);
}

// ---------------------------------------------------------------------------------------------
// TZbBtnEdit

TZbBtnEdit::TZbBtnEdit(QWidget *parent) : QLineEdit(parent), FButton(new TsBitBtnZB(this)) {
    FButton->setObjectName(QStringLiteral("Button"));
    FButton->setText(QStringLiteral("..."));
    FButton->setCursor(Qt::PointingHandCursor);
    // NoFocus keeps the focus in the edit when the button is clicked.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->resize(21, 21);
    connect(FButton, &QAbstractButton::clicked, this, &TZbBtnEdit::OnButtonClick);
    connect(this, &QLineEdit::textChanged, this, &TZbBtnEdit::textChangedHandler);
    // This is the first placement; resizeEvent repeats it for every new size.
    layoutButton();
}

QString TZbBtnEdit::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZbBtnEdit\r\nZembrako Yazılım\r\n15.03.2009");
}

void TZbBtnEdit::SetShowButton(bool show) {
    FShowButton = show;
    FButton->setVisible(show);
    // Re-laying out updates the text margin, so a hidden button frees its space.
    layoutButton();
}

int TZbBtnEdit::ButtonWidth() const {
    return FShowButton ? FButton->width() : 0;
}

void TZbBtnEdit::textChangedHandler() {
    const QString current = text();
    const QString cleaned = RemoveLineBreaks(current);
    // Returning on clean text also ends the second textChanged that the setText below triggers.
    if (cleaned == current)
        return;
    // Keep the caret where it was relative to the characters that stay.
    const int caret = cursorPosition();
    // For "ab\r\ncd" with the caret after "c" (5), the left part "ab\r\nc" loses 2 characters, so
    // the caret goes to 3, after "abc".
    const int removedBefore = int(current.left(caret).size() - RemoveLineBreaks(current.left(caret)).size());
    setText(cleaned); // an unchanged text brings no further notification
    setCursorPosition(caret - removedBefore);
}

void TZbBtnEdit::focusInEvent(QFocusEvent *e) {
    // This is decided from the real event's reason, before any substitute event below.
    const bool select = detail::shouldAutoSelect(FAutoSelect, e);
    // With AutoSelect off, the base class would still select all on Tab, Backtab or a shortcut
    // focus; a substitute event with another reason keeps the caret.
    if (!FAutoSelect && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
                         e->reason() == Qt::ShortcutFocusReason)) {
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason); // the base would select all
        QLineEdit::focusInEvent(&plain);
    } else {
        QLineEdit::focusInEvent(e);
    }
    // Selecting after the base handler keeps that handler from changing the selection.
    if (select)
        selectAll();
}

void TZbBtnEdit::keyPressEvent(QKeyEvent *e) {
    // On a read-only edit, the paste key reaches the base class, which refuses it.
    if (e->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteRequest();
        e->accept();
        return;
    }
    // Enter never reaches the text of a one-line edit; it goes on to the dialog.
    QLineEdit::keyPressEvent(e);
}

void TZbBtnEdit::pasteRequest() {
    if (isReadOnly())
        paste(); // the plain paste, which a read-only edit refuses
    else
        PasteWithoutLineBreaks(this);
}

QMenu *TZbBtnEdit::createEditContextMenu() {
    QMenu *menu = createStandardContextMenu();
    detail::redirectPaste(menu, this, [this] { pasteRequest(); });
    return menu;
}

void TZbBtnEdit::contextMenuEvent(QContextMenuEvent *e) {
    QMenu *menu = createEditContextMenu();
    // popup does not block, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void TZbBtnEdit::resizeEvent(QResizeEvent *e) {
    QLineEdit::resizeEvent(e);
    layoutButton();
}

void TZbBtnEdit::layoutButton() {
    detail::placeSideButton(this, FButton);
    // A right text margin as wide as the shown button keeps text from running under it.
    setTextMargins(0, 0, ButtonWidth(), 0);
}

} // namespace zb
