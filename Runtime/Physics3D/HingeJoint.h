#pragma once

#include <algorithm>
#include <cstdint>

#include "Runtime/Physics3D/Joint.h"

// An angular (or suspension) spring: stiffness, damping and the target in degrees.
struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;

    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", 0x800);
        transfer.Transfer(damper, "damper", 0x800);
        transfer.Transfer(targetPosition, "targetPosition", 0x800);
    }
};

// A motor: target velocity in degrees per second, its force limit, and free spin (non-zero).
struct JointMotor
{
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int32_t freeSpin = 0;

    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", 0x800);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", 0x100);
    }
};

// Angle limits in degrees with their bounce and contact distance (degrees).
struct JointLimits
{
    float min = 0.0f;
    float max = 0.0f;
    float bounciness = 0.0f;
    float bounceMinVelocity = 0.2f;
    float contactDistance = 0.0f;

    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", 0x800);
        transfer.Transfer(max, "max", 0x800);
        transfer.Transfer(bounciness, "bounciness", 0x800);
        // Older data kept a bounce per end; the larger one is the bounciness.
        if constexpr (requires { transfer.DidReadLastProperty(); })
        {
            if (!transfer.DidReadLastProperty())
            {
                float minBounce = 0.0f, maxBounce = 0.0f;
                transfer.Transfer(minBounce, "minBounce", 0x800);
                transfer.Transfer(maxBounce, "maxBounce", 0x800);
                bounciness = std::max(minBounce, maxBounce);
            }
        }
        transfer.Transfer(bounceMinVelocity, "bounceMinVelocity", 0x800);
        transfer.Transfer(contactDistance, "contactDistance", 0x800);
    }
};

// Lets the bodies turn about m_Axis through m_Anchor, with an optional spring towards a target
// angle, a motor and limits. Runs on a kit revolute joint, or on a six-axis joint whose twist is
// driven when it has a spring and no motor; every wake-up remakes the kit joint, keeping frames.
class HingeJoint : public Joint
{
public:
    explicit HingeJoint(MemLabelId label) : Joint(label) {}

    void CheckConsistency() override;
    int GetClassIDVirtual() const override { return kHingeJointClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create() override;

    const JointLimits& GetLimits() const { return m_Limits; }
    const JointSpring& GetSpring() const { return m_Spring; }
    const JointMotor& GetMotor() const { return m_Motor; }
    bool GetUseLimits() const { return m_UseLimits; }
    bool GetUseMotor() const { return m_UseMotor; }
    bool GetUseSpring() const { return m_UseSpring; }
    bool GetUseD6Spring() const { return m_UseD6Spring; }
    // Take effect at the next wake-up.
    void SetLimits(const JointLimits& limits, bool use)
    {
        m_Limits = limits;
        m_UseLimits = use;
    }
    void SetSpring(const JointSpring& spring, bool use)
    {
        m_Spring = spring;
        m_UseSpring = use;
    }
    void SetMotor(const JointMotor& motor, bool use)
    {
        m_Motor = motor;
        m_UseMotor = use;
    }

    static const char* GetTypeString() { return "Zolva::HingeJoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        TransferAnchorPiece(transfer, true);
        transfer.Transfer(m_UseSpring, "m_UseSpring");
        transfer.Align();
        transfer.Transfer(m_Spring, "m_Spring");
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
        transfer.Transfer(m_UseLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(m_Limits, "m_Limits");
        TransferBreakPiece(transfer);
    }

    static void RegisterClass();

private:
    void ApplySettings(const PhysicsKit::Transform& pose0, const PhysicsKit::Transform& pose1);
    void ApplyLimits();

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
    bool m_UseD6Spring = false;
};
