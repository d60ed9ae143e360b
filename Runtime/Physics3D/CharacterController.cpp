/*
 * Moves a capsule through the physics scene on request and keeps the GameObject's Transform in
 * step with it. Create builds the kit's controller from the component's settings through a shared
 * manager. Move sweeps it, sends the hits gathered by a shared report to scripts, then writes the
 * new position back. Changes from outside go the other way, through TransformChanged and
 * PushGeometry. m_Controller and m_Shape are set and cleared together, and calls that need the
 * controller do nothing while it is null.
 */
#include "Runtime/Physics3D/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ObjectModel/RootMotionData.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(CharacterController)

namespace
{
// Smallest radius and cylinder height given to the kit, so that a zero scale or size still yields
// positive dimensions.
constexpr float kMinSize = 1e-5f;
constexpr float kPi = 3.1415927f;

// Shared by all character controllers and tied to the dynamics scene. While it is null, Create
// cannot make a controller.
PhysicsKit::ControllerManager* s_ControllerManager = nullptr;

// Collects the hits of the move in progress; each move takes the list over before it sends them.
class ControllerHitReport final : public PhysicsKit::UserControllerHitReport
{
public:
    void onShapeHit(const PhysicsKit::ControllerShapeHit& hit) override
    {
        Append(static_cast<Collider*>(hit.shape->userData), hit);
    }
    // The other controller's user data is its component, so the hit is reported with that
    // component as the collider.
    void onControllerHit(const PhysicsKit::ControllersHit& hit) override
    {
        Append(static_cast<Collider*>(hit.other->getUserData()), hit);
    }

    // Filled during a kit move and emptied by Move, which swaps it into a local list.
    std::vector<ControllerHitRecord> records;

private:
    void Append(Collider* collider, const PhysicsKit::ControllerHit& hit)
    {
        auto* self = static_cast<CharacterController*>(hit.controller->getUserData());
        // Hits are dropped here when no script on the moving object listens, which spares Move the
        // building of managed objects.
        if (collider == nullptr || self == nullptr || !self->GetGameObject().HasMessageReceiver(kControllerColliderHit))
            return;
        records.push_back({collider, Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z)),
                           Vector3f(hit.worldNormal.x, hit.worldNormal.y, hit.worldNormal.z),
                           Vector3f(hit.dir.x, hit.dir.y, hit.dir.z), hit.length});
    }
};

// Two controllers collide when their layers do and neither ignores the other.
class ControllerFilterCallback final : public PhysicsKit::ControllerFilterCallback
{
public:
    bool filter(const PhysicsKit::Controller& a, const PhysicsKit::Controller& b) override
    {
        const auto* first = static_cast<const CharacterController*>(a.getUserData());
        const auto* second = static_cast<const CharacterController*>(b.getUserData());
        PhysicsManager* manager = GetPhysicsManager();
        // Without both components and a manager there are no rules to consult, so the controllers
        // collide.
        if (first == nullptr || second == nullptr || manager == nullptr)
            return true;
        if (manager->GetIgnoreLayerCollision(first->GetGameObject().GetLayer(), second->GetGameObject().GetLayer()))
            return false;
        const PhysicsKit::Shape* shapeA = first->GetShape();
        const PhysicsKit::Shape* shapeB = second->GetShape();
        // A missing shape means no pair can be looked up, which also counts as colliding.
        return shapeA == nullptr || shapeB == nullptr || !manager->IsPairIgnored(shapeA->getQueryFilterData(), shapeB->getQueryFilterData());
    }
};

ControllerHitReport s_HitReport;
ControllerFilterCallback s_ControllerFilter;

