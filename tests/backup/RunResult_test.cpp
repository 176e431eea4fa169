// The one result every run ends with: its outcome, and the texts made of it once, where the log
// line and the popup text are made, in the program's language.
#include "EngineTexts.h"
#include "RunResult.h"
#include "SystemErrorText.h"

#include <gtest/gtest.h>

#include <QString>

#include <cerrno>

using namespace zb;
using namespace zb::backup;

namespace {

// A translation that marks every text it translates.
QString marked(const QString &text) {
    return u'<' + text + u'>';
}

} // namespace

// A reason reads its fixed text and then its detail, with a blank between them unless the text
// ends with one; the statements of the system in the detail, worded where no translation could be
// used, are translated now. The log line's status is "Başarılı", or "Başarısız." followed directly
// by the reason.
TEST(RunResult, TheReasonAndTheLogLineReadInTheProgramsLanguage) {
    const QString missing = QStringLiteral("/yedek/a.txt: ") + systemMessage(ENOENT);
    const struct {
        const char *what;
        RunReason reason;
        QString text; // RunReason::translatedText
    } cases[] = {
        {"nothing", {}, QString()},
        {"a text alone", {status::kKaynakYok, {}}, marked(status::kKaynakYok)},
        {"a detail alone", {{}, QStringLiteral("Login failed")}, QStringLiteral("Login failed")},
        {"text and detail",
         {status::kIkinciHedef, QStringLiteral("/b: x")},
         marked(status::kIkinciHedef) + QStringLiteral(" /b: x")},
        {"a text that ends with a blank",
         {QStringLiteral("Sunucu: "), QStringLiteral("x")},
         marked(QStringLiteral("Sunucu: ")) + u'x'},
        {"a system statement in the detail",
         {status::kDosyaKopyalanamadi, missing},
         marked(status::kDosyaKopyalanamadi) + u' ' + translateSystemStatements(missing, marked)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.reason.isEmpty(), c.text.isEmpty());
        EXPECT_EQ(c.reason.translatedText(marked), c.text);
        const RunLogEntry failed{QStringLiteral("/kaynak"), QStringLiteral("/hedef"), false, c.reason.text,
                                 c.reason.detail};
        EXPECT_EQ(failed.why().translatedText(marked), c.text);
        EXPECT_EQ(failed.statusText(marked), marked(status::kBasarisiz) + c.text);
        EXPECT_EQ(failed.statusText(), status::kBasarisiz + c.reason.translatedText());
    }
    // The system's statement is translated, its own text kept.
    EXPECT_NE(translateSystemStatements(missing, marked), missing);
    EXPECT_TRUE(translateSystemStatements(missing, marked)
                    .contains(QStringLiteral("<Dosya ya da klasör bulunamadı>")));

    const RunLogEntry done{QStringLiteral("/kaynak"), QStringLiteral("/hedef"), true, {}, {}};
    EXPECT_EQ(done.statusText(), status::kBasarili);
    EXPECT_EQ(done.statusText(marked), marked(status::kBasarili));
}

// The popup says the status and, on a line of its own, why; nothing when the result has nothing to
// say. A backup that was made is stamped, a whole one also cleaned up.
TEST(RunResult, ThePopupTextAndTheOutcome) {
    const struct {
        const char *what;
        QString status;
        RunReason reason;
        QString popup;
    } cases[] = {
        {"nothing to say", {}, {status::kKaynakYok, {}}, QString()},
        {"whole", status::kBasarili, {}, marked(status::kBasarili)},
        {"failed",
         status::kBasarisiz,
         {status::kKaynakYok, {}},
         marked(status::kBasarisiz) + u'\n' + marked(status::kKaynakYok)},
        {"a reason of blanks alone",
         status::kBasarisiz,
         {{}, QStringLiteral("  ")},
         marked(status::kBasarisiz)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result;
        result.status = c.status;
        result.reason = c.reason;
        EXPECT_EQ(result.popupText(marked), c.popup);
    }

    const struct {
        bool made;
        bool whole;
        RunOutcome outcome;
    } outcomes[] = {
        {false, false, RunOutcome::Nothing},
        {true, false, RunOutcome::Partial},
        {true, true, RunOutcome::Whole},
    };
    for (const auto &o : outcomes) {
        RunResult result;
        result.outcome = runOutcome(o.made, o.whole);
        EXPECT_EQ(result.outcome, o.outcome);
        EXPECT_EQ(result.made(), o.made);
        EXPECT_EQ(result.whole(), o.whole);
    }
}
