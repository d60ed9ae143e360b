/*
 * Checks how lights, ambient settings, skies, mesh and terrain renderers and emissive colours are
 * turned into the inputs of the GI kit. The light tests read stored fields into a real light and
 * inspect the converted record. The rendering tests run against a device that logs calls and
 * answers read-backs with numbered, predictable pixels, so an expected texel can be computed from
 * the position of its read-back. A shared fixture swaps global state (graphics caps, device, game
 * managers) for its own in SetUp and puts it back in TearDown, where the order of the steps
 * matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitInputs.h"
#include "Platform/GIKit/GIKitRecords.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/RenderSurface.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GIInputs.h"
#include "Runtime/Lighting/RealtimeGI/GIMetaPass.h"
#include "Runtime/Lighting/RealtimeGI/RadiosityData.h"
#include "Runtime/Lighting/RealtimeGI/Tests/FakeTerrain.h"
#include "Runtime/Lighting/RealtimeGI/Tests/GIDataFileWriter.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/Tests/CheckedReadSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// The stored light fields the GI conversion reads.
struct GIStoredLight
{
    int32_t type = Light::kPoint;
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    float bounceIntensity = 1.0f;
    ColorRGBA color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);

    static const char* GetTypeString() { return "Light"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(Light::kVersion);
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(range, "m_Range");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        transfer.Transfer(bounceIntensity, "m_BounceIntensity");
    }
};

class GIInputLightTest : public LightTest
{
protected:
    // The light is created with its type and position, then the stored fields are read over it
    // through ReadChecked. Transfer is not const, so the constant argument is copied first.
    Light& StoredLight(const GIStoredLight& stored, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Light& light = MakeLight(stored.type, position);
        GIStoredLight copy = stored;
        ReadChecked(copy, "Light", light);
        return light;
    }
};
} // namespace

TEST_F(GIInputLightTest, LightsConvertPerTypeAndOnlyWhenTheyBounce)
{
    // kitType is checked even when converts is false. An area light yields the none type, while a
    // point light with zero bounce is refused with its type already written, so callers have to go
    // by the return value and not by the type.
    struct Case
    {
        int type;
        float bounce;
        bool converts;
        int32_t kitType;
    };
    const Case cases[] = {{Light::kSpot, 1.0f, true, GIKit::kInputLightSpot},
                          {Light::kPoint, 1.0f, true, GIKit::kInputLightPoint},
                          {Light::kDirectional, 1.0f, true, GIKit::kInputLightDirectional},
                          {Light::kArea, 1.0f, false, GIKit::kInputLightNone},
                          {Light::kPoint, 0.0f, false, GIKit::kInputLightPoint}};
    for (const Case& c : cases)
    {
        GIStoredLight stored;
        stored.type = c.type;
        stored.bounceIntensity = c.bounce;
        Light& light = StoredLight(stored);
        GIKit::InputLight record;
        EXPECT_EQ(c.converts, ConvertLightToGIKit(light, record)) << c.type << " " << c.bounce;
        EXPECT_EQ(c.kitType, record.type) << c.type;
    }
}

TEST_F(GIInputLightTest, ARecordCarriesPlacementLinearColourAndSpotAngles)
{
    GIStoredLight stored;
    stored.type = Light::kSpot;
    stored.color = ColorRGBA(0.5f, 0.25f, 1.0f, 0.5f);
    stored.intensity = 2.0f;
    stored.bounceIntensity = 0.5f;
    stored.range = 7.0f;
    stored.spotAngle = 60.0f;
    // Intensity 2 × bounce 0.5 gives a factor of 1, so colour and alpha come through unscaled: red
    // 0.5 becomes its linear value and alpha stays 0.5. The 60 degree cone is expected in radians,
    // 1.0472, with an inner cone of 0.7867, about 45 degrees.
    Light& spot = StoredLight(stored, Vector3f(1.0f, 2.0f, 3.0f));
    GIKit::InputLight record;
    ASSERT_TRUE(ConvertLightToGIKit(spot, record));
    EXPECT_FLOAT_EQ(1.0f, record.position.x);
    EXPECT_FLOAT_EQ(3.0f, record.position.z);
    EXPECT_FLOAT_EQ(1.0f, record.position.w);
    EXPECT_FLOAT_EQ(1.0f, record.direction.z) << "an unrotated light looks along z";
    EXPECT_FLOAT_EQ(0.0f, record.direction.w);
    // Intensity × bounce = 1: the colour is converted as it is; alpha is scaled, never converted.
    EXPECT_NEAR(GammaToLinearSpace(0.5f), record.colour.x, 1e-6f);
    EXPECT_NEAR(GammaToLinearSpace(0.25f), record.colour.y, 1e-6f);
    EXPECT_NEAR(1.0f, record.colour.z, 1e-6f);
    EXPECT_FLOAT_EQ(0.5f, record.colour.w);
    EXPECT_EQ(0, record.reserved);
    EXPECT_FLOAT_EQ(7.0f, record.range);
    EXPECT_NEAR(1.0472f, record.spotAngle, 1e-4f);
    EXPECT_NEAR(0.7867f, record.innerSpotAngle, 1e-4f);
    EXPECT_EQ(&GetGILightFalloffTable(), record.falloffTable);

    // The same record is converted into again. It still holds the spot's direction and angles, so
    // the zeros below show that a point light clears them. The factor is now 4 × 0.5 = 2, which
    // takes blue from 1 to 2 before conversion and to about 4.59 after it.
    stored.type = Light::kPoint;
    stored.intensity = 4.0f;
    Light& point = StoredLight(stored);
    ASSERT_TRUE(ConvertLightToGIKit(point, record));
    EXPECT_FLOAT_EQ(0.0f, record.direction.x);
    EXPECT_FLOAT_EQ(0.0f, record.direction.z);
    EXPECT_FLOAT_EQ(0.0f, record.spotAngle);
    EXPECT_FLOAT_EQ(0.0f, record.innerSpotAngle);
    EXPECT_NEAR(std::pow(2.0f, 2.2f), record.colour.z, 1e-4f) << "past 1 the power curve";
}

TEST(GIInputFalloff, TheSharedTableSamplesTheLightAttenuation)
{
    const GIKit::FalloffTable& table = GetGILightFalloffTable();
    // Both calls must return the same address, because each light record stores a pointer to this
    // table and not a copy.
    EXPECT_EQ(&table, &GetGILightFalloffTable());
    EXPECT_EQ(0.0f, table.values[0]);
    EXPECT_EQ(0.0f, table.values[1]);
    // These are distances whose squares are passed to the attenuation function. Sample i belongs
    // to entry i + 2: sample 6 is 0.25, so entry 8 must equal the attenuation at 0.0625. Entries 0
    // and 1 are fixed at zero, ahead of the sampled part.
    const float samples[13] = {0.68138516f, 0.5345225f, 0.44320264f, 0.37796447f, 0.32732683f, 0.2857143f, 0.25f,
                               0.2182179f, 0.18898223f, 0.1611646f, 0.13363062f, 0.10482848f, 0.071428575f};
    for (int i = 0; i < 13; ++i)
        EXPECT_FLOAT_EQ(ComputeLightAttenuation(samples[i] * samples[i]), table.values[2 + i]) << i;
    EXPECT_EQ(GIKit::FalloffTable().values[15], table.values[15]) << "the last entry keeps the kit's value";
}

namespace
{
// Host-memory buffers, programs that bind nothing, and a record of what the GI inputs ask:
// frames, clears, back-face mode, draws with their first vertex, view and lightmap vector, and
// read-backs filled per request (8-bit ARGB or float ARGB).
class GIInputsDevice final : public MemoryGfxDevice
{
public:
    // State is copied at the moment of the draw. View matrix and builtin vectors are overwritten
    // from one draw to the next, so reading them after the call under test would show just the
    // last values.
    struct InputsDraw
    {
        uint32_t firstVertex;
        Matrix4x4f view;
        Vector4f dynamicLightmapST;
    };

    GIInputsDevice() { m_Renderer = kGfxRendererOpenGLES3x; }

    // Each program is allocated here and released in DestroyGpuProgram below, so the two overrides
    // have to keep matching new and delete.
    GpuProgram* CreateGpuProgram(const std::string&, CreateGpuProgramOutput&) override { return new FakeGpuProgram(true); }
    void DestroyGpuProgram(GpuProgram* program) override { delete program; }
    void DestroySubProgram(void (*destroy)(void*), void* subProgram) override { destroy(subProgram); }

    void BeginFrame() override { calls.push_back("BeginFrame"); }
    void EndFrame() override { calls.push_back("EndFrame"); }
    bool IsValidState() override { return valid; }
    void Clear(int flags, const float*, float depth, uint32_t stencil) override
    {
        calls.push_back("Clear " + std::to_string(flags) + " " + std::to_string(depth) + " " + std::to_string(stencil));
    }
    void SetUserBackfaceMode(bool enable) override
    {
        // The base class keeps the mode that GetUserBackfaceMode reports, so the call has to be
        // forwarded as well as logged. Tests check both the log and the final state.
        MemoryGfxDevice::SetUserBackfaceMode(enable);
        calls.push_back(enable ? "Backface on" : "Backface off");
    }
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override
    {
        // Draws go to their own list and not to calls, which is why the expected call sequences
        // show a clear followed directly by a read-back. Of the ranges, just the first one's start
        // is recorded.
        MemoryGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
        int index = -1;
        FindBuiltinVectorParam("zolva_DynamicLightmapST", index);
        draws.push_back({ranges[0].firstVertex, GetViewMatrix(), GetBuiltinParamValues().GetVector(index)});
    }
    // Read-back n fills its image with readbackByte + n (8-bit) or readbackFloat × (n + 1) (float).
    bool ReadbackImage(const ReadbackImageDesc& image, int, int, int width, int height, int, int) override
    {
        calls.push_back("Readback " + std::to_string(image.format));
        // A refused read-back is already logged but leaves the image alone and does not advance
        // the counter, so n numbers the successful ones.
        if (!readbackSucceeds)
            return false;
        const int n = readbacks++;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                // Rows are stepped by rowBytes, which may be larger than the width needs. A texel
                // takes 16 bytes as four floats and 4 bytes otherwise.
                uint8_t* texel = image.data + y * image.rowBytes + x * (image.format == kTexFormatARGBFloat ? 16 : 4);
                if (image.format == kTexFormatARGBFloat)
                {
                    // Alpha comes first in memory. Its 0.5 differs from the 1 that the environment
                    // tests expect, so an alpha taken over from the read-back would show up there.
                    const float argb[4] = {0.5f, readbackFloat * float(n + 1), 0.0f, 1.0f};
                    memcpy(texel, argb, sizeof(argb));
                }
                else
                {
                    const uint8_t argb[4] = {255, uint8_t(readbackByte + n), 0, 255};
                    memcpy(texel, argb, 4);
                }
            }
        }
        return true;
    }

    std::vector<std::string> calls;
    std::vector<InputsDraw> draws;
    bool valid = true;
    bool readbackSucceeds = true;
    // Tests set this back to 0 before a repeated call so that its first image is again number 0
    // and the expected values stay the same.
    int readbacks = 0;
    uint8_t readbackByte = 100;
    float readbackFloat = 0.25f;
};

// The render settings, a lightmap settings object with a scene mapping, and the recording device,
// over the shader test engine.
class GIInputsTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        // The meta pass asks for the default material, which is looked up on disk.
        CreateFileSystem();
        // A full copy is taken before anything is changed, since tests go on to switch single caps
        // off and on. TearDown writes the copy back.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderBufferSize = 4096;
        caps.npotRenderTextureSupport = 1;
        for (int format = 0; format < kRenderTextureFormatCount; ++format)
            caps.supportsRenderTextureFormat[format] = true;
        ShaderAssetTest::SetUp();
        SetGfxDevice(&device);
        ASSERT_NE(nullptr, LoadErrorShader());
        // The previous managers are stored in the order of kInputsSlots, and TearDown pairs them
        // up by index. The player settings slot is saved too, although SetUp leaves it alone,
        // because UseLinearColorSpace replaces it.
        for (int slot : kInputsSlots)
            m_PreviousManagers.push_back(GetGameManagerAt(slot));
        settings = &MakeObject<RenderSettings>(kRenderSettingsClassID);
        settings->SetDefaults();
        SetGameManagerAt(kGameManagerSlotRenderSettings, settings);
        lightmapSettings = &MakeObject<LightmapSettings>(LightmapSettings::kClassID);
        SetGameManagerAt(kGameManagerSlotLightmapSettings, lightmapSettings);
        // The kit's record of the last update outlives a test, so its call count has to start from
        // zero for the counts checked later to hold.
        GIKit::ResetLastEmissiveColorUpdate();
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // holds the real folder name afterwards.
        std::string pattern = ScratchPath("gi-inputs-XXXXXX");
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_Folder = pattern;
    }
    void TearDown() override
    {
        // Teardown order matters: the managers go back into their slots before the objects
        // standing in for them are destroyed, and what was made on this test's device is released
        // before the device is swapped out.
        repository.Clear();
        for (size_t i = 0; i < m_PreviousManagers.size(); ++i)
            SetGameManagerAt(kInputsSlots[i], m_PreviousManagers[i]);
        // Objects are looked up by ID and not kept as pointers, so one that is already gone is
        // skipped instead of being destroyed twice.
        for (InstanceID id : m_Owned)
            if (Object* object = Object::IDToPointer(id, 0))
                DestroyObjectImmediately(object, false);
        Renderer::ProcessPendingUpdates();
        GetTempRenderTextureManager()->ReleaseAll();
        // The sky meshes live on this test's device.
        ReleaseSkyboxMeshes();
        // The recording device is a member of this fixture and dies with it, so the global device
        // must point elsewhere before that happens.
        SetGfxDevice(&scopedDevice.device);
        ShaderAssetTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        DestroyFileSystem();
        std::filesystem::remove_all(m_Folder);
    }

    // The object is registered for destruction in TearDown, so callers never delete it. The cast
    // is unchecked: classID has to name the class T.
    template<class T>
    T& MakeObject(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Owned.push_back(object->GetInstanceID());
        return *static_cast<T*>(object);
    }

    Material& MakeInputsMaterial(Shader* shader, uint32_t lightmapFlags = 0)
    {
        auto& material = MakeObject<Material>(Material::kClassID);
        material.SetShader(shader);
        material.SetLightmapFlags(lightmapFlags);
        return material;
    }

    // The project's colour space through a player settings object.
    void UseLinearColorSpace()
    {
        // Linear space takes both the sRGB cap and the active colour space value here. TearDown
        // undoes both through the saved caps and the saved manager slot.
        GetGraphicsCaps().hasSRGBReadWrite = true;
        auto& player = MakeObject<PlayerSettings>(kPlayerSettingsClassID);
        player.m_ActiveColorSpace = 1;
        SetGameManagerAt(kGameManagerSlotPlayerSettings, &player);
    }

    void Ambient(int mode, float intensity, Material* sky = nullptr)
    {
        // The three colours differ from one another so that a face filled from the wrong one is
        // noticed. Without a sky the material reference gets ID 0, which is the case of skybox
        // ambient with no skybox.
        RenderSettingsData& data = settings->GetData();
        data.m_AmbientMode = mode;
        data.m_AmbientSkyColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
        data.m_AmbientEquatorColor = ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f);
        data.m_AmbientGroundColor = ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
        data.m_AmbientIntensity = intensity;
        data.m_SkyboxMaterial = PPtr<MaterialTypeName>(sky != nullptr ? sky->GetInstanceID() : 0);
    }

    // A one-triangle renderer with one material.
    MeshRenderer& MakeInputsRenderer(Material& material)
    {
        Mesh& mesh = MakeObject<Mesh>(Mesh::kClassID);
        mesh.ResizeVertices(3, 1);
        // Vertices are written one at a time through At, because the channel has a stride and its
        // positions need not lie next to each other.
        StridedChannel<Vector3f> out = mesh.GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        const Vector3f corners[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        for (uint32_t v = 0; v < 3; ++v)
            memcpy(&out.At(v), &corners[v], sizeof(Vector3f));
        const uint16_t indices[] = {0, 1, 2};
        mesh.SetIndices16(indices, 3, 0, kPrimitiveTriangles);
        GameObject* gameObject = CreateGameObjectWithTransform("GI input");
        // Game objects go to the front of the list, and TearDown destroys in list order. The
        // renderer therefore goes away before the mesh and material it refers to.
        m_Owned.insert(m_Owned.begin(), gameObject->GetInstanceID());
        std::string error;
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(*gameObject, kMeshRendererClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        renderer->SetSharedMesh(PPtr<Mesh>(&mesh));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(&material), 0);
        return *renderer;
    }

    // A terrain component (the tests' stand-in for class 218) on its own game object.
    Component* MakeInputsTerrain()
    {
        GameObject* gameObject = CreateGameObjectWithTransform("GI terrain");
        m_Owned.insert(m_Owned.begin(), gameObject->GetInstanceID());
        std::string error;
        Component* terrain = AddComponent(*gameObject, FakeTerrain::kClassID, nullptr, &error);
        EXPECT_NE(nullptr, terrain) << error;
        return terrain;
    }

    GIInputsDevice device;
    RenderSettings* settings = nullptr;
    LightmapSettings* lightmapSettings = nullptr;
    RadiosityDataManager repository;
    std::string m_Folder;

private:
    // The order here is shared with m_PreviousManagers: entry i of that list belongs in slot i of
    // this one.
    static constexpr int kInputsSlots[3] = {kGameManagerSlotRenderSettings, kGameManagerSlotLightmapSettings,
                                            kGameManagerSlotPlayerSettings};

    GraphicsCaps m_SavedCaps;
    std::vector<InstanceID> m_Owned;
    std::vector<Object*> m_PreviousManagers;
};

std::vector<float> EnvironmentBuffer(int resolution)
{
    // Every float starts at -1, a value no expected colour contains, so a texel that was never
    // written fails its comparison. The failure test also uses this fill as its untouched state.
    return std::vector<float>(size_t(GetGIEnvironmentTexelCount(resolution)) * 4, -1.0f);
}

// The four floats of texel t of face f in an environment of resolution n.
std::vector<float> EnvironmentTexel(const std::vector<float>& buffer, int n, int face, int t)
{
    // Faces are stored one after another with four floats per texel. For n = 4, face 1, texel 0
    // the offset is (1 × 16 + 0) × 4 = 64.
    const size_t at = (size_t(face) * size_t(n) * size_t(n) + size_t(t)) * 4;
    return std::vector<float>(buffer.begin() + at, buffer.begin() + at + 4);
}

void ExpectTexel(const std::vector<float>& expected, const std::vector<float>& actual, const std::string& what)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(expected[size_t(c)], actual[size_t(c)], 1e-4f) << what << " channel " << c;
}

float ByteToLinear(float value)
{
    // The value is rounded to a byte before conversion, which makes a visible difference: 0.5
    // becomes 128/255 and then about 0.2159, where direct conversion gives 0.21404. The gap is
    // well above the 1e-4 tolerance of ExpectTexel. Input has to lie in 0 to 1 to fit the byte.
    return GammaToLinearSpace(float(uint8_t(value * 255.0f + 0.5f)) / 255.0f);
}
} // namespace

TEST_F(GIInputsTest, TrilightAmbientFillsTheFacesWithTheirColoursAsBytes)
{
    Ambient(RenderSettings::kAmbientTrilight, 1.0f);
    std::vector<float> buffer = EnvironmentBuffer(8);
    ASSERT_TRUE(RenderGIEnvironment(8, buffer.data()));
    const std::vector<float> equator = {ByteToLinear(0.1f), ByteToLinear(0.2f), ByteToLinear(0.3f), 1.0f};
    const std::vector<float> sky = {ByteToLinear(0.5f), ByteToLinear(0.5f), ByteToLinear(0.5f), 1.0f};
    const std::vector<float> ground = {0.0f, 1.0f, 0.0f, 1.0f};
    // Face 2 looks up and face 3 down; the other four are the horizon and share the equator
    // colour. Texels 0 and 63 are the first and last of an 8 × 8 face, so a face filled just in
    // part is caught.
    const std::vector<float>* faces[6] = {&equator, &equator, &sky, &ground, &equator, &equator};
    for (int face = 0; face < 6; ++face)
        for (int t : {0, 63})
            ExpectTexel(*faces[face], EnvironmentTexel(buffer, 8, face, t), "face " + std::to_string(face));
    EXPECT_TRUE(device.calls.empty()) << "nothing is drawn";
}

TEST_F(GIInputsTest, OtherModesAndSkyboxAmbientWithoutASkyFillTheFlatLinearSkyColour)
{
    for (int mode : {RenderSettings::kAmbientSkybox, RenderSettings::kAmbientGradient, RenderSettings::kAmbientFlat,
                     RenderSettings::kAmbientCustom})
    {
        Ambient(mode, 1.0f);
        // Alpha must pass through as 0.75, while 0.5 is converted directly to 0.21404 without the
        // rounding to bytes that the trilight faces get.
        settings->GetData().m_AmbientSkyColor.a = 0.75f;
        std::vector<float> buffer = EnvironmentBuffer(2);
        ASSERT_TRUE(RenderGIEnvironment(2, buffer.data())) << mode;
        for (int face = 0; face < 6; ++face)
            ExpectTexel({0.21404f, 0.21404f, 0.21404f, 0.75f}, EnvironmentTexel(buffer, 2, face, 3), "mode " + std::to_string(mode));
    }
    // The slot is emptied but the settings object lives on, since the fixture's list of owned
    // objects destroys it.
    SetGameManagerAt(kGameManagerSlotRenderSettings, nullptr);
    std::vector<float> buffer = EnvironmentBuffer(2);
    EXPECT_FALSE(RenderGIEnvironment(2, buffer.data())) << "no render settings";
}

TEST_F(GIInputsTest, ASkyIsCapturedFacePerFaceWithTheIntensityAsLinearMultiplier)
{
    // Exactly six passes make the sky count as six-sided, with one pass drawn for each face.
    std::string passes;
    for (int i = 0; i < 6; ++i)
        passes += ProgramPass();
    Material& sky = MakeInputsMaterial(MakeShader(ShaderText("GIInputs/SixSided", {passes})));
    Ambient(RenderSettings::kAmbientSkybox, 2.0f, &sky);
    // An intensity of 2 is treated as a gamma value and becomes about 4.59 as a linear factor.
    const float multiplier = std::pow(2.0f, 2.2f);

    // Without float render targets: 8-bit read-backs.
    GetGraphicsCaps().supportsRenderTextureFormat[2] = false;
    std::vector<float> buffer = EnvironmentBuffer(4);
    ASSERT_TRUE(RenderGIEnvironment(4, buffer.data()));
    // One frame spans all six faces, and the back-face mode is switched once around them, not per
    // face. Each face is cleared and read back before the next begins, so read-back n belongs to
    // face n.
    std::vector<std::string> expectedCalls = {"BeginFrame", "Backface on"};
    for (int face = 0; face < 6; ++face)
    {
        expectedCalls.push_back("Clear 7 1.000000 0");
        expectedCalls.push_back("Readback 5");
    }
    expectedCalls.push_back("Backface off");
    expectedCalls.push_back("EndFrame");
    EXPECT_EQ(expectedCalls, device.calls);
    ASSERT_EQ(6u, device.draws.size());
    // A box face takes six vertices, so the first vertex tells which pass was drawn: face 0 looks
    // along +X, drawn by pass 2 from vertex 12, and face 4 along +Z, drawn by pass 0 from vertex
    // 0.
    const uint32_t passes6[6] = {2, 3, 4, 5, 0, 1};
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(passes6[face] * 6, device.draws[size_t(face)].firstVertex) << "one pass, on its own box face";
        // For face 0 the byte is 100: 100/255 is about 0.127 in linear terms, and times 4.59 about
        // 0.585. Blue reads back as 1 and ends at 4.59, so results above 1 must not be clamped.
        const float red = GammaToLinearSpace(float(100 + face) / 255.0f) * multiplier;
        ExpectTexel({red, 0.0f, multiplier, 1.0f}, EnvironmentTexel(buffer, 4, face, 15), "8-bit face " + std::to_string(face));
    }
    // Each face looks straight at the box face its pass draws (passes 0 to 5: +Z, -Z, +X, -X, +Y,
    // -Y), with its basis's y axis up: face 2 (sky up, ground below it) looks along +Y with +Z up.
    const Vector3f looks[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                               Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    for (int face = 0; face < 6; ++face)
    {
        // A direction is transformed here, so the view's translation plays no part. View space
        // looks along -z, hence the expected -1.
        const Vector3f ahead = device.draws[size_t(face)].view.MultiplyVector3(looks[face]);
        EXPECT_FLOAT_EQ(-1.0f, ahead.z) << "face " << face << " looks along its view's -z";
    }
    EXPECT_FLOAT_EQ(1.0f, device.draws[2].view.MultiplyVector3(Vector3f(0, 0, 1)).y) << "face 2's up is +Z";
    EXPECT_FALSE(device.GetUserBackfaceMode());
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_LightColor0", index));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), device.GetBuiltinParamValues().GetVector(index));
    ASSERT_TRUE(FindBuiltinVectorParam("_WorldSpaceLightPos0", index));
    EXPECT_EQ(Vector4f(0, 0, -1, 0), device.GetBuiltinParamValues().GetVector(index)) << "no sun";

    // With them: float read-backs, converted in gamma space and taken as they are in linear space.
    GetGraphicsCaps().supportsRenderTextureFormat[2] = true;
    device.readbacks = 0;
    device.calls.clear();
    ASSERT_TRUE(RenderGIEnvironment(4, buffer.data()));
    // Entry 3 is the first read-back, after the frame start, the back-face switch and the first
    // clear.
    EXPECT_EQ("Readback 6", device.calls[3]);
    ExpectTexel({GammaToLinearSpace(0.25f) * multiplier, 0.0f, GammaToLinearSpace(1.0f) * multiplier, 1.0f},
                EnvironmentTexel(buffer, 4, 0, 0), "float, gamma space");
    UseLinearColorSpace();
    device.readbacks = 0;
    ASSERT_TRUE(RenderGIEnvironment(4, buffer.data()));
    // Face 1 is image n = 1, with red 0.25 × 2 = 0.5. In linear space that value skips the
    // conversion, but the intensity still acts as 2 to the power 2.2.
    ExpectTexel({0.5f * multiplier, 0.0f, multiplier, 1.0f}, EnvironmentTexel(buffer, 4, 1, 0), "float, linear space");
}

TEST_F(GIInputsTest, ASkyOfAnyOtherPassCountIsDrawnWholeForEveryFace)
{
    Material& sky = MakeInputsMaterial(MakeShader(ShaderText("GIInputs/OnePass", {ProgramPass()})));
    Ambient(RenderSettings::kAmbientSkybox, 1.0f, &sky);
    std::vector<float> buffer = EnvironmentBuffer(2);
    ASSERT_TRUE(RenderGIEnvironment(2, buffer.data()));
    ASSERT_EQ(6u, device.draws.size());
    // Five of the six box faces start past vertex 0, so zeros throughout mean that no face picked
    // a box side of its own.
    for (const auto& draw : device.draws)
        EXPECT_EQ(0u, draw.firstVertex) << "the sphere";
}

TEST_F(GIInputsTest, AFailedCaptureLeavesTheBuffer)
{
    Material& sky = MakeInputsMaterial(MakeShader(ShaderText("GIInputs/Failing", {ProgramPass()})));
    Ambient(RenderSettings::kAmbientSkybox, 1.0f, &sky);
    std::vector<float> buffer = EnvironmentBuffer(2);
    const std::vector<float> untouched = buffer;

    // With an invalid device the frame is still closed, and neither the back-face mode nor a clear
    // is reached.
    device.valid = false;
    EXPECT_FALSE(RenderGIEnvironment(2, buffer.data()));
    EXPECT_EQ((std::vector<std::string>{"BeginFrame", "EndFrame"}), device.calls);
    EXPECT_EQ(untouched, buffer);

    device.valid = true;
    // Here the capture fails midway. The back-face mode must still be switched off and the frame
    // ended, or the state would leak into later rendering.
    device.readbackSucceeds = false;
    device.calls.clear();
    EXPECT_FALSE(RenderGIEnvironment(2, buffer.data()));
    EXPECT_EQ(untouched, buffer);
    EXPECT_EQ("EndFrame", device.calls.back());
    EXPECT_FALSE(device.GetUserBackfaceMode());
}

TEST_F(GIInputsTest, ASystemsAlbedoAndEmissionAreRenderedFromItsRenderersPerTheFlags)
{
    Shader* meta = MakeShader(ShaderText("GIInputs/Meta", {ProgramPass() + ProgramPass("Tags { \"LightMode\" = \"Meta\" }")}));
    // Realtime emission on the first material, baked emission on the second.
    MeshRenderer& first = MakeInputsRenderer(MakeInputsMaterial(meta, 1));
    // The two renderers differ in their material's flags alone, so the number of emission draws
    // shows which of them took part.
    MeshRenderer& second = MakeInputsRenderer(MakeInputsMaterial(meta, 2));

    Hash128 radiosity, input;
    radiosity.bytes[0] = 0x5a;
    input.bytes[0] = 0x1e;
    // Albedo 2 × 2, rendered at 4 × 4 with a chart map of that size.
    WriteGIFixtureSystem(m_Folder, radiosity, 2, 2, {1, 2, 3, 4}, 4, 4);
    ASSERT_TRUE(repository.LoadSystem(m_Folder, radiosity));

    RealtimeGISceneMapping& mapping = lightmapSettings->GetRealtimeGISceneMapping();
    RealtimeGIRendererInformation entry;
    entry.renderer = PPtr<Object>(first.GetInstanceID());
    entry.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    entry.systemId = 0;
    mapping.GetRenderers().push_back(entry);
    entry.renderer = PPtr<Object>(second.GetInstanceID());
    entry.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.0f, 0.5f);
    mapping.GetRenderers().push_back(entry);
    // The system refers to its renderers as a range in the mapping's list, here entries 0 and 1.
    // BuildRendererIndex is called once the list is complete.
    RealtimeGISystemInformation system;
    system.rendererIndex = 0;
    system.rendererSize = 2;
    memcpy(system.inputSystemHash.bytes, input.bytes, 16);
    memcpy(system.radiositySystemHash.bytes, radiosity.bytes, 16);
    mapping.GetSystems().push_back(system);
    mapping.BuildRendererIndex();

    SystemRadiosityData* data = repository.FindSystem(radiosity);
    ASSERT_NE(nullptr, data);
    // With both flags false just the albedo is rendered, which accounts for the single read-back
    // and for emission bytes that stay zero.
    ASSERT_TRUE(UpdateSystemAlbedoAndEmission(repository, system, false, false));
    // Each renderer twice (filled, then as lines) at its own scale-offset.
    ASSERT_EQ(4u, device.draws.size());
    // The first two draws belong to different renderers, so the filled round covers both before
    // the round of lines begins.
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.25f, 0.0f), device.draws[0].dynamicLightmapST);
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.0f, 0.5f), device.draws[1].dynamicLightmapST);
    EXPECT_EQ((std::vector<std::string>{"BeginFrame", "Clear 7 1.000000 0", "Readback 5", "EndFrame"}), device.calls);
    // The image arrives as alpha, red, green, blue = 255, 100, 0, 255 and is stored with alpha
    // last. The 4 × 4 render is uniform, so reducing it to 2 × 2 leaves the bytes as they were.
    const uint8_t albedoTexel[4] = {100, 0, 255, 255};
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(0, memcmp(data->GetCurrentAlbedoBuffer() + t * 4, albedoTexel, 4)) << t;
    EXPECT_EQ(std::vector<uint8_t>(16, 0), std::vector<uint8_t>(data->GetCurrentEmissionBuffer(), data->GetCurrentEmissionBuffer() + 16));

    // Emission draws the realtime-emission material, and the baked one too with the flag.
    struct Case
    {
        bool emissionFlag;
        size_t emissionDraws;
    };
    // Albedo accounts for 4 draws in both cases. Emission adds 2 for the realtime material alone,
    // or 4 once the baked one joins in, giving 6 and 8.
    for (const Case& c : {Case{false, 2}, Case{true, 4}})
    {
        device.draws.clear();
        // Numbering restarts, so albedo reads back as 100 and emission, being second, as 101.
        device.readbacks = 0;
        ASSERT_TRUE(UpdateSystemAlbedoAndEmission(repository, system, true, c.emissionFlag));
        EXPECT_EQ(4 + c.emissionDraws, device.draws.size()) << c.emissionFlag;
        const uint8_t emissionTexel[4] = {101, 0, 255, 255};
        EXPECT_EQ(0, memcmp(data->GetCurrentEmissionBuffer(), emissionTexel, 4)) << "the second read-back";
    }

    // Failures: an unloaded system, and a read-back that fails keeps the buffers.
    RealtimeGISystemInformation unknown = system;
    unknown.radiositySystemHash.bytes[0] = 0x5b;
    EXPECT_FALSE(UpdateSystemAlbedoAndEmission(repository, unknown, true, true));
    // The copy is taken before the failing call. The counter stands at 2 by now, so a read-back
    // that got through would have stored 102 instead of 100.
    const std::vector<uint8_t> albedo(data->GetCurrentAlbedoBuffer(), data->GetCurrentAlbedoBuffer() + 16);
    device.readbackSucceeds = false;
    EXPECT_FALSE(UpdateSystemAlbedoAndEmission(repository, system, true, true));
    EXPECT_EQ(albedo, std::vector<uint8_t>(data->GetCurrentAlbedoBuffer(), data->GetCurrentAlbedoBuffer() + 16));
}

namespace
{
// A terrain module whose every terrain has one base-map material, one quad and a chunk placement.
class ChunkedTerrainManager final : public ITerrainManager
{
public:
    bool SampleHeight(Object*, const Vector3f&, const Vector3f&, float&) override { return false; }
    AABB GetTerrainBounds(Object&) override { return AABB(); }
    Material* GetBaseMapMaterial(Object&) override { return material; }
    int GetMainTexturePropertyName() override { return FastPropertyName("_MainTex").index; }
    Mesh* GetTerrainQuadMesh(Object&) override { return quad; }
    // Scale in x and y, then offset in x and y. The same rectangle is returned for any terrain.
    Vector4f GetChunkDynamicUVST(Object&) override { return Vector4f(0.5f, 0.25f, 0.5f, 0.75f); }

    // Both pointers are borrowed: the fixture owns the objects, and this class does not free them.
    Material* material = nullptr;
    Mesh* quad = nullptr;
};
} // namespace

TEST_F(GIInputsTest, ATerrainChunkSystemDrawsItsChunkWithinTheTerrainsRectangle)
{
    Shader* meta = MakeShader(ShaderText("GIInputs/TerrainMeta", {ProgramPass() + ProgramPass("Tags { \"LightMode\" = \"Meta\" }")}));
    ChunkedTerrainManager terrains;
    terrains.material = &MakeInputsMaterial(meta);
    // This renderer is made just to obtain a mesh. It is not entered in the mapping, so it adds no
    // draws.
    terrains.quad = MakeInputsRenderer(*terrains.material).GetCachedMesh();
    Component* terrain = MakeInputsTerrain();
    ASSERT_NE(nullptr, terrain);

    // A terrain of 2 x 1 chunk systems; each lists the terrain at the system's scale-offset.
    RealtimeGISceneMapping& mapping = lightmapSettings->GetRealtimeGISceneMapping();
    Hash128 radiosity[2];
    for (int chunk = 0; chunk < 2; ++chunk)
    {
        radiosity[chunk].bytes[0] = uint8_t(0x70 + chunk);
        WriteGIFixtureSystem(m_Folder, radiosity[chunk], 2, 2, {1, 2, 3, 4}, 4, 4);
        ASSERT_TRUE(repository.LoadSystem(m_Folder, radiosity[chunk]));
        RealtimeGIRendererInformation entry;
        entry.renderer = PPtr<Object>(terrain->GetInstanceID());
        entry.dynamicLightmapSTInSystem = Vector4f(2.0f, 4.0f, 0.125f, 0.0625f);
        entry.systemId = chunk;
        mapping.GetRenderers().push_back(entry);
        RealtimeGISystemInformation system;
        // Each system owns one entry, so the entry index equals the chunk number. Both entries
        // name the same terrain.
        system.rendererIndex = uint32_t(chunk);
        system.rendererSize = 1;
        system.inputSystemHash.bytes[0] = uint8_t(0x80 + chunk);
        memcpy(system.radiositySystemHash.bytes, radiosity[chunk].bytes, 16);
        mapping.GetSystems().push_back(system);
    }
    RealtimeGITerrainChunksInformation chunks;
    chunks.firstSystemId = 0;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 1;
    mapping.GetTerrainChunks().push_back(chunks);
    mapping.BuildRendererIndex();

    SetITerrainManager(&terrains);
    const bool drawn = UpdateSystemAlbedoAndEmission(repository, mapping.GetSystems()[1], false, false);
    // The module is a local object, so the global pointer is cleared before the assertion below
    // can leave the test early.
    SetITerrainManager(nullptr);
    ASSERT_TRUE(drawn);
    // The system's scale-offset moved into the terrain's rectangle (0.5, 0.25, 0.5, 0.75): each
    // scale times the rectangle's, each offset plus the scale times the rectangle's offset.
    ASSERT_EQ(2u, device.draws.size());
    // Scales: 2 × 0.5 = 1 and 4 × 0.25 = 1. Offsets: 0.125 + 2 × 0.5 = 1.125 and 0.0625 + 4 × 0.75
    // = 3.0625. The two draws are the filled one and the one as lines.
    EXPECT_EQ(Vector4f(1.0f, 1.0f, 1.125f, 3.0625f), device.draws[0].dynamicLightmapST);

    // Without the terrain module the terrain is neither placed nor drawn.
    device.draws.clear();
    // Having nothing to draw is not a failure: the update still reports success.
    ASSERT_TRUE(UpdateSystemAlbedoAndEmission(repository, mapping.GetSystems()[1], false, false));
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(GIInputsTest, AnInstancesEmissiveColourReachesTheKitWithItsArguments)
{
    Hash128 radiosity, instance;
    radiosity.bytes[0] = 0x6a;
    instance.bytes[0] = 0x11;
    // The kit's identifier is a pair of 64-bit words. On a little-endian machine bytes 0 and 8 are
    // the low bytes of these words, which gives the pair 0x11, 0x22 used for the rectangle.
    instance.bytes[8] = 0x22;
    // The instance covers texels x 1..2, y 0..1 of a 4 × 2 albedo.
    GIKit::InstanceRectangle rectangle;
    rectangle.instance = GIKit::Guid{0x11, 0x22};
    rectangle.x = 1;
    rectangle.width = 2;
    rectangle.height = 2;
    std::vector<uint8_t> material(sizeof(rectangle));
    // The rectangle is stored as raw bytes, and the fixture file carries it as the system's
    // material data.
    memcpy(material.data(), &rectangle, sizeof(rectangle));
    WriteGIFixtureSystem(m_Folder, radiosity, 4, 2, material);
    ASSERT_TRUE(repository.LoadSystem(m_Folder, radiosity));
    SystemRadiosityData* data = repository.FindSystem(radiosity);

    ASSERT_TRUE(SetInstanceEmissiveColor(instance, data, ColorRGBA(0.5f, 0.5f, 0.5f, 0.25f)));
    const GIKit::EmissiveColorUpdate& call = GIKit::GetLastEmissiveColorUpdate();
    EXPECT_EQ(1, call.callCount);
    EXPECT_EQ(data->albedoWorkspace, call.workspace);
    EXPECT_EQ(nullptr, call.dynamicMaterials);
    EXPECT_EQ(data->GetCurrentEmissionBuffer(), call.emissionTexture);
    EXPECT_EQ(4, call.size.width);
    EXPECT_EQ(2, call.size.height);
    EXPECT_EQ(rectangle.instance, call.instance);
    for (const GIKit::Mask128& mask : {call.enabledMask, call.instanceMask})
    {
        EXPECT_EQ(~uint64_t(0), mask.words[0]);
        EXPECT_EQ(~uint64_t(0), mask.words[1]);
    }
    for (const GIKit::Vector4& scale : {call.scale, call.emissiveScale})
        EXPECT_EQ(97.0f * 4.0f, scale.x + scale.y + scale.z + scale.w);
    for (const GIKit::Vector4& zero : {call.offset, call.emissiveOffset})
        EXPECT_EQ(0.0f, std::fabs(zero.x) + std::fabs(zero.y) + std::fabs(zero.z) + std::fabs(zero.w));
    EXPECT_NEAR(0.21404f, call.colour.x, 1e-5f);
    EXPECT_FLOAT_EQ(0.25f, call.colour.w) << "alpha is kept";
    EXPECT_NE(nullptr, call.scratch);
    const uint8_t* emission = data->GetCurrentEmissionBuffer();
    // Byte 4 is the red of texel 1 at four bytes per texel. 0.21404 × 255 is 54.6, which rounds to
    // 55.
    EXPECT_EQ(55, emission[4]) << "texel (1, 0) holds the linear colour";
    EXPECT_EQ(0, emission[0]) << "texel (0, 0) is outside the instance";

    // A listed instance only; no albedo workspace, no call.
    Hash128 other;
    other.bytes[0] = 0x12;
    EXPECT_FALSE(SetInstanceEmissiveColor(other, data, ColorRGBA(1, 1, 1, 1)));
    GIKit::FreeRecord(data->albedoWorkspace);
    // The workspace was just freed, so the pointer is cleared as well; left as it was, later code
    // would use a dead record.
    data->albedoWorkspace = nullptr;
    EXPECT_FALSE(SetInstanceEmissiveColor(instance, data, ColorRGBA(1, 1, 1, 1)));
    EXPECT_FALSE(SetInstanceEmissiveColor(instance, nullptr, ColorRGBA(1, 1, 1, 1)));
    // The unlisted instance did reach the kit and was refused there, which makes it the second
    // call. The missing workspace and the null system return before the kit is called.
    EXPECT_EQ(2, GIKit::GetLastEmissiveColorUpdate().callCount);
}
