/*
 * Checks the masked time edit: its mask built from separator, format and mask character, how keys
 * land in the mask, and how leaving the edit normalises the text or refuses it. Also checks
 * conversion between text and a time value that is a fraction of a day. Each test registers
 * expected messages with prompt->expect before the action that shows them, and TearDown checks all
 * were answered. The Window helper places the edit beside a line edit in an active window, so
 * moving the focus runs the edit's exit handling.
 */
#include "LanguageSearch.h"
#include "ScriptedGenel.h"
#include "ZbDateTime.h"
#include "ZbGenel.h"
#include "ZbTimeEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTime>
#include <QVBoxLayout>

using namespace zb;

namespace {

// Messages go to a scripted prompt through the general component.
class TimeEditTest : public ::testing::Test {
protected:
    // TearDown runs after every test, so an expected message that never appeared fails the test
    // that declared it.
    void TearDown() override { EXPECT_TRUE(prompt->allAnswered()); }

    zbtest::ScriptedGenel genel;
    // Initialised from genel, which is declared earlier and so is constructed first.
    zbtest::ScriptedPrompt *prompt = genel.prompt;
};

// For example 18:00 maps to 0.75, as WritingTime shows.
double timeValue(int h, int m, int s = 0) {
    return timeToValue(QTime(h, m, s));
}

// The edit in an active window beside a second control, so that leaving it is a real focus move.
struct Window {
    QWidget window;
    TZbTimeEdit *edit;
    QLineEdit *other;
    // The window is shown and activated at once, but tests must still wait on active() before
    // typing or moving the focus.
    Window() {
        auto *layout = new QVBoxLayout(&window);
        edit = new TZbTimeEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
    }
    bool active() { return QTest::qWaitForWindowActive(&window); }
    void typeFresh(const QString &keys) {
        edit->setFocus(Qt::TabFocusReason);
        // Everything is selected first, so the keys overwrite the whole mask instead of inserting
        // at the cursor.
        edit->selectAll();
        QTest::keyClicks(edit, keys);
    }
    void leave() {
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents(); // a refused exit takes the focus back right after
    }
};

} // namespace

// Text() shows blank positions as spaces while displayText() shows the mask character. An empty
// edit reports kNoTimeEntered. Changing the separator or the format through the properties
// rebuilds the mask.
TEST_F(TimeEditTest, Defaults) {
    TZbTimeEdit edit;
    EXPECT_EQ(edit.EditMask(), QStringLiteral("!99:99;1;_"));
    EXPECT_EQ(edit.TimeSeperator(), QChar(u':'));
    EXPECT_EQ(edit.MaskChar(), QChar(u'_'));
    EXPECT_EQ(edit.TimeFormat(), TZbTimeEdit::AtfSSDD);
    EXPECT_EQ(edit.Text(), QStringLiteral("  :  "));
    EXPECT_EQ(edit.displayText(), QStringLiteral("__:__"));
    EXPECT_EQ(edit.GetTime(), kNoTimeEntered);
    EXPECT_EQ(edit.property("About").toString(), QStringLiteral("s1.03"));
    edit.setProperty("About", QStringLiteral("x"));
    EXPECT_EQ(edit.About(), QStringLiteral("s1.03"));
    // The published names address the same settings.
    EXPECT_TRUE(edit.setProperty("TimeSeperator", QChar(u'.')));
    EXPECT_EQ(edit.EditMask(), QStringLiteral("!99.99;1;_"));
    EXPECT_TRUE(edit.setProperty("TimeFormat", int(TZbTimeEdit::AtfSSDDSS)));
    EXPECT_EQ(edit.EditMask(), QStringLiteral("!99.99.99;1;_"));
}

