/*
 * Checks the data-aware button, file and time edits bound to an in-memory table. The tests drive
 * them with keystrokes, clipboard pastes, button clicks and cursor moves, and compare the shown
 * text with field values, stored values and dataset state. The fixture builds a table with six
 * fields and two records, plus a window with a second line edit that takes focus when a test
 * leaves the edit. Messages go to a scripted prompt: a test arms each expected text with expect(),
 * and TearDown fails if any armed text was not shown. Invalid text is tested both when leaving the
 * edit and when posting without leaving it.
 */
#include "LanguageSearch.h"
#include "ScriptedGenel.h"
#include "ZbDBEdits.h"
#include "ZbDateTime.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTime>
#include <QVBoxLayout>

using namespace zb;

namespace {

// Turns a clock time into the numeric value that time and date-time fields store. A date-time
// value is then the day number plus this fraction, as in 40544.0 + timeValue(10, 0).
double timeValue(int h, int m, int s = 0) {
    return timeToValue(QTime(h, m, s));
}

// A job table with two records, a scripted prompt behind the general component, and a window in
// which the edit under test sits beside a second control.
class DBEditTest : public ::testing::Test {
protected:
    // The order of addField sets the column indices that storedValue reads later: 0 KAYNAK_DIZIN,
    // 2 GHA_YEDEK_SAATI, 3 ANI and 4 ADET.
    void SetUp() override {
        table.addField(QStringLiteral("KAYNAK_DIZIN"), FieldType::String, 20);
        table.addField(QStringLiteral("KAYNAK_DOSYA"), FieldType::String, 40);
        table.addField(QStringLiteral("GHA_YEDEK_SAATI"), FieldType::Time);
        table.addField(QStringLiteral("ANI"), FieldType::DateTime);
        table.addField(QStringLiteral("ADET"), FieldType::Integer);
        table.addField(QStringLiteral("TUTAR"), FieldType::Float);
        table.open();
        // Record 0 has a null time and an ANI of day 40544 at 10:00. Record 1 has the time 22:15
        // and a null ANI. Tests rely on both the nulls and these values.
        addRecord(QStringLiteral("/home/a"), QVariant(), 40544.0 + timeValue(10, 0));
        addRecord(QStringLiteral("/home/b"), timeValue(22, 15), QVariant());
        // Every test starts on record 0.
        table.first();

        // place() adds edits to this layout. The layout belongs to the window, so the window
        // deletes any edits still in it.
        auto *layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        layout->addWidget(other);
    }
    // Fails the test if any message armed with expect() was never shown.
    void TearDown() override { EXPECT_TRUE(prompt->allAnswered()); }

    void addRecord(const QString &folder, const QVariant &time, const QVariant &ani) {
        table.append();
        table.fieldByName(QStringLiteral("KAYNAK_DIZIN"))->setAsString(folder);
        table.fieldByName(QStringLiteral("GHA_YEDEK_SAATI"))->setValue(time);
        table.fieldByName(QStringLiteral("ANI"))->setValue(ani);
        table.post();
    }
    TField *field(const char *name) { return table.fieldByName(QString::fromLatin1(name)); }

    // Shows the edit inside the active window and returns the same pointer with its own type, so a
    // binding helper can be wrapped directly in the call.
    template <class Edit> Edit *place(Edit *edit) {
        window.layout()->addWidget(edit);
        edit->show(); // a child added to a shown window is shown only when asked
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return edit;
    }
    void leave() {
        // The Tab reason makes this a normal focus move, which the edit may refuse when its text
        // is invalid.
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents(); // a refused exit takes the focus back right after
    }

