#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

class Material;
class Mesh;

enum
{
    kBillboardRendererClassID = 227
};

class BillboardRenderer;

// What a batched draw reads of one billboard renderer, and what the renderer hands the batch
// renderer as its batch interface. Records are kept in blocks apart from the renderer objects and
// handed out in order, so the records of renderers made one after another lie side by side: a run
// reads them as one stream instead of a line or two of every renderer object.
struct BillboardDrawRecord final : IBatchRenderer
{
    // A billboard has no mesh of its own to batch.
    bool GetRendererMeshInfo(RendererMeshInfo& info) const override
    {
        info = RendererMeshInfo();
        return false;
    }

    BillboardRenderer* owner = nullptr;
    // The asset's entry mesh, from the batch manager.
    Mesh* entryMesh = nullptr;
    PPtr<BillboardAsset> billboard;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // Radians in [0, 2π).
    float yaw = 0.0f;
    // The tree wind's first oscillator phase, set by a tree component.
    float fourthValue = 0.0f;
};

// Draws one billboard asset at its game object's position, scaled by the object's world scale
// and turned by its yaw. It holds no material of its own: while in the renderer scene it is
// registered with the billboard batch manager and draws with the batch material and the asset's
// entry mesh the manager provides (both borrowed; the registry keeps them current before each
// camera). Runs of billboard renderers handed over by the batch renderer become one dynamic batch;
// their batch instances name the renderers' draw records.
class BillboardRenderer : public Renderer
{
public:
    explicit BillboardRenderer(MemLabelId label);
    ~BillboardRenderer() override;

    int GetClassIDVirtual() const override { return kBillboardRendererClassID; }
    ZOLVA_TRANSFER_SLOTS

    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int index) const override;
    void UpdateRenderer() override;
    void AddToScene() override;
    void RemoveFromScene() override;
    bool Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool CanDynamicBatch() const override { return m_BatchMaterial != nullptr; }
    // The renderer's draw record, for the whole of its life.
    IBatchRenderer* GetBatchRenderer() override { return m_DrawRecord; }
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels) override;

    PPtr<BillboardAsset> GetBillboard() const { return m_DrawRecord->billboard; }
    // Takes effect at the next registration: the asset is not changed while registered.
    void SetBillboard(PPtr<BillboardAsset> billboard) { m_DrawRecord->billboard = billboard; }
    bool IsRegistered() const { return m_Registered; }
    Material* GetBatchMaterial() const { return m_BatchMaterial; }
    Mesh* GetEntryMesh() const { return m_DrawRecord->entryMesh; }
    // The registry's refresh.
    void SetBatchMaterialAndMesh(Material* material, Mesh* mesh)
    {
        m_BatchMaterial = material;
        m_DrawRecord->entryMesh = mesh;
    }
    float GetScaleX() const { return m_DrawRecord->scaleX; }
    float GetScaleY() const { return m_DrawRecord->scaleY; }
    // Radians in [0, 2π).
    float GetYaw() const { return m_DrawRecord->yaw; }
    // The draw record's fourth instance value.
    float GetWindValue() const { return m_DrawRecord->fourthValue; }
    void SetWindValue(float value) { m_DrawRecord->fourthValue = value; }

    static const char* GetTypeString() { return "BillboardRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Renderer::Transfer(transfer);
        transfer.Transfer(m_DrawRecord->billboard, "m_Billboard");
    }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    void RegisterWithBatchManager();
    void UnregisterFromBatchManager();
    // "_InstanceData" and the entry mesh, under the world matrix the device holds.
    void DrawSingle(const ChannelAssigns& channels) const;
    // A batched run being collected by RenderDynamicBatch.
    struct Run;
    // Adds the instances from the run's next one on that share its entry mesh and asset, in
    // place, until the run ends or another mesh or asset comes.
    static void AddStretch(Run& run);

    // Never null; owned by the renderer.
    BillboardDrawRecord* m_DrawRecord;
    Material* m_BatchMaterial = nullptr;
    // The asset ID given to the batch manager at registration, given back at unregistration.
    int32_t m_RegisteredAssetID = 0;
    bool m_Registered = false;
};

// Keeps, per asset in use, its registered billboard renderers and hands them the asset's batch
// material and entry mesh once per camera, after the batch manager's refresh, so no renderer
// draws with a material of a deleted batch. Process-wide; main thread only.
class BillboardRendererRegistry
{
public:
    // Appends the renderer to the asset's list and gives it what the list was last given (nothing
    // before the first camera of a new list).
    void Add(BillboardRenderer& renderer, int32_t assetID);
    void Remove(BillboardRenderer& renderer, int32_t assetID);
    // Drops empty lists, then pushes every asset's current batch material and entry mesh to its
    // renderers where they changed.
    void OnBeforeCameraRender();
    size_t GetRecordCount() const { return m_Records.size(); }

private:
    struct Record
    {
        std::vector<BillboardRenderer*> renderers;
        // False until the first push.
        bool pushed = false;
        Material* material = nullptr;
        Mesh* mesh = nullptr;
    };
    std::map<int32_t, Record> m_Records;
};

// Null outside the runtime's lifetime.
BillboardRendererRegistry* GetBillboardRendererRegistryPtr();
