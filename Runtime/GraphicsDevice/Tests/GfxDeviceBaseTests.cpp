/*
 * Exercises the device code that sits above any one graphics API: renderer selection, id
 * allocation, builtin shader parameters, buffer lists, frame statistics, capability records and
 * the hash map for texture ids. The device tests build a local TestGfxDevice, call a setter and
 * read the result back from the builtin values or statistics, so they share no device. The shell
 * interface and the global texture id map do outlive a device, and the tests that replace them
 * clear them again at the end.
 */
#include <cmath>
#include <set>
#include <thread>
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"

namespace
{
// SelectedAPI reads this variable on each call, so a test can change the shell's answer without
// installing the shell again.
int s_RenderingAPI = 0;
int SelectedAPI() { return s_RenderingAPI; }

// Element i holds i + 1. All sixteen values differ, so a moved or negated element shows up by its
// value: element 5 is 6, element 13 is 14.
Matrix4x4f Sequence()
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i + 1);
    return m;
}
}

TEST(GfxDeviceSelection, RendererPerRequestedAPI)
{
    struct Case
    {
        int api;
        int renderer;
    };
    // Only 2, 3 and 4 select a real renderer; other values, negative ones included, fall back to
    // the null renderer instead of failing.
    const Case cases[] = {{0, kGfxRendererNull}, {1, kGfxRendererNull}, {2, kGfxRendererOpenGLES20}, {3, kGfxRendererOpenGLES3x}, {4, kGfxRendererMetal}, {5, kGfxRendererNull}, {-1, kGfxRendererNull}};
    for (const Case& c : cases)
        EXPECT_EQ(c.renderer, GetRendererForRenderingAPI(c.api)) << "api " << c.api;
}

TEST(GfxDeviceSelection, NoDeviceWithoutAGLESOrMetalChoice)
{
    // Renderer 4 has no real device, and Metal needs the shell's Metal device: both fail.
    GfxShellInterface shell = GetGfxShellInterface();
    shell.getSelectedRenderingAPI = SelectedAPI;
    SetGfxShellInterface(&shell);
    for (int api : {0, 4, 7})
    {
        s_RenderingAPI = api;
        EXPECT_FALSE(InitializeGfxDevice()) << "api " << api;
        EXPECT_FALSE(IsGfxDevice());
    }
    EXPECT_EQ(nullptr, CreateRealGfxDevice(kGfxRendererNull));
    EXPECT_EQ(nullptr, CreateRealGfxDevice(kGfxRendererMetal));
    // Takes the test's shell out again, so later tests do not get their rendering API from
    // SelectedAPI.
    SetGfxShellInterface(nullptr);
}

TEST(GfxDeviceTextureIDs, FirstIsElevenAndThreadsNeverShareOne)
{
    EXPECT_EQ(11u, g_FirstTextureID);
    TestGfxDevice device;
    std::vector<TextureID> a, b;
    // Each thread fills its own vector, so the id counter is the only thing the two contend for. A
    // lost update would hand out the same id twice and leave fewer than 4000 entries in the merged
    // set.
    std::thread first([&] { for (int i = 0; i < 2000; ++i) a.push_back(device.CreateTextureID()); });
    std::thread second([&] { for (int i = 0; i < 2000; ++i) b.push_back(device.CreateTextureID()); });
    first.join();
    second.join();
    std::set<TextureID> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(4000u, all.size());
    // Strictly greater: 11 itself is not handed out. Comparing with the starting value rather than
    // expecting exactly 12 keeps the test valid when ids were drawn earlier.
    EXPECT_GT(*all.begin(), g_FirstTextureID);
}

