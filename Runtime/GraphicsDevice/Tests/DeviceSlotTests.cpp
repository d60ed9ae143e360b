/*
 * Checks how shader property values get from a lookup into packed parameter bytes, resolved pass
 * colours and drawn pixels. The parameter tests build a layout by name through a fixed interner,
 * fill a fake lookup keyed by the same indices, then read back the written bytes and the patch
 * lists. The device tests capture the log of calls the device refuses and record where the stereo
 * hooks arrive. The combiner tests draw a textured quad on a Mesa target and read its centre
 * pixel. The interner and the VR device are registered globally, so each registration has to be
 * undone before other code runs into it.
 */
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/GraphicsDevice/Tests/FakePropertyLookup.h"
#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/GraphicsDevice/Tests/TextureServicesForTests.h"
#include "Runtime/ObjectModel/Modules/IVRDevice.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
// Ordinary names of these tests, interned to small fixed indices.
int32_t InternTestName(const char* name)
{
    // These indices are also the keys the tests use in FakePropertyLookup: vectors[2] answers for
    // _Vector, textures[5] for _Tex. A number changed here has to change in those places too.
    static const std::map<std::string, int32_t> kNames = {
        {"_Float", 1}, {"_Vector", 2}, {"_Matrix", 3}, {"_Unset", 4}, {"_Tex", 5}, {"_Missing", 6}, {"_Buffer", 7}, {"_Block", 8}, {"_Tint", 9}, {"_Red", 10}};
    const auto it = kNames.find(name);
    // An unknown name gives -1, the same value that marks a pass property as a plain literal
    // without a name.
    return it != kNames.end() ? it->second : -1;
}

// Keeps the interner installed for the lifetime of the object. The destructor resets it to null on
// every way out of the scope, including an early return from a failed assertion.
class ScopedInterner
{
public:
    ScopedInterner() { SetShaderPropertyNameInterner(&InternTestName); }
    ~ScopedInterner() { SetShaderPropertyNameInterner(nullptr); }
};

// Copies the bytes instead of casting the pointer, because a byte buffer promises neither the
// alignment nor the type that reading through a Vector4f pointer needs.
Vector4f FloatsAt(const uint8_t* bytes)
{
    Vector4f value;
    memcpy(&value, bytes, sizeof(value));
    return value;
}

// Builds one layout with every kind of parameter the tests cover, and a lookup that answers only
// some of them. _Unset and _Missing get no entry, so the fallback paths run as well.
class PrepareValuesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Needed only while parameters are added: the names turn into indices here, and
        // PrepareValues runs later, when the interner is already gone.
        ScopedInterner interner;
        // A vector takes 16 bytes however few components it has, so the single float of _Float
        // still pushes _Vector to offset 16.
        params.AddVectorParam(0, 0, 1, "_Float", -1, nullptr); // bytes 0-15
        params.AddVectorParam(1, 0, 4, "_Vector", -1, nullptr); // 16-31
        // The matrix takes 68 bytes, a 4-byte count word followed by 16 floats: 32 + 4 + 64 = 100,
        // where the next value starts.
        params.AddMatrixParam(2, 0, "_Matrix", 4, 4, -1, nullptr); // 32-99
        // The returned index ties _Unset to this block. The block adds no bytes of its own, since
        // _Unset follows directly after the matrix.
        const int block = params.AddConstantBuffer("_Block", 16, 0);
        params.AddVectorParam(0, 0, 4, "_Unset", block, nullptr); // 100-115
        params.AddTextureParam(0, 0, "_Tex", kTexDim2D, nullptr); // 116-131
        params.AddTextureParam(1, 1, "_Missing", kTexDimCube, nullptr); // 132-147
        // Eight bytes hold one pointer on a 64-bit build, which brings the total to 148 + 8 = 156.
        params.AddBufferParam(3, "_Buffer", nullptr, 0); // 148-155

        // The source tags matter as much as the values: _Float and _Buffer come from the material,
        // the others from global or built-in sources, and the patch list expectations rest on that
        // split.
        properties.floats[1] = {0.5f, kGfxPropertySourceMaterial};
        properties.vectors[2] = {Vector4f(1, 2, 3, 4), kGfxPropertySourceGlobal};
        Matrix4x4f matrix;
        for (int i = 0; i < 16; ++i)
            matrix[i] = float(i + 1);
        properties.matrices[3] = {matrix, kGfxPropertySourceBuiltin};
        TexEnv tex;
        // Both ids carry the same number, so the expected 42 does not depend on which of them is
        // written.
        tex.texture = tex.resolvedTexture = 42;
        tex.textureDimension = kTexDim2D;
        tex.mipBias = -0.5f;
        properties.textures[5] = {tex, kGfxPropertySourceGlobal};
        properties.buffers[7] = {&bufferTarget, kGfxPropertySourceMaterial};
        // The id that _Missing is expected to receive, as the lookup has no entry for it.
        properties.defaultTexture = 7;
    }

    GpuProgramParameters params;
    FakePropertyLookup properties;
    // Only the address of this member is used, as a pointer value to find again in the written
    // bytes.
    int bufferTarget = 0;
};
}

