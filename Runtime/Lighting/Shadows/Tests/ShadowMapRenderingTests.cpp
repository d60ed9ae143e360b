/*
 * Exercises how shadow maps are sized, formatted, filtered and split, then renders whole maps and
 * reads what was drawn from a log. The choice functions are called directly with tables of device
 * limits. The rendering tests build a scene, call Cull to fill cullData, then call Render with a
 * light's index, which returns the map and leaves its matrices behind. The draw log, graphics caps
 * and quality level are shared global state, so a test sets them before the call they affect and
 * clears the log just before the render it inspects. A map from Render must be released by the
 * test, while one kept by the camera's cache goes back when the camera's render ends.
 */
#include "Runtime/Lighting/Shadows/Tests/ShadowMapTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/Culling/VRDevice.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RenderLoops/Tests/CommandBufferRecorder.h"
#include "Runtime/Lighting/CubeTexturePasses.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Lighting/Shadows/LightShadowMaps.h"
#include "Runtime/Lighting/Shadows/ShadowKeywords.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
// Starts at -1 so that a callback that did not run can be told from one that ran and saw zero
// casters.
int s_CallbackCasterCount = -1;

// The player's lighting hooks for one test: the camera reaches its shadow-map cache through them.
struct ScopedLightingHooks
{
    // Declare this first in a test: it is then destroyed last, after the renderers and devices
    // declared below it.
    ScopedLightingHooks() { RegisterLightingPlayerHooks(); }
    // Puts default-constructed hooks in place when the scope ends, including when a failed ASSERT
    // returns early, so the player's hooks do not reach the next test.
    ~ScopedLightingHooks() { SetLightingHooks(LightingHooks()); }
};

void RecordCasterCallback(SceneCullResults& results, RendererCullLists&)
{
    // Reads just the dynamic list, so static-batched or other visible lists would not add to the
    // count.
    s_CallbackCasterCount = results.visibleLists[kDynamicRenderers].size;
}

// The draws logged between "Target face" and the next target.
std::vector<std::string> DrawsOfFace(int face)
{
    std::vector<std::string> draws;
    // Draws logged before the first target line belong to no face and are dropped.
    bool inFace = false;
    for (const std::string& line : DrawLog())
    {
        // The prefix finds a change of target, and the whole line is then compared, so a target
        // whose number merely begins with the same digit does not match.
        if (line.rfind("Target ", 0) == 0)
            inFace = line == "Target " + std::to_string(face);
        else if (inFace && line.find(":Render") != std::string::npos)
            draws.push_back(line);
    }
    return draws;
}
} // namespace

TEST_F(ShadowMapTest, MapSizesByLightTypeResolutionAndVideoMemory)
{
    struct Case
    {
        int type;
        int resolution;
        float videoMemory;
        int maxTexture;
        int maxCube;
        // Side of the light's square on screen as a fraction of the view: 0.25 of the 1136 pixel
        // width is the 284 used in the notes below.
        float rectSide;
        int expected;
    };
    // Each step down in resolution halves the size, and the halving comes before the cap. For the
    // directional light at resolution 0, 8192 halved three times is 1024; capping to 4096 first
    // would have given 512. Rows with 256 MB show lower caps for each light type: 2048, 1024 and
    // 512 for directional, spot and point.
    const Case cases[] = {
        {Light::kDirectional, 3, 512.0f, 8192, 2048, 1.0f, 4096}, // 1136 × 3.8 = 4316 → 8192, capped
        {Light::kDirectional, 0, 512.0f, 8192, 2048, 1.0f, 1024},
        {Light::kDirectional, 3, 256.0f, 8192, 2048, 1.0f, 2048},
        {Light::kDirectional, 3, 512.0f, 1024, 2048, 1.0f, 1024},
        {Light::kSpot, 3, 512.0f, 8192, 2048, 0.25f, 1024}, // 2 × 284 → 1024
        {Light::kSpot, 1, 512.0f, 8192, 2048, 0.25f, 256},
        {Light::kSpot, 3, 256.0f, 8192, 2048, 1.0f, 1024},
        {Light::kSpot, 3, 512.0f, 8192, 2048, 0.001f, 16},
        {Light::kPoint, 3, 512.0f, 8192, 2048, 0.25f, 512}, // 284 → 512
        {Light::kPoint, 3, 256.0f, 8192, 2048, 1.0f, 512},
        {Light::kPoint, 3, 512.0f, 8192, 256, 1.0f, 256},
        {Light::kArea, 3, 512.0f, 8192, 2048, 1.0f, 128},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.videoMemoryMB = c.videoMemory;
        caps.maxTextureSize = c.maxTexture;
        caps.maxCubeMapSize = c.maxCube;
        EXPECT_EQ(c.expected, CalculateShadowMapSize(c.type, c.resolution, 1136.0f, 640.0f,
                                                     Rectf(0.0f, 0.0f, c.rectSide, c.rectSide)))
            << "type " << c.type << " resolution " << c.resolution << " memory " << c.videoMemory;
    }
    // 16 × 3.8 is about 61, which rounds up to 64 and halves three times to 8, so the result comes
    // from the lower limit of 32.
    EXPECT_EQ(32, CalculateShadowMapSize(Light::kDirectional, 0, 16.0f, 8.0f, Rectf(0, 0, 1, 1))) << "the smallest";
}

