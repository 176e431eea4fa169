/*
 * Checks the backup popup window with Google Test and Qt's test helpers: its window flags, where
 * it opens and how it slides, how popups of overlapping runs stack, the label layout of each
 * family, the elapsed-time and size texts, double-click hiding, its painted frame, the pause
 * before work, what a runner reports, and how long texts are shortened. Most tests create a
 * FastPopups object first and set the global AyrintiliBilgi before building a popup, because the
 * popup's height already depends on it when constructed. Heap popups are opened through slideIn
 * and fullyOpened, then ended with workFinished and awaited until they delete themselves, so no
 * window outlives its test. The helpers below wait at most 10 seconds, as a limit and not an
 * asserted duration.
 */
#include "Globals.h"
#include "PopupFrame.h"
#include "ProgramFixture.h"
#include "QtPrinters.h"
#include "RunnerPopup.h"

#include "JobFiles.h"
#include "PopupLabelChecks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace zb::backup;
using zbtest::FastPopups;

namespace {
// Fixed colours with the given family; doubleClickHides defaults to true, so only callers passing
// false get a popup that ignores double-clicks, and the last field is left false.
PopupFrame::Style styleOf(PopupFrame::Family family, bool doubleClickHides = true) {
    return {bgrColor(0xF0FFFF), bgrColor(0x93FFFF), family, doubleClickHides, false};
}

// Waits (without asserting any duration) until the popup has fully opened.
bool openFully(PopupFrame &popup) {
    // The spy must exist before slideIn so the signal cannot slip past it; wait then runs the
    // event loop that drives the slide timer until fullyOpened arrives.
    QSignalSpy spy(&popup, &PopupFrame::fullyOpened);
    popup.slideIn();
    return spy.wait(10000);
}

// Returns true at once for an object already gone (a null QPointer from the callers' lists), and
// otherwise spins the event loop until destroyed is emitted.
bool waitDestroyed(QObject *o) {
    QPointer<QObject> p(o);
    if (!p)
        return true;
    QSignalSpy spy(o, &QObject::destroyed);
    return spy.wait(10000);
}

// Uses isHidden rather than isVisible because the layout test never shows its popup, so every
// label would read as invisible; the sort makes the result independent of child order.
QStringList visibleLabels(const PopupFrame &popup) {
    QStringList names;
    for (QLabel *l : popup.findChildren<QLabel *>())
        if (!l->isHidden())
            names << l->objectName();
    names.sort();
    return names;
}
} // namespace

// The flags and the attribute are checked on the widget before it is shown, then again on the
// native window, which exists only after showing.
TEST(PopupFrame, IsABorderlessToolWindowThatNeverTakesTheFocus) {
    FastPopups fast;
    auto *popup = new PopupFrame(styleOf(PopupFrame::Family::Folder));
    const Qt::WindowFlags f = popup->windowFlags();
    EXPECT_TRUE(f.testFlag(Qt::Tool));
    EXPECT_TRUE(f.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));

    // The offscreen platform activates every window it shows, so what is checked here is what the
    // window system is told: a window that takes no input focus and is shown without activation.
    ASSERT_TRUE(openFully(*popup));
    // windowHandle is null until the widget has been shown, which is why these checks follow
    // openFully.
    QWindow *native = popup->windowHandle();
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hands WA_ShowWithoutActivating to the native window as this dynamic property.
    EXPECT_TRUE(native->property("_q_showWithoutActivating").toBool());
    EXPECT_EQ(popup->focusPolicy(), Qt::NoFocus);
    // workFinished makes the popup slide out and delete itself; the wait confirms the deletion
    // happened.
    popup->workFinished();
    EXPECT_TRUE(waitDestroyed(popup));
}

// Both heights are checked, as AyrintiliBilgi chooses between kDetailedHeight and kCompactHeight.
TEST(PopupFrame, SlidesUpAtTheBottomRightOfTheAvailableAreaAndClosesItself) {
    FastPopups fast;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (bool detailed : {true, false}) {
        AyrintiliBilgi = detailed;
        auto *popup = new PopupFrame(styleOf(PopupFrame::Family::Database));
        // Kept so the end of the loop can prove the popup deleted itself rather than just being
        // hidden.
        QPointer<PopupFrame> alive(popup);
        ASSERT_TRUE(openFully(*popup));
        const int h = detailed ? PopupFrame::kDetailedHeight : PopupFrame::kCompactHeight;
        EXPECT_EQ(popup->FActualWidth, PopupFrame::kClientWidth);
        EXPECT_EQ(popup->FActualHeight, h);
        EXPECT_EQ(popup->shownHeight(), h);
        // The popup sits 2 pixels left of the right edge, its bottom on the area's bottom: with an
        // area of 0,0,1920x1040 and a detailed height of 186, x is 1920-242-2 = 1676 and y is
        // 1040-186 = 854.
        EXPECT_EQ(popup->geometry(), QRect(area.x() + area.width() - PopupFrame::kClientWidth - 2,
                                           area.y() + area.height() - h, PopupFrame::kClientWidth, h));
        EXPECT_TRUE(popup->isVisible());
        EXPECT_TRUE(popup->opened());

        popup->workFinished();
        EXPECT_TRUE(waitDestroyed(popup));
        EXPECT_TRUE(alive.isNull());
    }
}

