/*
 * Turns the stored paths into Box2D polygon fixtures and supplies the default outlines. Create
 * asks DecomposePaths for the pieces, which carries each path of three or more points into body
 * space through TransformPath, tessellates the contours together and copies the resulting polygons
 * into shapes. Reset and SetDefaults call MakeRegularPolygon with recreate off, so that call
 * changes m_Points alone. Geometry that yields no piece ends in SetInvalidShape instead of
 * fixtures.
 */
#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <cmath>

#include "Platform/Tess/Tesselator.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/ColliderShapes.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(PolygonCollider2D)

namespace
{
// Serves as the tessellator's polygon size, the stride through its element array and the size of
// the corner buffers; Box2D's default vertex limit for a polygon is also 8.
constexpr int kMaxPiecePoints = 8;
constexpr float kPointWeldDistanceSquared = 2.5e-5f;
// Points farther than 1e6 units from the body origin.
constexpr float kFarDistanceSquared = 1e12f;
} // namespace

PolygonCollider2D::~PolygonCollider2D() = default;

void PolygonCollider2D::SetDefaults()
{
    Collider2D::SetDefaults();
    MakeRegularPolygon(5, false, 1.0f, 1.0f, 0.0f, 0.0f);
}

void PolygonCollider2D::Reset()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        m_Points.FillFromSpriteOutline(*gameObject, Vector2f(0.0f, 0.0f));
        if (m_Points.GetPathCount() > 0)
            return;
        AABB bounds;
        if (GetRendererLocalBounds(bounds))
        {
            float radius = std::max(bounds.m_Extent.x, bounds.m_Extent.y);
            // Written as a negation so that NaN as well as a zero extent falls back to 1; a radius
            // of 0 would collapse the pentagon to a point.
            if (!(radius > 0.0f))
                radius = 1.0f;
            MakeRegularPolygon(5, false, radius, radius, bounds.m_Center.x, bounds.m_Center.y);
            return;
        }
    }
    MakeRegularPolygon(5, false, 1.0f, 1.0f, 0.0f, 0.0f);
}

void PolygonCollider2D::MakeRegularPolygon(int count, bool recreate, float scaleX, float scaleY, float centreX, float centreY)
{
    Polygon2D::Path path;
    // For five points the step is 72 degrees: the first lands at (centreX, centreY + scaleY), the
    // second about 0.951 scaleX to the right and 0.309 scaleY up.
    const float step = 2.0f * 3.14159265f / float(count);
    float angle = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        path.push_back(Vector2f(std::sin(angle) * scaleX + centreX, std::cos(angle) * scaleY + centreY));
        angle += step;
    }
    m_Points.ResizePathList(1);
    m_Points.ReplacePath(0, path);
    if (recreate)
        Recreate(false, nullptr);
}

int PolygonCollider2D::TransformPath(const Polygon2D::Path& path, const Matrix4x4f& matrix, std::vector<float>& output) const
{
    output.clear();
    for (const Vector2f& point : path)
    {
        const Vector3f p = matrix.MultiplyPoint3(Vector3f(point.x + m_Offset.x, point.y + m_Offset.y, 0.0f));
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || Dot(p, p) > kFarDistanceSquared)
        {
            output.clear();
            return 0;
        }
        if (!output.empty())
        {
            const float dx = p.x - output[output.size() - 2];
            const float dy = p.y - output[output.size() - 1];
            // The distance is taken to the last point kept, so tiny steps add up until one counts:
            // 0.004 units gives 1.6e-5 and is dropped, 0.006 gives 3.6e-5 and is kept.
            if (!(dx * dx + dy * dy > kPointWeldDistanceSquared))
                continue;
        }
        output.push_back(p.x);
        output.push_back(p.y);
    }
    return int(output.size() / 2);
}

std::vector<b2PolygonShape> PolygonCollider2D::DecomposePaths(const Matrix4x4f& matrix)
{
    std::vector<b2PolygonShape> shapes;
    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr)
        return shapes;
    bool added = false;
    std::vector<float> buffer;
    for (int i = 0; i < m_Points.GetPathCount(); ++i)
    {
        const Polygon2D::Path& path = m_Points.GetPath(i);
        if (path.size() < 3)
            continue;
        const int written = TransformPath(path, matrix, buffer);
        tessAddContour(tess, 2, buffer.data(), 2 * sizeof(float), written);
        added = true;
    }
    // The contours go in before this single call because the odd rule counts them together: a spot
    // inside two nested paths has winding 2 or 0 and stays empty.
    if (!added || !tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, kMaxPiecePoints, 2, nullptr) ||
        tessGetElementCount(tess) == 0)
    {
        tessDeleteTess(tess);
        return shapes;
    }

    const float skin = GetPhysics2DTuning().polygonRadius;
    const TESSreal* vertices = tessGetVertices(tess);
    const TESSindex* elements = tessGetElements(tess);
    for (int e = 0; e < tessGetElementCount(tess); ++e)
    {
        Vector2f points[kMaxPiecePoints];
        int count = 0;
        for (int k = 0; k < kMaxPiecePoints; ++k)
        {
            // An element takes eight slots, with TESS_UNDEF in the unused ones; element 2 starts
            // at slot 16.
            const TESSindex index = elements[e * kMaxPiecePoints + k];
            if (index == TESS_UNDEF)
                break;
            const Vector2f point(vertices[2 * index], vertices[2 * index + 1]);
            if (count > 0)
            {
                const Vector2f d = point - points[count - 1];
                if (!(Dot(d, d) > kPointWeldDistanceSquared))
                    continue;
            }
            points[count++] = point;
        }
        // A rejected piece marks the shape invalid but does not end the loop; the remaining pieces
        // are still returned.
        if (count < 3 || !IsValidConvexPolygon(points, count))
        {
            SetInvalidShape();
            continue;
        }
        b2Vec2 corners[kMaxPiecePoints];
        for (int k = 0; k < count; ++k)
            corners[k].Set(points[k].x, points[k].y);
        shapes.emplace_back();
        shapes.back().Set(corners, count);
        // The shape's constructor sets Box2D's own polygon radius, so the tuned one has to be
        // written afterwards.
        shapes.back().m_radius = skin;
    }
    // The vertex and element arrays belong to the tessellator, so it can go only after the last
    // piece has been copied.
    tessDeleteTess(tess);
    return shapes;
}

void PolygonCollider2D::Create(Rigidbody2D* ignoredRigidbody)
{
    if (!IsActive())
        return;
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).size() < 3)
    {
        SetInvalidShape();
        return;
    }
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetShapeTransform(body, matrix, ignoredRigidbody);
    std::vector<b2PolygonShape> pieces = DecomposePaths(matrix);
    if (pieces.empty())
    {
        SetInvalidShape();
        return;
    }
    // These pointers refer to elements of pieces, which must neither grow nor go away before
    // FinalizeCreate returns.
    std::vector<const b2Shape*> shapes;
    for (const b2PolygonShape& piece : pieces)
        shapes.push_back(&piece);
    b2FixtureDef definition;
    FinalizeCreate(matrix, definition, body, &shapes);
}

void PolygonCollider2D::RegisterClass()
{
    Object::RegisterClass(kPolygonCollider2DClassID, kCollider2DClassID, "PolygonCollider2D", sizeof(PolygonCollider2D),
                          &Object::ProduceHelper<PolygonCollider2D>, false);
}

void PolygonCollider2D::InitializeClass()
{
    RegisterRenamedField("PolygonCollider2D", "m_Poly", "m_Points");
}
