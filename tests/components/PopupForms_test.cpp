/*
 * Tests two frameless popup windows. TZbPopupForm hides on Esc or when another window is
 * activated, and then gives focus to a chosen control. TK_PanelPopupFormF borrows a panel from its
 * form, shows it under a header next to a button, and returns it hidden when closed. Activation is
 * checked with waitActive, because a window owned by the active one also reports itself active.
 * OwnerForm supplies the form, its page, the panel with an edit inside, and the button the popup
 * is placed against. PopupPlacement is tested directly as a function of control, popup size and
 * work area, then once through PanelPopupGoster near the screen bottom.
 */
#include "FormHeader.h"
#include "PopupForms.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace zb;

namespace {

// Waits until w is the application's active window. (A window that belongs to another reports
// itself active while its owner is, so the window's own test is not enough.)
bool waitActive(QWidget *w) {
    // qWaitFor processes events while polling and returns false if the condition is not met before
    // its timeout.
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
}

// Showing alone may not make a window active, so activation is requested and then awaited.
bool activate(QWidget *w) {
    w->show();
    w->activateWindow();
    return waitActive(w);
}

// A form that owns a panel (with an edit on it) and a button to show the panel under.
struct OwnerForm {
    QWidget form;
    QWidget *page = nullptr;
    QWidget *panel = nullptr;
    QLineEdit *panelEdit = nullptr;
    QPushButton *button = nullptr;

    OwnerForm() {
        form.setObjectName(QStringLiteral("OwnerForm"));
        form.resize(400, 300);
        page = new QWidget(&form);
        page->setGeometry(0, 0, 400, 250);
        panel = new QWidget(page);
        panel->setObjectName(QStringLiteral("PanelFiltre"));
        // The test expects the panel back at 7, 9 after a popup returns it.
        panel->setGeometry(7, 9, 200, 80);
        panelEdit = new QLineEdit(panel);
        panelEdit->setGeometry(5, 5, 100, 20);
        // The panel starts hidden on its page. A popup shows it, and the tests check that it is
        // hidden again on return.
        panel->hide();
        button = new QPushButton(QStringLiteral("Filtre"), &form);
        button->setGeometry(10, 260, 80, 25);
    }
    bool showActive() {
        form.show();
        form.activateWindow();
        return waitActive(&form);
    }
};

} // namespace

TEST(PopupForms, PopupFormSettings) {
    TZbPopupForm popup;
    EXPECT_EQ(popup.objectName(), QStringLiteral("ZbPopupForm"));
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("ZbPopupForm"));
    EXPECT_EQ(popup.size(), QSize(513, 279));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(popup.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(popup.font().pixelSize(), 11);
    EXPECT_EQ(popup.Control(), nullptr);
}

TEST(PopupForms, PopupFormClosesOnEscAndGivesTheFocusToItsControl) {
    // With a control set, closing gives the focus to that control. Without one, the focus returns
    // to the widget that had it before.
    for (const bool withControl : {true, false}) {
        SCOPED_TRACE(withControl);
        QWidget other;
        other.resize(300, 100);
        auto *target = new QLineEdit(&other);
        auto *focused = new QLineEdit(&other);
        focused->move(0, 40);
        ASSERT_TRUE(activate(&other));
        focused->setFocus();
        ASSERT_EQ(other.focusWidget(), focused);

        // Parented to other, so the focus checks on Esc look at that window.
        TZbPopupForm popup(&other);
        auto *edit = new QLineEdit(&popup);
        if (withControl)
            popup.setControl(target);
        ASSERT_TRUE(activate(&popup));
        edit->setFocus();

        // Other keys pass on to the control that has the focus.
        QTest::keyClick(edit, Qt::Key_X);
        EXPECT_EQ(edit->text(), QStringLiteral("x"));
        EXPECT_TRUE(popup.isVisible());

        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(other.focusWidget(), withControl ? static_cast<QWidget *>(target) : focused);
    }
}

// Deactivation only hides the popup, so it can be shown again without being rebuilt.
TEST(PopupForms, PopupFormClosesWhenAnotherWindowIsActivated) {
    TZbPopupForm popup;
    ASSERT_TRUE(activate(&popup));
    QWidget other;
    other.resize(200, 100);
    ASSERT_TRUE(activate(&other));
    EXPECT_FALSE(popup.isVisible());
    // Only hidden, ready to be shown again.
    ASSERT_TRUE(activate(&popup));
    EXPECT_TRUE(popup.isVisible());
}

