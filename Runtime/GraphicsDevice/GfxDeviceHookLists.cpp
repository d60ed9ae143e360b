#include "Runtime/GraphicsDevice/GfxDeviceHookLists.h"

namespace
{
GfxDeviceHookLists s_HookLists = {};
}

GfxDeviceHookLists& GetGfxDeviceHookLists()
{
    return s_HookLists;
}

void AppendGfxDeviceHook(GfxDeviceHookLists::Hook (&list)[GfxDeviceHookLists::kEntryCount], GfxDeviceHookLists::Hook hook)
{
    for (GfxDeviceHookLists::Hook& entry : list)
    {
        if (entry == nullptr)
        {
            entry = hook;
            return;
        }
    }
}

void RemoveGfxDeviceHook(GfxDeviceHookLists::Hook (&list)[GfxDeviceHookLists::kEntryCount], GfxDeviceHookLists::Hook hook)
{
    for (GfxDeviceHookLists::Hook& entry : list)
    {
        if (entry == hook)
            entry = nullptr;
    }
}
