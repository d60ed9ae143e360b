/*
 * Keeps one kit reverb in step with a zone's transform, distances and reverb fields. AddToManager
 * runs Init, which creates the reverb on first use, activates it and sends the properties, and
 * then lists the zone in the manager. GetReverbProperties supplies the values for both sides:
 * ApplyPreset copies its result into the fields and UpdateReverb sends it to the kit. Update
 * resends just the position and distances, so a changed property reaches the kit through
 * UpdateReverb. m_KitReverb stays null until Init succeeds, and the methods that use it test for
 * that.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

using namespace SoundKit;

AudioReverbZone::AudioReverbZone(MemLabelId label) : Behaviour(label)
{
    // Without this call the decay, reference and diffusion fields would keep their initial 0.
    ApplyPreset();
}

AudioReverbZone::~AudioReverbZone()
{
    // The list links to a node inside this object, so the node must be out before the memory goes.
    // CleanupBeforeDestroy unlinks it too, so this often finds it in no list.
    m_Node.RemoveFromList();
}

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioReverbZone)

void AudioReverbZone::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "AudioReverbZone", sizeof(AudioReverbZone),
                          &Object::ProduceHelper<AudioReverbZone>, false);
}

void AudioReverbZone::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &AudioReverbZone::RegisterClass, nullptr, nullptr, nullptr);
}

void AudioReverbZone::CleanupBeforeDestroy()
{
    // The reverb is released and the zone unlinked before the base clean-up, while the object is
    // still whole.
    ReleaseReverb();
    m_Node.RemoveFromList();
    Behaviour::CleanupBeforeDestroy();
}

void AudioReverbZone::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    ApplyPreset();
    // Does nothing for a zone without a kit reverb; Init sends the properties once it has made
    // one.
    UpdateReverb();
}

void AudioReverbZone::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // The minimum is corrected first because it is the lower bound for the maximum: -5 and -2 end
    // as 0 and 0, 10 and 4 as 10 and 10.
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Room = std::clamp(m_Room, -10000, 0);
    m_RoomHF = std::clamp(m_RoomHF, -10000, 0);
    m_RoomLF = std::clamp(m_RoomLF, -10000, 0);
    m_DecayTime = std::clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = std::clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = std::clamp(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = std::clamp(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = std::clamp(m_Reverb, -10000, 2000);
    m_ReverbDelay = std::clamp(m_ReverbDelay, 0.0f, 0.1f);
    // The two reference ranges meet at 1000, so the low reference can never end above the high
    // one.
    m_HFReference = std::clamp(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = std::clamp(m_LFReference, 20.0f, 1000.0f);
    m_RoomRolloffFactor = std::clamp(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = std::clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = std::clamp(m_Density, 0.0f, 100.0f);
}

void AudioReverbZone::SetDefaults()
{
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    // Changes the fields only; a kit reverb that already exists hears of it at the next
    // UpdateReverb.
    ApplyPreset();
}

ReverbProperties AudioReverbZone::GetReverbProperties(int preset) const
{
    if (preset >= 0 && preset < kReverbPresetCount)
        return ::GetReverbPreset(preset);
    // Entries for which the zone has no field, such as decayLFRatio and modulationTime, get fixed
    // values here.
    ReverbProperties properties = {};
    properties.instance = 0;
    properties.environment = -1;
    properties.envDiffusion = 1.0f;
    properties.room = m_Room;
    properties.roomHF = m_RoomHF;
    properties.roomLF = m_RoomLF;
    properties.decayTime = m_DecayTime;
    properties.decayHFRatio = m_DecayHFRatio;
    properties.decayLFRatio = 1.0f;
    properties.reflections = m_Reflections;
    properties.reflectionsDelay = m_ReflectionsDelay;
    properties.reverb = m_Reverb;
    properties.reverbDelay = m_ReverbDelay;
    properties.modulationTime = 0.25f;
    properties.modulationDepth = 0.0f;
    properties.hfReference = m_HFReference;
    properties.lfReference = m_LFReference;
    properties.diffusion = m_Diffusion;
    properties.density = m_Density;
    properties.flags = 831;
    return properties;
}

void AudioReverbZone::ApplyPreset()
{
    // For a preset outside 0 .. 26 the properties are built from these same fields, so the copy
    // writes each value back onto itself.
    const ReverbProperties properties = GetReverbProperties(m_ReverbPreset);
    m_Room = properties.room;
    m_RoomHF = properties.roomHF;
    m_RoomLF = properties.roomLF;
    m_DecayTime = properties.decayTime;
    m_DecayHFRatio = properties.decayHFRatio;
    m_Reflections = properties.reflections;
    m_ReflectionsDelay = properties.reflectionsDelay;
    m_Reverb = properties.reverb;
    m_ReverbDelay = properties.reverbDelay;
    m_HFReference = properties.hfReference;
    m_LFReference = properties.lfReference;
    m_Diffusion = properties.diffusion;
    m_Density = properties.density;
    m_RoomRolloffFactor = 0.0f;
}

void AudioReverbZone::UpdateReverb()
{
    if (m_KitReverb == nullptr)
        return;
    // A game object without a transform puts the reverb at the origin.
    Vector3f position(0.0f, 0.0f, 0.0f);
    if (Transform* transform = GetGameObject().GetTransform())
        position = transform->GetPosition();
    const Vector kitPosition{position.x, position.y, position.z};
    m_KitReverb->set3DAttributes(&kitPosition, m_MinDistance, m_MaxDistance);
    const ReverbProperties properties = GetReverbProperties(m_ReverbPreset);
    m_KitReverb->setProperties(&properties);
}

void AudioReverbZone::Init()
{
    AudioManager* manager = GetRunningAudioManager();
    if (manager == nullptr)
        return;
    // A reverb kept from an earlier enable is reused and only activated again.
    if (m_KitReverb == nullptr)
    {
        Result result = manager->GetSoundKitSystem()->createReverb(&m_KitReverb);
        if (result != kResultOK)
        {
            // Null marks the failure for the tests below and lets the next Init try again, since
            // creation depends on the pointer being null.
            m_KitReverb = nullptr;
            ErrorString(GetSoundKitErrorText(result));
        }
    }
    if (m_KitReverb != nullptr)
        m_KitReverb->setActive(true);
    manager->RerouteSFXReverb();
    UpdateReverb();
    manager->GetSoundKitSystem()->update();
}

void AudioReverbZone::ReleaseReverb()
{
    if (m_KitReverb == nullptr)
        return;
    m_KitReverb->release();
    // Clearing the pointer makes a second release do nothing and allows Init to create a new
    // reverb.
    m_KitReverb = nullptr;
}

void AudioReverbZone::Update()
{
    if (GetRunningAudioManager() == nullptr || m_KitReverb == nullptr)
        return;
    Vector3f position(0.0f, 0.0f, 0.0f);
    if (Transform* transform = GetGameObject().GetTransform())
        position = transform->GetPosition();
    const Vector kitPosition{position.x, position.y, position.z};
    m_KitReverb->set3DAttributes(&kitPosition, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::AddToManager()
{
    // Init comes first, so the manager lists a zone whose reverb exists if it could be made. The
    // zone is listed even when Init made none.
    Init();
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->AddReverbZone(*this);
}

void AudioReverbZone::RemoveFromManager()
{
    // The pointer stays set, so the next Init skips creation.
    if (m_KitReverb != nullptr)
        m_KitReverb->setActive(false);
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->RemoveReverbZone(*this);
}