TEST_F(PrepareValuesTest, LaysOutEveryKindAndListsWhatMayChange)
{
    // Stops the test on another size, because the fixed offsets below and the length of the byte
    // vector would no longer fit the layout.
    ASSERT_EQ(156, params.GetValuesSize());
    // The four extra bytes are a guard behind the layout. The 0xEE fill makes untouched bytes
    // recognisable, so a zero read back later must have been written.
    std::vector<uint8_t> values(156 + 4, 0xEE);
    // The high bits of a texture's flags byte belong to the writer and are kept.
    values[116 + 12] = 0xA0;
    GfxPatchInfo patches;
    bool missingTexture = false;
    // Write position and buffer start are the same pointer here, so offsets in the patches equal
    // positions in the vector.
    uint8_t* end = params.PrepareValues(properties, values.data(), values.data(), &patches, &missingTexture);
    EXPECT_EQ(values.data() + 156, end);
    EXPECT_EQ(0xEE, values[156]) << "nothing written past the layout";
    EXPECT_EQ(GpuProgramParameters::kStatusReady, params.GetStatus());

    // A one-component parameter puts its value in x and zeros in the other three components.
    EXPECT_EQ(Vector4f(0.5f, 0, 0, 0), FloatsAt(&values[0]));
    EXPECT_EQ(Vector4f(1, 2, 3, 4), FloatsAt(&values[16]));
    uint32_t count = 0;
    // The count word holds the number of floats, 4 x 4 = 16. The floats start behind it, at 32 + 4
    // = 36.
    memcpy(&count, &values[32], 4);
    EXPECT_EQ(16u, count);
    float matrix[16];
    memcpy(matrix, &values[36], sizeof(matrix));
    EXPECT_EQ(1.0f, matrix[0]);
    EXPECT_EQ(16.0f, matrix[15]);
    // A vector the lookup does not know is written as zeros rather than skipped, or the fill bytes
    // would still be here.
    EXPECT_EQ(Vector4f(0, 0, 0, 0), FloatsAt(&values[100]));

    GpuTextureValue texture;
    memcpy(&texture, &values[116], sizeof(texture));
    EXPECT_EQ(42u, texture.texture);
    EXPECT_EQ(-0.5f, texture.mipBias);
    // The preset 0xA0 with the dimension written into the low four bits gives 0xA2.
    EXPECT_EQ(0xA2, texture.flags);
    memcpy(&texture, &values[132], sizeof(texture));
    EXPECT_EQ(7u, texture.texture) << "an unbound slot binds the default texture";
    // The slot was declared as a cube, yet it carries the 2D dimension that goes with the default
    // texture. The mask drops the high bits, which still come from the fill.
    EXPECT_EQ(kTexDim2D, texture.flags & 0x0F);
    void* buffer = nullptr;
    memcpy(&buffer, &values[148], sizeof(buffer));
    EXPECT_EQ(&bufferTarget, buffer);

    // The material's own values are baked; the rest keep where they came from and where they went.
    EXPECT_TRUE(patches.floats.empty());
    // Entries follow the layout: _Vector at 16 first, then _Unset at 100.
    ASSERT_EQ(2u, patches.vectors.size());
    EXPECT_EQ(2, patches.vectors[0].nameIndex);
    EXPECT_EQ(16u, patches.vectors[0].offset);
    EXPECT_NE(nullptr, patches.vectors[0].source);
    EXPECT_EQ(4, patches.vectors[1].nameIndex);
    EXPECT_EQ(100u, patches.vectors[1].offset);
    EXPECT_EQ(nullptr, patches.vectors[1].source) << "not found anywhere";
    ASSERT_EQ(1u, patches.matrices.size());
    EXPECT_EQ(36u, patches.matrices[0].offset) << "past the count word";
    // Only _Tex is listed. _Missing took the default texture and shows up through missingTexture
    // instead.
    ASSERT_EQ(1u, patches.textures.size());
    EXPECT_EQ(116u, patches.textures[0].offset);
    // The patch points at the TexEnv inside the lookup, not at a copy, so that entry has to stay
    // in place for as long as the patch is used.
    EXPECT_EQ(&properties.textures[5].first, patches.textures[0].texEnv);
    EXPECT_TRUE(patches.buffers.empty());
    EXPECT_TRUE(missingTexture);

    // Reset keeps the memory; without patch info a missing texture is not reported.
    const size_t capacity = patches.vectors.capacity();
    patches.Reset();
    EXPECT_TRUE(patches.vectors.empty());
    EXPECT_EQ(capacity, patches.vectors.capacity());
    missingTexture = false;
    params.PrepareValues(properties, values.data(), values.data(), nullptr, &missingTexture);
    EXPECT_FALSE(missingTexture);
}

