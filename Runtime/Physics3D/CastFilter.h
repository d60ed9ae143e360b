#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"

// Lets through the shapes of the mask's layers (and triggers only when raycasts hit them), then
// the hits beyond the query's start, answering result for them.
class CastFilter final : public PhysicsKit::QueryFilterCallback
{
public:
    CastFilter(PhysicsKit::QueryHitType result, uint32_t layerMask, bool hitTriggers)
        : m_Result(result),
          m_LayerMask(layerMask),
          m_HitTriggers(hitTriggers)
    {
    }

    PhysicsKit::QueryHitType preFilter(const PhysicsKit::FilterData&, const PhysicsKit::Shape& shape,
                                       const PhysicsKit::RigidActor&) override
    {
        if (!m_HitTriggers && (shape.getFlags() & PhysicsKit::kShapeTrigger) != 0)
            return PhysicsKit::kQueryHitNone;
        const uint32_t layer = shape.getQueryFilterData().word0 & 31u;
        return (m_LayerMask & (1u << layer)) != 0 ? m_Result : PhysicsKit::kQueryHitNone;
    }

    PhysicsKit::QueryHitType postFilter(const PhysicsKit::FilterData&, const PhysicsKit::RaycastHit& hit) override
    {
        return hit.distance > 0.0f ? m_Result : PhysicsKit::kQueryHitNone;
    }

private:
    PhysicsKit::QueryHitType m_Result;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};
