/*
 * Turns a collider component into one shape in the physics scene and keeps that shape in step with
 * its game object. The concrete class builds a geometry in Create and hands it to CreateShape,
 * which picks the actor, lets SetupShape fill in flags and filter data, and then places the shape.
 * The actor's userData is the shared key to the rest: it holds the Rigidbody when a body owns the
 * actor and null when the actor is static and belongs to the collider. Release, message and pose
 * code branch on it. Later changes of layer, material, trigger state or hierarchy either patch the
 * live shape or release and build it again.
 */
#include "Runtime/Physics3D/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Collider)

namespace
{
// Starting flags for createShape. ComputeShapeFlags then decides simulation, scene query and
// trigger, and leaves the visualization bit as it was set here.
constexpr uint32_t kNewShapeFlags = PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeVisualization;

const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

// The active body of a game object, unless it is the ignored one.
Rigidbody* UsableBody(GameObject* gameObject, Rigidbody* ignored)
{
    if (gameObject == nullptr)
        return nullptr;
    auto* body = static_cast<Rigidbody*>(gameObject->QueryComponentExactType(kRigidbodyClassID));
    // An inactive body counts as absent, so the search in FindAttachedRigidbody goes on past it to
    // the next parent.
    if (body == nullptr || body == ignored || !gameObject->IsActive())
        return nullptr;
    return body;
}

// Gives the detection part of filter word2. Mode 1 sets bit 4, mode 2 sets bits 4 and 8, and other
// modes set none, which stays clear of the actor kind in bits 1 and 2 and the collisions-off bit
// 16.
uint32_t DetectionBits(int mode)
{
    return mode == 1 ? 4u : mode == 2 ? 12u
                                      : 0u;
}

// Packs the collider's address into words 1 and 3 around the two given words. For address
// 0x123456780, word1 is 0x23456780 and word3 is 1. The address is widened to 64 bits first so that
// the shift by 32 is also valid where pointers have 32 bits.
PhysicsKit::FilterData AddressWords(const Collider* collider, uint32_t word0, uint32_t word2)
{
    const uint64_t address = reinterpret_cast<uintptr_t>(collider);
    return {word0, uint32_t(address), word2, uint32_t(address >> 32)};
}
} // namespace

Collider::Collider(MemLabelId label) : Component(label)
{
    PhysicsManager* manager = GetPhysicsManager();
    // Without a physics manager the offset falls back to zero, so the member has a defined value
    // either way.
    m_ContactOffset = manager != nullptr ? manager->GetDefaultContactOffset() : 0.0f;
}

Collider::~Collider() = default;

// Message bit 0x1 takes precedence over 0x2, and its result carries the additional bit 0x800. Both
// results have an empty low byte, which lets callers combine them with the layer stored there.
uint32_t Collider::ContactReportBits(uint32_t supportedMessages)
{
    if ((supportedMessages & 0x1) != 0)
        return 0x21C00;
    if ((supportedMessages & 0x2) != 0)
        return 0x21400;
    return 0;
}

Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignored) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    if (Rigidbody* body = UsableBody(gameObject, ignored))
        return body;
    // Walking upwards from the direct parent makes the nearest usable body win over one further
    // up.
    for (Transform* parent = gameObject->GetTransform()->GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        if (Rigidbody* body = UsableBody(parent->GetGameObjectPtr(), ignored))
            return body;
    }
    return nullptr;
}

Rigidbody* Collider::GetRigidbody() const
{
    if (m_Shape == nullptr)
        return nullptr;
    // CreateShape writes null here for static actors, so the cast yields null for them without a
    // separate test.
    return static_cast<Rigidbody*>(m_Shape->getActor().userData);
}

PhysicsKit::Material* Collider::GetPxMaterial() const
{
    const PhysicMaterial* material = m_Material;
    return material != nullptr ? material->GetKitMaterial() : nullptr;
}

void Collider::CalculateWorldMatrix(const Transform& transform, Matrix4x4f& matrix) const
{
    matrix.SetTR(transform.GetPosition(), transform.GetRotation());
}

