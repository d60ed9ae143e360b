/*
 * Turns a list of points into two-sided Box2D edges, one for each pair of neighbouring points.
 * SetPoints stores the list and recreates the collider; Create then moves the points to body
 * space, welds close neighbours and passes the edges to FinalizeCreate. Fewer than two points,
 * before or after welding, mark the shape invalid instead.
 */
#include "Runtime/Physics2D/EdgeCollider2D.h"

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/ColliderShapes.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(EdgeCollider2D)

namespace
{
// Points within about 0.0071 units of the previous kept point weld into it.
constexpr float kWeldDistanceSquared = 5.0249997e-5f;
} // namespace

EdgeCollider2D::~EdgeCollider2D() = default;

void EdgeCollider2D::SetDefaults()
{
    Collider2D::SetDefaults();
    m_Points = {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)};
}

// Fits a horizontal segment to the renderer's local bounds, through their centre: centre (2, 1)
// with extent (3, 0.5) gives (-1, 1) and (5, 1). Without bounds the points stay as they are.
void EdgeCollider2D::Reset()
{
    AABB bounds;
    if (!GetRendererLocalBounds(bounds))
        return;
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    if (e.x < kWeldDistanceSquared)
    {
        m_Points = {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)};
        return;
    }
    const float y = 0.5f * ((c.y - e.y) + (c.y + e.y));
    const Vector2f points[2] = {Vector2f(c.x - e.x, y), Vector2f(c.x + e.x, y)};
    SetPoints(points, 2);
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    if (count < 2)
        return false;
    m_Points.assign(points, points + count);
    Recreate(false, nullptr);
    return true;
}

// Distances are taken from the last kept point, not the last input point. With x at 0, 0.005 and
// 0.01 the second is dropped, and the third is kept because it lies 0.01 from the first.
int EdgeCollider2D::TransformPoints(const Matrix4x4f& matrix, std::vector<Vector2f>& output) const
{
    output.clear();
    for (const Vector2f& point : m_Points)
    {
        const Vector2f transformed = TransformPoint2D(matrix, point + m_Offset);
        if (!output.empty())
        {
            const Vector2f d = transformed - output.back();
            // Written as a negated test so that a NaN distance drops the point too.
            if (!(Dot(d, d) > kWeldDistanceSquared))
                continue;
        }
        output.push_back(transformed);
    }
    return int(output.size());
}

void EdgeCollider2D::Create(Rigidbody2D* ignoredRigidbody)
{
    if (!IsActive())
        return;
    if (m_Points.size() < 2)
    {
        SetInvalidShape();
        return;
    }
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetShapeTransform(body, matrix, ignoredRigidbody);
    std::vector<Vector2f> kept;
    // Counted again because welding can leave a single point; it also keeps the size() - 1 below
    // at one or more.
    if (TransformPoints(matrix, kept) < 2)
    {
        SetInvalidShape();
        return;
    }

    const float skin = GetPhysics2DTuning().polygonRadius;
    // Sized once before the loop: shapes holds pointers into this vector, which would dangle if it
    // grew.
    std::vector<b2EdgeShape> edges(kept.size() - 1);
    std::vector<const b2Shape*> shapes;
    for (size_t i = 0; i + 1 < kept.size(); ++i)
    {
        edges[i].SetTwoSided(b2Vec2(kept[i].x, kept[i].y), b2Vec2(kept[i + 1].x, kept[i + 1].y));
        edges[i].m_radius = skin;
        shapes.push_back(&edges[i]);
    }
    b2FixtureDef definition;
    FinalizeCreate(matrix, definition, body, &shapes);
}

void EdgeCollider2D::RegisterClass()
{
    Object::RegisterClass(kEdgeCollider2DClassID, kCollider2DClassID, "EdgeCollider2D", sizeof(EdgeCollider2D),
                          &Object::ProduceHelper<EdgeCollider2D>, false);
}
