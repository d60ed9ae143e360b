/*
 * Owns the physics kit's objects for the whole process and runs the scene through the physics
 * manager. InitializeClass creates foundation, physics, cooking and scene and hooks the player
 * loop; the hooks then look up the current manager and have it simulate, interpolate and update
 * cloth. The kit objects live in s_Kit, apart from any manager, so managers can come and go while
 * they stay. After a level unload an empty scene is replaced and materials and settings are
 * applied again. The manager also keeps the layer matrix, rigidbody ordering and trigger pairs,
 * and the filter shader asks it which pairs may touch.
 */
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/RaycastService.h"

#include <algorithm>

#include "Platform/PhysicsKit/Cloth.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/KitServices.h"
#include "Runtime/Physics3D/VehicleRegistry.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(PhysicsManager)

namespace
{
// One bit per layer, so a row of this value collides with all 32 layers.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr PhysicsKit::Vec3 kInitialGravity{0.0f, -9.81f, 0.0f};

struct KitObjects
{
    PhysicsKit::Foundation* foundation = nullptr;
    PhysicsKit::Physics* physics = nullptr;
    PhysicsKit::Cooking* cooking = nullptr;
    PhysicsKit::Scene* scene = nullptr;
    PhysicsKit::Material* defaultMaterial = nullptr;
    PhysicsKit::ClothScene* clothScene = nullptr;
};
// Shared by all managers and the free accessors below; null members mean the kit is not up, which
// the callers test for.
KitObjects s_Kit;

// Starts from fixed gravity, as the first scene is built without consulting a manager; the
// manager's own gravity and bounce threshold follow in its AwakeAfterLoad. The default material
// belongs to the physics object, so it outlives a scene and is only reset here when the scene is
// rebuilt.
void CreateDynamicsScene(bool adaptiveForce)
{
    PhysicsKit::SceneDesc desc(s_Kit.physics->getTolerancesScale());
    desc.gravity = kInitialGravity;
    desc.filterShader = &PhysicsFilterShader;
    desc.cpuDispatcher = &GetKitJobDispatcher();
    desc.flags = PhysicsKit::kSceneEnableContinuousDetection | (adaptiveForce ? PhysicsKit::kSceneAdaptiveForce : 0u);
    s_Kit.scene = s_Kit.physics->createScene(desc);
    if (s_Kit.scene == nullptr)
        return;
    s_Kit.scene->setGravity(kInitialGravity);
    PrepareVehicleData(*s_Kit.scene);
    // The kit's default material, the physics object's first; ApplyDefaultMaterial gives it its values.
    if (s_Kit.defaultMaterial == nullptr)
    {
        s_Kit.defaultMaterial = s_Kit.physics->createMaterial(1.0f, 1.0f, 0.01f);
        return;
    }
    s_Kit.defaultMaterial->setStaticFriction(1.0f);
    s_Kit.defaultMaterial->setDynamicFriction(1.0f);
    s_Kit.defaultMaterial->setRestitution(0.01f);
}

// Cloths still in the scene leave it first; their components release them later.
void ReleaseClothScene()
{
    if (s_Kit.clothScene == nullptr)
        return;
    PhysicsKit::Cloth* cloths[16];
    // Each pass reads from the start again, which works because the cloths of the last pass have
    // left. With 40 cloths the passes take 16, 16 and 8, and the next returns 0 and ends the loop.
    while (uint32_t count = s_Kit.clothScene->getCloths(cloths, 16))
        for (uint32_t i = 0; i < count; ++i)
            s_Kit.clothScene->removeCloth(*cloths[i]);
    s_Kit.clothScene->release();
    s_Kit.clothScene = nullptr;
}

// Cloth and vehicle data go before the scene, and an outstanding step's results are fetched before
// the release. The null check allows a call when no scene was made.
void ReleaseDynamicsScene()
{
    if (s_Kit.scene == nullptr)
        return;
    ReleaseClothScene();
    ReleaseVehicleData();
    s_Kit.scene->fetchResults(true);
    s_Kit.scene->release();
    s_Kit.scene = nullptr;
}

std::vector<PhysicMaterial*> CollectMaterials()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(kPhysicMaterialClassID, &objects, false);
    std::vector<PhysicMaterial*> materials;
    materials.reserve(objects.size());
    // The cast holds because the search asked for this class ID.
    for (Object* object : objects)
        materials.push_back(static_cast<PhysicMaterial*>(object));
    return materials;
}