TEST(GfxDeviceTextureIDs, NativeRegistrationReplacesAndForgets)
{
    TestGfxDevice device;
    // A fresh map, whatever an earlier test left registered.
    DestroyTextureIdMap();
    CreateTextureIdMap();
    const TextureID id = device.CreateTextureID();
    // An id that was created but not registered reads as 0, the same answer as after
    // unregistering.
    EXPECT_EQ(0u, device.GetNativeTextureID(id));
    device.RegisterNativeTexture(id, reinterpret_cast<void*>(uintptr_t(7)));
    // Registering the same id again overwrites 7 with 9 and adds no second entry, so the live
    // count stays at 1.
    device.RegisterNativeTexture(id, reinterpret_cast<void*>(uintptr_t(9)));
    EXPECT_EQ(9u, device.GetNativeTextureID(id));
    EXPECT_EQ(1u, GetTextureIdMap()->GetLiveCount());
    device.UnregisterNativeTexture(id);
    EXPECT_EQ(0u, device.GetNativeTextureID(id));
    DestroyTextureIdMap();
}

TEST(GfxDeviceComputeBufferIDs, StartAtOneAndIncrease)
{
    EXPECT_EQ(1u, g_FirstComputeBufferIDs[0]);
    EXPECT_EQ(2u, g_FirstComputeBufferIDs[1]);
    TestGfxDevice device;
    const uint32_t next = device.CreateComputeBufferID();
    // The first new id must lie above both reserved values, 1 and 2; the one after it is exactly
    // one higher.
    EXPECT_GT(next, g_FirstComputeBufferIDs[1]);
    EXPECT_EQ(next + 1, device.CreateComputeBufferID());
}

TEST(GfxDeviceBase, ConstructionDefaults)
{
    TestGfxDevice device;
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        // The eight light positions start as (1, 0, 0, 0) and every other builtin vector as zero.
        const float x = i >= kShaderVecLightPosition0 && i < kShaderVecLightPosition0 + 8 ? 1.0f : 0.0f;
        EXPECT_EQ(Vector4f(x, 0, 0, 0), values.vectors[i]) << GetBuiltinVectorParamName(i);
    }
    // The projection is not preset to identity, which would have 1 here.
    EXPECT_EQ(0.0f, values.matrices[kShaderMatProj][0]);
    EXPECT_EQ(kTexDimNone, values.texEnvs[3].textureDimension);
    EXPECT_EQ(kTexDimAny, values.texEnvs[3].requiredDimension);
    EXPECT_EQ(-1, values.texEnvs[3].defaultName);
    EXPECT_EQ(-1, device.GetForcedCullMode());
    EXPECT_EQ(-1, device.GetActiveCubeFace());
    EXPECT_EQ(1, device.GetDeviceSetting());
    EXPECT_TRUE(device.UsesOpenGLConventions());
    EXPECT_FALSE(device.UsesHalfTexelOffset());
    EXPECT_FALSE(device.IsInsideFrame());
}

TEST(GfxDeviceBase, InvertProjectionFlipsOnceAndRestores)
{
    TestGfxDevice device;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.matrices[kShaderMatProj] = Sequence();
    values.vectors[kShaderVecProjectionParams].x = 1.0f;
    device.SetInvertProjectionMatrix(true);
    // The second call asks for the state already set and must change nothing. If it negated again,
    // element 5 would be back at 6.
    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(-6.0f, values.matrices[kShaderMatProj][5]);
    EXPECT_EQ(-14.0f, values.matrices[kShaderMatProj][13]);
    // Element 9 keeps its sign: of the elements checked here only 5 and 13 flip, whereas
    // CalculateDeviceProjectionMatrix negates the whole second row. The x of the projection
    // parameters changes sign together with the matrix, so the two stay in step.
    EXPECT_EQ(10.0f, values.matrices[kShaderMatProj][9]);
    EXPECT_EQ(-1.0f, values.vectors[kShaderVecProjectionParams].x);
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(6.0f, values.matrices[kShaderMatProj][5]);
    EXPECT_EQ(14.0f, values.matrices[kShaderMatProj][13]);
    EXPECT_EQ(1.0f, values.vectors[kShaderVecProjectionParams].x);
}

