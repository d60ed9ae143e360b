#include "Runtime/Audio/ScriptBufferCache.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjects.h"

namespace
{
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
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    MutexLock lock(m_ReaderLock);
    m_ReaderLength = kReaderLength;
    m_ReaderArray = NewFloatArray(m_ReaderLength);
    if (m_ReaderArray != nullptr)
        m_ReaderHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObject*>(m_ReaderArray));
}

ScriptBufferCache::~ScriptBufferCache()
{
    if (m_ReaderHandle != 0)
        ScriptingGCHandleFree(m_ReaderHandle);
}

ScriptingArray* ScriptBufferCache::GetReaderArray(int count)
{
    if (m_ReaderArray != nullptr && count == m_ReaderLength)
        return m_ReaderArray;
    return NewFloatArray(count);
}