    // Members are destroyed in reverse order, so genel goes first, then other's window and then
    // the table.
    TMemTable table;
    QWidget window;
    QLineEdit *other = nullptr;
    // Last, so that GenelCmp is put back before the widgets and the table go.
    zbtest::ScriptedGenel genel;
    // Taken from genel, which must be initialised first; the declaration order guarantees this.
    zbtest::ScriptedPrompt *prompt = genel.prompt;
};

// Binding sets the data source before the field name. The edit has no parent until place() puts it
// into the window.
TZbDBBtnEdit *boundBtnEdit(TDataSet *table, const QString &fieldName) {
    auto *edit = new TZbDBBtnEdit;
    edit->SetDataSource(table);
    edit->SetDataField(fieldName);
    return edit;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Button edits

TEST_F(DBEditTest, ShowsTheFieldAndFollowsTheCursor) {
    TZbDBBtnEdit *edit = place(boundBtnEdit(&table, QStringLiteral("KAYNAK_DIZIN")));
    EXPECT_EQ(edit->text(), QStringLiteral("/home/a"));
    // The limit of 20 comes from the size given to KAYNAK_DIZIN in SetUp.
    EXPECT_EQ(edit->maxLength(), 20); // the field's size
    table.next();
    EXPECT_EQ(edit->text(), QStringLiteral("/home/b"));
    table.edit();
    field("KAYNAK_DIZIN")->setAsString(QStringLiteral("/srv/yedek"));
    EXPECT_EQ(edit->text(), QStringLiteral("/srv/yedek"));
    table.cancel();
    EXPECT_EQ(edit->text(), QStringLiteral("/home/b"));
    // A closed dataset leaves the edit empty and read-only.
    table.close();
    EXPECT_EQ(edit->text(), QString());
    EXPECT_TRUE(edit->isReadOnly());
}

TEST_F(DBEditTest, TypingPutsTheDataSetIntoEditAndWritesTheField) {
    TZbDBBtnEdit *edit = place(boundBtnEdit(&table, QStringLiteral("KAYNAK_DIZIN")));
    // Entry by Tab selects all text, and end(false) then moves the caret to the end without a
    // selection, so the keys that follow are appended.
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("/home/a")); // entry selects all
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("/x"));
    EXPECT_EQ(table.state(), TDataSet::State::Edit);
    EXPECT_EQ(field("KAYNAK_DIZIN")->asString(), QStringLiteral("/home/a/x"));
    EXPECT_EQ(edit->text(), QStringLiteral("/home/a/x"));
    // 9 is the length of "/home/a/x".
    EXPECT_EQ(edit->cursorPosition(), 9); // the caret stays where the user types
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(field("KAYNAK_DIZIN")->asString(), QStringLiteral("/home/a/"));
    table.post();
    table.first();
    // Reads the raw stored value at row 0, column 0, which shows that the post wrote what was
    // typed.
    EXPECT_EQ(table.storedValue(0, 0).toString(), QStringLiteral("/home/a/"));

    // Typing beyond the field's size stops at the size.
    edit->selectAll();
    QTest::keyClicks(edit, QString(30, u'k'));
    EXPECT_EQ(field("KAYNAK_DIZIN")->asString(), QString(20, u'k'));
}

