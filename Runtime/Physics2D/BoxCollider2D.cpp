/*
 * Builds a box collider as a four-vertex polygon fixture. Create asks the base class for the body
 * and matrix, bakes offset, rotation and scale into the corners, and passes the shape to
 * FinalizeCreate, which attaches it. Size and offset therefore affect Box2D only when the fixture
 * is built.
 */
#include "Runtime/Physics2D/BoxCollider2D.h"

#include <cmath>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/ColliderShapes.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(BoxCollider2D)

BoxCollider2D::~BoxCollider2D() = default;

void BoxCollider2D::SetDefaults()
{
    Collider2D::SetDefaults();
    m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::CheckConsistency()
{
    Component::CheckConsistency();
    if (!std::isfinite(m_Size.x) || !std::isfinite(m_Size.y))
    {
        m_Size = Vector2f(1.0f, 1.0f);
        return;
    }
    for (int i = 0; i < 2; ++i)
    {
        if (!(m_Size[i] > 1e-4f))
            m_Size[i] = 1e-4f;
    }
}

void BoxCollider2D::Reset()
{
    AABB bounds;
    if (!GetRendererLocalBounds(bounds))
        return;
    // Extents are half sizes, so extents of (0.5, 1) give a size of (1, 2).
    m_Size = Vector2f(2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y);
    m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
}

void BoxCollider2D::Create(Rigidbody2D* ignoredRigidbody)
{
    if (!IsActive())
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetShapeTransform(body, matrix, ignoredRigidbody);

    const float hx = 0.5f * m_Size.x;
    const float hy = 0.5f * m_Size.y;
    // Counterclockwise from the lower left before the matrix applies: size (2, 1) at offset (1, 0)
    // gives (0, -0.5), (2, -0.5), (2, 0.5), (0, 0.5).
    const Vector2f corners[4] = {
        TransformPoint2D(matrix, Vector2f(m_Offset.x - hx, m_Offset.y - hy)),
        TransformPoint2D(matrix, Vector2f(m_Offset.x + hx, m_Offset.y - hy)),
        TransformPoint2D(matrix, Vector2f(m_Offset.x + hx, m_Offset.y + hy)),
        TransformPoint2D(matrix, Vector2f(m_Offset.x - hx, m_Offset.y + hy)),
    };
    // b2PolygonShape::Set asserts on degenerate points, so the corners are tested first. A box
    // that fails is marked invalid and gets no fixture.
    if (!IsValidConvexPolygon(corners, 4))
    {
        SetInvalidShape();
        return;
    }
    b2Vec2 vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i].Set(corners[i].x, corners[i].y);
    b2PolygonShape shape;
    shape.Set(vertices, 4);
    // Replaces the default skin radius that the shape's constructor sets.
    shape.m_radius = GetPhysics2DTuning().polygonRadius;

    b2FixtureDef definition;
    definition.shape = &shape;
    FinalizeCreate(matrix, definition, body, nullptr);
}

void BoxCollider2D::RegisterClass()
{
    Object::RegisterClass(kBoxCollider2DClassID, kCollider2DClassID, "BoxCollider2D", sizeof(BoxCollider2D),
                          &Object::ProduceHelper<BoxCollider2D>, false);
}
