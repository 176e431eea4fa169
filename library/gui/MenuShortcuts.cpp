/*
 * Applies stored shortcuts to main-menu items, form actions and navigator actions, toggles the
 * menu type kept in the settings store, lists top-level menu items in a tree, and handles Enter as
 * Tab and Ctrl+Tab between pages. HasClickHandler and MenuItemParentKontrol decide which main-menu
 * items take a stored shortcut, and allMenuActions gives the items to walk.
 */
#include "MenuShortcuts.h"

#include "ComponentOwner.h"
#include "DBNavigator.h"
#include "IniFile.h"
#include "ListSettingsFiles.h"
#include "ShortcutText.h"
#include "TextFile.h"
#include "ZbGenel.h"
#include "ZbStorage.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace zb {
namespace {

// QObject::isSignalConnected is protected; a member pointer taken through a class that makes it
// public calls it on any object.
struct SignalPeek : QObject {
    using QObject::receivers;
};

QList<QAction *> allMenuActions(const QWidget *menu) {
    QList<QAction *> out;
    for (QAction *a : menu->actions()) {
        out << a;
        if (QMenu *sub = a->menu())
            out += allMenuActions(sub);
    }
    return out;
}

} // namespace

bool HasClickHandler(const QAction *Item) {
    if (!Item)
        return false;
    // Every menu, menu bar and tool button (a toolbar shows the item through one) that shows the
    // item listens to its triggered signal itself; a click handler is a listener beyond those. A
    // menu does not listen to an item that belongs to a menu bar (the bar does), such as one shown
    // in the bar's overflow menu.
    int (QObject::*receiverCount)(const char *) const = &SignalPeek::receivers;
    // For an item owned by a menu bar, menus showing it are not counted, only the bar and tool
    // buttons.
    const bool barItem = qobject_cast<const QMenuBar *>(Item->parent());
    int shownIn = 0;
    for (QObject *o : Item->associatedObjects())
        if ((qobject_cast<QMenu *>(o) && !barItem) || qobject_cast<QMenuBar *>(o) ||
            qobject_cast<QToolButton *>(o))
            ++shownIn;
    // Example: an item shown in one menu and one tool button has shownIn 2, so it needs three or
    // more connections to count as handled.
    return (Item->*receiverCount)(SIGNAL(triggered(bool))) > shownIn;
}

bool MenuItemParentKontrol(const QAction *MenuItem) {
    // Climbs from the item to the menu that lists it and on to that menu's own action, returning
    // false at the first hidden step; an item no menu lists ends the climb with true. A null item
    // gives true.
    const QAction *item = MenuItem;
    while (item) {
        if (!item->isVisible())
            return false;
        const QMenu *holder = nullptr;
        for (QObject *o : item->associatedObjects())
            if (auto *m = qobject_cast<QMenu *>(o); m && m->actions().contains(const_cast<QAction *>(item))) {
                holder = m;
                break;
            }
        if (!holder)
            return true; // on the menu bar: the root is passed
        item = holder->menuAction();
    }
    return true;
}

void KisayolAktarAnamenu(TZbGenelCmp &Genel, QMenuBar *MainMenu) {
    if (!MainMenu)
        return;
    // A missing file leaves every shortcut as it is; with the file, each item is either set or
    // cleared.
    const std::optional<QStringList> lines = readNameValueFile(Genel.KisayolDizini() + kMainMenuShortcutFile);
    if (!lines)
        return;
    for (QAction *a : allMenuActions(MainMenu)) {
        if (a->isSeparator())
            continue;
        // Hidden items, items under a hidden menu and items nothing answers lose their shortcut.
        if (MenuItemParentKontrol(a) && HasClickHandler(a))
            a->setShortcut(textToShortCut(listValue(*lines, a->objectName())));
        else
            a->setShortcut(QKeySequence());
    }
}

void KisayolAktarForm(TZbGenelCmp &Genel, TActionList *Action) {
    if (!Action)
        return;
    IniFile ini(Genel.KisayolDizini() + kFormShortcutFile);
    QString error;
    if (!ini.load(&error))
        throw FileError(error);
    QObject *owner = componentOwner(Action);
    // The section is the owner's object name; no owner gives an empty name, and a missing section
    // leaves the shortcuts untouched.
    const QString section = owner ? owner->objectName() : QString();
    if (!ini.sectionExists(section))
        return;
    for (QAction *a : Action->actions())
        a->setShortcut(
            textToShortCut(ini.readString(section, a->objectName(), shortCutToText(a->shortcut()))));
}

void KisayolAktarNavigator(TZbGenelCmp &Genel, TActionList *ActList) {
    if (!ActList)
        return;
    const std::optional<QStringList> lines = readNameValueFile(Genel.KisayolDizini() + kDatabaseShortcutFile);
    for (QAction *a : ActList->actions())
        if (const std::optional<QString> text = navigatorShortcutText(a->objectName(), lines))
            a->setShortcut(textToShortCut(*text));

    auto *nav16 = qobject_cast<TsDBNavigator *>(Genel.DBNavigator16());
    auto *nav32 = qobject_cast<TsDBNavigator *>(Genel.DBNavigator32());
    if (!nav16 || !nav32)
        return;
    auto shortcutOf = [ActList](const QString &name) {
        for (QAction *a : ActList->actions())
            if (a->objectName().toLower() == name)
                return shortCutToText(a->shortcut());
        return QString();
    };
    const struct {
        int hint;
        const char *action;
    } buttons[] = {{1, "dsprior"}, {2, "dsnext"},   {4, "dsinsert"}, {5, "dsdelete"},
                   {7, "dspost"},  {8, "dscancel"}, {9, "dsrefresh"}};
    QStringList hints32 = nav32->Hints();
    const QStringList hints16 = nav16->Hints();
    // Padding lets the fixed hint indexes below be written into a shorter list.
    while (hints32.size() < TsDBNavigator::kButtonCount)
        hints32 << QString();
    for (const auto &b : buttons)
        hints32[b.hint] =
            hints16.value(b.hint) + QStringLiteral(" (") + shortcutOf(QString::fromLatin1(b.action)) + u')';
    nav32->SetHints(hints32);
}

