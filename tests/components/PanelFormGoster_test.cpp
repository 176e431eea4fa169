/*
 * Tests PanelFormGoster, which lends a panel from a hidden page to a modal dialog and returns that
 * dialog's result. The dialog carries the main form's caption and a header with the given title.
 * Each test schedules a handler with onModal that inspects or closes the dialog while it runs.
 * Afterwards the tests check that the panel is back on its page, hidden and at its old size, and
 * that no top-level widget named PanelForm remains. Forms builds the main form with the general
 * component, plus the panel's own form, page, panel and OK button. Seen is a snapshot of the open
 * dialog.
 */
#include "FormHeader.h"
#include "ModalDriver.h"
#include "PanelFormGoster.h"
#include "Prompt.h"
#include "QtPrinters.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace zb;
using zbtest::ModalWatchdog;
using zbtest::onModal;

namespace {

// The dialog is found by its object name among the top-level widgets, so a true result after a
// call means the dialog outlived it.
bool panelFormExists() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("PanelForm"))
            return true;
    return false;
}

// A main form owning the general component, and another form holding the panel on a page that
// is never shown.
struct Forms {
    QWidget mainForm;
    // Members are initialised in declaration order, so mainForm exists before genel takes it as
    // parent. form is a unique_ptr so a test can destroy it while the dialog is open.
    TZbGenelCmp *genel = new TZbGenelCmp(&mainForm);
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QWidget *page = new QWidget(form.get());
    QWidget *panel = new QWidget(page);
    QPushButton *ok = new QPushButton(QStringLiteral("Tamam"), panel);
    ModalWatchdog watchdog;

    Forms() {
        mainForm.setWindowTitle(QStringLiteral("ZEMBRAKO Yedekleme Servisi s4.02.01"));
        page->hide();
        panel->setObjectName(QStringLiteral("PanelTest"));
        panel->setGeometry(10, 20, 200, 100);
        ok->setGeometry(5, 5, 80, 25);
        // A panel button closes the dialog with its result, as a button with a modal result does.
        QObject::connect(ok, &QPushButton::clicked, panel, [this] {
            // panel->window() is the dialog only while the panel is lent. On the page it is the
            // panel's own form, the cast fails, and the click does nothing.
            if (auto *d = qobject_cast<QDialog *>(panel->window()))
                d->done(IdOk);
        });
    }

    // how labels each failure message with the way the dialog was closed.
    void expectPanelBack(const char *how) const {
        EXPECT_EQ(panel->parentWidget(), page) << how;
        EXPECT_FALSE(panel->isVisibleTo(page)) << how;
        EXPECT_EQ(panel->size(), QSize(200, 100)) << how;
        EXPECT_FALSE(panelFormExists()) << how;
    }
};

struct Seen {
    QString caption;
    QString title;
    Qt::WindowFlags flags;
    QSize clientSize;
    QSize panelSize;
    QPoint centre;
    bool panelShown = false;
    bool panelOnDialog = false;
};

// Called inside the modal handler while the dialog is shown. centre uses frameGeometry, so the
// title bar is included.
Seen look(QDialog *dialog, QWidget *panel) {
    Seen s;
    s.caption = dialog->windowTitle();
    if (auto *header = dialog->findChild<TZBFormHeader *>())
        s.title = header->Title();
    s.flags = dialog->windowFlags();
    s.clientSize = dialog->size();
    s.panelSize = panel->size();
    s.centre = dialog->frameGeometry().center();
    s.panelShown = panel->isVisible();
    s.panelOnDialog = panel->window() == dialog;
    return s;
}

} // namespace

