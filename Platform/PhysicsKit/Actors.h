#pragma once

// PhysicsKit actors: static and dynamic rigid actors and the shapes they own.
//
// Where Bullet differs: Bullet's body frame is the centre-of-mass frame, so a dynamic actor's
// Bullet transform is its pose times its mass local pose; a body rests while its kinetic energy per
// unit mass (linear plus rotational, through its inertia) stays below its sleep threshold, the
// kit's test in place of Bullet's velocity test, and the bodies that touch sleep and wake together
// (Bullet's islands would join every pair whose bounds come near); solver iterations are per world
// (a step sweeps as often as its most demanding dynamic actor asks, the position and velocity
// counts together, in an order shuffled each step); continuous detection is per actor (a swept
// sphere and motion threshold from its shapes' bounds); contact and rest offsets are stored only;
// shapes without the simulation flag (triggers, query-only shapes) are collision objects of their
// own that follow their actor.

#include <cstdint>

#include "Platform/PhysicsKit/Filtering.h"
#include "Platform/PhysicsKit/Foundation.h"
#include "Platform/PhysicsKit/Geometry.h"

namespace PhysicsKit
{
class Physics;
class Scene;
class Material;

enum ShapeFlag : uint32_t
{
    kShapeSimulation = 1,
    kShapeSceneQuery = 2,
    kShapeTrigger = 4,
    kShapeVisualization = 8
};

enum ActorFlag : uint32_t
{
    kActorVisualization = 1,
    kActorDisableGravity = 2
};

enum RigidBodyFlag : uint32_t
{
    kRigidBodyKinematic = 1,
    kRigidBodyEnableCCD = 4
};

enum ForceMode : uint32_t
{
    kForceModeForce = 0,
    kForceModeImpulse = 1,
    kForceModeVelocityChange = 2,
    kForceModeAcceleration = 3
};

class RigidActor;
struct ShapeObjects;

// One geometry on one actor, owned by it (created by RigidActor::createShape, released by
// RigidActor::detachShape or with its actor). Changes are refused while its scene steps.
class Shape : public KitObject
{
public:
    RigidActor& getActor() const { return m_Actor; }
    uint32_t getFlags() const { return m_Flags; }
    void setFlags(uint32_t flags);
    FilterData getSimulationFilterData() const;
    void setSimulationFilterData(const FilterData& data);
    FilterData getQueryFilterData() const { return m_QueryFilter; }
    void setQueryFilterData(const FilterData& data);
    Material& getMaterial() const { return *m_Material; }
    void setMaterial(Material& material);
    Transform getLocalPose() const { return m_LocalPose; }
    // Refused (reported) when not finite.
    void setLocalPose(const Transform& pose);
    float getContactOffset() const { return m_ContactOffset; }
    void setContactOffset(float offset) { m_ContactOffset = offset; }
    float getRestOffset() const { return m_RestOffset; }
    void setRestOffset(float offset) { m_RestOffset = offset; }
    const Geometry& getGeometry() const { return m_Geometry; }
    GeometryType getGeometryType() const { return m_Geometry.type; }
    // Refused (false, reported) for an invalid geometry or another type.
    bool setGeometry(const Geometry& geometry);
    // The pose in the world: the actor's pose times the local pose.
    Transform getGlobalPose() const;

    void* userData = nullptr;

private:
    friend class RigidActor;
    friend struct ShapeAccess;
    Shape(RigidActor& actor, Material& material, uint32_t flags);
    ~Shape();

    RigidActor& m_Actor;
    ShapeObjects* m_Objects;
    Geometry m_Geometry;
    Material* m_Material;
    uint32_t m_Flags;
    FilterData m_QueryFilter;
    Transform m_LocalPose;
    float m_ContactOffset = 0.02f;
    float m_RestOffset = 0.0f;
};

struct ActorObjects;

class RigidActor : public KitObject
{
public:
    // Removes it from its scene first; releases its shapes.
    void release();
    bool isDynamic() const { return m_Dynamic; }
    Scene* getScene() const { return m_Scene; }
    Physics& getPhysics() const { return m_Physics; }

    // Null, reported, for an invalid geometry or during a step.
    Shape* createShape(const Geometry& geometry, Material& material, uint32_t flags);
    // Releases the shape; with wakeOnLostTouch the dynamic actors it touched are woken.
    void detachShape(Shape& shape, bool wakeOnLostTouch = true);
    uint32_t getNbShapes() const;
    uint32_t getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;