TEST_F(PrepareValuesTest, OffsetsCountFromTheStartOfTheWholeBuffer)
{
    // Values written after a 32-byte header: offsets include the header.
    std::vector<uint8_t> values(32 + 156, 0);
    GfxPatchInfo patches;
    // The second argument is where to write, the third is where the whole buffer begins. The
    // layout offset 16 of _Vector is therefore reported as 32 + 16 = 48.
    params.PrepareValues(properties, values.data() + 32, values.data(), &patches, nullptr);
    ASSERT_EQ(2u, patches.vectors.size());
    EXPECT_EQ(48u, patches.vectors[0].offset);
    EXPECT_EQ(Vector4f(1, 2, 3, 4), FloatsAt(&values[48]));
}

TEST(GfxDeviceSlotsTest, RecordingAndMainThreadShadersAreRefusedWithAnError)
{
    TestGfxDevice device;
    FakePropertyLookup properties;
    const GfxFloatProperty value;
    const GfxColorProperty color;
    GpuProgram* programs[kGpuProgramSlotCount] = {};
    GpuProgramParameters* params[kGpuProgramSlotCount] = {};
    // Kept as callables so that each runs under its own LogCapture. With one capture for all four,
    // a call that logs twice could hide one that logs nothing.
    const std::function<void()> calls[] = {
        [&] { device.RecordSetBlendState(nullptr, value, properties); },
        [&] { device.RecordSetMaterial(color, color, color, color, value, properties); },
        [&] { device.RecordSetColor(color, properties); },
        [&] { device.RecordEnableFog(1, value, value, value, color, properties); },
    };
    for (const std::function<void()>& call : calls)
    {
        LogCapture log;
        call();
        // With position 0, rfind can match only at the very start, so this is a prefix test and
        // the text may go on after the line break.
        EXPECT_EQ(0u, log.Text().rfind("GfxDevice does not support recording\n", 0)) << log.Text();
        EXPECT_EQ(std::vector<int>{0}, log.Levels()) << "one message, at error level";
    }
    LogCapture log;
    device.SetShadersMainThread(programs, params, properties);
    EXPECT_EQ(0u, log.Text().rfind("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead\n", 0))
        << log.Text();
    EXPECT_EQ(std::vector<int>{0}, log.Levels());
}

