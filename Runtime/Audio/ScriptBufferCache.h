#pragma once

#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/Mono/ScriptingTypes.h"

// Managed float arrays the kit's threads hand to scripts, kept alive between calls so that a
// script-fed clip or a script filter does not allocate on every block. Owned by the audio manager
// (created on first use, deleted with it); needs the managed runtime. The reader lock serializes
// the script PCM readers and the filter lock the script filters, each sharing its preallocated
// array; a reader and a filter may run at once.
class ScriptBufferCache
{
public:
    enum
    {
        kReaderLength = 4096
    };

    ScriptBufferCache();
    ~ScriptBufferCache();
    ScriptBufferCache(const ScriptBufferCache&) = delete;
    ScriptBufferCache& operator=(const ScriptBufferCache&) = delete;

    Mutex& GetReaderLock() { return m_ReaderLock; }
    Mutex& GetFilterLock() { return m_FilterLock; }
    // A managed float array of exactly count elements: the preallocated one when count is its
    // length, else a new one. The caller holds the matching lock and overwrites every element.
    ScriptingArray* GetReaderArray(int count);
    ScriptingArray* GetFilterArray(int count);
    // One kit DSP block of the widest channel count (output or input); 0 without a kit.
    int GetFilterLength() const { return m_FilterLength; }

private:
    ScriptingArray* m_ReaderArray = nullptr;
    ScriptingGCHandle m_ReaderHandle = 0;
    int m_ReaderLength = 0;
    ScriptingArray* m_FilterArray = nullptr;
    ScriptingGCHandle m_FilterHandle = 0;
    int m_FilterLength = 0;
    Mutex m_FilterLock;
    Mutex m_ReaderLock;
};