// In each of the three cases the test types, deletes and pastes, and then expects the text, the
// browse state and the field value to be unchanged.
TEST_F(DBEditTest, RefusesChangesItCannotWrite) {
    struct Case {
        const char *what;
        bool fieldReadOnly, editReadOnly, bound;
    } cases[] = {
        {"read-only field", true, false, true},
        {"read-only edit", false, true, true},
        {"no field", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The field's read-only flag is set for this case and reset at the end of the iteration,
        // so cases do not affect each other.
        field("KAYNAK_DIZIN")->setReadOnly(c.fieldReadOnly);
        auto *edit = new TZbDBBtnEdit(&window);
        edit->SetDataSource(&table);
        edit->SetReadOnly(c.editReadOnly);
        if (c.bound)
            edit->SetDataField(QStringLiteral("KAYNAK_DIZIN"));
        place(edit);
        const QString before = edit->text();
        edit->setFocus();
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("zz"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QGuiApplication::clipboard()->setText(QStringLiteral("p"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), before);
        EXPECT_EQ(table.state(), TDataSet::State::Browse);
        EXPECT_EQ(field("KAYNAK_DIZIN")->asString(), QStringLiteral("/home/a"));
        delete edit;
        field("KAYNAK_DIZIN")->setReadOnly(false);
    }
}

TEST_F(DBEditTest, EnterChangesNothing) {
    TZbDBBtnEdit *edit = place(boundBtnEdit(&table, QStringLiteral("KAYNAK_DIZIN")));
    edit->setFocus();
    edit->setCursorPosition(3);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("/home/a"));
    EXPECT_EQ(table.state(), TDataSet::State::Browse);
}

// The selection (1, 4) covers "home". The pasted "srv\r\n/ydk" loses its line break and becomes
// "srv/ydk", so the text is "/" + "srv/ydk" + "/a" = "/srv/ydk/a", and the caret ends at 1 + 7 =
// 8.
TEST_F(DBEditTest, PastingPutsTheTextOnOneLine) {
    TZbDBBtnEdit *edit = place(boundBtnEdit(&table, QStringLiteral("KAYNAK_DIZIN")));
    edit->setFocus();
    edit->setSelection(1, 4); // "home"
    QGuiApplication::clipboard()->setText(QStringLiteral("srv\r\n/ydk"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(table.state(), TDataSet::State::Edit);
    EXPECT_EQ(edit->text(), QStringLiteral("/srv/ydk/a"));
    EXPECT_EQ(field("KAYNAK_DIZIN")->asString(), QStringLiteral("/srv/ydk/a"));
    EXPECT_EQ(edit->cursorPosition(), 8);
}

// The valid "12" is written at once. The trailing "-" is kept in the text but only reported when
// the user tries to leave, and the refused exit keeps focus with the text selected. After the "-"
// is deleted, leaving succeeds and the field still holds 12.
TEST_F(DBEditTest, AnUnacceptableTextIsReportedOnLeaving) {
    TZbDBBtnEdit *edit = place(boundBtnEdit(&table, QStringLiteral("ADET")));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("12"));
    EXPECT_EQ(field("ADET")->asInteger(), 12);
    QTest::keyClicks(edit, QStringLiteral("-")); // no message while typing
    EXPECT_EQ(edit->text(), QStringLiteral("12-"));
    prompt->expect(QStringLiteral("\"ADET\" alanı için \"12-\" geçerli bir tam sayı değil."));
    leave();
    EXPECT_TRUE(prompt->allAnswered());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12-"));
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    leave();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(field("ADET")->asInteger(), 12);
}

// A number field takes only what a number of its kind has; any other field takes every character.
TEST_F(DBEditTest, ANumberFieldTakesOnlyTheCharactersOfItsNumbers) {
    struct Case {
        const char *field;
        QString typed;
        QString shown;
    } const cases[] = {
        {"ADET", "1.234,5", "12345"},
        {"ADET", "-12a+ 3", "-12+3"},
        {"TUTAR", "1234,5", "1234,5"},
        {"TUTAR", "-1.5e3x", "-1.5e3"},
        {"KAYNAK_DIZIN", "1.234,5x", "1.234,5x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TZbDBBtnEdit *edit = place(boundBtnEdit(&table, QString::fromLatin1(c.field)));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.shown);
        // Pasted, a text with a character the field cannot hold is not taken at all.
        edit->clear();
        QGuiApplication::clipboard()->setText(c.typed);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), c.shown == c.typed ? c.typed : QString());
        // Discards the edit mode started by typing, so the next case starts in browse state.
        table.cancel();
        delete edit;
    }
}

// What the edit says of a text the field cannot take: translated, naming the field as the form does.
TEST_F(DBEditTest, AValueTheFieldCannotTakeIsToldInTheUsersLanguageByItsLabel) {
    field("ADET")->setDisplayLabel(QStringLiteral("Adet"));
    field("TUTAR")->setDisplayLabel(QStringLiteral("Tutar"));
    EXPECT_EQ(FieldValueRefusal(*field("ADET"), QStringLiteral("1.234")),
              QStringLiteral("\"Adet\" alanı için \"1.234\" geçerli bir tam sayı değil."));
    EXPECT_EQ(FieldValueRefusal(*field("TUTAR"), QStringLiteral("1.234,5")),
              QStringLiteral("\"Tutar\" alanı için \"1.234,5\" geçerli bir sayı değil."));
    EXPECT_EQ(FieldValueRefusal(*field("ANI"), QStringLiteral("dün")),
              QStringLiteral("\"ANI\" alanı için \"dün\" geçerli bir değer değil."));

    TZbDBBtnEdit *edit = place(boundBtnEdit(&table, QStringLiteral("TUTAR")));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("1.234,5"));
    prompt->expect(QStringLiteral("\"Tutar\" alanı için \"1.234,5\" geçerli bir sayı değil."));
    leave();
    EXPECT_TRUE(prompt->allAnswered());
    EXPECT_TRUE(edit->hasFocus());

    // The words come from the language file of the program.
    TBaseSearch search;
    search.setCaseSensitive(false);
    search.SetData(QStringLiteral("\"%1\" alanı için \"%2\" geçerli bir sayı değil.=%1 cannot take %2: no "
                                  "number.\r\n"));
    genel.cmp.setFileSearch(&search);
    // The edit still holds "1.234,5", because the previous exit was refused.
    prompt->expect(QStringLiteral("Tutar cannot take 1.234,5: no number."));
    leave();
    EXPECT_TRUE(prompt->allAnswered());
    genel.cmp.setFileSearch(nullptr);
}

