#pragma once

#include <cstdint>
#include <string>

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Audio/sound/WeakPtr.h"
#include "Runtime/ObjectModel/InstanceID.h"

class Object;
class SoundChannel;
class SoundChannelInstance;
class SoundManager;
class SoundHandle;

// Bulk sound data in a file. Offset and size are 64-bit; the kit addresses 32 bits of a file.
struct SoundResource
{
    std::string path;
    uint64_t offset = 0;
    uint64_t size = 0;

    bool operator==(const SoundResource& other) const = default;
};

// What a handle may ask of its record; a handle without a record answers neutral values.
class SoundHandleAPI
{
public:
    explicit SoundHandleAPI(class SoundHandleInstance* instance) : m_Instance(instance) {}
    // 0 none, 1 loading the container, 2 loading the sub-sound, 3 loaded, 4 failed.
    int GetLoadState() const;
    // 0 unless loaded.
    float GetLengthMS() const;

private:
    class SoundHandleInstance* m_Instance;
};

// One kit sound the engine plays, owned by the SoundManager, in exactly one of its loading,
// loaded and disposed lists. Handles reach it through a weak block that it clears when it goes.
class SoundHandleInstance
{
public:
    // manager: the sound manager that owns the record and takes it back when it is disposed.
    SoundHandleInstance(SoundManager& manager, unsigned mode, uint32_t flags, InstanceID clip);
    // Stops its channels (freeing those that never got a kit channel) and releases the kit sound.
    ~SoundHandleInstance();
    SoundHandleInstance(const SoundHandleInstance&) = delete;
    SoundHandleInstance& operator=(const SoundHandleInstance&) = delete;

    void UpdateLoadState();
    // The caller's handle is replaced when the channel needs a record of its own.
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    // Disposes a loaded or failed record whose last handle went.
    void ReleaseIfNotReferenced();
    // Stops every channel, cuts every handle off and queues the record for destruction.
    void Dispose();
    // Every handle now sees no record; idempotent.
    void DetachHandles();
    void LeaveSiblingRing();
    void InsertSiblingAfter(SoundHandleInstance* other);
    int GetReferenceCount() const;

    // Held rather than looked up: the audio manager's slot is empty while it is destroyed, and
    // the records released then still go back to their manager.
    SoundManager& m_Manager;
    ListNode<SoundHandleInstance> m_Node{this};
    SoundUserDataGeneric m_UserData;
    int m_SubSoundIndex = -1;
    List<SoundChannelInstance> m_Channels;
    // The sound opened from the resource while it is not known whether it has sub-sounds.
    SoundKit::Sound* m_Container = nullptr;
    SoundKit::Sound* m_Sound = nullptr;
    int m_LoadState = 1;
    unsigned m_Mode = 0;
    InstanceID m_ClipInstanceID = 0;
    Object* m_Clip = nullptr;
    uint32_t m_Flags = 0;
    SoundResource m_Resource;
    List<SoundChannelInstance> m_PendingChannels;
    SoundHandleInstance* m_SiblingPrevious = this;
    SoundHandleInstance* m_SiblingNext = this;
    bool m_Disposed = false;
    WeakPtr<SoundHandleInstance>::SharedData* m_Weak = nullptr;
};

// A counted reference to a sound record. Dropping the last one of a loaded record queues the
// record for disposal at the next SoundManager::Update. Copies may be made on any thread.
class SoundHandle
{
public:
    using Instance = SoundHandleInstance;
    enum LoadState
    {
        kLoadStateNone = 0,
        kLoadStateLoadingContainer = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4
    };
    enum Flags : uint32_t
    {
        // GetHandle may return this record again for the same request.
        kFlagShareable = 1u << 0,
        // A second channel needs a record (a kit sound) of its own.
        kFlagOneSoundPerChannel = 1u << 1
    };

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release();
    Instance* GetInstance() const { return m_Data != nullptr ? m_Data->pointer : nullptr; }
    bool IsNull() const { return GetInstance() == nullptr; }
    const SoundHandleAPI* operator->() const;
    // None when there is no record or it failed.
    SoundChannel CreateChannel(bool paused);

private:
    WeakPtr<Instance>::SharedData* m_Data = nullptr;
    mutable SoundHandleAPI m_API{nullptr};
};