// The fast popups of the other tests slide in one step; with the popup's own step it grows and
// shrinks a few pixels at a time, its bottom edge in place, and stops at exactly its height.
TEST(PopupFrame, SlidesInAndOutInStepsWithItsBottomEdgeInPlace) {
    FastPopups fast;
    // FastPopups sets the shared default timing to a single step; copying the step of a fresh
    // Timing back restores the popup's own stepping for this test only.
    const int step = PopupFrame::Timing{}.slideStepPx;
    PopupFrame::defaultTiming().slideStepPx = step;
    AyrintiliBilgi = false; // 111 px: the last step up is a short one
    const int H = PopupFrame::kCompactHeight;
    // A height that is not a multiple of the step makes the last step up shorter, so the popup
    // must clamp to exactly H: with a step of 10, say, the samples would be 10, 20, …, 110, 111,
    // 111.
    ASSERT_NE(H % step, 0);
    auto *popup = new PopupFrame(styleOf(PopupFrame::Family::Database));
    QList<int> heights;
    QSet<int> bottoms;
    // Context object for the lambda, so the connection ends with this scope.
    QObject sampler;
    auto sample = [&] {
        heights << popup->shownHeight();
        if (popup->shownHeight() > 0)
            bottoms << popup->geometry().bottom();
    };
    QSignalSpy opened(popup, &PopupFrame::fullyOpened);
    popup->slideIn();
    // Connected after the slide in, so each sample follows a step up; the slide out is connected
    // after it, so there each sample comes before a step down.
    QObject::connect(popup->Timer2, &QTimer::timeout, &sampler, sample);
    ASSERT_TRUE(opened.wait(10000));
    QList<int> up;
    for (int h = step; h < H; h += step)
        up << h;
    up << H << H; // the last tick finds it grown and opens it
    EXPECT_EQ(heights, up);

    heights.clear();
    popup->workFinished();
    EXPECT_TRUE(waitDestroyed(popup));
    QList<int> down;
    // With a step of 10, say, the slide out samples 111, 101, …, 11, 1 and then 0.
    for (int h = H; h > 0; h -= step)
        down << h;
    down << 0; // the last tick finds it gone and closes it
    EXPECT_EQ(heights, down);
    // Every nonzero sample had the same bottom edge, so the popup grew and shrank upward from a
    // fixed bottom.
    EXPECT_EQ(bottoms.size(), 1);
}

