/*
 * Sizes, places and closes the child forms of a multi-document main window. FormBoyutlandir fits a
 * form to the client area from mainClientSize and changes its title-bar buttons through
 * setTitleBar. FormMinimizeMaximize maximises a form only when it still has the button
 * FormBoyutlandir may have removed. CreateJvStorage and FormPlacementKaydet read and write the
 * same [Placement] section of the form's INI file. The remaining routines handle focus on tab
 * pages, panels shown as pop-ups, and status-bar and tool-button chores.
 */
#include "FormRoutines.h"

#include "ComponentOwner.h"
#include "IniFile.h"
#include "PopupForms.h"
#include "TextFile.h"
#include "ZbGenel.h"
#include "ZbProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

namespace zb {
namespace {
// The client area is worked out in this order: an MDI area's viewport, else the parent widget,
// else the primary screen's available area, else a fixed 1024 x 768 when there is no screen.
QSize mainClientSize(const QWidget *form) {
    if (auto *sub = qobject_cast<const QMdiSubWindow *>(form); sub && sub->mdiArea())
        return sub->mdiArea()->viewport()->size();
    if (form->parentWidget())
        return form->parentWidget()->size();
    return QApplication::primaryScreen() ? QApplication::primaryScreen()->availableSize() : QSize(1024, 768);
}
// Both reading and writing use this section name, so the two stay in step.
const QString kPlacement = QStringLiteral("Placement");
} // namespace

namespace {
constexpr Qt::WindowFlags kTitleBarHints = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                           Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                           Qt::WindowCloseButtonHint;

// New flags hide a window; one that was showing is shown again where it was.
void setTitleBar(QWidget *form, Qt::WindowFlags flags) {
    // Returning early on unchanged flags avoids the hide and re-show that setWindowFlags would
    // otherwise cause.
    if (flags == form->windowFlags())
        return;
    const bool shown = form->isWindow() && form->isVisible();
    form->setWindowFlags(flags);
    if (shown)
        form->show();
}
} // namespace

void FormBoyutlandir(QWidget *Form, int FormDurum, bool Maximized) {
    if (!Form)
        return;
    // The form is moved first, so the sizes below are measured from the client area's top-left
    // corner.
    Form->move(0, 0);
    const QSize client = mainClientSize(Form);
    // The scroll-bar extent comes from the form's style, so case 3 widths differ between styles.
    const int scrollExtent = Form->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const Qt::WindowFlags flags = Form->windowFlags();
    switch (FormDurum) {
    case 1:
    case 2:
        if (FormDurum == 1) // no buttons at all, the title stays
            setTitleBar(Form, (flags & ~kTitleBarHints) | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        else // the system menu (with its close button) and maximise, nothing else
            setTitleBar(Form, (flags & ~kTitleBarHints) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                                  Qt::WindowCloseButtonHint);
        // Example for cases 1 and 2: in a 1000 x 700 client the form becomes 995 wide. If it is
        // then lower than 700, its height becomes 672.
        Form->resize(client.width() - 5, Form->height());
        if (Form->width() < client.width() && Form->height() < client.height())
            Form->resize(Form->width(), client.height() - 28);
        if (FormDurum == 2 && Maximized)
            Form->showMaximized();
        break;
    case 3:
        // The minimum size is taken before resizing, so the form can never be made smaller than
        // its designed size.
        Form->setMinimumSize(Form->size());
        setTitleBar(Form, (flags & ~Qt::WindowMaximizeButtonHint) | Qt::CustomizeWindowHint);
        // Example for case 3: with a 1000 x 700 client and a 16-pixel extent, the width is 979
        // and, when the form is lower than 700, the height is 664.
        Form->resize(client.width() - scrollExtent - 5, Form->height());
        if (Form->width() < client.width() && Form->height() < client.height())
            Form->resize(Form->width(), client.height() - scrollExtent - 20);
        break;
    default:
        break;
    }
}

void FormMinimizeMaximize(QObject *Sender) {
    QWidget *form = nullptr;
    // The loop walks up from Sender to the first top-level window or MDI sub-window. A button
    // inside a form therefore acts on that form.
    for (QObject *o = Sender; o && !form; o = o->parent())
        if (auto *w = qobject_cast<QWidget *>(o); w && (w->isWindow() || qobject_cast<QMdiSubWindow *>(w)))
            form = w;
    if (!form)
        return;
    if (form->isMaximized())
        form->showNormal();
    else if (form->windowFlags() & Qt::WindowMaximizeButtonHint)
        form->showMaximized();
}

bool ChildFormClose(QMdiArea *Form) {
    if (!Form)
        return true;
    const QList<QMdiSubWindow *> children = Form->subWindowList(QMdiArea::CreationOrder);
    // Children close last-created first, and each is made active before it closes.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Form->setActiveSubWindow(*it);
        (*it)->close();
    }
    auto remaining = [Form] {
        int n = 0;
        for (QMdiSubWindow *w : Form->subWindowList())
            if (w->isVisible())
                ++n;
        return n;
    };
    QElapsedTimer clock;
    clock.start();
    // The loop waits at most about 3 seconds, processing events in 50 ms slices without user
    // input. It also flushes deferred deletes so that deleted windows leave subWindowList. A child
    // that refuses to close stays visible and makes the result false.
    while (remaining() > 0 && clock.elapsed() <= 2999) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return remaining() == 0;
}

QString FormPlacementFile(TZbGenelCmp &Genel, const QWidget *Form) {
    // The folder and the class name are joined as they are, with no separator added between them.
    return Genel.FormAyarDizini() + SettingsClassName(Form) + QStringLiteral(".ini");
}

bool CreateJvStorage(TZbGenelCmp &Genel, QWidget *Form) {
    if (!Form)
        return false;
    IniFile ini(FormPlacementFile(Genel, Form));
    if (!ini.load() || !ini.sectionExists(kPlacement))
        return false;
    // A missing or non-numeric key falls back to the form's present value.
    auto number = [&](const char *key, int fallback) {
        bool ok = false;
        const int v = ini.readString(kPlacement, QString::fromLatin1(key)).trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    const int w = number("Width", Form->width());
    const int h = number("Height", Form->height());
    // The geometry is applied only when both width and height are positive. Otherwise the file is
    // still accepted and true is returned.
    if (w > 0 && h > 0)
        Form->setGeometry(number("Left", Form->x()), number("Top", Form->y()), w, h);
    const QString state = ini.readString(kPlacement, QStringLiteral("State"));
    // A saved state is added to the window's present state flags rather than replacing them.
    if (state == QStringLiteral("Maximized"))
        Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
    else if (state == QStringLiteral("Minimized"))
        Form->setWindowState(Form->windowState() | Qt::WindowMinimized);
    return true;
}

void FormPlacementKaydet(TZbGenelCmp &Genel, QWidget *Form) {
    if (!Form)
        return;
    IniFile ini(FormPlacementFile(Genel, Form));
    // The result of load is ignored, so a missing file is simply written fresh.
    ini.load();
    // For a maximised form, normalGeometry is the restore rectangle. That rectangle is saved, so
    // reopening restores the normal size and then applies State.
    const QRect g = Form->normalGeometry().isValid() ? Form->normalGeometry() : Form->geometry();
    ini.writeString(kPlacement, QStringLiteral("Left"), QString::number(g.x()));
    ini.writeString(kPlacement, QStringLiteral("Top"), QString::number(g.y()));
    ini.writeString(kPlacement, QStringLiteral("Width"), QString::number(g.width()));
    ini.writeString(kPlacement, QStringLiteral("Height"), QString::number(g.height()));
    ini.writeString(kPlacement, QStringLiteral("State"),
                    Form->isMaximized()   ? QStringLiteral("Maximized")
                    : Form->isMinimized() ? QStringLiteral("Minimized")
                                          : QStringLiteral("Normal"));
    QString error;
    if (!ini.save(&error))
        throw FileError(error);
}

bool ComponentParentBulComp(const QObject *ActiveComp, const QObject *ParentComponent) {
    const QObject *c = ActiveComp;
    while (c) {
        // Reaching a window, ActiveComp included, ends the search with false. A ParentComponent
        // above that window is therefore never found.
        if (auto *w = qobject_cast<const QWidget *>(c); w && w->isWindow())
            return false;
        c = c->parent();
        // The window itself still counts as a parent: the match is tested right after stepping up,
        // before the window check on the next pass.
        if (c && c == ParentComponent)
            return true;
    }
    return false;
}

void TabSheetOnShow(QWidget *Sender) {
    if (Sender && Sender->isVisible() && Sender->isEnabled())
        Sender->setFocus();
}

void PageControlChange(QTabWidget *Sender, bool &AllowChange) {
    // The change is always allowed; the focus goes to the page that is current when this runs.
    AllowChange = true;
    if (Sender)
        TabSheetOnShow(Sender->currentWidget());
}

void PageControlHideAllTabs(QTabWidget *PageCnt, QWidget *ActiveTab) {
    if (!PageCnt)
        return;
    // Only the tab buttons are hidden; the pages can still be switched with setCurrentWidget, as
    // is done for ActiveTab.
    for (int i = 0; i < PageCnt->count(); ++i)
        PageCnt->setTabVisible(i, false);
    if (ActiveTab)
        PageCnt->setCurrentWidget(ActiveTab);
}

void PanelBackground(const QList<QWidget *> &Panels) {
    for (QWidget *p : Panels)
        if (p) {
            // With auto-fill on, the panel paints its palette's window colour, and update repaints
            // it at once.
            p->setAutoFillBackground(true);
            p->update();
        }
}

TK_PanelPopupFormF *PanelPopupGoster(TZbGenelCmp &Genel, QWidget *Panel, QWidget *PositionComp,
                                     const QString &Title, bool ShowTitle) {
    TK_PanelPopupFormF *popup =
        TK_PanelPopupFormF::PanelPopupGoster(Panel, PositionComp, Title, ShowTitle, &Genel);
    // The theme is refreshed on the panel's owning form once the pop-up has been shown.
    if (Panel)
        Genel.ThemeControlRefresh(componentOwner(Panel));
    return popup;
}

void StatusBarRefresh(QStatusBar *StBar) {
    // Showing the current message again redraws the status bar's text.
    if (StBar)
        StBar->showMessage(StBar->currentMessage());
}

void SBarProgressOlst(TZBProgress *Gauge, QStatusBar *StBar, int Left, const QString &Statement) {
    if (!Gauge || !StBar)
        return;
    Gauge->setParent(StBar);
    Gauge->setMax(0);
    // Example: on a 600 x 22 status bar with Left 200, the gauge sits at (200, 2), 400 wide and 20
    // high.
    Gauge->setGeometry(Left, 2, StBar->width() - Left, StBar->height() - 2);
    Gauge->setForeColor(Qt::blue);
    Gauge->setPosition(0);
    Gauge->setStatement(Statement);
    Gauge->show();
}

void SendDropdownMsg(QToolButton *Button) {
    // The menu opens only for a visible, enabled button that has a menu; otherwise nothing
    // happens.
    if (Button && Button->isVisible() && Button->isEnabled() && Button->menu())
        Button->showMenu();
}

} // namespace zb
