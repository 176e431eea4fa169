/*
 * Exercises TZbGenelCmp through its public calls: text translation through an attached lookup, the
 * line-break and accelerator helpers, message and question boxes, dataset checks on form close,
 * folders under the program folder, the boolean and token helpers, parent search and focus, posted
 * callback events, and guard. Message tests use Fixture, which gives the component a
 * ScriptedPrompt. Each expect() queues a text (and the answer to give), and shown() keeps every
 * request so its caption, buttons, default and icon can be checked afterwards. allAnswered()
 * confirms that every queued expectation was used.
 */
#include "LanguageSearch.h"
#include "ScriptedPrompt.h"
#include "SilentAbort.h"
#include "TempProgramDir.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zb;

namespace {
struct Fixture {
    TZbGenelCmp cmp;
    zbtest::ScriptedPrompt *prompt;
    Fixture() {
        auto p = std::make_unique<zbtest::ScriptedPrompt>();
        // The raw pointer is taken before the move, since p is empty afterwards; cmp owns the
        // prompt from here on.
        prompt = p.get();
        cmp.setPrompt(std::move(p));
    }
};
} // namespace

TEST(ZbGenel, TranslationWithoutALanguageFile) {
    TZbGenelCmp cmp;
    EXPECT_EQ(cmp._(""), QString());
    EXPECT_EQ(cmp._("a^Mb&c"), QStringLiteral("a\r\nb&c")); // no lookup: only ^M decoded, & kept
    // With no lookup attached, a bare \n passes through unchanged. Once a lookup is set, the same
    // input comes back as \r\n (see the "Satır\nİki" case).
    EXPECT_EQ(cmp._("a\nb"), QStringLiteral("a\nb"));
}

TEST(ZbGenel, TranslationThroughTheLookup) {
    TZbGenelCmp cmp;
    TBaseSearch search;
    search.setCaseSensitive(false);
    // Entries are key=value lines separated by \r\n, and line breaks inside keys and values are
    // written as ^M.
    search.SetData(QStringLiteral("Kaydet=Save\r\nSatır^Mİki=Line^MTwo\r\nA=B=C\r\n"));
    cmp.setFileSearch(&search);
    struct Case {
        QString in, out;
    } cases[] = {
        {"", ""},
        {"&Kaydet", "Save"}, // the & is dropped from the key
        {"Kaydet", "Save"},
        {"Satır\r\nİki", "Line\r\nTwo"}, // line breaks travel as ^M
        {"Satır\nİki", "Line\r\nTwo"},
        {"Yok\nBurada", "Yok\r\nBurada"}, // no entry: the key comes back decoded
        {"&Vazgeç", "Vazgeç"},
        {"A=B", "C"}, // "=" is not escaped for run-time texts
    };
    // Trace for "Satır\nİki": it is encoded to the key "Satır^Mİki", which maps to "Line^MTwo",
    // and decoding gives "Line\r\nTwo". For "&Kaydet", the & is removed first, so "Kaydet" is
    // found and gives "Save".
    for (const Case &c : cases)
        EXPECT_EQ(cmp._(c.in), c.out) << c.in.toStdString();
}

TEST(ZbGenel, LineBreakCodec) {
    // Each of \r\n, \r and \n becomes a single marker, and & is dropped in the same pass.
    EXPECT_EQ(TZbGenelCmp::EncodeLineBreak("a\r\nb\rc\nd&e", "^M"), QStringLiteral("a^Mb^Mc^Mde"));
    EXPECT_EQ(TZbGenelCmp::DecodeLineBreak("a^Mb", "^M"), QStringLiteral("a\r\nb"));
    // Every & goes, both characters of "&&" included, so the two spaces around it remain.
    EXPECT_EQ(TZbGenelCmp::AccellTemizle("&Dosya && Aç"), QStringLiteral("Dosya  Aç"));
}

