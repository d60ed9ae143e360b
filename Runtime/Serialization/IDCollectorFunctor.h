#pragma once

#include <set>
#include <vector>

#include "Runtime/Serialization/GenerateIDFunctor.h"

class Object;

// Collects, into the caller's set, every object reached through strong references (meta flag
// 0x40), loading objects that are not in memory yet. The set also records the objects already
// visited, so each is walked once and reference cycles end. Answers every ID unchanged.
//
// Objects are walked from a work list rather than by recursion, so a long chain of references
// cannot exhaust the stack. Lives for one collection on the caller's stack; the set is borrowed
// and may be reused for several roots.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& instanceIDs) : m_InstanceIDs(instanceIDs) {}
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t metaFlags) override;

private:
    std::set<InstanceID>& m_InstanceIDs;
    std::vector<InstanceID> m_Pending;
    bool m_Walking = false;
};

// Adds object and everything it keeps alive through strong references, transitively, to
// instanceIDs. A root that names no live or loadable object leaves the set unchanged.
void CollectReferencedInstanceIDs(Object* object, std::set<InstanceID>& instanceIDs);
