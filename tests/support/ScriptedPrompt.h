#pragma once

#include "Prompt.h"
#include "QtPrinters.h"

#include <QList>
#include <QString>

#include <deque>

namespace zbtest {

// A prompt that answers from a script instead of a person. Each expected prompt names a piece of
// its text and the answer to give; a prompt that was not expected fails the running test and is
// answered with its default button, so no test can hang on a dialog. Balloons and modeless
// reports are recorded and need no script entry.
class ScriptedPrompt : public zb::Prompt {
public:
    struct Expectation {
        QString textContains;
        int answer;
    };

    void expect(const QString &textContains, int answer = zb::IdOk) {
        m_script.push_back({textContains, answer});
    }
    int ask(const zb::PromptRequest &request) override;

    const QList<zb::PromptRequest> &shown() const { return m_shown; }
    QStringList shownTexts() const;
    bool allAnswered() const { return m_script.empty(); }
    void clear() {
        m_script.clear();
        m_shown.clear();
    }

private:
    std::deque<Expectation> m_script;
    QList<zb::PromptRequest> m_shown;
};

} // namespace zbtest
