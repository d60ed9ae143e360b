#pragma once

// PhysicsKit scenes: gravity, bounce threshold, flags, the filter shader, the simulation-event
// callback, the CPU dispatcher, simulate and fetch results, and the scene queries.
//
// Where Bullet differs: the bounce threshold is the solver's restitution velocity threshold; the
// adaptive-force flag is stored only; the wake counter reset value is Bullet's deactivation time,
// which is one per process (the last scene made sets it).
//
// Threads. A step is one kit task on the scene's CPU dispatcher, the completion task given to
// simulate its continuation. The filter shader runs on the thread that runs that task; everything
// else is called on the thread that owns the scene, except the scene queries, which any thread may
// run: they share the scene's lock, which every change of the scene's actors and shapes and the
// start and end of a step take alone.

#include <cstdint>

#include "Platform/PhysicsKit/Filtering.h"
#include "Platform/PhysicsKit/Foundation.h"
#include "Platform/PhysicsKit/Tasks.h"

class btDiscreteDynamicsWorld;

namespace PhysicsKit
{
class Physics;

enum SceneFlag : uint32_t
{
    kSceneEnableContinuousDetection = 0x4,
    kSceneAdaptiveForce = 0x10
};

class Shape;
class RigidActor;
class Joint;

enum PairEvent : uint16_t
{
    kEventTouchFound = 0x4,
    kEventTouchPersists = 0x8,
    kEventTouchLost = 0x10
};

// Set on a pair whose shape was released since the last step (its pointer names nothing).
enum PairRemovedFlag : uint16_t
{
    kPairRemovedShape0 = 0x1,
    kPairRemovedShape1 = 0x2
};

struct ContactPoint
{
    Vec3 position;
    // Towards shape 0.
    Vec3 normal;
    float impulse = 0.0f;
};

struct ContactPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    RigidActor* actors[2] = {nullptr, nullptr};
    uint16_t events = 0;
    uint16_t removed = 0;
    const ContactPoint* points = nullptr;
    uint32_t pointCount = 0;
};

struct TriggerPair
{
    Shape* triggerShape = nullptr;
    Shape* otherShape = nullptr;
    // kEventTouchFound or kEventTouchLost.
    uint16_t status = 0;
    // kPairRemovedShape0 for the trigger shape, kPairRemovedShape1 for the other.
    uint16_t removed = 0;
};

// Told about the events of a step inside Scene::fetchResults, on the thread that calls it: a pair
// touching now and not before is found, touching in both steps persists, touching only before is
// lost (also when one of its shapes went). Contacts report only the events the filter shader asked
// for; trigger pairs report found and lost.
class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() = default;
    // Joints that broke in the step (Joints.h), before the contacts.
    virtual void onConstraintBreak(Joint* const* joints, uint32_t count) {}
    virtual void onContact(const ContactPair* pairs, uint32_t count) {}
    virtual void onTrigger(const TriggerPair* pairs, uint32_t count) {}
};

struct SceneDesc
{
    // The kit's defaults for the given scale.
    explicit SceneDesc(const TolerancesScale& scale);
    // A filter shader, a CPU dispatcher, and finite values.
    bool isValid() const;

    Vec3 gravity;
    FilterShader filterShader = nullptr;
    CpuDispatcher* cpuDispatcher = nullptr;
    SimulationEventCallback* simulationEventCallback = nullptr;
    uint32_t flags = 0;
    float meshContactMargin;
    uint32_t frictionType = 0;
    float contactCorrelationDistance;
    float bounceThresholdVelocity;
    float frictionOffsetThreshold;
    uint32_t broadPhaseType = 0;
    uint32_t staticStructure = 1;
    uint32_t dynamicStructure = 1;
    uint32_t dynamicTreeRebuildRateHint = 100;
    uint32_t solverBatchSize = 128;
    uint32_t contactDataBlocks = 0;
    uint32_t maxContactDataBlocks = 65536;
    uint32_t contactReportStreamBufferSize = 8192;
    uint32_t ccdMaxPasses = 1;
    float wakeCounterResetValue = 0.4f;
};