// Multiplies the inverse of the given transform's unscaled pose by the collider's world matrix.
// With a body at x = 2 and the collider at x = 5, both unrotated, the result has a translation of
// x = 3.
bool Collider::GetShapeMatrix(const Transform& transform, Matrix4x4f& matrix) const
{
    Matrix4x4f world;
    CalculateWorldMatrix(*GetGameObject().GetTransform(), world);
    Matrix4x4f inverse;
    inverse.SetTRInverse(transform.GetPosition(), transform.GetRotation());
    MultiplyMatrices3x4(inverse, world, matrix);
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            // One bad element rejects the whole matrix, so callers keep the shape's previous pose
            // instead of passing NaN or infinity to the kit.
            if (!std::isfinite(matrix.Get(row, column)))
            {
                ErrorStringObject("Infinity or nan floating point numbers appear when calculating matrices for collider.",
                                  GetInstanceID());
                return false;
            }
        }
    }
    return true;
}

// Changes just the simulation, scene query and trigger bits and passes the others through, so it
// can run on a new shape as well as on a live one when the trigger state changes.
uint32_t Collider::ComputeShapeFlags(uint32_t flags, const PhysicsKit::RigidActor& actor, PhysicsKit::GeometryType type) const
{
    using namespace PhysicsKit;
    // A trigger gives up simulation but stays visible to scene queries. The two roles exclude each
    // other here, so the simulation bit is cleared before the trigger bit is set.
    if (m_IsTrigger)
        return (flags & ~uint32_t(kShapeSimulation | kShapeSceneQuery | kShapeTrigger)) | kShapeSceneQuery | kShapeTrigger;
    const bool kinematic =
        actor.isDynamic() && (static_cast<const RigidDynamic&>(actor).getRigidBodyFlags() & kRigidBodyKinematic) != 0;
    const bool concave = type == kGeometryTriangleMesh || type == kGeometryHeightField;
    // Triangle meshes and height fields do not simulate on a moving dynamic actor. They still do
    // on static and kinematic ones, and remain open to scene queries in each case.
    if (actor.isDynamic() && concave && !kinematic)
        flags &= ~uint32_t(kShapeSimulation);
    else
        flags |= kShapeSimulation;
    return (flags | kShapeSceneQuery) & ~uint32_t(kShapeTrigger);
}

// Creates the shape on the actor and writes its whole state except the pose. Callers detect
// failure by m_Shape being null afterwards, so it must be null on entry.
void Collider::SetupShape(const PhysicsKit::Geometry& geometry, PhysicsKit::RigidActor& actor, int detectionMode,
                          bool collisionsOff)
{
    PhysicsKit::Material* material = GetPxMaterial();
    if (material == nullptr)
        material = GetDefaultPxMaterial();
    if (material == nullptr)
        return;
    m_Shape = actor.createShape(geometry, *material, kNewShapeFlags);
    if (m_Shape == nullptr)
        return;
    // Links the kit shape back to its collider, as the actor's userData links back to its body.
    m_Shape->userData = this;
    const uint32_t flags = ComputeShapeFlags(m_Shape->getFlags(), actor, geometry.type);

    // Contacts on a body's shape can concern two game objects, the collider's own and the body's,
    // so the message masks of both are joined before the report bits are chosen.
    uint32_t supported = GetGameObject().GetSupportedMessages();
    if (auto* body = static_cast<Rigidbody*>(actor.userData); body != nullptr && body->GetGameObjectPtr() != nullptr)
        supported |= body->GetGameObject().GetSupportedMessages();
    // The low byte holds the layer and the bits above it the contact reports. Layer 8 with message
    // bit 0x1 gives 0x21C08.
    const uint32_t word0 = (GetGameObject().GetLayer() & 0xFF) | ContactReportBits(supported);
    // Combines the actor kind, detection mode and collisions-off bit. A dynamic actor in mode 2
    // with collisions off gets 2 + 12 + 16 = 30.
    const uint32_t word2 = (actor.isDynamic() ? 2u : 1u) | DetectionBits(detectionMode) | (collisionsOff ? 16u : 0u);
    m_Shape->setSimulationFilterData(AddressWords(this, word0, word2));
    m_Shape->setQueryFilterData(AddressWords(this, word0, 0));
    m_Shape->setFlags(flags);
    m_Shape->setRestOffset(0.0f);
    m_Shape->setContactOffset(m_ContactOffset);
    SetCollisionsOffFlag(collisionsOff);
}

