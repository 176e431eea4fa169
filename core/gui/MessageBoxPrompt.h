#pragma once

#include "Prompt.h"

#include <QString>

#include <functional>

namespace zb {

// The real prompt: a modal message box owned by the active window; a balloon is a tooltip at its
// control. The buttons' Turkish names go through the translation it is handed (the general
// component hands its own); without one they are shown as they are.
class MessageBoxPrompt : public Prompt {
public:
    using Translation = std::function<QString(const QString &)>;

    explicit MessageBoxPrompt(Translation translate = {}) : m_translate(std::move(translate)) {}

    int ask(const PromptRequest &request) override;
    std::optional<QString> askText(const TextPromptRequest &request) override;

private:
    QString buttonText(int code) const;

    Translation m_translate;
};

} // namespace zb
