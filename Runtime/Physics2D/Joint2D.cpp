/*
 * Ties the lifetime of one Box2D joint to its component's state. Loading, activation and anchor
 * changes go through RebuildJoint, which destroys the old joint and lets the concrete class's
 * Create fill a definition; CreateBox2DJoint then adds the bodies and stores the result in
 * m_Joint. Deactivation and removal go through the virtual DestroyJoint, so a derived class can
 * save state first. A null m_Joint is a normal state: creation gives up quietly when a body, the
 * world or an active game object is lacking.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Joint2D)
ZOLVA_DEFINE_TRANSFER_SLOTS(AnchoredJoint2D)

namespace
{
bool IsFinite(const Vector2f& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y);
}

b2Body* BodyOf(Rigidbody2D& rigidbody)
{
    rigidbody.CreateBody();
    return rigidbody.GetBody();
}
} // namespace

Joint2D::~Joint2D() = default;

void Joint2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // Other load modes leave the joint as it is, so values they bring in wait for the next
    // rebuild.
    if (mode == kDefaultAwakeFromLoad || (mode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        RebuildJoint(false);
}

void Joint2D::SetDefaults()
{
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = false;
}

void Joint2D::Deactivate(int mode)
{
    // Modes 1 and 2 also drop the kept reference angle. A later DestroyJoint(false) finds no joint
    // and keeps nothing, so the angle stays forgotten.
    DestroyJoint(mode == 1 || mode == 2);
    Behaviour::Deactivate(mode);
}

void Joint2D::AddToManager()
{
    RebuildJoint(false);
}

void Joint2D::RemoveFromManager()
{
    DestroyJoint(false);
}

void Joint2D::DestroyJoint(bool)
{
    if (m_Joint == nullptr)
        return;
    // The joint's memory belongs to the world, so without a world only the pointer is dropped.
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

void Joint2D::RebuildJoint(bool forget)
{
    // Runs even when the component is disabled or inactive, which then leaves it without a joint.
    DestroyJoint(forget);
    if (IsActive() && GetEnabled())
        Create();
}

Rigidbody2D* Joint2D::GetConnectedRigidbody() const
{
    return m_ConnectedRigidBody;
}

b2Body* Joint2D::GetBodyA() const
{
    GameObject* gameObject = GetGameObjectPtr();
    // The exact type query is what makes the static_cast valid.
    auto* rigidbody = gameObject != nullptr ? static_cast<Rigidbody2D*>(gameObject->QueryComponentExactType(kRigidbody2DClassID)) : nullptr;
    return rigidbody != nullptr ? BodyOf(*rigidbody) : nullptr;
}

b2Body* Joint2D::GetBodyB() const
{
    if (Rigidbody2D* connected = GetConnectedRigidbody())
        return BodyOf(*connected);
    // Without a connected body the joint is pinned to the world through the ground body.
    return GetPhysics2DGroundBody();
}

bool Joint2D::CanCreate() const
{
    if (!IsActive())
        return false;
    // A connected body on an inactive game object gets its joint at a later re-creation.
    Rigidbody2D* connected = GetConnectedRigidbody();
    return connected == nullptr || connected->IsActive();
}

Vector2f Joint2D::GetOwnScale() const
{
    Vector3f scale = GetGameObject().GetTransform()->GetWorldScale();
    return Vector2f(scale.x, scale.y);
}

Vector2f Joint2D::GetConnectedScale() const
{
    Rigidbody2D* connected = GetConnectedRigidbody();
    if (connected == nullptr)
        return Vector2f(1.0f, 1.0f);
    Vector3f scale = connected->GetGameObject().GetTransform()->GetWorldScale();
    return Vector2f(scale.x, scale.y);
}

// Overwrites m_Joint, so the previous joint must already be destroyed. Box2D copies the
// definition, which may therefore be a local of the caller.
void Joint2D::CreateBox2DJoint(b2JointDef& definition)
{
    b2World* world = GetPhysics2DWorld();
    if (!IsActive() || world == nullptr)
        return;
    b2Body* bodyA = GetBodyA();
    b2Body* bodyB = GetBodyB();
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    // Happens when the connected Rigidbody2D is the one on the joint's own game object; Box2D does
    // not accept a joint from a body to itself.
    if (bodyA == bodyB)
    {
        std::string message = Format("Cannot create 2D joint on '%s' as it connects to itself.\n", GetGameObject().GetName());
        WarningStringObject(message.c_str(), GetInstanceID());
        return;
    }
    definition.bodyA = bodyA;
    definition.bodyB = bodyB;
    definition.collideConnected = m_EnableCollision;
    // GetJointComponent reads this pointer back to find the component from a Box2D joint.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_Joint = world->CreateJoint(&definition);
    // SetAwake(true) also resets the sleep time, so a joint between sleeping bodies acts at once.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
}

void Joint2D::RegisterClass()
{
    Object::RegisterClass(kJoint2DClassID, kBehaviourClassID, "Joint2D", sizeof(Joint2D), nullptr, true);
}

void Joint2D::InitializeClass()
{
    // Links the field name m_CollideConnected to m_EnableCollision, the name Transfer uses.
    RegisterRenamedField("Joint2D", "m_CollideConnected", "m_EnableCollision");
}

void AnchoredJoint2D::CheckConsistency()
{
    Component::CheckConsistency();
    // One bad component resets the whole anchor: (NaN, 3) becomes (0, 0), not (0, 3).
    if (!IsFinite(m_Anchor))
        m_Anchor = Vector2f(0.0f, 0.0f);
    if (!IsFinite(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void AnchoredJoint2D::SetDefaults()
{
    Joint2D::SetDefaults();
    m_Anchor = Vector2f(0.0f, 0.0f);
    m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    // Stored before the rebuild because Create reads it through SetAnchors. Passing false keeps a
    // hinge's reference angle, so moving the anchor does not shift its limits.
    m_Anchor = anchor;
    if (m_Joint != nullptr)
        RebuildJoint(false);
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        RebuildJoint(false);
}

void AnchoredJoint2D::SetAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB) const
{
    Vector2f scaleA = GetOwnScale();
    Vector2f scaleB = GetConnectedScale();
    // An anchor of (0.5, 1) under a world scale of (2, 3) becomes (1, 3); a negative scale mirrors
    // it.
    localAnchorA.Set(m_Anchor.x * scaleA.x, m_Anchor.y * scaleA.y);
    localAnchorB.Set(m_ConnectedAnchor.x * scaleB.x, m_ConnectedAnchor.y * scaleB.y);
}

void AnchoredJoint2D::RegisterClass()
{
    // Registration runs by class number and this class's number is below its base's.
    Joint2D::RegisterClass();
    Object::RegisterClass(kAnchoredJoint2DClassID, kJoint2DClassID, "AnchoredJoint2D", sizeof(AnchoredJoint2D), nullptr, true);
}
