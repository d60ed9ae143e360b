#include "Runtime/ObjectModel/DelayedCallManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/TimeManager.h"

namespace
{
double ActiveTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

int FrameCount()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

void DestroyDelayedCallback(Object* object, void*)
{
    DestroyObjectImmediately(object, false);
}
} // namespace

DelayedCallManager::DelayedCallManager(MemLabelId label) : GlobalGameManager(label),
                                                           m_NextIterator(m_CallQueue.end())
{
}

DelayedCallManager::~DelayedCallManager() = default;

void DelayedCallManager::CleanupBeforeDestroy()
{
    ClearAll();
    GameManager::CleanupBeforeDestroy();
}

const DelayedCallManager::DelayedCall* DelayedCallManager::CallDelayed(CallbackFunction callback, InstanceID object,
                                                                       void* userData, CleanupFunction cleanup,
                                                                       int mode, float delay, float repeatRate)
{
    // A NaN or infinite key would break the ordering of the queue (and with it every later run);
    // the caller's user data is released as if the call had been cancelled.
    if (!std::isfinite(delay) || !std::isfinite(repeatRate))
    {
        ErrorStringObjectMsg(object, "Delayed call refused: delay %f and repeat rate %f must be finite numbers of seconds",
                             double(delay), double(repeatRate));
        if (cleanup != nullptr)
            cleanup(userData);
        return nullptr;
    }

    TimeManager* time = GetTimeManager();
    double base = DBL_MAX;
    // A clock that is not finite (run by a NaN or infinite time scale) gives no usable key either;
    // every reading is checked, since std::min would drop a NaN one.
    bool finiteClock = true;
    auto read = [&finiteClock](double clock) {
        finiteClock = finiteClock && std::isfinite(clock);
        return clock;
    };
    if (time == nullptr)
        base = 0.0;
    else
    {
        if (mode & kRunFixedFrameRate)
            base = read(time->GetFixedCurTime());
        if (mode & kRunDynamicFrameRate)
            base = std::min(base, read(time->GetFrameCurTime()));
        if ((mode & (kRunFixedFrameRate | kRunDynamicFrameRate)) == 0)
            base = read(time->GetCurTime());
    }
    if (!finiteClock)
    {
        ErrorStringObjectMsg(object, "Delayed call refused: the clock reads %f seconds, not a finite time", base);
        if (cleanup != nullptr)
            cleanup(userData);
        return nullptr;
    }

    DelayedCall call;
    call.time = double(delay) + base;
    call.frame = (mode & kWaitForNextFrame) ? FrameCount() + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.call = callback;
    call.cleanup = cleanup;
    call.object = object;
    call.mode = mode;
    call.timeStamp = m_TimeStamp;
    // A multimap inserts after every record of an equal key, which keeps the queuing order.
    return &m_CallQueue.emplace(call.time, call)->second;
}

template<class Matches>
void DelayedCallManager::CancelMatching(InstanceID object, Matches matches)
{
    // Clean-ups run only once the walk is over: one may cancel further calls, and the walk must
    // not hold an iterator they could invalidate.
    std::vector<Container::node_type> removed;
    Container::iterator next;
    for (Container::iterator record = m_CallQueue.begin(); record != m_CallQueue.end(); record = next)
    {
        next = std::next(record);
        const DelayedCall& call = record->second;
        if (call.object != object || !matches(call))
            continue;
        if (record == m_NextIterator)
            m_NextIterator = next;
        removed.push_back(m_CallQueue.extract(record));
    }
    for (Container::node_type& node : removed)
    {
        if (node.mapped().cleanup != nullptr)
            node.mapped().cleanup(node.mapped().userData);
    }
}

void DelayedCallManager::CancelCallDelayed(InstanceID object, CallbackFunction callback, PredicateFunction predicate,
                                           void* predicateData)
{
    CancelMatching(object, [&](const DelayedCall& call) {
        return call.call == callback && (predicate == nullptr || predicate(call.userData, predicateData));
    });
}

void DelayedCallManager::CancelCallDelayed2(InstanceID object, CallbackFunction callbackA, CallbackFunction callbackB)
{
    CancelMatching(object, [&](const DelayedCall& call) { return call.call == callbackA || call.call == callbackB; });
}

void DelayedCallManager::Update(int mask)
{
    const double now = ActiveTime();
    const int frame = FrameCount();
    ++m_TimeStamp;

    Container::iterator record = m_CallQueue.begin();
    while (record != m_CallQueue.end())
    {
        // Comparing this way round also stops at a NaN clock.
        if (!(now >= record->first))
            break;
        m_NextIterator = std::next(record);
        DelayedCall& call = record->second;
        if ((call.mode & mask) != 0 && call.timeStamp != m_TimeStamp && frame >= call.frame)
        {
            Object* object = FindLiveObject(call.object);
            CallbackFunction callback = call.call;
            CleanupFunction cleanup = call.cleanup;
            void* userData = call.userData;
            if (object != nullptr && call.repeat)
            {
                // The same node is re-keyed at its new time, after every record of that time.
                Container::node_type node = m_CallQueue.extract(record);
                node.mapped().time += double(node.mapped().repeatRate);
                if (node.mapped().mode & kWaitForNextFrame)
                    node.mapped().frame = frame + 1;
                node.key() = node.mapped().time;
                m_CallQueue.insert(std::move(node));
                callback(object, userData);
            }
            else
            {
                m_CallQueue.erase(record);
                if (object != nullptr)
                    callback(object, userData);
                if (cleanup != nullptr)
                    cleanup(userData);
            }
        }
        record = m_NextIterator;
    }
    m_NextIterator = m_CallQueue.end();
}

void DelayedCallManager::ClearAll()
{
    // Callbacks and clean-ups may queue or cancel calls: each round takes the whole queue out
    // first, so every record is visited once and nothing is left behind without its clean-up.
    while (!m_CallQueue.empty())
    {
        Container calls;
        calls.swap(m_CallQueue);
        m_NextIterator = m_CallQueue.end();
        // Every callback of the round runs before any clean-up, so no callback meets user data
        // that another record's clean-up has already released.
        for (auto& [time, call] : calls)
        {
            if ((call.mode & kCallOnClearAll) == 0)
                continue;
            if (Object* object = FindLiveObject(call.object))
                call.call(object, call.userData);
        }
        for (auto& [time, call] : calls)
        {
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
    }
    m_NextIterator = m_CallQueue.end();
}

DelayedCallManager* GetDelayedCallManager()
{
    return static_cast<DelayedCallManager*>(GetGameManagerAt(kGameManagerSlotDelayedCallManager));
}

void DestroyObjectDelayed(Object* object, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
        return;
    manager->CallDelayed(&DestroyDelayedCallback, object != nullptr ? object->GetInstanceID() : 0, nullptr, nullptr,
                         kRunFixedFrameRate | kRunDynamicFrameRate | kCallOnClearAll, delay, 0.0f);
}

void DelayedCallManager::RegisterClass()
{
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kDelayedCallManagerClassID, kGlobalGameManagerClassID, "DelayedCallManager",
                          sizeof(DelayedCallManager), &Object::ProduceHelper<DelayedCallManager>, false);
}

void DelayedCallManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kDelayedCallManagerClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
