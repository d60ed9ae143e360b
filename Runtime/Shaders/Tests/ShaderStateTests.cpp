/*
 * Checks how ShaderState turns float settings, given as literals or read from a property sheet,
 * into blend, depth, raster and stencil descriptors and then into cached device states. The tests
 * follow the path a draw takes: property ids are collected, their current values are hashed into a
 * key, and the key selects or creates a set of device states. Further tests cover which blend
 * setups the device capabilities allow and how a Pass fills in vertex channels for fixed-function
 * use. The fixture supplies a recording device, a local sheet and a global state, so what the
 * tests write to those sheets decides the expected numbers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/CoreServices/Utilities/HashFunctions.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"

using namespace Quorvel;

namespace
{
// The property index is what ties the setting to a sheet; the literal 0 beside it is not the value
// under test. Tests write the real value with SetFloat under the same name.
BoundFloat Bound(const char* property)
{
    return BoundFloat(0.0f, FastPropertyName(property).index);
}

// Members are built in declaration order, so the device is installed before the global state and
// the local sheet exist. On the way out the destructor body releases the sheet first, and scope,
// declared first, uninstalls the device last. Keep scope at the top if members are added.
class ShaderStateTest : public testing::Test
{
protected:
    ShaderStateTest() : local(ZOLVA_NEW(PropertySheet, kMemShader)()) {}
    ~ShaderStateTest() override { local->Release(); }

    ScopedShaderTestDevice scope;
    ShaderTestDevice& device = scope.device;
    ShaderGlobalState global;
    PropertySheet* local;
};
}

TEST_F(ShaderStateTest, BoundValuesSaturateIntoTheirRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One row writes the same float to five properties and lists what each descriptor field must
    // then hold.
    struct Case
    {
        float value;
        int factor; // blend factor, 0..10
        int op; // blend operation, 0..35
        int compare; // depth compare, 0..8
        int cull; // 0..2
        int32_t bias; // depth bias, unclamped
    };
    // Fractions are cut off, not rounded: 5.9 gives 5, and 12.7 gives 12 for the operation and the
    // bias. The limit of each field then applies, so 12.7 becomes 10 as a factor, 8 as a compare
    // and 2 as a cull mode. Negative values stop at 0 except for the bias, which keeps -3. NaN
    // must give 0, and values beyond the int range must end at INT_MAX or INT_MIN.
    const Case cases[] = {
        {12.7f, 10, 12, 8, 2, 12},
        {-3.0f, 0, 0, 0, 0, -3},
        {5.9f, 5, 5, 5, 2, 5},
        {nan, 0, 0, 0, 0, 0},
        {1e20f, 10, 35, 8, 2, INT_MAX},
        {-1e20f, 0, 0, 0, 0, INT_MIN},
        {std::numeric_limits<float>::infinity(), 10, 35, 8, 2, INT_MAX},
    };
    // The state is set up once and reused for each row, so the builds must read the sheet again
    // every time and not remember an earlier result.
    ShaderState state;
    state.srcBlend = Bound("_SrcBlend");
    state.blendOp = Bound("_BlendOp");
    state.zTest = Bound("_ZTest");
    state.cull = Bound("_Cull");
    state.offsetUnits = Bound("_OffsetUnits");
    for (const Case& c : cases)
    {
        // Overwrites all five properties, so no value from the previous row can leak into this
        // one.
        for (const char* name : {"_SrcBlend", "_BlendOp", "_ZTest", "_Cull", "_OffsetUnits"})
            local->SetFloat(FastPropertyName(name), c.value);
        GfxBlendState blend;
        GfxDepthState depth;
        GfxRasterState raster;
        state.BuildBlendDesc(local, global, blend);
        state.BuildDepthDesc(local, global, depth);
        state.BuildRasterDesc(local, global, raster);
        EXPECT_EQ(c.factor, blend.srcBlend) << c.value;
        EXPECT_EQ(c.op, blend.blendOp) << c.value;
        EXPECT_EQ(c.compare, depth.depthFunc) << c.value;
        EXPECT_EQ(c.cull, raster.cullMode) << c.value;
        EXPECT_EQ(c.bias, raster.depthBias) << c.value;
    }
}

TEST_F(ShaderStateTest, LiteralDefaultsGiveTheDeviceDefaults)
{
    ShaderState state;
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
    blend.srcBlend = 7; // overwritten by the build
    state.BuildBlendDesc(local, global, blend);
    state.BuildDepthDesc(local, global, depth);
    state.BuildRasterDesc(local, global, raster);
    // Takes the cull mode that BuildRasterDesc has just written, so the raster build has to come
    // first.
    state.BuildStencilDesc(local, global, raster.cullMode, stencil);
    // The comparison is bytewise against a default-constructed descriptor, which also covers the
    // fields that have no expectation of their own here.
    const GfxBlendState defaultBlend;
    const GfxStencilState defaultStencil;
    EXPECT_EQ(0, memcmp(&blend, &defaultBlend, sizeof(blend)));
    EXPECT_TRUE(depth.depthWrite);
    EXPECT_EQ(kFuncLEqual, depth.depthFunc);
    EXPECT_EQ(kCullBack, raster.cullMode);
    EXPECT_EQ(0, memcmp(&stencil, &defaultStencil, sizeof(stencil)));
}

TEST_F(ShaderStateTest, StencilFacesFollowCull)
{
    struct Case
    {
        bool general; // the general block sets compare 3
        int cull;
        int frontCompare;
        int backCompare;
        bool enabled;
    };
    // The general block applies to the faces that are not culled, and a culled face uses its own
    // block. With front culling the back face gets the general Equal although stencilBack says
    // Less, while the front face stays at Always. With back culling the roles swap: front Equal,
    // back Less. With culling off both faces take Equal. In the last row the general block is left
    // at its defaults, so the visible back face falls back to its own Less.
    const Case cases[] = {
        {true, kCullFront, kFuncAlways, kFuncEqual, true},
        {true, kCullBack, kFuncEqual, kFuncLess, true},
        {true, kCullOff, kFuncEqual, kFuncEqual, true},
        {false, kCullFront, kFuncAlways, kFuncLess, true},
    };
    for (const Case& c : cases)
    {
        ShaderState state;
        if (c.general)
        {
            state.stencil.compare = BoundFloat(kFuncEqual);
            state.stencil.pass = BoundFloat(kStencilOpReplace);
        }
        state.stencilBack.compare = BoundFloat(kFuncLess);
        GfxStencilState desc;
        state.BuildStencilDesc(local, global, c.cull, desc);
        EXPECT_EQ(c.frontCompare, desc.stencilFuncFront) << c.general << " cull " << c.cull;
        EXPECT_EQ(c.backCompare, desc.stencilFuncBack) << c.general << " cull " << c.cull;
        EXPECT_EQ(c.enabled, desc.stencilEnable);
        // In this row the front face is the visible one, so the pass operation must arrive from
        // the general block together with the compare.
        if (c.general && c.cull == kCullBack)
        {
            EXPECT_EQ(kStencilOpReplace, desc.stencilPassOpFront);
        }
    }

    // Bound operations saturate; masks keep their low byte; a default face stays disabled.
    ShaderState bound;
    bound.stencil.fail = Bound("_StencilFail");
    bound.stencilReadMask = Bound("_ReadMask");
    local->SetFloat(FastPropertyName("_StencilFail"), 99.0f);
    local->SetFloat(FastPropertyName("_ReadMask"), 300.0f);
    GfxStencilState desc;
    bound.BuildStencilDesc(local, global, kCullOff, desc);
    EXPECT_EQ(kStencilOpDecrWrap, desc.stencilFailOpFront);
    EXPECT_EQ(kStencilOpDecrWrap, desc.stencilFailOpBack);
    // 300 is 256 + 44, so the mask becomes 44. Saturating it like the operations would give 255
    // instead.
    EXPECT_EQ(300 & 0xFF, desc.readMask);
    EXPECT_EQ(255, desc.writeMask);
    ShaderState plain;
    GfxStencilState plainDesc;
    plain.BuildStencilDesc(local, global, kCullBack, plainDesc);
    EXPECT_FALSE(plainDesc.stencilEnable);
}

TEST_F(ShaderStateTest, CollectStatePropertiesKeepsMaterialIdsOnceAndFlagsUndeclaredOnes)
{
    PropertySheet* defaults = ZOLVA_NEW(PropertySheet, kMemShader)();
    defaults->SetFloat(FastPropertyName("_SrcBlend"), 1.0f);
    defaults->SetFloat(FastPropertyName("_DstBlend"), 0.0f);
    ShaderState state;
    state.srcBlend = Bound("_SrcBlend");
    state.dstBlend = Bound("_DstBlend");
    // Names the same property as srcBlend, so the collected list must not grow for it.
    state.srcBlendAlpha = Bound("_SrcBlend");
    state.zTest = BoundFloat(0.0f, int32_t(kBuiltinVectorBit | 3)); // a built-in: never keyed
    dynamic_array<int32_t> shaderProperties;
    shaderProperties.push_back(FastPropertyName("_DstBlend").index);
    state.CollectStateProperties(*defaults, shaderProperties);
    // The ids appear as _SrcBlend, then _DstBlend. The repeated alpha factor and the built-in
    // depth compare add nothing.
    ASSERT_EQ(2u, state.stateProperties.size());
    EXPECT_EQ(FastPropertyName("_SrcBlend").index, state.stateProperties[0]);
    EXPECT_EQ(FastPropertyName("_DstBlend").index, state.stateProperties[1]);
    EXPECT_FALSE(state.keyedByCurrentValues);
    // _DstBlend was in the shader's list beforehand, so only _SrcBlend is appended, at index 1.
    ASSERT_EQ(2u, shaderProperties.size());
    EXPECT_EQ(FastPropertyName("_SrcBlend").index, shaderProperties[1]);

    // This property has no value in defaults, which is what turns keyedByCurrentValues on. The
    // second collection must end with three ids, not five, so the two known ones are not listed
    // twice.
    state.stencilBack.zFail = Bound("_UndeclaredZFail");
    state.CollectStateProperties(*defaults, shaderProperties);
    EXPECT_EQ(3u, state.stateProperties.size());
    EXPECT_TRUE(state.keyedByCurrentValues);
    defaults->Release();
}

TEST_F(ShaderStateTest, StateKeyHashesTheCurrentValuesInListOrder)
{
    dynamic_array<int32_t> ids;
    // An empty id list gives key 0, without hashing anything.
    EXPECT_EQ(0, ShaderState::ComputeStateKey(ids, local, global));

    const FastPropertyName a("_KeyA"), b("_KeyB");
    ids.push_back(a.index);
    ids.push_back(b.index);
    // One value lives only in the local sheet and the other only in the global one, so the key is
    // right only if the lookup consults both.
    local->SetFloat(a, 5.0f);
    global.sheet.SetFloat(b, 7.0f);
    const float expectedValues[2] = {5.0f, 7.0f};
    // The key is the hash of the raw floats in list order: two values, 8 bytes. Changing the
    // order, the seed or the hash function changes the keys.
    EXPECT_EQ(int32_t(MurmurHash2A(expectedValues, 8, 0x9747b28c)), ShaderState::ComputeStateKey(ids, local, global));

    // Beyond the stack buffer the key is still the hash of every value.
    std::vector<float> many;
    dynamic_array<int32_t> manyIds;
    // Repeated ids each contribute their value again, so 700 ids hash 2800 bytes.
    for (int i = 0; i < 700; ++i)
    {
        manyIds.push_back(i % 2 == 0 ? a.index : b.index);
        many.push_back(i % 2 == 0 ? 5.0f : 7.0f);
    }
    EXPECT_EQ(int32_t(MurmurHash2A(many.data(), int32_t(many.size() * 4), 0x9747b28c)),
              ShaderState::ComputeStateKey(manyIds, local, global));
}

TEST_F(ShaderStateTest, EqualValuesShareOneCacheEntry)
{
    ShaderState state;
    state.srcBlend = Bound("_SrcBlend");
    PropertySheet* defaults = ZOLVA_NEW(PropertySheet, kMemShader)();
    defaults->SetFloat(FastPropertyName("_SrcBlend"), 1.0f);
    dynamic_array<int32_t> shaderProperties;
    state.CollectStateProperties(*defaults, shaderProperties);
    // Makes the entry for key 0 from the default values. It becomes deviceStates[0], which the
    // lookup at the end of the test falls back to.
    state.GetOrCreateDeviceStates(0, defaults, global);

    PropertySheet* other = ZOLVA_NEW(PropertySheet, kMemShader)();
    local->SetFloat(FastPropertyName("_SrcBlend"), kBlendSrcAlpha);
    other->SetFloat(FastPropertyName("_SrcBlend"), kBlendSrcAlpha);
    const int32_t keyA = ShaderState::ComputeStateKey(shaderProperties, local, global);
    const int32_t keyB = ShaderState::ComputeStateKey(shaderProperties, other, global);
    EXPECT_EQ(keyA, keyB);
    const DeviceStateSet& a = state.GetOrCreateDeviceStates(keyA, local, global);
    // The blend pointer is copied out before the next call, which may add to deviceStates. The
    // device holds its state objects through unique_ptr, so this pointer stays valid when more are
    // created.
    const DeviceBlendState* blendA = a.blend;
    const DeviceStateSet& b = state.GetOrCreateDeviceStates(keyB, other, global);
    EXPECT_EQ(blendA, b.blend);
    // One entry for the defaults and one shared by both sheets, because the key depends on values
    // and not on which sheet holds them.
    EXPECT_EQ(2u, state.deviceStates.size());
    EXPECT_EQ(kBlendSrcAlpha, blendA->sourceState.srcBlend);

    other->SetFloat(FastPropertyName("_SrcBlend"), kBlendOneMinusSrcAlpha);
    const int32_t keyC = ShaderState::ComputeStateKey(shaderProperties, other, global);
    EXPECT_NE(keyA, keyC);
    const DeviceStateSet& c = state.GetOrCreateDeviceStates(keyC, other, global);
    EXPECT_EQ(kBlendOneMinusSrcAlpha, c.blend->sourceState.srcBlend);
    EXPECT_EQ(3u, state.deviceStates.size());
    // The test device counts each create request, even one it answers from its own cache. Three
    // requests for four lookups therefore show that keyB was served by ShaderState without asking
    // the device.
    EXPECT_EQ(3, device.blendStates.createCalls);

    // An unknown key finds the first entry.
    EXPECT_EQ(&state.deviceStates[0], state.FindDeviceStates(12345));
    other->Release();
    defaults->Release();
}

TEST_F(ShaderStateTest, DeviceSupportFollowsTheBlendCapabilities)
{
    struct Case
    {
        const char* name;
        int src, dst, srcAlpha, dstAlpha, op, opAlpha;
        bool square, separate, subtract, minMax, advanced;
        bool supported;
    };
    // Source colour as source factor, or destination colour as destination factor, needs
    // hasBlendSquare. Alpha factors that differ from the colour factors need
    // hasSeparateAlphaBlend. Operations 1 and 2 need hasBlendSubtract, and 4 needs hasBlendMinMax.
    // The logical operation 7 is refused even with every capability on. An advanced operation
    // needs hasAdvancedBlend and must be the same for colour and alpha: 21 with 21 passes, but 21
    // with 0 or 0 with 22 fails.
    const Case cases[] = {
        {"plain", 1, 0, 1, 0, 0, 0, false, false, false, false, false, true},
        {"source colour factor", 3, 0, 3, 0, 0, 0, false, true, true, true, true, false},
        {"source colour factor with caps", 3, 0, 3, 0, 0, 0, true, false, false, false, false, true},
        {"destination colour factor", 1, 2, 1, 2, 0, 0, false, true, true, true, true, false},
        {"separate alpha without caps", 5, 10, 1, 0, 0, 0, true, false, true, true, true, false},
        {"separate alpha", 5, 10, 1, 0, 0, 0, false, true, false, false, false, true},
        {"subtract", 1, 1, 1, 1, 1, 1, false, false, false, false, false, false},
        {"subtract with caps", 1, 1, 1, 1, 2, 2, false, false, true, false, false, true},
        {"max", 1, 1, 1, 1, 4, 4, false, false, true, false, false, false},
        {"logical", 1, 0, 1, 0, 7, 0, true, true, true, true, true, false},
        {"advanced", 1, 0, 1, 0, 21, 21, false, false, false, false, true, true},
        {"advanced colour only", 1, 0, 1, 0, 21, 0, false, true, false, false, true, false},
        {"advanced alpha only", 1, 0, 1, 0, 0, 22, false, true, false, false, true, false},
    };
    // The capabilities are shared state that the loop edits in place, so a copy is put back at the
    // end. The loop uses EXPECT, which does not return early and so cannot skip that restore.
    GraphicsCaps saved = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasBlendSquare = c.square;
        caps.hasSeparateAlphaBlend = c.separate;
        caps.hasBlendSubtract = c.subtract;
        caps.hasBlendMinMax = c.minMax;
        caps.hasAdvancedBlend = c.advanced;
        // A fresh state for each row is needed because each one uses key 0 and would otherwise get
        // the set cached for the row before.
        ShaderState state;
        state.srcBlend = BoundFloat(float(c.src));
        state.dstBlend = BoundFloat(float(c.dst));
        state.srcBlendAlpha = BoundFloat(float(c.srcAlpha));
        state.dstBlendAlpha = BoundFloat(float(c.dstAlpha));
        state.blendOp = BoundFloat(float(c.op));
        state.blendOpAlpha = BoundFloat(float(c.opAlpha));
        state.GetOrCreateDeviceStates(0, local, global);
        EXPECT_EQ(c.supported, state.IsDeviceSupported()) << c.name;
        // An invalid program overrides the blend verdict, even in rows that were supported a
        // moment ago.
        state.hasInvalidProgram = true;
        EXPECT_FALSE(state.IsDeviceSupported()) << c.name;
    }
    GetGraphicsCaps() = saved;
}

TEST_F(ShaderStateTest, FixedFunctionChannelsCompleteThePassBindings)
{
    PropertySheet* defaults = ZOLVA_NEW(PropertySheet, kMemShader)();
    defaults->GetOrCreateTextureProperty(FastPropertyName("_MainTex"));
    TextureCombinerDesc stages[2];
    // Stage 0 names a texture that defaults contains and stage 1 one that it does not. The
    // difference matters only once a generic coordinate is bound, as the second pass below shows.
    stages[0].textureProperty = FastPropertyName("_MainTex").index;
    stages[1].textureProperty = FastPropertyName("_NotInTheDefaults").index;

    Pass* nothingBound = ZOLVA_NEW(Pass, kMemShader)(Pass::kKindNormal);
    // Lighting asks for a normal and colorMaterial for a vertex colour, so the channel setup must
    // add both although nothing was bound.
    nothingBound->state.lighting = true;
    nothingBound->state.colorMaterial = 1;
    nothingBound->SetCombiners(stages, 2);
    nothingBound->SetupFixedFunctionChannels(*defaults);
    EXPECT_EQ(kShaderChannelVertex, nothingBound->channels.GetSourceForTarget(kVertexCompVertex));
    EXPECT_EQ(kShaderChannelNormal, nothingBound->channels.GetSourceForTarget(kVertexCompNormal));
    EXPECT_EQ(kShaderChannelColor, nothingBound->channels.GetSourceForTarget(kVertexCompColor));
    EXPECT_EQ(kShaderChannelTexCoord0, nothingBound->channels.GetSourceForTarget(kVertexCompTexCoord0));
    // With no coordinate bound, both stages read TexCoord0, whether or not their texture is
    // declared.
    EXPECT_EQ(kShaderChannelTexCoord0, nothingBound->channels.GetSourceForTarget(kVertexCompTexCoord0 + 1));
    nothingBound->Release();

    Pass* generic = ZOLVA_NEW(Pass, kMemShader)(Pass::kKindNormal);
    generic->channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord);
    generic->SetCombiners(stages, 2);
    generic->SetupFixedFunctionChannels(*defaults);
    EXPECT_EQ(kShaderChannelTexCoord1, generic->channels.GetSourceForTarget(kVertexCompTexCoord0));
    // The generic binding is spread over the stages whose texture is declared. Stage 0 receives
    // TexCoord1, stage 1 gets no source, and the generic target itself is removed.
    EXPECT_EQ(-1, generic->channels.GetSourceForTarget(kVertexCompTexCoord0 + 1));
    EXPECT_EQ(-1, generic->channels.GetSourceForTarget(kVertexCompTexCoord));
    EXPECT_EQ(kShaderChannelVertex, generic->channels.GetSourceForTarget(kVertexCompVertex));
    generic->Release();

    // With a vertex program only the generic coordinate target is dropped.
    Pass* programmed = ZOLVA_NEW(Pass, kMemShader)(Pass::kKindNormal);
    Program* vertex = ZOLVA_NEW(Program, kMemShader)(1, kShaderStageVertex);
    vertex->AddSubProgram(ZOLVA_NEW(SubProgram, kMemShader)("!!GLES3 channels", nullptr));
    programmed->state.AddProgram(kShaderStageVertex, vertex);
    // Drops the test's own reference while the pass still uses the program, so AddProgram must
    // have taken a reference for the state.
    vertex->Release();
    programmed->channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord);
    programmed->channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    programmed->SetupFixedFunctionChannels(*defaults);
    EXPECT_EQ(-1, programmed->channels.GetSourceForTarget(kVertexCompTexCoord));
    EXPECT_EQ(kShaderChannelNormal, programmed->channels.GetSourceForTarget(kVertexCompNormal));
    // A vertex program names its own inputs, so no position is added here, unlike in the two
    // passes above.
    EXPECT_EQ(-1, programmed->channels.GetSourceForTarget(kVertexCompVertex));
    programmed->Release();
    defaults->Release();
}
