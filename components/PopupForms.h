#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QAction;

namespace zb {

class TZBFormHeader;

// An empty borderless window that closes on Esc or as soon as it loses activation. Esc first
// gives the focus to Control, when one is set. Closing hides the window; it is not freed.
class TZbPopupForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 513;
    static constexpr int kClientHeight = 279;

    explicit TZbPopupForm(QWidget *parent = nullptr);
    ~TZbPopupForm() override;

    QWidget *Control() const { return FControl; }
    void setControl(QWidget *control) { FControl = control; }

protected:
    // Sees every key press meant for the window or its controls before they do.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void FormKeyDown(int key, bool &handled);
    void FormDeactivate();

    QPointer<QWidget> FControl;
    bool m_previewInstalled = false;
};

// A borderless window that hosts, for a while, a panel that belongs to another window, under a
// title header. It closes on Esc or as soon as it loses activation; the first close hides the
// panel and gives it back to its old parent. The window itself is only hidden.
class TK_PanelPopupFormF : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 355;
    static constexpr int kClientHeight = 113;
    static constexpr int kHeaderHeight = 31;
    static constexpr int kEdgeGap = 10;

    explicit TK_PanelPopupFormF(QWidget *parent = nullptr);
    ~TK_PanelPopupFormF() override;

    TZBFormHeader *ZBFormHeader1 = nullptr;
    QAction *Kapat = nullptr; // Esc

    bool Closed = false;
    QPointer<QWidget> ExTsPanel;
    QPointer<QWidget> ExTsPanelOldParent;

    void KapatExecute();

    // Takes Panel from its parent into this window: below the header when ShowTitle (the header
    // then shows Title and takes the panel's width), at the top otherwise; then sizes the window
    // to its contents.
    void HostPanel(QWidget *Panel, const QString &Title, bool ShowTitle);

    // Where a popup of popupSize goes under a control whose screen rectangle is control, inside
    // workArea: one pixel below the control at its left edge; pulled back 10 pixels inside the
    // right and bottom edges when it would pass them; and above the control when it would then
    // cover it.
    static QPoint PopupPlacement(const QRect &control, const QSize &popupSize, const QRect &workArea);

    // Creates a new popup, hosts Panel in it, places it under PositionComp within the work area of
    // PositionComp's screen and shows it without making it modal. The popup belongs to Owner (it
    // is deleted with it); without an owner it deletes itself once closed.
    static TK_PanelPopupFormF *PanelPopupGoster(QWidget *Panel, QWidget *PositionComp, const QString &Title,
                                                bool ShowTitle, QObject *Owner = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormClose();
    void giveBackPanel();

    bool m_headerAligned = true; // the header spans the window's top until a panel is hosted
    QPoint m_panelOldPos;        // where the panel stood on its own form
};

} // namespace zb
