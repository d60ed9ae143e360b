#include "Runtime/ObjectModel/ObjectModelHooks.h"

#include "Runtime/CoreServices/Utilities/HookTable.h"

namespace
{
constinit HookTable<PersistentManagerHooks> s_PersistentManagerHooks;
constinit HookTable<ScriptingHooks> s_ScriptingHooks;
}

void SetPersistentManagerHooks(const PersistentManagerHooks& hooks)
{
    s_PersistentManagerHooks.Set(hooks);
}

const PersistentManagerHooks& GetPersistentManagerHooks()
{
    return s_PersistentManagerHooks.Get();
}

bool CanLoadObjectsThreaded()
{
    return s_PersistentManagerHooks.IsSet(&PersistentManagerHooks::loadObjectThreaded);
}

void SetScriptingHooks(const ScriptingHooks& hooks)
{
    s_ScriptingHooks.Set(hooks);
}

const ScriptingHooks& GetScriptingHooks()
{
    return s_ScriptingHooks.Get();
}
