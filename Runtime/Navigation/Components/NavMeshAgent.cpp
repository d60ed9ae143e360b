/*
 * Ties a component to its agent in the crowd simulation, in both directions. Settings flow out:
 * UpdateParams clamps them and BuildParams turns them into world-sized crowd values. Movement
 * flows back: UpdateTransformFromCrowd writes the agent's position and heading to the transform,
 * while outside changes of the transform arrive as messages in OnTransformChanged. m_AgentHandle
 * joins the two sides, and -1 means there is no crowd agent. CreateAgent needs play mode, an
 * enabled component and a mesh, so a registered component can be without an agent.
 */
#include "Runtime/Navigation/Components/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Navigation/Crowd/CrowdManager.h"
#include "Runtime/Navigation/NavMeshAreas.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(NavMeshAgent)

namespace
{
const float kMinimumSize = 0.00001f;
const float kPi = 3.14159265358979f;

// Null without a manager. The crowd is looked up at each use and only the handle is stored, so the
// component holds no crowd pointer that could go stale.
CrowdManager* GetCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr ? manager->GetCrowdManager() : nullptr;
}

// The cast relies on InitializeClass registering this for the agent's class ID, and intValue on
// the int parameter kind given there.
void OnTransformChangedMessage(Object* receiver, int, MessageArgument& argument)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(argument.intValue);
}
} // namespace

NavMeshAgent::~NavMeshAgent() = default;

// Repeats the member initialisers of the header, so the two must change together. The handles are
// left alone: a live crowd agent stays attached.
void NavMeshAgent::SetDefaults()
{
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_Speed = 3.5f;
    m_AngularSpeed = 120.0f;
    m_Angle = std::numeric_limits<float>::infinity();
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_ObstacleAvoidanceType = 4;
    m_WalkableMask = 0xFFFFFFFFu;
    avoidancePriority = 50;
    m_AutoTraverseOffMeshLink = m_AutoBraking = m_AutoRepath = true;
    m_UpdateFlags = kUpdatePosition | kUpdateRotation;
}

void NavMeshAgent::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    UpdateParams();
}

// The avoidance type indexes the crowd's five parameter sets, so it is held to them as well.
void NavMeshAgent::CheckConsistency()
{
    Component::CheckConsistency();
    // BuildParams sends 99 minus this value as a uint8_t; the range 0 to 99 keeps that difference
    // from going negative and wrapping.
    avoidancePriority = std::clamp(avoidancePriority, 0, 99);
    m_Speed = std::clamp(m_Speed, 0.0f, 1e15f);
    m_StoppingDistance = std::max(m_StoppingDistance, 0.0f);
    m_Acceleration = std::max(m_Acceleration, 0.0f);
    m_AngularSpeed = std::max(m_AngularSpeed, 0.0f);
    m_Height = std::max(m_Height, kMinimumSize);
    m_Radius = std::max(m_Radius, kMinimumSize);
    m_ObstacleAvoidanceType = std::clamp(m_ObstacleAvoidanceType, 0, AvoidanceParams::kSetCount - 1);
}

// Fits the agent to the renderer's local box, taking its top edge above the origin as half the
// height. A box centred on the origin with extents (0.5, 1, 0.5) gives radius 0.5, height 2 and
// base offset 1. The base offset comes last, since setting it can also move the transform.
void NavMeshAgent::Reset()
{
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && CalculateLocalAABBOfRenderer(*gameObject, bounds))
    {
        m_Radius = std::max(bounds.m_Center.x + bounds.m_Extent.x, bounds.m_Center.z + bounds.m_Extent.z);
        UpdateParams();
        m_Height = 2.0f * (bounds.m_Center.y + bounds.m_Extent.y);
        UpdateParams();
        SetBaseOffset(bounds.m_Center.y + bounds.m_Extent.y);
        return;
    }
    m_Radius = 0.5f;
    UpdateParams();
    m_Height = 2.0f;
    UpdateParams();
    SetBaseOffset(0.0f);
}

void NavMeshAgent::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterAgent(*this, m_ManagerHandle);
    // Can fail, for instance while no mesh is loaded; the registration above stays, which lets
    // CreateAgentIfMissing try again later.
    CreateAgent();
}

void NavMeshAgent::RemoveFromManager()
{
    RemoveFromCrowd();
    if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr && m_ManagerHandle != -1)
        manager->UnregisterAgent(m_ManagerHandle);
}

