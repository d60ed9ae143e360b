/*
 * Runs a script's audio callback inside a kit unit. Init creates the unit with the filter itself
 * as user data; ReadCallback uses that pointer to find the behaviour, copies the block into a
 * managed array, invokes the script and copies the result out. GetOrCreateDSP tries the creation
 * again as long as there is no unit, and Cleanup stops a playing source before it lets the unit
 * go.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScopedScriptingThread.h"
#include "Runtime/Audio/ScriptBufferCache.h"
#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"

const char* const kFilterOwnerConflictWarning =
    "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are instantiated "
    "separately, the custom script DSP filter components may only be used by either the AudioSource or AudioListener at a "
    "time. In this case it was attached to the AudioListener first, so it remains connected to this.";

#define SOUNDKIT_REPORT_SOURCE "Runtime/Audio/AudioCustomFilter"

using namespace SoundKit;

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour) : m_Behaviour(behaviour)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

// Returns without a unit while the manager or its kit system is absent or audio is disabled; m_DSP
// then stays null and a later GetOrCreateDSP tries again.
void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPointer();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetSoundKitSystem() == nullptr)
        return;
    if (m_DSP == nullptr)
    {
        DSPDescription dspdesc = {};
        dspdesc.read = &AudioCustomFilter::ReadCallback;
        // The unit holds a raw pointer to this filter, so it must be released before the filter
        // goes; the destructor does so through Cleanup.
        dspdesc.userData = this;
        if (SOUNDKIT_CHECK(GetAudioManager().GetSoundKitSystem()->createDSP(&dspdesc, &m_DSP)) != kResultOK)
            m_DSP = nullptr;
        // Enabling the behaviour switches it on.
        if (m_DSP != nullptr)
            m_DSP->setBypass(true);
        // The buffers are made here on the main thread, before the mixer thread first needs them.
        manager->GetScriptBufferCache();
    }
    m_RootDomain = ScriptingGetRootDomain();
}

// A second call finds m_DSP null and does nothing, so the destructor may follow an explicit
// Cleanup.
void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    if (m_PlayingSource != nullptr)
        m_PlayingSource->Stop(true);
    SOUNDKIT_CHECK(m_DSP->release());
    m_DSP = nullptr;
}

DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

Result AudioCustomFilter::ReadCallback(DSPState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    void* userData = nullptr;
    state->instance->getUserData(&userData);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    if (filter == nullptr || filter->m_Behaviour == nullptr || !filter->m_Behaviour->GetEnabled())
        return kResultOK;
    filter->m_InCallback = true;
    {
        ScopedScriptingThread attach;
        ScriptBufferCache& cache = GetAudioManager().GetScriptBufferCache();
        // The array comes from the manager's cache and not from this filter, so the lock is held
        // from fetching it until the result is copied out.
        MutexLock lock(cache.GetFilterLock());
        // Counts floats over all channels: a length of 1024 with 2 channels gives 2048 floats,
        // 8192 bytes to copy.
        const int count = int(length) * inChannels;
        ScriptingArray* array = cache.GetFilterArray(count);
        MonoBehaviour& behaviour = *filter->m_Behaviour;
        ScriptingObject* instance = behaviour.GetInstance();
        ScriptingMethod* method = behaviour.GetCachedMethod(kScriptMessageAudioFilterRead);
        if (array != nullptr && instance != nullptr && method != nullptr)
        {
            float* samples = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
            std::memcpy(samples, in, sizeof(float) * size_t(count));
            ScriptingInvocation invocation(method);
            invocation.object = instance;
            invocation.logInstanceID = behaviour.GetInstanceID();
            // The script's result is whatever it leaves in this array; no return value is read.
            invocation.arguments.AddArray(array);
            invocation.arguments.AddInt(inChannels);
            ScriptingException* exception = nullptr;
            invocation.Invoke(&exception);
            if (exception == nullptr)
                std::memcpy(out, samples, sizeof(float) * size_t(count));
        }
    }
    // The inner scope has ended, so the lock is released before the flag drops.
    filter->m_InCallback = false;
    return kResultOK;
}
