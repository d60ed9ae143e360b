#pragma once

#include <cstdint>
#include <limits>

#include "Platform/PhysicsKit/Joints.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Physics3D/Rigidbody.h"

// Ties the Rigidbody of its game object to a second Rigidbody (m_ConnectedBody) or, without one,
// to a point in the world through one kit joint, made on wake-up while the game object is active
// and released on deactivation and destruction. Joints are configured from their serialized
// fields; the setters are for engine callers. A game object without a Rigidbody gets no kit
// joint. Main thread only.
class Joint : public Component
{
public:
    // Which parts of the two local frames a refresh computes.
    enum FrameFlags
    {
        kFrameRotation = 1,
        kFramePosition = 2,
        kFrameBoth = 3
    };
    enum
    {
        kAnchorMetaFlags = 0x800
    };

    explicit Joint(MemLabelId label) : Component(label) {}

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SetDefaults() override;
    void Deactivate(int mode) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool autoConfigure);
    virtual void SetEnableCollision(bool enable);
    // The world anchor and the two world frame directions.
    virtual void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    // Makes or refreshes the kit joint and applies the class's settings.
    virtual void Create() = 0;
    // Recomputes the given parts of the frames while active with a kit joint.
    virtual void RefreshFrames(int flags);

    void SetEnablePreprocessing(bool enable);
    // The kit's linear force and torque of the last step.
    void GetConstraintForce(Vector3f& linear, Vector3f& angular) const;

    PhysicsKit::Joint* GetKitJoint() const { return m_Joint; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    const Vector3f& GetAxis() const { return m_Axis; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    void SetConnectedBody(PPtr<Rigidbody> body) { m_ConnectedBody = body; }
    bool GetFramesInitialized() const { return m_FramesInitialized; }

    // An angle in degrees as the kit's radians.
    static float ToRadians(float degrees) { return degrees / 360.0f * 2.0f * 3.1415927f; }
    // The kit contact distance of a soft limit: cd in degrees (the marker -1 when not above 0,
    // which takes the smaller of 0.49 range and 0.1), 1e-5 with bounciness, else at least 0.2.
    static float SoftContactDistance(float contactDistanceRadians, float bounciness, float range);

    static const char* GetTypeString() { return "Zolva::Joint"; }
    static void RegisterClass();

protected:
    // The actor place of the own body; the connected body takes the other.
    virtual int OwnActorPlace() const { return 0; }
    // The rotation of the frame whose x and y axes are given, by the trace method.
    static PhysicsKit::Quat FrameRotation(const Vector3f& x, const Vector3f& y);

    Rigidbody* GetOwnBody() const;
    // The kit and the two actors a new kit joint starts with (the connected body's actor when the
    // reference resolves); no kit without a Rigidbody on the game object.
    PhysicsKit::Physics* NewJointActors(PhysicsKit::RigidActor* actors[2]) const;
    template<class KitJoint>
    KitJoint* NewKitJoint(KitJoint* (*create)(PhysicsKit::Physics&, PhysicsKit::RigidActor*, const PhysicsKit::Transform&,
                                              PhysicsKit::RigidActor*, const PhysicsKit::Transform&)) const
    {
        PhysicsKit::RigidActor* actors[2] = {nullptr, nullptr};
        PhysicsKit::Physics* physics = NewJointActors(actors);
        return physics != nullptr ? create(*physics, actors[0], PhysicsKit::Transform(), actors[1], PhysicsKit::Transform())
                                  : nullptr;
    }
    // The connected body, when the reference resolves.
    Rigidbody* ResolveConnectedBody() const;
    // The world position the connected anchor stands for; auto-configuration rewrites it first.
    Vector3f CalculateWorldConnectedAnchor(bool autoConfigure);
    void UpdateLocalFrames(int flags);
    // Break thresholds, user data, flags, actor places and first frames of a made kit joint.
    void FinishCreate(int actorIndex);
    void ReleaseKitJoint();
    // Wakes the kit joint's dynamic, non-kinematic actors.
    void WakeJointActors();

    // The anchor piece ("m_ConnectedBody" to "m_ConnectedAnchor"), optionally without "m_Axis".
    template<class TransferFunction>
    void TransferAnchorPiece(TransferFunction& transfer, bool withAxis)
    {
        transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kAnchorMetaFlags);
        transfer.Transfer(m_Anchor, "m_Anchor", kAnchorMetaFlags);
        if (withAxis)
            transfer.Transfer(m_Axis, "m_Axis", kAnchorMetaFlags);
        transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", kAnchorMetaFlags);
        transfer.Align();
        transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", kAnchorMetaFlags);
    }

    template<class TransferFunction>
    void TransferBreakPiece(TransferFunction& transfer)
    {
        transfer.Transfer(m_BreakForce, "m_BreakForce");
        transfer.Transfer(m_BreakTorque, "m_BreakTorque");
        transfer.Transfer(m_EnableCollision, "m_EnableCollision");
        transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
    }

    bool m_AutoConfigureConnectedAnchor = true;
    PhysicsKit::Joint* m_Joint = nullptr;
    Vector3f m_Anchor{0.0f, 0.0f, 0.0f};
    Vector3f m_ConnectedAnchor{0.0f, 0.0f, 0.0f};
    Vector3f m_Axis{1.0f, 0.0f, 0.0f};
    bool m_FramesInitialized = false;
    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();
    bool m_EnableCollision = false;
    bool m_EnablePreprocessing = true;
    PPtr<Rigidbody> m_ConnectedBody;
};

// Holds the two bodies in the relative pose they have when its frames are first computed.
class FixedJoint : public Joint
{
public:
    explicit FixedJoint(MemLabelId label) : Joint(label) {}

    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kFixedJointClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create() override;

    static const char* GetTypeString() { return "Zolva::FixedJoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kAnchorMetaFlags);
        TransferBreakPiece(transfer);
    }

    static void RegisterClass();
};

// Keeps the distance between the two anchors within [m_MinDistance, m_MaxDistance] with a spring.
class SpringJoint : public Joint
{
public:
    explicit SpringJoint(MemLabelId label) : Joint(label) {}

    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kSpringJointClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create() override;

    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    void SetDistances(float minimum, float maximum)
    {
        m_MinDistance = minimum;
        m_MaxDistance = maximum;
    }

    static const char* GetTypeString() { return "Zolva::SpringJoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        TransferAnchorPiece(transfer, false);
        transfer.Transfer(m_Spring, "m_Spring", kAnchorMetaFlags);
        transfer.Transfer(m_Damper, "m_Damper", kAnchorMetaFlags);
        transfer.Transfer(m_MinDistance, "m_MinDistance", kAnchorMetaFlags);
        transfer.Transfer(m_MaxDistance, "m_MaxDistance", kAnchorMetaFlags);
        TransferBreakPiece(transfer);
    }

    static void RegisterClass();

private:
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    float m_Spring = 10.0f;
    float m_Damper = 0.2f;
};
