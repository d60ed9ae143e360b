#pragma once

// PhysicsKit tasks: the kit's steps run as tasks that a scene's task manager hands to the CPU
// dispatcher the engine gives the scene.

#include <atomic>
#include <cstdint>

namespace PhysicsKit
{
class TaskManager;

class BaseTask
{
public:
    virtual ~BaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual int32_t getReference() const = 0;
    // Called by whoever ran the task, once it has run.
    virtual void release() = 0;
};

// A task that a task manager submits to its dispatcher when its reference count reaches zero;
// releasing it removes one reference from its continuation.
class LightCpuTask : public BaseTask
{
public:
    // Reference count 1, the given manager, and one reference taken on the continuation.
    void setContinuation(TaskManager& manager, BaseTask* continuation);
    BaseTask* getContinuation() const { return m_Continuation; }
    TaskManager* getTaskManager() const { return m_TaskManager; }
    void addReference() override;
    void removeReference() override;
    int32_t getReference() const override;
    void release() override;

protected:
    BaseTask* m_Continuation = nullptr;
    TaskManager* m_TaskManager = nullptr;
    std::atomic<int32_t> m_RefCount{0};
};

// Runs the kit's tasks: submitTask must eventually run the task and then release it, on any thread.
class CpuDispatcher
{
public:
    virtual ~CpuDispatcher() = default;
    virtual void submitTask(BaseTask& task) = 0;
    virtual uint32_t getWorkerCount() const = 0;
};

// One per scene; hands tasks whose last reference went to the scene's dispatcher.
class TaskManager
{
public:
    explicit TaskManager(CpuDispatcher& dispatcher) : m_Dispatcher(dispatcher) {}
    CpuDispatcher& getCpuDispatcher() const { return m_Dispatcher; }
    void taskReady(BaseTask& task) { m_Dispatcher.submitTask(task); }

private:
    CpuDispatcher& m_Dispatcher;
};
} // namespace PhysicsKit
