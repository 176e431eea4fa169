#pragma once

#include "GenelCmpContext.h"
#include "LibraryDatabase.h"
#include "ScriptedGenel.h"

namespace zbtest {

// The scripted general component (cmp, for the routines that take the component) and the same
// component as the routines' context (context, for the routines without widgets).
class ScriptedGenelContext {
public:
    ScriptedGenelContext() = default;
    ScriptedGenelContext(const ScriptedGenelContext &) = delete;
    ScriptedGenelContext &operator=(const ScriptedGenelContext &) = delete;

    ScriptedGenel scripted;
    zb::TZbGenelCmp &cmp = scripted.cmp;
    ScriptedPrompt *prompt = scripted.prompt;
    zb::GenelCmpContext context{scripted.cmp};
};

// The library's sample database with the scripted general component.
using LibraryGuiDatabase = LibraryDatabaseT<ScriptedGenelContext>;

} // namespace zbtest
