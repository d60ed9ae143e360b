/*
 * Keeps each renderer's scene node, bounds and material slots in step with its component state.
 * Loading or becoming visible puts a renderer on an intrusive linked list; ProcessPendingUpdates
 * drains it, and UpdateRenderer then joins the scene and fills in the node, or leaves the scene.
 * Movement and mesh changes only set dirty flags, which UpdateTransformInfo later turns into a
 * matrix, a local box and a world box. The list heads are plain statics without a lock, so
 * queueing and draining must stay on one thread.
 */
#include "Runtime/Meshes/Renderers/Renderer.h"

#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/Renderers/RendererAnimationBindings.h"
#include "Runtime/Meshes/SceneNode.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// Newest first; ProcessPendingUpdates walks from here.
Renderer* s_QueueHead = nullptr;
// While the queue is drained, the renderers still to update this time; renderers queued during
// the drain wait on the queue for the next one.
Renderer* s_DrainHead = nullptr;
// Null until PostInitializeClass has run and again after CleanupClass; a batched renderer without
// a root then has no transform, and UpdateTransformInfo leaves its matrix and boxes alone.
Transform* s_StaticBatchIdentity = nullptr;

// Event kinds the renderer raises on its object when it becomes visible and invisible.
enum
{
    kRendererEventBecameVisible = 0,
    kRendererEventBecameInvisible = 1
};
// The game object's supported-message bit of a script receiving "OnWillRenderObject".
constexpr uint32_t kSupportsWillRenderObject = 0x10;
// Load-mode bits after which the sorting layer is looked up again.
constexpr int kSortingLayerLoadModes = 1 | kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad;
}

ZOLVA_DEFINE_TRANSFER_SLOTS(Renderer)

Renderer::Renderer(RendererKind kind, MemLabelId label) : Component(label),
                                                          BaseRenderer(kind, m_LightmapSTStorage)
{
    m_ReflectionProbeUsage = 1;
    m_LightProbeUsage = 1;
}

Renderer::~Renderer()
{
    ClearPropertyBlock();
}

// Scene membership.

bool Renderer::ShouldBeInScene() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return m_Enabled && m_Visible && gameObject != nullptr && gameObject->IsActive();
}

void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool shouldBeInScene = ShouldBeInScene();
    // A renderer that is queued but not yet in the scene also returns here when hidden. It stays
    // queued, which does no harm to membership: UpdateRenderer asks ShouldBeInScene again during
    // the drain.
    if ((m_SceneHandle != -1) == shouldBeInScene)
        return;
    if (!shouldBeInScene)
    {
        RemoveFromScene();
        SetPendingUpdate(false);
        InvokeEvent(kRendererEventBecameInvisible);
    }
    else
        SetPendingUpdate(true);
}

void Renderer::SetPendingUpdate(bool pending)
{
    // Guards the links: linking a queued renderer twice would corrupt the list.
    if (pending == m_Queued)
        return;
    if (pending)
    {
        m_QueuePrevious = nullptr;
        m_QueueNext = s_QueueHead;
        if (s_QueueHead != nullptr)
            s_QueueHead->m_QueuePrevious = this;
        s_QueueHead = this;
    }
    else
    {
        // A renderer without a predecessor heads one of the two lists. If it isn't the queue's
        // head it must be the drain's, so one waiting in a running drain can be taken out by
        // another renderer's update.
        if (m_QueuePrevious != nullptr)
            m_QueuePrevious->m_QueueNext = m_QueueNext;
        else if (s_QueueHead == this)
            s_QueueHead = m_QueueNext;
        else
            s_DrainHead = m_QueueNext;
        if (m_QueueNext != nullptr)
            m_QueueNext->m_QueuePrevious = m_QueuePrevious;
        m_QueuePrevious = m_QueueNext = nullptr;
    }
    m_Queued = pending;
}

void Renderer::ProcessPendingUpdates()
{
    // The queue as it stands is taken whole, so a renderer that queues itself again (a trail does,
    // every frame) is updated once per drain.
    s_DrainHead = s_QueueHead;
    s_QueueHead = nullptr;
    while (s_DrainHead != nullptr)
    {
        // The head is read again on each turn, because an update may unlink other waiting
        // renderers. This one is unlinked before its update, so that it can queue itself again
        // meanwhile.
        Renderer* renderer = s_DrainHead;
        renderer->SetPendingUpdate(false);
        renderer->UpdateRenderer();
    }
}

