#include "ScriptedGenel.h"
#include "ZbDateEdit.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zb;

namespace {

class DateEditTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(prompt->allAnswered()); }

    zbtest::ScriptedGenel genel;
    zbtest::ScriptedPrompt *prompt = genel.prompt;
};

// A date edit in an active window beside a second control, today fixed at 20.03.2011.
struct Window {
    QDate now{2011, 3, 20};
    QWidget window;
    TsDateEdit *edit;
    QLineEdit *other;
    Window() {
        auto *layout = new QVBoxLayout(&window);
        edit = new TsDateEdit(&window);
        edit->setObjectName(QStringLiteral("RxDateEdit1"));
        edit->setToday([this] { return now; });
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
    }
    bool active() { return QTest::qWaitForWindowActive(&window); }
    void enterEdit() {
        edit->setFocus(Qt::TabFocusReason);
        edit->setCursorPosition(0);
    }
    void type(const QString &keys) { QTest::keyClicks(edit, keys); }
    void enter() { QTest::keyClick(edit, Qt::Key_Return); }
    void leave() {
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(DateEditTest, EmptyEditReadsInTheProgramsDateForm) {
    TsDateEdit edit;
    EXPECT_EQ(edit.DateFormat(), QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(edit.Text(), QStringLiteral("  .  .    "));
    EXPECT_EQ(edit.Date(), 0.0);
    EXPECT_TRUE(edit.IsValidDate());
    edit.setDate(QDate(2011, 3, 5));
    EXPECT_EQ(edit.Text(), QStringLiteral("05.03.2011"));
    EXPECT_EQ(edit.selectedText(), edit.text());
    EXPECT_EQ(edit.date(), QDate(2011, 3, 5));
    EXPECT_EQ(TsCustomDateEdit::patternFromShortDateFormat(QStringLiteral("dd.MM.yyyy")),
              QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(TsCustomDateEdit::patternFromShortDateFormat(QStringLiteral("M/d/yyyy"), true),
              QStringLiteral("MM/DD/YY"));
    EXPECT_EQ(TsCustomDateEdit::patternFromShortDateFormat(QStringLiteral("yyyy-MM-dd")),
              QStringLiteral("YYYY/MM/DD"));
}

// Each part is read as a number with blanks allowed in front and none behind; a missing month or
// year is the one of the edit's creation (March 2011 here).
TEST_F(DateEditTest, EnterCompletesWhatWasTyped) {
    struct Case {
        const char *keys;
        int cursor;     // where typing starts
        QDate expected; // invalid: nothing happens, the text stays as typed
    };
    const Case cases[] = {
        {"15", 0, QDate(2011, 3, 15)},
        {"1506", 0, QDate(2011, 6, 15)},
        {"15062009", 0, QDate(2009, 6, 15)},
        {"5", 1, QDate(2011, 3, 5)},       // a blank, then 5: the day 5
        {"5", 0, QDate()},                 // 5, then a blank: no day
        {"5.3", 0, QDate()},               // the same with a month
        {"150609", 0, QDate(2011, 6, 15)}, // 09 and two blanks are no year: the year of creation
        {"15.06.201", 0, QDate(2011, 6, 15)},
        {"31022011", 0, QDate()},
        {"151306", 0, QDate()},
    };
    for (const Case &c : cases) {
        Window w;
        ASSERT_TRUE(w.active());
        w.enterEdit();
        w.edit->setCursorPosition(c.cursor);
        w.type(QString::fromLatin1(c.keys));
        const QString typed = w.edit->Text();
        w.enter();
        SCOPED_TRACE(std::string(c.keys) + " typed as '" + typed.toStdString() + "'");
        if (c.expected.isValid()) {
            EXPECT_EQ(w.edit->date(), c.expected) << w.edit->Text().toStdString();
            EXPECT_EQ(w.edit->selectedText(), w.edit->text());
        } else {
            EXPECT_EQ(w.edit->Text(), typed);
        }
    }
}

TEST_F(DateEditTest, CompletionTakesTheMonthAndYearOfTheEditsCreation) {
    Window w; // created on 20.03.2011
    ASSERT_TRUE(w.active());
    EXPECT_EQ(w.edit->GecerliYil(), 2011);
    EXPECT_EQ(w.edit->GecerliAy(), 3);
    w.now = QDate(2012, 1, 2); // the edit stays open into another month and year
    w.enterEdit();
    w.type("15");
    w.enter();
    EXPECT_EQ(w.edit->date(), QDate(2011, 3, 15));
    w.edit->clear();
    w.type("1506");
    w.enter();
    EXPECT_EQ(w.edit->date(), QDate(2011, 6, 15));
    // "T" is today's date, whenever it is typed.
    w.type("t");
    EXPECT_EQ(w.edit->date(), QDate(2012, 1, 2));
}

TEST_F(DateEditTest, EnterOnlyAfterTyping) {
    Window w;
    ASSERT_TRUE(w.active());
    w.enterEdit();
    w.enter();
    w.enter();
    EXPECT_EQ(w.edit->Text(), "  .  .    ");

    w.type("07");
    w.enter();
    EXPECT_EQ(w.edit->date(), QDate(2011, 3, 7));
    w.enter(); // a second Enter sets the same date again
    EXPECT_EQ(w.edit->date(), QDate(2011, 3, 7));

    // After leaving, a date left in the text is not completed until a key is typed again.
    w.leave();
    EXPECT_FALSE(w.edit->KeyDegisti());
    w.edit->setText("09.  .    ");
    w.enterEdit();
    w.enter();
    EXPECT_EQ(w.edit->Text(), "09.  .    ");
    w.edit->setCursorPosition(1);
    w.type("9");
    w.enter();
    EXPECT_EQ(w.edit->date(), QDate(2011, 3, 9));
}

TEST_F(DateEditTest, TodayKeyAndPlusMinus) {
    Window w;
    ASSERT_TRUE(w.active());
    w.enterEdit();
    w.type("t");
    EXPECT_EQ(w.edit->date(), QDate(2011, 3, 20));
    w.type("+-");
    EXPECT_EQ(w.edit->date(), QDate(2011, 3, 20));
}

// "+" and "-" change nothing in the text but count as typed: a day left in the text from before is
// completed by the next Enter.
TEST_F(DateEditTest, PlusAndMinusCountAsTypedKeys) {
    Window w;
    ASSERT_TRUE(w.active());
    for (const char *key : {"+", "-"}) {
        SCOPED_TRACE(key);
        w.leave();
        ASSERT_FALSE(w.edit->KeyDegisti());
        w.edit->setText("09.  .    ");
        w.enterEdit();
        w.type(QString::fromLatin1(key));
        EXPECT_EQ(w.edit->Text(), "09.  .    ");
        EXPECT_TRUE(w.edit->KeyDegisti());
        w.enter();
        EXPECT_EQ(w.edit->date(), QDate(2011, 3, 9));
    }
}

TEST_F(DateEditTest, CalendarSetsTheDateAndEnterThereDoesNotComplete) {
    Window w;
    ASSERT_TRUE(w.active());
    w.enterEdit();
    w.type("15");
    QTest::mouseClick(w.edit->Button(), Qt::LeftButton);
    ASSERT_TRUE(w.edit->DroppedDown());
    DateEditCalendar *popup = w.edit->Calendar();
    EXPECT_GE(popup->pos().y(), w.edit->mapToGlobal(QPoint(0, w.edit->height())).y());
    // Enter while the calendar is down is not the edit's: "15" stays incomplete.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    w.edit->event(&enter);
    EXPECT_EQ(w.edit->Text(), "15.  .    ");
    // Picking a day sets it.
    emit popup->calendar()->clicked(QDate(2012, 7, 14));
    EXPECT_FALSE(w.edit->DroppedDown());
    EXPECT_EQ(w.edit->date(), QDate(2012, 7, 14));
}

TEST_F(DateEditTest, InvalidDateIsRefusedOnExitThroughThePrompt) {
    Window w;
    ASSERT_TRUE(w.active());
    w.enterEdit();
    w.type("31022011");
    prompt->expect("Invalid Date");
    w.leave();
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_TRUE(w.edit->KeyDegisti());
}

TEST_F(DateEditTest, LeavingMovesADateOutsideTheLimitsToTheNearerOne) {
    Window w;
    ASSERT_TRUE(w.active());
    w.edit->SetMinDate(double(QDate(1899, 12, 30).daysTo(QDate(2011, 1, 1))));
    w.edit->SetMaxDate(double(QDate(1899, 12, 30).daysTo(QDate(2011, 12, 31))));
    const struct {
        const char *typed;
        QDate kept;
    } cases[] = {
        {"05062011", QDate(2011, 6, 5)}, {"05062010", QDate(2011, 1, 1)}, {"05062012", QDate(2011, 12, 31)}};
    for (const auto &c : cases) {
        w.enterEdit();
        w.edit->clear();
        w.type(c.typed);
        w.leave();
        EXPECT_EQ(w.edit->date(), c.kept) << c.typed;
    }
    // The calendar offers no day outside them.
    w.enterEdit();
    w.edit->DropDown();
    ASSERT_TRUE(w.edit->DroppedDown());
    EXPECT_EQ(w.edit->Calendar()->calendar()->minimumDate(), QDate(2011, 1, 1));
    EXPECT_EQ(w.edit->Calendar()->calendar()->maximumDate(), QDate(2011, 12, 31));
    w.edit->CloseUp();
}

TEST_F(DateEditTest, EnterReachesTheDialogsDefaultButton) {
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new TsDateEdit(&dialog);
    auto *ok = new QPushButton("Tamam", &dialog);
    ok->setDefault(true);
    layout->addWidget(edit);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();
    QTest::keyClicks(edit, "01");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->date().day(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Only the value 0 means no date: days on or before 30.12.1899 are dates like any other (negative
// values), set, shown, read back and accepted on exit.
TEST_F(DateEditTest, DatesBefore1900AreDates) {
    struct Case {
        QDate date;
        QString text;
    };
    const Case cases[] = {{QDate(1850, 1, 1), "01/01/1850"},
                          {QDate(1899, 12, 29), "29/12/1899"},
                          {QDate(1899, 12, 31), "31/12/1899"},
                          {QDate(1900, 1, 1), "01/01/1900"}};
    Window w;
    ASSERT_TRUE(w.active());
    w.edit->SetDateFormat(QStringLiteral("DD/MM/YYYY"));
    w.edit->SetDateSeparator(u'/');
    for (const Case &c : cases) {
        w.edit->setDate(c.date);
        EXPECT_EQ(w.edit->text(), c.text) << c.text.toStdString();
        EXPECT_EQ(w.edit->Date(), dateToValue(c.date)) << c.text.toStdString();
        EXPECT_EQ(w.edit->date(), c.date) << c.text.toStdString();
        EXPECT_TRUE(w.edit->IsValidDate()) << c.text.toStdString();
    }
    // Typed and left: accepted without a message.
    w.enterEdit();
    w.type("01011850");
    w.leave();
    EXPECT_FALSE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->date(), QDate(1850, 1, 1));
    // 0 alone is no date.
    w.edit->SetDate(0);
    EXPECT_EQ(w.edit->text().trimmed().remove(u'/'), QString());
    EXPECT_FALSE(w.edit->date().isValid());
}
