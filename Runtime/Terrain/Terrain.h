#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Trees/TreeRenderer.h"

class Camera;
class Mesh;

enum
{
    kTerrainClassID = 218
};

// The renderers of one terrain for one camera. The camera is held by reference so that a
// destroyed camera reads as null.
struct TerrainCameraRenderers
{
    PPtr<Camera> camera;
    std::unique_ptr<TerrainRenderer> terrainRenderer;
    std::unique_ptr<TreeRenderer> treeRenderer;
    std::unique_ptr<DetailRenderer> detailRenderer;
    int lastUsedFrame = 0;
};

// Places a TerrainData in the world at its transform's position (rotation and scale are not used)
// and says how it is drawn. While enabled it is registered with the terrain manager, owns its
// SplatMaterials and keeps one renderer set per camera that drew it in the last 100 frames.
// Main thread.
class Terrain : public Behaviour
{
public:
    enum
    {
        kRenderHeightmap = 1,
        kRenderTrees = 2,
        kRenderDetails = 4
    };
    enum
    {
        kLightmapValueMetaFlags = 0x800001
    };
    static constexpr uint16_t kNoLightmap = 0xFFFF;
    static constexpr int kUnusedFramesKept = 100;

    explicit Terrain(MemLabelId label);
    ~Terrain() override;

    void CleanupBeforeDestroy() override;
    void SetDefaults() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kTerrainClassID; }
    ZOLVA_TRANSFER_SLOTS
    void AddToManager() override;
    void RemoveFromManager() override;

    TerrainData* GetTerrainData() const { return m_TerrainData.Resolve(); }
    PPtr<TerrainData> GetTerrainDataReference() const { return m_TerrainData; }
    void SetTerrainData(PPtr<TerrainData> data);
    void SetMaterialTemplate(PPtr<Material> material);
    PPtr<Material> GetMaterialTemplate() const { return m_MaterialTemplate; }
    int GetMaterialType() const { return m_MaterialType; }
    void SetMaterialType(int type) { m_MaterialType = type; }

    Vector3f GetPosition() const;
    AABB GetTerrainBounds() const;
    // A unit quad in x and z (hide flags 61), made on first use and owned by the terrain.
    Mesh* GetQuadMesh();
    Material* GetBaseMapMaterial() const;
    SplatMaterials* GetSplatMaterials() const { return m_SplatMaterials.get(); }

    // The set of the render manager's current camera, made when needed; null when the camera does
    // not see the terrain's layer or there is no terrain data.
    TerrainCameraRenderers* GetOrCreateCameraRenderers();
    // The same for the current camera, already resolved (null for none).
    TerrainCameraRenderers* GetOrCreateCameraRenderers(Camera* currentCamera);
    TerrainRenderer* GetTerrainRendererForCurrentCamera() const;
    const std::vector<TerrainCameraRenderers>& GetCameraRenderers() const { return m_CameraRenderers; }
    void DestroyCameraRenderers();
    // Drops the sets of cameras that are gone or unused for more than 100 frames.
    void CollectUnusedCameraRenderers();

    // The TerrainData changed (flags as it sends them); applied at the next FlushDirty.
    void OnTerrainChanged(int flags);
    // Returns the terrain data as it resolved, null when it is gone.
    TerrainData* FlushDirty();
    int GetPendingChangeFlags() const { return m_PendingChangeFlags; }

    // Slot 0 static, 1 dynamic (combined with m_DynamicUVST).
    Vector4f GetLightmapScaleOffset(int slot) const;
    void SetLightmapScaleOffset(int slot, const Vector4f& scaleOffset);
    // -1 for none; values above 65535 are logged and stored as none.
    void SetLightmapIndex(int value, int slot);
    int GetLightmapIndex(int slot) const;
    // The stored 16-bit index: 0xFFFF for none.
    uint16_t StoredLightmapIndex(int slot) const;
    // Moves the static index by offset after an additive load; none counts as -1.
    void ShiftLightmapIndex(int offset);

    float GetHeightmapPixelError() const { return m_HeightmapPixelError; }
    int GetHeightmapMaximumLOD() const { return m_HeightmapMaximumLOD; }
    float GetSplatMapDistance() const { return m_SplatMapDistance; }
    bool GetCastShadows() const { return m_CastShadows; }
    bool GetDrawHeightmap() const { return m_DrawHeightmap; }
    int GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    float GetDetailObjectDistance() const { return m_DetailObjectDistance; }
    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }
    float GetTreeDistance() const { return m_TreeDistance; }
    void SetTreeDistance(float distance) { m_TreeDistance = distance; }
    float GetTreeBillboardDistance() const { return m_TreeBillboardDistance; }
    float GetTreeCrossFadeLength() const { return m_TreeCrossFadeLength; }
    bool GetBakeLightProbesForTrees() const { return m_BakeLightProbesForTrees; }
    const Vector4f& GetChunkDynamicUVST() const { return m_ChunkDynamicUVST; }
    bool GetDrawTreesAndFoliage() const { return m_DrawTreesAndFoliage; }
    bool GetCollectDetailPatches() const { return m_CollectDetailPatches; }
    int GetRenderFlags() const { return m_RenderFlags; }
    // Bit 0 the height field, bit 1 trees, bit 2 details; heightmap alone draws the layers at every distance.
    void SetRenderFlags(int flags) { m_RenderFlags = flags; }
    const Vector3f& GetLastCulledPosition() const { return m_LastCulledPosition; }
    void SetLastCulledPosition(const Vector3f& position) { m_LastCulledPosition = position; }
    Terrain* GetNeighbor(TerrainRenderer::Neighbor side) const { return m_Neighbors[side].Resolve(); }

    static const char* GetTypeString() { return "Terrain"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    void ResetFields();
    void DestroyQuadMesh();
    const TerrainShaderNames* GetShaderNames() const;
    InstanceID GetTemplateForMaterialType() const;
    void PushLightmapSettings();

    PPtr<TerrainData> m_TerrainData;
    float m_TreeDistance;
    float m_TreeBillboardDistance;
    float m_TreeCrossFadeLength;
    int32_t m_TreeMaximumFullLODCount;
    float m_DetailObjectDistance;
    float m_DetailObjectDensity;
    float m_HeightmapPixelError;
    float m_SplatMapDistance;
    int32_t m_HeightmapMaximumLOD;
    bool m_CastShadows;
    bool m_DrawHeightmap;
    bool m_DrawTreesAndFoliage;
    int32_t m_ReflectionProbeUsage;
    int32_t m_MaterialType;
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    PPtr<Material> m_MaterialTemplate;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    bool m_BakeLightProbesForTrees;
    Vector4f m_DynamicUVST;
    Vector4f m_ChunkDynamicUVST;

    bool m_Added = false;
    Vector3f m_LastCulledPosition = Vector3f(0.0f, 0.0f, 0.0f);
    std::unique_ptr<SplatMaterials> m_SplatMaterials;
    Mesh* m_QuadMesh = nullptr;
    PPtr<Terrain> m_Neighbors[4];
    int32_t m_RenderFlags = 7;
    // Detail patch meshes a frame does not use are deleted.
    bool m_CollectDetailPatches = true;
    int32_t m_PendingChangeFlags = 0;
    std::vector<TerrainCameraRenderers> m_CameraRenderers;
};

