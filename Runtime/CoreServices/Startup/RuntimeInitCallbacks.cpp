#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Plain static storage: registration runs before main, without the heap.
RuntimeInitCallbacks::Entry RuntimeInitCallbacks::s_Entries[RuntimeInitCallbacks::kMaxEntries];
int32_t RuntimeInitCallbacks::s_Count = 0;

void RuntimeInitCallbacks::Register(Callback init, Callback cleanup, int32_t order, void* userData)
{
    if (s_Count >= kMaxEntries)
    {
        // Static initialisation may run before the console is set up; write straight to stderr.
        fprintf(stderr, "RuntimeInitCallbacks: more than %d start-up callbacks registered; raise kMaxEntries.\n", int(kMaxEntries));
        abort();
    }
    s_Entries[s_Count++] = Entry{order, userData, init, cleanup, false};
}

void RuntimeInitCallbacks::ExecuteInitializations()
{
    // Stable: records of equal order keep their registration order.
    std::stable_sort(s_Entries, s_Entries + s_Count, [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (int32_t i = 0; i < s_Count; ++i)
    {
        Entry& entry = s_Entries[i];
        if (entry.init != nullptr && !entry.done)
        {
            entry.init(entry.userData);
            entry.done = true;
        }
    }
}

void RuntimeInitCallbacks::ExecuteCleanup()
{
    for (int32_t i = s_Count - 1; i >= 0; --i)
    {
        if (s_Entries[i].cleanup != nullptr)
            s_Entries[i].cleanup(s_Entries[i].userData);
    }
}

int32_t RuntimeInitCallbacks::GetCount()
{
    return s_Count;
}
