#pragma once

// Window housekeeping of multi-document programs: sizing child forms inside the main window,
// closing all children, the form placement file, page and tab focus, panels shown as drop-downs,
// and a few status-bar and tool-bar chores.
//
// Form placement file: the form-settings folder + the form's class name + ".ini", an INI file (the
// Turkish code page, or UTF-8 with a byte-order mark when needed; CR LF) with one section:
//     [Placement]
//     Left=<x>  Top=<y>  Width=<w>  Height=<h>   (the normal, not maximised, geometry)
//     State=Normal | Maximized | Minimized
// Written by FormPlacementKaydet (when the form closes) and read by CreateJvStorage.

#include <QList>
#include <QString>

class QMdiArea;
class QObject;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QWidget;

namespace zb {

class TZbGenelCmp;
class TK_PanelPopupFormF;

void FormBoyutlandir(QWidget *Form, int FormDurum, bool Maximized);
void FormMinimizeMaximize(QObject *Sender);
// Closes every child of the area, last first, and waits up to 3 seconds for them to go; true when
// none is left.
bool ChildFormClose(QMdiArea *Form);
// Restores the form's placement from its file; false when there is none (the form is unchanged).
bool CreateJvStorage(TZbGenelCmp &Genel, QWidget *Form);
// Writes the form's placement to its file; throws FileError when it cannot be written.
void FormPlacementKaydet(TZbGenelCmp &Genel, QWidget *Form);
QString FormPlacementFile(TZbGenelCmp &Genel, const QWidget *Form);
bool ComponentParentBulComp(const QObject *ActiveComp, const QObject *ParentComponent);
void PageControlChange(QTabWidget *Sender, bool &AllowChange);
void PageControlHideAllTabs(QTabWidget *PageCnt, QWidget *ActiveTab);
void TabSheetOnShow(QWidget *Sender);
void PanelBackground(const QList<QWidget *> &Panels);
TK_PanelPopupFormF *PanelPopupGoster(TZbGenelCmp &Genel, QWidget *Panel, QWidget *PositionComp,
                                     const QString &Title, bool ShowTitle);
void StatusBarRefresh(QStatusBar *StBar);
void SBarProgressOlst(QProgressBar *Gauge, QStatusBar *StBar, int Left, const QString &Statement);
void SendDropdownMsg(QToolButton *Button);

} // namespace zb
