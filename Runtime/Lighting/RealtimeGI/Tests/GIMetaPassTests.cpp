/*
 * Runs the GI meta pass against a device that rasterizes nothing, so the tests can check which
 * draws, globals, clears and read-backs the pass asks for. The fixture makes that recording device
 * current, builds small meshes and materials, and tears them down by instance ID. Rendering entry
 * points go through the whole frame and fill an output buffer, while direct calls to the instance
 * drawing function check material selection and shader globals alone. The last two tests need no
 * device and feed hand-written texels to the image step that dilates and downsamples. Shader
 * globals outlive a pass, which is why the tests can read them after the call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/RenderSurface.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GIMetaPass.h"
#include "Runtime/Lighting/RealtimeGI/Tests/FakeTerrain.h"
#include "Runtime/Lighting/RealtimeGI/Tests/GIMetaPassTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Buffers in host memory, programs that bind nothing, and a record of what the meta pass asks:
// frames, clears, wireframe switches, draws with the lightmap vectors and globals they saw, and
// read-backs that fill the image with one ARGB texel (or fail).
class MetaPassDevice final : public MemoryGfxDevice
{
public:
    // Filled in at the moment of the draw: the pass changes these values from object to object and
    // puts some of them back, so reading them after the call would miss them.
    struct MetaDraw
    {
        bool wireframe;
        Vector4f lightmapST, dynamicLightmapST;
        // The watched material's "_MainTex" scale and offset at the draw.
        Vector4f mainTexture;
    };

    MetaPassDevice() { m_Renderer = kGfxRendererOpenGLES3x; }

    // The shader text is ignored and nothing is compiled. The program is allocated here and freed
    // by DestroyGpuProgram.
    GpuProgram* CreateGpuProgram(const std::string&, CreateGpuProgramOutput&) override { return new FakeGpuProgram(true); }
    void DestroyGpuProgram(GpuProgram* program) override { delete program; }
    void DestroySubProgram(void (*destroy)(void*), void* subProgram) override { destroy(subProgram); }

    void BeginFrame() override { calls.push_back("BeginFrame"); }
    void EndFrame() override { calls.push_back("EndFrame"); }
    // Only the alpha of the clear colour is kept. Floats print with six decimals, so flags 7,
    // alpha 0, depth 1 and stencil 0 become "Clear 7 0.000000 1.000000 0".
    void Clear(int flags, const float* color, float depth, uint32_t stencil) override
    {
        calls.push_back("Clear " + std::to_string(flags) + " " + std::to_string(color[3]) + " " + std::to_string(depth) + " " +
                        std::to_string(stencil));
    }
    // Switches do not go into calls; the state shows up in each recorded draw and through
    // GetWireframe.
    void SetWireframe(bool on) override { m_Wireframe = on; }
    bool GetWireframe() const override { return m_Wireframe; }
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override
    {
        MemoryGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
        Vector4f mainTexture(0, 0, 0, 0);
        // The watched material must own a "_MainTex" entry, because at() throws when the key is
        // absent. With nothing watched, the recorded placement is all zeros.
        if (watched != nullptr)
        {
            const ZolvaTexEnv& env = watched->GetSavedProperties().m_TexEnvs.at(FastPropertyName("_MainTex"));
            mainTexture = Vector4f(env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y);
        }
        metaDraws.push_back({m_Wireframe, Builtin("zolva_LightmapST"), Builtin("zolva_DynamicLightmapST"), mainTexture});
    }
    // The call is recorded before the outcome is decided, so a failed read-back still appears in
    // calls, but it leaves the image bytes alone. On success each pixel takes 4 bytes and rows are
    // stepped by rowBytes, which may exceed width * 4.
    bool ReadbackImage(const ReadbackImageDesc& image, int, int, int width, int height, int, int) override
    {
        calls.push_back("Readback");
        if (!readbackSucceeds)
            return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                memcpy(image.data + y * image.rowBytes + x * 4, readbackTexel, 4);
        return true;
    }

    Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, index));
        return GetBuiltinParamValues().GetVector(index);
    }

    std::vector<std::string> calls;
    std::vector<MetaDraw> metaDraws;
    // Borrowed from the test, which points it at the material whose texture placement it wants to
    // see.
    const Material* watched = nullptr;
    bool readbackSucceeds = true;
    // Four different bytes in the order A, R, G, B, so a swapped channel cannot go unnoticed: 255,
    // 10, 20, 30 must reach the output as 10, 20, 30, 255.
    uint8_t readbackTexel[4] = {255, 10, 20, 30};

private:
    bool m_Wireframe = false;
};

// The plain pass comes first and the Meta pass, if asked for, second, so finding the Meta pass
// takes a look at the tags and not just at pass 0.
std::string MetaShaderText(const char* name, bool withMeta)
{
    std::string passes = ProgramPass();
    if (withMeta)
        passes += ProgramPass("Tags { \"LightMode\" = \"Meta\" }");
    return ShaderText(name, {passes});
}

// A global that was never set reads as -1, a value no test here expects, so a missing global fails
// the comparison instead of passing as 0.
float GlobalFloat(const char* name)
{
    const auto& floats = GetShaderGlobalState().sheet.GetFloats();
    const auto it = floats.find(FastPropertyName(name));
    return it != floats.end() ? it->second : -1.0f;
}

Vector4f GlobalVector(const char* name)
{
    const auto& vectors = GetShaderGlobalState().sheet.GetVectors();
    const auto it = vectors.find(FastPropertyName(name));
    return it != vectors.end() ? it->second : Vector4f(-1, -1, -1, -1);
}

// Two devices are in play: scopedDevice from the base class, current during the base's own set-up
// and tear-down, and the recording device, current while the test body runs. Objects are tracked
// by instance ID, and their order in m_Owned is the order of destruction.
class GIMetaPassTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        // The default material's shader is looked up among the built-in resources on disk.
        CreateFileSystem();
        // The caps are global state shared with other tests. They are copied before the first
        // change so that TearDown can put them back whole, including changes made inside a test
        // body.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderBufferSize = 4096;
        caps.npotRenderTextureSupport = 1;
        for (int format = 0; format < kRenderTextureFormatCount; ++format)
            caps.supportsRenderTextureFormat[format] = true;
        ShaderAssetTest::SetUp();
        // Has to follow the base set-up, and come before the shaders are loaded, so that their
        // programs are created on the recording device.
        SetGfxDevice(&device);
        ASSERT_NE(nullptr, LoadErrorShader());
        m_Shader = MakeShader(MetaShaderText("GIMetaTest/Meta", true));
    }
    // Undoes SetUp in reverse. Objects, pending renderer updates and temporary render textures go
    // while the recording device is still current; only then is the base's device put back for the
    // base tear-down. An ID whose object is already gone resolves to null and is skipped.
    void TearDown() override
    {
        for (InstanceID id : m_Owned)
            if (Object* object = Object::IDToPointer(id, 0))
                DestroyObjectImmediately(object, false);
        Renderer::ProcessPendingUpdates();
        GetTempRenderTextureManager()->ReleaseAll();
        SetGfxDevice(&scopedDevice.device);
        ShaderAssetTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        DestroyFileSystem();
    }

    // The default flags of 0 give a material without emission, which is drawn for albedo only.
    Material& MakeMaterial(Shader* shader, uint32_t lightmapFlags = 0)
    {
        auto* material = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Owned.push_back(material->GetInstanceID());
        material->SetShader(shader);
        material->SetLightmapFlags(lightmapFlags);
        return *material;
    }

    // A one-triangle renderer with the materials, one slot each.
    MeshRenderer& MakeRenderer(const std::vector<Material*>& materials)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Owned.push_back(mesh->GetInstanceID());
        // Channel mask 1 gives the mesh positions and nothing else. No lightmap UVs are needed,
        // because the recording device looks at the shader vectors and never at where a vertex
        // lands.
        mesh->ResizeVertices(3, 1);
        StridedChannel<Vector3f> out = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        const Vector3f corners[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        for (uint32_t v = 0; v < 3; ++v)
            memcpy(&out.At(v), &corners[v], sizeof(Vector3f));
        const uint16_t indices[] = {0, 1, 2};
        mesh->SetIndices16(indices, 3, 0, kPrimitiveTriangles);
        return MakeMetaPassRenderer(*mesh, materials, m_Owned);
    }

    // The x and y scales differ on purpose, so exchanged components would show. The offset tells
    // one object's draws from another's.
    GIMetaPassInstance Instance(const Renderer& renderer, float offset)
    {
        GIMetaPassInstance instance;
        instance.instanceID = renderer.GetInstanceID();
        const float scaleOffset[4] = {0.5f, 0.25f, offset, 0.0f};
        memcpy(instance.atlasScaleOffset, scaleOffset, sizeof(scaleOffset));
        return instance;
    }

    // A member rather than a local of SetUp, so it is still alive when TearDown destroys the
    // objects that were made on it.
    MetaPassDevice device;
    GraphicsCaps m_SavedCaps;
    Shader* m_Shader = nullptr;
    std::vector<InstanceID> m_Owned;
};
} // namespace

// Passes count from 0, so the Meta pass behind one plain pass has index 1. A shader without one
// gives -1, which callers test with >= 0.
TEST_F(GIMetaPassTest, FindsTheLastMetaPass)
{
    EXPECT_EQ(1, GetMetaPassIndex(MakeMaterial(m_Shader)));
    EXPECT_EQ(-1, GetMetaPassIndex(MakeMaterial(MakeShader(MetaShaderText("GIMetaTest/NoMeta", false)))));
}

TEST_F(GIMetaPassTest, DrawsEveryObjectTwicePerKindWithItsScaleOffsetAndTheControlValues)
{
    Material& material = MakeMaterial(m_Shader);
    MeshRenderer& first = MakeRenderer({&material});
    MeshRenderer& second = MakeRenderer({&material});
    const GIMetaPassInstance instances[] = {Instance(first, 0.125f), Instance(second, 0.5f)};
    // An 8 × 8 atlas halved once leaves 4 × 4 texels of 4 bytes. The 0xEE filling makes texels
    // that were not written stand out.
    std::vector<uint8_t> output(4 * 4 * 4, 0xEE);
    ASSERT_TRUE(RenderGIAlbedo(8, 8, instances, 2, output.data(), 1, 1, kGIMetaAlbedo, true, nullptr));

    // Two objects times two walks: the pass draws all objects filled, then all of them again in
    // wireframe. The expected offsets therefore run 0.125, 0.5, 0.125, 0.5 and not in pairs.
    ASSERT_EQ(4u, device.metaDraws.size());
    const bool wireframes[] = {false, false, true, true};
    const float offsets[] = {0.125f, 0.5f, 0.125f, 0.5f};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(wireframes[i], device.metaDraws[i].wireframe) << i;
        EXPECT_EQ(Vector4f(0.5f, 0.25f, offsets[i], 0.0f), device.metaDraws[i].lightmapST) << i;
        // Both lightmap vectors carry the atlas placement, so it applies whichever UV set the
        // vertex control selects.
        EXPECT_EQ(device.metaDraws[i].lightmapST, device.metaDraws[i].dynamicLightmapST) << i;
    }
    EXPECT_FALSE(device.GetWireframe());
    // Both walks share one clear and one read-back within a single frame. The clear's alpha of 0
    // matters later: it marks a texel as uncovered when the image is dilated.
    EXPECT_EQ((std::vector<std::string>{"BeginFrame", "Clear 7 0.000000 1.000000 0", "Readback", "EndFrame"}), device.calls);
    // In the vertex control x selects the static UVs and y the realtime ones; in the fragment
    // control x asks for albedo and y for emission. Without the static flag the realtime UVs are
    // used.
    EXPECT_EQ(Vector4f(0, 1, 0, 0), GlobalVector("zolva_MetaVertexControl"));
    EXPECT_EQ(Vector4f(1, 0, 0, 0), GlobalVector("zolva_MetaFragmentControl"));
    EXPECT_FLOAT_EQ(1.0f, GlobalFloat("zolva_OneOverOutputBoost"));
    EXPECT_FLOAT_EQ(0.97f, GlobalFloat("zolva_MaxOutputValue"));
    EXPECT_FLOAT_EQ(0.0f, GlobalFloat("zolva_UseLinearSpace"));
    // The read-back's A, R, G, B bytes come out as R, G, B, A.
    for (size_t t = 0; t < 16; ++t)
        EXPECT_EQ(0, memcmp(output.data() + t * 4, "\x0a\x14\x1e\xff", 4)) << t;

    // Static UVs and both emission kinds switch the control vectors.
    device.metaDraws.clear();
    ASSERT_TRUE(RenderGIEmission(8, 8, instances, 2, output.data(), 1, 1, kGIMetaRealtimeEmission | kGIMetaStaticLightmapUVs, true,
                                 nullptr));
    // The control vectors checked next are set even though no object qualifies, so they depend on
    // the flags of the call and not on a draw having happened.
    EXPECT_TRUE(device.metaDraws.empty()) << "a material without emission is not drawn for emission";
    EXPECT_EQ(Vector4f(1, 0, 0, 0), GlobalVector("zolva_MetaVertexControl"));
    EXPECT_EQ(Vector4f(0, 1, 0, 0), GlobalVector("zolva_MetaFragmentControl"));
}

namespace
{
// A terrain module that answers with one base-map material and quad mesh for every terrain.
class QuadTerrainManager final : public ITerrainManager
{
public:
    AABB GetTerrainBounds(Object&) override { return AABB(); }
    bool SampleHeight(Object*, const Vector3f&, const Vector3f&, float&) override { return false; }
    // Material and mesh are borrowed: the fixture owns both, and the test may exchange the
    // material between two renders.
    Material* GetBaseMapMaterial(Object&) override { return material; }
    Mesh* GetTerrainQuadMesh(Object&) override { return quad; }
    // The property is passed as the index of its name. It tells the pass which texture's scale and
    // offset to replace for the chunk.
    int GetMainTexturePropertyName() override { return FastPropertyName("_MainTex").index; }
    Material* material = nullptr;
    Mesh* quad = nullptr;
};
} // namespace

// Renders the same terrain three times: with no terrain module, with one whose base map has a Meta
// pass, and with one whose base map lacks it. The render call succeeds in all three cases; only
// the draws and the log differ.
TEST_F(GIMetaPassTest, ATerrainDrawsItsBaseMapMaterialOverItsQuad)
{
    QuadTerrainManager terrains;
    // The shader has to declare "_MainTex", since the watching device and the check after the draw
    // both look that entry up in the material.
    Shader* baseMap = MakeShader("Shader \"GIMetaTest/TerrainBase\" {\nProperties {\n_MainTex (\"M\", 2D) = \"white\" {}\n}\n"
                                 "SubShader {\n" +
                                 ProgramPass() + ProgramPass("Tags { \"LightMode\" = \"Meta\" }") + "}\n}\n");
    terrains.material = &MakeMaterial(baseMap);
    // This renderer exists only to supply a mesh for the quad. Its ID is not handed to the pass,
    // so it adds no draws of its own.
    MeshRenderer& quadOwner = MakeRenderer({terrains.material});
    terrains.quad = quadOwner.GetCachedMesh();
    GameObject* object = CreateGameObjectWithTransform("terrain");
    m_Owned.push_back(object->GetInstanceID());
    std::string error;
    Component* terrain = AddComponent(*object, FakeTerrain::kClassID, nullptr, &error);
    ASSERT_NE(nullptr, terrain) << error;
    GIMetaPassInstance instance;
    // The instance names the terrain component, not the game object it sits on.
    instance.instanceID = terrain->GetInstanceID();
    const float scaleOffset[4] = {0.25f, 0.5f, 0.125f, 0.75f};
    memcpy(instance.atlasScaleOffset, scaleOffset, sizeof(scaleOffset));
    // Selects the right half of the terrain: u from 0 to 1 across the quad becomes u * 0.5 + 0.5,
    // that is 0.5 to 1, while v keeps its full range.
    const float chunk[4] = {0.5f, 1.0f, 0.5f, 0.0f};
    memcpy(instance.terrainScaleOffset, chunk, sizeof(chunk));
    std::vector<uint8_t> output(4 * 4 * 4, 0xEE);
    device.watched = terrains.material;

    // Without the terrain module nothing is drawn for it.
    ASSERT_TRUE(RenderGIAlbedo(8, 8, &instance, 1, output.data(), 1, 1, kGIMetaAlbedo, true, nullptr));
    EXPECT_TRUE(device.metaDraws.empty());

    SetITerrainManager(&terrains);
    ASSERT_TRUE(RenderGIAlbedo(8, 8, &instance, 1, output.data(), 1, 1, kGIMetaAlbedo, true, nullptr));
    SetITerrainManager(nullptr);
    // One quad, drawn once filled and once in wireframe.
    ASSERT_EQ(2u, device.metaDraws.size());
    EXPECT_EQ(Vector4f(0.25f, 0.5f, 0.125f, 0.75f), device.metaDraws[0].lightmapST);
    // The quad lies at the atlas scale-offset; the main texture shows the chunk's part.
    EXPECT_EQ(Vector4f(0.5f, 1.0f, 0.5f, 0.0f), device.metaDraws[0].mainTexture);
    // The main texture's placement is put back after the draw.
    const ZolvaTexEnv& mainTexture = terrains.material->GetSavedProperties().m_TexEnvs.at(FastPropertyName("_MainTex"));
    // The scale was 0.5 during the draw, so reading 1 here shows that the shared material got its
    // own value back.
    EXPECT_EQ(1.0f, mainTexture.m_Scale.x);
    EXPECT_EQ(0.0f, mainTexture.m_Offset.y);

    // A base map without a meta pass falls back to the default material, which has none here.
    terrains.material = &MakeMaterial(MakeShader(MetaShaderText("GIMetaTest/PlainTerrainBase", false)));
    device.metaDraws.clear();
    LogCapture capture;
    SetITerrainManager(&terrains);
    ASSERT_TRUE(RenderGIAlbedo(8, 8, &instance, 1, output.data(), 1, 1, kGIMetaAlbedo, true, nullptr));
    SetITerrainManager(nullptr);
    EXPECT_TRUE(device.metaDraws.empty());
    EXPECT_NE(std::string::npos, LogCapture::Text().find("GI: material does not have Meta pass")) << LogCapture::Text();
}

// Passing no instances is enough here, because the globals are set up before, and independently
// of, any object.
TEST_F(GIMetaPassTest, TheAlbedoBoostAndTheLinearSpaceReachTheGlobals)
{
    auto* settings = static_cast<LightmapSettings*>(Object::Produce(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    settings->GetGISettings().m_AlbedoBoost = 2.0f;
    Object* previous = GetGameManagerAt(kGameManagerSlotLightmapSettings);
    SetGameManagerAt(kGameManagerSlotLightmapSettings, settings);
    DrawGIMetaPassInstances(kGIMetaAlbedo, nullptr, 0, kGIMetaPassAlbedo);
    // The slot gets its former occupant back before the settings are destroyed, so it does not end
    // up pointing at a dead object.
    SetGameManagerAt(kGameManagerSlotLightmapSettings, previous);
    DestroySingleObject(settings);
    // The pass stores the reciprocal of the boost: 1 / 2 = 0.5. The value stays in the globals
    // after the settings are gone.
    EXPECT_FLOAT_EQ(0.5f, GlobalFloat("zolva_OneOverOutputBoost"));
    EXPECT_FLOAT_EQ(0.0f, GlobalFloat("zolva_UseLinearSpace"));

    // A linear project on a device with sRGB reads and writes.
    auto* player = static_cast<PlayerSettings*>(Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    player->m_ActiveColorSpace = 1;
    // Needs no undoing here, since TearDown restores the saved caps.
    GetGraphicsCaps().hasSRGBReadWrite = true;
    Object* previousPlayer = GetGameManagerAt(kGameManagerSlotPlayerSettings);
    SetGameManagerAt(kGameManagerSlotPlayerSettings, player);
    DrawGIMetaPassInstances(kGIMetaAlbedo, nullptr, 0, kGIMetaPassAlbedo);
    SetGameManagerAt(kGameManagerSlotPlayerSettings, previousPlayer);
    DestroySingleObject(player);
    EXPECT_FLOAT_EQ(1.0f, GlobalFloat("zolva_UseLinearSpace"));
    EXPECT_FLOAT_EQ(1.0f, GlobalFloat("zolva_OneOverOutputBoost")) << "without lightmap settings the boost is 1";
}

// Each case pairs a material's lightmap flags with the flags of the pass. Material bit 1 answers
// to pass bit 2 and material bit 2 to pass bit 4; one match is enough, and material bit 4 blocks
// the draw whatever else is set. Flags 3 with pass 4 match through bit 2 and are drawn, whereas 6
// with pass 6 would match too but are blocked.
TEST_F(GIMetaPassTest, EmissionFollowsTheMaterialAndPassFlags)
{
    struct Case
    {
        uint32_t materialFlags;
        int passFlags;
        bool drawn;
    };
    const Case cases[] = {{1, 2, true}, {2, 2, false}, {5, 2, false}, {2, 6, true}, {1, 4, false}, {6, 6, false}, {3, 4, true}};
    for (const Case& c : cases)
    {
        Material& material = MakeMaterial(m_Shader, c.materialFlags);
        MeshRenderer& renderer = MakeRenderer({&material});
        const GIMetaPassInstance instance = Instance(renderer, 0.0f);
        device.metaDraws.clear();
        // Calling the drawing function directly makes a single walk over the instances, hence one
        // draw per object instead of the two that a full render makes.
        DrawGIMetaPassInstances(c.passFlags, &instance, 1, kGIMetaPassEmission);
        EXPECT_EQ(c.drawn ? 1u : 0u, device.metaDraws.size()) << c.materialFlags << " " << c.passFlags;
        device.metaDraws.clear();
        DrawGIMetaPassInstances(c.passFlags, &instance, 1, kGIMetaPassAlbedo);
        EXPECT_EQ(1u, device.metaDraws.size()) << "albedo draws every material";
    }
}

// The renderer has two slots with the same plain material, which shows that the fallback is
// decided and reported slot by slot.
TEST_F(GIMetaPassTest, AMaterialWithoutAMetaPassFallsBackOrIsReported)
{
    Material& plain = MakeMaterial(MakeShader(MetaShaderText("GIMetaTest/Plain", false)));
    MeshRenderer& renderer = MakeRenderer({&plain, &plain});
    const GIMetaPassInstance instance = Instance(renderer, 0.0f);
    LogCapture capture;
    DrawGIMetaPassInstances(kGIMetaAlbedo, &instance, 1, kGIMetaPassAlbedo);
    // No default material with a META pass exists in this process.
    ASSERT_EQ(nullptr, GetDefaultStandardMaterial() != nullptr && GetMetaPassIndex(*GetDefaultStandardMaterial()) >= 0
                           ? GetDefaultStandardMaterial()
                           : nullptr);
    // With a default material that has a Meta pass, the slots would be drawn with that one
    // instead, so this result rests on the assertion just before it.
    EXPECT_TRUE(device.metaDraws.empty());
    const std::string message =
        "GI: material does not have Meta pass, and could not find default material. Object will not be affecting GI.\n";
    const std::string text = LogCapture::Text();
    ASSERT_NE(std::string::npos, text.find(message));
    // The second search starts one character past the first match, so it can succeed only if the
    // message was logged again.
    EXPECT_NE(std::string::npos, text.find(message, text.find(message) + 1)) << "once per slot";

    // Gone or foreign instance IDs draw nothing and say nothing.
    LogCapture::Clear();
    GIMetaPassInstance missing;
    // The ID belongs to a living object of the wrong type, a material. The lookups must check the
    // type and give null rather than cast whatever the ID resolves to.
    missing.instanceID = plain.GetInstanceID();
    DrawGIMetaPassInstances(kGIMetaAlbedo, &missing, 1, kGIMetaPassAlbedo);
    EXPECT_EQ("", LogCapture::Text());
    EXPECT_EQ(nullptr, FindMeshRendererByInstanceID(plain.GetInstanceID()));
    EXPECT_EQ(&renderer, FindMeshRendererByInstanceID(renderer.GetInstanceID()));
    EXPECT_EQ(nullptr, FindLightByInstanceID(renderer.GetInstanceID()));
    EXPECT_EQ(nullptr, FindTerrainByInstanceID(renderer.GetInstanceID()));
}

// Covers three points of failure in turn: no usable graphics device, a read-back that fails, and a
// render texture that cannot be had. In each case the function returns false and the caller's
// buffer keeps its 0xEE bytes. The 16 bytes hold the 2 × 2 texels that a halved 4 × 4 atlas would
// produce.
TEST_F(GIMetaPassTest, FailuresLeaveTheOutputUntouched)
{
    std::vector<uint8_t> output(16, 0xEE);
    const std::vector<uint8_t> untouched = output;
    {
        LogCapture capture;
        // The pass treats the base fixture's device as no graphics device at all. The recording
        // device is put back before the log is checked, as the rest of the test depends on it.
        SetGfxDevice(&scopedDevice.device);
        EXPECT_FALSE(RenderGIAlbedo(4, 4, nullptr, 0, output.data(), 1, 1, kGIMetaAlbedo, true, nullptr));
        SetGfxDevice(&device);
        EXPECT_NE(std::string::npos, LogCapture::Text().find("Error: Global Illumination requires a graphics device to render albedo."))
            << LogCapture::Text();
    }
    EXPECT_EQ(untouched, output);

    // The recording device makes no render surfaces; the texture says so and draws to the back buffer.
    LogCapture quiet;
    device.readbackSucceeds = false;
    EXPECT_FALSE(RenderGIAlbedo(4, 4, nullptr, 0, output.data(), 1, 1, kGIMetaAlbedo, true, nullptr));
    EXPECT_FALSE(RenderGIEmission(4, 4, nullptr, 0, output.data(), 1, 1, kGIMetaRealtimeEmission, true, nullptr));
    EXPECT_EQ(untouched, output);

    device.readbackSucceeds = true;
    device.calls.clear();
    // No temporary render texture of a negative size can be had.
    EXPECT_FALSE(RenderGIAlbedo(-4, 4, nullptr, 0, output.data(), 1, 1, kGIMetaAlbedo, true, nullptr));
    EXPECT_EQ(untouched, output);
    // The frame that was begun is also ended on this early way out, with no clear, draw or
    // read-back between the two.
    EXPECT_EQ((std::vector<std::string>{"BeginFrame", "EndFrame"}), device.calls);
}

// Coverage is told by alpha and not by colour, so opaque black counts as a neighbour while the
// zeroed texels do not. The second run uses the same image, which works only because the first run
// leaves its input unchanged.
TEST(GIMetaPassImage, DilationFillsHolesFromCoveredNeighboursOfTheSameChart)
{
    // 4 × 2: texel 0 red, texel 2 black, both covered; texel 1 between them uncovered.
    Image image(4, 2, kTexFormatRGBA32);
    memset(image.GetImageData(), 0, size_t(image.GetRowBytes()) * 2);
    uint8_t* row = image.GetRowPtr(0);
    const uint8_t red[4] = {200, 0, 0, 255}, black[4] = {0, 0, 0, 255};
    memcpy(row, red, 4);
    memcpy(row + 8, black, 4);
    // Row 1 stays uncovered; rows are distinct charts where the map says so.
    std::vector<uint8_t> output(4 * 2 * 4);
    // No halving and one dilation pass. Texel 1 has two covered neighbours, red 200 and red 0,
    // giving (200 + 0) / 2 = 100, which is 0x64.
    ProcessGIMetaPassImage(image, 0, 1, output.data(), nullptr);
    EXPECT_EQ(0, memcmp(output.data() + 4, "\x64\x00\x00\xff", 4)) << "the mean of red and black";
    EXPECT_EQ(0, memcmp(output.data() + 12, "\x00\x00\x00\xff", 4)) << "only black is near texel 3";
    // Had texel 1 already been filled in place with 100, this one would have averaged 200 and 100
    // to 150 instead of keeping 200, which is 0xc8.
    EXPECT_EQ(0, memcmp(output.data() + 16, "\xc8\x00\x00\xff", 4)) << "dilation reads the undilated image: row 1, texel 0 sees only red";

    // With a chart map, texel 1 belongs to its own chart: no neighbour counts and it stays empty.
    const uint32_t charts[8] = {0, 1, 0, 0, 0, 1, 0, 0};
    ProcessGIMetaPassImage(image, 0, 1, output.data(), charts);
    EXPECT_EQ(0, memcmp(output.data() + 4, "\x00\x00\x00\x00", 4));
    EXPECT_EQ(0, memcmp(output.data() + 16, "\xc8\x00\x00\xff", 4)) << "texel (0, 1) sees only red in its chart";
}

// The left block sums to 7, 9, 14 and 1019, and a quarter of each, cut off, is 1, 2, 3 and 254;
// rounding to nearest would give 2, 2, 4 and 255. The right block's red is 37 / 4, cut to 9.
TEST(GIMetaPassImage, DownsamplingTakesTheFloorOfTheMean)
{
    Image image(4, 2, kTexFormatRGBA32);
    const uint8_t texels[2][4][4] = {{{1, 2, 3, 255}, {2, 2, 3, 255}, {9, 0, 0, 255}, {9, 0, 0, 255}},
                                     {{2, 2, 4, 255}, {2, 3, 4, 254}, {9, 0, 0, 255}, {10, 0, 0, 255}}};
    // Copied row by row through GetRowPtr, so the test does not depend on rows lying back to back
    // in the image.
    for (int y = 0; y < 2; ++y)
        memcpy(image.GetRowPtr(y), texels[y], 16);
    std::vector<uint8_t> output(2 * 4);
    // One halving and no dilation turn 4 × 2 texels into 2 × 1, the 8 bytes of the output.
    ProcessGIMetaPassImage(image, 1, 0, output.data(), nullptr);
    const uint8_t expected[8] = {1, 2, 3, 254, 9, 0, 0, 255};
    EXPECT_EQ(0, memcmp(output.data(), expected, 8));
}
