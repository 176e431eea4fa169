#include "MessageBoxPrompt.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace zb;

// The real prompt: a message box with Turkish buttons that returns the pressed button's code.
TEST(MessageBoxPrompt, ShowsTurkishButtonsAndReturnsThePressedOne) {
    struct Case {
        QList<int> buttons;
        int defaultButton;
        QString press;
        int expected;
    } cases[] = {
        {{IdYes, IdNo}, IdNo, "&Hayır", IdNo},
        {{IdYes, IdNo, IdCancel}, IdYes, "&Evet", IdYes},
        {{IdYes, IdNo, IdCancel}, IdYes, "İptal", IdCancel},
        {{IdOk}, IdOk, "Tamam", IdOk},
    };
    for (const Case &c : cases) {
        QStringList texts;
        QString defaultText;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton *b : box->buttons())
                texts << b->text();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == c.press)
                    b->click();
        });
        MessageBoxPrompt prompt;
        PromptRequest r;
        r.caption = "Başlık";
        r.text = "Metin";
        r.buttons = c.buttons;
        r.defaultButton = c.defaultButton;
        EXPECT_EQ(prompt.ask(r), c.expected) << c.press;
        EXPECT_TRUE(texts.contains(c.press)) << texts.join(",");
        EXPECT_FALSE(texts.contains("&Yes") || texts.contains("&No") || texts.contains("OK"));
        EXPECT_FALSE(defaultText.isEmpty());
    }
}

// Texts come from outside (job names, paths, server messages): they are shown as they are, never
// read as markup.
TEST(MessageBoxPrompt, ShowsTextAsPlainText) {
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        box->buttons().first()->click();
    });
    MessageBoxPrompt prompt;
    PromptRequest r;
    r.text = "<b>Yedek</b>";
    prompt.ask(r);
    EXPECT_EQ(format, Qt::PlainText);
}
