#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class GameObject;
class LODGroup;
class Material;
class ShaderPropertyBlock;
class Transform;
struct MessageArgument;
struct SceneNode;

// The abstract component every drawable component derives from: a Component with the rendering
// interface as its second base. It owns its material list, the slot-to-sub-mesh mapping static
// batching installs, an optional property block, and its scene handle. A renderer joins the
// renderer scene only through the update queue (drained once per frame) and leaves it at once,
// so culling never sees a disabled renderer. Main thread only.
class Renderer : public Component, public BaseRenderer
{
public:
    Renderer(RendererKind kind, MemLabelId label);
    ~Renderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kRendererClassID; }
    ZOLVA_TRANSFER_SLOTS
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int mode) override;

    // BaseRenderer.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    void UpdateTransformInfo() override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    // Unchecked: callers keep the index below the count.
    PPtr<Material> GetMaterial(int index) const override { return m_Materials[index]; }
    int GetSubsetIndex(int materialIndex) const override;

    // Recomputes the local bounds; nothing in a renderer without geometry of its own.
    virtual void UpdateLocalAABB() {}
    // Stores s at material slot i of the static-batch mapping, creating the identity mapping
    // first; an index outside it is ignored.
    virtual void SetSubsetIndex(int index, int subMesh);
    virtual void UpdateRenderer();
    virtual void AddToScene();
    virtual void RemoveFromScene();

    // The subclass's switch of whether it has anything to draw; re-evaluates scene membership.
    void SetVisible(bool visible);
    bool GetVisible() const { return m_Visible; }
    bool GetEnabled() const { return m_Enabled; }
    void SetPendingUpdate(bool pending);
    bool IsPendingUpdate() const { return m_Queued; }
    // Updates the renderers queued so far, newest first; renderers queued meanwhile (the updated
    // ones included) wait for the next drain.
    static void ProcessPendingUpdates();

    void SetTransformInfoDirty();
    void TransformChanged();
    // The transform whose matrix places the renderer: the static-batch root (or the shared
    // identity transform) while statically batched, else the game object's.
    Transform* GetTransformForBounds() const;
    int GetSceneHandle() const { return m_SceneHandle; }
    // Called by the renderer scene when it moves or drops the node.
    void SetSceneHandle(int handle) override { m_SceneHandle = handle; }

    void SetMaterialCount(int count);
    // No bounds check: callers keep the index below the count.
    void SetMaterial(PPtr<Material> material, int index);
    // The renderer's own copy of slot i's material (made on first request); the slot then holds it.
    Material* GetInstantiatedMaterial(int index, bool allowedOutsidePlayMode);
    // Slot 0's material, none without slots; setting makes slot 0 exist.
    PPtr<Material> GetSharedMaterial() const;
    void SetSharedMaterial(PPtr<Material> material);
    void ClearSubsetIndices();
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // The LOD group that claimed the renderer, borrowed; null outside any group.
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    ShaderPropertyBlock& GetOrCreatePropertyBlock();
    void SetPropertyBlock(const ShaderPropertyBlock& source);
    void ClearPropertyBlock();

    int GetSortingLayerID() const { return m_SortingLayerID; }
    int GetSortingOrder() const { return m_SortingOrder; }
    // The sorting layer's position relative to "Default", as the tag manager reported it.
    int GetSortingLayerValue() const { return int16_t(m_SortingLayer); }
    // The sort key of a layer value and order, each biased by 32768 so that one unsigned
    // comparison orders by layer, then by order.
    static uint32_t ComputeSortingKey(int layerValue, int order);

    // The identity transform statically batched renderers without a root are placed by.
    static Transform* GetStaticBatchIdentityTransform();

    static const char* GetTypeString() { return "Renderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();
    static void InstallClassCallbacks();

private:
    bool ShouldBeInScene() const;
    // While statically batched, the mapping keeps one entry per material slot.
    void FitSubsetIndicesToMaterials();
    void UpdateSceneNode();
    void UpdateSceneLODInfo(SceneNode& node) const;
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument);
    static void OnLayersChangedMessage(Object* receiver, int messageID, MessageArgument& argument);

    // The lightmap scale/offsets the rendering interface reads, static then dynamic.
    Vector4f m_LightmapSTStorage[2] = {Vector4f(1.0f, 1.0f, 0.0f, 0.0f), Vector4f(1.0f, 1.0f, 0.0f, 0.0f)};
    int32_t m_SceneHandle = -1;
    dynamic_array<PPtr<Material>> m_Materials;
    dynamic_array<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup = nullptr;
    Renderer* m_QueuePrevious = nullptr;
    Renderer* m_QueueNext = nullptr;
    bool m_Queued = false;
    bool m_Enabled = true;
    bool m_Visible = true;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    uint16_t m_SortingLayer = 0;
};

// The game object's first renderer's bounds in the game object's local space; false (and the
// zero box) without a renderer or with empty renderer bounds.
bool CalculateLocalAABBOfRenderer(GameObject& gameObject, AABB& bounds);

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    enum : uint32_t
    {
        kHidden = 1,
        kLightmapMetaFlags = 0x800001
    };
    Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHidden);
    transfer.Align();
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Align();
    transfer.Transfer(m_LightmapIndex[0], "m_LightmapIndex", kLightmapMetaFlags);
    transfer.Transfer(m_LightmapIndex[1], "m_LightmapIndexDynamic", kLightmapMetaFlags);
    transfer.Transfer(m_LightmapST[0], "m_LightmapTilingOffset", kLightmapMetaFlags);
    transfer.Transfer(m_LightmapST[1], "m_LightmapTilingOffsetDynamic", kLightmapMetaFlags);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHidden);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHidden);
    // Stored as a flag: only "interpolate the baked probes" survives a transfer.
    bool useLightProbes = m_LightProbeUsage == 1;
    transfer.Transfer(useLightProbes, "m_UseLightProbes");
    transfer.Align();
    m_LightProbeUsage = useLightProbes ? 1 : 0;
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHidden);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHidden);
    transfer.Align();
}
