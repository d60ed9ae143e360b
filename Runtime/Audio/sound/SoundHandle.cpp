/*
 * Tracks the life of one kit sound and counts the handles that reach it. A record opens its sound
 * in steps as UpdateLoadState is polled, hands out channels through CreateChannel, and parks
 * channels asked for too early in a pending list that the manager starts later. Handles share a
 * block whose pointer the record clears when it goes, so a handle can outlive its record and then
 * reads null. Dropping the last handle of a loaded or failed record queues it with the manager
 * instead of deleting it on the spot. That path asserts the main thread.
 */
#include "Runtime/Audio/sound/SoundHandle.h"

#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/Audio/sound/AssertMainThread.h"
#include "Runtime/Audio/sound/LoopGuard.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/Object.h"

#define SOUNDKIT_REPORT_SOURCE "Runtime/Audio/sound/SoundManager"

using namespace SoundKit;

template<>
const char* SoundUserDataGeneric::GetUserDataString<SoundHandleInstance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}

SoundHandleInstance::SoundHandleInstance(SoundManager& manager, unsigned mode, uint32_t flags, InstanceID clip)
    : m_Manager(manager),
      m_UserData(SoundUserDataGeneric::Make(this)),
      m_Mode(mode),
      m_ClipInstanceID(clip),
      m_Flags(flags)
{
    // A raw pointer cached once; SoundManager::ForgetClip nulls it when the clip is destroyed.
    m_Clip = Object::IDToPointer(clip, 0);
    // The block carries the record's own reference, so a count of 1 means that no handle is left.
    m_Weak = WeakPtr<SoundHandleInstance>::CreateSharedData(this);
}

SoundHandleInstance::~SoundHandleInstance()
{
    LoopGuard guard(SOUNDKIT_REPORT_SOURCE);
    for (ListNode<SoundChannelInstance>* node = m_Channels.begin(); node != m_Channels.end();)
    {
        guard.Check(__LINE__);
        // Read first, because destroying a channel takes its embedded node with it.
        ListNode<SoundChannelInstance>* next = node->next;
        SoundChannelInstance* channel = node->owner;
        // A channel without a kit channel has no end callback to free it.
        if (channel->GetSoundKitChannel() == nullptr)
            DestroyChannelWithoutKitChannel(channel);
        else
            channel->Stop();
        node = next;
    }
    DetachHandles();
    LeaveSiblingRing();
    // A record that still has a container releases just that and leaves m_Sound, which was taken
    // from it, alone. Without sub-sounds UpdateLoadState moved the pointer into m_Sound and
    // cleared m_Container, so either way one release is made.
    if (m_Container != nullptr)
        SOUNDKIT_CHECK(m_Container->release());
    else if (m_Sound != nullptr)
        SOUNDKIT_CHECK(m_Sound->release());
    m_Node.RemoveFromList();
}

// Includes the record's own reference; 0 once DetachHandles has run, which keeps
// ReleaseIfNotReferenced from matching a detached record.
int SoundHandleInstance::GetReferenceCount() const
{
    return m_Weak != nullptr ? m_Weak->referenceCount.load(std::memory_order_acquire) : 0;
}

void SoundHandleInstance::DetachHandles()
{
    // Dispose detaches first and the destructor comes here again later; the second call must not
    // drop a reference twice.
    if (m_Weak == nullptr)
        return;
    m_Weak->pointer = nullptr;
    WeakPtr<SoundHandleInstance>::ReleaseSharedData(m_Weak);
    m_Weak = nullptr;
}

// A record alone is a ring of one that points at itself, so leaving twice changes nothing. With A,
// B, C in a ring, B leaving links A to C and leaves B pointing at itself.
void SoundHandleInstance::LeaveSiblingRing()
{
    m_SiblingPrevious->m_SiblingNext = m_SiblingNext;
    m_SiblingNext->m_SiblingPrevious = m_SiblingPrevious;
    m_SiblingPrevious = m_SiblingNext = this;
}

void SoundHandleInstance::InsertSiblingAfter(SoundHandleInstance* other)
{
    other->LeaveSiblingRing();
    other->m_SiblingPrevious = this;
    // Takes the old successor before it is overwritten below. With A alone and B inserted, both of
    // B's links point to A and both of A's to B.
    other->m_SiblingNext = m_SiblingNext;
    m_SiblingNext->m_SiblingPrevious = other;
    m_SiblingNext = other;
}