void KisayolMenuCaptionAyarla(TZbGenelCmp &Genel, TZbStorage *FsAyar, QAction *KisayolMenuItem) {
    if (!FsAyar || !KisayolMenuItem)
        return;
    const bool classic = FsAyar->GetValue(kMenuTypeKey).toString().trimmed() == QStringLiteral("1");
    KisayolMenuItem->setText(
        Genel._(classic ? QStringLiteral("Masaüstü Menüye Geç") : QStringLiteral("Klasik Menüye Geç")));
    KisayolMenuItem->setToolTip(Genel._(QStringLiteral("Masaüstü Menü")));
}

void KisayolCubuguDegistir(TZbGenelCmp &Genel, TZbStorage *FsAyar, TZbKisayolCubugu *ZbPKF,
                           QAction *KisayolClickItem, QAction *MenuDegistirItem) {
    if (!FsAyar)
        return;
    const int type = FsAyar->GetValue(kMenuTypeKey).toString().trimmed().toInt();
    if (ZbPKF) {
        if (ZbPKF->KisayolForm)
            ZbPKF->KisayolForm->close();
        if (ZbPKF->MenuForm)
            ZbPKF->MenuForm->close();
    }
    FsAyar->SetValue(kMenuTypeKey, type == 1 ? 2 : 1);
    FsAyar->SaveValues();
    // The caption is set after saving, so it reflects the toggled type.
    KisayolMenuCaptionAyarla(Genel, FsAyar, MenuDegistirItem);
    // An item that nothing answers is not clicked.
    if (HasClickHandler(KisayolClickItem))
        KisayolClickItem->trigger();
}

void MenuTreeViewAktar(QMenuBar *Menu, QTreeWidget *TreeView, int ImageIndex, int StateIndex) {
    if (!TreeView)
        return;
    TreeView->clear();
    // The tree is cleared even when there is no menu, leaving it empty.
    if (!Menu)
        return;
    // Only top-level items are read; submenu items never become nodes.
    for (QAction *a : Menu->actions()) {
        if (a->property("Tag").toInt() != 2 || !a->isVisible())
            continue;
        auto *node = new QTreeWidgetItem(TreeView, {TZbGenelCmp::AccellTemizle(a->text())});
        node->setData(0, Qt::UserRole, ImageIndex);
        node->setData(0, Qt::UserRole + 1, StateIndex);
    }
    if (TreeView->topLevelItemCount() > 0)
        TreeView->setCurrentItem(TreeView->topLevelItem(0));
}

void TabMesaj(QWidget *Form, QChar &Key) {
    // The key is cleared so the caller drops it; the Tab is posted and reaches the focus widget
    // after the current key handling returns.
    Key = QChar();
    QWidget *target = Form ? Form->focusWidget() : nullptr;
    if (!target)
        target = QApplication::focusWidget();
    if (target)
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

void KeyPressKontrol(QWidget *Form, QChar &Key) {
    if (Key == u'\'')
        Key = QChar();
    else if (Key == u'\r')
        TabMesaj(Form, Key);
}

bool FormShortCut(QMdiArea *MdiArea, const QKeyEvent *Msg) {
    if (!MdiArea || !Msg || !(Msg->modifiers() & Qt::ControlModifier))
        return false;
    if (Msg->key() != Qt::Key_Tab && Msg->key() != Qt::Key_Backtab)
        return false;
    QMdiSubWindow *child = MdiArea->activeSubWindow();
    if (!child)
        return false;
    // Finds the nearest page control above the focus, stopping at the MDI child.
    QWidget *focus = child->focusWidget();
    QTabWidget *tabs = nullptr;
    for (QWidget *w = focus; w && w != child && !tabs; w = w->parentWidget()) {
        if (auto *t = qobject_cast<QTabWidget *>(w))
            tabs = t;
    }
    if (!tabs || tabs->count() == 0)
        return false;
    const bool back = (Msg->modifiers() & Qt::ShiftModifier) || Msg->key() == Qt::Key_Backtab;
    int index = tabs->currentIndex();
    // Example: with 4 pages, current 3, going forward gives index 0, or 1 if page 0 is hidden or
    // disabled. When no other page qualifies, the walk ends on the current page and true is still
    // returned.
    for (int step = 0; step < tabs->count(); ++step) { // the next visible page, round the end
        index = (index + (back ? -1 : 1) + tabs->count()) % tabs->count();
        if (tabs->isTabVisible(index) && tabs->isTabEnabled(index))
            break;
    }
    tabs->setCurrentIndex(index);
    return true;
}

} // namespace zb