// With no manager this passes null, which leaves the scene without a receiver.
void SetManagerAsEventCallback()
{
    if (s_Kit.scene != nullptr)
        s_Kit.scene->setSimulationEventCallback(GetPhysicsManager());
}

void PhysicsSimulateStep()
{
    TimeManager* time = GetTimeManager();
    if (PhysicsManager* manager = GetPhysicsManager(); manager != nullptr && time != nullptr)
        manager->Simulate(time->GetFixedDeltaTime());
}

void PhysicsInterpolateStep()
{
    TimeManager* time = GetTimeManager();
    if (PhysicsManager* manager = GetPhysicsManager(); manager != nullptr && time != nullptr)
        manager->Interpolate(time->GetCurTime(), time->GetFixedCurTime(), time->GetFixedDeltaTime());
}

// Does nothing on purpose of the hook it fills: physicsZeroTimeScale gets a valid function to
// call, with no physics work in it.
void PhysicsSkipFixedUpdate() {}

// The order matters: UpdateCloth passes m_ClothRenderers to the skinning update, and
// FinishClothSkinning then uses that list and clears it.
void PhysicsClothPrepare()
{
    TimeManager* time = GetTimeManager();
    if (PhysicsManager* manager = GetPhysicsManager(); manager != nullptr && time != nullptr)
    {
        manager->UpdateCloth(time->GetDeltaTime());
        manager->FinishClothSkinning();
    }
}

void PhysicsResetInterpolation()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->ResetInterpolatedPoses();
}
} // namespace

PhysicsManager::PhysicsManager(MemLabelId label) : GlobalGameManager(label)
{
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_BounceThreshold = 2.0f;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_SolverIterationCount = 6;
    m_RaycastsHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_LayerCollisionMatrix.assign(kLayerCount, kAllLayers);
    // The list heads must be made empty before any body links itself, since UnlinkBodies and the
    // insert calls rely on them.
    for (RigidbodyNode& bucket : m_DepthBuckets)
        bucket.MakeEmptyHead();
    m_InterpolationList.MakeEmptyHead();
    m_MeshReports.MakeEmptyHead();
    if (s_Kit.physics == nullptr)
        return;
    ApplyDefaultMaterial();
    if (s_Kit.scene != nullptr)
        s_Kit.scene->setSimulationEventCallback(this);
    // SetTransformMessageEnabled walks this list, so collider classes have to be registered before
    // a manager is constructed. It stays empty when the kit is down.
    Object::FindAllDerivedClasses(kColliderClassID, m_ColliderClassIDs, true);
}

PhysicsManager::~PhysicsManager()
{
    UnlinkBodies();
}

// The list heads are members of the manager, so a node left linked would point into freed memory.
// Each Unlink moves the head on to the next node until the list is empty, and a second call finds
// nothing to do.
void PhysicsManager::UnlinkBodies()
{
    for (RigidbodyNode& bucket : m_DepthBuckets)
    {
        while (!bucket.IsEmptyHead())
            bucket.next->Unlink();
    }
    while (!m_InterpolationList.IsEmptyHead())
        m_InterpolationList.next->Unlink();
    while (!m_MeshReports.IsEmptyHead())
        m_MeshReports.next->Unlink();
}

void PhysicsManager::CleanupBeforeDestroy()
{
    UnlinkBodies();
    // Cleared only while it still points here, so a newer manager that has taken over the scene's
    // events keeps them.
    if (s_Kit.scene != nullptr && s_Kit.scene->getSimulationEventCallback() == this)
        s_Kit.scene->setSimulationEventCallback(nullptr);
    GlobalGameManager::CleanupBeforeDestroy();
}

void PhysicsManager::SetDefaults()
{
    if (s_Kit.physics == nullptr)
        return;
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_BounceThreshold = 2.0f;
    m_LayerCollisionMatrix.assign(kLayerCount, kAllLayers);
    m_SolverIterationCount = 6;
    ClearTriggerPairs();
}

void PhysicsManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    if (s_Kit.scene != nullptr)
    {
        s_Kit.scene->setGravity({m_Gravity.x, m_Gravity.y, m_Gravity.z});
        s_Kit.scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    // The default kit material is shared by the process, so only the current manager may write its
    // values to it.
    if (s_Kit.physics != nullptr && GetPhysicsManager() == this)
        ApplyDefaultMaterial();
}

// Takes settings as read from storage and brings them into range: iteration counts of 0 and 250
// become 1 and 100. The contact offset goes through its setter, so a stored value of zero or less
// is logged and the present one stays.
void PhysicsManager::ApplyReadSettings(float sleepThreshold, float contactOffset, int solverIterations)
{
    if (s_Kit.physics != nullptr)
    {
        m_SleepThreshold = sleepThreshold;
        m_SolverIterationCount = std::clamp(solverIterations, 1, 100);
    }
    SetDefaultContactOffset(contactOffset);
    // The layer test indexes 32 words: a shorter stored matrix collides on its missing layers, a
    // longer one keeps its first 32.
    m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (s_Kit.physics == nullptr)
        return;
    if (offset <= 0.0f)
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = offset;
}

// A set bit means the layers collide, a clear one that they ignore each other. For layers 8 and 3
// it tests mask 0x8 in word 8. A layer outside the range logs an error and counts as not ignored.
bool PhysicsManager::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorString(Format("layer numbers must be between 0 and %d", kLayerCount - 1).c_str());
        return false;
    }
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

bool PhysicsManager::IsPairIgnored(const PhysicsKit::FilterData& data0, const PhysicsKit::FilterData& data1) const
{
    // The collider's address travels in two 32-bit words, low half in word1 and high half in
    // word3: 0x89ABCDE0 and 0x7FFF give 0x7FFF89ABCDE0. A null on either side means nothing is
    // ignored.
    const auto* collider0 = reinterpret_cast<const Collider*>(uintptr_t(data0.word1) | uintptr_t(data0.word3) << 32);
    const auto* collider1 = reinterpret_cast<const Collider*>(uintptr_t(data1.word1) | uintptr_t(data1.word3) << 32);
    return collider0 != nullptr && collider1 != nullptr && collider0->IsIgnoring(collider1);
}

// Files the body under its depth in the hierarchy. The last bucket takes every depth from its own
// index up, with an error logged, and a negative depth goes to bucket 0. The node leaves its old
// bucket first, as it can be in one list at a time.
void PhysicsManager::SetRigidbodyDepth(Rigidbody& body, int depth)
{
    if (depth >= kDepthBucketCount - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthBucketCount - 1;
    }
    RigidbodyNode& node = body.GetOrderingNode();
    node.Unlink();
    node.InsertAfter(m_DepthBuckets[std::max(depth, 0)]);
}

void PhysicsManager::LinkInterpolationRecord(RigidbodyInterpolationRecord& record)
{
    record.Unlink();
    record.InsertAfter(m_InterpolationList);
}

// The flag is recorded even when there is no message handler to tell.
void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    if (MessageHandler* handler = GetMessageHandler())
    {
        for (int classID : m_ColliderClassIDs)
            handler->SetHandlesMessage(classID, kTransformChanged.messageID, enabled);
    }
    m_TransformMessageEnabled = enabled;
}

// Copies matching quiet pairs into the stay map and leaves the originals in place. insert does not
// overwrite, so a pair already there keeps its flags.
void PhysicsManager::PromoteTriggerPairs(const Collider& collider)
{
    for (const auto& [key, pair] : m_QuietTriggerPairs)
    {
        if (pair.trigger == &collider || pair.other == &collider)
            m_TriggerStayPairs.insert({key, pair});
    }
}

void PhysicsManager::PromoteRigidbodyTriggerPairs(const Rigidbody& body)
{
    for (const auto& [key, pair] : m_QuietTriggerPairs)
    {
        if (pair.trigger->GetRigidbody() == &body || pair.other->GetRigidbody() == &body)
            m_TriggerStayPairs.insert({key, pair});
    }
}

