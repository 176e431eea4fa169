/*
 * Checks the line-break filter, the bit button and the button edit through their public setters,
 * signals and rendered icons, comparing results pixel for pixel where images are involved. The
 * helpers build solid-colour 16 by 16 pixmaps whose colour depends on an index, so two images from
 * different indices differ. The focus test puts the edit into an active window beside a second
 * line edit, so that moving focus between them produces real focus-in events with a chosen reason.
 * Every test builds its own widgets, so no state passes from one test to the next.
 */
#include "LanguageSearch.h"
#include "ScriptedPrompt.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace zb;

namespace {

// The hue steps by 37 degrees and wraps at 360, so nearby indices get clearly different colours.
// For example, index 26 gives hue 962 % 360 = 242, and the action list's index 126 gives 4662 %
// 360 = 342.
QColor colourOf(int index) {
    return QColor::fromHsv((index * 37) % 360, 200, 200);
}

// The pixmap is the same size that iconImage renders at, so QImage equality compares content and
// no scaling is involved.
QPixmap filled(int index) {
    QPixmap p(16, 16);
    p.fill(colourOf(index));
    return p;
}

// The icon is rendered at the 16 by 16 size of the pixmaps built by filled(), so the result can be
// compared directly with ImageList images and glyphs.
QImage iconImage(const QAbstractButton &button) {
    return button.icon().pixmap(16, 16).toImage();
}

// A window with the edit and a second control, active, so that focus changes are real.
struct FocusWindow {
    QWidget window;
    QLineEdit *other;
    // The layout parents both the edit and the second line edit to the window, so the window
    // deletes them when a FocusWindow goes out of scope.
    explicit FocusWindow(QWidget *edit) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
    }
    // Returns false if the window is not activated in time. Callers assert on the result, because
    // focus tests on an inactive window would not see real focus changes.
    bool active() { return QTest::qWaitForWindowActive(&window); }
};

} // namespace

