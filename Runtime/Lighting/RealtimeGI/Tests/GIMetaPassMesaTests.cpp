// The GI meta pass on Mesa: objects drawn at their atlas coordinates into a real render texture
// and read back. The GLES device has no wireframe, so the second draw fills the same triangles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GIMetaPass.h"
#include "Runtime/Lighting/RealtimeGI/Tests/GIMetaPassTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Tests/ChannelMasks.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/MesaCurrentDeviceFixture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// A META pass that places the static (UV1) or realtime (UV2) lightmap UVs as the meta pass's
// control vector says, and writes the fragment control in red and green and the output limit over
// the boost in blue: what reaches the program shows in the read-back.
const char* const kMetaShader = R"(Shader "Test/MetaMesa" {
SubShader {
	Pass {
		Tags { "LightMode" = "Meta" }
		Cull Off
		ZTest Always
		ZWrite Off
		Program "vp" {
			SubProgram "gles3 " {
"!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesMultiTexCoord1;
in highp vec4 _glesMultiTexCoord2;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 zolva_LightmapST;
uniform highp vec4 zolva_DynamicLightmapST;
uniform highp vec4 zolva_MetaVertexControl;
void main() {
	highp vec2 uv = zolva_MetaVertexControl.x > 0.5 ? _glesMultiTexCoord1.xy * zolva_LightmapST.xy + zolva_LightmapST.zw
	                                                : _glesMultiTexCoord2.xy * zolva_DynamicLightmapST.xy + zolva_DynamicLightmapST.zw;
	gl_Position = glstate_matrix_mvp * vec4(uv, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp vec4 zolva_MetaFragmentControl;
uniform highp float zolva_MaxOutputValue;
uniform highp float zolva_OneOverOutputBoost;
layout(location = 0) out highp vec4 _glesFragData;
void main() {
	_glesFragData = vec4(zolva_MetaFragmentControl.xy, zolva_MaxOutputValue * zolva_OneOverOutputBoost, 1.0);
}
#endif
"
			}
		}
		Program "fp" {
			SubProgram "gles3 " { "!!GLES3" }
		}
	}
}
Fallback Off
})";

const int kSide = 8;
using Texels = std::vector<uint8_t>;

// What the meta pass writes in each covered texel: the fragment control bytes, the limit 0.97 over
// the boost, opaque.
struct Expected
{
    uint8_t red, green, blue;
};