// Quiet pairs are erased at once. Stay pairs are erased only outside delivery; during it they are
// just flagged kRemoved, because erasing would invalidate an iterator standing on the entry.
template<class Predicate>
void PhysicsManager::RemoveTriggerPairsWhere(Predicate names)
{
    std::erase_if(m_QuietTriggerPairs, [&](const auto& entry) { return names(entry.second); });
    if (!m_DeliveringTriggerStays)
    {
        std::erase_if(m_TriggerStayPairs, [&](const auto& entry) { return names(entry.second); });
        return;
    }
    for (auto& [key, pair] : m_TriggerStayPairs)
    {
        // The flag is tested first, so a pair already removed is not given to the predicate, which
        // may follow its collider pointers.
        if ((pair.flags & TriggerPair::kRemoved) == 0 && names(pair))
            pair.flags |= TriggerPair::kRemoved;
    }
}

void PhysicsManager::RemoveColliderTriggerPairs(const Collider& collider)
{
    RemoveTriggerPairsWhere([&](const TriggerPair& pair) { return pair.trigger == &collider || pair.other == &collider; });
}

// Reads the rigidbody through both colliders of each pair, so pairs must be removed before their
// colliders are destroyed.
void PhysicsManager::RemoveRigidbodyTriggerPairs(const Rigidbody& body)
{
    RemoveTriggerPairsWhere(
        [&](const TriggerPair& pair) { return pair.trigger->GetRigidbody() == &body || pair.other->GetRigidbody() == &body; });
}

void PhysicsManager::ClearTriggerPairs()
{
    RemoveTriggerPairsWhere([](const TriggerPair&) { return true; });
}

// Remembers which asset is in force, which PhysicMaterial::AwakeAfterLoad compares with itself to
// pass later changes on. Without an asset the kit material gets 0.6, 0.6 and 0, the same as a new
// PhysicMaterial.
void PhysicsManager::ApplyDefaultMaterial()
{
    m_ResolvedDefaultMaterial = m_DefaultMaterial;
    if (m_ResolvedDefaultMaterial != nullptr)
        return m_ResolvedDefaultMaterial->ApplyToDefaultKitMaterial();
    if (s_Kit.defaultMaterial == nullptr)
        return;
    s_Kit.defaultMaterial->setDynamicFriction(0.6f);
    s_Kit.defaultMaterial->setStaticFriction(0.6f);
    s_Kit.defaultMaterial->setRestitution(0.0f);
}

// Swaps the scene for a new one, but only if the unload left no actors in it; otherwise just the
// trigger pairs are dropped. The order is release materials, replace the scene, then awake the
// materials and the manager.
void PhysicsManager::ResetSceneAfterUnload()
{
    if (s_Kit.physics == nullptr || s_Kit.scene == nullptr)
        return;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->ClearTriggerPairs();
    s_Kit.scene->fetchResults(true);
    if (s_Kit.scene->getNbActors() != 0)
        return;
    // The same list serves the release and the later awake, so each asset that lost its kit
    // material gets a new one.
    const std::vector<PhysicMaterial*> materials = CollectMaterials();
    for (PhysicMaterial* material : materials)
        material->ReleaseKitMaterial();
    s_Kit.scene->setSimulationEventCallback(nullptr);
    ReleaseDynamicsScene();
    PhysicsManager* manager = GetPhysicsManager();
    CreateDynamicsScene(manager != nullptr && manager->m_EnableAdaptiveForce);
    CharacterController::RecreateControllerManager();
    SetManagerAsEventCallback();
    for (PhysicMaterial* material : materials)
        material->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // The new scene has the fixed starting gravity, so the manager's gravity, bounce threshold and
    // default material must be applied again.
    if (manager != nullptr)
        manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
}

void PhysicsManager::RegisterClass()
{
    Object::RegisterClass(kPhysicsManagerClassID, kGlobalGameManagerClassID, "PhysicsManager", sizeof(PhysicsManager),
                          &Object::ProduceHelper<PhysicsManager>, false);
}