TEST_F(ShadowMapTest, TheMemoryBudgetHalvesTheMapDownToNone)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.videoMemoryMB = 1.0f; // a budget of 307 KB; a native map costs its 16-bit depth buffer
    int width = 1024, height = 1024;
    // At two bytes a texel, 1024 squared takes 2 MB and 512 squared takes 512 KB, both over 307
    // KB; 256 squared takes 128 KB and fits. Width and height are passed by reference and come
    // back reduced.
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, 3, false));
    EXPECT_EQ(256, width);
    EXPECT_EQ(256, height);

    caps.videoMemoryMB = 2.0f;
    width = height = 1024;
    // Twice the memory doubles the budget to about 614 KB, so the 512 KB map now fits after a
    // single halving.
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, 3, false));
    EXPECT_EQ(512, width);
    // With 1 MB of the 2 MB in use, the budget is that of the 1 MB case above, and the map drops
    // to 256 again. The bytes are taken off afterwards because the device keeps a running total.
    m_MapDevice.AddRenderTextureBytes(1024 * 1024); // textures in use leave less
    width = height = 1024;
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, 3, false));
    EXPECT_EQ(256, width);
    m_MapDevice.AddRenderTextureBytes(-1024 * 1024);

    caps.videoMemoryMB = 0.0f;
    width = height = 1024;
    // With no budget the size runs 512, 256, 128, 64, 32, 16, 8 and then 4. A false return still
    // leaves the reduced size in the arguments, so a caller must check the result before using
    // them.
    EXPECT_FALSE(FitShadowMapToMemoryBudget(width, height, 3, false));
    EXPECT_EQ(4, width) << "halved once more after falling below 10";
}