// Runs that overlap: each new popup stands above the ones still open, upward from the bottom
// right corner; a full column continues to its left; a place left free (a popup closed, or hidden
// by a double-click) is taken by the next popup.
TEST(PopupFrame, PopupsOfOverlappingRunsStackUpwardAndNeverCoverEachOther) {
    FastPopups fast;
    AyrintiliBilgi = true;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int W = PopupFrame::kClientWidth, H = PopupFrame::kDetailedHeight;
    // Left edge of the first column, the same as a lone popup's; each further column is W+2
    // further left.
    const int right = area.x() + area.width() - W - 2;
    const int bottom = area.y() + area.height();
    // Whole popups only: with an area height of 1040 and H of 186 a column holds 5, and the
    // remaining 110 pixels stay unused.
    const int perColumn = area.height() / H;
    ASSERT_GE(perColumn, 2);
    QList<QPointer<PopupFrame>> popups;
    auto open = [&] {
        auto *p = new PopupFrame(styleOf(PopupFrame::Family::Database));
        popups << p;
        // The QPointer is stored before opening, so a failed open is still ended and awaited at
        // the end.
        return openFully(*p) ? p : nullptr;
    };
    for (int i = 0; i < perColumn; ++i) {
        PopupFrame *p = open();
        ASSERT_TRUE(p);
        // Popup i of the first column sits i popup heights above the corner.
        EXPECT_EQ(p->geometry(), QRect(right, bottom - (i + 1) * H, W, H)) << i;
    }
    PopupFrame *left = open();
    ASSERT_TRUE(left);
    // The column is full, so the next popup starts a second column at the bottom, one width plus 2
    // pixels to the left.
    EXPECT_EQ(left->geometry(), QRect(right - W - 2, bottom - H, W, H));
    for (int i = 0; i < popups.size(); ++i)
        for (int j = i + 1; j < popups.size(); ++j)
            EXPECT_FALSE(popups[i]->geometry().intersects(popups[j]->geometry())) << i << " " << j;

    // The lowest one ends: the next popup takes its place at the corner.
    popups[0]->workFinished();
    // popups[0] converts to a raw pointer here; waitDestroyed returns true even if it has already
    // gone.
    ASSERT_TRUE(waitDestroyed(popups[0]));
    PopupFrame *again = open();
    ASSERT_TRUE(again);
    // Slot 0 was freed by the deletion, so the new popup takes the corner rather than the top of a
    // column.
    EXPECT_EQ(again->geometry(), QRect(right, bottom - H, W, H));

    // One hidden by a double-click takes no room any more.
    QTest::mouseDClick(popups[1], Qt::LeftButton, {}, QPoint(100, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popups[1]->shownHeight() == 0; }, 10000));
    PopupFrame *overHidden = open();
    ASSERT_TRUE(overHidden);
    // Slot 0 is held by again and slot 1 by the hidden popup, which no longer counts, so the new
    // popup lands in slot 1, two heights above the bottom.
    EXPECT_EQ(overHidden->geometry(), QRect(right, bottom - 2 * H, W, H));

    // End every popup still alive; the null ones were deleted earlier in this test.
    for (const QPointer<PopupFrame> &p : popups)
        if (p)
            p->workFinished();
    for (const QPointer<PopupFrame> &p : popups)
        EXPECT_TRUE(waitDestroyed(p));
}