TEST(PopupForms, PanelPopupSettings) {
    TK_PanelPopupFormF popup;
    EXPECT_EQ(popup.objectName(), QStringLiteral("K_PanelPopupFormF"));
    EXPECT_EQ(popup.size(), QSize(355, 113));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(popup.font().family(), QStringLiteral("Tahoma"));
    EXPECT_FALSE(popup.Closed);
    ASSERT_NE(popup.ZBFormHeader1, nullptr);
    EXPECT_EQ(popup.ZBFormHeader1->objectName(), QStringLiteral("ZBFormHeader1"));
    EXPECT_EQ(popup.ZBFormHeader1->geometry(), QRect(0, 0, 355, 31));
    EXPECT_EQ(popup.ZBFormHeader1->Title(), QString());
    EXPECT_EQ(popup.ZBFormHeader1->TitleFontColor(), QColor(Qt::red));
    EXPECT_EQ(popup.ZBFormHeader1->TitleFont().pixelSize(), 19);
    EXPECT_TRUE(popup.ZBFormHeader1->TitleFont().bold());
    EXPECT_EQ(popup.ZBFormHeader1->SkinSection(), QStringLiteral("TOOLBAR"));
    ASSERT_NE(popup.Kapat, nullptr);
    EXPECT_EQ(popup.Kapat->text(), QStringLiteral("Kapat"));
    // The close action carries Esc as its shortcut and is found among the popup's children by its
    // object name.
    EXPECT_EQ(popup.Kapat->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(popup.findChild<QAction *>(QStringLiteral("Kapat")), popup.Kapat);
}

TEST(PopupForms, HostingPlacesThePanelUnderTheHeaderAndSizesTheWindow) {
    for (const bool showTitle : {true, false}) {
        SCOPED_TRACE(showTitle);
        OwnerForm owner;
        TK_PanelPopupFormF popup;
        // HostPanel records the panel and its old parent, reparents the panel to the popup and
        // shows it. The header takes the panel's width and the given title.
        popup.HostPanel(owner.panel, QStringLiteral("Filtre Seçenekleri"), showTitle);
        EXPECT_EQ(popup.ExTsPanel, owner.panel);
        EXPECT_EQ(popup.ExTsPanelOldParent, owner.page);
        EXPECT_EQ(owner.panel->parentWidget(), &popup);
        EXPECT_FALSE(owner.panel->isHidden());
        // With the title shown, the panel sits one pixel below a kHeaderHeight header, otherwise
        // one pixel from the top. The window is the panel's width by that offset plus the panel
        // height.
        const int top = showTitle ? TK_PanelPopupFormF::kHeaderHeight + 1 : 1;
        EXPECT_EQ(owner.panel->pos(), QPoint(0, top));
        EXPECT_EQ(popup.ZBFormHeader1->isHidden(), !showTitle);
        EXPECT_EQ(popup.ZBFormHeader1->width(), owner.panel->width());
        EXPECT_EQ(popup.ZBFormHeader1->Title(), QStringLiteral("Filtre Seçenekleri"));
        EXPECT_EQ(popup.size(), QSize(owner.panel->width(), top + owner.panel->height()));
    }
}

TEST(PopupForms, EscClosesThePanelPopupAndGivesThePanelBackHidden) {
    OwnerForm owner;
    ASSERT_TRUE(owner.showActive());
    // The last argument becomes the popup's owner. The popup opens beside the button with the
    // panel hosted.
    TK_PanelPopupFormF *popup = TK_PanelPopupFormF::PanelPopupGoster(
        owner.panel, owner.button, QStringLiteral("Başlık"), true, &owner.form);
    ASSERT_TRUE(waitActive(popup));
    EXPECT_TRUE(owner.panel->isVisible());
    owner.panelEdit->setFocus();
    QTest::keyClick(owner.panelEdit, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(popup->Closed);
    EXPECT_EQ(owner.panel->parentWidget(), owner.page);
    EXPECT_TRUE(owner.panel->isHidden());
    EXPECT_EQ(owner.panel->pos(), QPoint(7, 9)); // where it stood on its own form
    // The popup is only hidden; it stays with its owner.
    EXPECT_EQ(popup->parentWidget(), &owner.form);
}

TEST(PopupForms, ActivatingAnotherWindowClosesThePanelPopup) {
    // Another window of the program, or the form the popup belongs to.
    for (const bool ownForm : {false, true}) {
        SCOPED_TRACE(ownForm);
        OwnerForm owner;
        ASSERT_TRUE(owner.showActive());
        TK_PanelPopupFormF *popup = TK_PanelPopupFormF::PanelPopupGoster(
            owner.panel, owner.button, QStringLiteral("Başlık"), false, &owner.form);
        ASSERT_TRUE(waitActive(popup));
        QWidget other;
        other.resize(100, 100);
        // Activating the popup's own owner form closes it too, not only an unrelated window.
        ASSERT_TRUE(activate(ownForm ? &owner.form : &other));
        EXPECT_FALSE(popup->isVisible());
        EXPECT_TRUE(popup->Closed);
        EXPECT_EQ(owner.panel->parentWidget(), owner.page);
        EXPECT_TRUE(owner.panel->isHidden());
    }
}

TEST(PopupForms, ThePanelGoesBackOnceAndWithTheLastPopupThatHostedIt) {
    OwnerForm owner;
    TK_PanelPopupFormF first;
    first.HostPanel(owner.panel, QStringLiteral("Bir"), true);
    first.show();
    // Closing returns the panel to its page.
    first.close();
    EXPECT_EQ(owner.panel->parentWidget(), owner.page);

    TK_PanelPopupFormF second;
    second.HostPanel(owner.panel, QStringLiteral("İki"), true);
    second.show();
    // Once the first popup has given the panel back, it no longer hosts it, so closing it again
    // leaves the panel with second.
    first.close(); // a second close of the first popup leaves the panel where it is
    EXPECT_EQ(owner.panel->parentWidget(), &second);
    EXPECT_TRUE(owner.panel->isVisible());
    second.close();
    EXPECT_EQ(owner.panel->parentWidget(), owner.page);
    EXPECT_TRUE(owner.panel->isHidden());
}

TEST(PopupForms, FreeingAPopupThatStillHostsThePanelGivesItBack) {
    OwnerForm owner;
    QPointer<QWidget> panel = owner.panel;
    {
        // Destroying a popup that still hosts the panel returns the panel to its page instead of
        // deleting it as a child.
        TK_PanelPopupFormF popup;
        popup.HostPanel(owner.panel, QString(), true);
    }
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(panel->parentWidget(), owner.page);
}

TEST(PopupForms, PopupLivesAsLongAsItsOwner) {
    OwnerForm owner;
    QPointer<TK_PanelPopupFormF> popup;
    {
        auto ownerObject = std::make_unique<QObject>();
        // The owner is a plain QObject, not a widget. The popup is destroyed with it, and the
        // panel is back on its page afterwards.
        popup = TK_PanelPopupFormF::PanelPopupGoster(owner.panel, owner.button, QString(), true,
                                                     ownerObject.get());
        ASSERT_FALSE(popup.isNull());
        popup->close();
        QApplication::processEvents();
        EXPECT_FALSE(popup.isNull()); // closing only hides it
    }
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(owner.panel->parentWidget(), owner.page);
}

TEST(PopupForms, PlacementUnderTheControlWithinTheWorkArea) {
    struct Case {
        const char *name;
        QRect control;
        QSize popup;
        QRect workArea;
        QPoint expected;
    };
    const QRect screen(0, 0, 1280, 800);
    const QSize size(300, 200);
    // Near the right edge, 1200 + 300 passes 1280, so x becomes 1280 - 300 - 10 = 970, with y 100
    // + 20 + 1 = 121. Near the bottom, 721 + 200 passes 800, and pulled up to 590 the popup would
    // overlap the control at 700, so it opens above at 700 - 200 - 1 = 499. At 980, 980 + 300 =
    // 1280 fits exactly, so x stays.
    const Case cases[] = {
        {"below, at the left edge", QRect(100, 100, 80, 20), size, screen, QPoint(100, 100 + 20 + 1)},
        {"near the right edge", QRect(1200, 100, 50, 20), size, screen, QPoint(1280 - 300 - 10, 121)},
        // pulled up 10 pixels inside the bottom, it would cover the control: above it instead
        {"near the bottom", QRect(100, 700, 80, 20), size, screen, QPoint(100, 700 - 200 - 1)},
        {"near the bottom right", QRect(1250, 650, 30, 25), size, screen, QPoint(970, 650 - 200 - 1)},
        // pulled up, but a tall control still reaches below it: stays
        {"tall control", QRect(10, 300, 50, 495), size, screen, QPoint(10, 800 - 200 - 10)},
        {"exactly to the edge", QRect(980, 100, 10, 10), size, screen, QPoint(980, 111)},
        {"second screen", QRect(2200, 50, 50, 20), size, QRect(1280, 0, 1024, 768),
         QPoint(1280 + 1024 - 300 - 10, 71)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TK_PanelPopupFormF::PopupPlacement(c.control, c.popup, c.workArea), c.expected) << c.name;
}

TEST(PopupForms, PanelPopupGosterPlacesThePopupAboveAControlNearTheBottom) {
    OwnerForm owner;
    const QRect area = owner.form.screen()->availableGeometry();
    // The form is placed 5 pixels above the work area's bottom, so the button is near the bottom
    // and the popup must open above it.
    owner.form.move(area.left() + 50, area.bottom() - owner.form.height() - 5);
    ASSERT_TRUE(owner.showActive());
    TK_PanelPopupFormF *popup = TK_PanelPopupFormF::PanelPopupGoster(
        owner.panel, owner.button, QStringLiteral("Başlık"), true, &owner.form);
    const QRect control(owner.button->mapToGlobal(QPoint(0, 0)), owner.button->size());
    EXPECT_EQ(popup->pos(), TK_PanelPopupFormF::PopupPlacement(control, popup->size(), area));
    // The popup starts at control.top() - height - 1, and geometry().bottom() is top + height - 1,
    // so the bottom is control.top() - 2.
    EXPECT_EQ(popup->geometry().bottom(), control.top() - 2); // one free pixel line above the control
    EXPECT_EQ(popup->x(), control.left());
    popup->close();
}