// Leaving fills blanks by position. A lone first digit is the tens digit, so "1" becomes 10:00
// while "9" means 90 hours and is refused. Blank minutes and seconds become zeros, and a missing
// hour means no time and clears the text. Non-digits other than the separator are dropped.
TEST_F(TimeEditTest, TypingThenLeaving) {
    struct Case {
        TZbTimeEdit::TZbTimeFormat format;
        QString keys;
        QString typed; // Text() before leaving
        QString left;  // Text() after leaving
        int h, m, s;   // h < 0: no time
        bool refused;
    } cases[] = {
        {TZbTimeEdit::AtfSSDD, "", "  :  ", "  :  ", -1, 0, 0, false},
        {TZbTimeEdit::AtfSSDD, "9", "9 :  ", "9 :  ", 0, 0, 0, true}, // a lone first digit is tens: 90
        {TZbTimeEdit::AtfSSDD, "9:", "9 :  ", "9 :  ", 0, 0, 0, true},
        {TZbTimeEdit::AtfSSDD, "1", "1 :  ", "10:00", 10, 0, 0, false},
        {TZbTimeEdit::AtfSSDD, "2", "2 :  ", "20:00", 20, 0, 0, false},
        {TZbTimeEdit::AtfSSDD, "09", "09:  ", "09:00", 9, 0, 0, false},
        {TZbTimeEdit::AtfSSDD, "0930", "09:30", "09:30", 9, 30, 0, false},
        {TZbTimeEdit::AtfSSDD, "1:3", "1 :3 ", "10:30", 10, 30, 0, false}, // the colon reaches the mask
        {TZbTimeEdit::AtfSSDD, "2359", "23:59", "23:59", 23, 59, 0, false},
        {TZbTimeEdit::AtfSSDD, ":45", "  :45", "  :  ", -1, 0, 0, false},   // no hour, no time
        {TZbTimeEdit::AtfSSDD, "a-x1b", "1 :  ", "10:00", 10, 0, 0, false}, // letters and minus dropped
        {TZbTimeEdit::AtfSSDD, "2430", "24:30", "24:30", 0, 0, 0, true},
        {TZbTimeEdit::AtfSSDD, "1275", "12:75", "12:75", 0, 0, 0, true},
        {TZbTimeEdit::AtfSSDD, "127", "12:7 ", "12:7 ", 0, 0, 0, true}, // 7_ is 70 minutes
        {TZbTimeEdit::AtfSSDDSS, "123", "12:3 :  ", "12:30:00", 12, 30, 0, false},
        {TZbTimeEdit::AtfSSDDSS, "235959", "23:59:59", "23:59:59", 23, 59, 59, false},
        {TZbTimeEdit::AtfSSDDSS, "123099", "12:30:99", "12:30:99", 0, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.keys + " -> " + c.left).toStdString());
        Window w;
        ASSERT_TRUE(w.active());
        // The format is set before typing because it changes the mask the keys land in.
        w.edit->SetTimeFormat(c.format);
        w.typeFresh(c.keys);
        EXPECT_EQ(w.edit->Text(), c.typed);
        // Registered before leave() because the message appears during the focus move.
        if (c.refused)
            prompt->expect(QStringLiteral("Geçersiz saat"));
        w.leave();
        EXPECT_EQ(w.edit->Text(), c.left);
        EXPECT_TRUE(prompt->allAnswered());
        // A refused exit keeps the focus and selects the whole text; IsValidTime is false and
        // GetTime throws until the user types a valid time.
        if (c.refused) {
            EXPECT_TRUE(w.edit->hasFocus()); // the user stays in the edit
            EXPECT_EQ(w.edit->selectedText(), w.edit->displayText());
            EXPECT_FALSE(w.edit->IsValidTime());
            EXPECT_THROW(w.edit->GetTime(), TimeEditError);
            // Mending the text lets the user out.
            w.typeFresh(QStringLiteral("1230"));
            w.leave();
            EXPECT_TRUE(w.other->hasFocus());
            prompt->clear();
        } else {
            EXPECT_TRUE(w.other->hasFocus());
            // A negative hour in the table marks cases with no time entered.
            const double expected = c.h < 0 ? kNoTimeEntered : timeValue(c.h, c.m, c.s);
            EXPECT_DOUBLE_EQ(w.edit->GetTime(), expected);
        }
    }
}

