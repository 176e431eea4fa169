/*
 * Tests TZBAbout and its dialog TAboutF. Execute shows the dialog modally, with the caption,
 * program name, and optional version and warning set on the component. The credits panel steps
 * through the maker's team lines followed by the host's own, on a 1000 ms timer. The link labels
 * open addresses held by the dialog through the desktop, and any failure is reported through the
 * ScriptedGenel prompt. onModal registers a handler for the next modal dialog, and each handler
 * closes the dialog so that Execute can return.
 */
#include "About.h"
#include "DesktopRecorder.h"
#include "FakeDesktopOpener.h"
#include "ModalDriver.h"
#include "ScriptedGenel.h"
#include "TempProgramDir.h"
#include "ZbButtons.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace zb;
using namespace zbtest;

TEST(About, ExecuteShowsNameVersionWarningAndTheHostsCreditLines) {
    TempProgramDir dir;
    ScriptedGenel genel;
    ModalWatchdog watchdog;
    TZBAbout about;
    about.ZbGenel = &genel.cmp;
    about.setCaption(QStringLiteral("ZEMBRAKO Yedekleme Servisi s4.02.01"));
    about.setProgramName(QStringLiteral("Yedekleme Servisi s4.02.01"));
    about.setTeam({QStringLiteral("Konuk Geliştirici")});
    // About() returns the component's own version, independent of the program version set on it.
    EXPECT_EQ(about.About(), QStringLiteral("s1.04"));
    bool seen = false;
    // The handler is registered before Execute, which does not return until the dialog is closed.
    onModal([&](QDialog *d) {
        auto *dialog = qobject_cast<TAboutF *>(d);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ZEMBRAKO Yedekleme Servisi s4.02.01"));
        EXPECT_EQ(dialog->LabelTitle->text(), QStringLiteral("Yedekleme Servisi s4.02.01"));
        // With no version or warning set, both labels stay empty.
        EXPECT_TRUE(dialog->LabelVersion->text().isEmpty());
        EXPECT_TRUE(dialog->PanelUyari->text().isEmpty());
        // Credit lines are the maker's team in order, followed by the lines the host supplied.
        EXPECT_EQ(dialog->creditLines(),
                  makerContact().team + QStringList{QStringLiteral("Konuk Geliştirici")});
        dialog->BtnTamam->click();
    });
    about.Execute();
    EXPECT_TRUE(seen);

    about.setProgramVersion(QStringLiteral("s4.02.01.01"));
    about.setUyariMetni(QStringLiteral("Deneme sürümü"));
    onModal([&](QDialog *d) {
        auto *dialog = qobject_cast<TAboutF *>(d);
        EXPECT_EQ(dialog->LabelVersion->text(), QStringLiteral("s4.02.01.01"));
        EXPECT_EQ(dialog->PanelUyari->text(), QStringLiteral("Deneme sürümü"));
        // Escape closes the dialog just as Tamam does.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    about.Execute();
    // No dialog is kept once Execute has returned.
    EXPECT_EQ(about.dialog(), nullptr);
}

// The credits: n steps show the n lines in order, the next one ends the show; "Gizle" stops it
// and a new click starts from the first line again.
TEST(About, TheCreditLinesPlayOneAfterAnother) {
    TAboutF dialog;
    dialog.appendCreditLines({QStringLiteral("Son Satır")});
    const QStringList lines = dialog.creditLines();
    dialog.show();
    EXPECT_FALSE(dialog.creditsShowing());
    EXPECT_FALSE(dialog.TimerTeam->isActive());
    EXPECT_EQ(dialog.TimerTeam->interval(), 1000);

    // The click shows the first line at once, hides the logo and the OK button, and relabels the
    // link "Gizle".
    dialog.LabelTeamClick();
    EXPECT_TRUE(dialog.creditsShowing());
    EXPECT_EQ(dialog.PanelTeam->text(), lines.at(0));
    EXPECT_EQ(dialog.LabelTeam->text(), QStringLiteral("Gizle"));
    EXPECT_FALSE(dialog.ImageLogo->isVisible());
    EXPECT_FALSE(dialog.BtnTamam->isVisible());
    EXPECT_TRUE(dialog.TimerTeam->isActive());
    // With n lines, n-1 ticks after the click reach the last one, and the next tick ends the show.
    for (int i = 1; i < lines.size(); ++i) {
        dialog.TimerTeamTimer();
        EXPECT_EQ(dialog.PanelTeam->text(), lines.at(i));
        EXPECT_TRUE(dialog.creditsShowing());
    }
    dialog.TimerTeamTimer();
    EXPECT_FALSE(dialog.creditsShowing());
    EXPECT_FALSE(dialog.TimerTeam->isActive());
    EXPECT_EQ(dialog.LabelTeam->text(), QStringLiteral("Yazılım Ekibi"));
    EXPECT_TRUE(dialog.ImageLogo->isVisible());
    EXPECT_TRUE(dialog.BtnTamam->isVisible());

    // Stopped in the middle, then started again from the first line, by real clicks.
    QTest::mouseClick(dialog.LabelTeam, Qt::LeftButton);
    dialog.TimerTeamTimer();
    // After a click and one tick, two lines have been shown.
    EXPECT_EQ(dialog.lineCounter(), 2);
    QTest::mouseClick(dialog.LabelTeam, Qt::LeftButton);
    EXPECT_FALSE(dialog.creditsShowing());
    EXPECT_EQ(dialog.lineCounter(), 0);
    QTest::mouseClick(dialog.LabelTeam, Qt::LeftButton);
    EXPECT_EQ(dialog.PanelTeam->text(), lines.at(0));

    // The timer itself plays them: about one line a second.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.PanelTeam->text(), lines.at(1), 2500);
}

// The links open the dialog's own addresses through the desktop, whatever their labels say.
TEST(About, LinksOpenTheirOwnAddresses) {
    ScriptedGenel genel;
    DesktopRecorder desktop;
    TAboutF dialog;
    dialog.show();
    ASSERT_EQ(dialog.LabelWebs.size(), makerContact().webAddresses.size());
    dialog.LabelWebs.first()->setText(QStringLiteral("file:///etc/passwd")); // as a translation might
    // The click opens the stored address, not the label's text.
    QTest::mouseClick(dialog.LabelWebs.first(), Qt::LeftButton);
    QTest::mouseClick(dialog.LabelMail, Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened.at(0), QUrl(makerContact().webAddresses.first()));
    EXPECT_EQ(desktop.opened.at(0).scheme(), QStringLiteral("https"));
    // The mail label opens mailto: followed by the support address.
    EXPECT_EQ(desktop.opened.at(1), QUrl(QStringLiteral("mailto:") + makerContact().supportMail));

    // A desktop that cannot open the address says so.
    desktop.openSucceeds = false;
    genel.prompt->expect(QStringLiteral("Adres açılamadı: https://"));
    QTest::mouseClick(dialog.LabelWebs.last(), Qt::LeftButton);
    EXPECT_TRUE(genel.prompt->allAnswered());
}

// A web or mail link whose opener finds no program (it starts, then ends with an error) says so.
TEST(About, ALinkWithNoProgramToOpenItSaysSo) {
    ScriptedGenel genel;
    TAboutF dialog;
    dialog.show();
    for (QLabel *link : {dialog.LabelWebs.first(), dialog.LabelMail}) {
        SCOPED_TRACE(link->objectName().toStdString());
        FakeDesktopOpener opener(3);
        genel.prompt->expect(QStringLiteral("Adres açılamadı: "));
        QTest::mouseClick(link, Qt::LeftButton);
        // waitForRun confirms the opener was started before waiting for the message.
        ASSERT_TRUE(opener.waitForRun());
        // The message appears only after the opener ends with an error, so it is waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return genel.prompt->allAnswered(); }, 60000));
        ASSERT_EQ(genel.prompt->shown().size(), 1);
        // The message ends with the address that was passed to the opener.
        EXPECT_TRUE(genel.prompt->shown().last().text.endsWith(opener.arguments().value(0)));
        // The prompt is cleared so that each link's check sees exactly one message.
        genel.prompt->clear();
    }
}
