#pragma once

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

// Draws the mesh its game object's MeshFilter hands it, one sub-mesh per material slot. It
// caches the resolved mesh and stays on that mesh's list of users, so that mesh edits reach it as
// messages and a deleted mesh leaves it drawing nothing. Main thread only.
class MeshRenderer : public Renderer, public IBatchRenderer
{
public:
    explicit MeshRenderer(MemLabelId label);
    ~MeshRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kMeshRendererClassID; }
    ZOLVA_TRANSFER_SLOTS
    void UpdateLocalAABB() override;

    bool CanDynamicBatch() const override { return true; }
    IBatchRenderer* GetBatchRenderer() override { return this; }
    void RenderDynamicBatch(const MeshBatch& batch, const ChannelAssigns& channels) override;
    // Draws the sub-mesh with the cached mesh's streams and the additional mesh's; nothing without
    // a cached mesh.
    bool Render(int subMeshIndex, const ChannelAssigns& channels) override;
    // The cached mesh's instance ID while statically batched, else 0.
    uint32_t GetStaticBatchMeshID() const override;
    uint32_t GetMeshHandle() const override { return m_CachedMesh != nullptr ? m_CachedMesh->GetMeshHandle() : 0; }
    bool GetRendererMeshInfo(RendererMeshInfo& info) const override;

    // Stores the reference and resolves it; a different mesh ends static batching.
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh) { m_AdditionalVertexStreams = mesh; }
    Mesh* GetAdditionalVertexStreamsMesh() const { return m_AdditionalVertexStreams; }
    // Set by a tree component while the renderer's block carries enabled tree wind.
    bool GetTreeWind() const { return m_TreeWind; }
    void SetTreeWind(bool treeWind) { m_TreeWind = treeWind; }

    static const char* GetTypeString() { return "MeshRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Renderer::Transfer(transfer);
        transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
    }

    static void RegisterClass();
    static void InitializeClass();
    static void InstallClassCallbacks();

private:
    void UpdateCachedMesh();
    static void OnMeshChangedMessage(Object* receiver, int messageID, MessageArgument& argument);
    static void OnMeshDeletedMessage(Object* receiver, int messageID, MessageArgument& argument);

    MeshUserNode m_MeshUser;
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
    bool m_TreeWind = false;
};