TEST(GfxDeviceBase, DeviceProjectionMatrix)
{
    TestGfxDevice device;
    Matrix4x4f m = Sequence();
    // With the first flag set the matrix is left alone even though the second is true, which is
    // why the same m can serve as input for the next call.
    device.CalculateDeviceProjectionMatrix(m, true, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(float(i + 1), m[i]);

    device.CalculateDeviceProjectionMatrix(m, false, true);
    // Second row negated, then the third row becomes 0.5 * z + 0.5 * w per column.
    const float expected[16] = {1, -2, 3.5f, 4, 5, -6, 7.5f, 8, 9, -10, 11.5f, 12, 13, -14, 15.5f, 16};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], m[i]) << i;
}

TEST(GfxDeviceBase, WorldMatrixTypeDrivesInvertCulling)
{
    TestGfxDevice device;
    device.SetWorldMatrixAndType(Sequence(), 4);
    // Type 4 inverts culling, types 0 and 3 do not. The flag is worked out again on each call, so
    // the type 0 call below clears what this one set.
    EXPECT_TRUE(device.invertCulling);
    EXPECT_EQ(7.0f, device.GetWorldMatrix()[6]);
    device.SetWorldMatrixAndType(Sequence(), 0);
    EXPECT_FALSE(device.invertCulling);
    device.SetWorldMatrixAndType(Sequence(), 3);
    EXPECT_FALSE(device.invertCulling);
}

TEST(GfxDeviceBase, LODFadeQuantisesToSixteenths)
{
    TestGfxDevice device;
    struct Case
    {
        float fade;
        float quantized;
    };
    // The second component steps in sixteenths and stops at 15/16 = 0.9375, so a full fade of 1.0
    // does not reach 1. 0.99 is 15.84 sixteenths and also ends at 15, while 0.5 is exactly 8/16.
    // The first component keeps the fade as given.
    for (const Case& c : {Case{0.99f, 0.9375f}, Case{1.0f, 0.9375f}, Case{0.5f, 0.5f}, Case{0.0f, 0.0f}})
    {
        device.SetLODFade(c.fade);
        EXPECT_EQ(Vector4f(c.fade, c.quantized, 0, 0), device.GetBuiltinParamValues().vectors[kShaderVecLODFade])
            << c.fade;
    }
}

TEST(GfxDeviceBase, LightmapScaleOffsetBuildsItsMatrix)
{
    TestGfxDevice device;
    device.SetLightmapST(Vector4f(2, 3, 4, 5));
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    EXPECT_EQ(Vector4f(2, 3, 4, 5), values.vectors[kShaderVecLightmapST]);
    // The scale goes on the diagonal and the offset into elements 12 and 13, the translation
    // column. A coordinate (0.5, 1) thus becomes (0.5 * 2 + 4, 1 * 3 + 5) = (5, 8).
    const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 4, 5, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], values.matrices[kShaderMatLightmapMatrix][i]) << i;
}