// A post made while the edit holds invalid text throws DataSetError. The record stays in edit
// state and column 4 of row 0 stays unset, until the text is corrected and a second post stores
// 12.
TEST_F(DBEditTest, APostWithoutLeavingNeverStoresAnOlderValueThanTheEditShows) {
    TZbDBBtnEdit *edit = place(boundBtnEdit(&table, QStringLiteral("ADET")));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClicks(edit, QStringLiteral("-"));
    // Saved from a button that takes no focus: the post is refused with the field's reason.
    EXPECT_THROW(table.post(), DataSetError);
    EXPECT_EQ(table.state(), TDataSet::State::Edit);
    EXPECT_FALSE(table.storedValue(0, 4).isValid());
    EXPECT_EQ(edit->text(), QStringLiteral("12-"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    table.post();
    EXPECT_EQ(table.storedValue(0, 4).toInt(), 12);
}

// Widths 0 and 1 hide the button and width 2 shows it. Even so, the right margin always equals the
// width. The button's right edge stays inset from the edit's right edge by its own top offset.
TEST_F(DBEditTest, ButtonWidthDecidesButtonAndTextArea) {
    struct Case {
        int width;
        bool visible;
    } cases[] = {{21, true}, {1, false}, {0, false}, {30, true}, {2, true}};
    TZbDBBtnEdit *edit = place(boundBtnEdit(&table, QStringLiteral("KAYNAK_DIZIN")));
    edit->resize(230, 21);
    EXPECT_EQ(edit->ButtonWidth(), 21);
    for (const Case &c : cases) {
        edit->SetButtonWidth(c.width);
        // Keeps the failing width in the message when a case does not hold.
        EXPECT_EQ(edit->ZbWinButton()->isVisibleTo(edit), c.visible) << c.width;
        EXPECT_EQ(edit->ZbWinButton()->width(), c.width);
        EXPECT_EQ(edit->textMargins().right(), c.width) << c.width; // 1 still narrows by a pixel
        EXPECT_EQ(edit->ZbWinButton()->geometry().right(), edit->width() - 1 - edit->ZbWinButton()->y());
    }
    // Writing the current width again shows a button that was hidden by hand.
    edit->SetButtonWidth(21);
    edit->ZbWinButton()->hide();
    edit->SetButtonWidth(21);
    EXPECT_TRUE(edit->ZbWinButton()->isVisibleTo(edit));
    // The published names reach the same settings.
    EXPECT_EQ(edit->property("ZbWinButton").value<QObject *>(), edit->ZbWinButton());
    EXPECT_EQ(edit->ZbWinButton()->objectName(), QStringLiteral("EditButton"));
    // setProperty returns true only for a declared property, so this shows that ButtonWidth is
    // published.
    EXPECT_TRUE(edit->setProperty("ButtonWidth", 25));
    EXPECT_EQ(edit->ZbWinButton()->width(), 25);
}

TEST_F(DBEditTest, TextIsNeverDrawnUnderTheButton) {
    TZbDBBtnEdit *edit = place(boundBtnEdit(&table, QStringLiteral("KAYNAK_DIZIN")));
    edit->resize(120, 21);
    // Each render writes the value through the table, so the edit shows it, and puts the caret at
    // 0, so the text starts at the left end.
    auto render = [&](const QString &value) {
        table.edit();
        field("KAYNAK_DIZIN")->setAsString(value);
        table.post();
        edit->setCursorPosition(0);
        return edit->grab().toImage();
    };
    for (int width : {21, 0}) {
        edit->SetButtonWidth(width);
        const QImage blank = render(QString());
        const QImage full = render(QString(20, u'W'));
        // Columns of the right end of the edit: under the button they stay as without text;
        // without a button the text reaches them.
        const int frame = edit->ZbWinButton()->y();
        bool changed = false;
        for (int x = edit->width() - frame - 21; x < edit->width() - frame; ++x)
            for (int y = frame; y < edit->height() - frame; ++y)
                changed =
                    changed ||
                    blank.pixel(x * blank.width() / edit->width(), y * blank.height() / edit->height()) !=
                        full.pixel(x * full.width() / edit->width(), y * full.height() / edit->height());
        // With a 21-pixel button the scanned area stays as it was without text. With no button,
        // the long text reaches it.
        EXPECT_EQ(changed, width == 0) << width;
    }
}

TEST_F(DBEditTest, ButtonClickRaisesOnBtnClickWithTheEdit) {
    TZbDBBtnEdit *edit = place(boundBtnEdit(&table, QStringLiteral("KAYNAK_DIZIN")));
    QList<TZbDBBtnEdit *> senders;
    // The handler collects each sender, so the test can check that the signal fires once and
    // passes the edit itself.
    QObject::connect(edit, &TZbDBBtnEdit::OnBtnClick, edit, [&](TZbDBBtnEdit *s) { senders << s; });
    QTest::mouseClick(edit->ZbWinButton(), Qt::LeftButton);
    ASSERT_EQ(senders.size(), 1);
    EXPECT_EQ(senders[0], edit);
    EXPECT_EQ(edit->About(), QStringLiteral("s1.04"));
}

// A new button is gkCustom with no glyph and no text. gkDefault gives the shared 16 by 16 default
// glyph, transparent at the corner and opaque at (7, 10). Switching back to gkCustom keeps the
// image it shows.
TEST_F(DBEditTest, EditButtonGlyphKinds) {
    TZbEditButton button;
    EXPECT_EQ(button.GlyphKind(), TZbEditButton::gkCustom);
    EXPECT_TRUE(button.Glyph().isNull());
    EXPECT_TRUE(button.text().isEmpty());
    button.SetGlyphKind(TZbEditButton::gkDefault);
    const QImage glyph = button.Glyph().toImage();
    EXPECT_EQ(glyph.size(), QSize(16, 16));
    EXPECT_EQ(glyph, TZbEditButton::GetDefaultGlyph().toImage());
    EXPECT_EQ(qAlpha(glyph.pixel(0, 0)), 0); // a folder on a clear ground
    EXPECT_NE(qAlpha(glyph.pixel(7, 10)), 0);
    button.SetGlyphKind(TZbEditButton::gkCustom); // keeps what it shows
    EXPECT_EQ(button.Glyph().toImage(), glyph);
}

// ---------------------------------------------------------------------------------------------
// File edit

TEST_F(DBEditTest, FileEditWritesTheChosenFile) {
    // The file edit reports a different About value than the button edit, and its dialog has a
    // fixed title and object name.
    auto *edit = new TZbDBFileEdit;
    edit->SetDataSource(&table);
    edit->SetDataField(QStringLiteral("KAYNAK_DOSYA"));
    place(edit);
    EXPECT_EQ(edit->OpenDialog()->Title(), QStringLiteral("Dosya Seç"));
    EXPECT_EQ(edit->OpenDialog()->objectName(), QStringLiteral("SubOpDl"));
    EXPECT_EQ(edit->About(), QStringLiteral("s1.03"));

    // The chooser answers an empty name first, which the edit treats as a cancel: the table stays
    // in browse state and the field stays null. The second answer is a real path.
    QStringList answers{QString(), QStringLiteral("/var/db/VERI.FDB")};
    QStringList titles;
    edit->OpenDialog()->setChooser([&](const TZbFileOpDl &dialog, QWidget *) {
        titles << dialog.Title();
        return answers.takeFirst();
    });
    QTest::mouseClick(edit->ZbWinButton(), Qt::LeftButton); // cancelled
    EXPECT_EQ(table.state(), TDataSet::State::Browse);
    EXPECT_TRUE(field("KAYNAK_DOSYA")->isNull());
    QTest::mouseClick(edit->ZbWinButton(), Qt::LeftButton);
    // The dialog was asked twice, each time with its title.
    EXPECT_EQ(titles, QStringList({QStringLiteral("Dosya Seç"), QStringLiteral("Dosya Seç")}));
    EXPECT_EQ(table.state(), TDataSet::State::Edit);
    EXPECT_EQ(field("KAYNAK_DOSYA")->asString(), QStringLiteral("/var/db/VERI.FDB"));
    EXPECT_EQ(edit->text(), QStringLiteral("/var/db/VERI.FDB"));
    EXPECT_EQ(edit->OpenDialog()->FileName(), QStringLiteral("/var/db/VERI.FDB"));
}

// The file already stored, picked again, is a pick like any other: the record goes into edit mode
// and the name is written, so the record counts as changed.
TEST_F(DBEditTest, FileEditWritesTheSameFilePickedAgain) {
    auto *edit = new TZbDBFileEdit;
    edit->SetDataSource(&table);
    edit->SetDataField(QStringLiteral("KAYNAK_DOSYA"));
    place(edit);
    edit->OpenDialog()->setChooser(
        [](const TZbFileOpDl &, QWidget *) { return QStringLiteral("/var/db/VERI.FDB"); });
    QTest::mouseClick(edit->ZbWinButton(), Qt::LeftButton);
    table.post();
    int posts = 0;
    table.afterPost = [&](TDataSet &) { ++posts; };
    QTest::mouseClick(edit->ZbWinButton(), Qt::LeftButton);
    EXPECT_EQ(table.state(), TDataSet::State::Edit);
    EXPECT_EQ(field("KAYNAK_DOSYA")->asString(), QStringLiteral("/var/db/VERI.FDB"));
    EXPECT_EQ(edit->text(), QStringLiteral("/var/db/VERI.FDB"));
    table.checkBrowseMode(); // posts an edit whose fields were written, cancels an untouched one
    EXPECT_EQ(posts, 1);
}

TEST_F(DBEditTest, FileEditOpensNoDialogUnlessBoundToAWritableField) {
    struct Case {
        const char *what;
        bool open, editReadOnly, fieldReadOnly;
        QString dataField;
    } cases[] = {
        {"closed data set", false, false, false, "KAYNAK_DOSYA"},
        {"read-only edit", true, true, false, "KAYNAK_DOSYA"},
        {"read-only field", true, false, true, "KAYNAK_DOSYA"},
        {"no DataField", true, false, false, ""},
        {"unknown field", true, false, false, "YOK"},
    };
    int asked = 0;
    // setDefaultChooser returns the chooser it replaces, and the test puts it back at the end. In
    // every case ButtonClick must return without asking the chooser.
    const auto previousChooser = TZbFileOpDl::setDefaultChooser([&](const TZbFileOpDl &, QWidget *) {
        ++asked;
        return QStringLiteral("/tmp/x.fdb");
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the first case closes the table, and it is reopened after that case.
        if (!c.open)
            table.close();
        field("KAYNAK_DOSYA")->setReadOnly(c.fieldReadOnly);
        TZbDBFileEdit edit;
        edit.SetDataSource(&table);
        edit.SetDataField(c.dataField);
        edit.SetReadOnly(c.editReadOnly);
        edit.ButtonClick();
        EXPECT_EQ(asked, 0);
        field("KAYNAK_DOSYA")->setReadOnly(false);
        if (!c.open)
            table.open();
    }
    // The program-wide chooser stands in for the dialog of a bound edit.
    table.append();
    TZbDBFileEdit edit;
    edit.SetDataSource(&table);
    edit.SetDataField(QStringLiteral("KAYNAK_DOSYA"));
    edit.ButtonClick();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(table.state(), TDataSet::State::Insert); // an insert stays an insert
    EXPECT_EQ(field("KAYNAK_DOSYA")->asString(), QStringLiteral("/tmp/x.fdb"));
    TZbFileOpDl::setDefaultChooser(previousChooser);
}

TEST_F(DBEditTest, FileEditReportsAFileNameTheFieldCannotHold) {
    auto *edit = new TZbDBFileEdit;
    edit->SetDataSource(&table);
    edit->SetDataField(QStringLiteral("KAYNAK_DOSYA"));
    place(edit);
    // The 60-character name is longer than the field's size of 40. The prompt is armed with the
    // field's name, and the field stays null.
    edit->OpenDialog()->setChooser([](const TZbFileOpDl &, QWidget *) { return QString(60, u'd'); });
    prompt->expect(QStringLiteral("KAYNAK_DOSYA"));
    edit->ButtonClick();
    EXPECT_TRUE(prompt->allAnswered());
    EXPECT_TRUE(field("KAYNAK_DOSYA")->isNull());
}

// ---------------------------------------------------------------------------------------------
// Time edit

namespace {
TZbDBTimeEdit *boundTimeEdit(TDataSet *table, const QString &fieldName) {
    auto *edit = new TZbDBTimeEdit;
    edit->SetDataSource(table);
    edit->SetDataField(fieldName);
    return edit;
}
} // namespace

// A null time shows blank parts and kNoTimeEntered. The edit is read-only in browse state and
// writable in edit state. Bound to ANI, it shows record 0's time of day, and an empty DataField
// blanks it again.
TEST_F(DBEditTest, TimeEditShowsTheFieldAndIsReadOnlyUntilEditing) {
    TZbDBTimeEdit *edit = place(boundTimeEdit(&table, QStringLiteral("GHA_YEDEK_SAATI")));
    EXPECT_EQ(edit->Text(), QStringLiteral("  :  ")); // null shows blank parts
    EXPECT_EQ(edit->GetTime(), kNoTimeEntered);
    EXPECT_TRUE(edit->isReadOnly());
    table.next();
    EXPECT_EQ(edit->Text(), QStringLiteral("22:15"));
    table.edit();
    EXPECT_FALSE(edit->isReadOnly());
    table.cancel();
    EXPECT_TRUE(edit->isReadOnly());
    edit->SetDataField(QStringLiteral("ANI")); // a date-time field shows its time of day
    table.first();
    EXPECT_EQ(edit->Text(), QStringLiteral("10:00"));
    edit->SetDataField(QString());
    EXPECT_EQ(edit->Text(), QStringLiteral("  :  "));
}

// In "0930" the four digits fill hours and minutes. In "1:5" the colon moves to the minutes after
// a single hour digit, so the hour is 10 and the 5 becomes the minutes' tens, giving 10:50. "7:5"
// is refused like "9". A refused exit keeps focus, raises no OnExit and leaves the field null.
TEST_F(DBEditTest, TimeEditTypingStoresTheTime) {
    struct Case {
        QString keys;
        QString shown; // after leaving
        int h, m;      // h < 0: refused, the field keeps its null
    } cases[] = {
        // A lone first hour digit stands for tens: 9 is the hour 90, refused rather than stored
        // as another time.
        {"9", "9 :  ", -1, 0},    {"09", "09:00", 9, 0},   {"0930", "09:30", 9, 30},
        {"1:5", "10:50", 10, 50}, {"7:5", "7 :5 ", -1, 0}, {"12", "12:00", 12, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        table.first();
        // Each case needs record 0's null time as its starting value.
        ASSERT_TRUE(field("GHA_YEDEK_SAATI")->isNull());
        TZbDBTimeEdit *edit = place(boundTimeEdit(&table, QStringLiteral("GHA_YEDEK_SAATI")));
        QSignalSpy exits(edit, &TZbDBTimeEdit::OnExit);
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, c.keys);
        EXPECT_EQ(table.state(), TDataSet::State::Edit); // a digit starts editing
        if (c.h < 0)
            prompt->expect(QStringLiteral("Geçersiz saat"));
        leave();
        EXPECT_TRUE(prompt->allAnswered());
        EXPECT_EQ(edit->Text(), c.shown);
        if (c.h < 0) {
            EXPECT_TRUE(edit->hasFocus());
            EXPECT_EQ(exits.count(), 0);
            EXPECT_TRUE(field("GHA_YEDEK_SAATI")->isNull());
            // Resets the prompt before the next case.
            prompt->clear();
        } else {
            EXPECT_EQ(exits.count(), 1);
            EXPECT_DOUBLE_EQ(field("GHA_YEDEK_SAATI")->asDateTime(), timeValue(c.h, c.m));
        }
        // Cancelling and deleting the edit lets the next case bind a new edit to a table in browse
        // state.
        table.cancel();
        delete edit;
    }
}

// Record 1 starts at 22:15. "2430" is refused on leaving, and the text stays as typed. Afterwards
// "2330" is accepted and stored.
TEST_F(DBEditTest, TimeEditOutOfRangeIsRefusedAndNeverStored) {
    table.next(); // 22:15
    TZbDBTimeEdit *edit = place(boundTimeEdit(&table, QStringLiteral("GHA_YEDEK_SAATI")));
    QSignalSpy exits(edit, &TZbDBTimeEdit::OnExit);
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2430"));
    prompt->expect(QStringLiteral("Geçersiz saat"));
    leave();
    EXPECT_TRUE(prompt->allAnswered());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->Text(), QStringLiteral("24:30"));
    EXPECT_EQ(exits.count(), 0);
    // Only what stood for a time reached the field while typing ("2_" is 20:00), never 00:30.
    EXPECT_NE(field("GHA_YEDEK_SAATI")->asDateTime(), timeValue(0, 30));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2330"));
    leave();
    EXPECT_EQ(exits.count(), 1);
    EXPECT_DOUBLE_EQ(field("GHA_YEDEK_SAATI")->asDateTime(), timeValue(23, 30));
}

// Record 1 starts at 22:15. A post made while the edit shows "25" throws TimeEditError and leaves
// the stored 22:15 untouched. After "0745" is typed, a post stores it without leaving the edit,
// and the text is redrawn as "07:45".
TEST_F(DBEditTest, TimeEditOutOfRangeStopsAPostWithoutLeaving) {
    table.next(); // 22:15
    TZbDBTimeEdit *edit = place(boundTimeEdit(&table, QStringLiteral("GHA_YEDEK_SAATI")));
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("25")); // "2_" stood for 20:00 on the way
    EXPECT_EQ(edit->Text(), QStringLiteral("25:  "));
    // Saved from a button that takes no focus, or by its shortcut: refused, nothing stored.
    EXPECT_THROW(table.post(), TimeEditError);
    EXPECT_EQ(table.state(), TDataSet::State::Edit);
    EXPECT_DOUBLE_EQ(table.storedValue(1, 2).toDouble(), timeValue(22, 15));
    EXPECT_EQ(edit->Text(), QStringLiteral("25:  "));
    // A time typed and not yet left is what a post stores.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("0745"));
    table.post();
    EXPECT_DOUBLE_EQ(table.storedValue(1, 2).toDouble(), timeValue(7, 45));
    EXPECT_EQ(edit->Text(), QStringLiteral("07:45"));
}

// Deleting every digit clears the field when leaving, and the post stores an invalid (null) value
// at row 1, column 2.
TEST_F(DBEditTest, TimeEditClearsTheFieldWhenEveryDigitIsDeleted) {
    table.next(); // 22:15
    TZbDBTimeEdit *edit = place(boundTimeEdit(&table, QStringLiteral("GHA_YEDEK_SAATI")));
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete); // Delete starts editing, then deletes
    EXPECT_EQ(table.state(), TDataSet::State::Edit);
    EXPECT_EQ(edit->Text(), QStringLiteral("  :  "));
    leave();
    EXPECT_TRUE(field("GHA_YEDEK_SAATI")->isNull());
    table.post();
    EXPECT_FALSE(table.storedValue(1, 2).isValid());
}

