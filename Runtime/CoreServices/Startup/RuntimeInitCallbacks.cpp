/*
 * Collects callback records in a fixed array, sorts them by order at start-up to run the inits,
 * and walks the array backwards for clean-up.
 */
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

constinit RuntimeInitTable RuntimeInitCallbacks::s_Table;

void RuntimeInitTable::Register(Callback init, Callback cleanup, int32_t order, void* userData)
{
    if (m_Count >= kMaxEntries)
    {
        // Static initialisation may run before the console is set up; write straight to stderr.
        fprintf(stderr, "RuntimeInitCallbacks: more than %d start-up callbacks registered; raise kMaxEntries.\n", int(kMaxEntries));
        abort();
    }
    m_Entries[m_Count++] = Entry{order, userData, init, cleanup, false};
}

void RuntimeInitTable::ExecuteInitializations()
{
    std::stable_sort(m_Entries, m_Entries + m_Count, [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (int32_t i = 0; i < m_Count; ++i)
    {
        // The reference survives an init that registers more records, because the array never
        // moves.
        Entry& entry = m_Entries[i];
        if (entry.init != nullptr && !entry.done)
        {
            entry.init(entry.userData);
            entry.done = true;
        }
    }
}

void RuntimeInitTable::ExecuteCleanup()
{
    // Orders 5, 1, 5 registered as A, B, C sort to B, A, C, so clean-up runs C, A, B.
    for (int32_t i = m_Count - 1; i >= 0; --i)
    {
        if (m_Entries[i].cleanup != nullptr)
            m_Entries[i].cleanup(m_Entries[i].userData);
    }
}