TEST(GfxDeviceBase, VertexLightsInViewSpace)
{
    TestGfxDevice device;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -10));
    // SetLight transforms with the view matrix stored at the time of the call, so the view has to
    // be in place before the first light is set.
    device.GetBuiltinParamValues().matrices[kShaderMatView] = view;
    const Vector4f* vectors = device.GetBuiltinParamValues().vectors;

    GfxVertexLight directional = {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0.5f, 0.25f, 1}, 10, 0.25f, -1, kLightDirectional};
    device.SetLight(0, directional);
    EXPECT_EQ(Vector4f(1, 0.5f, 0.25f, 1), vectors[kShaderVecLightColor0]);
    // A directional light has w = 0, so the view's translation does not touch it, and its vector
    // is stored negated.
    EXPECT_EQ(Vector4f(0, -1, 0, 0), vectors[kShaderVecLightPosition0]);
    EXPECT_EQ(Vector4f(0, 0, 1, 0), vectors[kShaderVecSpotDirection0]);
    // A light without a cone gets -1 and 1 in the two spot terms. The third is the quadratic
    // attenuation as given and the fourth the squared range, 10 * 10 = 100.
    EXPECT_EQ(Vector4f(-1, 1, 0.25f, 100), vectors[kShaderVecLightAtten0]);

    GfxVertexLight spot = {{1, 2, 3, 1}, {0, 0, 1, 0}, {1, 1, 1, 1}, 2, 6.25f, 90, kLightSpot};
    device.SetLight(1, spot);
    // A position with w = 1 does take the translation: z becomes 3 - 10 = -7. The spot direction
    // is stored negated, unlike the one passed with the directional light above.
    EXPECT_EQ(Vector4f(1, 2, -7, 1), vectors[kShaderVecLightPosition0 + 1]);
    EXPECT_EQ(Vector4f(0, 0, -1, 0), vectors[kShaderVecSpotDirection0 + 1]);
    // For a 90 degree cone the half angle gives cos(45°) = 0.707 and the quarter angle cos(22.5°)
    // = 0.924. Here inner is the smaller cosine, at the edge of the cone. The scale is 1 / (0.924
    // - 0.707), about 4.6, so (cosine - inner) * scale rises from 0 at the edge to 1 at the
    // quarter angle.
    const float outer = std::cos(float(M_PI) / 8), inner = std::cos(float(M_PI) / 4);
    const Vector4f atten = vectors[kShaderVecLightAtten0 + 1];
    EXPECT_FLOAT_EQ(inner, atten.x);
    EXPECT_FLOAT_EQ(1.0f / (outer - inner), atten.y);
    EXPECT_EQ(6.25f, atten.z);
    EXPECT_EQ(4.0f, atten.w);

    // So narrow a cone that both cosines round to 1: the falloff stays finite.
    spot.spotAngle = 1e-6f;
    device.SetLight(2, spot);
    // The difference of the cosines is 0 here, so the scale is set to 1 instead of dividing by it.
    EXPECT_EQ(1.0f, vectors[kShaderVecLightAtten0 + 2].y);
}

TEST(GfxDeviceBase, BufferListsLinkAtTheHeadOnce)
{
    TestGfxDevice device;
    VertexBuffer a, b;
    IndexBuffer c;
    device.LinkVertexBuffer(&a);
    device.LinkVertexBuffer(&b);
    // Linking a buffer that is already in the list must not add it again, so the count stays at
    // two.
    device.LinkVertexBuffer(&a);
    device.LinkIndexBuffer(&c);
    EXPECT_EQ(2, device.CountVertexBuffers());
    EXPECT_EQ(1, device.CountIndexBuffers());
    device.UnlinkVertexBuffer(&b);
    EXPECT_EQ(1, device.CountVertexBuffers());
}

TEST(GfxDeviceStats, ScreenParams)
{
    GfxDeviceStats stats;
    EXPECT_EQ(64u, stats.screenWidth);
    EXPECT_EQ(49152u, stats.screenBytes);
    stats.SetScreenParams(1024, 768, 4, 4, 4, 0);
    // Without multisampling a pixel takes front, back and depth buffer once each: 4 + 4 + 4 = 12
    // bytes.
    EXPECT_EQ(1024u * 768u * 12u, stats.screenBytes);
    stats.SetScreenParams(1024, 768, 4, 4, 4, 4);
    // The front buffer is counted once, while back buffer and depth are held per sample: 4 + 4 *
    // (4 + 4) = 36 bytes a pixel.
    EXPECT_EQ(1024u * 768u * (4u + 4u * 8u), stats.screenBytes);
    // -1 keeps the earlier value. Only the front buffer changes, to 2 bytes, which gives 2 + 4 * 8
    // = 34 bytes a pixel.
    stats.SetScreenParams(1024, 768, -1, 2, -1, -1);
    EXPECT_EQ(4u, stats.backBufferBytes);
    EXPECT_EQ(2u, stats.frontBufferBytes);
    EXPECT_EQ(4u, stats.samples);
    EXPECT_EQ(1024u * 768u * (2u + 4u * 8u), stats.screenBytes);
}

