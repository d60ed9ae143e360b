/*
 * Decides when an obstacle has changed enough to matter and describes its world shape for carving.
 * Transform messages only set bits in m_ChangeFlags; UpdateState later weighs them with HasMoved
 * against the last Snapshot, raises m_Version and switches between moving and at rest. The version
 * is how a change becomes visible to others, who compare it with the one they saw last. Loading,
 * resetting and registering set kRefresh, which forces a new version without any movement.
 */
#include "Runtime/Navigation/Components/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Navigation/Geometry/ObstacleGeometry.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(NavMeshObstacle)

namespace
{
const float kMinimumSize = 0.00001f;

float SqrLength(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// Rounds to the nearest thousandth: 0.4567 becomes 457.2 after scaling and adding the half, then
// 457, then 0.457.
float RoundToMillis(float v)
{
    return std::floor(v / 0.001f + 0.5f) * 0.001f;
}

Vector3f RoundToMillis(const Vector3f& v)
{
    return Vector3f(RoundToMillis(v.x), RoundToMillis(v.y), RoundToMillis(v.z));
}

void OnTransformChangedMessage(Object* receiver, int, MessageArgument& argument)
{
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged(argument.intValue);
}

// The payload is a pointer to a Vector3f, as the parameter kind in InitializeClass says; it is
// dereferenced untested, so a sender must supply one.
void OnDidVelocityChangeMessage(Object* receiver, int, MessageArgument& argument)
{
    static_cast<NavMeshObstacle*>(receiver)->OnDidVelocityChange(*static_cast<const Vector3f*>(argument.pointerValue));
}
} // namespace

NavMeshObstacle::NavMeshObstacle(MemLabelId label) : Behaviour(label)
{
    SetDefaults();
}

NavMeshObstacle::~NavMeshObstacle() = default;

void NavMeshObstacle::SetDefaults()
{
    m_Shape = kShapeBox;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    m_Carve = false;
    m_CarveOnlyStationary = true;
    m_MoveThreshold = 0.1f;
    m_TimeToStationary = 0.5f;
    m_Velocity = m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LastRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_LastScale = Vector3f(1.0f, 1.0f, 1.0f);
    m_LastSizeSqr = 0.0f;
    // The Last values above are only placeholders; this flag makes the first UpdateState take a
    // real snapshot before anything is compared with them.
    m_ChangeFlags = kRefresh;
    m_Moving = 0;
    m_StationaryTime = 0.0f;
    m_Version = 0;
}

void NavMeshObstacle::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // Loaded values can alter the shape without any transform message, so a new version has to be
    // forced.
    m_ChangeFlags |= kRefresh;
}

void NavMeshObstacle::CheckConsistency()
{
    // Any unknown stored value becomes a capsule, which leaves the rest of the code two shapes to
    // handle.
    if (m_Shape != kShapeBox)
        m_Shape = kShapeCapsule;
    m_Extents = Vector3f(std::max(m_Extents.x, kMinimumSize), std::max(m_Extents.y, kMinimumSize), std::max(m_Extents.z, kMinimumSize));
    m_MoveThreshold = std::max(m_MoveThreshold, 0.0f);
    m_TimeToStationary = std::max(m_TimeToStationary, 0.0f);
}

void NavMeshObstacle::Reset()
{
    if (m_Shape != kShapeBox && m_Shape != kShapeCapsule)
    {
        ErrorStringObject("Unknown NavMeshObstacle shape", GetInstanceID());
        return;
    }
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && CalculateLocalAABBOfRenderer(*gameObject, bounds))
    {
        m_Center = RoundToMillis(bounds.m_Center);
        if (m_Shape == kShapeBox)
        {
            m_Extents = RoundToMillis(bounds.m_Extent);
        }
        else
        {
            // A capsule is round about its y axis, so x and z share the larger extent: (0.3, 1,
            // 0.4) becomes (0.4, 1, 0.4).
            const float r = RoundToMillis(std::max(RoundToMillis(bounds.m_Extent.x), RoundToMillis(bounds.m_Extent.z)));
            m_Extents = Vector3f(r, RoundToMillis(bounds.m_Extent.y), r);
        }
    }
    else
    {
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
        m_Extents = m_Shape == kShapeBox ? Vector3f(0.5f, 0.5f, 0.5f) : Vector3f(0.5f, 1.0f, 0.5f);
    }
    m_ChangeFlags |= kRefresh;
}

