#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/Modules/SegmentBoxes.h"

class Collider;
class GameObject;

// One hit of a 3D query; the managed value type of the same name has this layout with the
// collider as a managed reference.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID;
    float distance;
    Vector2f textureCoord;
    Collider* collider;
};
static_assert(sizeof(RaycastHit) == 48, "RaycastHit is passed to scripts by layout");

// The closest hit of one segment of a batched query.
struct SegmentHit
{
    // Index of the segment in the query.
    int32_t segmentIndex;
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID;
    // The collider's rigid body, else the collider itself.
    int32_t bodyInstanceID;
};

// The ray queries of the 3D physics module as other modules read them (GetIRaycast, null while the
// module is absent; every caller tests it). Main thread only.
class IRaycast
{
public:
    // The nearest collider a ray (unit direction) meets within distance, over the colliders of the
    // layers in layerMask; false when there is none.
    virtual bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit& hit) = 0;
    // Appends every hit of the ray to hits (which it does not clear), in the order the physics
    // module meets the colliders. A service without all-hit queries appends nothing.
    virtual void RaycastAll(const Ray& ray, float distance, int layerMask, dynamic_array<RaycastHit>& hits) {}
    // The game object a hit reports: the attached rigid body's, else the collider's; null without one.
    virtual GameObject* GetHitObject(const RaycastHit& hit) = 0;
    // The closest hit of each of count world-space segments against the colliders of layerMask (the
    // static ones only with staticOnly) into hits, which has room for count; returns how many hit.
    // Zero-length segments hit nothing. Unlike the calls above, it is called from the particle
    // update jobs and must be safe on any thread.
    virtual int BatchIntersect(const SegmentRecord* segments, size_t count, SegmentHit* hits, int layerMask,
                               bool staticOnly) = 0;

protected:
    ~IRaycast() = default;
};
