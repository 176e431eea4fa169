/*
 * Implements two frameless popup windows that close when another window takes activation. While it
 * is shown, TZbPopupForm installs an application-wide event filter. The filter passes key presses
 * aimed at the form or its children to FormKeyDown, where Esc returns focus to FControl and closes
 * the form. TK_PanelPopupFormF borrows a panel from another window, puts it under a title header,
 * sizes itself to the panel and opens below a control or at the cursor. Closing it, or destroying
 * it unclosed, hands the panel back hidden to its old parent at its old position.
 */
#include "PopupForms.h"

#include "FormHeader.h"
#include "LanguageSearch.h" // completes the search type the general component holds
#include "ZbGenel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace zb {

namespace {

// A frameless dialog-type window: it stays above the window it belongs to, and unlike a tool
// window it does not share that window's activation, so clicking the owner deactivates it.
constexpr Qt::WindowFlags kPopupFlags = Qt::Dialog | Qt::FramelessWindowHint;

QFont formFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

// Button-face background, as the dialogs of the program have.
void useFaceColour(QWidget *form) {
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    form->setPalette(palette);
    form->setAutoFillBackground(true);
}

} // namespace

// ---- TZbPopupForm ----

TZbPopupForm::TZbPopupForm(QWidget *parent) : QWidget(parent, kPopupFlags) {
    setObjectName(QStringLiteral("ZbPopupForm"));
    setWindowTitle(QStringLiteral("ZbPopupForm"));
    setFont(formFont());
    useFaceColour(this);
    resize(kClientWidth, kClientHeight);
}

TZbPopupForm::~TZbPopupForm() {
    // A form destroyed while still shown would otherwise leave its filter on the application.
    if (m_previewInstalled)
        qApp->removeEventFilter(this);
}

void TZbPopupForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_previewInstalled) {
        // An application filter sees each key press before the focused child, so Esc is caught
        // whichever child has focus.
        qApp->installEventFilter(this);
        m_previewInstalled = true;
    }
    activateWindow();
}

void TZbPopupForm::hideEvent(QHideEvent *event) {
    if (m_previewInstalled) {
        qApp->removeEventFilter(this);
        m_previewInstalled = false;
    }
    QWidget::hideEvent(event);
}

bool TZbPopupForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Key presses aimed at other windows pass through untouched.
        if (widget && (widget == this || isAncestorOf(widget))) {
            bool handled = false;
            FormKeyDown(static_cast<QKeyEvent *>(event)->key(), handled);
            // Returning true swallows the key, so the child never sees an Esc that closed the
            // form.
            if (handled)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TZbPopupForm::FormKeyDown(int key, bool &handled) {
    if (key != Qt::Key_Escape)
        return;
    // Focus goes back to the control before closing, so the window underneath resumes at that
    // control.
    if (FControl)
        FControl->setFocus(Qt::PopupFocusReason);
    close();
    handled = true;
}

void TZbPopupForm::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Activating any other window, including the owner, closes the form.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        FormDeactivate();
}

void TZbPopupForm::FormDeactivate() {
    close();
}

// A borderless window needs an edge of its own to stand out from what lies under it.
void TZbPopupForm::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // The adjustment keeps the one-pixel pen inside the window: on a 200x100 form the outline
    // covers x 0 to 199 and y 0 to 99.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- TK_PanelPopupFormF ----

TK_PanelPopupFormF::TK_PanelPopupFormF(QWidget *parent) : QWidget(parent, kPopupFlags) {
    setObjectName(QStringLiteral("K_PanelPopupFormF"));
    setFont(formFont());
    useFaceColour(this);
    resize(kClientWidth, kClientHeight);

    ZBFormHeader1 = new TZBFormHeader(this);
    ZBFormHeader1->setObjectName(QStringLiteral("ZBFormHeader1"));
    setUpFormHeader(ZBFormHeader1, kHeaderHeight, QStringLiteral("Tahoma"), Qt::red);
    ZBFormHeader1->setGeometry(0, 0, width(), kHeaderHeight);

    Kapat = new QAction(QStringLiteral("Kapat"), this);
    Kapat->setObjectName(QStringLiteral("Kapat"));
    // The window shortcut context lets Esc trigger Kapat while focus is on any child of this
    // window.
    Kapat->setShortcut(QKeySequence(Qt::Key_Escape));
    Kapat->setShortcutContext(Qt::WindowShortcut);
    addAction(Kapat);
    connect(Kapat, &QAction::triggered, this, &TK_PanelPopupFormF::KapatExecute);
}

TK_PanelPopupFormF::~TK_PanelPopupFormF() {
    // A popup freed while it still hosts the panel must not take the panel with it.
    if (!Closed)
        giveBackPanel();
}