TEST_F(ShadowMapTest, FormatsAndFilteringFollowTheDevice)
{
    struct FormatCase
    {
        int type;
        bool rgba8Preferred, rgba8, float1, float2, half1, native;
        int expected;
    };
    // A device that prefers RGBA8 for point lights gets format 0 or nothing: the second row fails
    // although the float formats are supported. Otherwise the order is 14, 12, 15, and RGBA8 is
    // not a fallback, as the sixth row shows. Spot and directional lights depend on native shadow
    // map support alone in these rows, taking 3 with it and 1 without.
    const FormatCase formats[] = {
        {Light::kPoint, true, true, true, true, true, true, 0},
        {Light::kPoint, true, false, true, true, true, true, -1},
        {Light::kPoint, false, true, true, true, true, true, 14},
        {Light::kPoint, false, true, false, true, true, true, 12},
        {Light::kPoint, false, true, false, false, true, true, 15},
        {Light::kPoint, false, true, false, false, false, true, -1},
        {Light::kSpot, false, true, false, false, false, true, 3},
        {Light::kDirectional, false, true, false, false, false, false, 1},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    for (const FormatCase& c : formats)
    {
        caps.prefersRGBA8PointLightShadows = c.rgba8Preferred;
        caps.supportsRenderTextureFormat[0] = c.rgba8;
        caps.supportsRenderTextureFormat[14] = c.float1;
        caps.supportsRenderTextureFormat[12] = c.float2;
        caps.supportsRenderTextureFormat[15] = c.half1;
        caps.hasNativeShadowMap = c.native;
        EXPECT_EQ(c.expected, ChooseShadowMapFormat(c.type)) << "type " << c.type << " expecting " << c.expected;
    }

    struct FilterCase
    {
        int format, shadowType;
        bool force, collector, forbid;
        int expected;
    };
    // The rows fix the order of precedence. Forcing beats forbidding in the first row, and
    // forbidding beats both the collector and shadow type 2 in the fifth. Format 1 stays
    // unfiltered even when filtering is forced.
    const FilterCase filters[] = {
        {3, 1, true, false, true, 1},
        {3, 1, false, true, false, 1},
        {3, 2, false, false, false, 1},
        {3, 1, false, false, false, 0},
        {3, 2, false, true, true, 0},
        {1, 2, true, true, false, 0},
    };
    for (const FilterCase& c : filters)
    {
        caps.forceShadowmapFiltering = c.force;
        caps.hasShadowCollectorPass = c.collector;
        caps.noShadowmapFiltering = c.forbid;
        EXPECT_EQ(c.expected, ChooseShadowMapFilterMode(c.format, c.shadowType))
            << "format " << c.format << " type " << c.shadowType << " force " << c.force << " collector "
            << c.collector << " forbid " << c.forbid;
    }
}

TEST_F(ShadowMapTest, SplitDistancesFollowTheQualityRatios)
{
    Level().shadowCascade4Split = Vector3f(0.067f, 0.2f, 0.467f);
    // Four cascades have five borders, counting the near and far ends, so both arrays need one
    // element more than the cascade count.
    float distances[5], ratios[5];
    // Each inner border is near + ratio × (far - near). The range here is 149.7, so the first is
    // 0.3 + 0.067 × 149.7 = 10.3299 and the third is 0.3 + 0.467 × 149.7 = 70.2099.
    CalculateShadowSplitDistances(4, distances, ratios, 0.3f, 150.0f);
    const float expected[5] = {0.3f, 10.3299f, 30.24f, 70.2099f, 150.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(expected[i], distances[i], 1e-3f) << i;
    EXPECT_FLOAT_EQ(0.0f, ratios[0]);
    EXPECT_FLOAT_EQ(1.0f, ratios[4]);

    Level().shadowCascade2Split = 0.25f;
    CalculateShadowSplitDistances(2, distances, ratios, 1.0f, 41.0f);
    // 1 + 0.25 × (41 - 1) = 11; the two-cascade split is a single ratio with its own quality
    // setting.
    EXPECT_FLOAT_EQ(11.0f, distances[1]);
    EXPECT_FLOAT_EQ(41.0f, distances[2]);
    CalculateShadowSplitDistances(1, distances, ratios, 1.0f, 41.0f);
    EXPECT_FLOAT_EQ(1.0f, distances[0]);
    EXPECT_FLOAT_EQ(41.0f, distances[1]);
}

TEST_F(ShadowMapTest, NoMapWithoutReceiversCastersOrFormat)
{
    Camera& camera = MakeShadowCamera();
    MakeShadowedDirectional(Vector3f(0, -1, 0));
    Light& point = MakeLight(Light::kPoint, Vector3f(0, 0, 20));
    point.SetRange(10.0f);
    point.SetShadowType(1);
    AddCaster("plain", Vector3f(0, 0, 20), {PlainMaterial()});
    Cull(camera);
    ASSERT_EQ(1, cullData.activeLights.numDirLights);
    ASSERT_EQ(1, cullData.activeLights.numPointLights);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(nullptr, Render(0, MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(inf, inf, inf))))
        << "empty receivers";
    // The counter is static and keeps its value between tests, so it is reset right before the
    // callback is registered.
    s_CallbackCasterCount = -1;
    GetGlobalCallbacks().afterSceneCull.Register(&RecordCasterCallback);
    EXPECT_EQ(nullptr, Render(0, Receivers(Vector3f(0, 0, 20), 5.0f))) << "a caster without a shadow-caster pass";
    // The callback list is global, so a callback left registered would also run in later tests.
    // The check above is an EXPECT, which carries on after a failure, so this line is reached
    // either way.
    GetGlobalCallbacks().afterSceneCull.Unregister(&RecordCasterCallback);
    // The caster counts here although its material gives it nothing to draw: the callbacks run
    // before casters without a suitable pass lead to the map being refused.
    EXPECT_EQ(1, s_CallbackCasterCount) << "the caster-culling callbacks see the light's casters";
    EXPECT_EQ(0u, GetTempRenderTextureManager()->GetInUseCount());

    GetGraphicsCaps().prefersRGBA8PointLightShadows = true;
    GetGraphicsCaps().supportsRenderTextureFormat[0] = false;
    EXPECT_EQ(nullptr, Render(1, Receivers(Vector3f(0, 0, 20), 5.0f))) << "no point-light format";
}

TEST_F(ShadowMapTest, CascadesTakeAtlasCellsAndALoneCascadeIsInset)
{
    // The cascade setting is a request. Without a collector pass, or with an orthographic camera,
    // four requested cascades become one. A lone cascade leaves a border of one texel on each
    // side, hence 4096 - 2 = 4094, while several cascades fill their cells whole, row by row from
    // the origin.
    struct Case
    {
        bool collector;
        int cascades;
        bool orthographic;
        int width, height;
        std::vector<std::string> viewports;
    };
    // Setting the target takes it whole first; then each cascade its cell.
    const Case cases[] = {
        {false, 4, false, 4096, 4096, {"Viewport 0 0 4096 4096", "Viewport 1 1 4094 4094"}},
        {true, 2, false, 4096, 2048, {"Viewport 0 0 4096 2048", "Viewport 0 0 2048 2048", "Viewport 2048 0 2048 2048"}},
        {true, 4, false, 4096, 4096, {"Viewport 0 0 4096 4096", "Viewport 0 0 2048 2048", "Viewport 2048 0 2048 2048", "Viewport 0 2048 2048 2048", "Viewport 2048 2048 2048 2048"}},
        {true, 4, true, 4096, 4096, {"Viewport 0 0 4096 4096", "Viewport 1 1 4094 4094"}},
    };
    Camera& camera = MakeShadowCamera();
    MakeShadowedDirectional(Vector3f(0, -1, 0.2f));
    AddCaster("cube", Vector3f(0, 0, 10));
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasShadowCollectorPass = c.collector;
        Level().shadowCascades = c.cascades;
        camera.SetOrthographic(c.orthographic);
        Cull(camera);
        // The log is cleared after culling and for each case, so the viewport lines compared below
        // belong to this one map.
        DrawLog().clear();
        RenderTexture* map = Render(0, Receivers(Vector3f(0, 0, 10), 8.0f));
        ASSERT_NE(nullptr, map);
        EXPECT_EQ(c.width, map->GetDataWidth());
        EXPECT_EQ(c.height, map->GetDataHeight());
        EXPECT_EQ(std::string("Shadowmap"), map->GetName());
        EXPECT_EQ(c.viewports, Lines("Viewport"));
        // The first viewport is the whole target and the rest are one per cascade, so the count is
        // the number of lines less one.
        EXPECT_EQ(int(c.viewports.size()) - 1, cullData.shadowCullData.cascadeCount);
        GetTempRenderTextureManager()->ReleaseTempBuffer(map);
    }
}

