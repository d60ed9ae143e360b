#pragma once

#include "Runtime/Mono/ScriptingThreads.h"

// Attaches the calling kit thread to the managed runtime for the length of a script call; a
// thread already attached (the main thread) stays attached.
class ScopedScriptingThread
{
public:
    ScopedScriptingThread() : m_Attached(ScriptingThreadCurrent() == nullptr ? ScriptingThreadAttach() : nullptr) {}
    ~ScopedScriptingThread()
    {
        if (m_Attached != nullptr)
            ScriptingThreadDetach(m_Attached);
    }
    ScopedScriptingThread(const ScopedScriptingThread&) = delete;
    ScopedScriptingThread& operator=(const ScopedScriptingThread&) = delete;

private:
    ScriptingThread* m_Attached;
};
