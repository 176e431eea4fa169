#pragma once

#include "RoutineContext.h"
#include "ScriptedPrompt.h"

#include <memory>

namespace zbtest {

// The routines' context without widgets, its messages going to a scripted prompt.
class ScriptedContext {
public:
    ScriptedContext() {
        auto p = std::make_unique<ScriptedPrompt>();
        prompt = p.get();
        context.setPrompt(std::move(p));
    }
    ScriptedContext(const ScriptedContext &) = delete;
    ScriptedContext &operator=(const ScriptedContext &) = delete;

    zb::CoreRoutineContext context;
    ScriptedPrompt *prompt = nullptr;
};

} // namespace zbtest
