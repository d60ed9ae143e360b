#pragma once

#include <cstdint>

// An ordered table of (init, clean-up) callbacks, with fixed capacity and no heap memory, so
// that it can be filled while static initialisers run. Constant-initialised: registrations
// from any translation unit may come before its own initialiser would have run.
class RuntimeInitTable
{
public:
    using Callback = void (*)(void* userData);

    enum
    {
        kMaxEntries = 350
    };

    struct Entry
    {
        int32_t order = 0;
        void* userData = nullptr;
        Callback init = nullptr;
        Callback cleanup = nullptr;
        bool done = false;
    };

    constexpr RuntimeInitTable() : m_Entries(),
                                   m_Count(0) {}

    // Stops the program, naming the limit, when the table is full.
    void Register(Callback init, Callback cleanup, int32_t order, void* userData = nullptr);
    // Sorts by ascending order (equal orders keep registration order) and runs every init not
    // yet run; a record registered meanwhile is appended and still runs in this pass.
    void ExecuteInitializations();
    // Every clean-up, last record first, whether or not its init ran.
    void ExecuteCleanup();

    int32_t GetCount() const { return m_Count; }
    const Entry& GetEntry(int32_t index) const { return m_Entries[index]; }

private:
    Entry m_Entries[kMaxEntries];
    int32_t m_Count;
};

// The process-wide table for globals that need the memory manager (and the file system):
// units register while static initialisers run; the runtime start-up runs the initialisers,
// the runtime clean-up the clean-ups in reverse.
class RuntimeInitCallbacks
{
public:
    using Callback = RuntimeInitTable::Callback;
    using Entry = RuntimeInitTable::Entry;

    enum
    {
        kMaxEntries = RuntimeInitTable::kMaxEntries
    };

    static void Register(Callback init, Callback cleanup, int32_t order, void* userData = nullptr) { s_Table.Register(init, cleanup, order, userData); }
    static void ExecuteInitializations() { s_Table.ExecuteInitializations(); }
    static void ExecuteCleanup() { s_Table.ExecuteCleanup(); }
    static int32_t GetCount() { return s_Table.GetCount(); }

    // A unit declares one static Registration per global it manages.
    struct Registration
    {
        Registration(Callback init, Callback cleanup, int32_t order, void* userData = nullptr)
        {
            Register(init, cleanup, order, userData);
        }
    };

private:
    static RuntimeInitTable s_Table;
};
