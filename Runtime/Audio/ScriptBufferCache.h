#pragma once

#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/Mono/ScriptingTypes.h"

// Managed float arrays the kit's threads hand to scripts, kept alive between calls so that a
// script-fed clip does not allocate on every read. Owned by the audio manager (created on first
// use, deleted with it); needs the managed runtime. The reader lock serializes the script PCM
// readers, which share the preallocated array.
class ScriptBufferCache
{
public:
    enum { kReaderLength = 4096 };

    ScriptBufferCache();
    ~ScriptBufferCache();
    ScriptBufferCache(const ScriptBufferCache&) = delete;
    ScriptBufferCache& operator=(const ScriptBufferCache&) = delete;

    Mutex& GetReaderLock() { return m_ReaderLock; }
    // A managed float array of exactly count elements: the preallocated one when count is its
    // length, else a new one. The caller holds the reader lock and overwrites every element.
    ScriptingArray* GetReaderArray(int count);

private:
    ScriptingArray* m_ReaderArray = nullptr;
    ScriptingGCHandle m_ReaderHandle = 0;
    int m_ReaderLength = 0;
    Mutex m_ReaderLock;
};
