#pragma once

#include "Prompt.h"

namespace zb {

// The real prompt: a modal message box owned by the active window; a balloon is a tooltip at its
// control.
class MessageBoxPrompt : public Prompt {
public:
    int ask(const PromptRequest &request) override;
    std::optional<QString> askText(const TextPromptRequest &request) override;
};

} // namespace zb