// The cases cover empty input, a lone CR, a lone LF, the CRLF and LFCR orders, and non-ASCII
// letters, which must pass through unchanged.
TEST(RemoveLineBreaks, DropsEveryCarriageReturnAndLineFeed) {
    struct Case {
        QString in, out;
    } cases[] = {
        {"", ""}, {"abc", "abc"}, {"a\r\nb", "ab"}, {"\r\n", ""}, {"a\rb\nc\n\rd", "abcd"}, {"ğ\nü", "ğü"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RemoveLineBreaks(c.in), c.out) << c.in.toStdString();
}

// Both lists hold 30 images, so indices 3, 5 and 26 exist in each. The two lists use index offsets
// 100 apart, so an image taken from the action's list would show a different colour.
TEST(TsBitBtnZB, KeepsItsOwnImageWhenAnActionIsLinked) {
    ImageList images;
    ImageList actionImages;
    for (int i = 0; i < 30; ++i) {
        images.Add(filled(i));
        actionImages.Add(filled(i + 100));
    }
    TsBitBtnZB button;
    button.SetImages(&images);
    button.SetImageIndex(26);

    QAction action(QStringLiteral("Tamam"));
    action.setProperty("ImageIndex", 3);
    action.setProperty("Images", QVariant::fromValue<QObject *>(&actionImages));
    action.setToolTip(QStringLiteral("Kaydı onayla"));
    // The button's images are set before the action is linked. The test then checks that the
    // action's "ImageIndex" and "Images" properties do not replace them, while its text and
    // tooltip are copied.
    button.SetAction(&action);

    EXPECT_EQ(button.ImageIndex(), 26);
    EXPECT_EQ(button.Images(), &images);
    EXPECT_EQ(button.text(), QStringLiteral("Tamam")); // the rest of the action is taken over
    EXPECT_EQ(button.toolTip(), QStringLiteral("Kaydı onayla"));
    EXPECT_EQ(iconImage(button), images.Image(26).toImage());

    // A later change of the action is taken over the same way.
    action.setProperty("ImageIndex", 5);
    action.setText(QStringLiteral("Güncelle"));
    action.setEnabled(false);
    // After the action changes, the index stays at 26 while the text and the enabled state follow
    // the action.
    EXPECT_EQ(button.ImageIndex(), 26);
    EXPECT_EQ(button.text(), QStringLiteral("Güncelle"));
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(iconImage(button), images.Image(26).toImage());
}

// The action lives on the heap so that it can be deleted while the button still exists. Action()
// must then return null, and a second click must not reach the deleted object.
TEST(TsBitBtnZB, ClickTriggersTheLinkedActionUntilItIsGone) {
    TsBitBtnZB button;
    auto *action = new QAction(QStringLiteral("Kapat"));
    QSignalSpy triggered(action, &QAction::triggered);
    button.SetAction(action);
    button.click();
    EXPECT_EQ(triggered.count(), 1);
    delete action;
    EXPECT_EQ(button.Action(), nullptr);
    button.click(); // no dangling action
}

// The glyph is the fallback image. The list's image is used only while the index points inside the
// list, and index 4 on a one-image list falls back to the glyph.
TEST(TsBitBtnZB, ShowsItsGlyphWithoutAnImageList) {
    TsBitBtnZB button;
    EXPECT_TRUE(button.icon().isNull());
    button.SetGlyph(filled(7));
    EXPECT_EQ(iconImage(button), filled(7).toImage());
    ImageList images;
    images.Add(filled(1));
    button.SetImages(&images);
    button.SetImageIndex(0);
    EXPECT_EQ(iconImage(button), filled(1).toImage()); // the list's image wins while it has one
    button.SetImageIndex(4);
    EXPECT_EQ(iconImage(button), filled(7).toImage());
}

// The "About" value is fixed: writing it through the property system leaves the reported value
// unchanged.
TEST(TZbBtnEdit, TextNeverHoldsALineBreak) {
    TZbBtnEdit edit;
    EXPECT_EQ(edit.About(), QStringLiteral("s1.04"));
    edit.setText(QStringLiteral("a\r\nb"));
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));
    edit.setProperty("About", QStringLiteral("x"));
    EXPECT_EQ(edit.property("About").toString(), QStringLiteral("s1.04"));
}

// The caret is placed in the middle of the text, so neither Return nor Enter may split or alter
// the text at that position.
TEST(TZbBtnEdit, EnterLeavesTheTextUnchanged) {
    TZbBtnEdit edit;
    edit.setText(QStringLiteral("/home/yedek"));
    edit.setCursorPosition(5);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Enter);
    EXPECT_EQ(edit.text(), QStringLiteral("/home/yedek"));
}