TEST(GfxDeviceStats, BatchCountersAndSaveRestore)
{
    TestGfxDevice device;
    // The arguments are primitives, vertices and draws; one call counts as one batch, however many
    // draws it merged.
    device.AddBatchStats(100, 300, 5);
    const GfxDeviceStats::BatchStats& batch = device.GetFrameStats().staticBatch;
    EXPECT_EQ(1, batch.batches);
    EXPECT_EQ(5, batch.batchedDraws);
    EXPECT_EQ(100, batch.primitives);
    EXPECT_EQ(300, batch.vertices);
    device.AddDynamicBatchStats(10, 30, 2);
    EXPECT_EQ(2, device.GetFrameStats().dynamicBatch.batchedDraws);

    device.IncrementSetPassCount();
    device.SaveStats();
    device.AddBatchStats(1, 1, 1);
    device.IncrementSetPassCount();
    device.GetFrameStats().drawCalls += 7;
    device.GetFrameStats().shadowCasters += 2;
    // Restoring returns to the counts at SaveStats, so everything added in between is dropped: one
    // batch and one set-pass remain, and the draw calls and shadow casters go back to 0.
    device.RestoreStats();
    EXPECT_EQ(1, device.GetFrameStats().staticBatch.batches);
    EXPECT_EQ(1, device.GetFrameStats().setPassCalls);
    EXPECT_EQ(0, device.GetFrameStats().drawCalls);
    EXPECT_EQ(0, device.GetFrameStats().shadowCasters);

    device.GetFrameStats().SetScreenParams(10, 10, 4, 4, 4, 0);
    // A reset clears the counters but keeps the screen description, so the width is still 10.
    device.ResetFrameStats();
    EXPECT_EQ(0, device.GetFrameStats().staticBatch.batches);
    EXPECT_EQ(0, device.GetFrameStats().setPassCalls);
    EXPECT_EQ(10u, device.GetFrameStats().screenWidth);
}

TEST(GraphicsCapsRecord, Defaults)
{
    const GraphicsCaps caps;
    EXPECT_EQ(20, caps.shaderLevel);
    EXPECT_EQ(4, caps.alwaysAvailableVertexChannels);
    EXPECT_EQ(16.0f, caps.videoMemoryMB);
    EXPECT_EQ(8, caps.maxLights);
    EXPECT_EQ(1, caps.maxAnisotropy);
    EXPECT_EQ(8, caps.maxTextureImageUnits);
    EXPECT_EQ(1, caps.maxTextureStages);
    EXPECT_EQ(256, caps.maxTextureSize);
    EXPECT_EQ(64, caps.maxCubeMapSize);
    EXPECT_EQ(128, caps.maxRenderBufferSize);
    EXPECT_EQ(1, caps.maxColorAttachments);
    EXPECT_TRUE(caps.clearHonorsViewport);
    EXPECT_FALSE(caps.hasRenderToTexture);
    EXPECT_EQ(0, caps.npotSupport);
    for (int i = 0; i < kTextureFormatCount; ++i)
        EXPECT_EQ(i <= 21, caps.supportsTextureFormat[i]) << i;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
    {
        EXPECT_EQ(i == 7 || i == 9, caps.supportsRenderTextureFormat[i]) << i;
        // As a bit mask, -1 has every bit set, so by default no sample count is masked out.
        EXPECT_EQ(-1, caps.renderTextureSampleMasks[i]);
        EXPECT_EQ(-1, caps.renderTextureSRGBSampleMasks[i]);
    }
    EXPECT_EQ(-1, caps.depthSampleMasks[2]);
    EXPECT_EQ(1, caps.gles.maxSamples);
}