// The agent's position in the crowd is this point, not the transform's origin, which stands
// m_BaseOffset above it in local space.
Vector3f NavMeshAgent::FootPoint() const
{
    return GetGameObject().GetTransform()->TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

CrowdAgentParams NavMeshAgent::BuildParams() const
{
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (GameObject* gameObject = GetGameObjectPtr(); gameObject != nullptr && gameObject->GetTransform() != nullptr)
        scale = gameObject->GetTransform()->GetWorldScale();
    CrowdAgentParams params{};
    // The crowd agent is round, so the wider horizontal scale wins: radius 0.5 under scale (2, 1,
    // 3) becomes 1.5. Absolute values keep a mirrored object's size positive.
    params.radius = std::max(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.z)), kMinimumSize);
    params.height = std::max(m_Height * std::fabs(scale.y), kMinimumSize);
    params.maxAcceleration = m_Acceleration;
    params.maxSpeed = m_Speed;
    params.stoppingDistance = m_StoppingDistance;
    params.walkableMask = m_WalkableMask;
    // Reversed on the way out: a component value of 0 becomes 99, and 50 becomes 49.
    params.priority = uint8_t(99 - avoidancePriority);
    params.avoidanceType = uint8_t(m_ObstacleAvoidanceType);
    params.updateFlags = uint8_t((m_ObstacleAvoidanceType != 0 ? CrowdAgentParams::kObstacleAvoidance : 0) |
                                 (m_AutoTraverseOffMeshLink ? CrowdAgentParams::kAutoTraverseLinks : 0) |
                                 (m_AutoBraking ? CrowdAgentParams::kAutoBraking : 0) | (m_AutoRepath ? CrowdAgentParams::kAutoRepath : 0));
    return params;
}

void NavMeshAgent::UpdateParams()
{
    // Clamping comes first so that BuildParams reads values already in range; it happens even
    // without a crowd agent.
    CheckConsistency();
    if (CrowdManager* crowd = GetCrowd(); crowd != nullptr && m_AgentHandle != -1)
        crowd->UpdateAgentParams(m_AgentHandle, BuildParams());
}

void NavMeshAgent::CreateAgent()
{
    if (!IsPlayMode() || !GetEnabled())
        return;
    NavMeshManager* manager = GetNavMeshManager();
    CrowdManager* crowd = GetCrowd();
    if (manager == nullptr || manager->GetNavMesh() == nullptr || crowd == nullptr)
    {
        WarningString("Failed to create agent because there is no valid NavMesh");
        return;
    }
    const Vector3f foot = FootPoint();
    const float position[3] = {foot.x, foot.y, foot.z};
    if (!crowd->AddAgent(position, BuildParams(), m_AgentHandle))
    {
        WarningStringObject("Failed to create agent because it is not close enough to the NavMesh", GetInstanceID());
        return;
    }
    // A new agent starts from the transform's present heading, which UpdateRotation reads when it
    // finds infinity here.
    m_Angle = std::numeric_limits<float>::infinity();
    float costs[kNavMeshMaxAreas];
    const NavMeshAreas* areas = GetNavMeshAreas();
    for (int i = 0; i < kNavMeshMaxAreas; ++i)
        costs[i] = areas != nullptr ? areas->GetAreaCost(unsigned(i)) : 1.0f;
    crowd->SetAgentAreaCosts(m_AgentHandle, costs, kNavMeshMaxAreas);
}

void NavMeshAgent::CreateAgentIfMissing()
{
    if (m_AgentHandle == -1)
        CreateAgent();
}

void NavMeshAgent::RemoveFromCrowd()
{
    if (CrowdManager* crowd = GetCrowd(); crowd != nullptr && m_AgentHandle != -1)
        crowd->RemoveAgent(m_AgentHandle);
    // Cleared even when the crowd is already gone, so that later calls see no agent instead of
    // using a dead handle.
    m_AgentHandle = -1;
}

NavMeshPolyRef NavMeshAgent::GetLinkRef() const
{
    CrowdManager* crowd = GetCrowd();
    return crowd != nullptr && m_AgentHandle != -1 ? crowd->GetLinkRef(m_AgentHandle) : 0;
}

void NavMeshAgent::SetLinkRef(NavMeshPolyRef ref)
{
    if (CrowdManager* crowd = GetCrowd(); crowd != nullptr && m_AgentHandle != -1)
        crowd->SetLinkRef(m_AgentHandle, ref);
}

