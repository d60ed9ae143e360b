#pragma once

#include <vector>

#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/ObjectModel/TransferSlots.h"

// An open chain of points in collider space. Box2D 2.4.1's chains collide on one side only, so the
// chain is built as one two-sided edge fixture per segment; points closer than about 0.0071 units
// in body space are welded first.
class EdgeCollider2D : public Collider2D
{
public:
    explicit EdgeCollider2D(MemLabelId label) : Collider2D(label) {}
    ~EdgeCollider2D() override;

    void SetDefaults() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kEdgeCollider2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create(Rigidbody2D* ignoredRigidbody) override;

    // False and no change for fewer than 2 points; otherwise replaces the points and recreates.
    bool SetPoints(const Vector2f* points, int count);
    const std::vector<Vector2f>& GetPoints() const { return m_Points; }

    static const char* GetTypeString() { return "EdgeCollider2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Collider2D::Transfer(transfer);
        transfer.Transfer(m_Points, "m_Points");
    }

    static void RegisterClass();

private:
    // The points plus the offset in body space, welded; answers the number kept.
    int TransformPoints(const Matrix4x4f& matrix, std::vector<Vector2f>& output) const;

    std::vector<Vector2f> m_Points;
};
