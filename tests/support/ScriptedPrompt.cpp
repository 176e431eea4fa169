/*
 * Answers prompts in script order and records every request first, so shownTexts() also lists
 * balloons and unexpected prompts.
 */
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace zbtest {

int ScriptedPrompt::ask(const zb::PromptRequest &request) {
    m_shown.append(request);
    if (request.balloon || request.modeless)
        return zb::IdOk;
    if (m_script.empty()) {
        ADD_FAILURE() << "unexpected prompt: " << request.text.toStdString();
        return request.defaultButton;
    }
    Expectation e = m_script.front();
    m_script.pop_front();
    // On a text mismatch the failure is reported, but the entry is still used up and its answer
    // given, so later prompts stay in step with the script.
    EXPECT_TRUE(request.text.contains(e.textContains))
        << "prompt \"" << request.text.toStdString() << "\" where \"" << e.textContains.toStdString()
        << "\" was expected";
    return e.answer;
}

QStringList ScriptedPrompt::shownTexts() const {
    QStringList out;
    for (const auto &r : m_shown)
        out << r.text;
    return out;
}

} // namespace zbtest
