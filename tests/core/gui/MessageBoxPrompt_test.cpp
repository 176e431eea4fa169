#include "LanguageSearch.h"
#include "MessageBoxPrompt.h"
#include "QtPrinters.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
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

namespace {
// The least width of a window whose title bar shows caption whole: the caption in a bold title
// font, centred on the bar, with the room of the window's three buttons on either side of it,
// each button as wide as the bar is high (the title font's height and a little frame).
int leastWidthForTitle(const QString &caption) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(caption) + 2 * 3 * (metrics.height() + 4);
}
} // namespace

// A short message does not make the box narrower than its title, which the title bar would cut
// ("ZEMBRAKO ... ervisi - Bilgi").
TEST(MessageBoxPrompt, TheBoxIsAsWideAsItsTitle) {
    struct Case {
        QString caption;
        QString text;
        QList<int> buttons;
        bool modeless;
    };
    const QString title = QApplication::applicationName();
    const Case cases[] = {
        {title + " - Bilgi", "Tamam.", {IdOk}, false},
        {title + " - Bilgi", "Lütfen yedeklemek istediğiniz kaydı seçiniz.", {IdOk}, false},
        {title + " Soru", "Sil?", {IdYes, IdNo}, false},
        {"Soru", "Kart üzerindeki değişiklikleri kaydetmek ister misiniz?", {IdYes, IdNo, IdCancel}, false},
        {title + " - Bilgi", "Yedekleme bitti.", {IdOk}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString() + " / " + c.text.toStdString());
        int width = 0;
        QString shownTitle;
        const auto measure = [&](QMessageBox *box) {
            width = box->width();
            shownTitle = box->windowTitle();
            if (const QByteArray dir = qgetenv("ZB_SCREENSHOT_DIR"); !dir.isEmpty())
                box->grab().save(QString::fromLocal8Bit(dir) +
                                 QStringLiteral("/MessageBox%1.png").arg(width));
        };
        MessageBoxPrompt prompt;
        PromptRequest r;
        r.caption = c.caption;
        r.text = c.text;
        r.buttons = c.buttons;
        r.defaultButton = c.buttons.first();
        r.icon = PromptIcon::Information;
        r.modeless = c.modeless;
        if (c.modeless) {
            prompt.ask(r);
            QMessageBox *box = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                    box = b;
            ASSERT_NE(box, nullptr);
            measure(box);
            box->close();
        } else {
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                measure(box);
                box->buttons().first()->click();
            });
            prompt.ask(r);
        }
        EXPECT_EQ(shownTitle, c.caption);
        EXPECT_GE(width, leastWidthForTitle(c.caption));
    }
}