TEST(PopupFrame, LayoutsShowTheirLabelsAtTheirPlaces) {
    FastPopups fast;
    using F = PopupFrame::Family;
    // bar is the object name of the popup's progress widget and barTop its y; targetLabel names
    // one label whose y, targetTop, is checked.
    const struct {
        F family;
        bool detailed;
        int height;
        QStringList visible;
        const char *bar;
        int barTop;
        const char *targetLabel;
        int targetTop;
    } cases[] = {
        {F::Folder, true, 186,
         QStringList{"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "LabelDOSYA",
                     "LabelHDDIZIN", "LabelKAPASITE", "LabelKLASOR", "LabelKYDIZIN", "LabelSURE",
                     "LabelYEDEK"},
         "sGauge1", 155, "LabelHDDIZIN", 68},
        {F::Folder, false, 111,
         QStringList{"Label1", "Label2", "Label3", "LabelHDDIZIN", "LabelKYDIZIN", "LabelYEDEK"}, "sGauge1",
         82, "LabelHDDIZIN", 66},
        {F::Database, true, 186,
         QStringList{"Label1", "Label2", "Label3", "Label6", "Label7", "LabelHDDIZIN", "LabelKAPASITE",
                     "LabelKYDOSYA", "LabelSURE", "LabelYEDEK"},
         "RxGIFAnimator1", 164, "LabelKYDOSYA", 57},
        {F::Database, false, 111,
         QStringList{"Label1", "Label2", "Label3", "LabelHDDIZIN", "LabelKYDOSYA", "LabelYEDEK"},
         "RxGIFAnimator1", 94, "LabelKYDOSYA", 43},
        {F::DatabaseNoAnimation, true, 186,
         QStringList{"Label1", "Label2", "Label3", "Label6", "Label7", "LabelHDDIZIN", "LabelKAPASITE",
                     "LabelKYDOSYA", "LabelSURE", "LabelYEDEK"},
         "sProgressBar1", 161, "LabelHDDIZIN", 97},
        {F::DatabaseNoAnimation, false, 111,
         QStringList{"Label1", "Label2", "Label3", "LabelHDDIZIN", "LabelKYDOSYA", "LabelYEDEK"},
         "sProgressBar1", 161, "LabelHDDIZIN", 68},
    };
    for (const auto &c : cases) {
        AyrintiliBilgi = c.detailed;
        // Built on the stack and never shown; its size and child layout are read right after
        // construction, so AyrintiliBilgi must be set first.
        PopupFrame popup(styleOf(c.family));
        SCOPED_TRACE(std::string(c.bar) + (c.detailed ? " detailed" : " compact"));
        EXPECT_EQ(popup.width(), 242);
        EXPECT_EQ(popup.height(), c.height);
        EXPECT_EQ(visibleLabels(popup), c.visible);
        ASSERT_NE(popup.progressBar(), nullptr);
        // Each family has its own progress widget, per the table: sGauge1 for Folder,
        // RxGIFAnimator1 for Database and sProgressBar1 for DatabaseNoAnimation.
        EXPECT_EQ(popup.progressBar()->objectName(), QString(c.bar));
        EXPECT_EQ(popup.progressBar()->y(), c.barTop);
        EXPECT_EQ(popup.label(c.targetLabel)->y(), c.targetTop);
        // The value labels are navy, the captions black.
        EXPECT_EQ(popup.label("LabelYEDEK")->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        EXPECT_EQ(popup.label("Label1")->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
}

// SureHesapla shows seconds alone below 60 and minutes with seconds from 60 on, never rolling into
// hours: 125 is 2 minutes and 5 seconds, and 3600 reads as 60 minutes.
TEST(PopupFrame, ElapsedTimeText) {
    const struct {
        int seconds;
        const char *text;
    } cases[] = {{0, "0 saniye"},
                 {45, "45 saniye"},
                 {59, "59 saniye"},
                 {60, "1 dakika 0 saniye"},
                 {75, "1 dakika 15 saniye"},
                 {125, "2 dakika 5 saniye"},
                 {3600, "60 dakika 0 saniye"}};
    for (const auto &c : cases)
        EXPECT_EQ(SureHesapla(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(PopupFrame, CountsTheSecondsOfTheWork) {
    FastPopups fast;
    AyrintiliBilgi = true;
    PopupFrame popup(styleOf(PopupFrame::Family::Folder));
    // beginWork sets the counter to 0 and disables the non-label controls.
    popup.beginWork();
    for (int i = 0; i < 75; ++i)
        popup.TimerSURETimer();
    EXPECT_EQ(popup.Sure, 75);
    EXPECT_EQ(popup.label("LabelSURE")->text(), QStringLiteral("1 dakika 15 saniye"));
    EXPECT_FALSE(popup.progressBar()->isEnabled()); // the work start disables the non-label controls
    EXPECT_TRUE(popup.label("LabelSURE")->isEnabled());
    // A second beginWork starts the count from zero again.
    popup.beginWork();
    EXPECT_EQ(popup.Sure, 0);
}

TEST(PopupFrame, DoubleClickHidesADatabasePopupWhichStillClosesAfterItsWork) {
    FastPopups fast;
    auto *popup = new PopupFrame(styleOf(PopupFrame::Family::Database));
    ASSERT_TRUE(openFully(*popup));
    // For a Database popup the double-click only hides it; the popup stays alive and deletes
    // itself only after workFinished.
    QTest::mouseDClick(popup, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->shownHeight() == 0; }, 10000));
    popup->workFinished();
    EXPECT_TRUE(waitDestroyed(popup));
}

TEST(PopupFrame, DoubleClickWhileGrowingStillStartsTheWork) {
    FastPopups fast;
    auto *popup = new PopupFrame(styleOf(PopupFrame::Family::Database));
    QSignalSpy opened(popup, &PopupFrame::fullyOpened);
    popup->slideIn();
    // Double-clicked right after slideIn, at a point inside even a barely grown popup.
    QTest::mouseDClick(popup, Qt::LeftButton, {}, QPoint(10, 1));
    // fullyOpened may already have been emitted while the double-click was delivered, so the count
    // is checked before waiting for a new emission.
    ASSERT_TRUE(opened.count() > 0 || opened.wait(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->shownHeight() == 0; }, 10000));
    // Hidden while still growing, the popup still reaches the opened state and its work starts.
    EXPECT_TRUE(popup->opened());
    popup->workFinished();
    EXPECT_TRUE(waitDestroyed(popup));
}

TEST(PopupFrame, DoubleClickDoesNotHideTheFolderRunner) {
    FastPopups fast;
    AyrintiliBilgi = true;
    // doubleClickHides is false here, so the double-click must be ignored.
    auto *popup = new PopupFrame(styleOf(PopupFrame::Family::Folder, false));
    ASSERT_TRUE(openFully(*popup));
    QTest::mouseDClick(popup, Qt::LeftButton, {}, QPoint(100, 50));
    // Delivers any pending events the double-click caused before the timer is checked.
    QApplication::processEvents();
    // TimerGIZLE would run a hide; here it never starts and the popup keeps its full detailed
    // height.
    EXPECT_FALSE(popup->TimerGIZLE->isActive());
    EXPECT_EQ(popup->shownHeight(), PopupFrame::kDetailedHeight);
    popup->workFinished();
    EXPECT_TRUE(waitDestroyed(popup));
}

TEST(PopupFrame, PaintsItsGradientAndFrameInTheColoursOfItsKind) {
    FastPopups fast;
    AyrintiliBilgi = true;
    const struct {
        JobKind kind;
        QColor start, end;
    } cases[] = {
        {JobKind::Folder, QColor(0xFF, 0xFF, 0xF0), QColor(0xFF, 0xFF, 0x93)},
        {JobKind::Firebird, QColor(0xFF, 0xF0, 0xF0), QColor(0xFF, 0x79, 0x79)},
        {JobKind::MSSQL, QColor(0xAA, 0xAA, 0xFF), QColor(0xFF, 0xFF, 0xFF)},
    };
    for (const auto &c : cases) {
        // Only the job's kind is set; the RunnerPopup takes its colours from that kind.
        RunContext ctx;
        ctx.job = JobRecord::named(c.kind, {});
        // Never shown; grab renders the widget offscreen into an image.
        RunnerPopup popup(new BackupRun(ctx, nullptr));
        for (QWidget *w : popup.findChildren<QWidget *>())
            w->hide(); // the frame alone
        const QImage img = popup.grab().toImage();
        const int H = popup.height();
        // Rows 6 and H-7 lie just inside the border lines, near the two ends of the vertical
        // gradient.
        EXPECT_EQ(QColor(img.pixel(120, 6)), c.start);
        EXPECT_EQ(QColor(img.pixel(120, H - 7)), c.end);
        EXPECT_EQ(QColor(img.pixel(120, 0)), QColor(0xC0, 0xC0, 0xC0)); // silver top line
        EXPECT_EQ(QColor(img.pixel(120, 1)), QColor(Qt::white));
        EXPECT_EQ(QColor(img.pixel(120, 3)), QColor(0x80, 0x80, 0x80));
        EXPECT_EQ(QColor(img.pixel(0, 90)), QColor(0xC0, 0xC0, 0xC0)); // silver left line
    }
}

TEST(PopupFrame, AStyleThatPausesStartsTheWorkOnlyAfterThePause) {
    FastPopups fast;
    // A 20 ms pause keeps the wait short while still coming after fullyOpened.
    PopupFrame::defaultTiming().pauseMs = 20;
    PopupFrame::Style st = styleOf(PopupFrame::Family::DatabaseNoAnimation);
    st.pauseBeforeWork = true;
    auto *popup = new PopupFrame(st);
    ASSERT_TRUE(openFully(*popup));
    EXPECT_FALSE(popup->opened()); // fully grown, the work waits for the pause
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->opened(); }, 10000));
    popup->workFinished();
    EXPECT_TRUE(waitDestroyed(popup));
}

