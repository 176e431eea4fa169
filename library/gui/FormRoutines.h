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
class QStatusBar;
class QTabWidget;
class QToolButton;
class QWidget;

namespace zb {

class TZbGenelCmp;
class TK_PanelPopupFormF;
class TZBProgress;

// Moves a child form to the top-left corner of the main window's client area (an MDI sub-window:
// of its area's viewport) and by FormDurum: 1 no title-bar buttons, 2 only the system menu and
// maximise (and maximised when Maximized), both as wide as the client area - 5 and, when that
// leaves them lower, as high as it - 28; 3 no maximise button, the present size as the minimum,
// and the client area less a scroll bar's extent - 5 wide (- 20 high). Other values only move.
void FormBoyutlandir(QWidget *Form, int FormDurum, bool Maximized);
// The form Sender sits on: back to normal when maximised, else maximised when it has the button.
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
// Puts the gauge on the status bar from Left to its right end, 2 pixels from its top: an empty
// blue bar (maximum 0, position 0) showing Statement.
void SBarProgressOlst(TZBProgress *Gauge, QStatusBar *StBar, int Left, const QString &Statement);
void SendDropdownMsg(QToolButton *Button);

} // namespace zb