struct SceneWorld;
struct RaycastHit;
struct QueryFilterData;
class QueryFilterCallback;
class RaycastBuffer;
struct Geometry;
struct Bounds;

class Scene : public KitObject
{
public:
    // Refused during a step.
    bool release();

    // An actor in no scene; refused during a step, or for one already in a scene.
    bool addActor(class RigidActor& actor);
    // Wakes the dynamic actors that touched it.
    bool removeActor(class RigidActor& actor);

    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;
    void setBounceThresholdVelocity(float velocity);
    float getBounceThresholdVelocity() const;
    uint32_t getFlags() const { return m_Flags; }
    float getWakeCounterResetValue() const { return m_WakeCounterResetValue; }
    void setSimulationEventCallback(SimulationEventCallback* callback);
    SimulationEventCallback* getSimulationEventCallback() const { return m_EventCallback; }
    TaskManager* getTaskManager() { return &m_TaskManager; }
    Physics& getPhysics() const { return m_Physics; }
    // Kit actors in the scene.
    uint32_t getNbKitActors() const;

    // Starts one step of exactly dt on the CPU dispatcher; completion, when given, is made the
    // continuation of the step's last task. Refused (false) during a step, or for a dt that is
    // not finite and positive.
    bool simulate(float dt, BaseTask* completion = nullptr);
    // Whether the running step has finished; with block, waits for it.
    bool checkResults(bool block = false);
    // Ends the step: waits for it with block, then delivers its events. False while the step
    // runs (without block); true when no step was running.
    bool fetchResults(bool block = false);
    bool isSimulating() const { return m_Simulating; }
    // Collision objects of every kind in the scene.
    uint32_t getNbActors() const;

    // The nearest blocking hit of the ray (unit direction) within distance over the scene-query
    // shapes: each shape met is offered to the filter's pre-filter, then each hit to its
    // post-filter; without a filter every shape blocks. Refused (false, reported) during a step.
    bool raycast(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastHit& hit,
                 const QueryFilterData& filterData, QueryFilterCallback* filter) const;
    // Each scene-query shape's nearest hit of the ray that the post-filter does not answer none
    // for, in the order the kit meets the shapes, handed to the buffer in batches; answers how many.
    uint32_t raycastAll(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastBuffer& buffer,
                        const QueryFilterData& filterData, QueryFilterCallback* filter) const;
    // The nearest blocking hit of a convex geometry (sphere, capsule, box, convex mesh) moved from
    // pose along the direction within distance; u and v stay 0. A shape the geometry overlaps at
    // its start is hit at distance 0.
    bool sweep(const Geometry& geometry, const Transform& pose, const Vec3& unitDirection, float distance, RaycastHit& hit,
               const QueryFilterData& filterData, QueryFilterCallback* filter) const;
    // Up to maxShapes scene-query shapes whose Bullet bounds meet the box, in the kit's order, each
    // let through by the pre-filter (any answer but none); static actors only with staticOnly.
    uint32_t overlapBounds(const Bounds& box, bool staticOnly, Shape** shapes, uint32_t maxShapes,
                           const QueryFilterData& filterData, QueryFilterCallback* filter) const;

    // For the kit's actors: the Bullet world and the filter-shader calls made so far.
    btDiscreteDynamicsWorld& getWorld();
    uint64_t getFilterShaderCallCount() const;

private:
    friend class Physics;
    class StepTask;
    Scene(Physics& physics, const SceneDesc& desc);
    ~Scene();
    void runStep();
    void finishStep();
    void reportEvents();
    // Pairs of the shape end with the next reports, marked removed.
    void forgetShape(const Shape& shape);
    friend class RigidActor;
    friend class SceneWriteLock;
    friend class SceneReadLock;
    bool refuseDuringStep(const char* call) const;

    Physics& m_Physics;
    SceneWorld* m_World;
    TaskManager m_TaskManager;
    StepTask* m_StepTask;
    SimulationEventCallback* m_EventCallback;
    uint32_t m_Flags;
    float m_WakeCounterResetValue;
    float m_StepTime = 0.0f;
    bool m_Simulating = false;
};
} // namespace PhysicsKit
