/*
 * Applies hand-built passes against a recording test device and a fake environment, then checks
 * what was bound, cached, grabbed or hashed. A test for a drawing pass adds programs and state to
 * a Pass, creates its device states under a key, fills the local and global property sheets and
 * calls Apply, which looks the states up by that key. Grab passes skip the programs and are judged
 * by the requests, grabs and releases the environment noted. Failing passes also queue the
 * fixture's asset, and the outcome shows after Shader::ProcessDeferredChecks. The environment
 * pointer, grab textures and stencil switch outlive a pass, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Utilities/HashFunctions.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/PassApply.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

using namespace Quorvel;

namespace
{
// The systems above the shaders as a pass sees them: a camera and pooled textures (plain 2D
// textures standing in for render textures).
class FakePassEnvironment : public IPassApplyEnvironment
{
public:
    // Destroys the textures here and not on release, so pointers kept in the released and grabs
    // lists stay valid for the whole test. The fixture's destructor body has already reset the
    // grab textures and unset the environment by then.
    ~FakePassEnvironment() override
    {
        for (Texture* texture : made)
            DestroySingleObject(texture);
    }

    // The camera is written even when the answer is false, so the result alone tells whether there
    // is one.
    bool GetCurrentCamera(GrabPassCamera& out) override
    {
        out = camera;
        return hasCamera;
    }
    int GetSceneFogMode() override { return sceneFogMode; }
    // The 64x32 size is far from the camera's 100.2x50.5, so a request shows which of the two it
    // was derived from. The size is written whatever the result says.
    bool GetActiveRenderTargetSize(int& width, int& height) override
    {
        width = 64;
        height = 32;
        return renderTextureActive;
    }
    Texture* GetTemporaryRenderTexture(int width, int height, int depth, int format, int flags, int aa) override
    {
        // Recorded before the empty-pool check, so a refused request counts too. The flags and aa
        // arguments are not kept.
        requests.push_back({width, height, depth, format});
        if (poolEmpty)
            return nullptr;
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The named grab test expects 1 after the grab, so starting from 0 proves that the value
        // was changed on the way.
        texture->GetSettings().m_FilterMode = 0; // grabs sample bilinearly whatever the pool gives
        // This list owns the textures; the grabs and released lists hold plain pointers to the
        // same objects.
        made.push_back(texture);
        return texture;
    }
    // Only notes the texture. It does not go back into a pool, so a later request gets a new
    // object and old and new can be told apart by address.
    void ReleaseTemporaryRenderTexture(Texture* texture) override { released.push_back(texture); }
    void GrabPixels(Texture* texture, int x, int y, int width, int height) override
    {
        grabs.push_back({texture, x, y, width, height});
    }

    struct Request
    {
        int width, height, depth, format;
    };
    struct GrabRecord
    {
        Texture* texture;
        int x, y, width, height;
    };

    // The fractions make the rounding visible: the left edge 10.4 goes down to 10, the bottom edge
    // 20.6 up to 21, the right edge 10.4 + 100.2 = 110.6 up to 111 and the top edge 20.6 + 50.5 =
    // 71.1 down to 71.
    GrabPassCamera camera = {Rectf(10.4f, 20.6f, 100.2f, 50.5f), false};
    bool hasCamera = true;
    bool renderTextureActive = false;
    bool poolEmpty = false;
    int sceneFogMode = 0;
    std::vector<Request> requests;
    std::vector<Texture*> made;
    std::vector<Texture*> released;
    std::vector<GrabRecord> grabs;
};

// An empty list gives a set with no keyword enabled, which the tests use for the plain variant.
ShaderKeywordSet KeywordSet(std::initializer_list<ShaderKeyword> keywords)
{
    ShaderKeywordSet set;
    for (ShaderKeyword k : keywords)
        set.Enable(k);
    return set;
}

// A program of one variant per set; sources are prefix + index.
Program* MakeProgram(int stage, const std::string& prefix, std::initializer_list<ShaderKeywordSet> sets)
{
    // The caller owns the returned reference. The tests release it once the program is added to a
    // pass state and go on using the pointer, which works because the state holds a reference of
    // its own.
    Program* program = ZOLVA_NEW(Program, kMemShader)(int(sets.size()), stage);
    int i = 0;
    for (const ShaderKeywordSet& set : sets)
    {
        // The index makes each source distinct, so a test can single one out as failing: the
        // prefix "!!GLES3 only" gives "!!GLES3 only0" for the first variant. Indices follow the
        // order of the sets, as does GetSubProgram.
        SubProgram* variant = ZOLVA_NEW(SubProgram, kMemShader)(prefix + std::to_string(i++), nullptr);
        variant->SetKeywords(set);
        program->AddSubProgram(variant);
    }
    return program;
}

// The caller owns the pass and has to Release it at the end of the test.
Pass* NewPass(int kind = Pass::kKindNormal)
{
    return ZOLVA_NEW(Pass, kMemShader)(kind);
}

// An error shader of one pass whose vertex program the tests can recognise.
const char* const kErrorShaderText =
    "Shader \"Error\" { SubShader { Pass { Program \"vp\" { SubProgram { \"error vertex\" } } "
    "Program \"fp\" { SubProgram { \"error fragment\" } } } } }";
// Has both a vertex and a fragment program, so the asset is supported by itself. When it loses its
// runtime shader in a test, the cause is the deferred check and not this text.
const char* const kAssetText =
    "Shader \"Asset\" { SubShader { Pass { Program \"vp\" { SubProgram { \"asset vertex\" } } "
    "Program \"fp\" { SubProgram { \"asset fragment\" } } } } }";

// Gives a test its device, environment, property sheets and a shader asset that failing passes can
// report against. The asset's own passes are separate from the Pass a test builds, so a broken
// test pass does not make the asset unsupported by itself.
class PassApplyTest : public testing::Test
{
protected:
    PassApplyTest()
        : local(ZOLVA_NEW(PropertySheet, kMemShader)()),
          asset(static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault)))
    {
        SetPassApplyEnvironment(&environment);
        asset->SetScriptText(kAssetText);
    }
    // The grab textures are reset while the environment is still installed, and the environment is
    // unset before the member it points to is destroyed. The stencil switch is turned back on
    // because one test leaves it off, and the setting would carry over to the next test.
    ~PassApplyTest() override
    {
        ResetGrabTextures();
        SetPassApplyEnvironment(nullptr);
        SetPassStencilEnabled(true);
        local->Release();
        DestroySingleObject(asset);
    }

    // The default key 0 matches the key under which most tests create their device states. The
    // asset is passed along so that a failing pass has a shader to queue for the deferred checks.
    const ChannelAssigns* Apply(Pass& pass, int32_t key = 0) { return pass.ApplyPass(key, local, global, asset, 0); }
    // The first variant of the error shader's vertex program, as a failing pass draws it.
    static GpuProgram* ErrorVertexProgram()
    {
        // Follows the error shader's pointers without checks, so it may be called only after
        // LoadErrorShader has succeeded.
        return Shader::GetErrorRuntimeShader()->subShaders[0]->passes[0]->state.programs[kShaderStageVertex]->GetSubProgram(0)->GetGpuProgram();
    }
    static int CountOf(const std::vector<std::string>& calls, const char* name)
    {
        int count = 0;
        // The comparison is by text, and its bool result adds 1 or 0.
        for (const std::string& call : calls)
            count += call == name;
        return count;
    }

    // Declared first, so it is built before the other members and destroyed after them. The device
    // reference below binds into it, and the environment's textures are destroyed while it still
    // exists.
    ScopedShaderTestDevice scope;
    ShaderTestDevice& device = scope.device;
    ScopedBuiltinResources resources;
    FakePassEnvironment environment;
    ShaderGlobalState global;
    PropertySheet* local;
    Shader* asset;
};
}

// Only the second variant has parameters and a channel binding, so choosing the first one would
// fail nearly all of the checks below.
TEST_F(PassApplyTest, VertexProgramIsBoundWithItsValuesAndGivesItsChannels)
{
    Pass* pass = NewPass();
    Program* vertex = MakeProgram(kShaderStageVertex, "!!GLES3 vertex", {KeywordSet({}), KeywordSet({kKeywordFogExp})});
    vertex->GetSubProgram(1)->GetParameters().AddVectorParam(0, 0, 4, "_TintForApply", -1, nullptr);
    vertex->GetSubProgram(1)->GetParameters().AddTextureParam(5, 5, "_DetailForApply", kTexDim2D, nullptr);
    // A bare texture ID is enough here: no texture object exists, and the test follows the number
    // 4242 through to the device's bind record.
    local->SetTextureID(FastPropertyName("_DetailForApply"), 4242, 8, 8, 0.125f, 0.125f, 1.0f, 1.0f);
    vertex->GetSubProgram(1)->channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord0);
    pass->state.AddProgram(kShaderStageVertex, vertex);
    vertex->Release();
    pass->state.GetOrCreateDeviceStates(0, local, global);
    // Set after the device states were created, which shows that program values are read when the
    // pass is applied and not stored with those states.
    local->SetVector(FastPropertyName("_TintForApply"), Vector4f(1, 2, 3, 4));
    // The keyword is enabled in the global state alone, and that is what selects variant 1 over
    // variant 0.
    global.keywords = KeywordSet({kKeywordFogExp});

    const ChannelAssigns* channels = Apply(*pass);
    ASSERT_NE(nullptr, channels);
    EXPECT_EQ(kShaderChannelTexCoord1, channels->GetSourceForTarget(kVertexCompTexCoord0));
    EXPECT_EQ(vertex->GetSubProgram(1)->GetGpuProgram(), device.boundPrograms[kShaderStageVertex]);
    // The vector fills the first 16 bytes and the texture the next 16, so values[2] below is the
    // vector's third component, 3.
    ASSERT_EQ(32u, device.boundValues[kShaderStageVertex].size()) << "a vector and a texture slot";
    float values[4];
    memcpy(values, device.boundValues[kShaderStageVertex].data(), 16);
    EXPECT_EQ(3.0f, values[2]);
    EXPECT_EQ(0, CountOf(device.calls, "lightingOff")) << "no fixed-function state with a vertex program";
    ASSERT_EQ(1u, device.textureBinds.size());
    EXPECT_EQ(kShaderStageVertex, device.textureBinds[0].stage);
    EXPECT_EQ(5, device.textureBinds[0].unit);
    EXPECT_EQ(TextureID(4242), device.textureBinds[0].texture);
    EXPECT_EQ(kTexDim2D, device.textureBinds[0].dimension);
    EXPECT_EQ(1, CountOf(device.calls, "stencil"));
    pass->Release();
}

TEST_F(PassApplyTest, FloatUniformsReadFloatPropertiesAndTexturesCarryTheirBinding)
{
    Pass* pass = NewPass();
    Program* vertex = MakeProgram(kShaderStageVertex, "!!GLES3 vertex", {KeywordSet({})});
    GpuProgramParameters& params = vertex->GetSubProgram(0)->GetParameters();
    // The component count of 1 makes this parameter read a float property, where the 4 in the
    // previous test reads a vector.
    params.AddVectorParam(0, 0, 1, "_CutoffForApply", -1, nullptr);
    params.AddTextureParam(1, 1, "_MainForApply", kTexDim2D, nullptr);
    pass->state.AddProgram(kShaderStageVertex, vertex);
    vertex->Release();
    pass->state.GetOrCreateDeviceStates(0, local, global);
    local->SetFloat(FastPropertyName("_CutoffForApply"), 0.625f);
    local->SetTextureID(FastPropertyName("_MainForApply"), 4343, 8, 8, 1.0f, 1.0f, 1.0f, 1.0f);

    ASSERT_NE(nullptr, Apply(*pass));
    const std::vector<uint8_t>& values = device.boundValues[kShaderStageVertex];
    ASSERT_EQ(32u, values.size());
    float cutoff[4];
    memcpy(cutoff, values.data(), sizeof(cutoff));
    EXPECT_EQ(0.625f, cutoff[0]) << "a float property, not a vector of that name";
    // A single float still takes a whole 16-byte slot, and the component after it is expected to
    // be zero and not left over from something else.
    EXPECT_EQ(0.0f, cutoff[1]);
    GpuTextureValue texture;
    // Copied out because the values are a plain byte array; the texture's slot starts right after
    // the 16 bytes of the float.
    memcpy(&texture, values.data() + 16, sizeof(texture));
    EXPECT_EQ(4343u, texture.texture);
    // The low four bits of the flags hold the texture's dimension, so the other bits are masked
    // away before comparing.
    EXPECT_EQ(kTexDim2D, texture.flags & 0x0F);
    pass->Release();
}

TEST_F(PassApplyTest, WithoutVertexProgramTheFixedFunctionStateIsSet)
{
    Pass* pass = NewPass();
    // A fragment program of a kind that needs no vertex program.
    Program* fragment = MakeProgram(kShaderStageFragment, "!!metal_fs ", {KeywordSet({})});
    fragment->GetSubProgram(0)->Compile();
    pass->state.AddProgram(kShaderStageFragment, fragment);
    fragment->Release();
    pass->state.lighting = true;
    // The 0.0 is the value for when the property is not set. The sheet's 0.75, set further down,
    // is what has to reach the device.
    pass->state.shininess = BoundFloat(0.0f, FastPropertyName("_Shininess").index);
    pass->state.diffuse = MakeBoundVector(0.5f, 0.25f, 0, 1);
    pass->state.constantColor.vectorProperty = FastPropertyName("_Color").index;
    pass->channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    pass->state.GetOrCreateDeviceStates(0, local, global);
    local->SetFloat(FastPropertyName("_Shininess"), 0.75f);
    local->SetVector(FastPropertyName("_Color"), Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    // The default fog values are bound to the device's built-ins.
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // A built-in property's index carries more than its position, so the mask reduces it to the
    // slot that SetVector takes.
    builtins.SetVector(int(FastPropertyName("zolva_FogStart").index & kBuiltinIndexMask), Vector4f(5, 0, 0, 0));
    builtins.SetVector(int(FastPropertyName("zolva_FogEnd").index & kBuiltinIndexMask), Vector4f(50, 0, 0, 0));
    // The pass leaves its own fog mode unset, so the scene's mode 1 is expected on the device.
    environment.sceneFogMode = 1;

    // With no vertex program to supply channels, the pass answers its own channel assignments.
    EXPECT_EQ(&pass->channels, Apply(*pass));
    EXPECT_EQ(1, CountOf(device.calls, "fog"));
    EXPECT_EQ(1, device.fog.mode);
    EXPECT_EQ(5.0f, device.fog.start);
    EXPECT_EQ(50.0f, device.fog.end);
    EXPECT_EQ(1, CountOf(device.calls, "lightingOn"));
    EXPECT_EQ(0.75f, device.materialShininess);
    EXPECT_EQ(0.25f, device.materialDiffuse.y);
    EXPECT_EQ(0.3f, device.color.z);

    // The pass's own fog mode overrides the scene's; mode 0 disables fog.
    pass->state.fogMode = 0;
    Apply(*pass);
    EXPECT_EQ(1, CountOf(device.calls, "noFog"));
    pass->Release();
}

// The fragment source is of a kind that cannot run alone, unlike the one in the previous test, so
// the pass is drawn with the error shader's programs.
TEST_F(PassApplyTest, FragmentProgramNeedingAVertexProgramFallsBackToTheErrorShader)
{
    ASSERT_NE(nullptr, ScopedBuiltinResources::LoadErrorShader(kErrorShaderText));
    Pass* pass = NewPass();
    Program* fragment = MakeProgram(kShaderStageFragment, "!!GLES3 fragment", {KeywordSet({})});
    pass->state.AddProgram(kShaderStageFragment, fragment);
    fragment->Release();
    pass->state.GetOrCreateDeviceStates(0, local, global);
    Apply(*pass);
    ASSERT_NE(nullptr, device.boundPrograms[kShaderStageVertex]);
    EXPECT_EQ(ErrorVertexProgram(), device.boundPrograms[kShaderStageVertex]);

    // Queued for replacement: the asset draws with the error shader after the deferred checks,
    // although its own passes are fine.
    ASSERT_TRUE(asset->IsSupported());
    // Applying the pass only queues the asset. The swap to the error shader happens in this call,
    // which is why the asset is still checked as supported just before it.
    Shader::ProcessDeferredChecks();
    EXPECT_EQ(Shader::GetErrorRuntimeShader(), asset->GetRuntimeShader());
    pass->Release();
}

TEST_F(PassApplyTest, RetryLimitDrawsTheErrorShaderAndQueuesARecheck)
{
    ASSERT_NE(nullptr, ScopedBuiltinResources::LoadErrorShader(kErrorShaderText));
    // Twelve variants that all fail to compile: ten retries exclude ten of them, then the
    // pass gives up.
    Program* vertex = ZOLVA_NEW(Program, kMemShader)(12, kShaderStageVertex);
    for (int i = 0; i < 12; ++i)
    {
        SubProgram* variant = ZOLVA_NEW(SubProgram, kMemShader)("!!GLES3 broken" + std::to_string(i), nullptr);
        // Keywords 40 to 51 give the variants distinct sets. None of these keywords is enabled, so
        // no variant matches exactly, and once a failed one is removed the lookup settles on
        // another.
        variant->SetKeywords(KeywordSet({ShaderKeyword(40 + i)}));
        device.failingSources.insert("!!GLES3 broken" + std::to_string(i));
        vertex->AddSubProgram(variant);
    }
    Pass* pass = NewPass();
    pass->state.AddProgram(kShaderStageVertex, vertex);
    // The test keeps its own reference to the vertex program until the end, as it reads the
    // variant count after the pass was applied.
    pass->state.GetOrCreateDeviceStates(0, local, global);

    Apply(*pass);
    EXPECT_EQ(ErrorVertexProgram(), device.boundPrograms[kShaderStageVertex]);
    EXPECT_EQ(2, vertex->GetSubProgramCount()) << "the ten failed variants were removed";
    // Two of the twelve variants are still untried, so the pass is not marked invalid. In the next
    // test the single variant fails, none is left, and the flag is set.
    EXPECT_FALSE(pass->state.hasInvalidProgram);

    // Queued for a re-check, not a replacement: the asset keeps its runtime shader while its
    // passes run, and loses it once they cannot.
    Shader::ProcessDeferredChecks();
    EXPECT_TRUE(asset->IsSupported());
    // The check above has dealt with the queued asset, so the pass is applied again to queue it
    // once more.
    Apply(*pass);
    // Marks the asset's own pass as unusable by hand, so that this time the re-check finds nothing
    // it can draw with.
    asset->GetRuntimeShader()->subShaders[0]->passes[0]->state.hasInvalidProgram = true;
    {
        LogCapture quiet;
        Shader::ProcessDeferredChecks();
    }
    EXPECT_EQ(Shader::GetErrorRuntimeShader(), asset->GetRuntimeShader());
    vertex->Release();
    pass->Release();
}

// No error shader is loaded here, so the fallback has nothing to bind. The caller still gets the
// pass's own channels and not null.
TEST_F(PassApplyTest, FallbackWithoutAnErrorShaderBindsNothing)
{
    Pass* pass = NewPass();
    // This is the name MakeProgram builds below from its prefix and the index 0. The two have to
    // agree, or the variant would compile.
    device.failingSources.insert("!!GLES3 only0");
    Program* vertex = MakeProgram(kShaderStageVertex, "!!GLES3 only", {KeywordSet({})});
    pass->state.AddProgram(kShaderStageVertex, vertex);
    vertex->Release();
    pass->state.GetOrCreateDeviceStates(0, local, global);
    pass->channels.Bind(kShaderChannelVertex, kVertexCompVertex);

    EXPECT_EQ(&pass->channels, Apply(*pass));
    EXPECT_TRUE(pass->state.hasInvalidProgram);
    for (GpuProgram* program : device.boundPrograms)
        EXPECT_EQ(nullptr, program);
    // Still queued: a re-check that empties the asset leaves it without a runtime shader.
    asset->GetRuntimeShader()->subShaders[0]->passes[0]->state.hasInvalidProgram = true;
    {
        LogCapture quiet;
        Shader::ProcessDeferredChecks();
    }
    EXPECT_EQ(nullptr, asset->GetRuntimeShader());
    pass->Release();
}

// Entries keep the values they were created with. Key 0 is made before the source blend is set and
// key 77 after it, so they differ in blend while sharing the stencil reference.
TEST_F(PassApplyTest, StencilSwitchAndStateKeys)
{
    Pass* pass = NewPass();
    pass->state.stencilRef = BoundFloat(0.0f, FastPropertyName("_StencilRef").index);
    pass->state.srcBlend = BoundFloat(0.0f, FastPropertyName("_SrcBlendDeclared").index);
    // The stencil reference is a whole number, and the fraction is cut off and not rounded: 3.9
    // gives 3.
    local->SetFloat(FastPropertyName("_StencilRef"), 3.9f);
    const DeviceStateSet first = pass->state.GetOrCreateDeviceStates(0, local, global);
    local->SetFloat(FastPropertyName("_SrcBlendDeclared"), kBlendSrcAlpha);
    pass->state.GetOrCreateDeviceStates(77, local, global);

    Apply(*pass, 77);
    EXPECT_NE(first.blend, device.blend);
    EXPECT_EQ(kBlendSrcAlpha, device.blend->sourceState.srcBlend);
    EXPECT_EQ(3, device.stencilRef);

    // An unknown key uses the first entry.
    Apply(*pass, 12345);
    // The sheet holds the new blend by now, yet the first entry still answers its old one, as its
    // states are not resolved again.
    EXPECT_EQ(first.blend, device.blend);
    EXPECT_EQ(first.stencil, device.stencil);

    SetPassStencilEnabled(false);
    // The record is emptied and the stencil pointer cleared so that the checks below see the
    // effect of the next apply alone.
    device.calls.clear();
    device.stencil = nullptr;
    Apply(*pass, 77);
    EXPECT_EQ(0, CountOf(device.calls, "stencil"));
    // With the stencil switched off, the reference value is still passed on, but the stencil state
    // itself is left alone.
    EXPECT_EQ(1, CountOf(device.calls, "stencilRefBits"));
    EXPECT_EQ(3, device.GetStencilRefBits());
    EXPECT_EQ(nullptr, device.stencil);
    pass->Release();
}

TEST_F(PassApplyTest, UndeclaredStatePropertyReKeysEachApply)
{
    PropertySheet* defaults = ZOLVA_NEW(PropertySheet, kMemShader)();
    Pass* pass = NewPass();
    const FastPropertyName globalBlend("_GlobalOnlyBlend");
    pass->state.dstBlend = BoundFloat(0.0f, globalBlend.index);
    dynamic_array<int32_t> shaderProperties;
    // The defaults sheet does not declare the blend property, so a key built from declared
    // properties could not notice its changes. Collecting therefore marks the state to be keyed by
    // current values.
    pass->state.CollectStateProperties(*defaults, shaderProperties);
    ASSERT_TRUE(pass->state.keyedByCurrentValues);
    pass->state.GetOrCreateDeviceStates(0, local, global);

    global.sheet.SetFloat(globalBlend, kBlendOne);
    Apply(*pass);
    EXPECT_EQ(kBlendOne, device.blend->sourceState.dstBlend);
    global.sheet.SetFloat(globalBlend, kBlendOneMinusSrcAlpha);
    Apply(*pass);
    EXPECT_EQ(kBlendOneMinusSrcAlpha, device.blend->sourceState.dstBlend);
    // One entry was made above under key 0, before the property had a value, one for kBlendOne and
    // one for kBlendOneMinusSrcAlpha.
    EXPECT_EQ(3u, pass->state.deviceStates.size());
    Apply(*pass);
    EXPECT_EQ(3u, pass->state.deviceStates.size()) << "equal values find their entry again";
    pass->Release();
    defaults->Release();
}

TEST_F(PassApplyTest, NamedGrabTargetIsGrabbedOnceUntilReleased)
{
    Pass* grab = NewPass(Pass::kKindGrab);
    const FastPropertyName target("_BackgroundTexture");
    grab->grabTextureName = target.index;

    // A grab pass draws nothing itself, so it answers no channels. The second call finds the named
    // texture already filled and neither requests nor grabs again.
    EXPECT_EQ(nullptr, Apply(*grab));
    EXPECT_EQ(nullptr, Apply(*grab));
    ASSERT_EQ(1u, environment.grabs.size());
    ASSERT_EQ(1u, environment.requests.size());
    EXPECT_EQ(100, environment.requests[0].width) << "(unsigned)(100.2 + 0.5)";
    EXPECT_EQ(51, environment.requests[0].height);
    EXPECT_EQ(2, environment.requests[0].depth);
    EXPECT_EQ(7, environment.requests[0].format);
    // Corners rounded: (10, 21) to (111, 71).
    EXPECT_EQ(10, environment.grabs[0].x);
    EXPECT_EQ(21, environment.grabs[0].y);
    // The size is the difference of the rounded corners: 111 - 10 = 101 and 71 - 21 = 50. The
    // requested texture size is rounded from the camera's width and height on their own.
    EXPECT_EQ(101, environment.grabs[0].width);
    EXPECT_EQ(50, environment.grabs[0].height);
    Texture* texture = environment.grabs[0].texture;
    EXPECT_EQ("GrabPass Temp", std::string(texture->GetName()));
    EXPECT_EQ(1, texture->GetSettings().m_FilterMode);
    // The result is bound in the global sheet, which lets later passes with other local sheets
    // read the grabbed texture by name.
    PropertySheet::Textures::const_iterator bound = global.sheet.GetTextures().find(target);
    ASSERT_NE(global.sheet.GetTextures().end(), bound);
    EXPECT_EQ(texture->GetTextureID(), bound->second.texEnv->texture);

    ReleaseGrabTextures();
    ASSERT_EQ(1u, environment.released.size());
    EXPECT_EQ(texture, environment.released[0]);
    environment.renderTextureActive = true;
    environment.camera.hdr = true;
    // The release has ended the reuse of the name, so the same pass requests and grabs again, now
    // with the changed environment.
    Apply(*grab);
    EXPECT_EQ(2u, environment.grabs.size());
    EXPECT_EQ(64, environment.requests[1].width) << "the active render texture's size";
    EXPECT_EQ(32, environment.requests[1].height);
    EXPECT_EQ(9, environment.requests[1].format);
    grab->Release();
}

// A grab pass with no target name uses the shared "_GrabTexture". Its content is taken anew on
// each apply, and the texture it replaces goes back to the environment.
TEST_F(PassApplyTest, SharedGrabTextureIsGrabbedEveryTimeAndReplaced)
{
    Pass* grab = NewPass(Pass::kKindGrab);
    Apply(*grab);
    Apply(*grab);
    ASSERT_EQ(2u, environment.grabs.size());
    ASSERT_EQ(1u, environment.released.size());
    EXPECT_EQ(environment.grabs[0].texture, environment.released[0]);
    PropertySheet::Textures::const_iterator bound = global.sheet.GetTextures().find(FastPropertyName("_GrabTexture"));
    ASSERT_NE(global.sheet.GetTextures().end(), bound);
    EXPECT_EQ(environment.grabs[1].texture->GetTextureID(), bound->second.texEnv->texture);
    ReleaseGrabTextures();
    // One release came from the replacement and one from this call, so both textures that were
    // made have been handed back.
    EXPECT_EQ(2u, environment.released.size());
    grab->Release();
}

TEST_F(PassApplyTest, GrabWithoutCameraOrTextureDoesNothing)
{
    Pass* grab = NewPass(Pass::kKindGrab);
    grab->grabTextureName = FastPropertyName("_NoCameraGrab").index;
    environment.hasCamera = false;
    // Without a camera there is no rectangle to grab, so the pass stops before asking for a
    // texture.
    Apply(*grab);
    EXPECT_TRUE(environment.requests.empty());

    environment.hasCamera = true;
    environment.poolEmpty = true;
    Apply(*grab);
    EXPECT_TRUE(environment.grabs.empty());
    // A failed request must not leave a binding behind, or later passes would read a texture that
    // does not exist.
    EXPECT_EQ(0u, global.sheet.GetTextures().count(FastPropertyName("_NoCameraGrab")));

    // The entry left without a texture takes the next one, grabbed before it is bound.
    environment.poolEmpty = false;
    Apply(*grab);
    ASSERT_EQ(1u, environment.grabs.size());
    EXPECT_EQ(1u, global.sheet.GetTextures().count(FastPropertyName("_NoCameraGrab")));
    Apply(*grab);
    EXPECT_EQ(1u, environment.grabs.size());
    EXPECT_EQ(2u, environment.requests.size()) << "one failed request, one made texture, none after";
    grab->Release();
}

TEST_F(PassApplyTest, ParameterHashFollowsThePassTheKeywordsAndTheValues)
{
    Program* vertex = MakeProgram(kShaderStageVertex, "!!GLES3 hashed", {KeywordSet({}), KeywordSet({kKeywordFogExp})});
    vertex->GetSubProgram(0)->GetParameters().AddVectorParam(0, 0, 4, "_HashedColor", -1, nullptr);
    Pass* pass = NewPass();
    Pass* other = NewPass();
    pass->state.AddProgram(kShaderStageVertex, vertex);
    // Both passes share one program and get the same values, so a difference between their hashes
    // can only come from the passes themselves.
    other->state.AddProgram(kShaderStageVertex, vertex);
    vertex->Release();

    const ShaderKeywordSet plain = KeywordSet({});
    local->SetVector(FastPropertyName("_HashedColor"), Vector4f(1, 0, 0, 1));
    const uint32_t red = pass->ComputeParameterHash(plain, local, global, asset);
    EXPECT_EQ(red, pass->ComputeParameterHash(plain, local, global, asset));
    EXPECT_NE(red, other->ComputeParameterHash(plain, local, global, asset)) << "the pass is part of the hash";
    EXPECT_NE(red, pass->ComputeParameterHash(KeywordSet({kKeywordFogExp}), local, global, asset));

    // The pass's address, the keywords and the one 16-byte value, in that order.
    uint8_t expected[8 + 16 + 16] = {};
    // The address itself is hashed, so its bytes are copied from a pointer variable. The hash
    // therefore holds only while the pass lives and differs between runs.
    const Pass* identity = pass;
    memcpy(expected, &identity, 8);
    memcpy(expected + 8, &plain, 16);
    const float value[4] = {1, 0, 0, 1};
    memcpy(expected + 24, value, 16);
    EXPECT_EQ(MurmurHash2A(expected, sizeof(expected), 0x9747b28c), red);

    local->SetVector(FastPropertyName("_HashedColor"), Vector4f(0, 1, 0, 1));
    EXPECT_NE(red, pass->ComputeParameterHash(plain, local, global, asset));
    pass->Release();
    other->Release();
}