namespace {
// A runner that reports through the popup and ends when told.
class ReportingRunner : public BackupRunner {
public:
    using BackupRunner::BackupRunner;
    // Emits both reports synchronously from start, so once fullyOpened arrives they are already
    // shown: 3 and 12 go to LabelKLASOR and LabelDOSYA, and 5 of 10 sets the bar's value and
    // maximum.
    void start() override {
        started = true;
        emit listed(3, 12, 0);
        emit progress(5, 10);
    }
    // Lets the test check that the popup started its runner only once it had opened.
    bool started = false;
};
} // namespace

TEST(PopupFrame, ARunnerPopupShowsTheJobAndWhatItsRunnerReports) {
    FastPopups fast;
    AyrintiliBilgi = true;
    RunContext ctx;
    ctx.manual = true;
    ctx.job = JobRecord::fromFields(
        JobKind::Folder,
        {{"YEDEK_ADI", "Belgeler"}, {"KAYNAK_DIZIN", "/ev/belgeler"}, {"HEDEF_DIZIN", "/yedek"}});
    // The BackupRun takes ownership of the runner; the raw pointer is kept for comparison and for
    // emitting finished.
    auto owned = std::make_unique<ReportingRunner>(ctx);
    ReportingRunner *runner = owned.get();
    RunnerPopup *popup = createRunnerPopup(new BackupRun(ctx, std::move(owned)));
    // Assigned so the end of the test can see this global reference cleared once the popup has
    // deleted itself.
    OtoYedekDosyaF = popup;
    EXPECT_EQ(popup->objectName(), QStringLiteral("OtoYedekDosyaF"));
    EXPECT_EQ(popup->runner(), runner);

    QSignalSpy opened(popup, &PopupFrame::fullyOpened);
    // YedekAyarla fills the labels from the job's fields and starts the slide; LabelSURE holds a
    // single space until the work begins.
    popup->YedekAyarla();
    EXPECT_TRUE(popup->ManuelYedekleme);
    EXPECT_EQ(popup->label("LabelYEDEK")->text(), QStringLiteral("Belgeler"));
    EXPECT_EQ(popup->label("LabelKYDIZIN")->text(), QStringLiteral("/ev/belgeler"));
    EXPECT_EQ(popup->label("LabelHDDIZIN")->text(), QStringLiteral("/yedek"));
    EXPECT_EQ(popup->label("LabelSURE")->text(), QStringLiteral(" "));
    // Only after fully opening does the popup start the runner and its seconds timer.
    ASSERT_TRUE(opened.wait(10000));
    EXPECT_TRUE(runner->started);
    EXPECT_TRUE(popup->TimerSURE->isActive());
    EXPECT_EQ(popup->label("LabelKLASOR")->text(), QStringLiteral("3"));
    EXPECT_EQ(popup->label("LabelDOSYA")->text(), QStringLiteral("12"));
    EXPECT_EQ(popup->progressBar()->maximum(), 10);
    EXPECT_EQ(popup->progressBar()->value(), 5);

    // A failed result: the seconds timer stops, BackupComplete stays false, and LabelHDDIZIN is
    // replaced by the result's path.
    emit runner->finished(zbtest::runResult(RunOutcome::Nothing, status::kBasarisiz,
                                            {"Kaynak dizin bulunamadı.", {}},
                                            "/yedek/Belgeler_20110312_1358"));
    EXPECT_FALSE(popup->TimerSURE->isActive());
    EXPECT_FALSE(popup->BackupComplete);
    EXPECT_EQ(popup->label("LabelHDDIZIN")->text(), QStringLiteral("/yedek/Belgeler_20110312_1358"));
    // A failure reads "Başarısız." with the reason on its own line.
    EXPECT_EQ(popup->label("LabelTAMAM")->text(), QStringLiteral("Başarısız.\nKaynak dizin bulunamadı."));
    // Only the first finished result counts.
    emit runner->finished(zbtest::runResult(RunOutcome::Partial)); // a second result is ignored
    EXPECT_FALSE(popup->BackupComplete);
    // No workFinished call here: the popup ends itself after the runner's result.
    EXPECT_TRUE(waitDestroyed(popup));
    EXPECT_TRUE(OtoYedekDosyaF.isNull());
}

