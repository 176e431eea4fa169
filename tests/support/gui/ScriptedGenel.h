#pragma once

#include "ScriptedPrompt.h"
#include "ZbGenel.h"

namespace zbtest {

// A general component whose messages go to a scripted prompt; it stands in as GenelCmp while it
// lives, and the one before it is put back when it goes.
class ScriptedGenel {
public:
    ScriptedGenel();
    ~ScriptedGenel();
    ScriptedGenel(const ScriptedGenel &) = delete;
    ScriptedGenel &operator=(const ScriptedGenel &) = delete;

    zb::TZbGenelCmp cmp;
    ScriptedPrompt *prompt = nullptr;

private:
    zb::TZbGenelCmp *m_previous = nullptr;
};

} // namespace zbtest