namespace
{
// Appends each hook call and its argument to one string, so a single comparison shows which
// methods ran, in what order and with which values.
class RecordingVRDevice : public IVRDevice
{
public:
    void StereoHookFirst(int value) override { calls += "first " + std::to_string(value) + ";"; }
    void StereoHookSecond(int value) override { calls += "second " + std::to_string(value) + ";"; }
    void StereoHookThird(int value) override { calls += "third " + std::to_string(value) + ";"; }
    // The rest of the device: nothing the graphics device calls.
    void AfterGraphicsInit() override {}
    void BeforeDestroy() override {}
    void RecreateCurrent() override {}
    void BeginStereoCameraRender(Camera*) override {}
    void GetStereoCullingParameters(Camera&, Matrix4x4f&, Matrix4x4f&, float&) override {}
    void BeforeIntegrateObjects() override {}
    void BeforeIntegrateSceneObjects() override {}
    void SetPaused(bool) override {}
    void BeforeIntegrateFirstObjects() override {}
    Matrix4x4f GetEyeProjection(int) override { return Matrix4x4f(); }
    void GetEyeView(int, Matrix4x4f&, float&, float&) override {}
    void EndEye(int) override {}
    void EndStereoRender() override {}
    bool HandlesGfxRequest(uint32_t, void*) override { return false; }
    void SetupEye(int) override {}
    void BeginStereoRender() override {}
    bool ShouldWaitForPresent() override { return true; }
    bool IsStereoEnabled() override { return false; }
    int GetDeviceKind() override { return 0; }
    const char* GetModelName() override { return ""; }
    Vector3f GetHeadPosition() override { return Vector3f(0.0f, 0.0f, 0.0f); }
    Quaternionf GetHeadRotation() override { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
    std::string calls;
};
}

TEST(GfxDeviceSlotsTest, StereoHooksReachTheVRDeviceOnlyWhenOneIsRegistered)
{
    TestGfxDevice device;
    // No VR device is registered yet, so these three calls have to return without doing anything.
    device.StereoHookA(1);
    device.StereoHookB(2);
    device.StereoHookC(3);
    RecordingVRDevice vr;
    // The device is registered by address and lives on the stack, so the registration is cleared
    // again below, before it goes out of scope.
    SetIVRDevice(&vr);
    device.StereoHookA(1);
    device.StereoHookB(2);
    device.StereoHookC(3);
    SetIVRDevice(nullptr);
    // The hooks do not map in alphabetical order: A reaches the first method, B the third and C
    // the second.
    EXPECT_EQ("first 1;third 2;second 3;", vr.calls);
    // By now no VR device is registered, so these are the answers the graphics device gives on its
    // own.
    EXPECT_TRUE(device.StereoHookD());
    EXPECT_EQ(0, device.StereoHookE());
    EXPECT_FALSE(device.StereoHookF(1));
    EXPECT_EQ(0u, device.GetDeviceStateKey());
    EXPECT_EQ(nullptr, device.CreateGPUSkinPoseBuffer()) << "no GPU skinning without a back end that has it";
}

TEST(GfxPropertyLookupTest, PassValuesResolveLiteralsFloatsAndVectors)
{
    FakePropertyLookup properties;
    properties.floats[10] = {0.25f, kGfxPropertySourceMaterial};
    properties.vectors[9] = {Vector4f(1, 2, 3, 4), kGfxPropertySourceGlobal};
    // Name -1 selects the literal, so 3.0 comes back as it is.
    EXPECT_EQ(3.0f, ResolveFloatProperty(GfxFloatProperty{3.0f, -1}, properties));
    EXPECT_EQ(0.25f, ResolveFloatProperty(GfxFloatProperty{3.0f, 10}, properties));
    // The literal is no fallback: with a name that is not found the result is 0, not 3.0.
    EXPECT_EQ(0.0f, ResolveFloatProperty(GfxFloatProperty{3.0f, 11}, properties)) << "a named value found nowhere";

    GfxColorProperty color;
    // Literals and named values can be mixed. Green has name 10 and takes 0.25 from the lookup,
    // ignoring its own literal 0.
    color.components[0] = {0.5f, -1};
    color.components[1] = {0.0f, 10};
    color.components[2] = {1.0f, -1};
    color.components[3] = {1.0f, -1};
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 1, 1), ResolveColorProperty(color, properties));
    // A vector name overrides all four components, although they are still set from above.
    color.vectorName = 9;
    EXPECT_EQ(Vector4f(1, 2, 3, 4), ResolveColorProperty(color, properties));
}

