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
    EXPECT_FALSE(e.textPrompt) << "a message \"" << request.text.toStdString()
                               << "\" where the text prompt \"" << e.textContains.toStdString()
                               << "\" was expected";
    EXPECT_TRUE(request.text.contains(e.textContains))
        << "prompt \"" << request.text.toStdString() << "\" where \"" << e.textContains.toStdString()
        << "\" was expected";
    return e.answer;
}

std::optional<QString> ScriptedPrompt::askText(const zb::TextPromptRequest &request) {
    m_shownText.append(request);
    if (m_script.empty()) {
        ADD_FAILURE() << "unexpected text prompt: " << request.label.toStdString();
        return std::nullopt;
    }
    Expectation e = m_script.front();
    m_script.pop_front();
    EXPECT_TRUE(e.textPrompt) << "a text prompt \"" << request.label.toStdString()
                              << "\" where the message \"" << e.textContains.toStdString()
                              << "\" was expected";
    EXPECT_TRUE(request.label.contains(e.textContains))
        << "text prompt \"" << request.label.toStdString() << "\" where \"" << e.textContains.toStdString()
        << "\" was expected";
    if (!e.textPrompt)
        return std::nullopt;
    return e.textAnswer;
}

QStringList ScriptedPrompt::shownTexts() const {
    QStringList out;
    for (const auto &r : m_shown)
        out << r.text;
    return out;
}

} // namespace zbtest
