#pragma once

#include <cstdint>

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioEffectDefinition.h"

// A kit custom-DSP description made from a definition, shared by reference count between the
// wrapper that made it and every effect state created from it.
struct AudioEffectDSPDescription
{
    SoundKit::DSPDescription kit;
    AudioEffectDefinition definition;
    int32_t referenceCount;
};

// Turns one AudioEffectDefinition into kit DSP units whose callbacks forward to the
// definition's, each with its own AudioEffectState. The audio manager's "MasterDSP" is made
// through a temporary wrapper without an instance list, destroyed right after the DSP is made
// (the unit's state keeps the description alive); wrappers in the plug-in list keep instance
// lists, and destroying one releases every unit made from it.
class AudioEffectPlugin
{
public:
    // The definition is copied whole; it may go once the constructor returns.
    AudioEffectPlugin(const AudioEffectDefinition& definition, bool keepInstances);
    ~AudioEffectPlugin();
    AudioEffectPlugin(const AudioEffectPlugin&) = delete;
    AudioEffectPlugin& operator=(const AudioEffectPlugin&) = delete;

    // A new unit, or null when the kit refused it. The side-chain buffer (may be null) and the
    // effect data are borrowed for the unit's life.
    SoundKit::DSP* CreateDSP(SoundKit::System* system, void* effectData, float* sideChainBuffer);

    const AudioEffectDefinition& GetDefinition() const { return m_Description->definition; }

    AudioEffectDSPDescription* m_Description;
    bool m_Error = false;
    bool m_Seen = true;
    // A kit built-in type stands in for the definition when not 0.
    int32_t m_BuiltinDSPType = 0;
    // Head of the circular list of live states; null without an instance list.
    AudioEffectState* m_Instances = nullptr;
};

// The native plug-ins' side: their number and, per plug-in, its array of effect definitions.
// Installed by the player's plug-in registry; without it there are no plug-in effects.
struct NativeAudioEffectSource
{
    int (*count)() = nullptr;
    // Stores the address of the plug-in's definition pointers and returns their number (0: none).
    int (*getDefinitions)(int pluginIndex, AudioEffectDefinition*** definitions) = nullptr;
};
void SetNativeAudioEffectSource(const NativeAudioEffectSource& source);

// Brings the process-wide wrapper list in step with what the plug-ins offer now and returns it
// (null with count 0 when empty or while audio is disabled). Main thread.
AudioEffectPlugin** GetAudioEffectPlugins(int* count);
