#pragma once

#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"

#include "Runtime/ObjectModel/Modules/IPhysics2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/RigidbodyListNode.h"

class Collider2D;
class Rigidbody2D;

// The module object of 2D physics and its IPhysics2D: files the rigid bodies by hierarchy depth so
// that a step writes parents before their descendants, keeps the list of interpolating bodies and
// runs the fixed step. Created by the module's initialise callback, destroyed by its clean-up;
// the bodies link and unlink themselves. Main thread only.
class Physics2DManager : public IPhysics2D
{
public:
    enum
    {
        kDepthListCount = 64
    };

    Physics2DManager();
    ~Physics2DManager() override;
    Physics2DManager(const Physics2DManager&) = delete;
    Physics2DManager& operator=(const Physics2DManager&) = delete;

    // One fixed step with the time manager's fixed timestep; nothing without a world or time manager.
    void FixedUpdate() override;
    void Interpolate() override;
    bool GetRayIntersection(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    // Physics2DBindings.cpp.
    ScriptingObject* CreateScriptCollision2D(const Collision2DRecord& record) override;

    // Queries (Physics2DQueries.cpp). Each answers its number of hits or colliders; depth ranges
    // are normalised (infinite ends clamped, a reversed range swapped).
    // The colliders the segment crosses, nearest first, one hit each.
    int Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                 std::vector<RaycastHit2D>& hits);
    // Along the normalised direction up to distance (100000 when infinite, the fractions then
    // being distances); Raycast copies at most maxHits.
    int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                float maxDepth, RaycastHit2D* hits, int maxHits);
    int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                   float maxDepth, std::vector<RaycastHit2D>& hits);
    // The colliders containing the point, by ascending depth.
    int OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                        std::vector<Collider2D*>& colliders);
    // The colliders a 3D ray meets where it crosses their depth, in the order the ray meets them.
    int GetRayIntersectionAll(const Ray& ray, float distance, int layerMask, std::vector<RaycastHit2D>& hits);

    // The fixed step with an explicit timestep: step the effectors with contacts, step the world,
    // write the poses back (parents
    // first), rebuild the interpolation list when it went stale, then send the contacts' messages
    // with immediate destruction deferred.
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
    // Links the effector at the end of the effector list (the effector unlinks itself).
    void AddEffector(Effector2D& effector);

    // For tests and diagnostics: the bodies of one depth list or of the interpolation list, in order.
    std::vector<Rigidbody2D*> GetDepthList(int depth) const;
    std::vector<Rigidbody2D*> GetInterpolationList() const;

private:
    static std::vector<Rigidbody2D*> Collect(const RigidbodyListNode& head);
    void ClearInterpolationList();

    RigidbodyListNode m_DepthLists[kDepthListCount];
    RigidbodyListNode m_InterpolationList;
    // Effectors stepped before each world step while they have contacts, in order of addition.
    EffectorListNode m_EffectorList;
    std::vector<int> m_ColliderClassIDs;
    bool m_TransformMessagesEnabled = true;
    bool m_InterpolationListStale = true;
};