namespace
{
// Nine floats without padding, 36 bytes. DrawQuad states the member offsets as numbers, so a
// change here has to be made there as well.
struct CombinerVertex
{
    float position[3];
    float color[4];
    float uv[2];
};

const uint32_t kModulateTextureConstant = 0x01010102u; // texture * constant

// Gives each test a texture of a single colour and a quad with green vertices. Texture, constant
// and vertex colour all differ, so the centre pixel tells which of them the combiners used.
class CombinerMesaTest : public MesaTargetFixture
{
protected:
    void SetUp() override
    {
        MesaTargetFixture::SetUp();
        // The base fixture can end up without a device. Nothing may be created then, and TearDown
        // makes the same check.
        if (device == nullptr)
            return;
        m_Texture = device->CreateTextureID();
        // All four texels are equal, so neither filtering nor the scale and offset a test sets can
        // alter the sampled colour.
        const uint8_t texel[4] = {255, 128, 64, 255};
        uint8_t rgba[16];
        for (int i = 0; i < 4; ++i)
            memcpy(rgba + 4 * i, texel, 4);
        device->UploadTexture2D(m_Texture, kTexDim2D, rgba, sizeof(rgba), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
        device->SetTextureParams(m_Texture, kTexDim2D, 0, 1, 1, false, 0);
        m_Vertices = device->CreateVertexBuffer();
        // Vertex colour green everywhere.
        CombinerVertex quad[6];
        // Two triangles from -1 to 1 in both directions, sharing the diagonal from (-1, -1) to (1,
        // 1).
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 6; ++i)
            quad[i] = CombinerVertex{{corners[i][0], corners[i][1], 0}, {0, 1, 0, 1}, {0.5f, 0.5f}};
        device->UpdateVertexBuffer(m_Vertices, 0, 0, sizeof(quad), quad);
        device->SetBlendState(device->CreateBlendState(GfxBlendState()), 0.0f);
    }

    void TearDown() override
    {
        // These objects came from the device, so they are deleted before the base class tears
        // down.
        if (device != nullptr)
        {
            device->DeleteVertexBuffer(m_Vertices);
            device->DeleteTexture(m_Texture);
        }
        MesaTargetFixture::TearDown();
    }

    void DrawQuad()
    {
        VertexChannelsLayout layout{};
        // Byte offsets into CombinerVertex on stream 0: position at 0, colour after three floats
        // at 12, texture coordinates after seven floats at 28.
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatFloat, 4};
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 28, kChannelFormatFloat, 2};
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        const VertexStreamSource stream{m_Vertices, sizeof(CombinerVertex)};
        DrawBuffersRange range;
        range.vertexCount = 6;
        // Clearing before each draw keeps a pixel of the previous draw from passing for the new
        // result.
        ClearTarget();
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), channels);
    }

    TextureID m_Texture = 0;
    VertexBuffer* m_Vertices = nullptr;
    ScopedTextureServices m_Services;
};
}