// KapasiteMetni uses kB below 1024*1024 bytes and MB from there on, with a comma for decimals and
// a dot for thousands: 1536 bytes is 1.5 kB, shown "1,5 kB", and 1023*1024 bytes is 1023 kB, shown
// "1.023 kB".
TEST(PopupFrame, SizesReadInKilobytesBelowOneMegabyte) {
    const struct {
        double bytes;
        const char *text;
    } cases[] = {
        {0, "0 kB"},
        {512, "0,5 kB"},
        {1536, "1,5 kB"},
        {1023.0 * 1024, "1.023 kB"},
        {1024.0 * 1024, "1 MB"},
        {1.5 * 1024 * 1024, "1,5 MB"},
        {1500.0 * 1024 * 1024, "1.500 MB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KapasiteMetni(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(PopupFrame, AFailureStandsOnALineBelowItsStatus) {
    const QString failed = QStringLiteral("Başarısız.");
    // statusLines puts a line break after the status when the reason follows it directly; text
    // already on its own line, a bare status and any other status are left as they are.
    EXPECT_EQ(statusLines(failed + "Kaynak dizin bulunamadı.", failed),
              failed + "\nKaynak dizin bulunamadı.");
    EXPECT_EQ(statusLines(failed + "\nzaten ayrı", failed), failed + "\nzaten ayrı");
    EXPECT_EQ(statusLines(failed, failed), failed);
    EXPECT_EQ(statusLines(QStringLiteral("Başarılı"), failed), QStringLiteral("Başarılı"));
}

TEST(PopupFrame, LongPathsAreShortenedInTheMiddleAndWholeInTheirTooltip) {
    FastPopups fast;
    const QString longPath = QStringLiteral("/home/kullanici/ZB_YEDEK/") + QString(60, u'k') +
                             QStringLiteral("/Belgeler_20261212_2035");
    // Long enough that no label of either layout holds it whole.
    ASSERT_GE(longPath.size(), 100);
    for (PopupFrame::Family family : {PopupFrame::Family::Folder, PopupFrame::Family::Database}) {
        for (bool detailed : {true, false}) {
            AyrintiliBilgi = detailed;
            PopupFrame popup(styleOf(family));
            // The source path goes to a different label in each family.
            const QString source = family == PopupFrame::Family::Folder ? "LabelKYDIZIN" : "LabelKYDOSYA";
            for (const QString &name : {source, QStringLiteral("LabelHDDIZIN")}) {
                SCOPED_TRACE(name.toStdString());
                // setLabelText keeps the whole text while the label shows a middle-elided form:
                // start and end kept, an ellipsis between, within the label's width, with the
                // whole text as tooltip and as labelText.
                popup.setLabelText(name, longPath);
                QLabel *l = popup.label(name);
                EXPECT_TRUE(l->text().contains(QChar(0x2026))) << l->text().toStdString();
                EXPECT_TRUE(l->text().startsWith(QStringLiteral("/home/")));
                EXPECT_TRUE(l->text().endsWith(QStringLiteral("_2035")));
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width());
                EXPECT_EQ(l->toolTip(), longPath);
                EXPECT_EQ(popup.labelText(name), longPath);

                popup.setLabelText(name, QStringLiteral("/yedek")); // a short path stays whole
                EXPECT_EQ(l->text(), QStringLiteral("/yedek"));
                EXPECT_EQ(l->toolTip(), QStringLiteral("/yedek"));
            }
            // Not a path: its beginning, ending in "…", with the whole text as its tooltip.
            popup.setLabelText("LabelYEDEK", longPath);
            QLabel *name = popup.label("LabelYEDEK");
            EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
            EXPECT_TRUE(longPath.startsWith(name->text().chopped(1)));
            EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
            EXPECT_EQ(name->toolTip(), longPath);
            EXPECT_EQ(popup.labelText("LabelYEDEK"), longPath);
        }
    }
}

TEST(PopupFrame, AFailureMessageShowsWholeWithoutCoveringAnotherLabel) {
    FastPopups fast;
    const QString message =
        QStringLiteral("Başarısız.\nYour user name and password are not defined. Ask your database "
                       "administrator to set up a Firebird login.\nunavailable database\n"
                       "Statement failed, SQLSTATE = 28000");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (PopupFrame::Family family : {PopupFrame::Family::Folder, PopupFrame::Family::Database,
                                      PopupFrame::Family::DatabaseNoAnimation}) {
        for (bool detailed : {true, false}) {
            SCOPED_TRACE(::testing::Message() << int(family) << (detailed ? " detailed" : " compact"));
            AyrintiliBilgi = detailed;
            auto *popup = new PopupFrame(styleOf(family));
            ASSERT_TRUE(openFully(*popup));
            const int bottom = popup->geometry().bottom();
            // showCompletion shows LabelTAMAM with the message and may grow the popup to fit it.
            popup->showCompletion(message);
            QLabel *done = popup->label("LabelTAMAM");
            EXPECT_FALSE(done->isHidden());
            EXPECT_EQ(done->text(), message);
            // The whole text fits inside the label, the label inside the popup.
            EXPECT_GE(done->height(), done->heightForWidth(done->width()));
            // At least 4 pixels are kept below the label inside the popup.
            EXPECT_LE(done->geometry().bottom(), popup->FActualHeight - 4);
            EXPECT_EQ(popup->shownHeight(), popup->FActualHeight);
            // It grew upward: the bottom edge stays on the available area's edge.
            EXPECT_EQ(popup->geometry().bottom(), bottom);
            EXPECT_EQ(popup->geometry().bottom(), area.y() + area.height() - 1);
            // No visible label or bar shares a pixel with it.
            for (QWidget *w : popup->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (w == done || w->isHidden())
                    continue;
                EXPECT_FALSE(w->geometry().intersects(done->geometry())) << w->objectName().toStdString();
            }
            popup->workFinished();
            EXPECT_TRUE(waitDestroyed(popup));
        }
    }
}

// The runner popups of the three kinds with a 30-character job name and a server's message that
// holds a long path: the name fits its label or ends in "…" (whole in its tooltip), the message
// shows whole, broken inside the path where it must be, and nothing lies outside a label.
TEST(PopupFrame, ALongJobNameAndALongServerMessageAreNeverCutOffSilently) {
    FastPopups fast;
    const QString name = QStringLiteral("Olmayan_DB_Cok_Uzun_Isimli_Is1");
    ASSERT_EQ(name.size(), 30);
    const QString path = QStringLiteral("/srv/firebird/veri/olmayan_klasor/Olmayan_DB_Cok_Uzun_Isimli_"
                                        "Veritabani_Dosyasi_2026.fdb");
    const QString message = QStringLiteral("I/O error during \"open\" operation for file \"") + path +
                            QStringLiteral("\"\nError while trying to open file\nNo such file or directory");
    for (JobKind kind : {JobKind::Folder, JobKind::Firebird, JobKind::MSSQL}) {
        for (bool detailed : {true, false}) {
            SCOPED_TRACE(::testing::Message() << int(kind) << (detailed ? " detailed" : " compact"));
            AyrintiliBilgi = detailed;
            RunContext ctx;
            // The source field name depends on the kind; the host prefix makes the path longer
            // still.
            ctx.job = JobRecord::fromFields(
                kind, {{"YEDEK_ADI", name},
                       {kind == JobKind::Folder ? "KAYNAK_DIZIN" : "KAYNAK_DOSYA", "127.0.0.1:" + path},
                       {"HEDEF_DIZIN", "/yedek"}});
            auto owned = std::make_unique<ReportingRunner>(ctx);
            ReportingRunner *runner = owned.get();
            RunnerPopup *popup = createRunnerPopup(new BackupRun(ctx, std::move(owned)));
            // Assigned as in the other runner test, into the global slot for this kind.
            RunnerPopup::globalFor(kind) = popup;
            QSignalSpy opened(popup, &PopupFrame::fullyOpened);
            popup->YedekAyarla();
            ASSERT_TRUE(opened.wait(10000));

            QLabel *job = popup->label("LabelYEDEK");
            // A 30-character name is too wide for the label, so it is shown elided with the whole
            // name in its tooltip.
            EXPECT_EQ(zbtest::shownAs(*job, name), zbtest::Shown::Elided) << job->text().toStdString();
            EXPECT_EQ(job->toolTip(), name);
            EXPECT_EQ(popup->labelText("LabelYEDEK"), name);

            const RunResult result =
                zbtest::runResult(RunOutcome::Nothing, status::kBasarisiz, {message, {}});
            emit runner->finished(result);
            // popupText is the whole text the popup must show for the result, with which both the
            // label and labelText are compared.
            const QString whole = result.popupText();
            QLabel *done = popup->label("LabelTAMAM");
            EXPECT_FALSE(done->isHidden());
            const zbtest::Shown shown = zbtest::shownAs(*done, whole);
            EXPECT_EQ(shown, zbtest::Shown::Whole)
                << zbtest::shownName(shown) << ": " << done->text().toStdString();
            EXPECT_EQ(popup->labelText("LabelTAMAM"), whole);
            EXPECT_LE(done->geometry().bottom(), popup->FActualHeight - 4);
            for (QWidget *w : popup->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (w != done && !w->isHidden()) {
                    EXPECT_FALSE(w->geometry().intersects(done->geometry())) << w->objectName().toStdString();
                }
            }
            // The finished result alone makes the popup delete itself.
            EXPECT_TRUE(waitDestroyed(popup));
        }
    }
}

// A message longer than even the grown popup holds: the lines that fit, the last ending in "…",
// and the whole message in the tooltip; a short one shows as it is, with no tooltip.
TEST(PopupFrame, AMessageTallerThanThePopupCanGrowEndsInAnEllipsis) {
    FastPopups fast;
    QStringList lines{QStringLiteral("Başarısız.")};
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("Satır %1: /srv/yedek/klasor_%1/cok_uzun_bir_dosya_adi_%1.fbk okunamadı")
                     .arg(i);
    const QString manyLines = lines.join(u'\n');
    // One word of 20000 characters: broken into lines, of which those that fit show.
    const QString oneWord = QStringLiteral("Başarısız.\n/") + QString(20000, u'k');
    const QString small = QStringLiteral("Yedekleme İşlemi Tamamlandı.");
    for (PopupFrame::Family family : {PopupFrame::Family::Folder, PopupFrame::Family::Database}) {
        for (const QString &huge : {manyLines, oneWord}) {
            SCOPED_TRACE(::testing::Message() << int(family) << " " << huge.size());
            auto *popup = new PopupFrame(styleOf(family));
            ASSERT_TRUE(openFully(*popup));
            // Both texts are taller than the grown popup can hold, so the label shows the lines
            // that fit, the last ending in an ellipsis.
            popup->showCompletion(huge);
            QLabel *done = popup->label("LabelTAMAM");
            const zbtest::Shown shown = zbtest::shownAs(*done, huge);
            EXPECT_EQ(shown, zbtest::Shown::Elided)
                << zbtest::shownName(shown) << ": " << done->text().toStdString();
            EXPECT_EQ(done->toolTip(), huge);
            EXPECT_EQ(popup->labelText("LabelTAMAM"), huge);
            EXPECT_LE(done->geometry().bottom(), popup->FActualHeight - 4);

            // A later short message replaces the long one and clears the tooltip, as nothing is
            // hidden.
            popup->showCompletion(small);
            EXPECT_EQ(done->text(), small);
            EXPECT_EQ(zbtest::shownAs(*done, small), zbtest::Shown::Whole);
            EXPECT_TRUE(done->toolTip().isEmpty());
            popup->workFinished();
            EXPECT_TRUE(waitDestroyed(popup));
        }
    }
}