TEST(GraphicsCapsRecord, RequirementMessages)
{
    struct Case
    {
        int renderer;
        int level;
        int major, minor;
        const char* expected;
    };
    // The API level decides which version is required and the driver's version is held against it,
    // major number first: 2.9 fails 3.0, and 3.1 fails 3.2. Version 0.0 gives the general message
    // only where the level asks for something: level 2 reports it, while level 9 on the same
    // renderer passes. Metal and the null renderer have no version requirement.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, 0, 0, "Your GPU (Chip) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, 2, 2, 9, "OpenGL ES 3.0 is required. Your GPU (Chip) or OpenGL ES drivers only supports OpenGL 2.9"},
        {kGfxRendererOpenGLES3x, 2, 3, 0, ""},
        {kGfxRendererOpenGLES20, 1, 2, 0, ""},
        {kGfxRendererOpenGLES20, 1, 1, 9, "OpenGL ES 2.0 is required. Your GPU (Chip) or OpenGL ES drivers only supports OpenGL 1.9"},
        {kGfxRendererOpenGLES3x, 3, 3, 0, "OpenGL ES 3.1 is required. Your GPU (Chip) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 5, 3, 1, ""},
        {kGfxRendererOpenGLES3x, 9, 0, 0, ""},
        {kGfxRendererOpenGLCore, 9, 3, 1, "OpenGL 3.2 is required. Your GPU (Chip) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLCore, 9, 3, 2, ""},
        {kGfxRendererMetal, 2, 0, 0, ""},
        {kGfxRendererNull, 1, 0, 0, ""}};
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.rendererString = "Chip";
        caps.glApiLevel = c.level;
        caps.gles.glMajorVersion = c.major;
        caps.gles.glMinorVersion = c.minor;
        EXPECT_EQ(c.expected, GetGraphicsAPIRequirementMessage(caps, c.renderer))
            << "renderer " << c.renderer << " level " << c.level << " version " << c.major << "." << c.minor;
    }
}

TEST(GraphicsCapsRecord, DeferredLightingNeedsLevelTargetsAndMemory)
{
    // Starts from a record that meets the requirements, so each row below can take away one thing
    // and the result points to that one.
    auto capable = [] {
        GraphicsCaps caps;
        caps.shaderLevel = 30;
        caps.hasRenderToTexture = true;
        caps.supportsRenderTextureFormat[1] = true;
        caps.hasNativeDepthTexture = true;
        caps.hasStencil = true;
        return caps;
    };
    struct Case
    {
        const char* name;
        void (*change)(GraphicsCaps&);
        int memoryMB;
        bool expected;
    };
    // A memory size of 0 means unknown and does not rule the feature out, while a known size has
    // to reach 450 MB: 450 passes, 449 and 1 do not.
    const Case cases[] = {
        {"capable, unknown memory", [](GraphicsCaps&) {}, 0, true},
        {"capable, 450 MB", [](GraphicsCaps&) {}, 450, true},
        {"449 MB", [](GraphicsCaps&) {}, 449, false},
        {"1 MB", [](GraphicsCaps&) {}, 1, false},
        {"shader level 20", [](GraphicsCaps& c) { c.shaderLevel = 20; }, 0, false},
        {"no render textures", [](GraphicsCaps& c) { c.hasRenderToTexture = false; }, 0, false},
        {"no depth format", [](GraphicsCaps& c) { c.supportsRenderTextureFormat[1] = false; }, 0, false}};
    for (const Case& c : cases)
    {
        GraphicsCaps caps = capable();
        c.change(caps);
        // Set to true beforehand so that the check below proves InitDerivedCaps clears it, and not
        // merely that it started out false.
        caps.supportsDeferredShading = true;
        caps.InitDerivedCaps(c.memoryMB);
        EXPECT_EQ(c.expected, caps.supportsDeferredLighting) << c.name;
        EXPECT_FALSE(caps.supportsDeferredShading) << c.name;
    }
}