// Each call advances by at most one step: container to sub-sound or loaded, then sub-sound to
// loaded. A record already loaded or failed is left as it is.
void SoundHandleInstance::UpdateLoadState()
{
    AssertMainThread("void SoundHandle::Instance::UpdateLoadState()");
    OpenState state = kOpenStateLoading;
    if (m_LoadState == SoundHandle::kLoadStateLoadingContainer)
    {
        m_Container->getOpenState(&state, NULL, NULL, NULL);
        if (state == kOpenStateError)
            m_LoadState = SoundHandle::kLoadStateFailed;
        if (state != kOpenStateReady)
            return;
        SOUNDKIT_CHECK(m_Container->setUserData(&m_UserData));
        int numSubSounds = 0;
        SOUNDKIT_CHECK(m_Container->getNumSubSounds(&numSubSounds));
        if (numSubSounds < 1)
        {
            // With no sub-sounds the opened sound is itself the one to play, and m_SubSoundIndex
            // is not used. Clearing m_Container keeps a single owner pointer for the destructor.
            m_Sound = m_Container;
            m_Container = nullptr;
            m_LoadState = SoundHandle::kLoadStateLoaded;
        }
        else if (m_Container->getSubSound(m_SubSoundIndex, &m_Sound) == kResultOK)
            m_LoadState = SoundHandle::kLoadStateLoadingSubSound;
    }
    else if (m_LoadState == SoundHandle::kLoadStateLoadingSubSound)
    {
        m_Sound->getOpenState(&state, NULL, NULL, NULL);
        if (state == kOpenStateError)
            m_LoadState = SoundHandle::kLoadStateFailed;
        if (state != kOpenStateReady)
            return;
        SOUNDKIT_CHECK(m_Sound->setUserData(&m_UserData));
        m_LoadState = SoundHandle::kLoadStateLoaded;
    }
}

SoundChannel SoundHandleInstance::CreateChannel(SoundHandle& handle, bool paused)
{
    AssertMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == SoundHandle::kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    if ((m_Flags & SoundHandle::kFlagOneSoundPerChannel) != 0 && !m_Channels.empty())
    {
        // The copy is forced new, since a shared lookup could return this very record. Joining the
        // ring below lets DynamicUnload find it from any sibling.
        SoundHandle copy = m_Manager.GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_ClipInstanceID, true);
        SoundHandleInstance* record = copy.GetInstance();
        if (record == nullptr)
            return SoundChannel();
        InsertSiblingAfter(record);
        if (record->m_LoadState == SoundHandle::kLoadStateFailed)
        {
            m_Manager.DisposeSound(record);
            return SoundChannel();
        }
        // This may drop the last handle of the current record and queue it for disposal, so from
        // here on only the copy is used. The recursive call goes one level deep, because the copy
        // has no channels yet.
        handle = copy;
        if (record->m_LoadState == SoundHandle::kLoadStateLoaded)
            return record->CreateChannel(handle, paused);
        SoundChannelInstance* pending = ZOLVA_NEW(SoundChannelInstance, kMemAudio)(handle, paused);
        record->m_PendingChannels.push_back(pending->m_PendingNode);
        record->m_Channels.push_back(pending->m_SoundNode);
        return SoundChannel(pending);
    }

    SoundChannelInstance* instance = ZOLVA_NEW(SoundChannelInstance, kMemAudio)(handle, paused);
    if (m_LoadState != SoundHandle::kLoadStateLoaded)
    {
        // Linked in both lists: the pending one lets the manager start it after loading, the other
        // lets Dispose and the destructor stop it.
        m_PendingChannels.push_back(instance->m_PendingNode);
        m_Channels.push_back(instance->m_SoundNode);
        return SoundChannel(instance);
    }
    Channel* channel = nullptr;
    SoundKit::System* system = nullptr;
    m_Sound->getSystemObject(&system);
    // The kit channel starts paused whatever the caller asked for; the caller's choice went to the
    // channel instance above.
    Result result = system->playSound(kChannelFree, m_Sound, true, &channel);
    if (result == kResultOK)
    {
        instance->SetSoundKitChannel(channel);
        m_Channels.push_back(instance->m_SoundNode);
        return SoundChannel(instance);
    }
    ReportPlayFailure(result, m_ClipInstanceID);
    // Not ready is a delay, not a refusal: the channel is kept pending and SoundManager::Update
    // tries again.
    if (result == kResultNotReady)
    {
        m_PendingChannels.push_back(instance->m_PendingNode);
        m_Channels.push_back(instance->m_SoundNode);
        return SoundChannel(instance);
    }
    // It was linked in no list and has no kit channel, so nothing else would free it.
    DestroyChannelWithoutKitChannel(instance);
    return SoundChannel();
}

