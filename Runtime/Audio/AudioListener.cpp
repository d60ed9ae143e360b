/*
 * Ties a listener component to the audio manager and the kit. Enabling it records the starting
 * position, joins the manager's listener list and then moves the object's filter units into the
 * "FX_IgnoreVol" group; the same filter pass runs again when a component is added and after the
 * manager rebuilds the kit. Update3D turns the transform into the kit's listener attributes,
 * working out velocity from the position kept from its previous call. The filter pass returns
 * early until the manager has created its groups, so a listener may be enabled before audio has
 * started.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#define SOUNDKIT_REPORT_SOURCE "Runtime/Audio/AudioListener"

using namespace SoundKit;

AudioListener::~AudioListener()
{
    // Unlinks the node here too, so the manager's list can't keep a pointer to a destroyed
    // listener when RemoveFromManager did not run first.
    m_Node.RemoveFromList();
}

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioListener)

void AudioListener::RegisterClass()
{
    // The base class record has to exist before this class names it as parent, and registration
    // order between classes is not fixed, so the base is registered on demand.
    if (Object::GetClassRecord(AudioBehaviour::kClassID) == nullptr)
        AudioBehaviour::RegisterClass();
    Object::RegisterClass(AudioListener::kClassID, AudioBehaviour::kClassID, "AudioListener", sizeof(AudioListener),
                          &Object::ProduceHelper<AudioListener>, false);
}

void AudioListener::InitializeClass()
{
    RegisterMessageCallback(AudioListener::kClassID, kDidAddComponent, &AudioListener::OnDidAddComponent, kComponentClassID);
}

// A new component may be a filter, so the whole set is collected again; units already in the group
// are taken out and put back.
void AudioListener::OnDidAddComponent(Object* receiver, int, MessageArgument&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

void AudioListener::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(AudioListener::kClassID, &AudioListener::RegisterClass, &AudioListener::InitializeClass,
                                   nullptr, nullptr);
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPointer();
    // Without the group there is nowhere to put the units. ResetSoundSystem calls this again for
    // listed listeners once new groups exist.
    if (manager == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    std::vector<DSP*> dsps;
    CollectFilterDSPs(GetGameObject(), dsps, true);
    for (DSP* dsp : dsps)
    {
        void* userData = nullptr;
        dsp->getUserData(&userData);
        // Null user data marks a built-in filter's unit, which has no owner to settle and goes
        // straight to the move below.
        if (AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData))
        {
            if (filter->GetPlayingSource() != nullptr)
            {
                WarningStringObject(kFilterOwnerConflictWarning, GetInstanceID());
                // Skipping the move leaves the unit where the playing source put it; one unit
                // can't serve both chains.
                continue;
            }
            filter->SetListener(this);
        }
        // The unit may still sit in a group from an earlier pass, so it is taken out before it is
        // added.
        SOUNDKIT_CHECK(dsp->remove());
        SOUNDKIT_CHECK(GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
    }
}

void AudioListener::ReleaseFilterDSPs()
{
    GameObject& gameObject = GetGameObject();
    // Script filters are passed over: they don't derive from AudioFilter, so the cast would be
    // wrong for them. CloseSoundKit cleans those up separately.
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
        if (Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(index), AudioFilter::kClassID))
            static_cast<AudioFilter&>(gameObject.GetComponentAtIndex(index)).ReleaseDSP();
}

void AudioListener::Update3D()
{
    Transform* transform = GetGameObject().GetTransform();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    // Distance moved times the inverse step: going from x = 2 to x = 2.5 with an inverse delta
    // time of 50 gives 25 units per second.
    const Vector3f velocity = (position - m_LastPosition) * AudioManager::GetInverseDeltaTime();
    const Vector up = ToKitDirection(*transform, Vector3f(0.0f, 1.0f, 0.0f));
    const Vector forward = ToKitDirection(*transform, Vector3f(0.0f, 0.0f, 1.0f));
    GetAudioManager().SetListenerAttributes(Vector{position.x, position.y, position.z},
                                            Vector{velocity.x, velocity.y, velocity.z}, up, forward);
    // Stored last, since the velocity above needs the previous value.
    m_LastPosition = position;
}

void AudioListener::AddToManager()
{
    // Starting from the current position keeps the first Update3D from reading the distance from a
    // stale or zero position as a burst of speed.
    if (Transform* transform = GetGameObject().GetTransform())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->AddListener(*this);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    // Only the list entry goes; the filter units are not touched here. If this was the active
    // listener, the one before it in the list takes over.
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->RemoveListener(*this);
}
