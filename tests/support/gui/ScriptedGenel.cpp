/*
 * Installs its own scripted-prompt component as GenelCmp while alive, then puts the previous one
 * back.
 */
#include "ScriptedGenel.h"

#include <memory>

namespace zbtest {

ScriptedGenel::ScriptedGenel() : m_previous(::GenelCmp) {
    auto p = std::make_unique<ScriptedPrompt>();
    prompt = p.get();
    cmp.setPrompt(std::move(p));
    ::GenelCmp = &cmp;
}

ScriptedGenel::~ScriptedGenel() {
    ::GenelCmp = m_previous;
}

} // namespace zbtest