TEST(ZbGenel, MessagesCarryTheTitleAndAbortSilently) {
    Fixture f;
    f.prompt->expect("bilgi metni");
    f.cmp.MesajBilgi("bilgi metni");
    EXPECT_EQ(f.prompt->shown().last().caption, TZbGenelCmp::applicationTitle() + " - Bilgi");

    // A false flag shows nothing and returns normally.
    EXPECT_NO_THROW(f.cmp.MesajBilgiExit(false, "x"));
    f.prompt->expect("durdu");
    EXPECT_THROW(f.cmp.MesajBilgiExit(true, "durdu"), SilentAbort);

    TMemTable ds;
    ds.addField("A", FieldType::Integer);
    ds.open();
    // The dataset has its controls disabled, so the next check can show that the aborting call
    // re-enables them even though it shows no message.
    ds.disableControls();
    const int before = int(f.prompt->shown().size());
    EXPECT_THROW(f.cmp.MesajBilgiExitDs(&ds, true, ""), SilentAbort); // aborts without a message
    EXPECT_EQ(f.prompt->shown().size(), before);
    EXPECT_FALSE(ds.controlsDisabled());

    // The F variant reports instead of throwing: true when nothing was shown, false after the
    // message.
    EXPECT_TRUE(f.cmp.MesajBilgiExitF(false, "x"));
    f.prompt->expect("hata");
    EXPECT_FALSE(f.cmp.MesajBilgiExitF(true, "hata"));
    EXPECT_TRUE(f.prompt->allAnswered());
}

TEST(ZbGenel, BalloonOnlyWhenAskedAndSet) {
    Fixture f;
    QLineEdit edit;
    QObject balloon;
    f.prompt->expect("kutu");
    f.cmp.MesajBilgi("kutu", 0, &edit); // no balloon component: a box
    f.cmp.setBalloonHint(&balloon);
    // Once a balloon component is set, a type 0 message with a control is sent as a balloon
    // lasting 5000 ms.
    f.cmp.MesajBilgi("balon", 0, &edit);
    EXPECT_TRUE(f.prompt->shown().last().balloon);
    EXPECT_EQ(f.prompt->shown().last().balloonMs, 5000);
    f.prompt->expect("yine kutu");
    f.cmp.MesajBilgi("yine kutu", 1, &edit); // type 1 always a box
    EXPECT_FALSE(f.prompt->shown().last().balloon);
}

TEST(ZbGenel, QuestionsAndTheirDefaults) {
    Fixture f;
    f.prompt->expect("silmek istediğinizden", IdYes);
    EXPECT_EQ(f.cmp.MesajGosterONAY(mtKayitSil), IdYes);
    const PromptRequest del = f.prompt->shown().last();
    EXPECT_EQ(del.buttons, (QList<int>{IdYes, IdNo}));
    // Deleting a record defaults to No.
    EXPECT_EQ(del.defaultButton, IdNo);
    EXPECT_EQ(del.caption, QStringLiteral("Soru"));

    f.prompt->expect("değişiklikleri kaydetmek", IdCancel);
    EXPECT_EQ(f.cmp.MesajGosterONAY(mtFormClose), IdCancel);
    EXPECT_EQ(f.prompt->shown().last().buttons, (QList<int>{IdYes, IdNo, IdCancel}));
    // Closing with changes offers Cancel as well, and defaults to Yes.
    EXPECT_EQ(f.prompt->shown().last().defaultButton, IdYes);

    f.prompt->expect("Devam?", IdNo);
    // MbDefButton2 selects the second button (No), and MbIconWarning maps to PromptIcon::Warning.
    // The caption is the title plus " Soru", with no dash, unlike the " - Bilgi" caption.
    EXPECT_EQ(f.cmp.MesajYESNO("Devam?", MbDefButton2, MbIconWarning), IdNo);
    EXPECT_EQ(f.prompt->shown().last().caption, TZbGenelCmp::applicationTitle() + " Soru");
    EXPECT_EQ(f.prompt->shown().last().defaultButton, IdNo);
    EXPECT_EQ(f.prompt->shown().last().icon, PromptIcon::Warning);
}