// Record 0's ANI keeps its day 40544 and only the time of day is replaced, so the stored value is
// 40544.0 + 17:45.
TEST_F(DBEditTest, TimeEditKeepsTheDateOfADateTimeField) {
    TZbDBTimeEdit *edit = place(boundTimeEdit(&table, QStringLiteral("ANI")));
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("1745"));
    // Posting without leaving the edit stores what was typed.
    table.post();
    EXPECT_DOUBLE_EQ(table.storedValue(0, 3).toDouble(), 40544.0 + timeValue(17, 45));
}

// Digits, deleting keys, paste and cut start edit mode; letters, the colon, arrows and copy do
// not. The clipboard holds "11:11", so the paste keys have something to insert.
TEST_F(DBEditTest, TimeEditKeysThatStartEditing) {
    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool starts;
    } cases[] = {
        {"digit", Qt::Key_5, Qt::NoModifier, true},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, true},
        {"delete", Qt::Key_Delete, Qt::NoModifier, true},
        {"shift+insert", Qt::Key_Insert, Qt::ShiftModifier, true},
        {"ctrl+v", Qt::Key_V, Qt::ControlModifier, true},
        {"ctrl+x", Qt::Key_X, Qt::ControlModifier, true},
        {"letter", Qt::Key_A, Qt::NoModifier, false},
        {"colon", Qt::Key_Colon, Qt::NoModifier, false},
        {"left", Qt::Key_Left, Qt::NoModifier, false},
        {"ctrl+c", Qt::Key_C, Qt::ControlModifier, false},
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("11:11"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        table.first();
        TZbDBTimeEdit *edit = place(boundTimeEdit(&table, QStringLiteral("GHA_YEDEK_SAATI")));
        edit->setFocus();
        edit->setCursorPosition(0);
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_EQ(table.isEditing(), c.starts);
        table.cancel();
        // A read-only edit starts nothing.
        edit->SetReadOnly(true);
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_FALSE(table.isEditing());
        delete edit;
    }
}

