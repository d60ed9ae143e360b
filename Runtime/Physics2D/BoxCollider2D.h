#pragma once

#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/ObjectModel/TransferSlots.h"

// A rectangle of m_Size around m_Offset in collider space, as one polygon fixture.
class BoxCollider2D : public Collider2D
{
public:
    explicit BoxCollider2D(MemLabelId label) : Collider2D(label) {}
    ~BoxCollider2D() override;

    // A size with a non-finite component becomes (1, 1); components below 1e-4 become 1e-4.
    void CheckConsistency() override;
    void SetDefaults() override;
    // Fits the box to the renderer's bounds; keeps the values without a renderer.
    void Reset() override;
    int GetClassIDVirtual() const override { return kBoxCollider2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create(Rigidbody2D* ignoredRigidbody) override;

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size) { m_Size = size; }

    static const char* GetTypeString() { return "BoxCollider2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

private:
    Vector2f m_Size = Vector2f(1.0f, 1.0f);
};

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider2D::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size");
    ReadOldColliderCenter(transfer, m_Offset);
}