TEST_F(ShadowMapTest, StableFitSnapsTheMapToWholeTexels)
{
    Camera& camera = MakeShadowCamera();
    MakeShadowedDirectional(Vector3f(0.3f, -1, 0.4f));
    AddCaster("cube", Vector3f(0, 0, 10));
    for (float offset : {0.0f, 0.37f, 1.91f})
    {
        camera.GetGameObject().GetTransform()->SetPosition(Vector3f(offset, 0.5f * offset, 0.0f));
        Cull(camera);
        RenderTexture* map = Render(0, Receivers(Vector3f(0, 0, 10), 8.0f));
        ASSERT_NE(nullptr, map);
        // The world origin lands on a texel corner however the camera moved.
        for (int axis = 0; axis < 2; ++axis)
        {
            // The fourth column of the matrix is where the world origin lands in the map, from 0
            // to 1, and the width turns it into texels. In a map 4096 wide, 0.5 gives 2048 and
            // passes, while 0.50025 gives 2049.024, which is 0.024 off a whole texel and fails.
            const float texels = matrices[0].Get(axis, 3) * float(map->GetDataWidth());
            EXPECT_NEAR(0.0f, texels - std::round(texels), 0.02f) << "offset " << offset << " axis " << axis;
        }
        const Vector4f& sphere = cullData.shadowCullData.splitSpheres[0];
        EXPECT_GT(sphere.w, 0.0f) << "stable fit keeps the cascade's sphere";
        GetTempRenderTextureManager()->ReleaseTempBuffer(map);
    }
}

TEST_F(ShadowMapTest, APointLightDrawsEachCasterIntoTheFacesItReaches)
{
    // A point light needs a format the device supports, or no map is made; this one is expected
    // back from GetColorFormat below.
    GetGraphicsCaps().supportsRenderTextureFormat[14] = true;
    Camera& camera = MakeShadowCamera();
    Light& point = MakeLight(Light::kPoint, Vector3f(0, 0, 20));
    point.SetRange(10.0f);
    point.SetShadowType(1);
    // The three casters sit five units from the light along +X, +Y and -Z, well inside its range
    // of 10 and clear of the face edges. In cube map face order those are faces 0, 2 and 5, so
    // each is drawn once and the other faces stay empty.
    AddCaster("east", Vector3f(5, 0, 20));
    AddCaster("up", Vector3f(0, 5, 20));
    AddCaster("back", Vector3f(0, 0, 15));
    Cull(camera);
    RenderTexture* map = Render(0, Receivers(Vector3f(0, 0, 20), 5.0f));
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(kTexDimCube, map->GetDimension());
    EXPECT_EQ(14, map->GetColorFormat());
    EXPECT_EQ((std::vector<std::string>{"Target 0", "Target 1", "Target 2", "Target 3", "Target 4", "Target 5"}),
              Lines("Target"));
    // A face without casters still needs its clear, or receivers in that direction would read
    // whatever the pooled texture held before.
    EXPECT_EQ(6u, Lines("Clear").size());
    EXPECT_EQ(std::vector<std::string>{"east:Render 0"}, DrawsOfFace(0));
    EXPECT_TRUE(DrawsOfFace(1).empty());
    EXPECT_EQ(std::vector<std::string>{"up:Render 0"}, DrawsOfFace(2));
    EXPECT_TRUE(DrawsOfFace(3).empty());
    EXPECT_TRUE(DrawsOfFace(4).empty());
    EXPECT_EQ(std::vector<std::string>{"back:Render 0"}, DrawsOfFace(5));
    GetTempRenderTextureManager()->ReleaseTempBuffer(map);
}