    Transform getGlobalPose() const { return m_Pose; }
    // Refused (reported) when not finite; wake applies to a dynamic actor in a scene.
    void setGlobalPose(const Transform& pose, bool wake = true);
    uint32_t getActorFlags() const { return m_ActorFlags; }
    void setActorFlag(ActorFlag flag, bool value);

    void* userData = nullptr;

protected:
    friend class Scene;
    friend class Physics;
    friend class Shape;
    friend struct ShapeAccess;
    RigidActor(Physics& physics, const Transform& pose, bool dynamic);
    ~RigidActor();
    bool refuseDuringStep(const char* call) const;
    // Rebuilds the Bullet objects after a change of shapes, flags, poses or mass frame.
    void rebuild();
    void placeShapeObjects();
    void wakeTouching(const void* object);

    Physics& m_Physics;
    Scene* m_Scene = nullptr;
    ActorObjects* m_Objects;
    Transform m_Pose;
    uint32_t m_ActorFlags = 0;
    bool m_Dynamic;
};

class RigidStatic : public RigidActor
{
private:
    friend class Physics;
    explicit RigidStatic(Physics& physics, const Transform& pose) : RigidActor(physics, pose, false) {}
};

class RigidDynamic : public RigidActor
{
public:
    // Mass must be finite and positive, inertia components finite and not negative (a zero one
    // locks rotation about that axis); refused values are reported and ignored.
    void setMass(float mass);
    float getMass() const { return m_Mass; }
    void setMassSpaceInertiaTensor(const Vec3& inertia);
    Vec3 getMassSpaceInertiaTensor() const { return m_Inertia; }
    void setCMassLocalPose(const Transform& pose);
    Transform getCMassLocalPose() const { return m_MassPose; }

    void setLinearVelocity(const Vec3& velocity, bool wake = true);
    Vec3 getLinearVelocity() const;
    void setAngularVelocity(const Vec3& velocity, bool wake = true);
    Vec3 getAngularVelocity() const;
    // At the centre of mass; nothing on a kinematic actor or one in no scene.
    void addForce(const Vec3& force, ForceMode mode = kForceModeForce, bool wake = true);
    void addTorque(const Vec3& torque, ForceMode mode = kForceModeForce, bool wake = true);
    // A world force at a world point: the force at the centre of mass plus its torque.
    void addForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode = kForceModeForce, bool wake = true);

    uint32_t getRigidBodyFlags() const { return m_BodyFlags; }
    void setRigidBodyFlag(RigidBodyFlag flag, bool value);
    void setLinearDamping(float damping);
    float getLinearDamping() const { return m_LinearDamping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return m_AngularDamping; }
    // Kinematic actors only: the pose the actor reaches over the next step.
    void setKinematicTarget(const Transform& target);
    bool getKinematicTarget(Transform& target) const;

    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    void setSleepThreshold(float threshold);
    float getSleepThreshold() const { return m_SleepThreshold; }
    void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1);
    void getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const;

private:
    friend class Physics;
    friend class Scene;
    friend class RigidActor;
    explicit RigidDynamic(Physics& physics, const Transform& pose) : RigidActor(physics, pose, true) {}
    void applyMassProperties();

    float m_Mass = 1.0f;
    Vec3 m_Inertia{1.0f, 1.0f, 1.0f};
    Transform m_MassPose;
    uint32_t m_BodyFlags = 0;
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.05f;
    float m_SleepThreshold = 0.005f;
    uint32_t m_PositionIterations = 4;
    uint32_t m_VelocityIterations = 1;
    bool m_HasTarget = false;
    Transform m_Target;
};

namespace RigidBodyExt
{
// Mass and inertia from the actor's simulation shapes (volumes as their densities), centre of
// mass at their principal frame; without simulation shapes only the mass is set.
void setMassAndUpdateInertia(RigidDynamic& actor, float mass);
// A force in the actor's frame at a point of its frame.
void addLocalForceAtLocalPos(RigidDynamic& actor, const Vec3& force, const Vec3& position,
                             ForceMode mode = kForceModeForce, bool wake = true);
} // namespace RigidBodyExt
} // namespace PhysicsKit
