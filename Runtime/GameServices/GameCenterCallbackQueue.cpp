/*
 * Holds finished results in one first-in, first-out list, which all functions here reach under the
 * same mutex. Any thread may append; each delivery takes one entry and runs it at once, so three
 * waiting entries need three deliveries.
 */
#include "Runtime/GameServices/GameCenterCallbackQueue.h"

#include <deque>
#include <mutex>

#include "Runtime/GameServices/GameCenterInvoke.h"

namespace
{
// Either work or method is set, never both; delivery looks at work first.
struct GameCenterCallback
{
    const char* method = nullptr;
    int32_t argument = kGameCenterNoArgument;
    std::function<void()> work;
};

std::recursive_mutex s_QueueMutex;
std::deque<GameCenterCallback> s_Queue;
}

void QueueGameCenterCallback(const char* method, int32_t argument)
{
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    s_Queue.push_back({method, argument, nullptr});
}

void QueueGameCenterMainThreadWork(std::function<void()> work)
{
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    s_Queue.push_back({nullptr, kGameCenterNoArgument, std::move(work)});
}

void DeliverGameCenterCallback()
{
    // Held until the entry has run, so another thread that wants to queue waits that long.
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    if (s_Queue.empty())
        return;
    // Taken off first: what the call queues goes behind the rest.
    GameCenterCallback entry = std::move(s_Queue.front());
    // Removed before the run, so a callback that clears the queue cannot destroy the entry being
    // run.
    s_Queue.pop_front();
    if (entry.work)
        entry.work();
    else if (entry.method != nullptr)
    {
        if (entry.argument == kGameCenterNoArgument)
            InvokeGameCenterPlatform(entry.method);
        else
            InvokeGameCenterPlatform(entry.method, entry.argument);
    }
}

size_t GameCenterCallbackCount()
{
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    return s_Queue.size();
}

void ClearGameCenterCallbacks()
{
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    s_Queue.clear();
}
