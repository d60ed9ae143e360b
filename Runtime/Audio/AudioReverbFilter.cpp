/*
 * Keeps the reverb filter's parameters serialised, in range and passed on to its DSP. A preset
 * number in 0 .. 26 makes the fields follow the preset table, while any other number leaves them
 * as they were set. ParameterField maps a parameter index to its field, and the getter, the setter
 * and Update all go through it. Update applies the preset first and then sends the values, so
 * under a preset the fields it covers are overwritten before they are sent.
 */
#include <algorithm>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// The order and the name strings are the stored layout, so a field moved or renamed here no longer
// matches data written earlier.
template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioReverbFilter)

void AudioReverbFilter::RegisterClass()
{
    // The base record has to exist before a class can name it as parent; the test keeps it from
    // being registered twice.
    if (Object::GetClassRecord(AudioFilter::kClassID) == nullptr)
        AudioFilter::RegisterClass();
    Object::RegisterClass(kClassID, AudioFilter::kClassID, "AudioReverbFilter", sizeof(AudioReverbFilter),
                          &Object::ProduceHelper<AudioReverbFilter>, false);
}

// Forces loaded or edited values into range: a decay time of 0 becomes 0.1, and a reverb level of
// 5000 becomes 2000.
void AudioReverbFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_DryLevel = std::clamp(m_DryLevel, -10000.0f, 0.0f);
    m_Room = std::clamp(m_Room, -10000.0f, 0.0f);
    m_RoomHF = std::clamp(m_RoomHF, -10000.0f, 0.0f);
    m_RoomRolloff = std::clamp(m_RoomRolloff, 0.0f, 10.0f);
    m_DecayTime = std::clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = std::clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = std::clamp(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = std::clamp(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = std::clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = std::clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = std::clamp(m_Density, 0.0f, 100.0f);
    m_HFReference = std::clamp(m_HFReference, 20.0f, 20000.0f);
    m_RoomLF = std::clamp(m_RoomLF, -10000.0f, 0.0f);
    m_LFReference = std::clamp(m_LFReference, 20.0f, 10000.0f);
}

void AudioReverbFilter::SetDefaults()
{
    m_DryLevel = 0.0f;
    m_Room = 0.0f;
    m_RoomHF = 0.0f;
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = 100.0f;
    m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    // 27 lies outside the preset table, so ApplyPreset returns early and the defaults above
    // survive the next Update.
    m_ReverbPreset = kReverbPresetUser;
}

void AudioReverbFilter::ApplyPreset()
{
    // The table accepts only 0 .. 26: preset 26 is copied, while 27 or -1 leaves the fields alone.
    // Fields not assigned below, such as m_DryLevel, keep their value under a preset.
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kReverbPresetCount)
        return;
    const SoundKit::ReverbProperties& preset = ::GetReverbPreset(m_ReverbPreset);
    m_Room = float(preset.room);
    m_RoomHF = float(preset.roomHF);
    m_RoomLF = float(preset.roomLF);
    m_DecayTime = preset.decayTime;
    m_DecayHFRatio = preset.decayHFRatio;
    m_ReflectionsLevel = float(preset.reflections);
    m_ReverbLevel = float(preset.reverb);
    m_ReverbDelay = preset.reverbDelay;
    m_HFReference = preset.hfReference;
    m_LFReference = preset.lfReference;
    m_Diffusion = preset.diffusion;
    m_Density = preset.density;
}

// The array order is the parameter numbering that Update passes to SetParameter, so it must not be
// rearranged. Index 3 is m_DecayTime; m_RoomRolloff has no slot. index must be in 0 .. 13.
float* AudioReverbFilter::ParameterField(int index)
{
    float* const fields[] = {&m_DryLevel, &m_Room, &m_RoomHF, &m_DecayTime, &m_DecayHFRatio, &m_ReflectionsLevel,
                             &m_ReflectionsDelay, &m_ReverbLevel, &m_ReverbDelay, &m_Diffusion, &m_Density,
                             &m_HFReference, &m_RoomLF, &m_LFReference};
    return fields[index];
}

float AudioReverbFilter::GetParameterField(int index) const
{
    return *const_cast<AudioReverbFilter*>(this)->ParameterField(index);
}

// Changes the field only; the value is passed on by the next Update, after the preset has been
// applied.
void AudioReverbFilter::SetParameterField(int index, float value)
{
    *ParameterField(index) = value;
}

void AudioReverbFilter::Update()
{
    ApplyPreset();
    // 14 is the number of entries in ParameterField, and the two must change together.
    for (int index = 0; index < 14; ++index)
        SetParameter(index, *ParameterField(index));
}