// The managed ControllerColliderHit of a record: controller, collider, point, normal, move
// direction, move length, push.
ScriptingObject* MakeScriptHit(CharacterController& controller, const ControllerHitRecord& record)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    ScriptingClass* klass = classes != nullptr ? classes->controllerColliderHit : nullptr;
    // Without the managed class there is no object to fill. Move then still sends the message,
    // with a null object.
    if (klass == nullptr)
        return nullptr;
    ScriptingObject* hit = ScriptingObjectNew(klass);
    ScriptingSetFieldByName(hit, klass, "m_Controller", GetOrCreateScriptingWrapper(&controller));
    ScriptingSetFieldByName(hit, klass, "m_Collider", GetOrCreateScriptingWrapper(record.collider));
    ScriptingSetFieldByName(hit, klass, "m_Point", record.point);
    ScriptingSetFieldByName(hit, klass, "m_Normal", record.normal);
    ScriptingSetFieldByName(hit, klass, "m_MoveDirection", record.moveDirection);
    ScriptingSetFieldByName(hit, klass, "m_MoveLength", record.moveLength);
    ScriptingSetFieldByName(hit, klass, "m_Push", int32_t(0));
    return hit;
}
} // namespace

// Decides what blocks a move: every shape except the controller's own, those whose layer or pair
// is ignored, and those on the controller's GameObject or below it in the hierarchy.
PhysicsKit::QueryHitType ControllerContactFilter::preFilter(const PhysicsKit::FilterData& data, const PhysicsKit::Shape& shape,
                                                            const PhysicsKit::RigidActor&)
{
    if (&shape == ownShape)
        return PhysicsKit::kQueryHitNone;
    const PhysicsKit::FilterData other = shape.getQueryFilterData();
    PhysicsManager* manager = GetPhysicsManager();
    // The low byte of word0 is the layer. The data argument is the moving shape's filter data,
    // which Move passes in.
    if (manager != nullptr &&
        (manager->GetIgnoreLayerCollision(int(data.word0 & 0xFF), int(other.word0 & 0xFF)) || manager->IsPairIgnored(data, other)))
        return PhysicsKit::kQueryHitNone;
    const auto* collider = static_cast<const Collider*>(shape.userData);
    if (collider != nullptr && ownTransform != nullptr)
    {
        // Walks from the collider up to the root. Meeting the controller's own Transform means
        // that the collider is part of the character, such as a weapon on a child object, and must
        // not block it.
        for (const Transform* walk = collider->GetGameObject().GetTransform(); walk != nullptr; walk = walk->GetParent())
        {
            if (walk == ownTransform)
                return PhysicsKit::kQueryHitNone;
        }
    }
    return PhysicsKit::kQueryHitBlock;
}

CharacterController::CharacterController(MemLabelId label) : Collider(label) {}

CharacterController::~CharacterController() = default;