void NavMeshObstacle::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterObstacle(*this, m_ManagerHandle);
    m_ChangeFlags |= kRefresh;
}

void NavMeshObstacle::RemoveFromManager()
{
    if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr && m_ManagerHandle != -1)
        manager->UnregisterObstacle(m_ManagerHandle);
}

void NavMeshObstacle::OnTransformChanged(int mask)
{
    // The bits gather until the next Snapshot clears them, so several messages between two updates
    // cost one check. They have the same values as the kChanged bits of NavMeshAgent.
    if ((mask & 1) != 0)
        m_ChangeFlags |= kMoved;
    if ((mask & 2) != 0)
        m_ChangeFlags |= kRotated;
    if ((mask & 8) != 0)
        m_ChangeFlags |= kScaled;
}

Vector3f NavMeshObstacle::GetScaledExtents() const
{
    const Vector3f s = Abs(GetGameObject().GetTransform()->GetWorldScale());
    if (m_Shape == kShapeBox)
        return Vector3f(m_Extents.x * s.x, m_Extents.y * s.y, m_Extents.z * s.z);
    // The capsule's radius is held in x, and z is not read. Extents (0.5, 1, 0.5) under scale (2,
    // 1, 3) give (1.5, 1, 1.5).
    const float r = m_Extents.x * std::max(s.x, s.z);
    return Vector3f(r, m_Extents.y * s.y, r);
}

void NavMeshObstacle::GetWorldCenterAndAxes(Vector3f& centre, Vector3f& xAxis, Vector3f& yAxis, Vector3f& zAxis) const
{
    const Transform& transform = *GetGameObject().GetTransform();
    centre = transform.TransformPoint(m_Center);
    const Quaternionf rotation = transform.GetRotation();
    // The axes carry rotation only and stay at unit length; scale reaches the shape through
    // GetScaledExtents, and must not be counted twice.
    xAxis = RotateVectorByQuat(rotation, Vector3f(1.0f, 0.0f, 0.0f));
    yAxis = RotateVectorByQuat(rotation, Vector3f(0.0f, 1.0f, 0.0f));
    zAxis = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f));
}

void NavMeshObstacle::GetCarveShape(CarveShape& shape) const
{
    shape.kind = m_Shape;
    GetWorldCenterAndAxes(shape.position, shape.xAxis, shape.yAxis, shape.zAxis);
    shape.extents = GetScaledExtents();
    // Half the size of the world-aligned box around the turned shape; carving uses that box to
    // find the tiles it overlaps.
    const Vector3f world = m_Shape == kShapeBox ? BoxWorldExtents(shape.extents, shape.xAxis, shape.yAxis, shape.zAxis)
                                                : CapsuleWorldExtents(shape.extents, shape.yAxis);
    shape.bounds = MinMaxAABB(shape.position - world, shape.position + world);
}

