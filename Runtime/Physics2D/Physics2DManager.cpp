/*
 * Steps the 2D world at fixed times and places the bodies' transforms between those steps.
 * Simulate runs the effectors, saves the last poses, steps the world, writes the new poses back
 * and then reports contacts; InterpolatePoses works from the poses so recorded. The list heads
 * live in the manager, the nodes in the bodies and effectors. A stale flag, set when a body is
 * filed or removed, makes the next Simulate rebuild the interpolation list.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <algorithm>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// Iteration counts when no settings are loaded: the settings' defaults.
constexpr int kDefaultVelocityIterations = 8;
constexpr int kDefaultPositionIterations = 3;

bool IsInterpolating(const Rigidbody2D& body)
{
    return body.GetInterpolation() != Rigidbody2D::kNoInterpolation;
}
} // namespace

// The heads must be made empty before a first insertion, as the list walks end on meeting the head
// again. The collider class IDs are gathered once, so those classes must be registered before the
// manager is built.
Physics2DManager::Physics2DManager()
{
    for (RigidbodyListNode& head : m_DepthLists)
        head.MakeEmptyHead();
    m_InterpolationList.MakeEmptyHead();
    m_EffectorList.MakeEmptyHead();
    Object::FindAllDerivedClasses(kCollider2DClassID, m_ColliderClassIDs, true);
}

// Unlinks the nodes still on the lists, since they belong to bodies and effectors that may live on
// and would otherwise point into freed heads.
Physics2DManager::~Physics2DManager()
{
    for (RigidbodyListNode& head : m_DepthLists)
    {
        while (!head.IsEmptyHead())
            head.next->Unlink();
    }
    ClearInterpolationList();
    while (!m_EffectorList.IsEmptyHead())
        m_EffectorList.next->Unlink();
}

void Physics2DManager::FixedUpdate()
{
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    Simulate(time->GetFixedDeltaTime());
}

void Physics2DManager::Simulate(float timeStep)
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;

    for (EffectorListNode* node = m_EffectorList.next; node != &m_EffectorList;)
    {
        // An effector's step may not unlink the effector, but the next one is taken first anyway.
        EffectorListNode* next = node->next;
        if (!node->owner->GetContacts().empty())
            node->owner->FixedUpdateEffector(timeStep);
        node = next;
    }

    // Must come before the step: the pose written after the last step becomes the previous one
    // before the write-back produces a new one. A body whose interpolation was switched off while
    // still listed gets previousValid false.
    for (RigidbodyListNode* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
    {
        Rigidbody2D& body = *node->owner;
        if (!body.IsBodyActive())
            continue;
        Physics2DInterpolationRecord& record = body.GetInterpolationRecord();
        record.previousValid = IsInterpolating(body);
        if (record.previousValid)
        {
            record.previousPosition = record.currentPosition;
            record.previousRotation = record.currentRotation;
        }
    }

    Physics2DSettings* settings = GetPhysics2DSettings();
    world->Step(timeStep, settings != nullptr ? settings->GetVelocityIterations() : kDefaultVelocityIterations,
                settings != nullptr ? settings->GetPositionIterations() : kDefaultPositionIterations);

    Physics2DWorld& record = *GetPhysics2DWorldRecord();
    record.listener.UpdateKinematicContacts(*world, record.filter);

    SetTransformMessagesEnabled(false);
    const bool rebuildInterpolationList = m_InterpolationListStale;
    if (rebuildInterpolationList)
        ClearInterpolationList();
    // The lists run from the shallowest depth down, because writing a parent also moves its
    // children and would spoil a child pose written earlier. Rebuilding in the same walk gives the
    // interpolation list that order too.
    for (RigidbodyListNode& head : m_DepthLists)
    {
        for (RigidbodyListNode* node = head.next; node != &head; node = node->next)
        {
            Rigidbody2D& body = *node->owner;
            if (!body.IsBodyActive())
                continue;
            body.RestoreAngularVelocity();
            if (rebuildInterpolationList && IsInterpolating(body))
                body.m_InterpolationNode.InsertBefore(m_InterpolationList);
            WriteBackBodyPose(body);
        }
    }
    m_InterpolationListStale = false;
    // Switched on again before the report, so that moves made by scripts in contact callbacks
    // reach the colliders.
    SetTransformMessagesEnabled(true);

    // Scripts reacting to contacts destroy objects only after the report.
    const bool immediateDestroyWasDisabled = GetDisableImmediateDestroy();
    SetDisableImmediateDestroy(true);
    record.listener.ReportContacts();
    SetDisableImmediateDestroy(immediateDestroyWasDisabled);
}

// Unlinking first makes a repeated call move the effector to the end of the list.
void Physics2DManager::AddEffector(Effector2D& effector)
{
    effector.m_EffectorNode.Unlink();
    effector.m_EffectorNode.InsertBefore(m_EffectorList);
}

void Physics2DManager::Interpolate()
{
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    InterpolatePoses(time->GetCurTime(), time->GetFixedCurTime(), time->GetFixedDeltaTime());
}

// With a step of 0.02, a last step at 1.00 and a frame at 1.01, elapsed is 0.01 and weight 0.5.
// Weight stops at 1 when the frame runs late, while elapsed is passed on unclamped. fixedTimeStep
// must be above zero, as it divides.
void Physics2DManager::InterpolatePoses(double frameTime, double fixedTime, float fixedTimeStep)
{
    if (m_InterpolationList.IsEmptyHead())
        return;
    MessageHandler* handler = GetMessageHandler();
    SetTransformMessagesEnabled(false);
    if (handler != nullptr)
        handler->SetHandlesMessage(kRigidbody2DClassID, kTransformChanged.messageID, false);

    // The clocks are subtracted in double: converted first, hours of play would quantise the
    // difference to whole milliseconds and make the bodies jitter.
    const float elapsed = float(frameTime - fixedTime);
    const float weight = std::clamp(elapsed / fixedTimeStep, 0.0f, 1.0f);
    for (RigidbodyListNode* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
        WriteInterpolatedBodyPose(*node->owner, elapsed, weight);

    if (handler != nullptr)
        handler->SetHandlesMessage(kRigidbody2DClassID, kTransformChanged.messageID, true);
    SetTransformMessagesEnabled(true);
}

// The switch does not count its calls: one true ends the muting whoever began it, so muted
// stretches must not nest.
void Physics2DManager::SetTransformMessagesEnabled(bool enabled)
{
    if (MessageHandler* handler = GetMessageHandler())
    {
        for (int classID : m_ColliderClassIDs)
            handler->SetHandlesMessage(classID, kTransformChanged.messageID, enabled);
    }
    m_TransformMessagesEnabled = enabled;
}

// Marks the interpolation list stale even if the depth is unchanged. A body without a game object
// or transform counts as depth 0, and depth 70 goes to list 63.
void Physics2DManager::UpdateRigidbodyDepth(Rigidbody2D& body)
{
    m_InterpolationListStale = true;
    GameObject* gameObject = body.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    int depth = std::min(transform != nullptr ? transform->GetHierarchyDepth() : 0, kDepthListCount - 1);
    // The index alone is not enough, because the manager's destructor unlinks nodes without
    // resetting it.
    if (body.m_DepthListIndex == depth && body.m_DepthNode.IsLinked())
        return;
    body.m_DepthNode.Unlink();
    body.m_DepthNode.InsertBefore(m_DepthLists[depth]);
    body.m_DepthListIndex = depth;
}

// Leaves the interpolation list at once, not at the next rebuild, so that InterpolatePoses cannot
// meet a removed body.
void Physics2DManager::RemoveRigidbody(Rigidbody2D& body)
{
    body.m_DepthNode.Unlink();
    body.m_InterpolationNode.Unlink();
    body.m_DepthListIndex = -1;
    m_InterpolationListStale = true;
}

std::vector<Rigidbody2D*> Physics2DManager::GetDepthList(int depth) const
{
    return Collect(m_DepthLists[depth]);
}

std::vector<Rigidbody2D*> Physics2DManager::GetInterpolationList() const
{
    return Collect(m_InterpolationList);
}

std::vector<Rigidbody2D*> Physics2DManager::Collect(const RigidbodyListNode& head)
{
    std::vector<Rigidbody2D*> bodies;
    for (const RigidbodyListNode* node = head.next; node != &head; node = node->next)
        bodies.push_back(node->owner);
    return bodies;
}

void Physics2DManager::ClearInterpolationList()
{
    while (!m_InterpolationList.IsEmptyHead())
        m_InterpolationList.next->Unlink();
}
