/*
 * Keeps the single hook table that navAlloc, navFree and their siblings read at each call.
 */
#include "Runtime/Navigation/NavMemory.h"

namespace
{
HookTable<NavMemoryHooks> s_Hooks;
}

void SetNavMemoryHooks(const NavMemoryHooks& hooks)
{
    s_Hooks.Set(hooks);
}

void ResetNavMemoryHooks()
{
    s_Hooks.Reset();
}

const HookTable<NavMemoryHooks>& GetNavMemoryHookTable()
{
    return s_Hooks;
}
