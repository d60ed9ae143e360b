#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A queue of operations run one at a time, in the order added, on a thread of its own (started
// with the first operation). Destroying the queue runs the operations already added, then joins
// the thread. Operations may be added from any thread.
class NSOperationQueue
{
public:
    NSOperationQueue() = default;
    ~NSOperationQueue();
    NSOperationQueue(const NSOperationQueue&) = delete;
    NSOperationQueue& operator=(const NSOperationQueue&) = delete;

    void addOperation(std::function<void()> operation);
    // Blocks until every operation added so far has run. Never call it from an operation.
    void waitUntilAllOperationsAreFinished();

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::function<void()>> m_Operations;
    std::thread m_Thread;
    bool m_Running = false;
    bool m_Stopping = false;
};
