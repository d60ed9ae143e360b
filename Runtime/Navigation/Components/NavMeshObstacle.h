/*
 * Holds the settings and the per-frame motion state of a navigation obstacle, and carries the
 * settings through loading and saving. The inline setters only store their value and touch neither
 * the version nor the change flags. Whether the obstacle cuts the mesh is worked out on demand
 * from the carve setting and the moving state, so the answer can change without a setter call.
 * Transfer also turns two older data layouts into the present half-size form; the handle, velocity
 * and snapshot fields take no part in it.
 */
#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Navigation/Geometry/ObstacleHull.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kNavMeshObstacleClassID = 208
};

// A box or capsule agents must not walk through. Each frame the navigation manager makes it either
// a moving obstacle of the crowd or, while carving is on and it has come to rest, a shape cut out
// of the mesh. It follows its transform's changes, decides when it counts as moving, and counts
// its own changes (the version) for the carving.
class NavMeshObstacle : public Behaviour
{
public:
    enum
    {
        kShapeCapsule = 0,
        kShapeBox = 1,
    };
    enum : uint32_t
    {
        kMoved = 1,
        kRotated = 2,
        kScaled = 4,
        kRefresh = 8,
    };

    explicit NavMeshObstacle(MemLabelId label);
    ~NavMeshObstacle() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SetDefaults() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kNavMeshObstacleClassID; }
    uint32_t GetSupportedMessages() override { return 32; }
    ZOLVA_TRANSFER_SLOTS
    void AddToManager() override;
    void RemoveFromManager() override;

    // Once per frame: snapshots, the moving state and the version.
    void UpdateState();
    // A nonzero m_Moving stops the carving whatever m_CarveOnlyStationary says; this test does not
    // read that setting.
    bool IsCarving() const { return m_Carve && m_Moving == 0; }
    Vector3f GetScaledExtents() const;
    void GetWorldCenterAndAxes(Vector3f& centre, Vector3f& xAxis, Vector3f& yAxis, Vector3f& zAxis) const;
    void GetCarveShape(CarveShape& shape) const;
    int GetVersion() const { return m_Version; }

    void OnTransformChanged(int mask);
    void OnDidVelocityChange(const Vector3f& velocity) { m_Velocity = velocity; }

    int GetShape() const { return m_Shape; }
    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtents() const { return m_Extents; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool GetCarve() const { return m_Carve; }
    bool GetCarveOnlyStationary() const { return m_CarveOnlyStationary; }
    bool IsMoving() const { return m_Moving != 0; }
    uint32_t GetChangeFlags() const { return m_ChangeFlags; }
    int& ManagerHandle() { return m_ManagerHandle; }
    int GetManagerHandle() const { return m_ManagerHandle; }
    void SetShape(int shape) { m_Shape = shape; }
    void SetExtents(const Vector3f& extents) { m_Extents = extents; }
    void SetCarve(bool carve) { m_Carve = carve; }
    void SetCarveOnlyStationary(bool stationary) { m_CarveOnlyStationary = stationary; }
    void SetMoveThreshold(float threshold) { m_MoveThreshold = threshold; }

    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();
    bool HasMoved(float threshold) const;
    void Snapshot();

    int m_ManagerHandle = -1;
    int m_Shape = kShapeBox;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    // Half sizes before scaling: the default is a box 1 wide, 2 high and 1 deep.
    Vector3f m_Extents{0.5f, 1.0f, 0.5f};
    bool m_Carve = false;
    bool m_CarveOnlyStationary = true;
    float m_MoveThreshold = 0.1f;
    float m_TimeToStationary = 0.5f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_LastRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_LastScale{1.0f, 1.0f, 1.0f};
    float m_LastSizeSqr = 0.0f;
    // Set from construction, so a new component already reports a change before its transform has
    // moved.
    uint32_t m_ChangeFlags = kRefresh;
    int m_Moving = 0;
    float m_StationaryTime = 0.0f;
    int m_Version = 0;
};

template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shape, "m_Shape");
    transfer.Transfer(m_Extents, "m_Extents");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
    transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
    // Closes the run of two bools before the floats that follow. Its place is part of the stored
    // layout, like the order of the fields.
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_TimeToStationary, "m_TimeToStationary");
    // Decided at compile time: a transfer type without a version query skips the whole upgrade and
    // need not offer that method.
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); })
    {
        // Must stay below the current fields: the values worked out from old data overwrite what
        // those transfers left, and the version 2 branch needs m_Shape already read.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            float radius = 0.5f, height = 2.0f;
            transfer.Transfer(radius, "m_Radius");
            transfer.Transfer(height, "m_Height");
            // Radius 0.5 and height 2 become extents (0.5, 1, 0.5) with the centre raised to y =
            // 1.
            m_Extents = Vector3f(radius, height * 0.5f, radius);
            m_Center.y = height * 0.5f;
            m_Shape = kShapeCapsule;
            m_CarveOnlyStationary = false;
        }
        else if (transfer.IsVersionSmallerOrEqual(2))
        {
            Vector3f size(1.0f, 2.0f, 1.0f);
            transfer.Transfer(size, "m_Size");
            if (m_Shape == kShapeBox)
            {
                m_Extents = size * 0.5f;
            }
            else
            {
                // Only the height is halved here: a size of (1, 2, 1) gives extents (1, 1, 1) and
                // centre y 1, while the box branch gives (0.5, 1, 0.5) and keeps its centre.
                m_Extents = Vector3f(size.x, size.y * 0.5f, size.z);
                m_Center.y = size.y * 0.5f;
            }
            m_CarveOnlyStationary = false;
        }
    }
}
