#include "Platform/Foundation/MainRunLoop.h"

#include <atomic>

namespace
{
std::atomic<MainRunLoopQueue> s_Queue{nullptr};
}

void SetMainRunLoopQueue(MainRunLoopQueue queue)
{
    s_Queue.store(queue);
}

bool IsMainRunLoopInstalled()
{
    return s_Queue.load() != nullptr;
}

bool PostToMainRunLoop(std::function<void()> work)
{
    const MainRunLoopQueue queue = s_Queue.load();
    if (queue == nullptr)
        return false;
    queue(std::move(work));
    return true;
}
