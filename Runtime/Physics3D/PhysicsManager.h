#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/ObjectModel/Modules/IRaycast.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/Rigidbody.h"

class Collider;
class SkinnedMeshRenderer;
namespace PhysicsKit
{
class ClothScene;
}

enum
{
    kPhysicsManagerClassID = 55
};

// A trigger pair between steps, keyed by (trigger shape, other shape).
struct TriggerPair
{
    // Set on a stay pair removed while the stays are delivered; the delivery erases it after.
    enum
    {
        kRemoved = 0x80
    };
    uint8_t flags = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};
using TriggerPairKey = std::pair<const void*, const void*>;
using TriggerPairMap = std::map<TriggerPairKey, TriggerPair>;

// A trigger report of the step: 4 entered, 16 left.
struct TriggerEventRecord
{
    int32_t status;
    Collider* trigger;
    Collider* other;
};

// A contact report of the step; its contacts lie in the manager's contact array.
struct CollisionEventRecord
{
    int32_t events;
    CollisionRecord record;
    uint32_t firstContact;
};

// A collider's report that the physics manager prints at the start of its next fixed step.
struct MeshReportNode : IntrusiveListLink<MeshReportNode>
{
    std::string text;
    Collider* collider = nullptr;
};

// The project-wide 3D physics settings, loaded from the managers file into game-manager slot 9,
// and the owner of the physics kit: its class start-up brings up the foundation, physics object,
// cooking object and the one dynamics scene, its clean-up takes them down. Settings reach the
// live scene only through AwakeAfterLoad; the per-object defaults reach objects created later.
class PhysicsManager : public GlobalGameManager, public PhysicsKit::SimulationEventCallback
{
public:
    enum
    {
        kLayerCount = 32,
        kScalarMetaFlags = 0x800,
        kMatrixMetaFlags = 0x1,
        kDepthBucketCount = 64
    };