TEST_F(CombinerMesaTest, StagesTakeTheirTextureAndConstantColourFromTheProperties)
{
    FakePropertyLookup properties;
    TexEnv tex;
    tex.texture = tex.resolvedTexture = m_Texture;
    tex.textureDimension = kTexDim2D;
    tex.SetScale(2.0f, 3.0f);
    tex.SetOffset(0.25f, 0.5f);
    properties.textures[5] = {tex, kGfxPropertySourceMaterial};
    properties.vectors[9] = {Vector4f(0.5f, 1, 1, 1), kGfxPropertySourceMaterial};
    properties.floats[10] = {0.25f, kGfxPropertySourceGlobal};

    TextureStageDescription stage;
    stage.textureName = 5;
    stage.colorCombiner = kModulateTextureConstant;
    stage.alphaCombiner = kModulateTextureConstant;
    stage.constantColor.vectorName = 9;
    TextureCombiners* combiners = device->CreateTextureCombiners(1, &stage);
    ASSERT_NE(nullptr, combiners);
    device->SetTextureCombiners(combiners, properties);
    DrawQuad();
    uint8_t pixel[4];
    PixelBytes(kSize / 2, kSize / 2, pixel);
    // Texture (255, 128, 64) times constant (0.5, 1, 1) gives about (128, 128, 64), and the
    // tolerance of 2 takes up rounding. The green vertex colour has no part in it, or red and blue
    // would be 0.
    EXPECT_NEAR(128, pixel[0], 2);
    EXPECT_NEAR(128, pixel[1], 2);
    EXPECT_NEAR(64, pixel[2], 2);
    // Scale comes first, then offset: (scale x, scale y, offset x, offset y).
    EXPECT_EQ(Vector4f(2, 3, 0.25f, 0.5f), device->GetBuiltinParamValues().vectors[kShaderVecFFTextureST0])
        << "the slot's placement";
    device->DeleteTextureCombiners(combiners);

    // Component by component: a float property for red, literals for the rest.
    stage.constantColor.vectorName = -1;
    // Name 10 wins over the literal 1.0, so red is 0.25 and 255 * 0.25 is about 64. Green gives
    // 128 * 0.5 = 64 and blue 64 * 1 = 64.
    stage.constantColor.components[0] = {1.0f, 10};
    stage.constantColor.components[1] = {0.5f, -1};
    stage.constantColor.components[2] = {1.0f, -1};
    stage.constantColor.components[3] = {1.0f, -1};
    combiners = device->CreateTextureCombiners(1, &stage);
    device->SetTextureCombiners(combiners, properties);
    DrawQuad();
    PixelBytes(kSize / 2, kSize / 2, pixel);
    EXPECT_NEAR(64, pixel[0], 2);
    EXPECT_NEAR(64, pixel[1], 2);
    EXPECT_NEAR(64, pixel[2], 2);
    device->DeleteTextureCombiners(combiners);

    // Null combiners change nothing.
    device->SetTextureCombiners(nullptr, properties);
    // GL keeps an error until it is fetched, so this also covers the earlier draws, not just the
    // call with null.
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

TEST_F(CombinerMesaTest, WithoutTheVertexColourTheSetColourIsDrawn)
{
    FakePropertyLookup properties;
    // With zero stages no texture takes part, and what is left is the vertex colour or the set
    // colour.
    TextureCombiners* combiners = device->CreateTextureCombiners(0, nullptr);
    device->SetTextureCombiners(combiners, properties);
    const float blue[4] = {0, 0, 1, 1};
    device->SetColor(blue);
    DrawQuad();
    // Red is in the top byte and alpha in the lowest, so this is opaque green. Setting a colour
    // does not by itself replace the vertex colour.
    EXPECT_EQ(0x00FF00FFu, Pixel(kSize / 2, kSize / 2)) << "the vertex colour by default";
    device->SetVertexColorEnabled(false);
    DrawQuad();
    EXPECT_EQ(0x0000FFFFu, Pixel(kSize / 2, kSize / 2));
    // The switch has to work both ways: green returns although the set colour is still blue.
    device->SetVertexColorEnabled(true);
    DrawQuad();
    EXPECT_EQ(0x00FF00FFu, Pixel(kSize / 2, kSize / 2));
    device->DeleteTextureCombiners(combiners);
}