TEST(TextureIdMapTest, NewMapAndGrowth)
{
    TextureIdMap map;
    EXPECT_EQ(32u, map.GetBucketCount());
    EXPECT_EQ(16u, map.GetEnlargeThreshold());
    EXPECT_EQ(6u, map.GetShrinkThreshold());
    // The ids double as values, so a lookup that lands on the wrong entry shows. Sixteen entries
    // just reach the enlarge threshold of 32 / 2 and still fit.
    for (uint64_t id = 11; id < 11 + 16; ++id)
        EXPECT_TRUE(map.Insert(id, reinterpret_cast<void*>(id)).second);
    EXPECT_EQ(32u, map.GetBucketCount());
    // The seventeenth entry passes the threshold and doubles the table to 64 buckets. The ids must
    // then all be found again with their values.
    map.Insert(100, nullptr);
    EXPECT_EQ(64u, map.GetBucketCount());
    for (uint64_t id = 11; id < 11 + 16; ++id)
        EXPECT_EQ(reinterpret_cast<void*>(id), map.Find(id)->value) << id;
    EXPECT_FALSE(map.Insert(11, nullptr).second);
    EXPECT_EQ(map.End(), map.Find(5));
}

TEST(TextureIdMapTest, RemovalReusesDeletedBucketsAndShrinks)
{
    TextureIdMap map;
    map.Insert(20, nullptr);
    EXPECT_EQ(1, map.Remove(20));
    EXPECT_EQ(0, map.Remove(20));
    // Every entry removed: the lookup answers without probing.
    EXPECT_EQ(map.End(), map.Find(20));
    map.Insert(20, nullptr);
    // The bucket left behind by the removal is taken again, so no deleted marker remains beside
    // the new entry.
    EXPECT_EQ(0u, map.GetDeletedCount());
    EXPECT_EQ(1u, map.GetElementCount());

    TextureIdMap big;
    for (uint64_t id = 1; id <= 100; ++id)
        big.Insert(id, nullptr);
    // The table doubles on passing half load, at the 17th, 33rd and 65th entry: 32, 64, 128, 256.
    // With 256 buckets the limit is 128, so 100 entries fit.
    EXPECT_EQ(256u, big.GetBucketCount());
    for (uint64_t id = 1; id <= 91; ++id)
        big.Remove(id);
    // After 91 removals 9 entries are left, and this insert makes 10. By then the table is back at
    // 32 buckets, and the rebuild has dropped the deleted markers.
    big.Insert(1000, nullptr);
    EXPECT_EQ(32u, big.GetBucketCount());
    EXPECT_EQ(10u, big.GetLiveCount());
    EXPECT_EQ(0u, big.GetDeletedCount());
    size_t visited = 0;
    for (TextureIdMap::Bucket* it = big.Begin(); it != big.End(); it = big.Next(it))
        ++visited;
    // Iteration stops at live entries only and passes over empty buckets.
    EXPECT_EQ(10u, visited);
}

TEST(TextureIdMapTest, CollidingKeysProbeTriangularly)
{
    // Three keys with the same start bucket land at b, b + 1 and b + 3.
    const uint32_t mask = 31;
    std::vector<uint64_t> keys;
    const uint32_t start = TextureIdMap::Hash(11) & mask;
    // Three keys stay well under the enlarge threshold of 16, so the table keeps its 32 buckets
    // and the mask of 31 holds throughout.
    for (uint64_t key = 11; keys.size() < 3; ++key)
    {
        if ((TextureIdMap::Hash(key) & mask) == start)
            keys.push_back(key);
    }
    TextureIdMap map;
    for (uint64_t key : keys)
        map.Insert(key, nullptr);
    TextureIdMap::Bucket* base = map.Find(keys[0]);
    // The steps grow by one each time, so the offsets are 1 and 1 + 2 = 3. The mask wraps them:
    // with start = 31 the next bucket is (31 + 1) & 31 = 0, that is base - 31. Adding to the
    // pointer before subtracting start avoids an unsigned difference, which would wrap for such a
    // case.
    EXPECT_EQ(base + ((start + 1) & mask) - start, map.Find(keys[1]));
    EXPECT_EQ(base + ((start + 3) & mask) - start, map.Find(keys[2]));
}
