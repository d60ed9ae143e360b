#pragma once

#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/ObjectModel/TransferSlots.h"

// A circle of m_Radius around m_Offset in collider space, as one circle fixture; its radius
// follows the largest of the transform's x and y world scales.
class CircleCollider2D : public Collider2D
{
public:
    explicit CircleCollider2D(MemLabelId label) : Collider2D(label) {}
    ~CircleCollider2D() override;

    // The radius into 1e-4 to 1e6.
    void CheckConsistency() override;
    void SetDefaults() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kCircleCollider2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create(Rigidbody2D* ignoredRigidbody) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }

    static const char* GetTypeString() { return "CircleCollider2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        Collider2D::Transfer(transfer);
        transfer.Transfer(m_Radius, "m_Radius");
        ReadOldColliderCenter(transfer, m_Offset);
    }

    static void RegisterClass();

private:
    float m_Radius = 0.5f;
};
