#pragma once

// The kit's cloth over Bullet soft bodies. A fabric is cooked from a triangle mesh: its phases
// (vertical and horizontal stretch, split by the gravity direction, and bending across each
// shared edge) become soft-body links with one material per phase, and every free particle is
// tethered to its nearest fixed particle. A cloth lives in a cloth scene (a soft-rigid world of
// its own) and keeps its particles in its own frame (its global pose, without scale); the scene's
// gravity is turned into that frame. Bullet solves the links; after the solve the kit projects
// the particles onto the tethers, the motion and separation constraints and out of the collision
// spheres and capsules. A particle of inverse weight 0 is a node of mass 0 and never moves.
// Main thread only.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"

class btSoftBody;
class btSoftRigidDynamicsWorld;

namespace PhysicsKit
{
// 16 bytes, as the renderer-side particle arrays hold them.
struct ClothParticle
{
    Vec3 pos;
    float invWeight = 1.0f;
};

// A sphere the particle stays within (motion) or outside of (separation), and a collision sphere.
struct ClothSphere
{
    Vec3 pos;
    float radius = 0.0f;
};

struct ClothMeshDesc
{
    const ClothParticle* points = nullptr;
    uint32_t pointCount = 0;
    const uint16_t* triangles = nullptr; // three indices per triangle
    uint32_t triangleCount = 0;
};

enum ClothPhase : uint32_t
{
    kClothPhaseVertical = 0,
    kClothPhaseHorizontal = 1,
    kClothPhaseBending = 2,
    kClothPhaseCount = 3
};

struct ClothLink
{
    uint16_t a = 0, b = 0;
    float restLength = 0.0f;
};

struct ClothTether
{
    uint16_t particle = 0, anchor = 0;
    float length = 0.0f;
};

class ClothFabric : public KitObject
{
public:
    // Null, reported as an invalid parameter, for an empty mesh, an index out of range or a
    // non-finite point; gravityDir need not be normalised.
    static ClothFabric* cook(const ClothMeshDesc& mesh, const Vec3& gravityDir);
    void release();

    uint32_t getNbParticles() const { return m_ParticleCount; }
    uint32_t getNbLinks(ClothPhase phase) const { return m_LinkCounts[phase]; }
    const ClothLink* getLinks(ClothPhase phase) const { return m_Links[phase]; }
    uint32_t getNbTethers() const { return m_TetherCount; }
    const ClothTether* getTethers() const { return m_Tethers; }

private:
    ClothFabric() = default;
    ~ClothFabric();

    uint32_t m_ParticleCount = 0;
    ClothLink* m_Links[kClothPhaseCount] = {};
    uint32_t m_LinkCounts[kClothPhaseCount] = {};
    ClothTether* m_Tethers = nullptr;
    uint32_t m_TetherCount = 0;
};

class ClothScene;

class Cloth : public KitObject
{
public:
    // Takes the fabric (released with the cloth); particles match the fabric's count. Null,
    // reported, otherwise or for a pose or particle that is not finite.
    static Cloth* create(const Transform& globalPose, ClothFabric& fabric, const ClothParticle* particles);
    // Leaves its scene first.
    void release();

    ClothFabric& getFabric() const { return *m_Fabric; }
    uint32_t getNbParticles() const { return m_ParticleCount; }
    ClothScene* getScene() const { return m_Scene; }

    // Current particles, in the cloth's frame.
    void getParticles(ClothParticle* out) const;
    // Sets current positions and weights; previous positions give the velocity over the last step
    // (the same array: at rest).
    void setParticles(const ClothParticle* current, const ClothParticle* previous);

    // The pose jumps (no inertia); a target pose is reached over the next step.
    void setGlobalPose(const Transform& pose);
    void setTargetPose(const Transform& pose);
    const Transform& getGlobalPose() const { return m_Pose; }
    void clearInterpolation() { m_Target = m_Pose; }

