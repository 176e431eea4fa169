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

TEST_F(DateEditTest, EnterCompletesWhatWasTyped) {
    struct Case {
        const char *keys;
        QDate expected; // invalid: nothing happens, the text stays as typed
    };
    const Case cases[] = {
        {"5", QDate(2011, 3, 5)},
        {"15", QDate(2011, 3, 15)},
        {"5.3", QDate(2011, 3, 5)},
        {"1506", QDate(2011, 6, 15)},
        {"15062009", QDate(2009, 6, 15)},
        {"150609", QDate(2009, 6, 15)},
        {"31022011", QDate()},
        {"151306", QDate()},
        {"15.06.201", QDate()},
    };
    for (const Case &c : cases) {
        Window w;
        ASSERT_TRUE(w.active());
        w.enterEdit();
        w.type(QString::fromLatin1(c.keys));
        const QString typed = w.edit->Text();
        w.enter();
        SCOPED_TRACE(c.keys);
        if (c.expected.isValid()) {
            EXPECT_EQ(w.edit->date(), c.expected) << w.edit->Text().toStdString();
            EXPECT_EQ(w.edit->selectedText(), w.edit->text());
        } else {
            EXPECT_EQ(w.edit->Text(), typed);
        }
    }
}
