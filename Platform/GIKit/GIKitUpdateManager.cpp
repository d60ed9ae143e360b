#include "Platform/GIKit/GIKitUpdateManager.h"

#include <cmath>

#include "Platform/GIKit/GIKitThreadGroup.h"

namespace GIKit
{
void CpuSystem::Release()
{
    this->~CpuSystem();
    Free(this, __FILE__, __LINE__, "CpuSystem");
}

void RunTask(const TaskRecord& record)
{
    while (record.updateManager->ExecuteWorkerStep(record.workerIndex) == 1)
    {
        if (record.stopQuery != nullptr && record.stopQuery->ShouldStop())
            break;
    }
}

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties) : m_Properties(properties)
{
    if (m_Properties.threadGroup != nullptr)
        m_Properties.threadGroup->CreateThreads();
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    Shutdown();
}

void MultithreadCpuUpdateManager::Release()
{
    // The virtual destructor runs the host's part first.
    this->~MultithreadCpuUpdateManager();
    Free(this, __FILE__, __LINE__, "MultithreadCpuUpdateManager");
}

CpuSystem* MultithreadCpuUpdateManager::CreateSystem()
{
    return GIKIT_NEW(CpuSystem, "CpuSystem");
}

CpuSystem* MultithreadCpuUpdateManager::AllocateSystem(const Guid& guid)
{
    CpuSystem* system = CreateSystem();
    if (system != nullptr)
        system->SetGuid(guid);
    return system;
}

void MultithreadCpuUpdateManager::EnqueueCommand(const Command& command)
{
    m_Queue.push_back(command);
}

void MultithreadCpuUpdateManager::ApplyCommand(const Command& command)
{
    if (command.kind == CommandKind::kAddSystem)
        m_Systems.insert(command.guid);
    else if (command.kind == CommandKind::kRemoveSystem)
        m_Systems.erase(command.guid);
    m_Applied.push_back(command);
}

void MultithreadCpuUpdateManager::Flush()
{
    // Applying never queues, so the queue can be walked in place.
    for (const Command& command : m_Queue)
        ApplyCommand(command);
    m_Queue.clear();
}

void MultithreadCpuUpdateManager::Update()
{
    Flush();
    ++m_UpdateCount;
    m_PendingWork.store(int32_t(m_Systems.size()));
    IThreadGroup* group = m_Properties.threadGroup;
    if (group == nullptr || group->GetNumThreads() <= 0)
    {
        RunTask(TaskRecord{this, nullptr, 0});
        return;
    }
    std::vector<TaskRecord, StlAllocator<TaskRecord>> records(size_t(group->GetNumThreads()));
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = TaskRecord{this, nullptr, int32_t(i)};
    group->ExecuteTasks(records.data());
}

void MultithreadCpuUpdateManager::Shutdown()
{
    Flush();
    if (m_Properties.threadGroup == nullptr)
        return;
    m_Properties.threadGroup->DestroyThreads();
    m_Properties.threadGroup->Release();
    m_Properties.threadGroup = nullptr;
}

int32_t MultithreadCpuUpdateManager::ExecuteWorkerStep(int32_t)
{
    int32_t pending = m_PendingWork.load();
    while (pending > 0)
    {
        if (m_PendingWork.compare_exchange_weak(pending, pending - 1))
            return 1;
    }
    return 0;
}

bool MultithreadCpuUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    const float scales[] = {properties.indirectOutputScale, properties.bounceScale, properties.directionalityScale,
                            properties.temporalCoherenceThreshold, properties.temporalCoherenceMinimum,
                            properties.probeOutputScale};
    for (float scale : scales)
    {
        if (!std::isfinite(scale) || scale < 0.0f)
            return false;
    }
    m_Properties.workerProperties = properties;
    Command command;
    command.kind = CommandKind::kSetWorkerProperties;
    EnqueueCommand(command);
    return true;
}
} // namespace GIKit
