#pragma once

#include <cstdint>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/Modules/IRaycast.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Physics3D/PhysicMaterial.h"

class Collider;
class Rigidbody;
class Transform;

// Base of the 3D colliders: owns at most one kit shape, on the actor of the nearest active
// Rigidbody on its game object or up the hierarchy, else on a static actor of its own. Writes the
// shape's flags, filter data, material and pose, follows the hierarchy and the game object's
// state; the concrete classes supply the geometry (Create, ScaleChanged). Main thread only, never
// inside a step.
class Collider : public Component
{
public:
    enum
    {
        kScalarMetaFlags = 0x800,
        kEnabledMetaFlags = 0x101
    };
    // The colliders add this to a change mask when their centre offset changed.
    static constexpr int kCenterChanged = int(0x80000000u);

    explicit Collider(MemLabelId label);
    ~Collider() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kColliderClassID; }
    ZOLVA_TRANSFER_SLOTS
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int mode) override;

    // Releases and creates again when the value changes.
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    // The body of the shape's actor; null without a shape or on a static actor.
    virtual Rigidbody* GetRigidbody() const;
    virtual AABB GetBounds() const;
    // Builds the geometry and calls CreateShape (releasing an existing shape first).
    virtual void Create(Rigidbody* ignored) = 0;
    virtual void ScaleChanged() = 0;
    virtual void ReleaseShape();
    void ReCreate();
    virtual void CreateIfActive();
    // The transform's world rotation and translation, without scale.
    virtual void CalculateWorldMatrix(const Transform& transform, Matrix4x4f& matrix) const;
    virtual void TransformChanged(int mask);
    virtual void UpdateStaticPose();
    // With a shape: the new scale on a scale change, then the shape's pose within its body (and
    // the body's mass when the mask has a bit of massMask or the body is up the hierarchy), or
    // the static actor's pose.
    void FollowTransformChange(int mask, int massMask);

    void CreateShape(const PhysicsKit::Geometry& geometry, Rigidbody* ignored);
    Rigidbody* FindAttachedRigidbody(Rigidbody* ignored) const;
    // The collider's pose relative to transform's world pose without scale; false, with an
    // error, when not finite.
    bool GetShapeMatrix(const Transform& transform, Matrix4x4f& matrix) const;
    // The kit material of the collider's PhysicMaterial; null without one.
    PhysicsKit::Material* GetPxMaterial() const;
    void RecreateIgnoringRigidbody(Rigidbody* body);
    bool IsIgnoring(const Collider* other) const;
    // Records the pair in both colliders' ignore lists, or takes it out of both.
    void IgnoreCollision(Collider& other, bool ignore);
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;
    int GetMaterialReference() const { return m_Material.GetInstanceID(); }
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    void UpdateRigidbodyMass();
    virtual void UpdateLayer();
    void ForceRecreate();
    float GetContactOffset() const { return m_ContactOffset; }
    PhysicsKit::Shape* GetShape() const { return m_Shape; }

    // The shape's pose within its actor, waking a dynamic, non-kinematic actor in a scene.
    void SetShapeLocalPoseAndWake(const Matrix4x4f& matrix);
    // The report bits of word0 that a game object's supported messages ask for.
    static uint32_t ContactReportBits(uint32_t supportedMessages);
    // The shape flags of SetupShape's rules from the current flags.
    uint32_t ComputeShapeFlags(uint32_t flags, const PhysicsKit::RigidActor& actor, PhysicsKit::GeometryType type) const;

    static const char* GetTypeString() { return "Collider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();

protected:
    // Sets or clears the collisions-off bit of the shape's simulation filter data.
    void SetCollisionsOffFlag(bool off);

    PPtr<PhysicMaterial> m_Material;
    PhysicsKit::Shape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument);
    static void OnLayersChangedMessage(Object* receiver, int messageID, MessageArgument& argument);
    static void OnForceRecreateMessage(Object* receiver, int messageID, MessageArgument& argument);
    void SetupShape(const PhysicsKit::Geometry& geometry, PhysicsKit::RigidActor& actor, int detectionMode, bool collisionsOff);

    std::vector<Collider*> m_IgnoreList;
    float m_ContactOffset;
};

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", kScalarMetaFlags);
    if (SupportsIsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", kScalarMetaFlags);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    transfer.Align();
}