TEST(PanelFormGoster, EscClosesWithCancelAndTheHiddenPanelIsBackWithItsSize) {
    Forms f;
    Seen seen;
    onModal([&](QDialog *d) {
        seen = look(d, f.panel);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    const int result = PanelFormGoster(*f.genel, f.panel, QStringLiteral("Program Arayüz Dili"));
    EXPECT_EQ(result, IdCancel);
    f.expectPanelBack("Esc");

    EXPECT_EQ(seen.caption, f.mainForm.windowTitle());
    EXPECT_EQ(seen.title, QStringLiteral("Program Arayüz Dili"));
    EXPECT_TRUE(seen.flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(seen.flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(seen.flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(seen.flags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(seen.panelShown);
    EXPECT_TRUE(seen.panelOnDialog);
    // Client area: panel width + 5 by header height + panel height + 10; the panel fills it
    // below the header.
    EXPECT_EQ(seen.clientSize, QSize(200 + 5, TZBFormHeader::kDefaultHeight + 100 + 10));
    // While shown, the panel is widened by 5 and heightened by 10 to fill the area under the
    // header. expectPanelBack then confirms it is back at 200 by 100.
    EXPECT_EQ(seen.panelSize, QSize(205, 110));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The window frame is known only once shown; it may move the centre by its width.
    EXPECT_LE((seen.centre - screenCentre).manhattanLength(), 6);
}

TEST(PanelFormGoster, ThePanelsButtonClosesWithItsResult) {
    Forms f;
    onModal([&](QDialog *) { f.ok->click(); });
    EXPECT_EQ(PanelFormGoster(*f.genel, f.panel, QStringLiteral("Upgrade")), IdOk);
    f.expectPanelBack("OK button");
}

TEST(PanelFormGoster, TheCloseBoxCancels) {
    Forms f;
    onModal([](QDialog *d) { d->close(); });
    EXPECT_EQ(PanelFormGoster(*f.genel, f.panel, QStringLiteral("Upgrade")), IdCancel);
    f.expectPanelBack("close box");
}

TEST(PanelFormGoster, TwiceInARowWorksTheSameWithTheSameSize) {
    Forms f;
    QList<Seen> runs;
    QList<int> results;
    for (int i = 0; i < 2; ++i) {
        onModal([&](QDialog *d) {
            runs << look(d, f.panel);
            f.ok->click();
        });
        results << PanelFormGoster(*f.genel, f.panel, QStringLiteral("Ayarlar"));
        f.expectPanelBack("repeated");
    }
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(results, (QList<int>{IdOk, IdOk}));
    // Equal sizes on the second run show that the restored panel size is carried into the next
    // showing unchanged.
    EXPECT_EQ(runs[0].clientSize, runs[1].clientSize);
    EXPECT_EQ(runs[0].panelSize, runs[1].panelSize);
    EXPECT_EQ(runs[0].title, runs[1].title);
}

TEST(PanelFormGoster, ThePanelComesBackWhenTheDialogIsDestroyedWhileShown) {
    Forms f;
    // Deleting the dialog from inside the handler ends the modal run, and the call still returns
    // IdCancel with the panel recovered.
    onModal([](QDialog *d) { delete d; });
    EXPECT_EQ(PanelFormGoster(*f.genel, f.panel, QStringLiteral("Upgrade")), IdCancel);
    f.expectPanelBack("dialog destroyed");
    // And it can be shown again afterwards.
    onModal([&](QDialog *) { f.ok->click(); });
    EXPECT_EQ(PanelFormGoster(*f.genel, f.panel, QStringLiteral("Upgrade")), IdOk);
    f.expectPanelBack("after a destroyed dialog");
}

TEST(PanelFormGoster, APanelWhoseFormIsDestroyedMeanwhileGoesWithTheDialog) {
    Forms f;
    QPointer<QWidget> panel = f.panel;
    onModal([&](QDialog *d) {
        // Destroying form deletes the page, which no longer holds the lent panel. The test expects
        // the panel to be destroyed with the dialog instead of being returned.
        f.form.reset(); // the panel's own form goes away while the panel is lent
        d->reject();
    });
    EXPECT_EQ(PanelFormGoster(*f.genel, f.panel, QStringLiteral("Upgrade")), IdCancel);
    EXPECT_TRUE(panel.isNull());
    EXPECT_FALSE(panelFormExists());
}

TEST(PanelFormGoster, APanelInALayoutReturnsToItsPlace) {
    Forms f;
    // The panel sits at layout index 1 with stretch 3, between two labels. It must be reinserted
    // at that index with that stretch, not appended.
    auto *layout = new QVBoxLayout(f.page);
    layout->addWidget(new QLabel(QStringLiteral("üst"), f.page));
    layout->addWidget(f.panel, 3);
    layout->addWidget(new QLabel(QStringLiteral("alt"), f.page));
    onModal([](QDialog *d) { d->reject(); });
    PanelFormGoster(*f.genel, f.panel, QStringLiteral("Upgrade"));
    EXPECT_EQ(f.panel->parentWidget(), f.page);
    EXPECT_EQ(layout->indexOf(f.panel), 1);
    EXPECT_EQ(layout->stretch(1), 3);
    EXPECT_EQ(layout->count(), 3);
}

TEST(PanelFormGoster, NoPanelShowsNothing) {
    Forms f;
    // A null panel gives IdCancel without creating a dialog.
    EXPECT_EQ(PanelFormGoster(*f.genel, nullptr, QStringLiteral("Upgrade")), IdCancel);
    EXPECT_FALSE(panelFormExists());
}
