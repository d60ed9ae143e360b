// The audio manager's mixer list, kept beside the mixer code it serves.
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Mixer/AudioMixer.h"

#include <vector>

#include "Runtime/ObjectModel/TimeManager.h"

void AudioManager::AddMixer(AudioMixer& mixer)
{
    // A mixer can be awakened more than once; the check keeps its node from being linked a second
    // time.
    if (!mixer.m_ManagerNode.IsInList())
        m_Mixers.push_back(mixer.m_ManagerNode);
}

void AudioManager::RemoveMixer(AudioMixer& mixer)
{
    mixer.m_ManagerNode.RemoveFromList();
}

void AudioManager::ReleaseMixersOutputtingTo(AudioMixer& mixer)
{
    // Each release calls back into this function for the mixers behind it, so walks nest. That
    // works because releasing a mixer does not unlink its node.
    for (ListNode<AudioMixer>* node = m_Mixers.begin(); node != m_Mixers.end(); node = node->next)
    {
        AudioMixer* other = node->owner;
        AudioMixerGroup* group = ResolveMixerGroup(other->m_OutputGroup);
        // Instance IDs are compared, so the group's own mixer reference need not be resolved to an
        // object.
        if (group != nullptr && group->m_AudioMixer.GetInstanceID() == mixer.GetInstanceID())
            other->ReleaseRuntimeAndConstant();
    }
}

void AudioManager::RefreshOutputRouting()
{
    // A mixer built during the walks re-routes everything itself; the lists do not change.
    for (ListNode<AudioSource>* node = m_Sources.begin(); node != m_Sources.end(); node = node->next)
        node->owner->ApplyOutputRouting();
    for (ListNode<AudioMixer>* node = m_Mixers.begin(); node != m_Mixers.end(); node = node->next)
        node->owner->ConnectOutput();
}

void AudioManager::UpdateMixers()
{
    TimeManager* time = GetTimeManager();
    // Without a time manager the mixers are still updated, with a step of 0.
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (ListNode<AudioMixer>* node = m_Mixers.begin(); node != m_Mixers.end(); node = node->next)
        node->owner->Update(deltaTime);
}

void AudioManager::ReleaseMixerRuntimes()
{
    std::vector<Object*> mixers;
    // Searches by class instead of walking m_Mixers, so mixers that are not in the list are
    // covered as well.
    Object::FindObjectsOfType(kAudioMixerClassID, &mixers, false);
    for (Object* mixer : mixers)
        static_cast<AudioMixer*>(mixer)->ReleaseRuntime();
}