TEST_F(ShadowMapTest, CastersDrawByKeyWithTwoSidedOnesLast)
{
    Camera& camera = MakeShadowCamera();
    // The light looks along +Z, so a caster's z position is its order of depth from the light.
    MakeShadowedDirectional(Vector3f(0, 0, 1));
    AddCaster("far", Vector3f(0, 0, 30));
    AddCaster("near", Vector3f(0, 0, 10));
    AddCaster("middle", Vector3f(0, 0, 20));
    AddCaster("twoSided", Vector3f(0, 0, 5)).SetCastShadows(2);
    // At z 6 this caster is nearer than the three unbatched ones, yet it draws after them: the
    // static batch counts before distance in the sort. The two-sided caster is nearer still, at z
    // 5, and comes last, so two-sidedness counts before both.
    AddCaster("batched", Vector3f(0, 0, 6)).staticBatchID = 3;
    Cull(camera);
    DrawLog().clear();
    // The device's caster count is a running total, so the test compares the difference across the
    // render.
    const int before = m_MapDevice.GetFrameStats().shadowCasters;
    RenderTexture* map = Render(0, Receivers(Vector3f(0, 0, 15), 15.0f));
    ASSERT_NE(nullptr, map);
    EXPECT_EQ((std::vector<std::string>{"near:Render 0", "middle:Render 0", "far:Render 0", "batched:Render 0",
                                        "twoSided:Render 0"}),
              CasterDraws());
    EXPECT_EQ(5, m_MapDevice.GetFrameStats().shadowCasters - before);
    GetTempRenderTextureManager()->ReleaseTempBuffer(map);
}

TEST_F(ShadowMapTest, DeviceStateIsRestoredAfterEachLight)
{
    GetGraphicsCaps().supportsRenderTextureFormat[14] = true;
    Camera& camera = MakeShadowCamera();
    MakeShadowedDirectional(Vector3f(0, -1, 0));
    Light& point = MakeLight(Light::kPoint, Vector3f(0, 0, 20));
    point.SetRange(10.0f);
    point.SetShadowType(1);
    Light& spot = MakeLight(Light::kSpot, Vector3f(0, 3, 20));
    spot.SetRange(10.0f);
    spot.SetShadowType(1);
    Point(spot, Vector3f(0, -1, 0));
    AddCaster("cube", Vector3f(0, 0, 20));
    Cull(camera);
    ASSERT_EQ(3u, cullData.activeLights.lights.size());
    Matrix4x4f view, projection;
    view.SetTranslate(Vector3f(1, 2, 3));
    projection.SetPerspective(40.0f, 1.5f, 0.5f, 70.0f);
    // The three lights, one directional, one point and one spot, take different paths through the
    // map rendering. The state is set afresh for each, so a value left changed by one light cannot
    // hide or cause a failure at the next.
    for (int index = 0; index < 3; ++index)
    {
        m_MapDevice.SetWireframe(true);
        m_MapDevice.SetUserBackfaceMode(false);
        m_MapDevice.SetViewMatrix(view);
        m_MapDevice.SetProjectionMatrix(projection);
        RenderTexture* map = Render(index, Receivers(Vector3f(0, 0, 20), 5.0f));
        ASSERT_NE(nullptr, map) << index;
        EXPECT_TRUE(m_MapDevice.GetWireframe()) << index;
        EXPECT_FALSE(m_MapDevice.GetUserBackfaceMode()) << index;
        EXPECT_TRUE(m_MapDevice.GetViewMatrix().Equals(view, 1e-6f)) << index;
        EXPECT_TRUE(m_MapDevice.GetProjectionMatrix().Equals(projection, 1e-6f)) << index;
        // Depth bias and forced culling are global to the device; if they stayed on after the map,
        // they would also shift or cull the ordinary draws that follow.
        EXPECT_EQ(0.0f, m_MapDevice.GetGlobalDepthBias()) << index;
        EXPECT_EQ(0.0f, m_MapDevice.GetGlobalSlopeDepthBias()) << index;
        EXPECT_EQ(int(kCullUnknown), m_MapDevice.GetForcedCullMode()) << index;
        GetTempRenderTextureManager()->ReleaseTempBuffer(map);
    }
}

