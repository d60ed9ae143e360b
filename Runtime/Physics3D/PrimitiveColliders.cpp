/*
 * Turns the box, sphere and capsule fields into kit geometry and keeps an existing shape in step
 * with them. The shared base drives the flow: Create, ScaleChanged and RefreshGeometry ask the
 * derived GetGeometry for a geometry built from the fields and the transform's world scale, while
 * pose changes run through TransformChanged. Setters store the field first and touch the kit when
 * a shape exists, so a collider without one picks its values up in Create. Loading and Reset reuse
 * the same setters and refresh calls through ApplySerializedGeometry and FitTo.
 */
#include "Runtime/Physics3D/PrimitiveColliders.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(BoxCollider)
ZOLVA_DEFINE_TRANSFER_SLOTS(SphereCollider)
ZOLVA_DEFINE_TRANSFER_SLOTS(CapsuleCollider)

namespace
{
// Floor for each box half extent, so a size or scale of zero still leaves a positive thickness.
constexpr float kMinHalfExtent = 1.1920929e-7f;
constexpr float kMinRadius = 1e-5f;
constexpr float kHalfSqrt2 = 0.70710677f;
const Vector3f kUnitScale(1.0f, 1.0f, 1.0f);

float MaxAbs(float a, float b)
{
    return std::max(std::fabs(a), std::fabs(b));
}
} // namespace

// The family.

Vector3f PrimitiveCollider::GetLossyScale(const Vector3f& extraScale) const
{
    return Scale(GetGameObject().GetTransform()->GetWorldScale(), extraScale);
}

void PrimitiveCollider::Create(Rigidbody* ignored)
{
    // The old shape goes first, because CreateShape makes a new one and the collider keeps a
    // single m_Shape.
    if (m_Shape != nullptr)
        ReleaseShape();
    CreateShape(GetGeometry(kUnitScale), ignored);
}

void PrimitiveCollider::ScaleChanged()
{
    // Writes the geometry without the mass update that RefreshGeometry adds.
    if (m_Shape != nullptr)
        m_Shape->setGeometry(GetGeometry(kUnitScale));
}

void PrimitiveCollider::RefreshGeometry()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setGeometry(GetGeometry(kUnitScale));
    UpdateRigidbodyMass();
}

void PrimitiveCollider::SetCenter(const Vector3f& center)
{
    // An exact comparison: an equal centre costs nothing, and a NaN compares unequal and goes
    // through.
    if (center.x == m_Center.x && center.y == m_Center.y && center.z == m_Center.z)
        return;
    m_Center = center;
    // The centre is part of the pose, so position and rotation are flagged with it, as if the
    // transform itself had moved.
    if (m_Shape != nullptr)
        TransformChanged(kCenterChanged | kPositionChanged | kRotationChanged);
}

void PrimitiveCollider::CalculateWorldMatrix(const Transform& transform, Matrix4x4f& matrix) const
{
    // The centre goes through the whole transform, while the axis turn multiplies on the right: it
    // applies first, in the geometry's own frame, and the transform's rotation follows.
    matrix.SetTR(transform.TransformPoint(m_Center), transform.GetRotation() * GetAxisRotation());
}

void PrimitiveCollider::UpdateStaticPose()
{
    if (m_Shape == nullptr)
        return;
    const Transform& transform = *GetGameObject().GetTransform();
    // The actor itself is posed, with the centre offset and the axis turn folded in, so this must
    // match what CalculateWorldMatrix yields.
    m_Shape->getActor().setGlobalPose(ToKit(transform.TransformPoint(m_Center), transform.GetRotation() * GetAxisRotation()),
                                      true);
}

void PrimitiveCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    if (m_Shape != nullptr)
        FollowTransformChange(mask, kScaleChanged | kCenterChanged);
}

void PrimitiveCollider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Loading writes the fields directly, past the setters, so an existing shape still has the old
    // geometry. Without a shape there is nothing to update, as Create reads the fields.
    if (m_Shape != nullptr)
        ApplySerializedGeometry();
    Collider::AwakeAfterLoad(mode);
}

void PrimitiveCollider::Reset()
{
    Collider::Reset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    // The bounds hold a result only if the renderer query succeeds; FitTo gets null otherwise and
    // falls back to its defaults.
    const bool fitted = gameObject != nullptr && CalculateLocalAABBOfRenderer(*gameObject, bounds);
    FitTo(fitted ? &bounds : nullptr);
}