// Runs once per process start, in order of dependence: physics needs the foundation, and cooking
// and scene need both. A failed create is logged as fatal and the steps that need it are skipped,
// while the loop hooks are still installed and check for null themselves.
void PhysicsManager::InitializeClass()
{
    RegisterRenamedField("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    CreatePhysicsRaycast();
    s_Kit.foundation = PhysicsKit::Foundation::create(PhysicsKit::kVersion, GetKitAllocator(), GetKitErrorStream());
    if (s_Kit.foundation == nullptr)
        LogMessage("Couldn't load physics", 0, "", __LINE__, kLogModeFatal, 0);
    else
    {
        s_Kit.physics = PhysicsKit::Physics::create(PhysicsKit::kVersion, *s_Kit.foundation, PhysicsKit::TolerancesScale());
        if (s_Kit.physics == nullptr)
            LogMessage("Couldn't load physics", 0, "", __LINE__, kLogModeFatal, 0);
    }
    if (s_Kit.physics != nullptr)
    {
        const PhysicsKit::TolerancesScale& scale = s_Kit.physics->getTolerancesScale();
        PhysicsKit::CookingParams params(scale);
        params.targetPlatform = 3;
        // Both tolerances follow the length scale, the area one by its square: a length of 2 gives
        // 0.05 and 0.24.
        params.skinWidth = 0.025f * scale.length;
        params.areaTestEpsilon = 0.06f * scale.length * scale.length;
        params.meshSizePerformanceTradeOff = 0.55f;
        s_Kit.cooking = PhysicsKit::Cooking::create(PhysicsKit::kVersion, *s_Kit.foundation, params);
        CreateDynamicsScene(false);
        CharacterController::CreateControllerManager();
    }

    // Reads the whole set, changes the physics entries and writes it back, so hooks installed by
    // others survive.
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    loop.physicsSimulate = &PhysicsSimulateStep;
    loop.physicsInterpolate = &PhysicsInterpolateStep;
    loop.physicsZeroTimeScale = &PhysicsSkipFixedUpdate;
    loop.physicsClothPrepare = &PhysicsClothPrepare;
    loop.physicsFirstFixedStep = &PhysicsResetInterpolation;
    SetPlayerLoopCallbacks(loop);
    GetGlobalCallbacks().levelUnloaded.Register(&PhysicsManager::ResetSceneAfterUnload);
}

// Undoes InitializeClass, hooks first so that no step or unload callback reaches a kit being taken
// down. What physics created is released before physics itself, and the foundation goes last.
void PhysicsManager::CleanupClass()
{
    GetGlobalCallbacks().levelUnloaded.Unregister(&PhysicsManager::ResetSceneAfterUnload);
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    loop.physicsSimulate = nullptr;
    loop.physicsInterpolate = nullptr;
    loop.physicsZeroTimeScale = nullptr;
    loop.physicsClothPrepare = nullptr;
    loop.physicsFirstFixedStep = nullptr;
    SetPlayerLoopCallbacks(loop);
    if (s_Kit.physics != nullptr)
    {
        for (PhysicMaterial* material : CollectMaterials())
            material->ReleaseKitMaterial();
        if (s_Kit.scene != nullptr)
            s_Kit.scene->setSimulationEventCallback(nullptr);
        CharacterController::ReleaseControllerManager();
        ReleaseDynamicsScene();
        if (s_Kit.defaultMaterial != nullptr)
            s_Kit.defaultMaterial->release();
        if (s_Kit.cooking != nullptr)
            s_Kit.cooking->release();
        s_Kit.physics->release();
    }
    if (s_Kit.foundation != nullptr)
        s_Kit.foundation->release();
    // Makes the accessors return null again instead of released objects.
    s_Kit = KitObjects();
    DestroyPhysicsRaycast();
}

// Created on first request with the gravity of that moment. UpdateCloth releases it when no cloth
// is left, so callers should ask again and not keep the pointer; it is null while the kit is down.
PhysicsKit::ClothScene* PhysicsManager::GetClothScene()
{
    if (s_Kit.clothScene == nullptr && s_Kit.physics != nullptr)
        s_Kit.clothScene = PhysicsKit::ClothScene::create(ToKit(m_Gravity));
    return s_Kit.clothScene;
}

void PhysicsManager::UpdateCloth(float deltaTime)
{
    PhysicsKit::ClothScene* scene = s_Kit.clothScene;
    if (scene == nullptr)
        return;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false, &m_ClothRenderers);
    if (scene->getNbCloths() == 0)
    {
        ReleaseClothScene();
        return;
    }
    // Outside play mode, or with a zero time step, the cloth does not advance, yet its vertices
    // are still applied below.
    if (IsPlayMode() && deltaTime > 0.0f)
        scene->simulate(deltaTime);
    // Up to 249 pointers of 8 bytes fit the stack array; a larger count uses temporary heap
    // memory.
    constexpr uint32_t kStackCloths = 1999 / sizeof(PhysicsKit::Cloth*);
    PhysicsKit::Cloth* stackCloths[kStackCloths];
    dynamic_array<PhysicsKit::Cloth*> heapCloths(kMemTempAlloc);
    PhysicsKit::Cloth** cloths = stackCloths;
    const uint32_t count = scene->getNbCloths();
    if (count > kStackCloths)
    {
        heapCloths.resize(count);
        cloths = heapCloths.data();
    }
    scene->getCloths(cloths, count);
    // Relies on userData holding the Cloth component for each cloth in this scene.
    for (uint32_t i = 0; i < count; ++i)
        static_cast<Cloth*>(cloths[i]->userData)->ApplySimulatedVertices();
}