void CharacterController::SetDefaults()
{
    m_MinMoveDistance = 0.001f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

// Converts the total height into the radius and the straight middle part that the kit expects. The
// defaults at scale 1 give 2.0 - 2 * 0.3 = 1.4 for the cylinder. The radius follows the larger of
// the x and z scales, and signs are ignored. A capsule no taller than its two caps, say height 1
// and radius 0.5, gets the minimum cylinder and so becomes nearly a sphere.
void CharacterController::GetScaledGeometry(float& radius, float& cylinder) const
{
    const Vector3f scale = GetGameObject().GetTransform()->GetWorldScale();
    const float r = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    const float l = std::max(std::fabs(m_Height * scale.y), kMinSize) - 2.0f * r;
    radius = std::max(r, kMinSize);
    cylinder = std::max(l, kMinSize);
}

// Also used to rebuild. The old controller is released before the new one is made, so after a
// failure the component has none and Move returns 0.
void CharacterController::Create(Rigidbody*)
{
    PhysicsKit::CapsuleControllerDesc desc;
    const Transform& transform = *GetGameObject().GetTransform();
    const Vector3f position = transform.TransformPoint(m_Center);
    desc.position = {double(position.x), double(position.y), double(position.z)};
    // The kit takes the cosine of the slope limit: 45 degrees gives about 0.707. Limits over 90
    // degrees would turn negative and are held at 0.
    desc.slopeLimit = std::max(std::cos(m_SlopeLimit / 360.0f * 2.0f * kPi), 0.0f);
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.reportCallback = &s_HitReport;
    desc.nonWalkableMode = PhysicsKit::kControllerPreventClimbing;
    desc.material = GetDefaultPxMaterial();
    desc.userData = this;
    GetScaledGeometry(desc.radius, desc.height);
    desc.climbingMode = PhysicsKit::kCapsuleClimbingConstrained;
    if (m_Controller != nullptr)
    {
        m_Controller->release();
        m_Controller = nullptr;
        m_Shape = nullptr;
    }
    if (s_ControllerManager != nullptr && desc.isValid())
    {
        m_Controller = s_ControllerManager->createController(desc);
        if (m_Controller != nullptr)
        {
            PhysicsKit::Shape* shapes[1] = {nullptr};
            m_Controller->getActor()->getShapes(shapes, 1);
            m_Shape = shapes[0];
            // Lets queries and hit reports find their way from the shape back to this component.
            m_Shape->userData = this;
            // The shape is new, so the layer and the collision switch have to be applied to it
            // again.
            UpdateLayer();
            SetCollisionsOffFlag(!m_DetectCollisions);
            // Move's filter compares against these pointers, so they are renewed with each new
            // shape.
            m_ContactFilter.ownShape = m_Shape;
            m_ContactFilter.ownTransform = &transform;
            return;
        }
    }
    // Reached when no controller was made. CheckSettings logs the settings at fault; the general
    // error is logged only if it finds none.
    if (CheckSettings())
        ErrorStringObject("Uncaught error", GetInstanceID());
}

// Logs each bad setting and returns false if there was any, even where it has already clamped the
// value.
bool CharacterController::CheckSettings()
{
    bool fine = true;
    if (m_SlopeLimit > 90.0f)
    {
        ErrorStringObject("Slope Limit must be smaller than 90 degrees.", GetInstanceID());
        fine = false;
    }
    if (m_SlopeLimit < 0.0f)
    {
        WarningStringObject("Slope Limit should be positive or zero, clamping to zero.", GetInstanceID());
        m_SlopeLimit = 0.0f;
        fine = false;
    }
    // Written as a negated comparison so that NaN is rejected as well.
    if (!(m_SkinWidth > 0.0f))
    {
        ErrorStringObject("Skin Width must be positive.", GetInstanceID());
        fine = false;
    }
    if (!(m_StepOffset > 0.0f))
    {
        ErrorStringObject("Step Offset must be positive.", GetInstanceID());
        fine = false;
    }
    float radius, cylinder;
    GetScaledGeometry(radius, cylinder);
    // The step may not exceed the capsule's full scaled height. With the defaults that is 1.4 + 2
    // * 0.3 = 2.0, well above the step of 0.3.
    if (m_StepOffset > cylinder + 2.0f * radius)
    {
        ErrorStringObject(Format("Step Offset must be less or equal to %g + %g * 2", cylinder, radius).c_str(), GetInstanceID());
        fine = false;
    }
    return fine;
}

// Returns the kit's collision flags, or 0 without a controller. Scripts run in the middle of it,
// and they may move, rebuild or release this controller.
uint8_t CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    const PhysicsKit::ExtendedVec3 before = m_Controller->getPosition();
    m_Controller->invalidateCache();
    const PhysicsKit::FilterData data = m_Shape->getQueryFilterData();
    PhysicsKit::ControllerFilters filters;
    filters.filterData = &data;
    filters.filterCallback = &m_ContactFilter;
    filters.filterFlags = PhysicsKit::kControllerQueryStatic | PhysicsKit::kControllerQueryDynamic | PhysicsKit::kControllerQueryPreFilter;
    filters.controllerFilter = &s_ControllerFilter;
    PhysicsManager* manager = GetPhysicsManager();
    const double now = manager != nullptr ? manager->GetSimulatedTime() : 0.0;
    // Simulated time since the previous move: moves at 1.00 and 1.02 give 0.02. The first move
    // passes 0, as there is nothing to measure from.
    const double elapsed = m_LastMoveTime > 0.0 ? now - m_LastMoveTime : 0.0;
    m_LastMoveTime = now;
    const uint8_t flags =
        m_Controller->move(PhysicsKit::Vec3{displacement.x, displacement.y, displacement.z}, m_MinMoveDistance, float(elapsed), filters);

    // The hits go out with immediate destruction forbidden; a nested move collects its own.
    std::vector<ControllerHitRecord> records;
    // The report is shared, so it is emptied before any script runs. Otherwise a move started by a
    // handler would add to the list being walked.
    records.swap(s_HitReport.records);
    // The previous setting is put back on both ways out, so a nested Move does not lift the ban of
    // the outer one.
    const bool wasDisabled = GetDisableImmediateDestroy();
    SetDisableImmediateDestroy(true);
    PhysicsKit::Controller* controller = m_Controller;
    for (const ControllerHitRecord& record : records)
    {
        ScriptingObject* hit = MakeScriptHit(*this, record);
        MessageArgument argument;
        argument.parameterType = kMessageParameterScriptingObject;
        argument.scriptingObject = hit;
        GetGameObject().SendMessageAny(kControllerColliderHit, argument);
        // A handler replaced or released the controller. The remaining hits are dropped, and
        // flags, velocity and Transform are left alone, since they would describe a controller
        // that is gone.
        if (m_Controller != controller)
        {
            SetDisableImmediateDestroy(wasDisabled);
            return flags;
        }
    }
    SetDisableImmediateDestroy(wasDisabled);
    m_CollisionFlags = flags;
    // Standing on something ends the fall, so the speed gathered by ApplyRootMotion does not keep
    // growing on the ground.
    if ((flags & PhysicsKit::kControllerCollisionDown) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const PhysicsKit::ExtendedVec3 after = m_Controller->getPosition();
    const Vector3f moved(float(after.x) - float(before.x), float(after.y) - float(before.y), float(after.z) - float(before.z));
    TimeManager* time = GetTimeManager();
    // Velocity comes from the distance really covered, not the one asked for: 0.1 units in a frame
    // of 0.02 s gives 5 units per second.
    m_Velocity = moved * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    // The controller does not react to its own move.
    MessageHandler* handler = GetMessageHandler();
    // TransformChanged would push the position back into the controller and set m_VerticalSpeed to
    // 0, so a fall could never build up over several moves.
    if (handler != nullptr)
        handler->SetHandlesMessage(kCharacterControllerClassID, kTransformChanged.messageID, false);
    // Places the Transform so that its m_Center lands on the controller's position, the inverse of
    // the TransformPoint in Create.
    GetGameObject().GetTransform()->MoveLocalPointTo(m_Center, Vector3f(float(after.x), float(after.y), float(after.z)));
    if (handler != nullptr)
        handler->SetHandlesMessage(kCharacterControllerClassID, kTransformChanged.messageID, true);
    return flags;
}

// Applies an animation step as a move, with gravity mixed in. When disabled, it leaves the motion
// unhandled.
void CharacterController::ApplyRootMotion(RootMotionData& motion)
{
    if (!m_Enabled)
        return;
    TimeManager* time = GetTimeManager();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    PhysicsManager* manager = GetPhysicsManager();
    m_VerticalSpeed += dt * (manager != nullptr ? manager->GetGravity().y : 0.0f);
    const float weight = std::clamp(motion.gravityWeight, 0.0f, 1.0f);
    Vector3f displacement = motion.deltaPosition;
    // The weight blends falling with the animation's own height change. From rest, with gravity
    // -9.81 and dt 0.02, the speed becomes -0.1962. At weight 0.5 and a root step of 0.01, y is
    // -0.001962 + 0.005 = 0.003038.
    displacement.y = dt * m_VerticalSpeed * weight + motion.deltaPosition.y * (1.0f - weight);
    Move(displacement);
    GetGameObject().GetTransform()->SetRotation(motion.rotation);
    motion.handled = true;
}

// Resizes the live controller in place. Without one, the stored sizes simply wait for the next
// Create.
void CharacterController::PushGeometry()
{
    if (m_Controller == nullptr)
        return;
    float radius, cylinder;
    GetScaledGeometry(radius, cylinder);
    m_Controller->setRadius(radius);
    m_Controller->setHeight(cylinder);
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    PushGeometry();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    PushGeometry();
}

void CharacterController::ScaleChanged()
{
    PushGeometry();
}

// Handles changes made by others, since Move mutes this message for its own write. A new position
// is set directly, without a sweep, and ends any fall in progress.
void CharacterController::TransformChanged(int mask)
{
    if (m_Controller == nullptr)
        return;
    if ((mask & kScaleChanged) != 0)
        PushGeometry();
    if ((mask & kPositionChanged) != 0)
    {
        const Vector3f position = GetGameObject().GetTransform()->TransformPoint(m_Center);
        m_Controller->setPosition({double(position.x), double(position.y), double(position.z)});
        m_VerticalSpeed = 0.0f;
    }
}

void CharacterController::ReleaseShape()
{
    if (m_Controller == nullptr)
        return;
    m_Controller->release();
    m_Controller = nullptr;
    m_Shape = nullptr;
}

// Asking for a trigger logs an error, and the flag stays false either way.
void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        ErrorStringObject("A Character Controller cannot be a trigger.", GetInstanceID());
    m_IsTrigger = false;
}

