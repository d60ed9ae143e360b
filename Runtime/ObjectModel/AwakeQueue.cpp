/*
 * Queues instance IDs instead of pointers, so an object destroyed before AwakeAll fails its lookup
 * and is never touched through a stale address. CreateAwakeQueue prefers an installed factory over
 * this plain queue.
 */
#include "Runtime/ObjectModel/AwakeQueue.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/PPtr.h"

namespace
{
AwakeQueueFactory s_AwakeQueueFactory = nullptr;
}

AwakeQueue::~AwakeQueue() = default;

void AwakeQueue::Add(Object& object)
{
    m_Queued.push_back(object.GetInstanceID());
}

void AwakeQueue::AwakeAll(AwakeFromLoadMode mode)
{
    // The list is not cleared or checked for duplicates: an object added twice awakens twice.
    for (InstanceID instanceID : m_Queued)
    {
        if (Object* object = InstanceIDToObject(instanceID))
            object->AwakeAfterLoad(mode);
    }
}

void SetAwakeQueueFactory(AwakeQueueFactory factory)
{
    s_AwakeQueueFactory = factory;
}

AwakeQueue* CreateAwakeQueue(MemLabelId label)
{
    if (s_AwakeQueueFactory != nullptr)
        return s_AwakeQueueFactory(label);
    return ZOLVA_NEW(AwakeQueue, label)();
}

void DestroyAwakeQueue(AwakeQueue* queue, MemLabelId label)
{
    ZOLVA_DELETE(queue, label);
}
