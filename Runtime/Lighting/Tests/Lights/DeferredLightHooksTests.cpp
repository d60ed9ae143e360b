/*
 * Tests the functions that InstallDeferredLightHooks puts into a hook table, calling them through
 * the table. They describe one light for deferred shading, collect the culling masks of the lights
 * and switch the scene's fog. Their results depend on global state, namely the current render
 * settings, the light manager and the shader keywords, so each test first makes the settings and
 * lights it needs.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightData.h"
#include "Runtime/Lighting/DeferredLightHooks.h"
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

namespace
{
class DeferredLightHooksTest : public LightTest
{
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        InstallDeferredLightHooks(hooks);
    }

    // The deferred loops' record of the light.
    DeferredLightData Describe(Light& light)
    {
        // Only the light pointer is filled in, so the values the tests compare have to come from
        // the light itself and not from the record's own copies.
        ActiveLight active;
        active.light = &light;
        DeferredLightData data;
        EXPECT_TRUE(hooks.setupDeferredLight(active, GetShaderGlobalState(), data));
        return data;
    }

    LightingHooks hooks;
};
} // namespace

TEST_F(DeferredLightHooksTest, ALightIsDescribedWithItsOwnCookieOrForASpotTheScenesOne)
{
    RenderSettings& settings = MakeRenderSettings();
    Texture2D& sceneCookie = MakeTexture(kTexture2DClassID, 32, 32);
    Texture2D& ownCookie = MakeTexture(kTexture2DClassID, 16, 16);
    settings.GetData().m_SpotCookie = PPtr<Texture2DTypeName>(sceneCookie.GetInstanceID());

    Light& spot = MakeLight(Light::kSpot, Vector3f(1.0f, 2.0f, 3.0f));
    spot.SetRange(7.0f);
    spot.SetCullingMask(0xF0u);
    const DeferredLightData spotData = Describe(spot);
    EXPECT_EQ(0, spotData.type);
    EXPECT_EQ(7.0f, spotData.range);
    EXPECT_EQ(&sceneCookie, spotData.cookie) << "a spot light without a cookie takes the scene's";
    EXPECT_EQ(0xF0u, spotData.cullingMask);
    // Row 2, column 3 holds the z translation, 3 for a light at (1, 2, 3).
    EXPECT_FLOAT_EQ(3.0f, spotData.localToWorld.Get(2, 3)) << "the light's position";
    EXPECT_FLOAT_EQ(spot.GetCotanHalfSpotAngle(), spotData.cotanHalfSpotAngle);
    // Describing a light also switches the global keywords to its type, so this check has to come
    // before the next Describe.
    EXPECT_TRUE(GetShaderGlobalState().keywords.IsEnabled(kKeywordSpot));

    // The light's own cookie wins over the scene's, which is still set.
    spot.SetCookie(&ownCookie);
    EXPECT_EQ(&ownCookie, Describe(spot).cookie);
    Light& point = MakeLight(Light::kPoint);
    EXPECT_EQ(nullptr, Describe(point).cookie) << "other types without a cookie have none";
    EXPECT_TRUE(GetShaderGlobalState().keywords.IsEnabled(kKeywordPoint));

    ActiveLight empty;
    DeferredLightData data;
    EXPECT_FALSE(hooks.setupDeferredLight(empty, GetShaderGlobalState(), data)) << "an entry without a light";
}

TEST_F(DeferredLightHooksTest, EveryLightsCullingMaskIsCollectedAndTheFogSwitchesBack)
{
    MakeRenderSettings();
    MakeLight(Light::kPoint).SetCullingMask(0x0Fu);
    // Made inactive, so its mask must not show up beside the point light's.
    MakeLight(Light::kDirectional, Vector3f(0.0f, 0.0f, 0.0f), false);
    dynamic_array<uint32_t> masks(kMemTempAlloc);
    hooks.collectLightCullingMasks(masks);
    ASSERT_EQ(1u, masks.size()) << "inactive lights are not in the light manager";
    EXPECT_EQ(0x0Fu, masks[0]);

    RenderSettings& settings = *GetRenderSettingsPtr();
    settings.SetUseFog(true);
    // The hook returns the state from before the call: true while turning the fog off, then false
    // while turning it on. A caller can keep that value to restore the fog later.
    EXPECT_TRUE(hooks.setSceneFogEnabled(false));
    EXPECT_FALSE(settings.GetUseFog());
    EXPECT_FALSE(hooks.setSceneFogEnabled(true));
    EXPECT_TRUE(settings.GetUseFog());
}