bool NavMeshAgent::SetDestination(const Vector3f& point)
{
    CrowdManager* crowd = GetCrowd();
    if (crowd == nullptr || m_AgentHandle == -1 || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return false;
    const float target[3] = {point.x, point.y, point.z};
    return crowd->RequestMoveTarget(m_AgentHandle, target);
}

void NavMeshAgent::SetBaseOffset(float offset)
{
    m_BaseOffset = offset;
    CrowdManager* crowd = GetCrowd();
    // The offset is stored in any case; the transform follows only if there is an agent and it
    // drives the position.
    const CrowdAgent* agent = crowd != nullptr && m_AgentHandle != -1 ? crowd->GetAgent(m_AgentHandle) : nullptr;
    if (agent == nullptr || (m_UpdateFlags & kUpdatePosition) == 0)
        return;
    GetGameObject().GetTransform()->MoveLocalPointTo(Vector3f(0.0f, -offset, 0.0f), Vector3f(agent->position[0], agent->position[1], agent->position[2]));
}

void NavMeshAgent::OnTransformChanged(int mask)
{
    CrowdManager* crowd = GetCrowd();
    if (crowd == nullptr || m_AgentHandle == -1)
        return;
    if ((m_UpdateFlags & kUpdatePosition) != 0 && (mask & kChangedPosition) != 0)
    {
        const Vector3f foot = FootPoint();
        const float position[3] = {foot.x, foot.y, foot.z};
        crowd->MoveAgent(m_AgentHandle, position);
    }
    // A turn from elsewhere replaces the tracked heading: the next UpdateRotation starts again
    // from the transform instead of turning back to the old angle.
    if ((m_UpdateFlags & kUpdateRotation) != 0 && (mask & kChangedRotation) != 0)
        m_Angle = std::numeric_limits<float>::infinity();
    // Radius and height are sent in world size, so a new scale makes the crowd's copies out of
    // date.
    if ((mask & kChangedScale) != 0)
        UpdateParams();
}

int NavMeshAgent::UpdateTransformFromCrowd(Transform*& outTransform, float dt)
{
    CrowdManager* crowd = GetCrowd();
    const CrowdAgent* agent = crowd != nullptr && m_AgentHandle != -1 ? crowd->GetAgent(m_AgentHandle) : nullptr;
    if (agent == nullptr)
        return 0;
    Transform& transform = *GetGameObject().GetTransform();
    outTransform = &transform;
    int mask = 0;
    if ((m_UpdateFlags & kUpdatePosition) != 0)
    {
        const Vector3f at(agent->position[0], agent->position[1], agent->position[2]);
        // Finds the position that puts the local foot point on the agent. A notifying setter would
        // send this move back through OnTransformChanged and into the crowd as an outside move.
        transform.SetPositionWithoutNotification(transform.GetPositionForLocalPointAt(Vector3f(0.0f, -m_BaseOffset, 0.0f), at));
        mask |= kChangedPosition;
    }
    if ((m_UpdateFlags & kUpdateRotation) != 0)
    {
        UpdateRotation(transform, dt);
        mask |= kChangedRotation;
    }
    return mask;
}

// Turns the heading towards the direction of travel by a limited step. The caller must have
// checked that the crowd agent exists, because the pointer is used here without a test.
void NavMeshAgent::UpdateRotation(Transform& transform, float dt)
{
    if (m_Angle == std::numeric_limits<float>::infinity())
        m_Angle = QuaternionToEuler(transform.GetRotation()).y;
    const CrowdAgent& agent = *GetCrowd()->GetAgent(m_AgentHandle);
    const float vx = agent.velocity[0], vz = agent.velocity[2];
    const float speedSqr = vx * vx + vz * vz;
    // Below a speed of about 0.03 the direction of travel means little, so the heading is held.
    if (speedSqr > 0.001f)
    {
        const float twoPi = 2.0f * kPi;
        float diff = std::atan2(vx, vz) - m_Angle;
        // Wraps the difference into the range from -pi to pi, to turn the shorter way. From
        // heading 3.0 to -3.0 the raw difference is -6.0; it becomes 0.283, a small turn forward.
        diff -= std::floor(diff / twoPi) * twoPi;
        if (diff > kPi)
            diff -= twoPi;
        // The turn slows as the difference shrinks and speeds up with velocity, up to the angular
        // speed. At heading 0, moving along x at speed 1, the difference is 1.571 and the rate
        // 3.142; 120 degrees per second caps it at 2.094, so a dt of 0.02 turns 0.042 radians.
        const float rate = std::fabs(diff) * (std::sqrt(speedSqr) + 1.0f);
        const float maxRate = m_AngularSpeed * twoPi / 360.0f;
        const float step = std::min(std::fabs(diff), std::min(rate, maxRate) * dt);
        m_Angle += diff < 0.0f ? -step : step;
    }
    // A quaternion of pure rotation about the up axis: any tilt the transform had is dropped, and
    // this is written even when the agent stands still.
    transform.SetRotationWithoutNotification(Quaternionf(0.0f, std::sin(m_Angle * 0.5f), 0.0f, std::cos(m_Angle * 0.5f)));
}

void NavMeshAgent::RegisterClass()
{
    // The base class record must exist before a class that names it as its parent is registered.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kNavMeshAgentClassID, kBehaviourClassID, "NavMeshAgent", sizeof(NavMeshAgent), &Object::ProduceHelper<NavMeshAgent>,
                          false);
}

void NavMeshAgent::InitializeClass()
{
    RegisterMessageCallback(kNavMeshAgentClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
}

void NavMeshAgent::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kNavMeshAgentClassID, &NavMeshAgent::RegisterClass, &NavMeshAgent::InitializeClass, nullptr, nullptr);
}