// Box.

void BoxCollider::SetDefaults()
{
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f BoxCollider::GetScaledHalfExtents(const Vector3f& extraScale) const
{
    const Vector3f scale = GetLossyScale(extraScale);
    // The absolute value handles mirrored scales: scale -2 with size 3 gives |-2 * 3 * 0.5| = 3. A
    // zero scale gives the floor instead.
    return Vector3f(std::max(std::fabs(scale.x * m_Size.x * 0.5f), kMinHalfExtent),
                    std::max(std::fabs(scale.y * m_Size.y * 0.5f), kMinHalfExtent),
                    std::max(std::fabs(scale.z * m_Size.z * 0.5f), kMinHalfExtent));
}

PhysicsKit::Geometry BoxCollider::GetGeometry(const Vector3f& extraScale) const
{
    return PhysicsKit::Geometry::Box(ToKit(GetScaledHalfExtents(extraScale)));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (size.x == m_Size.x && size.y == m_Size.y && size.z == m_Size.z)
        return;
    m_Size = size;
    RefreshGeometry();
}

void BoxCollider::ApplySerializedGeometry()
{
    RefreshGeometry();
    // The loaded centre is already in m_Center, so SetCenter would see no change; the change has
    // to be announced directly.
    TransformChanged(kCenterChanged);
}

void BoxCollider::FitTo(const AABB* bounds)
{
    // The bounds store half sizes, hence the doubling: an extent of 1.5 becomes a size of 3.
    SetSize(bounds != nullptr ? bounds->m_Extent * 2.0f : Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(bounds != nullptr ? bounds->m_Center : Vector3f(0.0f, 0.0f, 0.0f));
}

void BoxCollider::RegisterClass()
{
    Object::RegisterClass(kBoxColliderClassID, kColliderClassID, "BoxCollider", sizeof(BoxCollider),
                          &Object::ProduceHelper<BoxCollider>, false);
}

// Sphere.

void SphereCollider::SetDefaults()
{
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

float SphereCollider::GetScaledRadius(const Vector3f& extraScale) const
{
    const Vector3f scale = GetLossyScale(extraScale);
    // A sphere can't stretch, so the largest absolute scale component applies to the whole radius:
    // radius 0.5 under scale (1, -3, 2) gives 1.5.
    return std::max(std::fabs(m_Radius * std::max(MaxAbs(scale.x, scale.y), std::fabs(scale.z))), kMinRadius);
}

PhysicsKit::Geometry SphereCollider::GetGeometry(const Vector3f& extraScale) const
{
    return PhysicsKit::Geometry::Sphere(GetScaledRadius(extraScale));
}

void SphereCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    RefreshGeometry();
}

Vector3f SphereCollider::GetWorldCenter() const
{
    return GetGameObject().GetTransform()->TransformPoint(m_Center);
}

AABB SphereCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const float radius = GetScaledRadius(kUnitScale);
    // Rotation doesn't matter to a sphere, so the box is the world centre plus the scaled radius
    // on each axis.
    return AABB(GetWorldCenter(), Vector3f(radius, radius, radius));
}

void SphereCollider::ApplySerializedGeometry()
{
    RefreshGeometry();
    TransformChanged(kCenterChanged);
}

void SphereCollider::FitTo(const AABB* bounds)
{
    // The radius reaches the longest half side, not the corners: extents (1, 2, 3) give radius 3,
    // though a corner lies about 3.74 from the centre.
    SetRadius(bounds != nullptr ? std::max({bounds->m_Extent.x, bounds->m_Extent.y, bounds->m_Extent.z}) : 0.5f);
    SetCenter(bounds != nullptr ? bounds->m_Center : Vector3f(0.0f, 0.0f, 0.0f));
}

void SphereCollider::RegisterClass()
{
    Object::RegisterClass(kSphereColliderClassID, kColliderClassID, "SphereCollider", sizeof(SphereCollider),
                          &Object::ProduceHelper<SphereCollider>, false);
}

// Capsule.

void CapsuleCollider::SetDefaults()
{
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf CapsuleCollider::AxisRotation(int direction)
{
    // Case 1 is a quarter turn about z that takes x to -y, and case 2 a quarter turn about y that
    // takes x to -z. The sign is irrelevant, since a capsule looks the same from both ends.
    switch (direction)
    {
        case 1:
            return Quaternionf(0.0f, 0.0f, -kHalfSqrt2, kHalfSqrt2);
        case 2:
            return Quaternionf(0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2);
        default:
            return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

Vector2f CapsuleCollider::GetScaledGeometry(const Vector3f& extraScale) const
{
    const Vector3f scale = GetLossyScale(extraScale);
    // The clamp keeps the index inside the three components read through the pointer below,
    // whatever value was loaded or set.
    const int axis = std::clamp(int(m_Direction), 0, 2);
    const float* components = &scale.x;
    // The two axes across the capsule share one radius, so the larger scale wins. For axis 1 the
    // indices are 2 and 0, that is z and x.
    const float radius = m_Radius * MaxAbs(components[(axis + 1) % 3], components[(axis + 2) % 3]);
    // The unclamped radius comes off: a capsule shorter than its two caps is a sphere-like one.
    const float length = std::max(std::fabs(m_Height * components[axis]), kMinRadius) - 2.0f * radius;
    // At unit scale, height 2 and radius 0.5 leave a cylinder length of 2 - 1 = 1. Height 1 leaves
    // 0, which is raised to the minimum.
    return Vector2f(std::max(radius, kMinRadius), std::max(length, kMinRadius));
}

PhysicsKit::Geometry CapsuleCollider::GetGeometry(const Vector3f& extraScale) const
{
    const Vector2f geometry = GetScaledGeometry(extraScale);
    return PhysicsKit::Geometry::Capsule(geometry.x, geometry.y * 0.5f);
}

void CapsuleCollider::SetRadius(float radius)
{
    // There is no shortcut for an equal value: ApplySerializedGeometry passes the field itself and
    // relies on the shape being written.
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Geometry geometry = m_Shape->getGeometry();
    geometry.radius = GetScaledGeometry(kUnitScale).x;
    m_Shape->setGeometry(geometry);
    UpdateRigidbodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Geometry geometry = m_Shape->getGeometry();
    geometry.halfHeight = GetScaledGeometry(kUnitScale).y * 0.5f;
    m_Shape->setGeometry(geometry);
    UpdateRigidbodyMass();
}

Matrix4x4f CapsuleCollider::GetWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateWorldMatrix(*GetGameObject().GetTransform(), matrix);
    return matrix;
}

AABB CapsuleCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const Transform& transform = *GetGameObject().GetTransform();
    const Vector2f geometry = GetScaledGeometry(kUnitScale);
    // Half the cylinder is laid along the local axis and turned into world space; the cap radius
    // is then added on each axis. An upright capsule with radius 0.5 and length 1 gets extents
    // (0.5, 1, 0.5).
    Vector3f axis(0.0f, 0.0f, 0.0f);
    (&axis.x)[std::clamp(int(m_Direction), 0, 2)] = geometry.y * 0.5f;
    const Vector3f turned = Abs(transform.TransformDirection(axis));
    return AABB(transform.TransformPoint(m_Center),
                Vector3f(geometry.x + turned.x, geometry.x + turned.y, geometry.x + turned.z));
}

void CapsuleCollider::ApplySerializedGeometry()
{
    SetRadius(m_Radius);
    SetHeight(m_Height);
    TransformChanged(kCenterChanged);
}

void CapsuleCollider::FitTo(const AABB* bounds)
{
    if (bounds == nullptr)
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        m_Direction = 1;
        return;
    }
    // The radius is set before the height because SetHeight derives the half height from m_Radius.
    // Extents (1, 2, 0.5) give radius 1 and height 4, caps included.
    SetRadius(std::max(bounds->m_Extent.x, bounds->m_Extent.z));
    SetHeight(2.0f * bounds->m_Extent.y);
    SetCenter(bounds->m_Center);
    m_Direction = 1;
    // m_Direction is a plain field write and SetCenter returns early on an equal centre, so the
    // pose change is announced here, after both are set.
    TransformChanged(kCenterChanged);
}

void CapsuleCollider::RegisterClass()
{
    Object::RegisterClass(kCapsuleColliderClassID, kColliderClassID, "CapsuleCollider", sizeof(CapsuleCollider),
                          &Object::ProduceHelper<CapsuleCollider>, false);
}