// GetTime reads the typed text with the same completion as leaving, so "1:3" already gives 10:30
// before the focus moves.
TEST_F(TimeEditTest, TimeBeforeLeavingMatchesWhatLeavingGives) {
    Window w;
    ASSERT_TRUE(w.active());
    w.typeFresh(QStringLiteral("1:3"));
    const double before = w.edit->GetTime();
    w.leave();
    EXPECT_DOUBLE_EQ(before, w.edit->GetTime());
    EXPECT_DOUBLE_EQ(before, timeValue(10, 30));
}

// A blank before a digit pads on the left and a blank after it pads on the right: " 1:5 " becomes
// 01:50 and "12: 5" becomes 12:05. Out-of-range text returns false, is left as it was and shows
// the message. Parts the text does not reach count as blank.
TEST_F(TimeEditTest, NormalizeText) {
    struct Case {
        TZbTimeEdit::TZbTimeFormat format;
        QString text, normalized;
        bool accepted;
    } cases[] = {
        {TZbTimeEdit::AtfSSDD, "1 :  ", "10:00", true},
        {TZbTimeEdit::AtfSSDD, " 1:5 ", "01:50", true},
        {TZbTimeEdit::AtfSSDD, " 7:  ", "07:00", true},
        {TZbTimeEdit::AtfSSDD, "7 :  ", "7 :  ", false}, // 70 hours
        {TZbTimeEdit::AtfSSDD, "09:  ", "09:00", true},
        {TZbTimeEdit::AtfSSDD, "  :45", "  :  ", true},
        {TZbTimeEdit::AtfSSDD, "12: 5", "12:05", true},
        {TZbTimeEdit::AtfSSDD, "24:30", "24:30", false},
        {TZbTimeEdit::AtfSSDD, "12:75", "12:75", false},
        {TZbTimeEdit::AtfSSDDSS, "12:3 :  ", "12:30:00", true},
        {TZbTimeEdit::AtfSSDDSS, "12:30:99", "12:30:99", false},
        {TZbTimeEdit::AtfSSDDSS, "12", "12:00:00", true}, // parts the text does not reach are blank
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TZbTimeEdit edit;
        edit.SetTimeFormat(c.format);
        edit.SetText(c.text);
        if (!c.accepted)
            prompt->expect(QStringLiteral("Geçersiz saat"));
        EXPECT_EQ(edit.NormalizeText(), c.accepted);
        EXPECT_EQ(edit.Text(), c.normalized);
        EXPECT_TRUE(prompt->allAnswered());
    }
}

// Only the fraction of the day is written, so 2.25 gives 06:00 and a large whole-day part is
// ignored. 23:59:59 in the hour-minute format drops the seconds rather than rounding. A value of
// 1.0 writes blank fields, unlike 0.0, which writes midnight.
TEST_F(TimeEditTest, WritingTime) {
    struct Case {
        double value;
        QString hhmm, hhmmss;
    } cases[] = {
        {1.0, "  :  ", "  :  :  "},
        {0.0, "00:00", "00:00:00"},
        {0.75, "18:00", "18:00:00"},
        {2.25, "06:00", "06:00:00"},
        {1.5, "12:00", "12:00:00"},
        {timeValue(7, 5, 9), "07:05", "07:05:09"},
        {40544.0 + timeValue(23, 59, 59), "23:59", "23:59:59"},
    };
    for (const Case &c : cases) {
        TZbTimeEdit edit;
        edit.SetTime(c.value);
        EXPECT_EQ(edit.Text(), c.hhmm) << c.value;
        edit.SetTimeFormat(TZbTimeEdit::AtfSSDDSS);
        edit.SetTime(c.value);
        EXPECT_EQ(edit.Text(), c.hhmmss) << c.value;
    }
    TZbTimeEdit edit;
    // The Time property writes and reads the same value as SetTime and GetTime.
    edit.setProperty("Time", 0.75);
    EXPECT_DOUBLE_EQ(edit.property("Time").toDouble(), 0.75);
    EXPECT_EQ(edit.displayText(), QStringLiteral("18:00"));
}

