#pragma once

#include <vector>

#include "Runtime/Serialization/GenerateIDFunctor.h"

// Records every reference a remap pass visits, in order, and leaves each unchanged.
class VisitRecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t) override
    {
        visited.push_back(instanceID);
        return instanceID;
    }
    std::vector<InstanceID> visited;
};