// The read-back converts through the texture format services, as in the player.
class GIMetaPassMesaTest : public MesaCurrentDeviceTest
{
protected:
    void SetUp() override
    {
        MesaCurrentDeviceTest::SetUp();
        if (device == nullptr)
            return;
        InstallTextureFormatServices();
        auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        m_Owned.push_back(shader->GetInstanceID());
        ASSERT_TRUE(shader->SetScriptText(kMetaShader));
        m_Shader = shader;
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            if (m_Settings != nullptr)
                SetGameManagerAt(kGameManagerSlotLightmapSettings, m_PreviousSettings);
            for (InstanceID id : m_Owned)
                if (Object* object = Object::IDToPointer(id, 0))
                    DestroyObjectImmediately(object, false);
            Renderer::ProcessPendingUpdates();
            GetTempRenderTextureManager()->ReleaseAll();
            SetTextureFormatServices(TextureFormatServices());
        }
        MesaCurrentDeviceTest::TearDown();
    }

    Material& MakeMaterial(uint32_t lightmapFlags)
    {
        Material* material = Material::CreateMaterialFromShader(m_Shader, 0);
        m_Owned.insert(m_Owned.begin(), material->GetInstanceID());
        material->SetLightmapFlags(lightmapFlags);
        return *material;
    }

    // A unit quad in UV1 and the same quad one unit to the right in UV2, so the two UV sets land in
    // different atlas texels.
    MeshRenderer& MakeRenderer(Material& material)
    {
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Owned.push_back(mesh->GetInstanceID());
        mesh->ResizeVertices(4, kPosition | kUV1 | (1u << kShaderChannelTexCoord2));
        const Vector2f corners[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
        for (uint32_t v = 0; v < 4; ++v)
        {
            mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(v) =
                Vector3f(corners[v].x, corners[v].y, 0.0f);
            mesh->GetStridedChannel<Vector2f>(kShaderChannelTexCoord1, kChannelFormatFloat, 2).At(v) = corners[v];
            mesh->GetStridedChannel<Vector2f>(kShaderChannelTexCoord2, kChannelFormatFloat, 2).At(v) =
                corners[v] + Vector2f(1.0f, 0.0f);
        }
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices16(indices, 6, 0, kPrimitiveTriangles);
        return MakeMetaPassRenderer(*mesh, {&material}, m_Owned);
    }

    // The renderer's quad scaled by half into the atlas at (x, y).
    static GIMetaPassInstance Instance(const Renderer& renderer, float x, float y)
    {
        GIMetaPassInstance instance;
        instance.instanceID = renderer.GetInstanceID();
        const float scaleOffset[4] = {0.5f, 0.5f, x, y};
        memcpy(instance.atlasScaleOffset, scaleOffset, sizeof(scaleOffset));
        return instance;
    }

    void SetAlbedoBoost(float boost)
    {
        auto* settings =
            static_cast<LightmapSettings*>(Object::Produce(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Owned.push_back(settings->GetInstanceID());
        settings->GetGISettings().m_AlbedoBoost = boost;
        m_PreviousSettings = GetGameManagerAt(kGameManagerSlotLightmapSettings);
        SetGameManagerAt(kGameManagerSlotLightmapSettings, settings);
        m_Settings = settings;
    }

    Shader* m_Shader = nullptr;
    std::vector<InstanceID> m_Owned;
    LightmapSettings* m_Settings = nullptr;
    Object* m_PreviousSettings = nullptr;
};

// Compares an 8 × 8 RGBA read-back with the texels of the given quarters (0 lower left, 1 lower
// right, 2 upper left, 3 upper right; row 0 is the atlas's v = 0) covered in colour and the rest
// empty. Blue, the scaled limit, may round either way on the GPU.
void ExpectQuarters(const Texels& texels, const std::vector<int>& quarters, Expected colour, const std::string& what)
{
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            const int quarter = (y >= kSide / 2 ? 2 : 0) + (x >= kSide / 2 ? 1 : 0);
            bool covered = false;
            for (int q : quarters)
                covered = covered || q == quarter;
            const uint8_t* t = &texels[size_t(y * kSide + x) * 4];
            const std::string where = what + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            if (!covered)
            {
                ASSERT_EQ(0, t[0] | t[1] | t[2] | t[3]) << where;
                continue;
            }
            ASSERT_EQ(colour.red, t[0]) << where;
            ASSERT_EQ(colour.green, t[1]) << where;
            ASSERT_NEAR(colour.blue, t[2], 1) << where;
            ASSERT_EQ(255, t[3]) << where;
        }
    }
}
} // namespace

TEST_F(GIMetaPassMesaTest, ObjectsLandAtTheirAtlasTexelsWithTheControlValuesTheyWereDrawnWith)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    Material& realtime = MakeMaterial(1);
    Material& baked = MakeMaterial(2);
    MeshRenderer& lower = MakeRenderer(realtime);
    MeshRenderer& upper = MakeRenderer(baked);
    // Realtime UVs (UV2) put the lower object in the lower right quarter, static UVs (UV1) in the
    // lower left; the upper object sits a half higher.
    const GIMetaPassInstance instances[] = {Instance(lower, 0.0f, 0.0f), Instance(upper, 0.0f, 0.5f)};

    struct Case
    {
        const char* name;
        bool albedo;
        int flags;
        std::vector<int> quarters;
        Expected colour;
    };
    const uint8_t limit = 247; // 0.97 of 255
    const Case cases[] = {
        {"albedo, realtime UVs", true, kGIMetaAlbedo, {1, 3}, {255, 0, limit}},
        {"albedo, static UVs", true, kGIMetaAlbedo | kGIMetaStaticLightmapUVs, {0, 2}, {255, 0, limit}},
        {"realtime emission", false, kGIMetaRealtimeEmission | kGIMetaStaticLightmapUVs, {0}, {0, 255, limit}},
        {"realtime and baked emission", false, kGIMetaRealtimeEmission | kGIMetaBakedEmission | kGIMetaStaticLightmapUVs, {0, 2}, {0, 255, limit}},
        {"baked emission", false, kGIMetaBakedEmission, {3}, {0, 255, limit}},
    };
    for (const Case& c : cases)
    {
        Texels output(size_t(kSide) * kSide * 4, 0xEE);
        const bool rendered = c.albedo ? RenderGIAlbedo(kSide, kSide, instances, 2, output.data(), 0, 0, c.flags, false, nullptr)
                                       : RenderGIEmission(kSide, kSide, instances, 2, output.data(), 0, 0, c.flags, false, nullptr);
        ASSERT_TRUE(rendered) << c.name;
        ExpectQuarters(output, c.quarters, c.colour, c.name);
    }

    // The albedo boost divides what the pass may output.
    SetAlbedoBoost(2.0f);
    Texels output(size_t(kSide) * kSide * 4);
    ASSERT_TRUE(RenderGIAlbedo(kSide, kSide, instances, 1, output.data(), 0, 0, kGIMetaAlbedo, false, nullptr));
    ExpectQuarters(output, {1}, {255, 0, 124}, "boost 2");
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