TEST_F(ShadowMapTest, LightCommandBuffersRunAroundTheMap)
{
    Camera& camera = MakeShadowCamera();
    Light& spot = MakeLight(Light::kSpot, Vector3f(0, 3, 20));
    spot.SetRange(10.0f);
    spot.SetShadowType(1);
    Point(spot, Vector3f(0, -1, 0));
    AddCaster("cube", Vector3f(0, 0, 20));
    const float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The two events use different clear flags, so the log shows which buffer ran: kGfxClearColor
    // appears as "Clear 1" and kGfxClearStencil as "Clear 4".
    const int events[2][2] = {{0, kGfxClearColor}, {1, kGfxClearStencil}};
    for (const auto& event : events)
    {
        auto* buffer = new RenderingCommandBuffer("light event");
        CommandBufferRecorder(*buffer).ClearRenderTarget(event[1], color, 1.0f, 0);
        spot.GetCommandBuffers().AddCommandBuffer(event[0], *buffer);
        // Gives up the reference the test got from new. The buffer still runs during Render below,
        // so the light holds a reference of its own.
        buffer->Release();
    }
    Cull(camera);
    DrawLog().clear();
    RenderTexture* map = Render(0, Receivers(Vector3f(0, 0, 20), 3.0f));
    ASSERT_NE(nullptr, map);
    std::vector<std::string> steps;
    for (const std::string& line : DrawLog())
    {
        if (line.rfind("Clear", 0) == 0 || line.find(":Render") != std::string::npos)
            steps.push_back(line);
    }
    // "Clear 7" is the map's own clear. Event 0 runs after it and before the casters, so what that
    // buffer draws is not wiped; event 1 runs once the casters are in.
    EXPECT_EQ((std::vector<std::string>{"Clear 7", "Clear 1", "cube:Render 0", "Clear 4"}), steps);
    GetTempRenderTextureManager()->ReleaseTempBuffer(map);
}

TEST_F(ShadowMapTest, TheCameraKeepsEachLightsMapUntilItsRenderEnds)
{
    ScopedLightingHooks hooks;
    Camera& camera = MakeShadowCamera();
    MakeShadowedDirectional(Vector3f(0, -1, 0.2f));
    AddCaster("cube", Vector3f(0, 0, 10));
    Cull(camera);
    ShaderGlobalState& passState = GetShaderGlobalState();
    Matrix4x4f first, second;
    // Starts as true so that the false expected below must have been written by the call.
    bool releaseAfterUse = true;
    RenderTexture* map = RenderLightShadowMap(camera, cullData, 0, Receivers(Vector3f(0, 0, 10), 8.0f), false, passState,
                                              first, releaseAfterUse);
    EXPECT_FALSE(releaseAfterUse) << "the cache owns a mono camera's maps";
    ASSERT_NE(nullptr, map);
    EXPECT_TRUE(passState.keywords.IsEnabled(kKeywordShadowsOff)) << "receivers set their keywords when they bind it";
    DrawLog().clear();
    // The second call passes the same light and receivers and must return the same texture and the
    // same matrix without drawing. The test does not release either result, since both are the
    // cache's one map.
    EXPECT_EQ(map, RenderLightShadowMap(camera, cullData, 0, Receivers(Vector3f(0, 0, 10), 8.0f), false, passState,
                                        second, releaseAfterUse));
    EXPECT_TRUE(CasterDraws().empty()) << "a later pass of the render takes the kept map";
    EXPECT_TRUE(first.Equals(second, 0.0f));
    EXPECT_EQ(1u, GetTempRenderTextureManager()->GetInUseCount());
    camera.CleanupAfterRender();
    EXPECT_EQ(0u, GetTempRenderTextureManager()->GetInUseCount()) << "the render's end returns the map";
}

namespace
{
// A caster that notes, when drawn, its pass's program and whether the shadow keywords were on.
class ReceiverTestRenderer : public CasterTestRenderer
{
public:
    using CasterTestRenderer::CasterTestRenderer;

    // Logs the bound program and the keyword state at the moment of the draw, because both change
    // between passes and could not be recovered after the render. The name is followed by
    // ":Render", as in the other casters' lines.
    bool Render(int, const ChannelAssigns&) override
    {
        const bool shadowed = GetShaderGlobalState().keywords.IsEnabled(kKeywordShadowsDepth);
        // The cast is unchecked, so this renderer may be drawn only while the current device is a
        // LoopTestDevice.
        const std::string program = static_cast<LoopTestDevice&>(GetGfxDevice()).BoundProgram();
        DrawLog().push_back(name + ":Render " + program + (shadowed ? " shadowed" : ""));
        return true;
    }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive; }
};
} // namespace