void Renderer::UpdateRenderer()
{
    if (ShouldBeInScene())
    {
        // The node can only be filled in once AddToScene has obtained a handle; without one
        // UpdateSceneNode returns at once.
        AddToScene();
        UpdateSceneNode();
    }
    else
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    if (m_SceneHandle != -1)
        return;
    // Without a renderer scene the handle stays -1.
    const HookTable<RendererServices>& services = GetRendererServicesTable();
    if (services.IsSet(&RendererServices::addRenderer))
        m_SceneHandle = services.Get().addRenderer(*this);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    // Remembered before the removal, but reported only after the handle is -1, so whoever handles
    // the callback finds the renderer already out of the scene.
    const bool wasVisible = m_VisibleInScene;
    GetRendererServices().removeRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        RendererBecameInvisible();
}

void Renderer::UpdateSceneNode()
{
    const HookTable<RendererServices>& services = GetRendererServicesTable();
    if (m_SceneHandle == -1 || services.IsEmpty())
        return;
    AABB bounds;
    GetWorldAABB(bounds);
    *services.Get().getBounds(m_SceneHandle) = bounds;
    SceneNode& node = *services.Get().getNode(m_SceneHandle);
    // The box just written is current. Clearing the flag also lets SetTransformInfoDirty queue
    // this node again after the next change.
    node.boundsDirty = 0;
    node.needsWillRenderCallback = (GetGameObject().GetSupportedMessages() & kSupportsWillRenderObject) != 0;
    node.layer = GetLayer();
    UpdateSceneLODInfo(node);
}

void Renderer::UpdateSceneLODInfo(SceneNode& node) const
{
    // Both stay 0 for a renderer outside any LOD group.
    uint32_t index = 0;
    uint32_t mask = 0;
    if (m_LODGroup != nullptr)
        m_LODGroup->GetLODGroupIndexAndMask(*this, index, mask);
    node.lodDataIndex = 0;
    node.lodGroupIndex = uint16_t(index);
    node.lodMask = mask;
}

void Renderer::SupportedMessagesDidChange(uint32_t mask)
{
    // Nothing is lost while the renderer is out of the scene: UpdateSceneNode reads the supported
    // messages from the game object when it joins.
    const HookTable<RendererServices>& services = GetRendererServicesTable();
    if (m_SceneHandle != -1 && !services.IsEmpty())
        services.Get().getNode(m_SceneHandle)->needsWillRenderCallback = (mask & kSupportsWillRenderObject) != 0;
}

void Renderer::Deactivate(int mode)
{
    Component::Deactivate(mode);
    RemoveFromScene();
    SetPendingUpdate(false);
}

void Renderer::CleanupBeforeDestroy()
{
    // The queue holds raw pointers, so a renderer must be off it before it is destroyed. The LOD
    // group is likewise told to forget the renderer before the borrowed pointer is cleared.
    SetPendingUpdate(false);
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveFromCachedRenderers(this);
    m_LODGroup = nullptr;
    Component::CleanupBeforeDestroy();
}

// Transform information and bounds.

void Renderer::SetTransformInfoDirty()
{
    m_BoundsDirty = true;
    const HookTable<RendererServices>& services = GetRendererServicesTable();
    if (m_SceneHandle == -1 || services.IsEmpty())
        return;
    SceneNode& node = *services.Get().getNode(m_SceneHandle);
    // The node's flag doubles as an "already queued" mark: ten moves before the flag is cleared
    // put the handle on the dirty list once.
    if (node.boundsDirty)
        return;
    services.Get().queueDirtyBounds(m_SceneHandle);
    node.boundsDirty = 1;
}

void Renderer::TransformChanged()
{
    // Unlike SetTransformInfoDirty alone, this also has the matrix recomputed.
    m_TransformDirty = true;
    SetTransformInfoDirty();
}

Transform* Renderer::GetTransformForBounds() const
{
    // A non-empty mapping is what marks a renderer as statically batched; there is no separate
    // flag.
    if (!m_SubsetIndices.empty())
    {
        Transform* root = m_StaticBatchRoot;
        return root != nullptr ? root : s_StaticBatchIdentity;
    }
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

void Renderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformForBounds();
    if (transform == nullptr)
        return;
    if (m_TransformDirty)
        m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // Redone on every call, since the world box depends on both the matrix and the local box and
    // either may have changed alone.
    TransformAABB(m_LocalAABB, m_WorldMatrix, m_WorldAABB);
}

int Renderer::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

// Materials and sub-meshes.

void Renderer::SetMaterialCount(int count)
{
    if (count == int(m_Materials.size()))
        return;
    m_Materials.resize(size_t(count), PPtr<Material>());
    // Must follow the resize, as it takes the new slot count from m_Materials.
    FitSubsetIndicesToMaterials();
    SetTransformInfoDirty();
}

void Renderer::SetMaterial(PPtr<Material> material, int index)
{
    m_Materials[index] = material;
}