TEST(ZbGenel, FormCloseCheckAnswers) {
    Fixture f;
    TMemTable ds;
    ds.addField("A", FieldType::Integer);
    ds.open();
    EXPECT_TRUE(f.cmp.FormClose_DsKontrol(&ds)); // browse: no question

    struct Case {
        int answer;
        bool result;
        int records;
    } cases[] = {{IdNo, true, 0}, {IdCancel, false, 0}, {IdYes, true, 1}};
    for (const Case &c : cases) {
        ds.emptyTable();
        ds.append();
        ds.field(0)->setAsInteger(5);
        // DsKontrol is true only for the state the dataset is actually in, here insert.
        EXPECT_TRUE(f.cmp.DsKontrol(&ds, dksInsert));
        EXPECT_FALSE(f.cmp.DsKontrol(&ds, dksEdit));
        f.prompt->expect("değişiklikleri", c.answer);
        EXPECT_EQ(f.cmp.FormClose_DsKontrol(&ds), c.result);
        EXPECT_EQ(f.cmp.Cevap(), c.answer);
        // Cancel leaves the dataset in insert, so it is cancelled here to give the next case a
        // clean start.
        if (c.answer == IdCancel)
            ds.cancel();
        EXPECT_EQ(ds.recordCount(), c.records);
    }
    // A failing post under a Yes answer propagates out of FormClose_DsKontrol rather than closing.
    ds.beforePost = [](TDataSet &) { throw DataSetError("olmaz"); };
    ds.append();
    f.prompt->expect("değişiklikleri", IdYes);
    EXPECT_THROW(f.cmp.FormClose_DsKontrol(&ds), DataSetError); // the form stays open
}

TEST(ZbGenel, FoldersUnderTheProgramFolder) {
    zbtest::TempProgramDir dir;
    TZbGenelCmp cmp;
    const QString p = dir.path();
    EXPECT_EQ(cmp.ProgramDizini(), p);
    EXPECT_EQ(cmp.IniDizini(), p + "Settings/Ini/");
    EXPECT_TRUE(QDir(p + "Settings/Ini").exists());
    EXPECT_EQ(cmp.GridDizini(), p + "Settings/Ini/Grid/");
    EXPECT_EQ(cmp.TempDizini(), p + "TEMP/");
    EXPECT_EQ(cmp.RaporDizini(), p + "Reports/");
    EXPECT_FALSE(QDir(p + "Reports").exists());
    // A login name adds a per-user subfolder under both Ini and TEMP.
    cmp.LoginUserName = "ali";
    EXPECT_EQ(cmp.IniDizini(), p + "Settings/Ini/ali/");
    EXPECT_EQ(cmp.TempDizini(), p + "TEMP/ali/");
    // A user name cannot walk out of the program folder.
    for (const char *bad : {"../..", "..", "a/../../b", "/etc"}) {
        cmp.LoginUserName = QString::fromLatin1(bad);
        // cleanPath resolves ".." first, so the prefix check sees where the path really points.
        EXPECT_TRUE(QDir::cleanPath(cmp.IniDizini()).startsWith(p + "Settings/Ini/")) << bad;
        EXPECT_TRUE(QDir::cleanPath(cmp.TempDizini()).startsWith(p + "TEMP/")) << bad;
    }
    QDir up(p);
    up.cdUp();
    // Utils is a sibling of the program folder, under its parent.
    EXPECT_EQ(cmp.UtilsDizini(), up.absolutePath() + "/Utils/");
}

TEST(ZbGenel, BooleanAndTokenRoutines) {
    EXPECT_EQ(TZbGenelCmp::BooleanToStr(true, "E", "H"), QStringLiteral("E"));
    EXPECT_EQ(TZbGenelCmp::BooleanToStr(false, "E", "H"), QStringLiteral("H"));
    EXPECT_TRUE(TZbGenelCmp::StrToBoolean("1", "1", "0", false));
    EXPECT_FALSE(TZbGenelCmp::StrToBoolean("0", "1", "0", true));
    EXPECT_FALSE(TZbGenelCmp::StrToBoolean("x", "1", "0", false));
    // The true text is compared first, and exactly by case. A text matching neither gives the
    // default: "x" with default false gives false.
    EXPECT_TRUE(TZbGenelCmp::StrToBoolean("True", "True", "True", false));   // true text tested first
    EXPECT_FALSE(TZbGenelCmp::StrToBoolean("true", "True", "False", false)); // exact case
    QString s = "a;b;c";
    // CutToken returns the text before the first separator and leaves what follows it. With no
    // separator, it returns everything and empties the source.
    EXPECT_EQ(TZbGenelCmp::CutToken(s, u';'), QStringLiteral("a"));
    EXPECT_EQ(s, QStringLiteral("b;c"));
    QString last = "tek";
    EXPECT_EQ(TZbGenelCmp::CutToken(last, u';'), QStringLiteral("tek"));
    EXPECT_TRUE(last.isEmpty());
}

