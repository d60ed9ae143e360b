#pragma once

// The animators the update evaluates: one list for the frame and one for the fixed step. An
// animator records its position in each list, so that removal is one swap.

#include <cstddef>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Animator;

// The job entries of one update, one per animator, reused by every step: on the stack for small
// lists (the entries and their alignment slack below kStackBytes), else from the temporary
// allocator until the update ends.
class AnimatorJobScratch
{
public:
    enum
    {
        kStackBytes = 2000,
        kAlignment = 16
    };

    explicit AnimatorJobScratch(size_t capacity);
    ~AnimatorJobScratch();
    AnimatorJobScratch(const AnimatorJobScratch&) = delete;
    AnimatorJobScratch& operator=(const AnimatorJobScratch&) = delete;

    static bool FitsOnStack(size_t capacity) { return capacity * sizeof(JobBatchEntry) + kAlignment - 1 < kStackBytes; }
    bool IsOnStack() const { return m_Heap == nullptr; }

    // Entries beyond the capacity are dropped.
    void Clear() { m_Count = 0; }
    void Add(const JobBatchEntry& entry)
    {
        if (m_Count < m_Capacity)
            m_Entries[m_Count++] = entry;
    }
    JobBatchEntry* Entries() { return m_Entries; }
    size_t Count() const { return m_Count; }
    size_t Capacity() const { return m_Capacity; }

private:
    alignas(kAlignment) unsigned char m_Stack[kStackBytes];
    void* m_Heap = nullptr;
    JobBatchEntry* m_Entries = nullptr;
    size_t m_Capacity = 0;
    size_t m_Count = 0;
};

class AnimatorManager
{
public:
    AnimatorManager();

    // Lists an enabled animator of an active game object that has a controller: the fixed-step
    // list for update mode 1, the frame list otherwise.
    void AddAnimator(Animator& animator);
    // Takes the animator out of both lists.
    void RemoveAnimator(Animator& animator);

    const dynamic_array<Animator*>& GetAnimators() const { return m_Animators; }
    const dynamic_array<Animator*>& GetFixedAnimators() const { return m_FixedAnimators; }

    // The four player-loop hooks: the frame list's and the fixed-step list's first and second
    // passes.
    void UpdateStateMachines();
    void UpdateWriteBack();
    void UpdateFixedStateMachines();
    void UpdateFixedWriteBack();

private:
    // The frame's delta, real delta and whether time advances.
    bool FrameDeltas(float& delta, float& realDelta);

    dynamic_array<Animator*> m_Animators;
    dynamic_array<Animator*> m_FixedAnimators;
    double m_LastRealtime = -1.0;
    float m_RealDelta = 0.0f;
};

// Evaluates the animators: the first pass advances their state machines and layers (one job per
// animator) and sends their state messages; the second writes the visible ones back.
void UpdateAnimators(Animator* const* animators, size_t count, bool firstPass, bool secondPass, float deltaTime, float realDeltaTime);

// Made by the animator's class start-up; null before and after.
AnimatorManager* GetAnimatorManager();
void CreateAnimatorManager();
void DestroyAnimatorManager();