void TK_PanelPopupFormF::KapatExecute() {
    close();
}

void TK_PanelPopupFormF::HostPanel(QWidget *Panel, const QString &Title, bool ShowTitle) {
    ZBFormHeader1->setVisible(ShowTitle);
    if (Panel) {
        ExTsPanel = Panel;
        // The old parent and position are kept for giveBackPanel.
        ExTsPanelOldParent = Panel->parentWidget();
        m_panelOldPos = Panel->pos();
        Panel->setParent(this);
        // The panel sits one pixel below the header, or one pixel from the top when the title is
        // hidden.
        Panel->move(0, ShowTitle ? ZBFormHeader1->height() + 1 : 1);
        Panel->show();
        m_headerAligned = false;
        ZBFormHeader1->setGeometry(0, 0, Panel->width(), ZBFormHeader1->height());
    }
    // Size to the contents: the window ends where its visible children end.
    const QRect contents = childrenRect();
    // For example, with the title hidden, a 300x200 panel at y 1 gives a bottom of 200, so the
    // window becomes 300x201.
    if (contents.isValid())
        resize(contents.right() + 1, contents.bottom() + 1);
    ZBFormHeader1->setTitle(Title);
}

QPoint TK_PanelPopupFormF::PopupPlacement(const QRect &control, const QSize &popupSize,
                                          const QRect &workArea) {
    const int controlBottom = control.top() + control.height();
    int left = control.left();
    int top = controlBottom + 1;
    const int areaRight = workArea.left() + workArea.width();
    const int areaBottom = workArea.top() + workArea.height();
    if (left + popupSize.width() > areaRight)
        left = areaRight - popupSize.width() - kEdgeGap;
    if (top + popupSize.height() > areaBottom)
        top = areaBottom - popupSize.height() - kEdgeGap;
    // Pulled up over the control: show it above the control instead.
    if (controlBottom >= top && top + popupSize.height() >= controlBottom)
        top = control.top() - popupSize.height() - 1;
    return QPoint(left, top);
}

TK_PanelPopupFormF *TK_PanelPopupFormF::PanelPopupGoster(QWidget *Panel, QWidget *PositionComp,
                                                         const QString &Title, bool ShowTitle,
                                                         QObject *Owner) {
    auto *ownerWidget = qobject_cast<QWidget *>(Owner);
    auto *form = new TK_PanelPopupFormF(ownerWidget);
    // A widget owner becomes the parent and takes the form with it. A non-widget owner deletes it
    // when destroyed. With no owner, the form deletes itself once closed.
    if (Owner && !ownerWidget)
        connect(Owner, &QObject::destroyed, form, [form] { delete form; });
    else if (!Owner)
        form->setAttribute(Qt::WA_DeleteOnClose);

    form->HostPanel(Panel, Title, ShowTitle);

    QScreen *screen = PositionComp ? PositionComp->screen() : QGuiApplication::primaryScreen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect();
    const QRect control = PositionComp ? QRect(PositionComp->mapToGlobal(QPoint(0, 0)), PositionComp->size())
                                       : QRect(QCursor::pos(), QSize(0, 0));
    form->move(PopupPlacement(control, form->size(), workArea));
    form->show();
    form->activateWindow();

    if (GenelCmp && form->ExTsPanelOldParent)
        GenelCmp->ThemeControlRefresh(form->ExTsPanelOldParent->window());
    return form;
}

void TK_PanelPopupFormF::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        close();
        return;
    }
    QWidget::changeEvent(event);
}

void TK_PanelPopupFormF::closeEvent(QCloseEvent *event) {
    FormClose();
    // Accepting lets the window hide; a form made without an owner is then deleted because of
    // WA_DeleteOnClose.
    event->accept();
}

void TK_PanelPopupFormF::FormClose() {
    // Closed makes the give-back run only once, whether it comes from closing or from the
    // destructor.
    if (Closed)
        return;
    Closed = true;
    giveBackPanel();
}

void TK_PanelPopupFormF::giveBackPanel() {
    QWidget *panel = ExTsPanel;
    if (!panel)
        return;
    panel->hide();
    // Without its old parent the panel stays here, hidden, and goes with this window.
    if (ExTsPanelOldParent && panel->parentWidget() == this) {
        panel->setParent(ExTsPanelOldParent);
        // The panel returns to its old place but stays hidden.
        panel->move(m_panelOldPos);
    }
}

void TK_PanelPopupFormF::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The header follows the window's width only while m_headerAligned is set. HostPanel clears
    // it, so a hosted panel keeps the header at the panel's width.
    if (m_headerAligned)
        ZBFormHeader1->setGeometry(0, 0, width(), ZBFormHeader1->height());
}

} // namespace zb
