#pragma once

#include <map>

#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/ObjectModel/GameManager.h"

enum
{
    kDelayedCallManagerClassID = 98
};

// When a delayed call may run. The player loop runs the manager with one of the run bits as
// mask; a call runs in the first run whose mask shares a bit with its mode and at which it is due.
enum DelayedCallMode
{
    kRunFixedFrameRate = 0x01, // fixed-step runs; due time on the fixed clock
    kRunDynamicFrameRate = 0x02, // runs after Update and LateUpdate; due time on the frame clock
    kRunStartupFrame = 0x04, // the frame-start run
    kWaitForNextFrame = 0x08, // never in the frame it was queued (or re-queued) in
    kAfterLoadingCompleted = 0x10, // the run after a level load
    kEndOfFrame = 0x20, // the end-of-frame run
    kCallOnClearAll = 0x40 // the callback still runs for a live object when the queue is cleared
};

// Runs callbacks bound to an object at a later time or frame. A call names its object by
// instance ID; when the object is gone by the time the call is due, only its clean-up runs.
// The manager owns its records; each record's clean-up runs exactly once unless the record ran
// to completion (a repeating call's clean-up runs when it is cancelled or cleared). Lives in
// game-manager slot 8. Main thread only; callbacks may queue and cancel calls of any object,
// the running one included.
class DelayedCallManager : public GlobalGameManager
{
public:
    using CallbackFunction = void (*)(Object* object, void* userData);
    using CleanupFunction = void (*)(void* userData);
    using PredicateFunction = bool (*)(void* userData, void* predicateData);

    struct DelayedCall
    {
        double time;
        int frame;
        float repeatRate;
        bool repeat;
        void* userData;
        CallbackFunction call;
        CleanupFunction cleanup;
        InstanceID object;
        int mode;
        int timeStamp;
    };

    explicit DelayedCallManager(MemLabelId label);
    // Frees the records without calling callbacks or clean-ups.
    ~DelayedCallManager() override;
    void CleanupBeforeDestroy() override;
    int GetClassIDVirtual() const override { return kDelayedCallManagerClassID; }

    // Queues a call due delay seconds from now on the clock its mode names; a repeat rate other
    // than 0 makes it repeating. The record stays owned by the manager; the answer is valid until
    // the record runs or is cancelled. A delay or repeat rate that is not finite is refused with
    // an error: the clean-up runs at once and the answer is null.
    const DelayedCall* CallDelayed(CallbackFunction callback, InstanceID object, void* userData, CleanupFunction cleanup,
                                   int mode, float delay, float repeatRate);
    // Removes every call of the object with that callback for which the predicate (when given)
    // answers true for (user data, predicateData); runs their clean-ups.
    void CancelCallDelayed(InstanceID object, CallbackFunction callback, PredicateFunction predicate, void* predicateData);
    // Removes every call of the object whose callback is either of the two; runs their clean-ups.
    void CancelCallDelayed2(InstanceID object, CallbackFunction callbackA, CallbackFunction callbackB);

    // One run: every due call whose mode shares a bit with mask, in due-time order.
    void Update(int mask);
    // Runs the callbacks of kCallOnClearAll calls of live objects and every clean-up, and
    // empties the queue.
    void ClearAll();

    size_t GetQueuedCount() const { return m_CallQueue.size(); }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    using Container = std::multimap<double, DelayedCall, std::less<double>,
                                    stl_allocator<std::pair<const double, DelayedCall>, kMemManagerId>>;

    template<class Matches>
    void CancelMatching(InstanceID object, Matches matches);

    Container m_CallQueue;
    Container::iterator m_NextIterator;
    int m_TimeStamp = 0;
};

// The manager in game-manager slot 8; null when not loaded.
DelayedCallManager* GetDelayedCallManager();

// Destroys the object (through DestroyObjectImmediately) once delay seconds have passed on the
// combined fixed and frame clock, or when the manager is cleared first. Null queues a call that
// destroys nothing. Does nothing without a DelayedCallManager.
void DestroyObjectDelayed(Object* object, float delay);