namespace TerrainTransferDetail
{
// Whether the field just transferred was in the data: always, except for a checked read of data
// that lacks it.
template<class TransferFunction>
bool FieldWasRead(const TransferFunction& transfer)
{
    if constexpr (requires { transfer.DidReadLastProperty(); })
        return transfer.DidReadLastProperty();
    else
        return true;
}

// A read value goes through the setter, and only when the data held it; the other passes see the
// field itself (the remap pass may replace it).
template<class TransferFunction, class Reference, class Setter>
void TransferThroughSetter(TransferFunction& transfer, Reference& field, const char* name, Setter&& setter)
{
    if (!transfer.IsReading())
    {
        transfer.Transfer(field, name);
        return;
    }
    Reference value = field;
    transfer.Transfer(value, name);
    if (FieldWasRead(transfer))
        setter(value);
}
} // namespace TerrainTransferDetail

template<class TransferFunction>
void Terrain::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    TerrainTransferDetail::TransferThroughSetter(transfer, m_TerrainData, "m_TerrainData",
                                                 [this](PPtr<TerrainData> value) { SetTerrainData(value); });
    transfer.Transfer(m_TreeDistance, "m_TreeDistance");
    transfer.Transfer(m_TreeBillboardDistance, "m_TreeBillboardDistance");
    transfer.Transfer(m_TreeCrossFadeLength, "m_TreeCrossFadeLength");
    transfer.Transfer(m_TreeMaximumFullLODCount, "m_TreeMaximumFullLODCount");
    transfer.Transfer(m_DetailObjectDistance, "m_DetailObjectDistance");
    transfer.Transfer(m_DetailObjectDensity, "m_DetailObjectDensity");
    transfer.Transfer(m_HeightmapPixelError, "m_HeightmapPixelError");
    transfer.Transfer(m_SplatMapDistance, "m_SplatMapDistance");
    transfer.Transfer(m_HeightmapMaximumLOD, "m_HeightmapMaximumLOD");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_DrawHeightmap, "m_DrawHeightmap");
    transfer.Transfer(m_DrawTreesAndFoliage, "m_DrawTreesAndFoliage");
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_MaterialType, "m_MaterialType");
    transfer.Transfer(m_LegacySpecular, "m_LegacySpecular");
    transfer.Transfer(m_LegacyShininess, "m_LegacyShininess");
    TerrainTransferDetail::TransferThroughSetter(transfer, m_MaterialTemplate, "m_MaterialTemplate",
                                                 [this](PPtr<Material> value) { SetMaterialTemplate(value); });
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kLightmapValueMetaFlags);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", kLightmapValueMetaFlags);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kLightmapValueMetaFlags);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", kLightmapValueMetaFlags);
    transfer.Transfer(m_BakeLightProbesForTrees, "m_BakeLightProbesForTrees");
    transfer.Align();
    transfer.Transfer(m_DynamicUVST, "m_DynamicUVST", kLightmapValueMetaFlags);
    transfer.Transfer(m_ChunkDynamicUVST, "m_ChunkDynamicUVST", kLightmapValueMetaFlags);
    // Data of version 2 or older knew no material type: a template means a custom material.
    if (transfer.IsOldVersion(1) || transfer.IsOldVersion(2))
        m_MaterialType = m_MaterialTemplate.GetInstanceID() != 0 ? 3 : 1;
}