    // Iterations per second; a step solves ceil(frequency * dt) times, at least once.
    void setSolverFrequency(float frequency);
    float getSolverFrequency() const { return m_SolverFrequency; }
    // 0..1 each; values outside are clamped. Friction takes that share of the slide off a
    // particle pushed out of a collision sphere or capsule.
    void setDampingCoefficient(float damping);
    float getDampingCoefficient() const;
    void setFrictionCoefficient(float friction);
    float getFrictionCoefficient() const;
    void setStretchStiffness(ClothPhase phase, float stiffness);
    float getStretchStiffness(ClothPhase phase) const;
    // Tethers stretch to length times scale before they pull; 0 turns them off.
    void setTetherScale(float scale) { m_TetherScale = scale; }
    float getTetherScale() const { return m_TetherScale; }
    void setExternalAcceleration(const Vec3& acceleration) { m_ExternalAcceleration = acceleration; }
    const Vec3& getExternalAcceleration() const { return m_ExternalAcceleration; }
    // The share (0..1) of the frame's motion free particles do not follow: 0 carries them with the
    // pose, 1 leaves them where they were in the world.
    void setInertiaScale(float scale) { m_InertiaScale = std::isfinite(scale) ? std::clamp(scale, 0.0f, 1.0f) : 0.0f; }
    float getInertiaScale() const { return m_InertiaScale; }
    // Whether the scene's gravity acts; the external acceleration always does.
    void setGravityEnabled(bool enabled) { m_GravityEnabled = enabled; }
    bool isGravityEnabled() const { return m_GravityEnabled; }
    // Stored only: the solver moves no collider, so the mass scale of collisions, virtual
    // particles (counted, one per entry) and swept contacts change nothing in a step.
    void setCollisionMassScale(float scale) { m_CollisionMassScale = scale; }
    float getCollisionMassScale() const { return m_CollisionMassScale; }
    void setVirtualParticleCount(uint32_t count) { m_VirtualParticleCount = count; }
    uint32_t getNbVirtualParticles() const { return m_VirtualParticleCount; }
    void setSweptContact(bool swept) { m_SweptContact = swept; }
    bool isSweptContact() const { return m_SweptContact; }

    // One per particle, or null to remove them.
    void setMotionConstraints(const ClothSphere* constraints);
    bool hasMotionConstraints() const { return m_Motion != nullptr; }
    bool getMotionConstraints(ClothSphere* out) const;
    void setSeparationConstraints(const ClothSphere* constraints);
    bool hasSeparationConstraints() const { return m_Separation != nullptr; }

    // Up to 32 spheres; capsules join two of them by index.
    bool setCollisionSpheres(const ClothSphere* spheres, uint32_t count);
    uint32_t getNbCollisionSpheres() const { return m_SphereCount; }
    const ClothSphere* getCollisionSpheres() const { return m_Spheres; }
    bool addCollisionCapsule(uint32_t first, uint32_t second);
    uint32_t getNbCollisionCapsules() const { return m_CapsuleCount; }
    // Two sphere indices per capsule.
    const uint32_t* getCollisionCapsules() const { return m_Capsules; }

    // Sleeps after a step when every free particle moved slower than the threshold.
    void setSleepLinearVelocity(float threshold) { m_SleepVelocity = threshold; }
    float getSleepLinearVelocity() const { return m_SleepVelocity; }
    bool isSleeping() const { return m_Sleeping; }
    void putToSleep() { m_Sleeping = true; }
    void wakeUp() { m_Sleeping = false; }

    // World bounds of the particles, grown by inflation times their extent about the centre.
    Bounds getWorldBounds(float inflation = 1.01f) const;

    void* userData = nullptr;

    static constexpr uint32_t kMaxCollisionSpheres = 32;

private:
    friend class ClothScene;
    Cloth() = default;
    ~Cloth();
    void Step(float dt, const Vec3& worldGravity);
    void Project(float dt);

    ClothFabric* m_Fabric = nullptr;
    uint32_t m_ParticleCount = 0;
    ClothScene* m_Scene = nullptr;
    struct BulletParts;
    BulletParts* m_Bullet = nullptr;
    Transform m_Pose;
    Transform m_Target;
    float m_SolverFrequency = 300.0f;
    float m_TetherScale = 1.0f;
    float m_SleepVelocity = 0.0f;
    float m_InertiaScale = 0.0f;
    float m_CollisionMassScale = 0.0f;
    uint32_t m_VirtualParticleCount = 0;
    bool m_GravityEnabled = true;
    bool m_SweptContact = false;
    bool m_Sleeping = false;
    Vec3 m_ExternalAcceleration;
    ClothSphere* m_Motion = nullptr;
    ClothSphere* m_Separation = nullptr;
    ClothSphere m_Spheres[kMaxCollisionSpheres];
    uint32_t m_SphereCount = 0;
    uint32_t m_Capsules[kMaxCollisionSpheres * 2] = {};
    uint32_t m_CapsuleCount = 0;
};

class ClothScene : public KitObject
{
public:
    static ClothScene* create(const Vec3& gravity);
    // Refused while it holds cloths.
    bool release();

    const Vec3& getGravity() const { return m_Gravity; }
    void setGravity(const Vec3& gravity) { m_Gravity = gravity; }

    // A cloth is in one scene at a time; refused otherwise.
    bool addCloth(Cloth& cloth);
    bool removeCloth(Cloth& cloth);
    uint32_t getNbCloths() const { return m_ClothCount; }
    uint32_t getCloths(Cloth** buffer, uint32_t bufferSize) const;

    // One step of dt for every awake cloth; dt must be finite and above 0.
    bool simulate(float dt);

private:
    ClothScene() = default;
    ~ClothScene();

    struct BulletParts;
    BulletParts* m_Bullet = nullptr;
    Vec3 m_Gravity;
    Cloth** m_Cloths = nullptr;
    uint32_t m_ClothCount = 0;
    uint32_t m_ClothCapacity = 0;
    friend class Cloth;
};
} // namespace PhysicsKit
