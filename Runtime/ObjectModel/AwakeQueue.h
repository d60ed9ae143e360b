#pragma once

#include <vector>

#include "Runtime/ObjectModel/Object.h"

// Collects the objects an activation pass turns on and awakens them once the pass is over.
// The loading layer installs a factory for its bucketed loaded-object queue (physics before
// colliders, scripts last by execution order); without it objects wake in queue order.
class AwakeQueue
{
public:
    virtual ~AwakeQueue();
    virtual void Add(Object& object);
    // Objects destroyed since they were queued are skipped.
    virtual void AwakeAll(AwakeFromLoadMode mode);

private:
    std::vector<InstanceID> m_Queued;
};

using AwakeQueueFactory = AwakeQueue* (*)(MemLabelId label);
void SetAwakeQueueFactory(AwakeQueueFactory factory);
// The caller owns the queue and frees it with DestroyAwakeQueue under the same label.
AwakeQueue* CreateAwakeQueue(MemLabelId label);
void DestroyAwakeQueue(AwakeQueue* queue, MemLabelId label);