// Reads, changes and writes back a single bit of word2, keeping the layer, reports and address. A
// shape must exist.
void Collider::SetCollisionsOffFlag(bool off)
{
    PhysicsKit::FilterData data = m_Shape->getSimulationFilterData();
    data.word2 = off ? (data.word2 | 16u) : (data.word2 & ~16u);
    m_Shape->setSimulationFilterData(data);
}

// Attaches the shape to the nearest usable body, or else to a new static actor. Any earlier shape
// must have been released, because m_Shape is overwritten without a look at its old value.
void Collider::CreateShape(const PhysicsKit::Geometry& geometry, Rigidbody* ignored)
{
    PhysicsKit::Physics* physics = GetPxPhysics();
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (physics == nullptr || scene == nullptr)
        return;
    Rigidbody* body = FindAttachedRigidbody(ignored);
    if (body != nullptr)
    {
        // The body may not have an actor yet when the collider comes first, so it is asked to
        // create one before the actor is read.
        body->Create(true);
        PhysicsKit::RigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            ErrorStringObject(kCouldNotCreateActor, GetInstanceID());
            return;
        }
        const int mode = body->GetCollisionDetectionMode();
        actor->setRigidBodyFlag(PhysicsKit::kRigidBodyEnableCCD, mode == 1 || mode == 2);
        SetupShape(geometry, *actor, mode, !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        Matrix4x4f matrix;
        if (GetShapeMatrix(*body->GetGameObject().GetTransform(), matrix))
            m_Shape->setLocalPose(ToKit(matrix));
        // Runs after the pose is set because the inertia depends on where the shape sits. The
        // total mass is passed back unchanged, so only its distribution follows the new shape.
        if (body->HasImplicitMassDistribution() && (m_Shape->getFlags() & PhysicsKit::kShapeSimulation) != 0 &&
            !body->IsKinematic())
            PhysicsKit::RigidBodyExt::setMassAndUpdateInertia(*actor, actor->getMass());
        return;
    }
    PhysicsKit::RigidStatic* actor = physics->createRigidStatic(PhysicsKit::Transform());
    if (actor == nullptr)
    {
        ErrorStringObject(kCouldNotCreateActor, GetInstanceID());
        return;
    }
    // Null marks the actor as the collider's own. ReleaseShape relies on this to release the actor
    // as a whole.
    actor->userData = nullptr;
    SetupShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // No member refers to the actor until a shape exists, so it has to be released here or it
        // would leak.
        actor->release();
        return;
    }
    // The actor was created with a default pose, so it is moved into place before the scene gets
    // to see it.
    UpdateStaticPose();
    scene->addActor(*actor);
    // Besides rewriting the report bits, this promotes existing trigger pairs when the mask has
    // bit 0x200, which SetupShape does not do.
    SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
}

void Collider::SetShapeLocalPoseAndWake(const Matrix4x4f& matrix)
{
    m_Shape->setLocalPose(ToKit(matrix));
    PhysicsKit::RigidActor& actor = m_Shape->getActor();
    if (!actor.isDynamic() || actor.getScene() == nullptr)
        return;
    auto& dynamic = static_cast<PhysicsKit::RigidDynamic&>(actor);
    // A body at rest has to wake to react to its moved shape, while a kinematic one is left alone.
    if ((dynamic.getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) == 0)
        dynamic.wakeUp();
}

void Collider::UpdateStaticPose()
{
    if (m_Shape == nullptr)
        return;
    const Transform& transform = *GetGameObject().GetTransform();
    // Moves the whole actor, so with a shape on a body it would move the body.
    // FollowTransformChange comes here only when GetRigidbody returns null.
    m_Shape->getActor().setGlobalPose(ToKit(transform.GetPosition(), transform.GetRotation()), true);
}

void Collider::FollowTransformChange(int mask, int massMask)
{
    // Scale goes first so that the pose and mass steps below work with the updated geometry.
    if ((mask & kScaleChanged) != 0)
        ScaleChanged();
    Rigidbody* body = GetRigidbody();
    // GetRigidbody is also null without a shape, in which case UpdateStaticPose returns at once.
    if (body == nullptr)
        return UpdateStaticPose();
    Matrix4x4f matrix;
    if (GetShapeMatrix(*body->GetGameObject().GetTransform(), matrix))
        SetShapeLocalPoseAndWake(matrix);
    // A collider below its body can shift relative to it with any move, which changes the mass
    // distribution. On the body's own object a plain move keeps the offset, so just the bits of
    // massMask count.
    if (body->GetGameObjectPtr() != GetGameObjectPtr() || (mask & massMask) != 0)
        UpdateRigidbodyMass();
}

