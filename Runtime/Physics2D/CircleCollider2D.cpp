/*
 * Builds a circle collider as a single circle fixture. The centre goes through the matrix from
 * GetShapeTransform, but the radius is scaled separately, because a Box2D circle cannot become an
 * ellipse under uneven scale. FinalizeCreate then attaches the shape to the chosen body.
 */
#include "Runtime/Physics2D/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/ColliderShapes.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(CircleCollider2D)

namespace
{
constexpr float kMinimumRadius = 1e-4f;
constexpr float kMaximumRadius = 1e6f;

// NaN becomes the minimum.
float ClampRadius(float radius)
{
    if (!(radius > kMinimumRadius))
        return kMinimumRadius;
    return std::min(radius, kMaximumRadius);
}
} // namespace

CircleCollider2D::~CircleCollider2D() = default;

void CircleCollider2D::SetDefaults()
{
    Collider2D::SetDefaults();
    m_Radius = 0.5f;
}

void CircleCollider2D::CheckConsistency()
{
    Component::CheckConsistency();
    m_Radius = std::clamp(m_Radius, kMinimumRadius, kMaximumRadius);
}

void CircleCollider2D::Reset()
{
    AABB bounds;
    if (!GetRendererLocalBounds(bounds))
        return;
    // The longer half side wins: extents of (2, 1) give radius 2.
    m_Radius = std::clamp(std::max(bounds.m_Extent.x, bounds.m_Extent.y), kMinimumRadius, kMaximumRadius);
    m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
}

void CircleCollider2D::Create(Rigidbody2D* ignoredRigidbody)
{
    // Only the active state is tested here; FinalizeCreate turns away a disabled collider.
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetShapeTransform(body, matrix, ignoredRigidbody);

    const Vector2f centre = TransformPoint2D(matrix, m_Offset);
    const Vector3f scale = gameObject->GetTransform()->GetWorldScale();
    b2CircleShape shape;
    shape.m_p.Set(centre.x, centre.y);
    // The absolute values keep a mirrored object's radius positive: radius 0.5 at scale (-3, 2)
    // gives 1.5. Clamping comes after scaling, since the scale can push a valid radius out of
    // range; a zero scale yields 1e-4.
    shape.m_radius = ClampRadius(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));

    b2FixtureDef definition;
    definition.shape = &shape;
    FinalizeCreate(matrix, definition, body, nullptr);
}

void CircleCollider2D::RegisterClass()
{
    Object::RegisterClass(kCircleCollider2DClassID, kCollider2DClassID, "CircleCollider2D", sizeof(CircleCollider2D),
                          &Object::ProduceHelper<CircleCollider2D>, false);
}
