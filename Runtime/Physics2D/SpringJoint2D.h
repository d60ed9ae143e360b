/*
 * Holds and transfers the rest length, frequency and damping ratio of a spring joint. The setters
 * only store: Create applies all three values, while UpdateStiffness brings just the frequency and
 * damping ratio to an existing joint.
 */
#pragma once

#include "Runtime/Physics2D/Joint2D.h"

// Pulls the anchors towards the rest length m_Distance with a spring of m_Frequency hertz; a
// frequency of 0 holds the length rigidly.
class SpringJoint2D : public AnchoredJoint2D
{
public:
    // The three fields have no initializers, so SetDefaults must run here.
    explicit SpringJoint2D(MemLabelId label) : AnchoredJoint2D(label) { SetDefaults(); }

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kSpringJoint2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create() override;
    void UpdateStiffness() override;

    void SetDistance(float distance) { m_Distance = distance; }
    void SetFrequency(float frequency) { m_Frequency = frequency; }
    void SetDampingRatio(float ratio) { m_DampingRatio = ratio; }
    float GetDampingRatio() const { return m_DampingRatio; }

    static const char* GetTypeString() { return "SpringJoint2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AnchoredJoint2D::Transfer(transfer);
        transfer.Transfer(m_Distance, "m_Distance");
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
    }

    static void RegisterClass();

private:
    float m_Distance;
    float m_DampingRatio;
    // Being zero or not also selects the length range, which is set only in Create.
    float m_Frequency;
};