void Collider::UpdateRigidbodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        ErrorStringObject(Format("Setting the Material property is not supported for Colliders of type %s.", GetClassName()).c_str(),
                          GetInstanceID());
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Material* kitMaterial = GetPxMaterial();
    // Clearing the material puts the default one on the live shape, the same fallback that
    // SetupShape uses.
    if (kitMaterial == nullptr)
        kitMaterial = GetDefaultPxMaterial();
    if (kitMaterial != nullptr)
        m_Shape->setMaterial(*kitMaterial);
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    m_Shape->setFlags(ComputeShapeFlags(m_Shape->getFlags(), m_Shape->getActor(), m_Shape->getGeometryType()));
    // The trigger state decides whether the shape simulates, so the body works out its mass
    // distribution again.
    UpdateRigidbodyMass();
}

void Collider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive() || !m_Enabled)
    {
        ReleaseShape();
        return;
    }
    // A shape that outlives the load gets the loaded values written into it. CreateIfActive below
    // then does nothing, since it builds only when no shape exists.
    if (m_Shape != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfActive();
    UpdateRigidbodyMass();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Set before the calls below because CreateIfActive reads it: on disabling, the shape is
    // released and none is built.
    m_Enabled = enabled;
    ReleaseShape();
    CreateIfActive();
}

void Collider::ReleaseShape()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::RigidActor& actor = m_Shape->getActor();
    // A body's actor is shared with other colliders, so just this shape is detached. A static
    // actor serves this collider alone and is released together with its shape.
    if (actor.userData != nullptr)
        actor.detachShape(*m_Shape, true);
    else
        actor.release();
    m_Shape = nullptr;
}

void Collider::ReCreate()
{
    // A collider without a shape stays without one, so a reparented but disabled collider is not
    // switched on by accident.
    if (m_Shape == nullptr)
        return;
    ReleaseShape();
    Create(nullptr);
}

void Collider::CreateIfActive()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (m_Shape == nullptr && gameObject != nullptr && gameObject->IsActive() && m_Enabled)
        Create(nullptr);
}

// Unlike CreateIfActive it also runs when a shape exists. Passing a body makes the search skip it,
// so the shape ends up on the next body up the hierarchy or on a static actor.
void Collider::RecreateIgnoringRigidbody(Rigidbody* body)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive() && m_Enabled)
        Create(body);
}

void Collider::ForceRecreate()
{
    RecreateIgnoringRigidbody(nullptr);
}

bool Collider::IsIgnoring(const Collider* other) const
{
    // Depends on the list being sorted by address, an order that IgnoreCollision keeps by
    // inserting at the lower bound.
    return std::binary_search(m_IgnoreList.begin(), m_IgnoreList.end(), other);
}

void Collider::IgnoreCollision(Collider& other, bool ignore)
{
    // Repeated calls change nothing: ignoring a pair twice leaves one entry, and removing an
    // absent pair is skipped.
    auto update = [ignore](std::vector<Collider*>& list, Collider* entry) {
        auto position = std::lower_bound(list.begin(), list.end(), entry);
        const bool present = position != list.end() && *position == entry;
        if (ignore && !present)
            list.insert(position, entry);
        else if (!ignore && present)
            list.erase(position);
    };
    update(m_IgnoreList, &other);
    update(other.m_IgnoreList, this);
    // The filter shader answers again only for shapes whose filter data changed.
    for (Collider* collider : {this, &other})
    {
        if (collider->m_Shape != nullptr)
            collider->m_Shape->setSimulationFilterData(collider->m_Shape->getSimulationFilterData());
    }
}

void Collider::Deactivate(int mode)
{
    ReleaseShape();
    // The lists hold raw pointers in both directions, so this collider is removed from each
    // partner's list before its own is cleared. Otherwise partners would keep a pointer to a
    // collider that may be gone.
    for (Collider* other : m_IgnoreList)
    {
        auto position = std::lower_bound(other->m_IgnoreList.begin(), other->m_IgnoreList.end(), this);
        if (position != other->m_IgnoreList.end() && *position == this)
            other->m_IgnoreList.erase(position);
    }
    m_IgnoreList.clear();
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->RemoveColliderTriggerPairs(*this);
    Component::Deactivate(mode);
}

