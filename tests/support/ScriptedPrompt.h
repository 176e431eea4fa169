#pragma once

#include "Prompt.h"
#include "QtPrinters.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace zbtest {

// A prompt that answers from a script instead of a person. Each expected prompt names a piece of
// its text (for a text prompt: of its label) and the answer to give, in the order they come; a prompt that
// was not expected fails the running test and is answered with its default button, so no test can hang on a
// dialog. Balloons and modeless reports are recorded and need no script entry.
class ScriptedPrompt : public zb::Prompt {
public:
    struct Expectation {
        QString textContains;
        int answer;
        bool textPrompt = false;
        std::optional<QString> textAnswer; // nullopt: the user cancels the text prompt
    };

    void expect(const QString &textContains, int answer = zb::IdOk) {
        m_script.push_back({textContains, answer, false, std::nullopt});
    }
    // A text prompt whose label holds labelContains, answered with answer (nullopt: cancelled).
    void expectText(const QString &labelContains, std::optional<QString> answer) {
        m_script.push_back({labelContains, zb::IdOk, true, std::move(answer)});
    }
    int ask(const zb::PromptRequest &request) override;
    std::optional<QString> askText(const zb::TextPromptRequest &request) override;
    const QList<zb::TextPromptRequest> &shownTextPrompts() const { return m_shownText; }

    const QList<zb::PromptRequest> &shown() const { return m_shown; }
    QStringList shownTexts() const;
    bool allAnswered() const { return m_script.empty(); }
    void clear() {
        m_script.clear();
        m_shown.clear();
        m_shownText.clear();
    }

private:
    std::deque<Expectation> m_script;
    QList<zb::PromptRequest> m_shown;
    QList<zb::TextPromptRequest> m_shownText;
};

} // namespace zbtest
