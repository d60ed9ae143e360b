#pragma once

#include <algorithm>

#include "Runtime/Physics3D/Joint.h"

// A soft limit's spring: stiffness and damping.
struct SoftJointLimitSpring
{
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimitSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", 0x800);
        transfer.Transfer(damper, "damper", 0x800);
    }
};

// A soft limit: the limit (degrees, or a distance), its bounciness and contact distance.
struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float contactDistance = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", 0x800);
        transfer.Transfer(bounciness, "bounciness", 0x800);
        transfer.Transfer(contactDistance, "contactDistance", 0x800);
    }
};

// A limit as older data stored it, with its spring inside; read and converted only.
struct SoftJointLimit_Zolva4
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit_Zolva4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }

    // The merged spring of a pair of old limits: the larger spring and the larger damper.
    static SoftJointLimitSpring MergedSpring(const SoftJointLimit_Zolva4& a, const SoftJointLimit_Zolva4& b)
    {
        return {std::max(a.spring, b.spring), std::max(a.damper, b.damper)};
    }
    SoftJointLimit Converted() const { return {limit, bounciness, 0.0f}; }
};

// Reads a pair of old limits when the data is of the older layout.
template<class TransferFunction>
void TransferOldLimitPair(TransferFunction& transfer, const char* first, const char* second, SoftJointLimit& a,
                          SoftJointLimit& b, SoftJointLimitSpring& spring)
{
    SoftJointLimit_Zolva4 oldA, oldB;
    transfer.Transfer(oldA, first);
    transfer.Transfer(oldB, second);
    a = oldA.Converted();
    b = oldB.Converted();
    spring = SoftJointLimit_Zolva4::MergedSpring(oldA, oldB);
}

// A ball-and-socket joint for limbs: twist about m_Axis between a low and a high limit, swing
// within two angles about m_SwingAxis and the third direction. Runs on a kit six-axis joint with
// locked linear motions and limited angular ones, soft limits and optional projection.
class CharacterJoint : public Joint
{
public:
    explicit CharacterJoint(MemLabelId label) : Joint(label) {}

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kCharacterJointClassID; }
    ZOLVA_TRANSFER_SLOTS
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    void Create() override;
    virtual void SetSwingAxis(const Vector3f& axis);

    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);
    // Negative (or not-a-number) values become 0.
    void SetTwistLimitSpring(const SoftJointLimitSpring& spring);
    void SetSwingLimitSpring(const SoftJointLimitSpring& spring);
    void SetProjection(bool enable, float distance, float angle)
    {
        m_EnableProjection = enable;
        m_ProjectionDistance = distance;
        m_ProjectionAngle = angle;
    }

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    const SoftJointLimitSpring& GetTwistLimitSpring() const { return m_TwistLimitSpring; }
    const SoftJointLimitSpring& GetSwingLimitSpring() const { return m_SwingLimitSpring; }

    static const char* GetTypeString() { return "Zolva::CharacterJoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        Component::Transfer(transfer);
        TransferAnchorPiece(transfer, true);
        transfer.Transfer(m_SwingAxis, "m_SwingAxis");
        bool oldLayout = false;
        if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); transfer.DidReadLastProperty(); })
            oldLayout = transfer.IsVersionSmallerOrEqual(1);
        if (oldLayout)
        {
            TransferOldLimitPair(transfer, "m_LowTwistLimit", "m_HighTwistLimit", m_LowTwistLimit, m_HighTwistLimit,
                                 m_TwistLimitSpring);
            TransferOldLimitPair(transfer, "m_Swing1Limit", "m_Swing2Limit", m_Swing1Limit, m_Swing2Limit,
                                 m_SwingLimitSpring);
        }
        else
        {
            transfer.Transfer(m_TwistLimitSpring, "m_TwistLimitSpring");
            transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
            transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
            transfer.Transfer(m_SwingLimitSpring, "m_SwingLimitSpring");
            transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
            transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
        }
        transfer.Transfer(m_EnableProjection, "m_EnableProjection");
        transfer.Align();
        transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
        transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
        TransferBreakPiece(transfer);
    }

    static void RegisterClass();

private:
    PhysicsKit::D6Joint& Kit() const { return static_cast<PhysicsKit::D6Joint&>(*m_Joint); }
    // The twist limits clamped to [-180, 180] and in order.
    void OrderTwistLimits();
    void SetSwingLimit(SoftJointLimit& stored, const SoftJointLimit& limit, PhysicsKit::D6Axis axis);

    Vector3f m_SwingAxis{0.0f, 1.0f, 0.0f};
    SoftJointLimitSpring m_TwistLimitSpring;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimitSpring m_SwingLimitSpring;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
    bool m_EnableProjection = false;
    float m_ProjectionDistance = 0.0f;
    float m_ProjectionAngle = 0.0f;
};