// Changes nothing itself: a shift below the threshold keeps its flag and the old snapshot, so slow
// drift adds up. Two shifts of 0.06 in one direction pass a threshold of 0.1 on the second.
bool NavMeshObstacle::HasMoved(float threshold) const
{
    if (m_ChangeFlags == 0)
        return false;
    if ((m_ChangeFlags & kRefresh) != 0)
        return true;
    const Transform& transform = *GetGameObject().GetTransform();
    const float t2 = threshold * threshold;
    if ((m_ChangeFlags & kMoved) != 0 && SqrLength(transform.GetPosition() - m_LastPosition) > t2)
        return true;
    if ((m_ChangeFlags & kRotated) != 0)
    {
        // A quaternion and its negative are the same rotation, hence the absolute value. The cap
        // at 1 keeps a rounding error from making acos return NaN.
        const float dot = std::min(std::fabs(Dot(m_LastRotation, transform.GetRotation())), 1.0f);
        const float angle = 2.0f * std::acos(dot);
        // The angle is weighted by size, so a large obstacle reacts to a smaller turn than a small
        // one.
        if (t2 < angle * angle * m_LastSizeSqr * SqrLength(m_LastScale))
            return true;
    }
    if ((m_ChangeFlags & kScaled) != 0 && t2 < m_LastSizeSqr * SqrLength(m_LastScale - transform.GetWorldScale()))
        return true;
    return false;
}

// Sets the baseline for HasMoved and clears the pending flags. It does not raise m_Version;
// callers do that where the change should be seen.
void NavMeshObstacle::Snapshot()
{
    const Transform& transform = *GetGameObject().GetTransform();
    m_LastPosition = transform.GetPosition();
    m_LastRotation = transform.GetRotation();
    m_LastScale = transform.GetWorldScale();
    m_LastSizeSqr = SqrLength(GetScaledExtents());
    m_ChangeFlags = 0;
}

void NavMeshObstacle::UpdateState()
{
    const TimeManager* time = GetTimeManager();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const float threshold = std::max(m_MoveThreshold, kMinimumSize);
    // Handled before either mode below. Snapshot clears the flags, so HasMoved answers false for
    // the rest of this call and the change counts as one version.
    if ((m_ChangeFlags & kRefresh) != 0)
    {
        ++m_Version;
        Snapshot();
    }
    // Only an obstacle that carves while at rest needs to know whether it moves; any other counts
    // each movement as a version and stays at rest.
    if (!m_Carve || !m_CarveOnlyStationary)
    {
        if (HasMoved(threshold))
        {
            ++m_Version;
            Snapshot();
        }
        // Also ends a move that was under way when the carve settings changed.
        m_Moving = 0;
        m_StationaryTime = 0.0f;
        return;
    }
    if (m_Moving == 0)
    {
        if (HasMoved(threshold))
        {
            m_Moving = 1;
            m_StationaryTime = 0.0f;
            // Leaving rest is a new version, so that carving notices the obstacle no longer sits
            // where its hole was cut.
            ++m_Version;
            Snapshot();
        }
        return;
    }
    // While moving, a tenth of the threshold is enough to count as still moving: 0.01 for the
    // default 0.1. Each such step restarts the rest timer and moves the baseline, but raises no
    // version.
    if (HasMoved(std::max(0.1f * m_MoveThreshold, kMinimumSize)))
    {
        m_StationaryTime = 0.0f;
        Snapshot();
        return;
    }
    // With the default 0.5 seconds and a dt of 0.2, the timer reads 0.2, 0.4, then 0.6, so the
    // third quiet update brings the obstacle to rest. The new version then announces its final
    // place.
    m_StationaryTime += dt;
    if (m_StationaryTime > m_TimeToStationary)
    {
        m_Moving = 0;
        ++m_Version;
    }
}

void NavMeshObstacle::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kNavMeshObstacleClassID, kBehaviourClassID, "NavMeshObstacle", sizeof(NavMeshObstacle),
                          &Object::ProduceHelper<NavMeshObstacle>, false);
}

void NavMeshObstacle::InitializeClass()
{
    // The parameter kinds must match what the two callbacks read: an int for the change mask, a
    // pointer for the velocity.
    RegisterMessageCallback(kNavMeshObstacleClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    RegisterMessageCallback(kNavMeshObstacleClassID, kDidVelocityChange, &OnDidVelocityChangeMessage, kMessageParameterVector3);
}

void NavMeshObstacle::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kNavMeshObstacleClassID, &NavMeshObstacle::RegisterClass, &NavMeshObstacle::InitializeClass, nullptr,
                                   nullptr);
}
