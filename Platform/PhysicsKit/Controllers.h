#pragma once

// The kit's character controllers: upright capsules on kinematic actors that move by collide and
// slide over the scene's sweeps, climb steps up to their step offset, stop at slopes steeper than
// their slope limit, keep their contact offset as a skin from what they touch, and report every
// shape or controller that blocked a move. Main thread only, never during a step.

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace PhysicsKit
{
// Double-precision world positions, as controllers keep them.
struct ExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

enum ControllerCollisionFlag : uint8_t
{
    kControllerCollisionSides = 1,
    kControllerCollisionUp = 2,
    kControllerCollisionDown = 4
};

enum ControllerNonWalkableMode : uint32_t
{
    // Slopes above the limit are not climbed.
    kControllerPreventClimbing = 0,
    kControllerPreventClimbingAndForceSliding = 1
};

enum CapsuleClimbingMode : uint32_t
{
    kCapsuleClimbingEasy = 0,
    // Steps are climbed up to the step offset only.
    kCapsuleClimbingConstrained = 1
};

class Controller;

struct ControllerHit
{
    Controller* controller = nullptr;
    ExtendedVec3 worldPos;
    Vec3 worldNormal;
    Vec3 dir;
    float length = 0.0f;
};

struct ControllerShapeHit : ControllerHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
};

struct ControllersHit : ControllerHit
{
    Controller* other = nullptr;
};

// Told, during a move, of each shape and controller that blocked it, once each.
class UserControllerHitReport
{
public:
    virtual ~UserControllerHitReport() = default;
    virtual void onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const ControllersHit& hit) = 0;
    virtual void onObstacleHit() {}
};

// Whether two controllers collide.
class ControllerFilterCallback
{
public:
    virtual ~ControllerFilterCallback() = default;
    virtual bool filter(const Controller& a, const Controller& b) = 0;
};

enum ControllerQueryFlag : uint32_t
{
    kControllerQueryStatic = 1,
    kControllerQueryDynamic = 2,
    kControllerQueryPreFilter = 4
};

struct ControllerFilters
{
    const FilterData* filterData = nullptr;
    // Its pre-filter sees every shape a move meets, the controller's own included.
    QueryFilterCallback* filterCallback = nullptr;
    uint32_t filterFlags = kControllerQueryStatic | kControllerQueryDynamic | kControllerQueryPreFilter;
    ControllerFilterCallback* controllerFilter = nullptr;
};

struct CapsuleControllerDesc
{
    ExtendedVec3 position;
    Vec3 upDirection{0.0f, 1.0f, 0.0f};
    // The cosine of the steepest walkable slope.
    float slopeLimit = 0.707f;
    float invisibleWallHeight = 0.0f;
    float maxJumpHeight = 0.0f;
    float contactOffset = 0.1f;
    float stepOffset = 0.5f;
    float density = 10.0f;
    float scaleCoeff = 0.8f;
    float volumeGrowth = 1.5f;
    UserControllerHitReport* reportCallback = nullptr;
    const void* behaviorCallback = nullptr;
    uint32_t nonWalkableMode = kControllerPreventClimbing;
    Material* material = nullptr;
    void* userData = nullptr;
    float radius = 0.0f;
    // The cylinder's length between the caps.
    float height = 0.0f;
    uint32_t climbingMode = kCapsuleClimbingEasy;

    // Scale coefficient, density and slope limit not negative, volume growth 1 or more, a
    // positive contact offset, radius and height, a step offset from 0 to height + 2 radius, a
    // material, finite values.
    bool isValid() const;
};

class ControllerManager;

class Controller : public KitObject
{
public:
    // Collide and slide by displacement (up pass with the step offset, side pass, down pass);
    // answers the collision flags. A displacement shorter than minDistance moves nothing.
    uint8_t move(const Vec3& displacement, float minDistance, float elapsedTime, const ControllerFilters& filters);
    ExtendedVec3 getPosition() const { return m_Position; }
    // Teleports the capsule's centre, without any test.
    bool setPosition(const ExtendedVec3& position);
    RigidDynamic* getActor() const { return m_Actor; }
    // Forgets what the last move found; the kit caches nothing between moves.
    void invalidateCache() {}
    void* getUserData() const { return m_UserData; }
    void setUserData(void* data) { m_UserData = data; }
    float getRadius() const { return m_Radius; }
    float getHeight() const { return m_Height; }
    bool setRadius(float radius);
    bool setHeight(float height);
    float getStepOffset() const { return m_StepOffset; }
    float getContactOffset() const { return m_ContactOffset; }
    float getSlopeLimit() const { return m_SlopeLimit; }
    // Removes the controller and its actor.
    void release();

private:
    friend class ControllerManager;
    Controller(ControllerManager& manager, const CapsuleControllerDesc& desc);
    ~Controller() = default;
    bool UpdateGeometry();
    // One sweep of the skinned capsule from the current position; false when nothing blocks.
    bool Sweep(const Vec3& direction, float distance, const ControllerFilters& filters, RaycastHit& hit);
    float MovePass(const Vec3& direction, float distance, const ControllerFilters& filters, RaycastHit& hit, bool& blocked);
    // The up, side and down passes with the given step-up; false when the step-up landed on a
    // slope too steep to walk.
    bool MovePasses(const Vec3& displacement, float length, float stepUp, const ControllerFilters& filters, uint8_t& flags);
    void Report(const RaycastHit& hit, const Vec3& direction, float length);
    void PlaceActor();

    ControllerManager& m_Manager;
    RigidDynamic* m_Actor = nullptr;
    Shape* m_Shape = nullptr;
    ExtendedVec3 m_Position;
    float m_Radius;
    float m_Height;
    float m_StepOffset;
    float m_ContactOffset;
    float m_SlopeLimit;
    UserControllerHitReport* m_Report;
    void* m_UserData;
    // The shapes reported during the move in progress.
    const Shape* m_Reported[16];
    uint32_t m_ReportedCount = 0;
};

// The controllers of one scene.
class ControllerManager : public KitObject
{
public:
    static ControllerManager* create(Scene& scene);
    // Releases its controllers too.
    void release();
    // Null for a descriptor that is not valid.
    Controller* createController(const CapsuleControllerDesc& desc);
    Scene& getScene() const { return m_Scene; }
    uint32_t getNbControllers() const { return m_Count; }
    // The controller whose actor it is, or null.
    Controller* controllerOf(const RigidActor& actor) const;

private:
    friend class Controller;
    explicit ControllerManager(Scene& scene) : m_Scene(scene) {}
    ~ControllerManager() = default;
    void forget(Controller& controller);

    static constexpr uint32_t kMaxControllers = 256;
    Scene& m_Scene;
    Controller* m_Controllers[kMaxControllers] = {};
    uint32_t m_Count = 0;
};
} // namespace PhysicsKit