// Every setting that rebuilds the mask re-normalises the text silently: "12:3 " becomes 12.30, and
// out-of-range text is kept without any message.
TEST_F(TimeEditTest, SettingsRebuildTheMaskAndKeepTheParts) {
    TZbTimeEdit edit;
    edit.SetText(QStringLiteral("12:3 "));
    edit.SetTimeSeperator(u'.');
    EXPECT_EQ(edit.EditMask(), QStringLiteral("!99.99;1;_"));
    EXPECT_EQ(edit.Text(), QStringLiteral("12.30")); // re-normalised
    edit.SetMaskChar(u'#');
    EXPECT_EQ(edit.EditMask(), QStringLiteral("!99.99;1;#"));
    edit.SetText(QString());
    EXPECT_EQ(edit.displayText(), QStringLiteral("##.##"));
    EXPECT_EQ(edit.Text(), QStringLiteral("  .  "));
    edit.SetTimeFormat(TZbTimeEdit::AtfSSDDSS);
    EXPECT_EQ(edit.EditMask(), QStringLiteral("!99.99.99;1;#"));
    edit.SetTime(timeValue(8, 15, 45));
    EXPECT_EQ(edit.displayText(), QStringLiteral("08.15.45"));
    edit.SetTimeFormat(TZbTimeEdit::AtfSSDD);
    EXPECT_EQ(edit.Text(), QStringLiteral("08.15"));

    // An out-of-range text survives a rebuilt mask silently; only leaving the edit speaks.
    edit.SetText(QStringLiteral("25.00"));
    edit.SetTimeSeperator(u':');
    EXPECT_EQ(edit.Text(), QStringLiteral("25:00"));
}

// A typed full stop moves to the minutes only while it is the separator; otherwise it would be
// dropped like other non-digits.
TEST_F(TimeEditTest, FullStopReachesTheMaskWhenItIsTheSeparator) {
    Window w;
    ASSERT_TRUE(w.active());
    w.edit->SetTimeSeperator(u'.');
    w.typeFresh(QStringLiteral("1.3"));
    EXPECT_EQ(w.edit->Text(), QStringLiteral("1 .3 "));
    w.leave();
    EXPECT_EQ(w.edit->Text(), QStringLiteral("10.30"));
}

// A FocusOut caused by the window losing activation leaves the text untouched; only a real move to
// another control completes it.
TEST_F(TimeEditTest, LosingTheWindowIsNotLeavingTheEdit) {
    Window w;
    ASSERT_TRUE(w.active());
    w.typeFresh(QStringLiteral("2"));
    QFocusEvent deactivate(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(w.edit, &deactivate);
    EXPECT_EQ(w.edit->Text(), QStringLiteral("2 :  ")); // untouched
    w.leave();
    EXPECT_EQ(w.edit->Text(), QStringLiteral("20:00"));
}

// The second edit holds out-of-range text it was never left with. When the first edit refuses and
// takes the focus back, the second must not refuse as well, so exactly one message appears and the
// first edit keeps the focus.
TEST_F(TimeEditTest, TwoRefusingEditsDoNotTakeTheFocusFromEachOther) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new TZbTimeEdit(&window);
    auto *second = new TZbTimeEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    second->SetText(QStringLiteral("25:00")); // out of range without having been left
    first->setFocus(Qt::TabFocusReason);
    first->selectAll();
    QTest::keyClicks(first, QStringLiteral("2430"));
    prompt->expect(QStringLiteral("24:30")); // one message, for the edit the user left
    second->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(prompt->shown().size(), 1);
}