// A read-only field ignores typing and does not start editing. It also keeps the edit read-only
// while the table is in edit state.
TEST_F(DBEditTest, TimeEditOnAReadOnlyFieldRefusesTyping) {
    field("GHA_YEDEK_SAATI")->setReadOnly(true);
    table.next();
    TZbDBTimeEdit *edit = place(boundTimeEdit(&table, QStringLiteral("GHA_YEDEK_SAATI")));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("0800"));
    EXPECT_EQ(edit->Text(), QStringLiteral("22:15"));
    EXPECT_FALSE(table.isEditing());
    table.edit(); // editing by other means still leaves a read-only field alone
    EXPECT_TRUE(edit->isReadOnly());
    table.cancel();
}

TEST_F(DBEditTest, BindingThroughThePublishedNames) {
    TZbDBBtnEdit edit;
    TZbDBTimeEdit timeEdit;
    // Both edit types publish DataSource and DataField, and writing them binds exactly as the
    // setters do.
    for (QObject *o : {static_cast<QObject *>(&edit), static_cast<QObject *>(&timeEdit)}) {
        EXPECT_TRUE(o->setProperty("DataSource", QVariant::fromValue(static_cast<TDataSet *>(&table))));
        EXPECT_EQ(o->property("DataSource").value<TDataSet *>(), &table);
    }
    EXPECT_TRUE(edit.setProperty("DataField", QStringLiteral("KAYNAK_DIZIN")));
    EXPECT_TRUE(timeEdit.setProperty("DataField", QStringLiteral("ANI")));
    EXPECT_EQ(edit.text(), QStringLiteral("/home/a"));
    EXPECT_EQ(timeEdit.Text(), QStringLiteral("10:00"));
    EXPECT_EQ(timeEdit.property("About").toString(), QStringLiteral("s1.03"));
}

