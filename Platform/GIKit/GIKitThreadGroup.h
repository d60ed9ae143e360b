#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKitBase.h"

namespace GIKit
{
class MultithreadCpuUpdateManager;

// Asked between the pieces of a worker's task; true ends the task early.
class ITaskStopQuery
{
public:
    virtual bool ShouldStop() const = 0;

protected:
    ~ITaskStopQuery() = default;
};

// One worker's task, filled by the update manager; the records of one ExecuteTasks call lie one
// after the other, one per worker, and the group reads each in place.
struct TaskRecord
{
    MultithreadCpuUpdateManager* updateManager = nullptr;
    // Optional.
    const ITaskStopQuery* stopQuery = nullptr;
    int32_t workerIndex = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(TaskRecord) == 24, "the kit passes 24-byte task records");

// The host's worker threads. The update manager calls these from the one thread that drives it,
// never concurrently.
class IThreadGroup : public IReleasable
{
public:
    // Replaces any running workers with GetNumThreads idle ones.
    virtual void CreateThreads() = 0;
    // Stops and joins every worker; nothing when there are none.
    virtual void DestroyThreads() = 0;
    virtual int32_t GetNumThreads() const = 0;
    // Runs records[i] on worker i for every worker and returns when all have finished.
    virtual void ExecuteTasks(TaskRecord* records) = 0;
};

// What a worker does with its record: the manager's worker step while it reports work done and
// the stop query, when there is one, does not ask to stop.
void RunTask(const TaskRecord& record);
} // namespace GIKit
