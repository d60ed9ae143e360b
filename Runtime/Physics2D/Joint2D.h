#pragma once

#include <box2d/box2d.h>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

enum
{
    kAnchoredJoint2DClassID = 229
};

// Base of the 2D joint components: owns at most one Box2D joint between the body of its game
// object's Rigidbody2D and either the connected Rigidbody2D's body or the world's ground body.
// The joint exists while the component is enabled, its game object active and the connected
// body's game object active; every creation destroys the previous joint first. The concrete
// class fills its joint definition (Create) and hands it to CreateBox2DJoint. Main thread only,
// never inside a step.
class Joint2D : public Behaviour
{
public:
    explicit Joint2D(MemLabelId label) : Behaviour(label) {}
    ~Joint2D() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kJoint2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Fills the concrete joint definition and calls CreateBox2DJoint.
    virtual void Create() = 0;
    // Destroys the Box2D joint if any; forget drops what a keep-destruction would remember for the
    // next creation (the reference angle of hinges and sliders).
    virtual void DestroyJoint(bool forget);
    // Spring stiffness comes from the bodies' masses at the time it is set; joints with a spring
    // set it again when either body's mass was reset.
    virtual void UpdateStiffness() {}

    // Destroys the joint and creates it again while enabled and active.
    void RebuildJoint(bool forget);
    // The body of the own game object's Rigidbody2D (created on demand); null without one.
    b2Body* GetBodyA() const;
    // The connected Rigidbody2D's body (created on demand), else the ground body.
    b2Body* GetBodyB() const;
    Rigidbody2D* GetConnectedRigidbody() const;
    b2Joint* GetJoint() const { return m_Joint; }
    // Box2D destroyed the joint with one of its bodies.
    void ForgetDestroyedJoint() { m_Joint = nullptr; }

    // Take effect at the next creation.
    void SetConnectedRigidBody(PPtr<Rigidbody2D> body) { m_ConnectedRigidBody = body; }
    void SetEnableCollision(bool enable) { m_EnableCollision = enable; }

    static const char* GetTypeString() { return "Joint2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_EnableCollision, "m_EnableCollision");
        transfer.Align();
        transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
    }

    static void RegisterClass();
    static void InitializeClass();

protected:
    // Whether the joint's and the connected body's game objects are active (the first rule of
    // every creation).
    bool CanCreate() const;
    void CreateBox2DJoint(b2JointDef& definition);
    // The world scale of the connected body's transform, (1, 1) without a connected body.
    Vector2f GetConnectedScale() const;
    Vector2f GetOwnScale() const;

    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_EnableCollision = false;
    b2Joint* m_Joint = nullptr;
};

// A joint with an anchor on each body: m_Anchor in the own body's local space and
// m_ConnectedAnchor in the connected body's, or a world position without a connected body. Both
// are scaled by their transform's world scale, neither rotated nor offset.
class AnchoredJoint2D : public Joint2D
{
public:
    explicit AnchoredJoint2D(MemLabelId label) : Joint2D(label) {}

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kAnchoredJoint2DClassID; }
    ZOLVA_TRANSFER_SLOTS

    // Store, and rebuild a joint that exists.
    void SetAnchor(const Vector2f& anchor);
    void SetConnectedAnchor(const Vector2f& anchor);
    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }

    static const char* GetTypeString() { return "AnchoredJoint2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Joint2D::Transfer(transfer);
        transfer.Transfer(m_Anchor, "m_Anchor");
        transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    }

    static void RegisterClass();

protected:
    // The scaled anchors into localAnchorA and localAnchorB.
    void SetAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB) const;

    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
};

// Joint2D behind a Box2D joint's user data, null for the rigid bodies' freeze joints.
inline Joint2D* GetJointComponent(b2Joint* joint)
{
    return reinterpret_cast<Joint2D*>(joint->GetUserData().pointer);
}

// Reference-angle keeping shared by hinge and slider: a joint re-created after a keep-destruction
// keeps the relative angle of its first creation as zero.
struct KeptReferenceAngle
{
    float angle = 0.0f;
    bool valid = false;

    // The kept angle, else bodyB's angle minus bodyA's.
    float Get(const b2Body* bodyA, const b2Body* bodyB) const
    {
        return valid ? angle : bodyB->GetAngle() - bodyA->GetAngle();
    }

    // Before the joint's destruction: forgets the angle, or keeps the one of joint (a Box2DJoint,
    // or null when none was created).
    template<class Box2DJoint>
    void Keep(const b2Joint* joint, bool forget)
    {
        if (forget)
            valid = false;
        else if (joint != nullptr)
        {
            angle = static_cast<const Box2DJoint*>(joint)->GetReferenceAngle();
            valid = true;
        }
    }
};
