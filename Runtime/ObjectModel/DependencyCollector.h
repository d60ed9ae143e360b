#pragma once

#include "Runtime/ObjectModel/InstanceID.h"

// The marking step of a reachability walk over objects (the unused-object collection of the
// loading layer implements it). Objects report the instance IDs they keep alive through it; the
// collector ignores 0 and IDs it does not index.
class DependencyCollector
{
public:
    virtual void MarkInstanceID(InstanceID instanceID) = 0;

protected:
    ~DependencyCollector() = default;
};