AABB CharacterController::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    float radius, cylinder;
    GetScaledGeometry(radius, cylinder);
    // The half height is the cap plus half the cylinder: with the defaults, 0.3 + 0.7 = 1.0.
    // Rotation is ignored for the extents.
    return AABB(GetGameObject().GetTransform()->TransformPoint(m_Center), Vector3f(radius, radius + cylinder * 0.5f, radius));
}

void CharacterController::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GameObject* gameObject = GetGameObjectPtr();
    // An inactive object gets no controller here.
    if (gameObject != nullptr && gameObject->IsActive())
        Create(nullptr);
    Collider::AwakeAfterLoad(mode);
}

void CharacterController::Reset()
{
    Collider::Reset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    // Sizes the capsule to reach the far side of the renderer's local bounds from the origin.
    // Centre (0, 0.5, 0) with extents (0.4, 0.5, 0.3) gives radius 0.4 and height 2 * (0.5 + 0.5)
    // = 2.
    if (gameObject != nullptr && CalculateLocalAABBOfRenderer(*gameObject, bounds))
    {
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0f * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

// Without a dynamics scene nothing is created, and the pointer keeps its value.
void CharacterController::CreateControllerManager()
{
    if (PhysicsKit::Scene* scene = GetDynamicsScene())
        s_ControllerManager = PhysicsKit::ControllerManager::create(*scene);
}

void CharacterController::ReleaseControllerManager()
{
    if (s_ControllerManager != nullptr)
        s_ControllerManager->release();
    s_ControllerManager = nullptr;
}

// Replaces an existing manager with one for the current dynamics scene. If there was none, none is
// made.
void CharacterController::RecreateControllerManager()
{
    if (s_ControllerManager == nullptr)
        return;
    ReleaseControllerManager();
    CreateControllerManager();
}

// The message carries a pointer to the caller's RootMotionData, so the handled flag set by
// ApplyRootMotion reaches the sender.
void CharacterController::OnAnimatorMoveMessage(Object* receiver, int, MessageArgument& argument)
{
    static_cast<CharacterController*>(receiver)->ApplyRootMotion(*static_cast<RootMotionData*>(argument.pointerValue));
}

void CharacterController::RegisterClass()
{
    Object::RegisterClass(kCharacterControllerClassID, kColliderClassID, "CharacterController", sizeof(CharacterController),
                          &Object::ProduceHelper<CharacterController>, false);
}

void CharacterController::InitializeClass()
{
    // The registered parameter type must match the cast in OnAnimatorMoveMessage.
    RegisterMessageCallback(kCharacterControllerClassID, kAnimatorMoveBuiltin, &CharacterController::OnAnimatorMoveMessage,
                            kMessageParameterRootMotion);
}
