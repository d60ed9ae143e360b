#pragma once

#include <cmath>
#include <vector>

#include <box2d/box2d.h>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

class Effector2D;
class Rigidbody2D;

// Base of the 2D colliders. Owns the collider's Box2D fixtures, all on one body: that of the
// nearest active Rigidbody2D on the game object or its ancestors, else the world's static ground
// body. Rebuilds them whenever that choice or the collider's placement relative to the body
// changes; the concrete class only builds the shapes (Create). Fixtures exist while the collider
// is enabled, its game object active and its shape valid. Main thread only, never inside a step.
class Collider2D : public Behaviour
{
public:
    explicit Collider2D(MemLabelId label);
    ~Collider2D() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kCollider2DClassID; }
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Builds the shapes in the space of the body GetShapeTransform chooses (ignoring the given
    // rigid body) and hands them to FinalizeCreate; a degenerate shape sets the invalid-shape flag.
    virtual void Create(Rigidbody2D* ignoredRigidbody) = 0;

    // The body the fixtures belong on and the collider-to-body matrix.
    void GetShapeTransform(b2Body*& body, Matrix4x4f& matrix, Rigidbody2D* ignoredRigidbody) const;
    // Completes the definition (material values, density, this collider, trigger) and creates one
    // fixture per shape of the list, or one with the definition's shape when the list is null.
    // Nothing while the collider is disabled or its game object inactive.
    void FinalizeCreate(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body* body,
                        const std::vector<const b2Shape*>* shapes);
    // The material's values, else the settings' default material's, else 0.4 and 0.
    void GetMaterialValues(float& friction, float& bounciness) const;
    // Destroys the fixtures and creates them again (only while enabled and active).
    void Recreate(bool rebuilt, Rigidbody2D* ignoredRigidbody);
    void DestroyFixtures(bool rebuilt);
    // Whether any fixture's shape contains the world point.
    bool OverlapPoint(const Vector2f& point) const;
    // The rigid body holding the fixtures; null without fixtures or on the ground body.
    Rigidbody2D* GetAttachedRigidbody() const;

    const std::vector<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    bool HasInvalidShape() const { return m_InvalidShape; }

    bool GetIsTrigger() const { return m_IsTrigger; }
    const Vector2f& GetOffset() const { return m_Offset; }
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    // The setters rebuild the fixtures of a collider that has them.
    void SetIsTrigger(bool trigger);
    void SetOffset(const Vector2f& offset);
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    // Refilters the fixtures, so Box2D asks the contact filter again at the next step.
    void SetUsedByEffector(bool used);
    // The first Effector2D of the game object, looked up when asked so that it is never one that
    // was removed; null without one.
    Effector2D* GetEffector() const;

    static const char* GetTypeString() { return "Collider2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset");
    }

    static void RegisterClass();
    static void InitializeClass();

protected:
    // Sets the invalid-shape flag; the concrete classes call it for a shape they cannot build.
    void SetInvalidShape() { m_InvalidShape = true; }
    // A point of collider space carried into body space by the affine 2D part of matrix.
    static Vector2f TransformPoint2D(const Matrix4x4f& matrix, const Vector2f& point);
    // The local bounds of the game object's renderer, which Reset fits the shape to; false without
    // a game object, a renderer or the renderer hook.
    bool GetRendererLocalBounds(AABB& bounds) const;

    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument);
    static void OnLayersChangedMessage(Object* receiver, int messageID, MessageArgument& argument);
    void OnTransformChanged(int changeMask);

    std::vector<b2Fixture*> m_Fixtures;
    bool m_InvalidShape = false;
    Matrix4x4f m_ShapeMatrix;
    Vector3f m_BodyScale = Vector3f(1.0f, 1.0f, 1.0f);
};

// The game object's Rigidbody2D unless it is the ignored one or its game object is inactive, else
// the first such Rigidbody2D up the ancestors; null when none.
Rigidbody2D* FindRigidbody2D(GameObject& gameObject, Rigidbody2D* ignoredRigidbody);

// Layout 1 stored the offset as m_Center; a non-finite one reads as (0, 0).
template<class TransferFunction>
void ReadOldColliderCenter(TransferFunction& transfer, Vector2f& offset)
{
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); })
    {
        if (!transfer.IsVersionSmallerOrEqual(1))
            return;
        transfer.Transfer(offset, "m_Center");
        if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
            offset = Vector2f(0.0f, 0.0f);
    }
}
