#pragma once

#include "Runtime/ObjectModel/Modules/IRaycast.h"

// The physics module's IRaycast: how engine code outside 3D physics casts rays into the dynamics
// scene. One instance while the kit runs, created at the start of the kit's start-up and destroyed
// at its shut-down. The batch runs on any thread; the other calls on the main thread.
class PhysicsRaycast final : public IRaycast
{
public:
    virtual ~PhysicsRaycast() = default;
    bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit& hit) override;
    void RaycastAll(const Ray& ray, float distance, int layerMask, dynamic_array<RaycastHit>& hits) override;
    GameObject* GetHitObject(const RaycastHit& hit) override;
    // One box overlap over all segments gathers at most 256 candidate shapes; each segment is then
    // tested against the candidates its own box meets. Trigger hits are ignored.
    int BatchIntersect(const SegmentRecord* segments, size_t count, SegmentHit* hits, int layerMask, bool staticOnly) override;
};

// Registers a new service as the IRaycast; destroys the registered one and registers null.
void CreatePhysicsRaycast();
void DestroyPhysicsRaycast();
