/*
 * Attaches native threads to the managed runtime, directly or through a small table that counts
 * attachments per thread. The counted attach raises the count of the caller's slot or claims a
 * free one, and the counted detach releases the slot at zero. Both work under the table's mutex,
 * so a successful attach needs a matching detach on the same thread.
 */
#include "Runtime/Mono/ScriptingThreads.h"

#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Mono/MonoApi.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// A slot is free when count is 0; the other two fields carry meaning only while count is above 0.
struct AttachedThreadSlot
{
    ThreadID thread;
    ScriptingThread* managedThread;
    int count;
};

struct AttachedThreadTable
{
    Mutex mutex;
    AttachedThreadSlot slots[kMaxAttachedThreads] = {};
};

AttachedThreadTable& GetAttachedThreadTable()
{
    static AttachedThreadTable table;
    return table;
}
}

ScriptingThread* ScriptingThreadCurrent()
{
    // The runtime asserts when asked for the managed thread of a thread it does not know; a thread
    // without a current domain is not attached.
    if (mono_domain_get() == nullptr)
        return nullptr;
    return mono_thread_current();
}

ScriptingThread* ScriptingThreadAttach()
{
    return mono_thread_attach(ScriptingGetRootDomain());
}

void ScriptingThreadDetach(ScriptingThread* thread)
{
    if (thread != nullptr)
        mono_thread_detach(thread);
}

void* ScriptingAttachCurrentThread()
{
    AttachedThreadTable& table = GetAttachedThreadTable();
    const ThreadID self = Thread::GetCurrentThreadID();
    MutexLock lock(table.mutex);
    AttachedThreadSlot* freeSlot = nullptr;
    // The scan goes past a free slot because the caller's own may lie behind it: with slot 0 free
    // and the caller in slot 2, stopping at slot 0 would give one thread two slots.
    for (AttachedThreadSlot& slot : table.slots)
    {
        if (slot.count > 0 && slot.thread == self)
        {
            ++slot.count;
            return reinterpret_cast<void*>(slot.thread);
        }
        if (slot.count == 0 && freeSlot == nullptr)
            freeSlot = &slot;
    }
    if (freeSlot == nullptr)
        return nullptr;
    freeSlot->thread = self;
    freeSlot->managedThread = ScriptingThreadAttach();
    freeSlot->count = 1;
    return reinterpret_cast<void*>(freeSlot->thread);
}

bool ScriptingDetachCurrentThread()
{
    AttachedThreadTable& table = GetAttachedThreadTable();
    const ThreadID self = Thread::GetCurrentThreadID();
    MutexLock lock(table.mutex);
    for (AttachedThreadSlot& slot : table.slots)
    {
        if (slot.count == 0 || slot.thread != self)
            continue;
        // Nested attaches end one by one: a count of 2 drops to 1 and the thread stays attached.
        if (--slot.count == 0)
        {
            ScriptingThreadDetach(slot.managedThread);
            slot = AttachedThreadSlot();
        }
        return true;
    }
    return false;
}
