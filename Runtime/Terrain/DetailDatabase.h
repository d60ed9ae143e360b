#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Terrain/Trees/TreeDatabase.h"
#include "Runtime/Textures/Texture2D.h"

class Mesh;
class TerrainData;

// The detail objects of one square of the detail grid: per layer slot the detail prototype and
// the density samples.
struct DetailPatch
{
    AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    // Not stored; run-time state of the detail renderer.
    uint8_t dirty = 0;
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;

    static const char* GetTypeString() { return "DetailPatch"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Align();
        transfer.Transfer(numberOfObjects, "numberOfObjects");
        transfer.Align();
    }
};

// One grass or detail-mesh layer. Stored at version 2; a version-1 element says whether it draws
// its prototype mesh by whether the prototype exists.
struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBA healthyColor = ColorRGBA(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBA dryColor = ColorRGBA(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
        if (transfer.IsOldVersion(1))
            usePrototypeMesh = prototype.Resolve() != nullptr ? 1 : 0;
    }
};

// The render modes of a detail prototype.
enum DetailRenderMode
{
    kDetailBillboard = 0,
    kDetailMeshLit = 1,
    kDetailMeshGrass = 2,
    kDetailRenderModeCount = 3
};

// The mesh one instance of a detail prototype adds to a patch mesh; empty when the prototype
// draws nothing. Its texture coordinates lie in the atlas once it is packed.
struct DetailMeshData
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;
};

// The grass and detail-mesh layers of a TerrainData; embedded in and owned by it. Its stored node
// also carries the tree database's fields. At run time it keeps each prototype's mesh data and one
// atlas of their textures, and builds the patch meshes the detail renderers draw.
class DetailDatabase
{
public:
    // A patch mesh holds at most this many vertices.
    enum
    {
        kMaxPatchVertices = 50000,
        kMaxAtlasSize = 2048
    };

    DetailDatabase(TerrainData* owner, TreeDatabase* trees) : m_Owner(owner),
                                                              m_TreeDatabase(trees) {}
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    // Packs the atlas without uploading when every texture it lists is in memory already.
    void AwakeOnLoadingThread();
    // The prototypes' mesh data, and the atlas packed (or the loading thread's pack applied).
    void AwakeAfterLoad();
    void UpdateAtlasIfDirty();
    // Drops every layer slot whose prototype does not exist, with one error per missing index.
    void RemoveInvalidLayers();
    bool IsPatchEmpty(int x, int z) const;
    bool IsPatchDirty(int x, int z) const;
    // The mesh of patch (x, z) for one render mode on a terrain of size (sizeX, sizeZ): the
    // layers' instances scattered by density; null when the patch has none of that mode.
    Mesh* BuildPatchMesh(int x, int z, int mode, float sizeX, float sizeZ, float density);
    void DestroyAtlas();
    Texture2D* GetAtlas() const { return m_Atlas; }
    bool IsAtlasDirty() const { return m_AtlasDirty; }
    const std::vector<DetailMeshData>& GetPrototypeMeshes() const { return m_PrototypeMeshes; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }

    std::vector<DetailPatch>& GetPatches() { return m_Patches; }
    std::vector<DetailPrototype>& GetDetailPrototypes() { return m_DetailPrototypes; }
    std::vector<Vector3f>& GetRandomRotations() { return m_RandomRotations; }
    std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() { return m_PreloadTextureAtlasData; }
    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    void SetPatchGrid(int patchCount, int patchSamples)
    {
        m_PatchCount = patchCount;
        m_PatchSamples = patchSamples;
    }
    const ColorRGBA& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }

    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Patches, "m_Patches");
        transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
        transfer.Transfer(m_PatchCount, "m_PatchCount");
        transfer.Transfer(m_PatchSamples, "m_PatchSamples");
        transfer.Transfer(m_RandomRotations, "m_RandomRotations");
        transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
        transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
        transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
        transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
        m_TreeDatabase->TransferTrees(transfer);
        transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
        if (transfer.IsReading())
            DropInconsistentPatches();
    }

private:
    // Patches that do not match the patch grid are logged and dropped, so that nothing indexes
    // past them.
    void DropInconsistentPatches();
    // Each prototype's mesh data; textures receives one texture per prototype (null for none).
    void RefreshPrototypes(std::vector<Texture2D*>& textures);
    bool PackAtlas(const std::vector<Texture2D*>& textures, bool upload, std::vector<Rectf>& rects);
    void RemapPrototypeUVs(const std::vector<Rectf>& rects);
    const DetailPatch* FindPatch(int x, int z) const;
    // BuildPatchMesh's first step: the slots drawn in the mode and the mesh's exact size.
    void CountPatchMesh(const DetailPatch& patch, int mode, float density, std::vector<size_t>& slots, size_t& vertexCount,
                        size_t& indexCount) const;

    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    TerrainData* m_Owner;
    TreeDatabase* m_TreeDatabase;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    ColorRGBA m_WavingGrassTint = ColorRGBA(0.7f, 0.6f, 0.5f, 0.0f);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;

    std::vector<DetailMeshData> m_PrototypeMeshes;
    // Owned; without an instance ID while a loading-thread pack waits for the main thread.
    Texture2D* m_Atlas = nullptr;
    std::vector<Rectf> m_LoadingThreadRects;
    bool m_AtlasDirty = true;
};
