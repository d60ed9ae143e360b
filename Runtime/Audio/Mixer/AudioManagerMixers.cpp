// The audio manager's mixer list, kept beside the mixer code it serves.
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Mixer/AudioMixer.h"

void AudioManager::AddMixer(AudioMixer& mixer)
{
    if (!mixer.m_ManagerNode.IsInList())
        m_Mixers.push_back(mixer.m_ManagerNode);
}

void AudioManager::RemoveMixer(AudioMixer& mixer)
{
    mixer.m_ManagerNode.RemoveFromList();
}

void AudioManager::ReleaseMixersOutputtingTo(AudioMixer& mixer)
{
    for (ListNode<AudioMixer>* node = m_Mixers.begin(); node != m_Mixers.end(); node = node->next)
    {
        AudioMixer* other = node->owner;
        AudioMixerGroup* group = ResolveMixerGroup(other->m_OutputGroup);
        if (group != nullptr && group->m_AudioMixer.GetInstanceID() == mixer.GetInstanceID())
            other->ReleaseRuntimeAndConstant();
    }
}
