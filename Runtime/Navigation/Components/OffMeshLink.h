#pragma once

#include <cstdint>
#include <limits>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Navigation/NavMeshTypes.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Transform;

// Joins two points of the navigation mesh that no polygon path joins, such as the ends of a jump:
// while enabled and active it keeps one connection of the mesh between its two end transforms.
// The navigation manager refreshes it each frame.
class OffMeshLink : public Behaviour
{
public:
    explicit OffMeshLink(MemLabelId label) : Behaviour(label) {}
    ~OffMeshLink() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kOffMeshLinkClassID; }
    ZOLVA_TRANSFER_SLOTS
    void AddToManager() override;
    void RemoveFromManager() override;

    // Re-creates the connection when the object is active and the component enabled.
    void UpdateLink();
    // In play mode: re-creates it when asked to, or when the ends moved and it follows them.
    void UpdateLinkIfNeeded();
    void RemoveLink();
    bool TransformsMoved() const;

    NavMeshPolyRef GetLinkRef() const { return m_LinkRef; }
    uint32_t GetAreaIndex() const { return m_AreaIndex; }
    const Vector3f& GetLastStartPosition() const { return m_LastStartPosition; }
    const Vector3f& GetLastEndPosition() const { return m_LastEndPosition; }
    int& ManagerHandle() { return m_ManagerHandle; }
    int GetManagerHandle() const { return m_ManagerHandle; }
    void SetEnds(Transform* start, Transform* end);
    void SetAreaIndex(uint32_t area) { m_AreaIndex = area; }
    void SetAutoUpdatePositions(bool follow) { m_AutoUpdatePositions = follow; }

    static const char* GetTypeString() { return "OffMeshLink"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    void CreateLink();

    NavMeshPolyRef m_LinkRef = 0;
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    Vector3f m_LastEndPosition{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    Vector3f m_LastStartPosition{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    float m_LinkRadius = 0.5f;
    float m_CostOverride = -1.0f;
    uint32_t m_AreaIndex = 0;
    int m_ManagerHandle = -1;
    bool m_AutoUpdatePositions = false;
    bool m_ShouldUpdate = false;
    bool m_BiDirectional = true;
    bool m_Activated = true;
};

template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AreaIndex, "m_AreaIndex");
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(2); })
    {
        if (transfer.IsVersionSmallerOrEqual(2) && !transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(m_AreaIndex, "m_NavMeshLayer");
    }
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}