TEST_F(GIMetaPassMesaTest, TheReadBackIsDilatedWithinChartsAndDownsampled)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    MeshRenderer& renderer = MakeRenderer(MakeMaterial(0));
    const GIMetaPassInstance instance = Instance(renderer, 0.0f, 0.0f);
    const int flags = kGIMetaAlbedo | kGIMetaStaticLightmapUVs;

    // The lower left 4 × 4 texels are covered; one dilation pass fills the ring x = 4 and y = 4
    // around them, and the 2 × 2 means halve the edge and quarter the corner.
    Texels output(size_t(kSide / 2) * (kSide / 2) * 4, 0xEE);
    ASSERT_TRUE(RenderGIAlbedo(kSide, kSide, &instance, 1, output.data(), 1, 1, flags, true, nullptr));
    auto texel = [&](int x, int y) { return &output[size_t(y * (kSide / 2) + x) * 4]; };
    struct Row
    {
        int x, y;
        uint8_t red, alpha;
    };
    const Row unmapped[] = {{0, 0, 255, 255}, {1, 1, 255, 255}, {2, 0, 127, 127}, {0, 2, 127, 127}, {2, 2, 63, 63}, {3, 0, 0, 0}, {3, 3, 0, 0}};
    for (const Row& r : unmapped)
    {
        EXPECT_EQ(r.red, texel(r.x, r.y)[0]) << r.x << ", " << r.y;
        EXPECT_EQ(0, texel(r.x, r.y)[1]) << r.x << ", " << r.y;
        EXPECT_EQ(r.alpha, texel(r.x, r.y)[3]) << r.x << ", " << r.y;
    }

    // Texels right of x = 3 form another chart: the covered ones do not fill them.
    std::vector<uint32_t> charts(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            charts[size_t(y * kSide + x)] = x >= kSide / 2 ? 2u : 1u;
    ASSERT_TRUE(RenderGIAlbedo(kSide, kSide, &instance, 1, output.data(), 1, 1, flags, true, charts.data()));
    const Row mapped[] = {{0, 0, 255, 255}, {2, 0, 0, 0}, {2, 2, 0, 0}, {0, 2, 127, 127}, {1, 2, 127, 127}};
    for (const Row& r : mapped)
    {
        EXPECT_EQ(r.red, texel(r.x, r.y)[0]) << "charts " << r.x << ", " << r.y;
        EXPECT_EQ(r.alpha, texel(r.x, r.y)[3]) << "charts " << r.x << ", " << r.y;
    }
}

TEST_F(GIMetaPassMesaTest, WithoutARenderTextureTheOutputIsUntouched)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    MeshRenderer& renderer = MakeRenderer(MakeMaterial(1));
    const GIMetaPassInstance instance = Instance(renderer, 0.0f, 0.0f);
    Texels output(64, 0xEE);
    const Texels untouched = output;
    EXPECT_FALSE(RenderGIAlbedo(-4, 4, &instance, 1, output.data(), 1, 1, kGIMetaAlbedo, true, nullptr));
    EXPECT_FALSE(RenderGIEmission(-4, 4, &instance, 1, output.data(), 1, 1, kGIMetaRealtimeEmission, true, nullptr));
    EXPECT_EQ(untouched, output);
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}
