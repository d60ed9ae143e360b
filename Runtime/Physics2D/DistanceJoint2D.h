/*
 * Holds the length and rope flag of a joint, serializes them after the base class's fields, and
 * builds the Box2D joint from them in Create.
 */
#pragma once

#include "Runtime/Physics2D/Joint2D.h"

// Keeps the two anchors at m_Distance, or with m_MaxDistanceOnly no farther apart than that (a rope).
class DistanceJoint2D : public AnchoredJoint2D
{
public:
    explicit DistanceJoint2D(MemLabelId label) : AnchoredJoint2D(label) { SetDefaults(); }

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kDistanceJoint2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create() override;

    // Only stores the value: the clamp to 0.005 through 1000000 is applied in CheckConsistency,
    // and Create reads the result.
    void SetDistance(float distance) { m_Distance = distance; }
    void SetMaxDistanceOnly(bool maxOnly) { m_MaxDistanceOnly = maxOnly; }

    static const char* GetTypeString() { return "DistanceJoint2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AnchoredJoint2D::Transfer(transfer);
        transfer.Transfer(m_Distance, "m_Distance");
        transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
        // Realigns the stream after the bool; the order of these calls is the serialized layout.
        transfer.Align();
    }

    static void RegisterClass();

private:
    float m_Distance;
    bool m_MaxDistanceOnly;
};