Material* Renderer::GetInstantiatedMaterial(int index, bool allowedOutsidePlayMode)
{
    // An index past the last slot counts as having no material. With one slot and index 2, a new
    // instance grows the list to three slots, leaving slot 1 empty.
    Material* material = index < int(m_Materials.size()) ? static_cast<Material*>(m_Materials[index]) : nullptr;
    Material* instance = Material::GetInstantiatedMaterial(material, GetInstanceID(), allowedOutsidePlayMode);
    if (instance != material)
    {
        if (int(m_Materials.size()) < index + 1)
            SetMaterialCount(index + 1);
        m_Materials[index] = PPtr<Material>(instance);
    }
    return instance;
}

PPtr<Material> Renderer::GetSharedMaterial() const
{
    return m_Materials.empty() ? PPtr<Material>() : m_Materials[0];
}

void Renderer::SetSharedMaterial(PPtr<Material> material)
{
    // With slots present this passes the current count, which returns at once, so the other slots
    // keep their materials.
    SetMaterialCount(m_Materials.empty() ? 1 : int(m_Materials.size()));
    m_Materials[0] = material;
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    // Without a mapping, slot 2 draws sub-mesh 2; with the mapping 5, 6, 7 it draws sub-mesh 7.
    return m_SubsetIndices.empty() ? materialIndex : int(m_SubsetIndices[materialIndex]);
}

void Renderer::SetSubsetIndex(int index, int subMesh)
{
    if (m_SubsetIndices.empty())
    {
        // Filled with the identity first, so slots not set yet still draw their own number: with
        // three slots, setting index 1 to 7 gives 0, 7, 2. Without material slots the mapping
        // stays empty and the call stores nothing.
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = uint32_t(i);
    }
    if (index >= 0 && size_t(index) < m_SubsetIndices.size())
        m_SubsetIndices[index] = uint32_t(subMesh);
    SetTransformInfoDirty();
}

void Renderer::ClearSubsetIndices()
{
    // Emptying the mapping ends static batching. Only the bounds are marked here;
    // MeshRenderer::UpdateCachedMesh marks the matrix itself.
    m_SubsetIndices = dynamic_array<uint32_t>();
    SetTransformInfoDirty();
}

void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    // Materials and mapping are transferred as separate arrays, so their lengths can disagree
    // after loading.
    FitSubsetIndicesToMaterials();
}

void Renderer::FitSubsetIndicesToMaterials()
{
    const size_t count = m_Materials.size();
    // An empty mapping must stay empty, because giving it entries would turn an ordinary renderer
    // into a batched one.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == count)
        return;
    // New slots draw their own sub-mesh of the combined mesh.
    const size_t previous = m_SubsetIndices.size();
    m_SubsetIndices.resize(count);
    // Growing 4, 5 to three slots gives 4, 5, 2. When the list shrinks the loop doesn't run, and
    // shrinking to no slots leaves the renderer unbatched.
    for (size_t i = previous; i < count; ++i)
        m_SubsetIndices[i] = uint32_t(i);
    SetTransformInfoDirty();
}

void Renderer::Reset()
{
    Component::Reset();
    SetMaterialCount(1);
}

// Property block.

ShaderPropertyBlock& Renderer::GetOrCreatePropertyBlock()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = ZOLVA_NEW(ShaderPropertyBlock, GetMemoryLabel())();
    return *m_CustomProperties;
}

void Renderer::SetPropertyBlock(const ShaderPropertyBlock& source)
{
    ShaderPropertyBlock& block = GetOrCreatePropertyBlock();
    // The renderer's own block may be passed back in after being edited in place; the copy is
    // skipped, but the hash is still brought up to date.
    if (&source != &block)
        block = source;
    block.ComputeHash();
}

void Renderer::ClearPropertyBlock()
{
    ZOLVA_DELETE(m_CustomProperties, GetMemoryLabel());
    // Reset to null so that GetOrCreatePropertyBlock makes a new block instead of returning the
    // deleted one.
    m_CustomProperties = nullptr;
}

// Loading and sorting.

uint32_t Renderer::ComputeSortingKey(int layerValue, int order)
{
    // The layer fills the upper 16 bits and the order the lower 16. Flipping the top bit or adding
    // 0x8000 puts negative values below positive ones: layer 0 with order 0 gives 0x80008000, and
    // layer -1 with order 5 gives 0x7FFF8005, which sorts first. For a negative order the 32-bit
    // sum wraps, so -1 becomes 0x7FFF and no bits spill into the layer.
    return ((uint32_t(uint16_t(layerValue)) << 16) ^ 0x80000000u) | (uint32_t(int32_t(int16_t(order))) + 0x8000u);
}

void Renderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    // Passing the current value leaves the switch alone but checks membership again, so a renderer
    // loaded with m_Enabled false leaves the scene at once.
    if ((mode & 1) == 0)
        SetVisible(m_Visible);
    if ((mode & kSortingLayerLoadModes) != 0)
    {
        const TagManager* tags = GetTagManager();
        // The ID is what gets transferred; the index is derived from it and can change with the
        // layer list. A layer before "Default" has a negative value, kept as unsigned: -1 is
        // stored as 65535 and read back as -1 through int16_t.
        m_SortingLayer = uint16_t(tags != nullptr ? tags->GetSortingLayerIndexFromUniqueID(uint32_t(m_SortingLayerID)) : 0);
    }
    const GameObject* gameObject = GetGameObjectPtr();
    // Queued even when disabled or hidden, as UpdateRenderer decides on membership during the
    // drain. An inactive object's renderer is taken off the queue instead.
    SetPendingUpdate(gameObject != nullptr && gameObject->IsActive());
    // Computed after the layer lookup it depends on, and also when the lookup was skipped, since
    // the order may have been loaded anew.
    m_GlobalSortValue = ComputeSortingKey(int16_t(m_SortingLayer), m_SortingOrder);
}

// Visibility callbacks from culling.

void Renderer::RendererBecameVisible()
{
    m_VisibleInScene = true;
    InvokeEvent(kRendererEventBecameVisible);
    MessageArgument none;
    SendMessageAny(kBecameVisible, none);
}

void Renderer::RendererBecameInvisible()
{
    // The flag changes before anyone is told, as in RendererBecameVisible, but the order is
    // mirrored: here the message goes out first and the event last.
    m_VisibleInScene = false;
    MessageArgument none;
    SendMessageAny(kBecameInvisible, none);
    InvokeEvent(kRendererEventBecameInvisible);
}

// Class set-up.

void Renderer::OnTransformChangedMessage(Object* receiver, int, MessageArgument&)
{
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void Renderer::OnLayersChangedMessage(Object* receiver, int, MessageArgument&)
{
    auto* renderer = static_cast<Renderer*>(receiver);
    const HookTable<RendererServices>& services = GetRendererServicesTable();
    // Out of the scene there is no node to write; UpdateSceneNode sets the layer on joining.
    if (renderer->m_SceneHandle != -1 && !services.IsEmpty())
        services.Get().getNode(renderer->m_SceneHandle)->layer = renderer->GetLayer();
}

Transform* Renderer::GetStaticBatchIdentityTransform()
{
    return s_StaticBatchIdentity;
}

void Renderer::RegisterClass()
{
    Object::RegisterClass(kRendererClassID, kComponentClassID, "Renderer", sizeof(Renderer), nullptr, true);
}

void Renderer::InitializeClass()
{
    RegisterMessageCallback(kRendererClassID, kTransformChanged, &Renderer::OnTransformChangedMessage, kMessageParameterInt);
    RegisterMessageCallback(kRendererClassID, kLayersChanged, &Renderer::OnLayersChangedMessage, kMessageParameterNone);
    RegisterRendererAnimationBindings();
}

void Renderer::PostInitializeClass()
{
    // The object exists only to own the shared transform. It is hidden and not saved, and may be
    // null if creation fails, which leaves the identity transform null too.
    GameObject* gameObject = CreateGameObjectWithHideFlags("", false, Object::kHideAndDontSave, "Transform", nullptr);
    s_StaticBatchIdentity = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

void Renderer::CleanupClass()
{
    s_StaticBatchIdentity = nullptr;
    UnregisterRendererAnimationBindings();
}

void Renderer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kRendererClassID, &Renderer::RegisterClass, &Renderer::InitializeClass,
                                   &Renderer::PostInitializeClass, &Renderer::CleanupClass);
}

bool CalculateLocalAABBOfRenderer(GameObject& gameObject, AABB& bounds)
{
    const AABB zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    auto* renderer = static_cast<Renderer*>(gameObject.QueryComponentByType(kRendererClassID));
    if (renderer == nullptr)
    {
        bounds = zero;
        return false;
    }
    if (renderer->IsTransformDirty() || renderer->IsBoundsDirty())
    {
        // The world box is thrown away; the call is made for its side effect of refreshing the
        // local box and the matrix read below.
        AABB world;
        renderer->GetWorldAABB(world);
    }
    const AABB& local = renderer->GetLocalAABB();
    // Empty means that all three extents are zero; a flat box, such as a quad's, still counts.
    if (local.m_Extent.x == 0.0f && local.m_Extent.y == 0.0f && local.m_Extent.z == 0.0f)
    {
        bounds = zero;
        return false;
    }
    // Goes from the renderer's space to world space and on to the game object's. The two matrices
    // cancel out for an ordinary renderer, but a statically batched one is placed by its batch
    // root, so its box really has to be converted.
    Matrix4x4f toLocal = gameObject.GetTransform()->GetWorldToLocalMatrix();
    toLocal *= renderer->GetWorldMatrix();
    TransformAABB(local, toLocal, bounds);
    return true;
}
