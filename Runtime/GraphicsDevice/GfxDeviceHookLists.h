#pragma once

// Two lists of device hooks that modules append to while they start (the text module: its cache
// flush in the first, its atlas rebuild in the second). Nothing in this player runs them: they
// record what a device reset would have to redo. One zero-filled block per process; the modules
// start before the device is created, so creating the device leaves the lists as they are.
// Main thread, during start-up and shutdown.
struct GfxDeviceHookLists
{
    using Hook = void (*)();
    enum
    {
        kEntryCount = 24
    };

    Hook first[kEntryCount];
    Hook second[kEntryCount];
};

GfxDeviceHookLists& GetGfxDeviceHookLists();

// Puts hook into the first free entry of list; a full list leaves it out without a message.
void AppendGfxDeviceHook(GfxDeviceHookLists::Hook (&list)[GfxDeviceHookLists::kEntryCount], GfxDeviceHookLists::Hook hook);
// Clears every entry of list holding hook.
void RemoveGfxDeviceHook(GfxDeviceHookLists::Hook (&list)[GfxDeviceHookLists::kEntryCount], GfxDeviceHookLists::Hook hook);
