/*
 * Implements the group and snapshot assets and the typed lookups that turn stored references into
 * live objects. Both classes follow one pattern: a transfer body shared by the stream types, a
 * GUID renewed on awake for objects made from code, and a registration that makes sure NamedObject
 * is registered first. The lookups compare class IDs before casting, so callers have to handle
 * null.
 */
#include "Runtime/Audio/Mixer/AudioMixerGroup.h"

#include "Runtime/Audio/Mixer/AudioMixer.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/TransferSlots.h"

namespace
{
// The mode is a set of bits, so sharing any bit with the constant is enough; comparing for
// equality would miss combined modes.
bool IsCreatedFromCode(AwakeFromLoadMode mode)
{
    return (unsigned(mode) & unsigned(kInstantiateOrCreateFromCodeAwakeFromLoad)) != 0;
}

// classID must be the ID of T, as it is all that justifies the static_cast. The match is exact: an
// object of a class derived from T with its own ID gives null.
template<class T>
T* ResolveAs(InstanceID instanceID, int classID)
{
    Object* object = InstanceIDToObject(instanceID);
    if (object == nullptr || object->GetClassIDVirtual() != classID)
        return nullptr;
    return static_cast<T*>(object);
}
} // namespace

AudioMixerGroup* ResolveMixerGroup(const PPtr<AudioMixerGroup>& group)
{
    return ResolveAs<AudioMixerGroup>(group.GetInstanceID(), kAudioMixerGroupClassID);
}

AudioMixerSnapshot* ResolveMixerSnapshot(const PPtr<AudioMixerSnapshot>& snapshot)
{
    return ResolveAs<AudioMixerSnapshot>(snapshot.GetInstanceID(), kAudioMixerSnapshotClassID);
}

AudioMixer* ResolveMixer(const PPtr<AudioMixer>& mixer)
{
    return ResolveAs<AudioMixer>(mixer.GetInstanceID(), kAudioMixerClassID);
}

AudioMixerGroup::~AudioMixerGroup() = default;

void AudioMixerGroup::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    // Runs after the base class has awoken and overwrites any GUID the object already carried, so
    // a copy does not share its source's identity.
    if (IsCreatedFromCode(mode))
        m_GroupID = GenerateGUID();
}

// The calls fix the order of the stored fields, which differs from the declaration order in the
// class: m_Children is declared first but transferred last. Reordering them changes the layout.
template<class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
}

// The body of Transfer is visible only in this source file, so whatever instantiates it must stand
// here, after the body.
ZOLVA_DEFINE_TRANSFER_SLOTS(AudioMixerGroup)

void AudioMixerGroup::RegisterClass()
{
    // The record below names NamedObject as its base. The test keeps NamedObject from being
    // registered again when another class, such as AudioMixerSnapshot, got there first.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kAudioMixerGroupClassID, kNamedObjectClassID, "AudioMixerGroup", sizeof(AudioMixerGroup),
                          &Object::ProduceHelper<AudioMixerGroup>, false);
}

void AudioMixerGroup::InstallClassCallbacks()
{
    // Passes RegisterClass as a function pointer instead of calling it; the other three callbacks
    // are unused.
    Object::RegisterClassCallbacks(kAudioMixerGroupClassID, &AudioMixerGroup::RegisterClass, nullptr, nullptr, nullptr);
}

AudioMixerSnapshot::~AudioMixerSnapshot() = default;

void AudioMixerSnapshot::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    if (IsCreatedFromCode(mode))
        m_SnapshotID = GenerateGUID();
}

// Stores the same fields as a group in the same order, without a child list.
template<class TransferFunction>
void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_SnapshotID, "m_SnapshotID");
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioMixerSnapshot)

void AudioMixerSnapshot::RegisterClass()
{
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kAudioMixerSnapshotClassID, kNamedObjectClassID, "AudioMixerSnapshot", sizeof(AudioMixerSnapshot),
                          &Object::ProduceHelper<AudioMixerSnapshot>, false);
}

void AudioMixerSnapshot::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kAudioMixerSnapshotClassID, &AudioMixerSnapshot::RegisterClass, nullptr, nullptr, nullptr);
}
