/*
 * Declares the settings of a six-axis joint and the serialisation that fills them, including data
 * saved in an older layout. Transfer fills the members in stored order; the inherited
 * AwakeAfterLoad in Joint then calls Create when the game object is active. Joint's frame code
 * calls back into CalculateWorldFrame for the frame's directions and into OwnActorPlace for the
 * place of the own body. JointDrive turns its stored mode and numbers into the kit's own drive
 * through ToKit.
 */
#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/Physics3D/CharacterJoint.h"

// A drive: mode bit 0 uses the spring (position drive), bit 1 the damper (velocity drive).
struct JointDrive
{
    // The values are bits that can be combined: mode 3 holds both and mode 0 neither, which gives
    // a drive without stiffness or damping.
    enum
    {
        kPositionMode = 1,
        kVelocityMode = 2
    };

    int32_t mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    // The largest float stands for no limit; Transfer gives the same value to old position drives.
    float maximumForce = PhysicsKit::kMaxFloat;

    PhysicsKit::D6JointDrive ToKit() const
    {
        // A term whose bit is unset goes to the kit as zero, while the stored number stays as it
        // is. With spring 100, damper 5 and mode 1 the kit gets stiffness 100 and damping 0; with
        // mode 3 it gets both.
        PhysicsKit::D6JointDrive drive;
        drive.stiffness = (mode & kPositionMode) != 0 ? positionSpring : 0.0f;
        drive.damping = (mode & kVelocityMode) != 0 ? positionDamper : 0.0f;
        drive.forceLimit = maximumForce;
        return drive;
    }

    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version check further down comes after the reads, because it needs the loaded mode
        // and overwrites the maximumForce just read.
        transfer.SetVersion(2);
        transfer.Transfer(mode, "mode", 0x800);
        transfer.Transfer(positionSpring, "positionSpring", 0x800);
        transfer.Transfer(positionDamper, "positionDamper", 0x800);
        transfer.Transfer(maximumForce, "maximumForce", 0x800);
        // Older position drives had no force limit.
        if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); transfer.DidReadLastProperty(); })
        {
            // This tests for equality, not for the bit, so an old drive with mode 3 keeps the
            // limit it was saved with.
            if (transfer.IsVersionSmallerOrEqual(1) && mode == kPositionMode)
                maximumForce = PhysicsKit::kMaxFloat;
        }
    }
};

// The kit's six-axis joint almost directly: each linear and angular motion locked, limited or
// free, soft limits with springs, drives towards target poses and velocities, projection. Its
// frame takes m_Axis first and m_SecondaryAxis second, optionally in world space; with
// m_SwapBodies the own body takes actor place 1, and each body's frame always goes into its own
// body's place.
class ConfigurableJoint : public Joint
{
public:
    explicit ConfigurableJoint(MemLabelId label) : Joint(label) {}

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kConfigurableJointClassID; }
    ZOLVA_TRANSFER_SLOTS
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    // Joint::AwakeAfterLoad calls this at each wake-up of an active object, so m_Joint may already
    // be set on entry.
    void Create() override;
    virtual void SetSecondaryAxis(const Vector3f& axis);

    // Engine callers set these and wake the joint to apply them.
    int32_t m_XMotion = 2, m_YMotion = 2, m_ZMotion = 2;
    int32_t m_AngularXMotion = 2, m_AngularYMotion = 2, m_AngularZMotion = 2;
    // Kept apart from the limit itself. Data of version 1 held spring and damper inside the limit,
    // and Transfer splits them.
    SoftJointLimitSpring m_LinearLimitSpring;
    SoftJointLimit m_LinearLimit;
    // One spring serves both the low and the high X limit, just as the Y and Z limits share
    // theirs.
    SoftJointLimitSpring m_AngularXLimitSpring;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimitSpring m_AngularYZLimitSpring;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    JointDrive m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 180.0f;
    int32_t m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_TargetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_TargetVelocity{0.0f, 0.0f, 0.0f};
    Vector3f m_TargetAngularVelocity{0.0f, 0.0f, 0.0f};
    // Perpendicular to the default m_Axis of (1, 0, 0) from Joint::SetDefaults, as two directions
    // that span a frame have to be.
    Vector3f m_SecondaryAxis{0.0f, 1.0f, 0.0f};

    static const char* GetTypeString() { return "Zolva::ConfigurableJoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        Component::Transfer(transfer);
        TransferAnchorPiece(transfer, true);
        transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
        transfer.Transfer(m_XMotion, "m_XMotion");
        transfer.Transfer(m_YMotion, "m_YMotion");
        transfer.Transfer(m_ZMotion, "m_ZMotion");
        transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
        transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
        transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
        // Stays false for transfer functions without these version queries, which therefore use
        // the current layout.
        bool oldLayout = false;
        if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); transfer.DidReadLastProperty(); })
            oldLayout = transfer.IsVersionSmallerOrEqual(1);
        if (oldLayout)
        {
            // Both layouts use the name m_LinearLimit for different types, so the version has to
            // decide how it is read. The old value lands in a temporary, from which the spring and
            // the limit are filled separately.
            SoftJointLimit_Zolva4 linear;
            transfer.Transfer(linear, "m_LinearLimit");
            m_LinearLimitSpring = {linear.spring, linear.damper};
            m_LinearLimit = linear.Converted();
            // Old limits are handed over in pairs, together with the one spring that each pair
            // shares in the current layout.
            TransferOldLimitPair(transfer, "m_LowAngularXLimit", "m_HighAngularXLimit", m_LowAngularXLimit,
                                 m_HighAngularXLimit, m_AngularXLimitSpring);
            TransferOldLimitPair(transfer, "m_AngularYLimit", "m_AngularZLimit", m_AngularYLimit, m_AngularZLimit,
                                 m_AngularYZLimitSpring);
        }
        else
        {
            // The current layout stores each spring ahead of the limits it serves.
            transfer.Transfer(m_LinearLimitSpring, "m_LinearLimitSpring");
            transfer.Transfer(m_LinearLimit, "m_LinearLimit");
            transfer.Transfer(m_AngularXLimitSpring, "m_AngularXLimitSpring");
            transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
            transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
            transfer.Transfer(m_AngularYZLimitSpring, "m_AngularYZLimitSpring");
            transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
            transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
        }
        // From here on both layouts agree. The order is that of the stored data, not of the member
        // declarations, and must stay fixed for data that is read in sequence.
        transfer.Transfer(m_TargetPosition, "m_TargetPosition");
        transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
        transfer.Transfer(m_XDrive, "m_XDrive");
        transfer.Transfer(m_YDrive, "m_YDrive");
        transfer.Transfer(m_ZDrive, "m_ZDrive");
        transfer.Transfer(m_TargetRotation, "m_TargetRotation");
        transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
        transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
        transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
        transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
        transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
        transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
        transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
        transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
        transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
        transfer.Transfer(m_SwapBodies, "m_SwapBodies");
        // Pads after the two bools, so that the break settings start on an aligned position.
        transfer.Align();
        TransferBreakPiece(transfer);
    }

    static void RegisterClass();

protected:
    // UpdateLocalFrames writes the own body's frame to this place and the other frame to 1 minus
    // it. The actor index handed to FinishCreate has to agree with it, or frames and actors would
    // end up in different places.
    int OwnActorPlace() const override { return m_SwapBodies ? 1 : 0; }

private:
    void ApplySettings();
    // The angular X limits clamped to [-180, 180] and in order.
    void OrderAngularXLimits();
};
