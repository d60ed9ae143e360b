/*
 * Tells whether a light reaches a box; a centre within the inside distance skips the sphere test,
 * and 0 turns that shortcut off.
 */
#include "Runtime/Cameras/Culling/ActiveLights.h"

#include "Runtime/CoreServices/Math/Intersection.h"

bool LightAffectsBounds(const ActiveLight& light, const AABB& bounds)
{
    if (light.type == kActiveLightDirectional)
        return IntersectAABBPlaneBounds(bounds, &light.directionalPlane, 1);
    if (SqrMagnitude(bounds.m_Center - light.boundingSphere.center) < light.insideSqrDistance)
        return true;
    return IntersectAABBSphere(bounds, light.boundingSphere);
}
