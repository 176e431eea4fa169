#include "LanguageSearch.h"
#include "MessageBoxPrompt.h"
#include "QtPrinters.h"
#include "ZbGenel.h"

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

namespace {
// The texts of the buttons of the next message box, which is closed with its first button.
QStringList buttonTextsOfNextBox(Prompt &prompt, const QList<int> &buttons) {
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        box->buttons().first()->click();
    });
    PromptRequest r;
    r.text = "Metin";
    r.buttons = buttons;
    prompt.ask(r);
    texts.sort();
    return texts;
}
} // namespace

// The buttons' names go through the translation the prompt is handed; a translation that drops
// the accelerator mark gets it back in front.
TEST(MessageBoxPrompt, ButtonsGoThroughTheHandedTranslation) {
    QStringList asked;
    MessageBoxPrompt prompt([&asked](const QString &text) {
        asked << text;
        if (text == u"&Evet")
            return QStringLiteral("Yes");
        if (text == u"&Hayır")
            return QStringLiteral("&No");
        if (text == u"İptal")
            return QStringLiteral("Cancel");
        return text;
    });
    EXPECT_EQ(buttonTextsOfNextBox(prompt, {IdYes, IdNo, IdCancel}), (QStringList{"&No", "&Yes", "Cancel"}));
    EXPECT_TRUE(asked.contains("&Evet") && asked.contains("&Hayır") && asked.contains("İptal"))
        << asked.join(",").toStdString();
}

// The general component's own prompt names its buttons in the component's language, whether or
// not the component is the program's one.
TEST(MessageBoxPrompt, TheComponentsPromptSpeaksItsLanguage) {
    ASSERT_EQ(::GenelCmp, nullptr);
    TZbGenelCmp cmp;
    TBaseSearch search;
    search.setCaseSensitive(false);
    search.SetData(QStringLiteral("Evet=Yes\r\nHayır=No\r\nTamam=OK\r\n"));
    cmp.setFileSearch(&search);
    EXPECT_EQ(buttonTextsOfNextBox(cmp.prompt(), {IdYes, IdNo}), (QStringList{"&No", "&Yes"}));
    EXPECT_EQ(buttonTextsOfNextBox(cmp.prompt(), {IdOk}), (QStringList{"OK"}));
    // Without a handed translation the names are shown as they are.
    MessageBoxPrompt plain;
    EXPECT_EQ(buttonTextsOfNextBox(plain, {IdYes, IdNo}), (QStringList{"&Evet", "&Hayır"}));
}