// The table is deleted while both edits still exist. Both edits must clear DataSource to null and
// show empty text. Before that, the same time field is shown as "06:30" by the time edit and as
// "06:30:00" by the button edit.
TEST_F(DBEditTest, ADestroyedDataSetLeavesTheEditsEmpty) {
    auto *own = new TMemTable;
    own->addField(QStringLiteral("GHA_YEDEK_SAATI"), FieldType::Time);
    own->open();
    own->append();
    own->fieldByName(QStringLiteral("GHA_YEDEK_SAATI"))->setAsDateTime(timeValue(6, 30));
    own->post();
    TZbDBTimeEdit timeEdit;
    timeEdit.SetDataSource(own);
    timeEdit.SetDataField(QStringLiteral("GHA_YEDEK_SAATI"));
    TZbDBBtnEdit edit;
    edit.SetDataSource(own);
    edit.SetDataField(QStringLiteral("GHA_YEDEK_SAATI"));
    EXPECT_EQ(timeEdit.Text(), QStringLiteral("06:30"));
    EXPECT_EQ(edit.text(), QStringLiteral("06:30:00"));
    delete own;
    EXPECT_EQ(timeEdit.DataSource(), nullptr);
    EXPECT_EQ(edit.DataSource(), nullptr);
    EXPECT_EQ(timeEdit.Text(), QStringLiteral("  :  "));
    EXPECT_EQ(edit.text(), QString());
    EXPECT_TRUE(edit.isReadOnly());
}
