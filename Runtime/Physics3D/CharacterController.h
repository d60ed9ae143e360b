#pragma once

#include <vector>

#include "Platform/PhysicsKit/Controllers.h"
#include "Runtime/Physics3D/Collider.h"

struct RootMotionData;

enum
{
    kCharacterControllerClassID = 143
};

// One hit of a controller's move, as "OnControllerColliderHit" reports it.
struct ControllerHitRecord
{
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

// Lets a move meet what its controller may collide with: never its own shape nor colliders on its
// game object or below it, only layers that collide with its own, no ignored pairs.
class ControllerContactFilter final : public PhysicsKit::QueryFilterCallback
{
public:
    PhysicsKit::QueryHitType preFilter(const PhysicsKit::FilterData& data, const PhysicsKit::Shape& shape,
                                       const PhysicsKit::RigidActor& actor) override;
    PhysicsKit::QueryHitType postFilter(const PhysicsKit::FilterData&, const PhysicsKit::RaycastHit&) override
    {
        return PhysicsKit::kQueryHitBlock;
    }

    const PhysicsKit::Shape* ownShape = nullptr;
    const Transform* ownTransform = nullptr;
};

// An upright capsule moved by displacements: it slides along walls, climbs steps up to its step
// offset, stops at slopes above its slope limit, reports what it hits to its game object's scripts
// ("OnControllerColliderHit"), and writes its position back into the transform. It also takes the
// animator's root motion as its displacement. Kinematic: it moves only when asked.
class CharacterController : public Collider
{
public:
    explicit CharacterController(MemLabelId label);
    ~CharacterController() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetDefaults() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kCharacterControllerClassID; }
    ZOLVA_TRANSFER_SLOTS

    void SetIsTrigger(bool trigger) override;
    AABB GetBounds() const override;
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    void ReleaseShape() override;
    void TransformChanged(int mask) override;

    // Collide and slide by displacement; the collision flags (1 sides, 2 above, 4 below), 0
    // without a kit controller.
    uint8_t Move(const Vector3f& displacement);
    void ApplyRootMotion(RootMotionData& motion);
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetStepOffset(float offset) { m_StepOffset = offset; }
    void SetSlopeLimit(float degrees) { m_SlopeLimit = degrees; }
    void SetSkinWidth(float width) { m_SkinWidth = width; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    // The radius and cylinder length under the transform's lossy scale.
    void GetScaledGeometry(float& radius, float& cylinder) const;
    // Runs when the kit refused the descriptor: logs each wrong setting; false when one was.
    bool CheckSettings();

    PhysicsKit::Controller* GetKitController() const { return m_Controller; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    uint8_t GetCollisionFlags() const { return m_CollisionFlags; }

    // The process's controller manager, on the dynamics scene.
    static void CreateControllerManager();
    static void ReleaseControllerManager();
    static void RecreateControllerManager();

    static const char* GetTypeString() { return "CharacterController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();

private:
    static void OnAnimatorMoveMessage(Object* receiver, int messageID, MessageArgument& argument);
    void PushGeometry();

    PhysicsKit::Controller* m_Controller = nullptr;
    ControllerContactFilter m_ContactFilter;
    float m_MinMoveDistance = 0.001f;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45.0f;
    float m_StepOffset = 0.3f;
    float m_Height = 2.0f;
    float m_Radius = 0.3f;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0.0f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    uint8_t m_CollisionFlags = 0;
    double m_LastMoveTime = 0.0;
};

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    transfer.Transfer(m_Height, "m_Height", kScalarMetaFlags);
    transfer.Transfer(m_Radius, "m_Radius", kScalarMetaFlags);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", kScalarMetaFlags);
    transfer.Transfer(m_StepOffset, "m_StepOffset", kScalarMetaFlags);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", kScalarMetaFlags);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    // Layout 1 allowed steeper slopes than controllers climb now.
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); })
    {
        if (transfer.IsVersionSmallerOrEqual(1) && m_SlopeLimit > 45.0f)
            m_SlopeLimit = 45.0f;
    }
}
