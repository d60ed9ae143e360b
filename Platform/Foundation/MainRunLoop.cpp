#include "Platform/Foundation/MainRunLoop.h"

#include <mutex>
#include <shared_mutex>

namespace
{
// Posts share it while they hand their work to the queue; installing takes it alone, so a queue
// being torn down never receives work from a post that started before.
std::shared_mutex s_Mutex;
MainRunLoopQueue s_Queue = nullptr;
} // namespace

void SetMainRunLoopQueue(MainRunLoopQueue queue)
{
    std::unique_lock<std::shared_mutex> lock(s_Mutex);
    s_Queue = queue;
}

bool IsMainRunLoopInstalled()
{
    std::shared_lock<std::shared_mutex> lock(s_Mutex);
    return s_Queue != nullptr;
}

bool PostToMainRunLoop(std::function<void()> work)
{
    std::shared_lock<std::shared_mutex> lock(s_Mutex);
    if (s_Queue == nullptr)
        return false;
    s_Queue(std::move(work));
    return true;
}
