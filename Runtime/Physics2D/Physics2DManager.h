#pragma once

#include <vector>

#include "Runtime/ObjectModel/Modules/IPhysics2D.h"
#include "Runtime/Physics2D/RigidbodyListNode.h"

class Rigidbody2D;

// The module object of 2D physics and its IPhysics2D: files the rigid bodies by hierarchy depth so
// that a step writes parents before their descendants, keeps the list of interpolating bodies and
// runs the fixed step. Created by the module's initialise callback, destroyed by its clean-up;
// the bodies link and unlink themselves. Main thread only.
class Physics2DManager : public IPhysics2D
{
public:
    enum { kDepthListCount = 64 };

    Physics2DManager();
    ~Physics2DManager() override;
    Physics2DManager(const Physics2DManager&) = delete;
    Physics2DManager& operator=(const Physics2DManager&) = delete;

    // One fixed step with the time manager's fixed timestep; nothing without a world or time manager.
    void FixedUpdate() override;
    void Interpolate() override;

    // The fixed step with an explicit timestep: step the world, write the poses back (parents
    // first), rebuild the interpolation list when it went stale.
    void Simulate(float timeStep);
    // The interpolation with explicit clocks: frameTime is the current frame time, fixedTime the
    // time of the last fixed step.
    void InterpolatePoses(double frameTime, double fixedTime, float fixedTimeStep);

    // Switches "OnTransformChanged" for every collider class; false while the module writes transforms.
    void SetTransformMessagesEnabled(bool enabled);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

    // Files the body by its transform's depth (63 and deeper share the last list).
    void UpdateRigidbodyDepth(Rigidbody2D& body);
    void RemoveRigidbody(Rigidbody2D& body);

    // For tests and diagnostics: the bodies of one depth list or of the interpolation list, in order.
    std::vector<Rigidbody2D*> GetDepthList(int depth) const;
    std::vector<Rigidbody2D*> GetInterpolationList() const;

private:
    static std::vector<Rigidbody2D*> Collect(const RigidbodyListNode& head);
    void ClearInterpolationList();

    RigidbodyListNode m_DepthLists[kDepthListCount];
    RigidbodyListNode m_InterpolationList;
    std::vector<int> m_ColliderClassIDs;
    bool m_TransformMessagesEnabled = true;
    bool m_InterpolationListStale = true;
};
