#pragma once

#include <cstdint>

// Ordered table of (init, clean-up) callbacks for globals that need the memory manager and
// the file system. Units register while static initialisers run; the runtime start-up runs
// the initialisers by ascending order value, the runtime clean-up runs the clean-ups in reverse.
class RuntimeInitCallbacks
{
public:
    using Callback = void (*)(void* userData);

    enum { kMaxEntries = 350 };

    struct Entry
    {
        int32_t order;
        void* userData;
        Callback init;
        Callback cleanup;
        bool done;
    };

    // Stops the program when the table is full.
    static void Register(Callback init, Callback cleanup, int32_t order, void* userData = nullptr);
    static void ExecuteInitializations();
    static void ExecuteCleanup();

    static int32_t GetCount();

    struct Registration
    {
        Registration(Callback init, Callback cleanup, int32_t order, void* userData = nullptr)
        {
            Register(init, cleanup, order, userData);
        }
    };

private:
    static Entry s_Entries[kMaxEntries];
    static int32_t s_Count;
};