    explicit PhysicsManager(MemLabelId label);
    ~PhysicsManager() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kPhysicsManagerClassID; }
    ZOLVA_TRANSFER_SLOTS

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity) { m_Gravity = gravity; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    void SetBounceThreshold(float threshold) { m_BounceThreshold = threshold; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    // Nothing while the kit is down; 0 or less logs an error and keeps the old value.
    void SetDefaultContactOffset(float offset);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    void SetEnableAdaptiveForce(bool enable) { m_EnableAdaptiveForce = enable; }
    PPtr<PhysicMaterial> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<PhysicMaterial> material) { m_DefaultMaterial = material; }
    PhysicMaterial* GetResolvedDefaultMaterial() const { return m_ResolvedDefaultMaterial; }
    std::vector<uint32_t>& GetLayerCollisionMatrix() { return m_LayerCollisionMatrix; }

    // True when layer b's bit of layer a's word is clear. Layers outside 0 to 31 log an error and
    // answer false.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    // Whether the first shape's collider ignores the second's (their addresses from words 1 and 3).
    bool IsPairIgnored(const PhysicsKit::FilterData& data0, const PhysicsKit::FilterData& data1) const;
    bool ShouldVisualizeJoints() const { return false; }
    // The default material's values onto the kit's default material, or 0.6, 0.6 and 0 without one.
    void ApplyDefaultMaterial();

    // After a scene change: keeps a scene that still holds actors, else rebuilds it with every
    // material's kit material recreated.
    static void ResetSceneAfterUnload();

    // Moves the body's ordering node to the front of the bucket of that depth, so poses are written
    // parents first; depths of 63 and more share the last bucket, with an error.
    void SetRigidbodyDepth(Rigidbody& body, int depth);
    RigidbodyNode& GetDepthBucket(int depth) { return m_DepthBuckets[depth]; }
    void LinkInterpolationRecord(RigidbodyInterpolationRecord& record);
    RigidbodyNode& GetInterpolationList() { return m_InterpolationList; }
    // Switches "OnTransformChanged" for every collider class; rigid bodies read the flag.
    void SetTransformMessageEnabled(bool enabled);
    bool GetTransformMessageEnabled() const { return m_TransformMessageEnabled; }

    // Pairs of the stay map receive "OnTriggerStay" every step; the quiet map holds the others.
    TriggerPairMap& GetTriggerStayPairs() { return m_TriggerStayPairs; }
    TriggerPairMap& GetQuietTriggerPairs() { return m_QuietTriggerPairs; }
    // Copies the quiet pairs naming the collider (or a collider on the body) into the stay map.
    void PromoteTriggerPairs(const Collider& collider);
    void PromoteRigidbodyTriggerPairs(const Rigidbody& body);
    // Erases the pairs naming the collider (or a collider on the body) from both maps, so no stay
    // entry outlives its collider. While the stays are delivered, a stay pair is only marked
    // removed: the delivery walks that map and erases the marked pairs after its walk.
    void RemoveColliderTriggerPairs(const Collider& collider);
    void RemoveRigidbodyTriggerPairs(const Rigidbody& body);
    // Empties both maps, by the same rule.
    void ClearTriggerPairs();

    // The nearest collider the ray (unit direction) meets within maxDistance (infinity allowed)
    // over the layers of layerMask; triggers only with m_RaycastsHitTriggers. A collider the ray
    // starts in is not reported.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) const;
    // Every collider the ray meets, in the kit's order (neither sorted nor merged per collider),
    // in the manager's hit array, which the next call reuses. Main thread only.
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, int layerMask);
    // The nearest collider a capsule between the two points meets, swept along the unit
    // direction; two equal points sweep a sphere. u and v are 0.
    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction, float maxDistance,
                     RaycastHit& hit, int layerMask) const;

    // Queues the node's report unless it is queued; printing empties the queue, each report an
    // error naming the collider (and its mesh) against the collider.
    void QueueMeshReport(MeshReportNode& node);
    void PrintMeshReports();
    // One fixed step of dt: the previous poses of interpolated bodies, the kit step, the poses
    // written back parents first, then the step's messages.
    void Simulate(float dt);
    // Trigger entries and exits, trigger stays, collisions, broken joints, with immediate
    // destruction forbidden.
    void ProcessRecordedEvents();
    // Moves interpolating and extrapolating bodies between fixed steps.
    void Interpolate(double frameTime, double fixedTime, float fixedStep);
    // Puts interpolated bodies back on their simulated poses.
    void ResetInterpolatedPoses();
    double GetSimulatedTime() const { return m_SimulatedTime; }
    // The scene cloths step in, made with the manager's gravity on first use; null while the kit
    // is down.
    PhysicsKit::ClothScene* GetClothScene();
    // The cloth hook, late in the frame: the cloth renderers skinned (their vertices handed to
    // their cloths), the cloth scene stepped by deltaTime while playing, every cloth written back
    // into its renderer's buffer. An empty cloth scene is released instead.
    void UpdateCloth(float deltaTime);
    // The cloth renderers' buffers uploaded and their bounds taken from their cloths.
    void FinishClothSkinning();
    // Sends message with the other collider as argument to the objects of a trigger pair.
    void SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message);

    void onContact(const PhysicsKit::ContactPair* pairs, uint32_t count) override;
    void onTrigger(const PhysicsKit::TriggerPair* pairs, uint32_t count) override;
    void onConstraintBreak(PhysicsKit::Joint* const* joints, uint32_t count) override;
    const std::vector<TriggerEventRecord>& GetTriggerEvents() const { return m_TriggerEvents; }
    const std::vector<CollisionEventRecord>& GetCollisionEvents() const { return m_CollisionEvents; }

    static const char* GetTypeString() { return "PhysicsManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

private:
    void UnlinkBodies();
    template<class Predicate>
    void RemoveTriggerPairsWhere(Predicate names);
    void DeliverTriggerStays();
    void ApplyReadSettings(float sleepThreshold, float contactOffset, int solverIterations);

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int m_SolverIterationCount;
    bool m_RaycastsHitTriggers;
    bool m_EnableAdaptiveForce;
    std::vector<uint32_t> m_LayerCollisionMatrix;
    PhysicMaterial* m_ResolvedDefaultMaterial = nullptr;
    RigidbodyNode m_DepthBuckets[kDepthBucketCount];
    RigidbodyNode m_InterpolationList;
    std::vector<int> m_ColliderClassIDs;
    bool m_TransformMessageEnabled = true;
    TriggerPairMap m_TriggerStayPairs;
    TriggerPairMap m_QuietTriggerPairs;
    bool m_DeliveringTriggerStays = false;
    std::vector<TriggerEventRecord> m_TriggerEvents;
    std::vector<CollisionEventRecord> m_CollisionEvents;
    std::vector<CollisionContactRecord> m_ContactRecords;
    std::vector<RaycastHit> m_AllHits;
    std::vector<InstanceID> m_BrokenJoints;
    MeshReportNode m_MeshReports;
    double m_SimulatedTime = 0.0;
    dynamic_array<SkinnedMeshRenderer*> m_ClothRenderers;
};

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", kScalarMetaFlags);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kScalarMetaFlags);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", kScalarMetaFlags);
    // Read into copies: these three only take the values the manager accepts.
    float sleepThreshold = m_SleepThreshold;
    float contactOffset = m_DefaultContactOffset;
    int solverIterations = m_SolverIterationCount;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMatrixMetaFlags);
    if (transfer.IsReading())
        ApplyReadSettings(sleepThreshold, contactOffset, solverIterations);
}

// The manager in game-manager slot 9; null before it is loaded.
PhysicsManager* GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
// The kit objects; null when the kit failed to start.
PhysicsKit::Physics* GetPxPhysics();
PhysicsKit::Scene* GetDynamicsScene();
PhysicsKit::Cooking* GetPxCooking();
// The kit's default material (its first), which shapes without a PhysicMaterial use.
PhysicsKit::Material* GetDefaultPxMaterial();
// The kit's hit as the engine's record: point, normal, distance, the hit shape's collider, and the
// source triangle of a triangle mesh through its remap table (-1 for other shapes); u and v 0.
void ConvertQueryHit(const PhysicsKit::RaycastHit& kitHit, RaycastHit& hit);
// The same with the kit's u and v.
void ConvertRaycastQueryHit(const PhysicsKit::RaycastHit& kitHit, RaycastHit& hit);
// The filter shader of the dynamics scene.
uint16_t PhysicsFilterShader(PhysicsKit::FilterObjectAttributes attributes0, PhysicsKit::FilterData data0,
                             PhysicsKit::FilterObjectAttributes attributes1, PhysicsKit::FilterData data1,
                             uint16_t& pairFlags);
