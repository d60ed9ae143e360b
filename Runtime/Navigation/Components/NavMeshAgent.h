#pragma once

#include <cstdint>
#include <limits>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Navigation/Crowd/CrowdAgent.h"
#include "Runtime/Navigation/NavMeshTypes.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Transform;

enum
{
    kNavMeshAgentClassID = 195
};

// Walks its game object on the navigation mesh. While enabled in play mode it owns one crowd
// agent: it hands the crowd its shape, speed and avoidance settings, and after each crowd step the
// navigation manager has it copy the agent's position and heading onto its transform. Moves of
// the transform from elsewhere reach the crowd through "OnTransformChanged".
class NavMeshAgent : public Behaviour
{
public:
    enum : uint8_t
    {
        kUpdatePosition = 1,
        kUpdateRotation = 2,
    };
    enum
    {
        kChangedPosition = 1,
        kChangedRotation = 2,
        kChangedScale = 8,
    };

    explicit NavMeshAgent(MemLabelId label) : Behaviour(label) {}
    ~NavMeshAgent() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SetDefaults() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kNavMeshAgentClassID; }
    ZOLVA_TRANSFER_SLOTS
    void AddToManager() override;
    void RemoveFromManager() override;

    // For the navigation manager: a crowd agent for a registered agent that has none, and its
    // removal when the crowd's mesh goes.
    void CreateAgentIfMissing();
    void RemoveFromCrowd();
    // Writes the crowd agent's position and heading to the transform without notification and
    // answers what changed (kChangedPosition, kChangedRotation); 0 without a crowd agent. Runs in
    // jobs, one agent on one thread.
    int UpdateTransformFromCrowd(Transform*& outTransform, float dt);
    NavMeshPolyRef GetLinkRef() const;
    void SetLinkRef(NavMeshPolyRef ref);

    // Sends the crowd agent towards point; false without a crowd agent, for a point that is not
    // finite, or when the mesh has no polygon near it.
    bool SetDestination(const Vector3f& point);

    void OnTransformChanged(int mask);
    // The transform is moved so that its origin stands offset above the agent's foot point.
    void SetBaseOffset(float offset);
    // Checks the values and hands them to the crowd agent, if any.
    void UpdateParams();
    CrowdAgentParams BuildParams() const;

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    float GetBaseOffset() const { return m_BaseOffset; }
    float GetAngle() const { return m_Angle; }
    int GetAvoidancePriority() const { return avoidancePriority; }
    int GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    int GetAgentHandle() const { return m_AgentHandle; }
    int& ManagerHandle() { return m_ManagerHandle; }
    int GetManagerHandle() const { return m_ManagerHandle; }
    void SetRadius(float radius) { m_Radius = radius; }
    void SetHeight(float height) { m_Height = height; }
    void SetSpeed(float speed) { m_Speed = speed; }
    void SetAngularSpeed(float degreesPerSecond) { m_AngularSpeed = degreesPerSecond; }
    void SetAvoidancePriority(int priority) { avoidancePriority = priority; }
    void SetObstacleAvoidanceType(int type) { m_ObstacleAvoidanceType = type; }
    void SetUpdateFlags(uint8_t flags) { m_UpdateFlags = flags; }

    static const char* GetTypeString() { return "NavMeshAgent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();
    void CreateAgent();
    void UpdateRotation(Transform& transform, float dt);
    Vector3f FootPoint() const;

    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    float m_BaseOffset = 0.0f;
    float m_Speed = 3.5f;
    float m_AngularSpeed = 120.0f;
    // Heading in radians about the up axis; infinity until read from the transform.
    float m_Angle = std::numeric_limits<float>::infinity();
    float m_Acceleration = 8.0f;
    float m_StoppingDistance = 0.0f;
    int m_AgentHandle = -1;
    int m_ManagerHandle = -1;
    int m_ObstacleAvoidanceType = 4;
    uint32_t m_WalkableMask = 0xFFFFFFFFu;
    int avoidancePriority = 50;
    bool m_AutoTraverseOffMeshLink = true;
    bool m_AutoBraking = true;
    bool m_AutoRepath = true;
    uint8_t m_UpdateFlags = kUpdatePosition | kUpdateRotation;
};

template<class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(avoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}
