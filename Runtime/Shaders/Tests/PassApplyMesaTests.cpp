#include <gtest/gtest.h>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Tests/MesaCurrentDeviceFixture.h"

using namespace Quorvel;

namespace
{
const char* const kTintedProgram =
    "!!GLES3"
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 _glesVertex;\n"
    "void main() { gl_Position = _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "precision mediump float;\n"
    "uniform vec4 _Tint;\n"
    "out vec4 color;\n"
    "void main() { color = _Tint; }\n"
    "#endif\n";

// A real pass on the GLES device over Mesa: the variant is compiled on first use, its
// uniform comes from the material's sheet, and the cached blend state masks a channel.
class PassApplyMesaTest : public MesaCurrentDeviceTest
{
};
}

TEST_F(PassApplyMesaTest, AppliedPassDrawsWithTheSheetsTintAndItsColorMask)
{
    Program* vertex = ZOLVA_NEW(Program, kMemShader)(1, kShaderStageVertex);
    vertex->AddSubProgram(ZOLVA_NEW(SubProgram, kMemShader)(kTintedProgram, nullptr));
    Pass* pass = ZOLVA_NEW(Pass, kMemShader)(Pass::kKindNormal);
    pass->state.AddProgram(kShaderStageVertex, vertex);
    vertex->Release();
    pass->state.cull = BoundFloat(kCullOff);
    pass->state.colorMask = BoundFloat(0.0f, FastPropertyName("_MesaColorMask").index);

    PropertySheet* material = ZOLVA_NEW(PropertySheet, kMemShader)();
    material->SetVector(FastPropertyName("_Tint"), Vector4f(1, 1, 0, 1));
    material->SetFloat(FastPropertyName("_MesaColorMask"), float(kColorWriteR | kColorWriteB | kColorWriteA));
    ShaderGlobalState global;
    PropertySheet* defaults = ZOLVA_NEW(PropertySheet, kMemShader)();
    defaults->SetFloat(FastPropertyName("_MesaColorMask"), float(kColorWriteAll));
    dynamic_array<int32_t> shaderProperties;
    pass->state.CollectStateProperties(*defaults, shaderProperties);
    const int32_t key = ShaderState::ComputeStateKey(shaderProperties, material, global);
    pass->state.GetOrCreateDeviceStates(key, material, global);

    // Program parameters are named through the live property registry while the variant compiles.
    const ChannelAssigns* channels = pass->ApplyPass(key, material, global, nullptr, 0);
    ASSERT_NE(nullptr, channels);
    ASSERT_NE(nullptr, vertex->GetSubProgram(0)->GetGpuProgram());
    EXPECT_TRUE(device->IsShaderActive(kShaderStageVertex));

    VertexBuffer* vertices = DrawCoveringTriangle(*channels);

    // Yellow tint with green masked off: red over the black clear.
    EXPECT_EQ(0xFF0000FFu, Pixel(kSize / 2, kSize / 2));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    device->DeleteVertexBuffer(vertices);
    pass->Release();
    defaults->Release();
    material->Release();
}