// A record still loading is not queued here, even with no handle left; it stays in the manager's
// loading list and goes on being polled.
void SoundHandleInstance::ReleaseIfNotReferenced()
{
    if (GetReferenceCount() == 1 && (m_LoadState == SoundHandle::kLoadStateLoaded || m_LoadState == SoundHandle::kLoadStateFailed))
        m_Manager.DisposeSound(this);
}

void SoundHandleInstance::Dispose()
{
    // Keeps the count above 1 while channels stop, so a handle dropped meanwhile cannot queue the
    // record halfway through. After DetachHandles this handle sees null, and its destructor leaves
    // the record alone.
    SoundHandle hold(this);
    LoopGuard guard(SOUNDKIT_REPORT_SOURCE);
    for (ListNode<SoundChannelInstance>* node = m_Channels.begin(); node != m_Channels.end();)
    {
        guard.Check(__LINE__);
        ListNode<SoundChannelInstance>* next = node->next;
        node->owner->Stop();
        node = next;
    }
    DetachHandles();
    LeaveSiblingRing();
    m_Manager.DisposeSound(this);
}

SoundHandle::SoundHandle(Instance* instance)
{
    if (instance == nullptr || instance->m_Weak == nullptr)
        return;
    m_Data = instance->m_Weak;
    // Relaxed order is enough for taking a reference, since the count publishes no other data.
    m_Data->referenceCount.fetch_add(1, std::memory_order_relaxed);
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->referenceCount.fetch_add(1, std::memory_order_relaxed);
}

// The new reference is taken before the old one is dropped, so assigning a handle to itself never
// lets the count fall to the disposal mark.
SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    WeakPtr<Instance>::SharedData* old = m_Data;
    m_Data = other.m_Data;
    if (m_Data != nullptr)
        m_Data->referenceCount.fetch_add(1, std::memory_order_relaxed);
    if (old != nullptr)
    {
        // Read before the drop, because the block may be freed by it when the record is already
        // gone.
        Instance* previous = old->pointer;
        WeakPtr<Instance>::ReleaseSharedData(old);
        if (previous != nullptr)
            previous->ReleaseIfNotReferenced();
    }
    return *this;
}

SoundHandle::~SoundHandle()
{
    Release();
}

void SoundHandle::Release()
{
    if (m_Data == nullptr)
        return;
    // While a record exists it holds a reference itself, so the block outlives this drop.
    Instance* instance = m_Data->pointer;
    WeakPtr<Instance>::ReleaseSharedData(m_Data);
    m_Data = nullptr;
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

const SoundHandleAPI* SoundHandle::operator->() const
{
    AssertMainThread("SoundHandleAPI *SoundHandle::operator->() const");
    // Rebuilt on each use, so the answer follows a record that has gone since. The returned
    // pointer lives inside this handle and must not outlast it.
    m_API = SoundHandleAPI(GetInstance());
    return &m_API;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    AssertMainThread("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kLoadStateFailed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

int SoundHandleAPI::GetLoadState() const
{
    return m_Instance != nullptr ? m_Instance->m_LoadState : SoundHandle::kLoadStateNone;
}

float SoundHandleAPI::GetLengthMS() const
{
    // Before the loaded state m_Sound may still be null or not open.
    if (m_Instance == nullptr || m_Instance->m_LoadState != SoundHandle::kLoadStateLoaded)
        return 0.0f;
    SoundHandleInstance* instance = m_Instance;
    unsigned length = 0;
    SOUNDKIT_CHECK(instance->m_Sound->getLength(&length, kTimeUnitMS));
    return float(length);
}
