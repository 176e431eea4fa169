#pragma once

// User-defined keyboard shortcuts of a program's main menu, of its forms' actions and of the
// record-navigation actions, kept in the shortcut folder ("MainMenu.ini", "ShortCuts.ini",
// "Database.ini"; ListSettingsFiles.h); the switch between the classic and the desktop menu
// (MENU_TIPI); the menu as a tree; Enter as Tab; Ctrl+Tab between the pages of an MDI child.

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QKeyEvent;
class QMdiArea;
class QMenuBar;
class QTreeWidget;
class QWidget;

namespace zb {

class TActionList;
class TZbGenelCmp;
class TZbStorage;

inline const QString kMenuTypeKey = QStringLiteral("MENU_TIPI");

// The host's shortcut bar: the routines need of it only its two forms.
class TZbKisayolCubugu : public QObject {
    Q_OBJECT
public:
    explicit TZbKisayolCubugu(QObject *parent = nullptr) : QObject(parent) {}
    QPointer<QWidget> KisayolForm;
    QPointer<QWidget> MenuForm;
};

// Whether anything answers the item's click (its triggered signal is connected).
bool HasClickHandler(const QAction *Item);

// Applies "MainMenu.ini" to every item of the menu: an item that is visible with all items above
// it and has a click handler gets the shortcut stored under its name (none when absent); the others
// lose theirs. Nothing happens without the file.
void KisayolAktarAnamenu(TZbGenelCmp &Genel, QMenuBar *MainMenu);
// Applies the section of "ShortCuts.ini" named after the list's form to its actions.
void KisayolAktarForm(TZbGenelCmp &Genel, TActionList *Action);
// Applies "Database.ini" (or the defaults) to the record-navigation actions, then puts their
// shortcuts into the hints of the component's large navigator.
void KisayolAktarNavigator(TZbGenelCmp &Genel, TActionList *ActList);
void KisayolMenuCaptionAyarla(TZbGenelCmp &Genel, TZbStorage *FsAyar, QAction *KisayolMenuItem);
// Switches the menu type: 1 becomes 2, anything else 1; the store is saved (FileError when it
// cannot be). The click item is triggered afterwards when something answers it.
void KisayolCubuguDegistir(TZbGenelCmp &Genel, TZbStorage *FsAyar, TZbKisayolCubugu *ZbPKF,
                           QAction *KisayolClickItem, QAction *MenuDegistirItem);
bool MenuItemParentKontrol(const QAction *MenuItem);
// The visible top-level items whose Tag property is 2, as root nodes; the first is selected.
// ImageIndex and StateIndex are kept in the node's data (Qt::UserRole and Qt::UserRole + 1).
void MenuTreeViewAktar(QMenuBar *Menu, QTreeWidget *TreeView, int ImageIndex, int StateIndex);
// The key filter of the forms: an apostrophe is dropped, Enter moves on as Tab does.
void KeyPressKontrol(QWidget *Form, QChar &Key);
void TabMesaj(QWidget *Form, QChar &Key);
// Ctrl+Tab (Ctrl+Shift+Tab) in the active MDI child shows the next (previous) page of the page
// control that holds the focus. True when handled.
bool FormShortCut(QMdiArea *MdiArea, const QKeyEvent *Msg);

} // namespace zb