TEST(ZbGenel, ParentSearchAndFocus) {
    TZbGenelCmp cmp;
    QWidget form;
    auto *tabs = new QTabWidget(&form);
    auto *page1 = new QWidget;
    auto *page2 = new QWidget;
    tabs->addTab(page1, "1");
    tabs->addTab(page2, "2");
    auto *box = new QGroupBox(page2);
    auto *edit = new QLineEdit(box);
    (new QVBoxLayout(&form))->addWidget(tabs);
    // The search walks up the parents: the group box is the nearest match, and the tab widget is
    // reached through page2.
    EXPECT_EQ(cmp.ComponentParentBulClass(edit, &QGroupBox::staticMetaObject), box);
    EXPECT_EQ(cmp.ComponentParentBulClass(edit, &QTabWidget::staticMetaObject), tabs);
    // A form with no parent gives nullptr, even for the base QWidget class.
    EXPECT_EQ(cmp.ComponentParentBulClass(&form, &QWidget::staticMetaObject), nullptr); // a form itself
    QLineEdit loose;
    EXPECT_EQ(cmp.ComponentParentBulClass(&loose, &QGroupBox::staticMetaObject), nullptr);
    // The starting widget itself is never a match.
    EXPECT_EQ(cmp.ComponentParentBulClass(edit, &QLineEdit::staticMetaObject), nullptr);

    form.show();
    tabs->setCurrentIndex(0);
    // Focusing an edit on a hidden page switches the tab widget to that page.
    cmp.SetFocus(edit);
    EXPECT_EQ(tabs->currentWidget(), page2); // the enclosing page is shown
    cmp.SetFocus(nullptr);
}

namespace {
// Slots the posted events call by name, counting calls and keeping the argument passed.
class CallbackTarget : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    QObject *sender = nullptr;
    int customized = 0;
public slots:
    void notify(QObject *s) {
        ++calls;
        sender = s;
    }
    void Customize() { ++customized; }
};
} // namespace

TEST(ZbGenel, HiddenReceiverRunsOnlyLiveTargets) {
    TZbGenelCmp cmp;
    CallbackTarget target;
    QCoreApplication::postEvent(cmp.Handle(), new RunCallbackEvent(&target, "notify"));
    QCoreApplication::postEvent(cmp.Handle(), new CustomizeSkinEvent(&target));
    QCoreApplication::sendPostedEvents(&cmp);
    EXPECT_EQ(target.calls, 1);
    // The named slot receives the component as its argument.
    EXPECT_EQ(target.sender, &cmp);
    EXPECT_EQ(target.customized, 1);

    auto *gone = new CallbackTarget;
    QCoreApplication::postEvent(cmp.Handle(), new RunCallbackEvent(gone, "notify"));
    delete gone; // the event must not reach a dead object
    // A null target is posted as well; target's count staying at 1 shows that neither event ran
    // anything on it.
    QCoreApplication::postEvent(cmp.Handle(), new RunCallbackEvent(nullptr, "notify"));
    QCoreApplication::sendPostedEvents(&cmp);
    EXPECT_EQ(target.calls, 1);
}

TEST(ZbGenel, GuardShowsOtherErrorsOnly) {
    Fixture f;
    // SilentAbort gives false with no message. Any other exception shows its text and gives false,
    // and a normal return gives true.
    EXPECT_FALSE(f.cmp.guard([] { throw SilentAbort(); }));
    f.prompt->expect("patladı");
    EXPECT_FALSE(f.cmp.guard([] { throw std::runtime_error("patladı"); }));
    EXPECT_TRUE(f.cmp.guard([] {}));
    EXPECT_TRUE(f.prompt->allAnswered());
}

#include "ZbGenel_test.moc"
