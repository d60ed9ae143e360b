/*
 * Keeps each sound record in a loading, loaded or disposed list and moves it between them as it
 * opens, plays and ends. GetHandle and createSound make records; Update then polls those loading,
 * starts their waiting channels, retries deferred ones and deletes disposed records whose load has
 * settled. DisposeSound merely queues, so a record stays valid for callers further up the stack
 * until Update runs. Shutdown relies on the same cycle, calling Update and the kit's own update
 * until the lists are empty.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include <chrono>
#include <thread>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/Audio/sound/AssertMainThread.h"
#include "Runtime/Audio/sound/LoopGuard.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

#define SOUNDKIT_REPORT_SOURCE "Runtime/Audio/sound/SoundManager"

using namespace SoundKit;

SoundManager* GetSoundManager()
{
    AudioManager* manager = GetAudioManagerPointer();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

void ReportPlayFailure(Result result, InstanceID clip)
{
    if (result == kResultChannelAlloc)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", clip);
    else if (result == kResultNotReady)
        WarningStringMsg("Streaming system overload -- deferring playback. SoundKit Error: %s", GetSoundKitErrorText(result));
    else
        ErrorStringMsg("Sound could not be played. SoundKit Error: %s", GetSoundKitErrorText(result));
}

SoundManager::SoundManager(SoundKit::System* system) : m_System(system) {}

SoundManager::~SoundManager()
{
    AssertMainThread("SoundManager::~SoundManager()");
    LoopGuard guard(SOUNDKIT_REPORT_SOURCE);
    // Loading records are drained first: Update moves each one to the loaded or the disposed list
    // once its load settles, and the steps below deal with those two lists.
    while (!m_Loading.empty())
    {
        guard.Check(__LINE__);
        Update();
        SOUNDKIT_CHECK(GetSystem()->update());
    }
    for (ListNode<SoundHandleInstance>* node = m_Loaded.begin(); node != m_Loaded.end();)
    {
        // DisposeSound relinks the node into m_Disposed, so following node->next afterwards would
        // walk the wrong list and miss this one's end.
        ListNode<SoundHandleInstance>* next = node->next;
        DisposeSound(node->owner);
        node = next;
    }
    FlushDisposedSounds();
    m_Channels.clear();
}

namespace
{
// Clips of compression format 7 loop past the encoder's 2112 lead-in samples; the result is
// ignored (a sound not ready yet, or one shorter than the range, keeps its loop).
void ApplyLoopPointRule(Sound* sound, InstanceID clipID)
{
    Object* object = Object::IDToPointer(clipID, 0);
    // The exact class test is what permits the static_cast below. A clip already destroyed, or an
    // ID that resolves to nothing, ends here too.
    if (sound == nullptr || object == nullptr || object->GetClassIDVirtual() != kAudioClipClassID)
        return;
    AudioClip& clip = *static_cast<AudioClip*>(object);
    if (clip.GetCompressionFormat() != 7)
        return;
    const unsigned kLeadIn = 2112;
    // The end is the clip's length in samples shifted by the lead-in: 2 seconds at 44100 Hz give
    // 88200 + 2112 = 90312.
    float end = clip.GetLength() * float(clip.GetFrequency()) + float(kLeadIn);
    sound->setLoopPoints(kLeadIn, kTimeUnitPCM, unsigned(end), kTimeUnitPCM);
}
} // namespace

SoundHandle SoundManager::GetHandle(const SoundResource& resource, int subSoundIndex, unsigned mode, uint32_t flags,
                                    InstanceID clip, bool forceNew)
{
    AssertMainThread("SoundHandle SoundManager::GetHandle(const SoundResource &, int, SoundKit::Mode, UInt32, PPtr<SampleClip>, bool)");
    if (!forceNew)
    {
        // Looks through the loaded list alone, so a second request for a resource still loading
        // makes another record. The shareable flag is tested on the existing record, not on the
        // request, and the clip is not compared: a shared record keeps the clip it was made for.
        for (ListNode<SoundHandleInstance>* node = m_Loaded.begin(); node != m_Loaded.end(); node = node->next)
        {
            SoundHandleInstance* record = node->owner;
            if (record->m_Resource == resource && record->m_SubSoundIndex == subSoundIndex && record->m_Mode == mode &&
                (record->m_Flags & SoundHandle::kFlagShareable) != 0)
                return SoundHandle(record);
        }
    }
    // The kit addresses a file with 32 bits: a range beyond cannot be opened.
    if (resource.offset > 0xFFFFFFFFull || resource.size > 0xFFFFFFFFull)
    {
        ErrorStringMsg("Error: Cannot create SoundKit::Sound instance for resource %s, (%s)", resource.path.c_str(),
                       GetSoundKitErrorText(kResultFileBad));
        return SoundHandle();
    }

    SoundHandleInstance* record = ZOLVA_NEW(SoundHandleInstance, kMemAudio)(*this, mode, flags, clip);
    record->m_SubSoundIndex = subSoundIndex;
    record->m_Resource = resource;
    // Only records in m_Loading are polled towards m_Loaded by Update. A blocking one goes
    // straight to m_Loaded, and AwaitLoading brings its state up to date before a handle is
    // returned.
    bool nonBlocking = (mode & kModeNonBlocking) != 0;
    (nonBlocking ? m_Loading : m_Loaded).push_back(record->m_Node);

    CreateSoundExInfo exinfo = {};
    exinfo.cbsize = sizeof(CreateSoundExInfo);
    exinfo.suggestedsoundtype = nonBlocking ? kSoundTypeUnknown : kSoundTypeContainer;
    // The kit keeps a pointer into the record, so the record must stay at its address while the
    // sound lives.
    exinfo.userdata = &record->m_UserData;
    // The range check above makes both casts lossless; without it an offset of 4294967296 would
    // turn into 0 and open the start of the file.
    exinfo.fileoffset = unsigned(resource.offset);
    exinfo.length = unsigned(resource.size);
    Result result = GetSystem()->createSound(resource.path.c_str(), mode, &exinfo, &record->m_Container);
    if (result == kResultFormat)
    {
        // A blocking open first suggests a container; when the format is refused, it is tried once
        // more with the type left unknown.
        exinfo.suggestedsoundtype = kSoundTypeUnknown;
        result = GetSystem()->createSound(resource.path.c_str(), mode, &exinfo, &record->m_Container);
    }
    if (result != kResultOK)
    {
        ErrorStringMsg("Error: Cannot create SoundKit::Sound instance for resource %s, (%s)", resource.path.c_str(),
                       GetSoundKitErrorText(result));
        // No handle exists yet, so deleting directly is fine: the destructor unlinks the node from
        // its list and skips the release when no sound was opened.
        ZOLVA_DELETE(record, kMemAudio);
        return SoundHandle();
    }
    if (nonBlocking || AwaitLoading(record))
    {
        ApplyLoopPointRule(record->m_Container, clip);
        return SoundHandle(record);
    }
    ZOLVA_DELETE(record, kMemAudio);
    return SoundHandle();
}

Result SoundManager::createSound(const char* name, unsigned mode, CreateSoundExInfo* exinfo, SoundHandle& handle,
                                 uint32_t flags, InstanceID clip)
{
    AssertMainThread("SoundKit::Result SoundManager::createSound(const char *, SoundKit::Mode, SoundKit::CreateSoundExInfo *, SoundHandle &, UInt32, PPtr<SampleClip>)");
    SoundHandleInstance* record = ZOLVA_NEW(SoundHandleInstance, kMemAudio)(*this, mode, flags, clip);
    // The sound arrives directly in m_Sound with no container step, so the record starts out as
    // loaded. A non-blocking one still enters m_Loading, and the next Update moves it on without
    // polling the kit; a channel asked for before the kit is ready is deferred by CreateChannel.
    record->m_LoadState = SoundHandle::kLoadStateLoaded;
    bool nonBlocking = (mode & kModeNonBlocking) != 0;
    (nonBlocking ? m_Loading : m_Loaded).push_back(record->m_Node);
    // Writes into the caller's structure, replacing any user data it held.
    if (exinfo != nullptr)
        exinfo->userdata = &record->m_UserData;
    Result result = GetSystem()->createSound(name, mode, exinfo, &record->m_Sound);
    if (result != kResultOK)
    {
        // The caller's handle is emptied on failure, which may dispose the record it held before.
        handle = SoundHandle();
        ZOLVA_DELETE(record, kMemAudio);
        return result;
    }
    if (nonBlocking || AwaitLoading(record))
    {
        ApplyLoopPointRule(record->m_Sound, clip);
        handle = SoundHandle(record);
        return kResultOK;
    }
    ZOLVA_DELETE(record, kMemAudio);
    handle = SoundHandle();
    return kResultFileNotFound;
}

SoundHandle SoundManager::GetHandleFromSoundKitSound(Sound* sound, uint32_t flags, InstanceID clip)
{
    AssertMainThread("SoundHandle SoundManager::GetHandleFromSoundKitSound(SoundKit::Sound *, UInt32, PPtr<SampleClip>)");
    if (sound == nullptr)
        return SoundHandle();
    // Finding the existing record matters for ownership: each record releases its m_Sound when
    // destroyed, so two records around one sound would release it twice.
    for (ListNode<SoundHandleInstance>* node = m_Loaded.begin(); node != m_Loaded.end(); node = node->next)
        if (node->owner->m_Sound == sound)
            return SoundHandle(node->owner);
    // The record takes the sound over and releases it once disposed. Mode 0 is a placeholder,
    // replaced by the kit's own value below.
    SoundHandleInstance* instance = ZOLVA_NEW(SoundHandleInstance, kMemAudio)(*this, 0, flags, clip);
    instance->m_Sound = sound;
    SOUNDKIT_CHECK(sound->getMode(&instance->m_Mode));
    instance->m_LoadState = SoundHandle::kLoadStateLoaded;
    m_Loaded.push_back(instance->m_Node);
    return SoundHandle(instance);
}

bool SoundManager::AwaitLoading(SoundHandleInstance* record)
{
    AssertMainThread("bool SoundManager::AwaitLoading(SoundHandle::Instance *)");
    // Two polls match the two steps of UpdateLoadState, container then sub-sound. The result only
    // rules out failure: a record still loading after both polls also gives true.
    for (int poll = 0; poll < 2; ++poll)
    {
        if (record->m_LoadState == SoundHandle::kLoadStateLoaded || record->m_LoadState == SoundHandle::kLoadStateFailed)
            break;
        record->UpdateLoadState();
    }
    return record->m_LoadState != SoundHandle::kLoadStateFailed;
}

void SoundManager::DisposeSound(SoundHandleInstance* record)
{
    AssertMainThread("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    // A repeated call must not relink the record. CreateChannel reads the same flag to refuse new
    // channels.
    if (record->m_Disposed)
        return;
    // Takes the node out of whichever list it was in; Update deletes the record later, once it is
    // no longer loading.
    m_Disposed.push_back(record->m_Node);
    record->m_Disposed = true;
}

// In a ring of A, B and C, unloading A disposes B, then C, and A last, when its next link points
// back to itself. Records are only queued here, so the pointer stays valid throughout.
void SoundManager::DynamicUnload(SoundHandleInstance* record)
{
    AssertMainThread("void SoundManager::DynamicUnload(SoundHandle::Instance *)");
    LoopGuard guard(SOUNDKIT_REPORT_SOURCE);
    // Each Dispose takes its record out of the ring: walk until the ring is gone.
    while (record->m_SiblingNext != record)
    {
        guard.Check(__LINE__);
        record->m_SiblingNext->Dispose();
    }
    record->Dispose();
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    // Registering a clip twice moves it to the end and does not list it twice.
    m_ModifiedClips.push_back(clip->m_ModifiedNode);
}

void SoundManager::UnloadDynamicClip(SampleClip* clip)
{
    if (SoundHandleInstance* record = clip->GetSoundHandle().GetInstance())
        DynamicUnload(record);
    // Done even when the clip has no record, and harmless when it was not listed.
    clip->m_ModifiedNode.RemoveFromList();
}

void SoundManager::ForgetClip(const Object* clip)
{
    // Disposed records are included because they live on until Update deletes them. The clip is
    // only compared by address, never read, and no node moves, so the plain walk is enough.
    for (List<SoundHandleInstance>* list : {&m_Loading, &m_Loaded, &m_Disposed})
    {
        for (ListNode<SoundHandleInstance>* node = list->begin(); node != list->end(); node = node->next)
        {
            if (node->owner->m_Clip == clip)
                node->owner->m_Clip = nullptr;
        }
    }
}

// Blocks the main thread until every disposed record is gone. A record disposed while loading
// cannot be deleted until its load settles, hence the repeated kit updates and the 10 ms pauses
// between them.
void SoundManager::FlushDisposedSounds()
{
    AssertMainThread("void SoundManager::FlushDisposedSounds()");
    LoopGuard guard(SOUNDKIT_REPORT_SOURCE);
    while (!m_Disposed.empty())
    {
        guard.Check(__LINE__);
        Update();
        SOUNDKIT_CHECK(GetSystem()->update());
        if (!m_Disposed.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SoundManager::UpdateChannels()
{
    AssertMainThread("void SoundManager::UpdateChannels()");
    for (ListNode<SoundChannelInstance>* node = m_Channels.begin(); node != m_Channels.end();)
    {
        // Read before the call, so the walk does not depend on this node afterwards.
        ListNode<SoundChannelInstance>* next = node->next;
        node->owner->Update();
        node = next;
    }
}

// Sorts each waiting channel into one of three outcomes: stopped ones are destroyed, started ones
// leave the pending list, and failed ones stay in it for a later try. The record's sound must
// already be loaded.
SoundManager::PendingOutcome SoundManager::StartPendingChannels(SoundHandleInstance& record)
{
    PendingOutcome outcome;
    LoopGuard guard(SOUNDKIT_REPORT_SOURCE);
    for (ListNode<SoundChannelInstance>* node = record.m_PendingChannels.begin(); node != record.m_PendingChannels.end();)
    {
        guard.Check(__LINE__);
        ListNode<SoundChannelInstance>* next = node->next;
        SoundChannelInstance* channel = node->owner;
        if (channel->m_StoppedWhilePending)
        {
            // Never given a kit channel, so no end callback will free it.
            DestroyChannelWithoutKitChannel(channel);
            ++outcome.stopped;
            node = next;
            continue;
        }
        Channel* kitChannel = nullptr;
        // Started paused so that the buffered parameters and the volume are in place before
        // UpdatePauseState may let it be heard.
        Result result = GetSystem()->playSound(kChannelFree, record.m_Sound, true, &kitChannel);
        if (result == kResultOK)
        {
            channel->SetSoundKitChannel(kitChannel);
            channel->ApplyBufferedParameters();
            channel->UpdateVolume();
            channel->UpdatePauseState();
            // Leaves the pending list alone; the link in the record's m_Channels stays, so the
            // record can still stop the channel.
            channel->m_PendingNode.RemoveFromList();
            ++outcome.started;
        }
        else
        {
            // The channel stays pending, so a lasting failure is logged again at each retry.
            ReportPlayFailure(result, record.m_ClipInstanceID);
            ++outcome.failed;
        }
        node = next;
    }
    return outcome;
}

// The order of the passes matters: a record that fails in the first pass is deleted by the last
// one in the same call, and one that has just loaded gets its failed starts retried in the middle
// pass.
void SoundManager::Update()
{
    AssertMainThread("void SoundManager::Update()");
    UpdateChannels();

    LoopGuard guard(SOUNDKIT_REPORT_SOURCE);
    for (ListNode<SoundHandleInstance>* node = m_Loading.begin(); node != m_Loading.end();)
    {
        guard.Check(__LINE__);
        // Read first, since every way out of loading relinks the node into another list.
        ListNode<SoundHandleInstance>* next = node->next;
        SoundHandleInstance* record = node->owner;
        record->UpdateLoadState();
        if (record->m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            if (!record->m_PendingChannels.empty())
            {
                PendingOutcome outcome = StartPendingChannels(*record);
                // Nothing started or failed means that every waiting channel had been stopped. Two
                // stopped channels give 0, 0 and 2, and the record is disposed; one stopped and
                // one failed keep it, for the retry.
                if (outcome.started == 0 && outcome.failed == 0)
                {
                    DisposeSound(record);
                    node = next;
                    continue;
                }
            }
            m_Loaded.push_back(record->m_Node);
        }
        else if (record->m_LoadState == SoundHandle::kLoadStateFailed)
            DisposeSound(record);
        node = next;
    }

    // Channels deferred on a loaded record, or whose start failed above, are retried until they
    // start or are stopped.
    for (ListNode<SoundHandleInstance>* node = m_Loaded.begin(); node != m_Loaded.end();)
    {
        guard.Check(__LINE__);
        ListNode<SoundHandleInstance>* next = node->next;
        // The outcome is not used here: a loaded record stays in its list even if all its waiting
        // channels were stopped.
        if (!node->owner->m_PendingChannels.empty())
            StartPendingChannels(*node->owner);
        node = next;
    }

    for (ListNode<SoundHandleInstance>* node = m_Disposed.begin(); node != m_Disposed.end();)
    {
        guard.Check(__LINE__);
        // Read first, because deleting the record destroys the node embedded in it.
        ListNode<SoundHandleInstance>* next = node->next;
        SoundHandleInstance* record = node->owner;
        // Nothing else polls a record disposed while loading: without this it would never be freed.
        if (record->m_LoadState == SoundHandle::kLoadStateLoadingContainer ||
            record->m_LoadState == SoundHandle::kLoadStateLoadingSubSound)
            record->UpdateLoadState();
        // A record still loading stays queued for the next Update, so its sound is not released
        // while it is opening.
        if (record->m_LoadState == SoundHandle::kLoadStateLoaded || record->m_LoadState == SoundHandle::kLoadStateFailed)
            ZOLVA_DELETE(record, kMemAudio);
        node = next;
    }
}
