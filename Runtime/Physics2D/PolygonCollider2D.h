#pragma once

#include <vector>

#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Physics2D/Polygon2D.h"

// Closed paths of any shape, concave or self-crossing, split at every creation into convex pieces
// of at most 8 points (odd winding: overlaps cut holes), one polygon fixture per piece.
class PolygonCollider2D : public Collider2D
{
public:
    explicit PolygonCollider2D(MemLabelId label) : Collider2D(label) {}
    ~PolygonCollider2D() override;

    // A regular pentagon of radius 1.
    void SetDefaults() override;
    // The sprite's outline, else a pentagon fitted to the renderer's bounds, else the default.
    void Reset() override;
    int GetClassIDVirtual() const override { return kPolygonCollider2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create(Rigidbody2D* ignoredRigidbody) override;

    Polygon2D& GetPolygon() { return m_Points; }
    // One path of count points on an ellipse, clockwise from its top; recreates when asked.
    void MakeRegularPolygon(int count, bool recreate, float scaleX, float scaleY, float centreX, float centreY);

    static const char* GetTypeString() { return "PolygonCollider2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Collider2D::Transfer(transfer);
        transfer.Transfer(m_Points, "m_Points");
    }

    static void RegisterClass();
    static void InitializeClass();

private:
    // Carries a path plus the offset into body space, welding points within 0.005 units; a point
    // that is not finite or farther than 1e6 units empties the whole path. Answers the count.
    int TransformPath(const Polygon2D::Path& path, const Matrix4x4f& matrix, std::vector<float>& output) const;
    // The convex pieces of all paths as polygon shapes; empty when nothing could be built.
    std::vector<b2PolygonShape> DecomposePaths(const Matrix4x4f& matrix);

    Polygon2D m_Points;
};
