#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

class Material;
class Mesh;

enum { kBillboardRendererClassID = 227 };

// Draws one billboard asset at its game object's position, scaled by the object's world scale
// and turned by its yaw. It holds no material of its own: while in the renderer scene it is
// registered with the billboard batch manager and draws with the batch material and the asset's
// entry mesh the manager provides (both borrowed; the registry keeps them current before each
// camera). Runs of billboard renderers handed over by the batch renderer become one dynamic batch.
class BillboardRenderer : public Renderer, public IBatchRenderer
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
    IBatchRenderer* GetBatchRenderer() override { return this; }
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels) override;
    bool GetRendererMeshInfo(RendererMeshInfo& info) const override;

    PPtr<BillboardAsset> GetBillboard() const { return m_Billboard; }
    // Takes effect at the next registration: the asset is not changed while registered.
    void SetBillboard(PPtr<BillboardAsset> billboard) { m_Billboard = billboard; }
    bool IsRegistered() const { return m_Registered; }
    Material* GetBatchMaterial() const { return m_BatchMaterial; }
    Mesh* GetEntryMesh() const { return m_EntryMesh; }
    // The registry's refresh.
    void SetBatchMaterialAndMesh(Material* material, Mesh* mesh)
    {
        m_BatchMaterial = material;
        m_EntryMesh = mesh;
    }
    float GetScaleX() const { return m_ScaleX; }
    float GetScaleY() const { return m_ScaleY; }
    // Radians in [0, 2π).
    float GetYaw() const { return m_Yaw; }

    static const char* GetTypeString() { return "BillboardRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Renderer::Transfer(transfer);
        transfer.Transfer(m_Billboard, "m_Billboard");
    }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    void RegisterWithBatchManager();
    void UnregisterFromBatchManager();
    // "_InstanceData" and the entry mesh, under the world matrix the device holds.
    void DrawSingle(const ChannelAssigns& channels) const;
    // The renderer records lie apart in memory and each is read once per draw: a run fetches
    // the fields it reads (two lines at most) a few instances ahead.
    void PrefetchDrawFields() const
    {
        __builtin_prefetch(&m_Billboard);
        __builtin_prefetch(&m_EntryMesh);
    }
    // A batched run being collected by RenderDynamicBatch.
    struct Run;
    // Adds the instances from the run's next one on that share its entry mesh and asset, in
    // place, until the run ends or another mesh or asset comes.
    static void AddStretch(Run& run);

    // What a batched draw reads of every renderer, side by side so that it spans few cache lines.
    PPtr<BillboardAsset> m_Billboard;
    float m_ScaleX = 1.0f;
    float m_ScaleY = 1.0f;
    float m_Yaw = 0.0f;
    float m_FourthValue = 0.0f;
    Mesh* m_EntryMesh = nullptr;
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
