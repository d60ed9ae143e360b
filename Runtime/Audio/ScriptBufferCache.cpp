/*
 * Creates one managed array for PCM readers and one for filters, and hands them out again whenever
 * the asked length matches. The garbage collector does not see the native pointers, so a GC handle
 * keeps each array alive until the destructor.
 */
#include "Runtime/Audio/ScriptBufferCache.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjects.h"

namespace
{
// Returns null while the common scripting classes are not available, so callers must check.
ScriptingArray* NewFloatArray(int count)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    if (classes == nullptr || classes->single == nullptr)
        return nullptr;
    return ScriptingArrayNew(classes->single, sizeof(float), count);
}
} // namespace

ScriptBufferCache::ScriptBufferCache()
{
    AudioManager* manager = GetAudioManagerPointer();
    // With audio disabled both lengths stay 0 and no array is kept; the getters then allocate for
    // each request.
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    MutexLock filterLock(m_FilterLock);
    MutexLock readerLock(m_ReaderLock);
    if (SoundKit::System* system = manager != nullptr ? manager->GetSoundKitSystem() : nullptr)
    {
        unsigned bufferLength = 0;
        int outputChannels = 0;
        int inputChannels = 0;
        system->getDSPBufferSize(&bufferLength, NULL);
        system->getSoftwareFormat(NULL, NULL, &outputChannels, &inputChannels, NULL, NULL);
        // For example, 1024 frames with 2 output and 1 input channels give 2048 floats.
        m_FilterLength = int(bufferLength) * std::max(outputChannels, inputChannels);
    }
    m_ReaderLength = kReaderLength;
    m_ReaderArray = NewFloatArray(m_ReaderLength);
    if (m_ReaderArray != nullptr)
        m_ReaderHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObject*>(m_ReaderArray));
    m_FilterArray = m_FilterLength > 0 ? NewFloatArray(m_FilterLength) : nullptr;
    if (m_FilterArray != nullptr)
        m_FilterHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObject*>(m_FilterArray));
}

ScriptBufferCache::~ScriptBufferCache()
{
    // A handle of 0 means that no array was made.
    if (m_ReaderHandle != 0)
        ScriptingGCHandleFree(m_ReaderHandle);
    if (m_FilterHandle != 0)
        ScriptingGCHandleFree(m_FilterHandle);
}

ScriptingArray* ScriptBufferCache::GetFilterArray(int count)
{
    // Only an exact match will do, because the script sees the array's length.
    if (m_FilterArray != nullptr && count == m_FilterLength)
        return m_FilterArray;
    return NewFloatArray(count);
}

ScriptingArray* ScriptBufferCache::GetReaderArray(int count)
{
    if (m_ReaderArray != nullptr && count == m_ReaderLength)
        return m_ReaderArray;
    return NewFloatArray(count);
}