void PhysicsManager::FinishClothSkinning()
{
    SkinnedMeshRenderer::UpdateClothTransforms(m_ClothRenderers);
    m_ClothRenderers.clear();
}

PhysicsManager* GetPhysicsManager()
{
    Object* manager = GetGameManagerAt(kGameManagerSlotPhysicsManager);
    // The slot can be empty or hold another class, so the type is checked before the cast.
    return manager != nullptr && manager->IsDerivedFrom(kPhysicsManagerClassID) ? static_cast<PhysicsManager*>(manager)
                                                                                : nullptr;
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return GetPhysicsManager();
}

PhysicsKit::Physics* GetPxPhysics()
{
    return s_Kit.physics;
}

PhysicsKit::Scene* GetDynamicsScene()
{
    return s_Kit.scene;
}

PhysicsKit::Cooking* GetPxCooking()
{
    return s_Kit.cooking;
}

PhysicsKit::Material* GetDefaultPxMaterial()
{
    return s_Kit.defaultMaterial;
}

// Decides for a pair of shapes whether they interact and how. word0 holds the layer in its low 8
// bits and requested pair flags in the next 16, word1 and word3 the collider's address, and word2
// the filter bits tested here.
uint16_t PhysicsFilterShader(PhysicsKit::FilterObjectAttributes attributes0, PhysicsKit::FilterData data0,
                             PhysicsKit::FilterObjectAttributes attributes1, PhysicsKit::FilterData data1,
                             uint16_t& pairFlags)
{
    const PhysicsManager* manager = GetPhysicsManager();
    const bool layersIgnored = manager != nullptr && manager->GetIgnoreLayerCollision(data0.word0 & 0xFF, data1.word0 & 0xFF);
    const bool pairIgnored = manager != nullptr && manager->IsPairIgnored(data0, data1);
    // Bit 0x10 on either shape is enough to suppress the pair, whatever the layers say.
    if ((data0.word2 & 0x10) != 0 || layersIgnored || pairIgnored || (data1.word2 & 0x10) != 0)
        return PhysicsKit::kFilterSuppress;
    const uint16_t requested = uint16_t(((data0.word0 | data1.word0) >> 8) & 0xFFFF);
    // One trigger makes it a trigger pair, which reports touches beginning and ending and does not
    // ask for discrete contact here.
    if (((attributes0 | attributes1) & PhysicsKit::kFilterObjectTrigger) != 0)
        pairFlags = requested | PhysicsKit::kPairNotifyTouchFound | PhysicsKit::kPairNotifyTouchLost;
    else
        pairFlags = requested | PhysicsKit::kPairSolveContact | PhysicsKit::kPairDetectDiscreteContact;
    // A bit in one shape's word2 has to meet the bit two places higher in the other's, tried both
    // ways round. With 0x1 and 0x4, 0x4 >> 2 is 0x1, so the pair gets continuous detection; 0x1
    // and 0x1 do not match.
    if (((data0.word2 & (data1.word2 >> 2)) | (data1.word2 & (data0.word2 >> 2))) & 0x3FF3)
        pairFlags |= PhysicsKit::kPairSolveContact | PhysicsKit::kPairDetectContinuousContact;
    return PhysicsKit::kFilterDefault;
}
