#pragma once

#include <cstdint>
#include <vector>

#include <box2d/box2d.h>

#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/Mono/Serialization/ManagedBitField.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/Modules/GlobalRandom.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Collider2D;
class Effector2D;

enum
{
    kAreaEffector2DClassID = 249,
    kPointEffector2DClassID = 250,
    kPlatformEffector2DClassID = 251,
    kSurfaceEffector2DClassID = 252
};

// One contact of a collider that takes part in its game object's effector, seen from that collider.
struct EffectorContact2D
{
    b2Body* effectorBody;
    Collider2D* effectorCollider;
    b2Fixture* effectorFixture;
    int effectorChildIndex;
    b2Body* otherBody;
    Collider2D* otherCollider;
    b2Fixture* otherFixture;
    int otherChildIndex;
    // Null for a pair of kinematic-pass contact (a non-dynamic pair Box2D never makes).
    b2Contact* contact;
    // Box2D's manifold normals point from fixture A to fixture B; a false flag means they point
    // towards the effector side.
    bool effectorIsA;
};

// An Effector2D's link in the manager's effector list; a list head is a node without owner.
struct EffectorListNode : IntrusiveListLink<EffectorListNode>
{
    EffectorListNode() = default;
    explicit EffectorListNode(Effector2D* inOwner) : owner(inOwner) {}
    ~EffectorListNode() { Unlink(); }
    EffectorListNode(const EffectorListNode&) = delete;
    EffectorListNode& operator=(const EffectorListNode&) = delete;

    Effector2D* owner = nullptr;
};

// The random variation the force effectors add to their magnitude: every instance starts from the
// seed-0 state, so its sequence repeats from run to run.
class EffectorRandom2D
{
public:
    // A float in [0, 1).
    float Draw() { return float(m_State.Get() & 0x7FFFFF) * 1.192093e-7f; }

private:
    Rand m_State{0};
};

// Base of the components that change how the colliders of their game object act on what touches
// them. A collider takes part when its used-by-effector flag is set; the first Effector2D of its
// game object is its effector. The effector keeps the contacts those colliders have (when it
// tracks contacts), answers the contact filter through its collider mask, and is stepped by the
// manager before each world step while it has contacts. Main thread only; the contact entry points
// run inside the world step.
class Effector2D : public Behaviour
{
public:
    explicit Effector2D(MemLabelId label);
    ~Effector2D() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kEffector2DClassID; }
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void OnContactBegin(EffectorContact2D& record) = 0;
    virtual void OnContactPreSolve(EffectorContact2D& record) = 0;
    // Acts on the recorded contacts once per fixed step, before the world step.
    virtual void FixedUpdateEffector(float timeStep) = 0;
    // Whether the effector records contacts and is stepped.
    virtual bool TracksContacts() const = 0;
    // Which colliders of its game object the effector acts through: triggers (area and point
    // effectors) or solid colliders (platform and surface effectors).
    virtual bool UsesTriggerColliders() const = 0;
    virtual bool UsesCollisionColliders() const = 0;
    // The effector's behaviour depends on no per-contact state.
    virtual bool ConstantQuery() const { return true; }
    virtual bool IgnoresCollider(const Collider2D& other) const { return false; }
    // Refilters the fixtures of the game object's enabled used-by-effector colliders, so Box2D
    // asks the contact filter again at the next step; nothing while the effector is disabled.
    virtual void RefreshColliders();

    // The contact machinery's entry points. A null contact is a pair of the kinematic pass.
    static void OnBeginContact(b2Fixture* fixtureA, b2Fixture* fixtureB, b2Contact* contact);
    static void OnPreSolve(b2Contact* contact);
    static void OnEndContact(b2Fixture* fixtureA, b2Fixture* fixtureB, b2Contact* contact);
    // For the contact filter: both colliders enabled and each passes the other's effector mask.
    static bool ShouldCollide(Collider2D& colliderA, Collider2D& colliderB);
    static bool PassesEffectorMask(Collider2D& self, Collider2D& other);

    bool GetUseColliderMask() const { return m_UseColliderMask; }
    void SetUseColliderMask(bool use) { m_UseColliderMask = use; }
    uint32_t GetColliderMask() const { return m_ColliderMask.m_Bits; }
    void SetColliderMask(uint32_t mask) { m_ColliderMask.m_Bits = mask; }
    const std::vector<EffectorContact2D>& GetContacts() const { return m_Contacts; }

    static const char* GetTypeString() { return "Effector2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_UseColliderMask, "m_UseColliderMask");
        transfer.Align();
        transfer.Transfer(m_ColliderMask, "m_ColliderMask");
    }

    static void RegisterClass();

    EffectorListNode m_EffectorNode;

protected:
    // Shared body handling of the force effectors. Force at a point: dynamic bodies only, woken.
    static void ApplyForce(b2Body& body, const b2Vec2& force, const b2Vec2& point);
    // Linear and angular drag over one step; not for static bodies.
    static void ApplyDrag(b2Body& body, float drag, float angularDrag, float timeStep);
    // The centre of the fixture child's bounding box at its body's current transform.
    static b2Vec2 BoundsCentre(b2Fixture& fixture, int childIndex);
    // The world normal and points of the record's contact, the normal pointing from the effector
    // side to the other side.
    static void GetWorldManifold(const EffectorContact2D& record, b2WorldManifold& manifold);

private:
    static void DispatchBeginContact(b2Fixture* fixture, b2Fixture* other, b2Contact* contact, bool effectorIsA);

    bool m_UseColliderMask;
    ManagedBitField m_ColliderMask;
    std::vector<EffectorContact2D> m_Contacts;
};
