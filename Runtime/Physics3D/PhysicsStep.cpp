/*
 * Runs a fixed step of the simulation and turns its results into transforms and messages. The
 * kit's callbacks append contacts, trigger changes and broken joints to the manager's arrays and
 * send nothing themselves. Simulate then writes the moved bodies' poses and lets
 * ProcessRecordedEvents deliver the messages and empty the arrays. Between steps, Interpolate
 * shows bodies at in-between poses while their actors stay put, and ResetInterpolatedPoses writes
 * the simulated poses back.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/KitServices.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/MeshCooking.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/VehicleRegistry.h"

namespace
{
constexpr uint32_t kWantsVelocityChange = 0x20;

// The receiver of a side's messages: its rigid body, else its collider.
Component* SideTarget(Component* rigidbody, Component* collider)
{
    return rigidbody != nullptr ? rigidbody : collider;
}

Component* TargetOf(Collider& collider)
{
    Rigidbody* body = collider.GetRigidbody();
    return body != nullptr ? static_cast<Component*>(body) : &collider;
}

// Null and static actors count as at rest: for a body B falling at (0, -2, 0) onto a static A,
// onContact records a relative velocity of (0, 2, 0).
Vector3f VelocityOf(const PhysicsKit::RigidActor* actor)
{
    if (actor == nullptr || !actor->isDynamic())
        return Vector3f(0.0f, 0.0f, 0.0f);
    return FromKit(static_cast<const PhysicsKit::RigidDynamic*>(actor)->getLinearVelocity());
}

void WritePose(Rigidbody& body)
{
    const PhysicsKit::Transform pose = body.GetActor()->getGlobalPose();
    body.GetGameObject().GetTransform()->SetPositionAndRotation(FromKit(pose.p), FromKit(pose.q));
}
} // namespace

void PhysicsManager::onContact(const PhysicsKit::ContactPair* pairs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::ContactPair& pair = pairs[i];
        if (pair.removed != 0)
            continue;
        CollisionEventRecord event{};
        event.events = pair.events;
        // Kept as an index, because the array may still move in memory as later pairs append to
        // it. Two pairs with 2 and 3 points get 0 and 2.
        event.firstContact = uint32_t(m_ContactRecords.size());
        CollisionRecord& record = event.record;
        record.flipped = 0;
        record.rigidbodyA = static_cast<Rigidbody*>(pair.actors[0]->userData);
        record.rigidbodyB = static_cast<Rigidbody*>(pair.actors[1]->userData);
        record.colliderA = static_cast<Collider*>(pair.shapes[0]->userData);
        record.colliderB = static_cast<Collider*>(pair.shapes[1]->userData);
        for (uint32_t p = 0; p < pair.pointCount; ++p)
        {
            const PhysicsKit::ContactPoint& point = pair.points[p];
            m_ContactRecords.push_back({record.colliderA, record.colliderB, FromKit(point.position), FromKit(point.normal)});
            record.totalImpulse = record.totalImpulse + FromKit(point.normal) * point.impulse;
        }
        record.contactCount = int32_t(pair.pointCount);
        record.relativeVelocity = VelocityOf(pair.actors[0]) - VelocityOf(pair.actors[1]);
        m_CollisionEvents.push_back(event);
    }
}

void PhysicsManager::onTrigger(const PhysicsKit::TriggerPair* pairs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::TriggerPair& pair = pairs[i];
        if (pair.removed != 0)
        {
            // Only the shapes' addresses are used for a removed pair; nothing is read through
            // them. The pair leaves both maps and no exit message is recorded.
            const TriggerPairKey key(pair.triggerShape, pair.otherShape);
            m_TriggerStayPairs.erase(key);
            m_QuietTriggerPairs.erase(key);
            continue;
        }
        m_TriggerEvents.push_back({pair.status, static_cast<Collider*>(pair.triggerShape->userData),
                                   static_cast<Collider*>(pair.otherShape->userData)});
    }
}

void PhysicsManager::onConstraintBreak(PhysicsKit::Joint* const* joints, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* joint = static_cast<Joint*>(joints[i]->userData);
        // The ID is stored, not the pointer, because the trigger and collision messages go out
        // first and their handlers may destroy the joint.
        if (joint != nullptr && Object::IDToPointer(joint->GetInstanceID(), 0) == joint)
            m_BrokenJoints.push_back(joint->GetInstanceID());
    }
}

// Inserting before the list head appends at the tail, so reports print in the order they were
// queued.
void PhysicsManager::QueueMeshReport(MeshReportNode& node)
{
    if (!node.IsLinked())
        node.InsertBefore(m_MeshReports);
}

void PhysicsManager::PrintMeshReports()
{
    while (!m_MeshReports.IsEmptyHead())
    {
        MeshReportNode& node = *m_MeshReports.next;
        node.Unlink();
        std::string where = GetHierarchyPathForMessage(node.collider);
        if (node.collider->GetClassIDVirtual() == kMeshColliderClassID)
        {
            if (const Mesh* mesh = static_cast<const MeshCollider*>(node.collider)->GetSharedMesh())
            {
                where = std::string(ConcatWithSeparator(where, ", ", MeshAssetPathForMessage(mesh)));
                where = std::string(ConcatWithSeparator(where, " ", std::string("Mesh name \"") + mesh->GetName() + "\""));
            }
        }
        ErrorStringObject(std::string(ConcatWithSeparator(node.text, " ", where)).c_str(), node.collider->GetInstanceID());
    }
}

void PhysicsManager::Simulate(float dt)
{
    PrintMeshReports();
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (GetPxPhysics() == nullptr || scene == nullptr)
        return;
    for (RigidbodyNode* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
    {
        auto& record = static_cast<RigidbodyInterpolationRecord&>(*node);
        // A skip mark lasts until the next fixed step at most; Interpolate passes over the record
        // while it is set.
        record.skip = false;
        Rigidbody& body = *record.owner;
        // Only mode 1 blends from the pose before the step; mode 2 extrapolates from the current
        // velocities and needs no earlier pose.
        if (body.GetInterpolation() == 1 && body.GetActor() != nullptr)
        {
            const PhysicsKit::Transform pose = body.GetActor()->getGlobalPose();
            record.previousPosition = FromKit(pose.p);
            record.previousRotation = FromKit(pose.q);
        }
    }
    // The records of this step start empty even when a step before found no receivers.
    m_TriggerEvents.clear();
    m_CollisionEvents.clear();
    m_ContactRecords.clear();
    m_BrokenJoints.clear();
    UpdateVehicles(dt);
    // When this answers false, the simulated time and the poses stay as they were and no messages
    // go out.
    if (!SimulateSceneStep(*scene, dt))
        return;
    m_SimulatedTime += dt;

    // The poses written below come from the simulation itself, so colliders must not take them as
    // moves made by the game.
    SetTransformMessageEnabled(false);
    // Bucket 0 goes first: writing a parent's transform moves its children too, so a child's own
    // pose must be written after it.
    for (RigidbodyNode& bucket : m_DepthBuckets)
    {
        for (RigidbodyNode* node = bucket.next; node != &bucket; node = node->next)
        {
            Rigidbody& body = *node->owner;
            if (body.GetActor() == nullptr || body.IsSleeping())
                continue;
            if (body.GetConstraints() != 0)
                body.ApplyConstraints();
            if (body.GetPoseFromTransform())
                continue;
            WritePose(body);
            if ((body.GetGameObject().GetSupportedMessages() & kWantsVelocityChange) != 0)
            {
                Vector3f velocity = body.GetVelocity();
                MessageArgument argument;
                argument.parameterType = kMessageParameterVector3;
                argument.pointerValue = &velocity;
                body.GetGameObject().SendMessageAny(kDidVelocityChange, argument);
            }
        }
    }
    SetTransformMessageEnabled(true);
    // Runs with transform messages on again, so the colliders notice what the handlers move.
    ProcessRecordedEvents();
}

// The trigger's object hears of the other collider, and the other side, its body if it has one,
// hears of the trigger. Two further sends cover bodies on a different game object from their
// collider: the other collider's own object is told too if that collider is a trigger, and so is
// the trigger's body.
void PhysicsManager::SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message)
{
    MessageArgument toTrigger(&other, kColliderClassID);
    MessageArgument toOther(&trigger, kColliderClassID);
    trigger.SendMessageAny(message, toTrigger);
    Component* otherTarget = TargetOf(other);
    otherTarget->SendMessageAny(message, toOther);
    if (otherTarget->GetGameObjectPtr() != other.GetGameObjectPtr() && other.GetIsTrigger())
        other.SendMessageAny(message, toOther);
    Component* triggerTarget = TargetOf(trigger);
    if (triggerTarget->GetGameObjectPtr() != trigger.GetGameObjectPtr())
        triggerTarget->SendMessageAny(message, toTrigger);
}

void PhysicsManager::DeliverTriggerStays()
{
    // A handler may deactivate either collider, or any other, and so remove pairs of this map:
    // those are only marked while the walk lasts (RemoveTriggerPairsWhere), so every node the walk
    // stands on stays, and the marked ones go after it.
    m_DeliveringTriggerStays = true;
    for (auto entry = m_TriggerStayPairs.begin(); entry != m_TriggerStayPairs.end(); ++entry)
    {
        TriggerPair& pair = entry->second;
        if ((pair.flags & TriggerPair::kRemoved) != 0)
            continue;
        pair.flags = 0;
        // The key holds the shapes the pair was made with. A collider that has since lost or
        // replaced its shape no longer matches, and the stale pair is dropped without a message.
        if (pair.trigger->GetShape() != entry->first.first || pair.other->GetShape() != entry->first.second)
        {
            pair.flags = TriggerPair::kRemoved;
            continue;
        }
        SendTriggerMessage(*pair.trigger, *pair.other, kTriggerStay);
    }
    // From here on removals erase at once again; the marked pairs can go now that the walk is
    // over.
    m_DeliveringTriggerStays = false;
    std::erase_if(m_TriggerStayPairs, [](const auto& entry) { return (entry.second.flags & TriggerPair::kRemoved) != 0; });
}

void PhysicsManager::ProcessRecordedEvents()
{
    const bool immediateDestroyWasDisabled = GetDisableImmediateDestroy();
    // The records hold raw pointers to colliders and bodies, which a handler destroying objects at
    // once would leave dangling. The earlier setting is put back at the end.
    SetDisableImmediateDestroy(true);

    // A handler may destroy objects: each record is read from the array as it is delivered.
    for (size_t i = 0; i < m_TriggerEvents.size(); ++i)
    {
        const TriggerEventRecord event = m_TriggerEvents[i];
        // An earlier handler may have taken a shape away; without both shapes there is no key, and
        // the event is dropped, exits included.
        if (event.trigger->GetShape() == nullptr || event.other->GetShape() == nullptr)
            continue;
        const TriggerPairKey key(event.trigger->GetShape(), event.other->GetShape());
        const MessageIdentifier* message = nullptr;
        if (event.status == PhysicsKit::kEventTouchLost)
        {
            m_TriggerStayPairs.erase(key);
            m_QuietTriggerPairs.erase(key);
            message = &kTriggerExit;
        }
        else if (event.status == PhysicsKit::kEventTouchFound)
        {
            // The bit on either collider's object is enough for the stay map. The entry is stored
            // before the message goes out, so a handler that removes the pair finds it.
            const bool wantsStay = ((event.trigger->GetGameObject().GetSupportedMessages() |
                                     event.other->GetGameObject().GetSupportedMessages()) &
                                    0x200) != 0;
            (wantsStay ? m_TriggerStayPairs : m_QuietTriggerPairs)[key] = TriggerPair{0, event.trigger, event.other};
            message = &kTriggerEnter;
        }
        if (message != nullptr)
            SendTriggerMessage(*event.trigger, *event.other, *message);
    }
    m_TriggerEvents.clear();

    // Follows the entries, so a pair entered in this step gets its first stay in the same step,
    // while a pair that left is already gone from the map.
    DeliverTriggerStays();

    for (size_t i = 0; i < m_CollisionEvents.size(); ++i)
    {
        CollisionEventRecord& event = m_CollisionEvents[i];
        CollisionRecord& record = event.record;
        // The contact array no longer grows here, so the index can become a pointer. With a
        // contactCount of 0 it must not be read through.
        record.contacts = m_ContactRecords.data() + event.firstContact;
        const MessageIdentifier* messages[3] = {
            (event.events & PhysicsKit::kEventTouchFound) != 0 ? &kCollisionEnter : nullptr,
            (event.events & PhysicsKit::kEventTouchLost) != 0 ? &kCollisionExit : nullptr,
            (event.events & PhysicsKit::kEventTouchPersists) != 0 ? &kCollisionStay : nullptr,
        };
        for (const MessageIdentifier* message : messages)
        {
            if (message == nullptr)
                continue;
            MessageArgument argument;
            argument.parameterType = kMessageParameterCollision;
            argument.pointerValue = &record;
            // One record serves both sides: flipped is 0 for side A and 1 for side B. It changes
            // between the sends, so a receiver must read it during the call.
            record.flipped = 0;
            SideTarget(record.rigidbodyA, record.colliderA)->SendMessageAny(*message, argument);
            record.flipped = 1;
            SideTarget(record.rigidbodyB, record.colliderB)->SendMessageAny(*message, argument);
        }
    }
    m_CollisionEvents.clear();
    m_ContactRecords.clear();

    for (size_t i = 0; i < m_BrokenJoints.size(); ++i)
    {
        const InstanceID id = m_BrokenJoints[i];
        auto* joint = static_cast<Joint*>(Object::IDToPointer(id, 0));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr && joint->GetGameObject().IsActive())
        {
            Vector3f force, torque;
            joint->GetConstraintForce(force, torque);
            MessageArgument argument;
            argument.parameterType = kMessageParameterFloat;
            argument.floatValue = Magnitude(force);
            joint->GetGameObject().SendMessageAny(kJointBreak, argument);
        }
        // Looked up again, because the handler may have destroyed the joint or its object. A joint
        // on an inactive object got no message but is destroyed all the same.
        joint = static_cast<Joint*>(Object::IDToPointer(id, 0));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // The ban is lifted for this one call, as the joint is to go at once; the next joint's
            // handlers run under it again.
            SetDisableImmediateDestroy(false);
            DestroyObjectImmediately(joint, false);
            SetDisableImmediateDestroy(true);
        }
    }
    m_BrokenJoints.clear();
    SetDisableImmediateDestroy(immediateDestroyWasDisabled);
}

void PhysicsManager::Interpolate(double frameTime, double fixedTime, float fixedStep)
{
    if (m_InterpolationList.IsEmptyHead())
        return;
    MessageHandler* handler = GetMessageHandler();
    SetTransformMessageEnabled(false);
    // Rigid bodies are shut out as well, so a displayed pose does not reach a body as a move of
    // its object.
    if (handler != nullptr)
        handler->SetHandlesMessage(kRigidbodyClassID, kTransformChanged.messageID, false);
    const float elapsed = float(frameTime - fixedTime);
    // How far the frame lies into the step: 0.005 s past a step of 0.02 s gives 0.25, a quarter of
    // the way from the previous pose to the current one. A step of 0 gives 1, the current pose.
    const float weight = fixedStep > 0.0f ? std::clamp(elapsed / fixedStep, 0.0f, 1.0f) : 1.0f;
    for (RigidbodyNode* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
    {
        auto& record = static_cast<RigidbodyInterpolationRecord&>(*node);
        Rigidbody& body = *record.owner;
        if (record.skip || body.GetActor() == nullptr || body.IsSleeping())
            continue;
        const PhysicsKit::Transform pose = body.GetActor()->getGlobalPose();
        const Vector3f position = FromKit(pose.p);
        const Quaternionf rotation = FromKit(pose.q);
        Transform& transform = *body.GetGameObject().GetTransform();
        if (body.GetInterpolation() == 2)
        {
            const Vector3f spin = body.GetAngularVelocity();
            const float speed = Magnitude(spin);
            Quaternionf delta(0.0f, 0.0f, 0.0f, 1.0f);
            if (speed > 1e-5f)
            {
                // A quaternion holds half the angle. Turning at 2 rad/s about y for 0.01 s gives
                // half = 0.01 and the turn (0, sin 0.01, 0, cos 0.01), a rotation of 0.02 rad.
                const float half = 0.5f * elapsed * speed;
                const Vector3f axis = spin * (std::sin(half) / speed);
                const Quaternionf turn(axis.x, axis.y, axis.z, std::cos(half));
                if (Magnitude(turn) >= 1e-5f)
                    delta = Normalize(turn);
            }
            // Unlike the blend weight, the elapsed time is not clamped: the body runs on in a
            // straight line until a new step arrives.
            transform.SetPositionAndRotation(position + body.GetVelocity() * elapsed, delta * rotation);
        }
        else if (body.GetInterpolation() == 1)
            transform.SetPositionAndRotation(position * weight + record.previousPosition * (1.0f - weight),
                                             Slerp(record.previousRotation, rotation, weight));
    }
    if (handler != nullptr)
        handler->SetHandlesMessage(kRigidbodyClassID, kTransformChanged.messageID, true);
    SetTransformMessageEnabled(true);
}

// Neither the interpolation mode nor the skip mark is consulted, and the transform message flag is
// left as it is found.
void PhysicsManager::ResetInterpolatedPoses()
{
    for (RigidbodyNode* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
    {
        Rigidbody& body = *node->owner;
        if (body.GetActor() != nullptr && !body.IsSleeping())
            WritePose(body);
    }
}
