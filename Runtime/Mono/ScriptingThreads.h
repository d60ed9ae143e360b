#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// Attachment of native threads to the managed runtime.

// The calling thread's managed thread, or null when the thread is not attached.
ScriptingThread* ScriptingThreadCurrent();
// Attaches the calling thread to the root domain.
ScriptingThread* ScriptingThreadAttach();
void ScriptingThreadDetach(ScriptingThread* thread);

enum
{
    kMaxAttachedThreads = 4
};

// Counted attachment through a table of kMaxAttachedThreads slots, for threads that call into managed
// code now and then (completion callbacks of platform services). Attaching again from a thread that holds
// a slot only raises its count. Returns the slot's token, or null when every slot is held by other
// threads; the thread then must not call into managed code.
void* ScriptingAttachCurrentThread();
// Lowers the calling thread's count and detaches it at 0. False when the thread holds no slot.
bool ScriptingDetachCurrentThread();
