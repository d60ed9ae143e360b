#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

namespace
{
// A sprite-like shader: premultiplied blending, no culling or depth writes, a tint from the
// material. One GLES3 text carries both stages; the fragment program is empty.
const char* const kSpriteLikeShader = R"(Shader "Tests/SpriteLike" {
Properties { _Color ("Tint", Color) = (1, 1, 1, 1) }
SubShader {
	Tags { "Queue" = "Transparent" }
	Pass {
		Cull Off
		ZWrite Off
		Blend One OneMinusSrcAlpha
		Program "vp" { SubProgram { "!!GLES3#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform vec4 _Color;
out vec4 color;
void main() { color = _Color; }
#endif
" } }
		Program "fp" { SubProgram { "!!GLES3" } }
	}
}
})";

class ShaderAssetMesaTest : public MesaTargetFixtureOf<16>
{
protected:
    void SetUp() override
    {
        MesaTargetFixtureOf<16>::SetUp();
        if (device != nullptr)
            SetGfxDevice(device);
    }

    void TearDown() override
    {
        SetGfxDevice(nullptr);
        MesaTargetFixtureOf<16>::TearDown();
    }
};
}

TEST_F(ShaderAssetMesaTest, BuiltSpriteLikeShaderBlendsItsTintOverTheTarget)
{
    if (device == nullptr)
        GTEST_SKIP() << "no Mesa device";
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    ASSERT_TRUE(shader->SetScriptText(kSpriteLikeShader));
    EXPECT_EQ(3000, shader->GetRuntimeShader()->queue);

    Quorvel::PropertySheet* material = shader->CreatePropertySheet();
    material->SetVector(FastPropertyName("_Color"), Vector4f(0.5f, 0.0f, 0.0f, 0.5f));
    const ChannelAssigns* channels = shader->ApplyPass(0, 0, 0, material, GetShaderGlobalState());
    ASSERT_NE(nullptr, channels);

    const float triangle[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    VertexBuffer* vertices = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(vertices, 0, 0, sizeof(triangle), triangle);
    VertexChannelsLayout layout{};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexStreamSource stream{vertices, 12};
    DrawBuffersRange range;
    range.vertexCount = 3;
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), *channels);

    // Half-transparent premultiplied red over opaque black.
    uint8_t rgba[4];
    PixelBytes(kSize / 2, kSize / 2, rgba);
    EXPECT_LE(std::abs(int(rgba[0]) - 128), 1);
    EXPECT_EQ(0, rgba[1]);
    EXPECT_EQ(0, rgba[2]);
    EXPECT_EQ(255, rgba[3]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    device->DeleteVertexBuffer(vertices);
    material->Release();
    DestroySingleObject(shader);
}
