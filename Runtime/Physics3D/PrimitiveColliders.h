#pragma once

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/Physics3D/Collider.h"

// The colliders with an analytic kit geometry: a box, a sphere and a capsule, each with a centre
// offset in the collider's local space that scales, turns and moves with the transform. Degenerate
// scales are raised to small minimums, so every scale yields a valid geometry.
class PrimitiveCollider : public Collider
{
public:
    explicit PrimitiveCollider(MemLabelId label) : Collider(label) {}

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    void CalculateWorldMatrix(const Transform& transform, Matrix4x4f& matrix) const override;
    void TransformChanged(int mask) override;
    void UpdateStaticPose() override;

    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }

protected:
    // The kit geometry for the current fields under an extra scale.
    virtual PhysicsKit::Geometry GetGeometry(const Vector3f& extraScale) const = 0;
    // Pushes the serialized geometry into an existing shape.
    virtual void ApplySerializedGeometry() = 0;
    // Fits the geometry to the renderer's local bounds, or the defaults without them.
    virtual void FitTo(const AABB* bounds) = 0;
    // The turn from the kit's geometry axes to the collider's; identity but for the capsule.
    virtual Quaternionf GetAxisRotation() const { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
    // Writes the scaled geometry into the shape and updates the body's mass.
    void RefreshGeometry();
    Vector3f GetLossyScale(const Vector3f& extraScale) const;

    Vector3f m_Center{0.0f, 0.0f, 0.0f};
};

class BoxCollider : public PrimitiveCollider
{
public:
    explicit BoxCollider(MemLabelId label) : PrimitiveCollider(label) {}

    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kBoxColliderClassID; }
    ZOLVA_TRANSFER_SLOTS

    Vector3f GetScaledHalfExtents(const Vector3f& extraScale) const;
    void SetSize(const Vector3f& size);
    const Vector3f& GetSize() const { return m_Size; }

    static const char* GetTypeString() { return "BoxCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

protected:
    PhysicsKit::Geometry GetGeometry(const Vector3f& extraScale) const override;
    void ApplySerializedGeometry() override;
    void FitTo(const AABB* bounds) override;

private:
    Vector3f m_Size{1.0f, 1.0f, 1.0f};
};

class SphereCollider : public PrimitiveCollider
{
public:
    explicit SphereCollider(MemLabelId label) : PrimitiveCollider(label) {}

    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kSphereColliderClassID; }
    ZOLVA_TRANSFER_SLOTS
    AABB GetBounds() const override;

    float GetScaledRadius(const Vector3f& extraScale) const;
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    Vector3f GetWorldCenter() const;

    static const char* GetTypeString() { return "SphereCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

protected:
    PhysicsKit::Geometry GetGeometry(const Vector3f& extraScale) const override;
    void ApplySerializedGeometry() override;
    void FitTo(const AABB* bounds) override;

private:
    float m_Radius = 0.5f;
};

class CapsuleCollider : public PrimitiveCollider
{
public:
    explicit CapsuleCollider(MemLabelId label) : PrimitiveCollider(label) {}

    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kCapsuleColliderClassID; }
    ZOLVA_TRANSFER_SLOTS
    AABB GetBounds() const override;

    // The scaled radius and cylinder length (the kit's half height is half the length).
    Vector2f GetScaledGeometry(const Vector3f& extraScale) const;
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    // 0 the x axis, 1 y, 2 z; the pose follows at the next load or centre change.
    void SetDirection(int direction) { m_Direction = direction; }
    int GetDirection() const { return m_Direction; }
    Matrix4x4f GetWorldMatrix() const;
    // The turn of the kit's x axis onto the collider's axis.
    static Quaternionf AxisRotation(int direction);

    static const char* GetTypeString() { return "CapsuleCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

protected:
    PhysicsKit::Geometry GetGeometry(const Vector3f& extraScale) const override;
    void ApplySerializedGeometry() override;
    void FitTo(const AABB* bounds) override;
    Quaternionf GetAxisRotation() const override { return AxisRotation(m_Direction); }

private:
    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
};

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    // Layout 1 stored the half size.
    bool oldLayout = false;
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); })
        oldLayout = transfer.IsVersionSmallerOrEqual(1);
    if (oldLayout)
    {
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents");
        m_Size = extents * 2.0f;
    }
    else
        transfer.Transfer(m_Size, "m_Size", kScalarMetaFlags);
    transfer.Transfer(m_Center, "m_Center");
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", kScalarMetaFlags);
    transfer.Transfer(m_Center, "m_Center");
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", kScalarMetaFlags);
    transfer.Transfer(m_Height, "m_Height", kScalarMetaFlags);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}