TEST_F(ShadowMapTest, AForwardRenderDrawsTheMapFirstAndItsReceiversWithShadows)
{
    ScopedLightingHooks hooks;
    Camera& camera = MakeShadowCamera();
    MakeShadowedDirectional(Vector3f(0, -1, 0.2f));
    ReceiverTestRenderer receiver("receiver", Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f));
    ReceiverTestRenderer unshadowed("unshadowed", Vector3f(2, 0, 10), Vector3f(0.5f, 0.5f, 0.5f));
    // This stops the renderer from taking shadows but not from casting them: it is still expected
    // among the map's draws below.
    unshadowed.SetReceiveShadows(false);
    for (ReceiverTestRenderer* renderer : {&receiver, &unshadowed})
        renderer->materials.push_back(PPtr<Material>(CasterMaterial()));
    camera.CullDefault(cullData);
    DrawLog().clear();
    camera.Render(cullData, GetShaderGlobalState(), kRenderIfDisabled);
    const std::vector<std::string> draws = CasterDraws();
    // Fatal on purpose, since the iterators below step two elements into the list. The multisets
    // then check each half without fixing the order inside it.
    ASSERT_EQ(4u, draws.size());
    // The map first, its casters drawn with the light's keywords; then the base passes.
    EXPECT_EQ((std::multiset<std::string>{"receiver:Render caster shadowed", "unshadowed:Render caster shadowed"}),
              std::multiset<std::string>(draws.begin(), draws.begin() + 2));
    // The keyword is set for each receiver within the same pass, so the second object draws its
    // base pass without shadows although the light has a map.
    EXPECT_EQ((std::multiset<std::string>{"receiver:Render base shadowed", "unshadowed:Render base"}),
              std::multiset<std::string>(draws.begin() + 2, draws.end()));
    EXPECT_TRUE(GetShaderGlobalState().keywords.IsEnabled(kKeywordShadowsOff)) << "no shadow keyword stays on";
    EXPECT_EQ(0u, GetTempRenderTextureManager()->GetInUseCount()) << "the map went back when the render ended";
}

TEST_F(ShadowMapTest, AnAddPassWithShadowVariantsDrawsItsLightsShadows)
{
    // The add pass says nothing of shadows but has a variant for them: the spot light's map is
    // made and the pass drawn with it.
    ScopedLightingHooks hooks;
    Camera& camera = MakeShadowCamera();
    // A directional light without shadows, so the shadows seen in this test can come only from the
    // spot light. Marking that one important gets it an add pass of its own.
    MakeLight(Light::kDirectional);
    Light& spot = MakeLight(Light::kSpot, Vector3f(0, 0, 5));
    spot.SetShadowType(1);
    spot.SetRange(20.0f);
    spot.SetSpotAngle(60.0f);
    spot.SetRenderMode(Light::kRenderImportant);
    // The pass offers two variants in each program, a plain one and one with SHADOWS_DEPTH. Both
    // carry the text "add", so the log tells them apart by the keyword state and not by the
    // program name.
    const std::string add = "Pass { " + LightMode("ForwardAdd") +
                            " Program \"vp\" { SubProgram { \"add\" } SubProgram { Keywords { \"SHADOWS_DEPTH\" } \"add\" } }"
                            " Program \"fp\" { SubProgram { \"add fragment\" } SubProgram { Keywords { \"SHADOWS_DEPTH\" }"
                            " \"add fragment\" } } }\n";
    Material* receiving = MakeMaterial(MakeShader(LoopShader("Test/AddVariants", LoopPass("base", LightMode("ForwardBase")) + add)));
    ReceiverTestRenderer receiver("receiver", Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f));
    receiver.materials.push_back(PPtr<Material>(receiving));
    // Stands at z 8, between the spot light at z 5 and the receiver at z 10.
    AddCaster("cube", Vector3f(0, 0, 8));
    camera.CullDefault(cullData);
    DrawLog().clear();
    camera.Render(cullData, GetShaderGlobalState(), kRenderIfDisabled);
    const std::vector<std::string> draws = CasterDraws();
    EXPECT_NE(draws.end(), std::find(draws.begin(), draws.end(), "receiver:Render add shadowed"))
        << ::testing::PrintToString(draws);
}

namespace
{
// Stereo on; both eyes keep the camera's own view, and the one cull looks from a unit behind it.
class BackedOffStereoDevice final : public VRDevice
{
public:
    bool IsStereoEnabled() override { return true; }
    int GetDeviceKind() override { return 1; }
    const char* GetModelName() override { return "stereo test"; }
    void GetStereoCullingParameters(Camera& camera, Matrix4x4f& worldToCamera, Matrix4x4f& projection,
                                    float& distance) override
    {
        VRDevice::GetStereoCullingParameters(camera, worldToCamera, projection, distance);
        // The translation is multiplied on the left of the view matrix, so it acts in view space.
        // The camera looks along negative z there, so moving everything by -1 puts it one unit
        // further ahead, which is the same as stepping the camera back one unit.
        cullView.SetTranslate(Vector3f(0.0f, 0.0f, -1.0f));
        cullView *= worldToCamera;
        worldToCamera = cullView;
    }

