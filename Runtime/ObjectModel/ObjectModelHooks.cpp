#include "Runtime/ObjectModel/ObjectModelHooks.h"

namespace
{
PersistentManagerHooks s_PersistentManagerHooks;
ScriptingHooks s_ScriptingHooks;
}

void SetPersistentManagerHooks(const PersistentManagerHooks& hooks)
{
    s_PersistentManagerHooks = hooks;
}

const PersistentManagerHooks& GetPersistentManagerHooks()
{
    return s_PersistentManagerHooks;
}

void SetScriptingHooks(const ScriptingHooks& hooks)
{
    s_ScriptingHooks = hooks;
}

const ScriptingHooks& GetScriptingHooks()
{
    return s_ScriptingHooks;
}
