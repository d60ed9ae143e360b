/*
 * Builds a small realtime GI scene mapping by hand and looks up its renderers, systems, atlases
 * and terrain chunks. The records refer to one another by position in their lists: a renderer
 * names a system, and a system names its first renderer and its atlas. Adding them in another
 * order would therefore change what they mean. The renderer index is built after the lists are
 * filled and again after a test edits them. The last two tests cover the scale and offset of
 * statically batched renderers and the default GI settings.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Tests/Lights/LightmapTestSupport.h"

namespace
{
SerializedHash128 SystemHash(uint8_t value)
{
    SerializedHash128 hash;
    // The value alone tells test hashes apart. The fixed byte keeps them from being zero even for
    // value 0, so they cannot be mistaken for the zero hash that stands for "not found".
    hash.bytes[0] = value;
    hash.bytes[8] = 0xAB;
    return hash;
}

bool IsZero(const SerializedHash128& hash)
{
    return std::all_of(hash.bytes, hash.bytes + 16, [](uint8_t b) { return b == 0; });
}

bool Same(const SerializedHash128& a, const SerializedHash128& b)
{
    return std::memcmp(a.bytes, b.bytes, 16) == 0;
}

// Renderers 100 and 101 with a system each, renderer 100 listed again last; a terrain (renderer
// 200) of 4 × 2 chunk systems after them, the terrain's renderer the first of its first system.
class MappingFixture
{
public:
    // The lists end up as renderers 100, 101, 200, 100 and systems with hashes 10, 11 and 20 to
    // 27. System 0 belongs to renderer 100, system 1 to renderer 101, and systems 2 to 9 are the
    // terrain's chunks.
    MappingFixture()
    {
        AddRenderer(100, 0, 1);
        AddRenderer(101, 1, 2);
        AddSystem(0, 1, 0, 10);
        AddSystem(1, 1, 0, 11);
        AddRenderer(200, 2, 3);
        AddSystem(2, 1, 0, 20);
        // Chunks after the first have no renderers of their own, which leaves the terrain's
        // renderer reachable through system 2 alone.
        for (int chunk = 1; chunk < 8; ++chunk)
            AddSystem(2, 0, 0, uint8_t(20 + chunk));
        // The duplicate differs in both system and instance hash (4 instead of 1), so a lookup
        // that landed on it would give itself away.
        AddRenderer(100, 1, 4);
        RealtimeGISystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        mapping.GetSystemAtlases().push_back(atlas);
        RealtimeGITerrainChunksInformation terrain;
        terrain.firstSystemId = 2;
        terrain.numChunksInX = 4;
        terrain.numChunksInY = 2;
        mapping.GetTerrainChunks().push_back(terrain);
        // Built last, when the renderer list is complete.
        mapping.BuildRendererIndex();
    }

    void AddRenderer(InstanceID id, int system, uint8_t instance)
    {
        RealtimeGIRendererInformation entry;
        entry.renderer = PPtr<Object>(id);
        entry.systemId = system;
        entry.instanceHash.bytes[0] = instance;
        mapping.GetRenderers().push_back(entry);
    }

    void AddSystem(uint32_t firstRenderer, uint32_t count, int atlas, uint8_t hash)
    {
        RealtimeGISystemInformation system;
        system.rendererIndex = firstRenderer;
        system.rendererSize = count;
        system.atlasIndex = atlas;
        system.inputSystemHash = SystemHash(hash);
        // Offset by 100 so that input and radiosity hashes do not overlap: they run from 10 to 27
        // and from 110 to 127, which still fits the byte.
        system.radiositySystemHash = SystemHash(uint8_t(hash + 100));
        mapping.GetSystems().push_back(system);
    }

    RealtimeGISceneMapping mapping;
};
} // namespace

TEST(RealtimeGISceneMapping, RenderersFoundByIndexWithDuplicatesAtTheLowest)
{
    MappingFixture f;
    EXPECT_EQ(&f.mapping.GetRenderers()[0], f.mapping.FindRendererInformation(100));
    EXPECT_EQ(&f.mapping.GetRenderers()[1], f.mapping.FindRendererInformation(101));
    // Follows renderer 101 to system 1, whose hash value is 11.
    EXPECT_TRUE(Same(SystemHash(11), f.mapping.GetInputSystemHashForRenderer(101)));
    EXPECT_EQ(1, f.mapping.GetInstanceHash(100).bytes[0]);

    // An unknown renderer gives null for the record and zero for both hashes.
    EXPECT_EQ(nullptr, f.mapping.FindRendererInformation(555));
    EXPECT_TRUE(IsZero(f.mapping.GetInputSystemHashForRenderer(555)));
    EXPECT_TRUE(IsZero(f.mapping.GetInstanceHash(555)));
}

TEST(RealtimeGISceneMapping, SystemsAtlasesAndRadiosityHashes)
{
    MappingFixture f;
    EXPECT_EQ(2, f.mapping.FindSystemIndex(SystemHash(20)));
    EXPECT_EQ(-1, f.mapping.FindSystemIndex(SystemHash(99)));
    EXPECT_EQ(&f.mapping.GetSystems()[1], f.mapping.FindSystemInformation(SystemHash(11)));
    EXPECT_TRUE(f.mapping.HasRadiositySystem(SystemHash(110)));
    // 10 is the input hash of system 0, so finding it here would mean that the wrong hash is
    // searched.
    EXPECT_FALSE(f.mapping.HasRadiositySystem(SystemHash(10)));
    EXPECT_EQ(&f.mapping.GetSystemAtlases()[0], f.mapping.GetSystemAtlasForHash(SystemHash(10)));
    EXPECT_EQ(nullptr, f.mapping.GetSystemAtlas(nullptr));
    dynamic_array<SerializedHash128> hashes;
    f.mapping.GetRadiositySystemHashes(hashes);
    // Two systems for the plain renderers and 4 × 2 for the terrain, in list order; entry 3 is the
    // second chunk, 21 + 100 = 121.
    ASSERT_EQ(10u, hashes.size());
    EXPECT_TRUE(Same(SystemHash(121), hashes[3]));
    EXPECT_EQ(&f.mapping.GetRenderers()[2], f.mapping.GetRenderersOfSystem(2));
    EXPECT_EQ(1, f.mapping.GetRendererCountOfSystem(0));
}

TEST(RealtimeGISceneMapping, TerrainChunks)
{
    MappingFixture f;
    int system = -1, nx = 0, ny = 0;
    ASSERT_TRUE(f.mapping.FindTerrainSystem(system, 200, &nx, &ny));
    EXPECT_EQ(2, system);
    EXPECT_EQ(4, nx);
    EXPECT_EQ(2, ny);
    // The two size arguments may be left out, and a renderer that is no terrain is reported as
    // false.
    EXPECT_FALSE(f.mapping.FindTerrainSystem(system, 100));
    // A terrain's instance hash is its first chunk's first renderer's.
    EXPECT_EQ(3, f.mapping.GetInstanceHash(200).bytes[0]);

    Vector4f uvst(9, 9, 9, 9);
    // Hash 25 is chunk 5. With 4 chunks in x that is column 1 of row 1, so the scale is (1/4, 1/2)
    // and the offset (1 × 1/4, 1 × 1/2).
    ASSERT_TRUE(f.mapping.GetTerrainChunkUVST(uvst, 200, SystemHash(25)));
    EXPECT_EQ(Vector4f(0.25f, 0.5f, 0.25f, 0.5f), uvst);
    uvst = Vector4f(9, 9, 9, 9);
    EXPECT_FALSE(f.mapping.GetTerrainChunkUVST(uvst, 200, SystemHash(10)));
    EXPECT_EQ(Vector4f(9, 9, 9, 9), uvst) << "left untouched";
    EXPECT_TRUE(f.mapping.GetTerrainChunkCount(nx, ny, SystemHash(20)));
    EXPECT_FALSE(f.mapping.GetTerrainChunkCount(nx, ny, SystemHash(21))) << "only the first chunk's system is compared";
}

TEST(RealtimeGISceneMapping, OutOfRangeIndicesCountAsAbsent)
{
    MappingFixture f;
    // Ten systems, so this is the first index past the end.
    const int systems = int(f.mapping.GetSystems().size());
    EXPECT_EQ(nullptr, f.mapping.GetRenderersOfSystem(systems));
    EXPECT_EQ(nullptr, f.mapping.GetRenderersOfSystem(-1));
    EXPECT_EQ(0, f.mapping.GetRendererCountOfSystem(systems));

    f.AddRenderer(300, 77, 9); // its system is past the list
    f.mapping.GetSystems()[1].atlasIndex = 5; // past the atlases
    f.mapping.GetSystems()[0].rendererIndex = 999;
    RealtimeGITerrainChunksInformation broken;
    broken.firstSystemId = 40;
    broken.numChunksInX = broken.numChunksInY = 1;
    // Placed in front, so the search meets an entry whose first system does not exist before it
    // reaches the real terrain.
    f.mapping.GetTerrainChunks().insert(f.mapping.GetTerrainChunks().begin(), broken);
    // The insertion moved the real terrain to entry 1. Its 8 × 2 chunks from system 2 would now
    // reach system 17, while the list ends at 9.
    f.mapping.GetTerrainChunks()[1].numChunksInX = 8; // runs past the systems
    f.mapping.BuildRendererIndex();

    EXPECT_TRUE(IsZero(f.mapping.GetInputSystemHashForRenderer(300)));
    EXPECT_EQ(nullptr, f.mapping.GetSystemAtlasForHash(SystemHash(11)));
    EXPECT_EQ(nullptr, f.mapping.GetRenderersOfSystem(0));
    int system = -1;
    // Still found, because the terrain's first system is valid even though its chunk count is too
    // large.
    EXPECT_TRUE(f.mapping.FindTerrainSystem(system, 200));
    Vector4f uvst;
    // No system has hash 99, so the search cannot stop early at a match and has to cope with the
    // end of the list.
    EXPECT_FALSE(f.mapping.GetTerrainChunkUVST(uvst, 200, SystemHash(99)));
    EXPECT_FALSE(f.mapping.GetTerrainChunkCount(system, system, SystemHash(99)));
}

TEST(RealtimeGISceneMapping, StaticallyBatchedRenderersUndoTheirScaleOffset)
{
    RealtimeGIRendererInformation entry;
    entry.dynamicLightmapSTInSystem = Vector4f(0.2f, 0.2f, 0.1f, 0.1f);
    // Without a renderer the entry's own value is returned unchanged.
    EXPECT_EQ(entry.dynamicLightmapSTInSystem, GetDynamicLightmapSTForRenderer(nullptr, entry));

    LightmapTestRenderer renderer(kMemBaseObject);
    renderer.SetLightmapST(1, Vector4f(0.5f, 0.5f, 0.25f, 0.0f));
    EXPECT_EQ(entry.dynamicLightmapSTInSystem, GetDynamicLightmapSTForRenderer(&renderer, entry)) << "not batched";
    renderer.staticBatchMeshID = 3;
    // x and y are scales, z and w offsets. The scale is divided by the renderer's own, 0.2 / 0.5 =
    // 0.4, and the offset loses the renderer's offset at the new scale: 0.1 - 0.25 × 0.4 = 0 for z
    // and 0.1 - 0 × 0.4 = 0.1 for w.
    const Vector4f st = GetDynamicLightmapSTForRenderer(&renderer, entry);
    EXPECT_FLOAT_EQ(0.4f, st.x);
    EXPECT_FLOAT_EQ(0.4f, st.y);
    EXPECT_NEAR(0.0f, st.z, 1e-7f);
    EXPECT_FLOAT_EQ(0.1f, st.w);
}

TEST(RealtimeGISceneMapping, GISettingsDefaults)
{
    const GISettings settings;
    EXPECT_TRUE(settings.m_EnableRealtimeLightmaps);
    EXPECT_TRUE(settings.m_EnableBakedLightmaps);
    EXPECT_EQ(0u, settings.m_EnvironmentLightingMode);
    for (float scale : {settings.m_BounceScale, settings.m_IndirectOutputScale, settings.m_AlbedoBoost,
                        settings.m_TemporalCoherenceThreshold})
        EXPECT_EQ(1.0f, scale);
    // Without lightmap settings the getter answers the defaults.
    EXPECT_TRUE(GetGISettings().m_EnableRealtimeLightmaps);
}