    // Keeps the last culling view handed out, so that a test can compare it with the views noted
    // while drawing.
    Matrix4x4f cullView;
};

// A receiver that also notes the current camera's view at each of its draws.
class ViewNotingRenderer : public ReceiverTestRenderer
{
public:
    using ReceiverTestRenderer::ReceiverTestRenderer;
    bool Render(int subsetIndex, const ChannelAssigns& channels) override
    {
        // Noted at draw time because the camera's view changes between the shadow map and the
        // eyes; reading it after the render would give a single final view.
        views.push_back(GetRenderManager().GetCurrentCamera()->GetWorldToCameraMatrix());
        return ReceiverTestRenderer::Render(subsetIndex, channels);
    }

    std::vector<Matrix4x4f> views;
};

// Counts matching lines, not occurrences: a line holding the text twice adds one.
size_t CountContaining(const std::vector<std::string>& lines, const char* text)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}
} // namespace

TEST_F(ShadowMapTest, AStereoRenderDrawsEachMapOnceForBothEyesAndCollectsItForEachEye)
{
    ScopedLightingHooks hooks;
    SetBuiltinShaderText("Internal-PrePassCollectShadows.shader", kCollectorText);
    GetGraphicsCaps().hasShadowCollectorPass = true;
    Camera& camera = MakeShadowCamera();
    MakeShadowedDirectional(Vector3f(0, -1, 0.2f));
    ViewNotingRenderer receiver("receiver", Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f));
    receiver.materials.push_back(PPtr<Material>(CasterMaterial()));
    const Matrix4x4f eyeView = camera.GetWorldToCameraMatrix();
    BackedOffStereoDevice stereo;
    SetIVRDevice(&stereo);
    DrawLog().clear();
    camera.RenderStereo(kRenderIfDisabled);
    // The device is a local of this test, so the global pointer is cleared before it goes out of
    // scope.
    SetIVRDevice(nullptr);

    // The map is drawn once, from the view both eyes were culled with; each eye then collects it
    // into a screen-space texture of its own and draws the receiver from its own view.
    const std::vector<std::string> draws = CasterDraws();
    EXPECT_EQ(1u, CountContaining(draws, "caster")) << "the second eye takes the kept map";
    EXPECT_EQ(2u, CountContaining(draws, "base"));
    EXPECT_EQ(2u, Lines("Quad collect").size());
    // One caster draw and two base draws give three views, in draw order: index 0 is the map, 1
    // and 2 are the eyes. The fatal check guards the indexing below.
    ASSERT_EQ(3u, receiver.views.size());
    EXPECT_TRUE(receiver.views[0].Equals(stereo.cullView, 1e-6f));
    // Confirms that the cull view and the eye view really differ; if they were equal, the check
    // above would pass whichever one the map was drawn from.
    EXPECT_FALSE(receiver.views[0].Equals(eyeView, 1e-3f));
    EXPECT_TRUE(receiver.views[1].Equals(eyeView, 1e-6f));
    EXPECT_TRUE(receiver.views[2].Equals(eyeView, 1e-6f));
    EXPECT_EQ(0u, GetTempRenderTextureManager()->GetInUseCount()) << "the eyes' collections and the shared map went back";
    // The map was drawn with the cull view set on the camera, so this checks that the camera is
    // back to deriving its view itself and has not kept that matrix.
    EXPECT_TRUE(camera.IsImplicitWorldToCamera());
    SetBuiltinShaderText("Internal-PrePassCollectShadows.shader", kUnbuildableShaderText);
}

TEST_F(ShadowMapTest, ACubeFaceIsClearedFirstWhereTheDeviceAsks)
{
    RenderTexture* cube = GetTempRenderTextureManager()->GetTempBuffer(16, 16, 1, 0, TempRenderTextureManager::kTempCubemap,
                                                                       TempRenderTextureManager::kReadWriteLinear, 1);
    ASSERT_NE(nullptr, cube);
    for (bool clear : {false, true})
    {
        GetGraphicsCaps().clearBeforeRenderingToTarget = clear;
        DrawLog().clear();
        RenderCubeFace(m_MapDevice, *CasterMaterial(), cube, 0, 3, 0.5f);
        // The number in the logged line is the mask of what is cleared, not a count. The quad is
        // drawn once in both cases, so the option adds a clear and replaces nothing.
        EXPECT_EQ(clear ? std::vector<std::string>{"Clear 3"} : std::vector<std::string>{}, Lines("Clear")) << clear;
        EXPECT_EQ(1u, Lines("Quad").size()) << clear;
    }
    GetTempRenderTextureManager()->ReleaseTempBuffer(cube);
}