// The case table is traced as follows. A caret at 2 in "abc" with "x\r\ny" on the clipboard gives
// "abxyc", with the caret after the two inserted characters at 4. A selection replaced by an empty
// clipboard is deleted, giving "ac" with the caret at 1. In a read-only edit nothing changes.
// "\n\n" pasted into an empty edit leaves it empty.
TEST(TZbBtnEdit, PasteDropsLineBreaks) {
    struct Case {
        QString text;
        QString clipboard;
        int selStart, selLength;
        bool readOnly;
        QString expected;
        int caret; // -1: not checked
    } cases[] = {
        {"abc", "x\r\ny", 2, 0, false, "abxyc", 4}, {"abc", "x\r\ny", 1, 1, false, "axyc", 3},
        {"abc", "x\r\ny", 0, 3, false, "xy", 2},    {"abc", "", 1, 1, false, "ac", 1},
        {"abc", "x\r\ny", 2, 0, true, "abc", -1},   {"", "\n\n", 0, 0, false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Each case runs twice, once with Ctrl+V and once with the context menu's Paste entry, and
        // both paths must give the same result.
        for (bool throughMenu : {false, true}) {
            TZbBtnEdit edit;
            edit.setText(c.text);
            edit.setReadOnly(c.readOnly);
            edit.setSelection(c.selStart, c.selLength);
            // With a zero-length selection the caret is placed explicitly, so the insertion point
            // is selStart.
            if (c.selLength == 0)
                edit.setCursorPosition(c.selStart);
            QGuiApplication::clipboard()->setText(c.clipboard);
            // textEdited reports user edits only. It is expected exactly once when the text
            // changes, and not at all when it stays the same, as when "\n\n" is pasted into "".
            QSignalSpy edited(&edit, &QLineEdit::textEdited);
            if (throughMenu) {
                std::unique_ptr<QMenu> menu(edit.createEditContextMenu());
                QAction *paste = nullptr;
                // The entry is found by its label before the tab (the shortcut part) and compared
                // with the translated "&Paste" of QLineEdit.
                for (QAction *a : menu->actions())
                    if (a->text().section(u'\t', 0, 0) == QLineEdit::tr("&Paste"))
                        paste = a;
                // The menu offers pasting only what there is into an edit that takes it.
                const bool offered = !c.readOnly && !c.clipboard.isEmpty();
                EXPECT_EQ(paste && paste->isEnabled(), offered);
                // When pasting is not offered, the menu pass only checks the disabled entry. The
                // text for those cases is checked by the keyboard pass.
                if (!offered)
                    continue;
                paste->trigger();
            } else {
                QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_EQ(edit.text(), c.expected);
            if (c.caret >= 0) {
                EXPECT_EQ(edit.cursorPosition(), c.caret);
            }
            EXPECT_EQ(edited.count(), c.text == c.expected ? 0 : 1);
        }
    }
}

// The resize gives the edit a real geometry, so the button gets a laid-out width.
TEST(TZbBtnEdit, ButtonWidthAndClick) {
    TZbBtnEdit edit;
    edit.resize(200, 22);
    EXPECT_EQ(edit.ButtonWidth(), edit.Button()->width());
    EXPECT_GT(edit.ButtonWidth(), 0);
    // The right text margin equals the button width, which keeps typed text out of the area under
    // the button.
    EXPECT_EQ(edit.textMargins().right(), edit.ButtonWidth());
    EXPECT_EQ(edit.Button()->cursor().shape(), Qt::PointingHandCursor);

    QSignalSpy clicked(&edit, &TZbBtnEdit::OnButtonClick);
    QTest::mouseClick(edit.Button(), Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    // Hiding the button sets both the reported width and the right margin to zero.
    edit.SetShowButton(false);
    EXPECT_EQ(edit.ButtonWidth(), 0);
    EXPECT_EQ(edit.textMargins().right(), 0);
}

// With auto-select on, entry selects all text unless the focus came from the mouse. With
// auto-select off, entry never selects all text.
TEST(TZbBtnEdit, EntrySelectsAllUnlessByMouse) {
    struct Case {
        bool autoSelect;
        Qt::FocusReason reason;
        bool selected;
    } cases[] = {
        {true, Qt::TabFocusReason, true},     {true, Qt::OtherFocusReason, true},
        {true, Qt::MouseFocusReason, false},  {false, Qt::TabFocusReason, false},
        {false, Qt::OtherFocusReason, false},
    };
    for (const Case &c : cases) {
        auto *edit = new TZbBtnEdit;
        // A new window is built for each case, and it deletes its edit at the end of the
        // iteration.
        FocusWindow w(edit);
        ASSERT_TRUE(w.active());
        edit->setText(QStringLiteral("C:/ZEMBRAKO"));
        edit->SetAutoSelect(c.autoSelect);
        // Focus is moved to the other control first, so the following setFocus is a real focus-in
        // that carries the case's reason.
        w.other->setFocus();
        edit->setFocus(c.reason);
        ASSERT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->hasSelectedText() && edit->selectedText() == edit->text(), c.selected)
            << "reason " << int(c.reason) << " autoSelect " << c.autoSelect;
    }
}