void Collider::TransformChanged(int mask)
{
    // A new parent matters only if it changes the nearest body. Moving between two parents under
    // the same body keeps the shape.
    if (m_Shape != nullptr && (mask & kParentChanged) != 0 && GetRigidbody() != FindAttachedRigidbody(nullptr))
        ReCreate();
}

void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    // Applies to shapes on static actors alone. On a body the report bits also depend on the
    // body's game object, which this mask does not cover.
    if (m_Shape == nullptr || m_Shape->getActor().userData != nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManager();
    if ((mask & 0x200) != 0 && manager != nullptr)
        manager->PromoteTriggerPairs(*this);
    PhysicsKit::FilterData data = m_Shape->getSimulationFilterData();
    // Replaces the report bits and keeps just the layer byte of the old word.
    data.word0 = ContactReportBits(mask) | (data.word0 & 0xFF);
    m_Shape->setSimulationFilterData(data);
}

void Collider::UpdateLayer()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::FilterData simulation = m_Shape->getSimulationFilterData();
    PhysicsKit::FilterData query = m_Shape->getQueryFilterData();
    // The reverse of the message update: report bits stay and the layer byte changes. Moving
    // 0x21C08 to layer 3 gives 0x21C03.
    const uint32_t word0 = (simulation.word0 & ~0xFFu) | (GetGameObject().GetLayer() & 0xFF);
    m_Shape->setSimulationFilterData(AddressWords(this, word0, simulation.word2));
    m_Shape->setQueryFilterData(AddressWords(this, word0, query.word2));
}

AABB Collider::GetBounds() const
{
    // Without a shape the bounds shrink to a point at the transform's position.
    if (m_Shape == nullptr)
        return AABB(GetGameObject().GetTransform()->GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    const PhysicsKit::Bounds bounds = PhysicsKit::GeometryQuery::getWorldBounds(m_Shape->getGeometry(), m_Shape->getGlobalPose(), 1.0f);
    const Vector3f minimum = FromKit(bounds.minimum);
    const Vector3f maximum = FromKit(bounds.maximum);
    // AABB takes a centre and half extents. A range from 1 to 5 on one axis becomes centre 3 and
    // extent 2.
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const
{
    if (m_Shape == nullptr)
        return false;
    PhysicsKit::RaycastHit kitHit;
    const float distance = ToKitDistance(maxDistance);
    const uint32_t count = PhysicsKit::GeometryQuery::raycast(ToKit(ray.origin), ToKit(ray.direction), *m_Shape, distance, kitHit);
    // A hit at distance zero counts as a miss, and the negated comparison rejects NaN as well.
    if (count == 0 || !(kitHit.distance > 0.0f))
        return false;
    ConvertRaycastQueryHit(kitHit, hit);
    hit.collider = const_cast<Collider*>(this);
    return true;
}

void Collider::OnTransformChangedMessage(Object* receiver, int, MessageArgument& argument)
{
    // The integer carried by the message is the change mask. The call is virtual, so concrete
    // colliders receive it in their own override.
    static_cast<Collider*>(receiver)->TransformChanged(argument.intValue);
}

void Collider::OnLayersChangedMessage(Object* receiver, int, MessageArgument&)
{
    static_cast<Collider*>(receiver)->UpdateLayer();
}

void Collider::OnForceRecreateMessage(Object* receiver, int, MessageArgument&)
{
    static_cast<Collider*>(receiver)->ForceRecreate();
}

void Collider::RegisterClass()
{
    // The class is abstract, so no produce function is registered for it.
    Object::RegisterClass(kColliderClassID, kComponentClassID, "Collider", sizeof(Collider), nullptr, true);
}

void Collider::InitializeClass()
{
    RegisterMessageCallback(kColliderClassID, kLayersChanged, &Collider::OnLayersChangedMessage, kMessageParameterNone);
    RegisterMessageCallback(kColliderClassID, kForceRecreateCollider, &Collider::OnForceRecreateMessage, kMessageParameterNone);
    // The transform message is the only one of the three that carries a parameter, so it is
    // registered with the integer type that its callback reads.
    RegisterMessageCallback(kColliderClassID, kTransformChanged, &Collider::OnTransformChangedMessage, kMessageParameterInt);
}
