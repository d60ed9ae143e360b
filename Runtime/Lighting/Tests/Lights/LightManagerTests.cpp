/*
 * Checks which lights the light manager lists and what CullLights makes of them for a hand-built
 * view. Lights register themselves on being enabled; each test then calls Cull, which turns that
 * list and a TestView into an ActiveLights result with groups, counts and per-light records. Since
 * the list is shared, table-driven tests disable their light at the end of a row, or the next row
 * would count it as well.
 */
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/Cameras/Culling/ShadowCullData.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Lighting/LightCulling.h"

namespace
{
// Copies the manager's list in its own order. ForEach hands out const lights; the cast only makes
// the pointers comparable with those the tests hold.
std::vector<Light*> ListedLights()
{
    std::vector<Light*> lights;
    GetLightManagerPtr()->ForEach([&](const Light& light) { lights.push_back(const_cast<Light*>(&light)); });
    return lights;
}

// A view from the origin along +z: x and y within ±10, z from 1 to 100, as hand-made planes, and a
// 90-degree square projection for the screen rectangles.
struct TestView
{
    SceneCullParams params;
    ShadowCullData shadow;

    TestView()
    {
        // A point is inside where normal · p + d >= 0 for each plane: x >= -10, x <= 10, the same
        // for y, then z >= 1 and z <= 100. The near and far distances set below repeat the last
        // two planes and must be changed together with them.
        const Plane planes[6] = {Plane(Vector3f(1, 0, 0), 10.0f), Plane(Vector3f(-1, 0, 0), 10.0f),
                                 Plane(Vector3f(0, 1, 0), 10.0f), Plane(Vector3f(0, -1, 0), 10.0f),
                                 Plane(Vector3f(0, 0, 1), -1.0f), Plane(Vector3f(0, 0, -1), 100.0f)};
        std::copy(planes, planes + 6, params.cullingPlanes);
        params.cullingPlaneCount = 6;
        shadow.nearDistance = 1.0f;
        shadow.farDistance = 100.0f;
        // Half the far distance, so a light can be in view and still too far away for shadows.
        shadow.shadowDistance = 50.0f;
        Matrix4x4f projection, flip;
        projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        // The perspective matrix looks along -z. Multiplying the flip on the right applies it to
        // the point first, so the view looks along +z as the planes do.
        projection *= flip;
        shadow.worldToClip = projection;
        params.worldToClip = projection;
    }
};

// Adds up the five groups, which must together account for every record in the list.
int CountOf(const ActiveLights& lights)
{
    return lights.numDirLights + lights.numSpotLights + lights.numPointLights + lights.numOffScreenSpotLights +
           lights.numOffScreenPointLights;
}
} // namespace

class LightManagerTest : public LightTest
{
protected:
    // Runs the culling and checks on each call that the group counts agree with the number of
    // records, so no test has to repeat that.
    ActiveLights Cull(const TestView& view = TestView())
    {
        ActiveLights lights;
        CullLights(view.params, view.shadow, lights);
        EXPECT_EQ(size_t(CountOf(lights)), lights.lights.size());
        return lights;
    }
};

// The list is in order of enabling, not of creation. A light made on an inactive object is left
// out until the object is activated.
TEST_F(LightManagerTest, LightsAreListedWhileEnabledAndActiveInEnablingOrder)
{
    ASSERT_NE(nullptr, GetLightManagerPtr());
    Light& a = MakeLight(Light::kPoint);
    Light& b = MakeLight(Light::kSpot);
    Light& hidden = MakeLight(Light::kPoint, Vector3f(0, 0, 0), false);
    Light& c = MakeLight(Light::kDirectional);
    EXPECT_EQ((std::vector<Light*>{&a, &b, &c}), ListedLights());

    a.SetEnabled(false);
    EXPECT_EQ((std::vector<Light*>{&b, &c}), ListedLights());
    a.SetEnabled(true);
    EXPECT_EQ((std::vector<Light*>{&b, &c, &a}), ListedLights()) << "re-enabled lights go to the end";
    hidden.GetGameObject().SetActive(true);
    c.GetGameObject().SetActive(false);
    // Activating the hidden light appends it after a, and deactivating c's object takes c out of
    // the middle without reordering the rest.
    EXPECT_EQ((std::vector<Light*>{&b, &a, &hidden}), ListedLights());
}

// The second argument is a layer index that is tested against each light's culling mask. The light
// with mask 1 << 3 is therefore missing for layer 0 and present for layer 3, in its place between
// the other two.
TEST_F(LightManagerTest, GetLightsByTypeAndLayer)
{
    Light& first = MakeLight(Light::kDirectional);
    Light& onlyLayer3 = MakeLight(Light::kDirectional);
    onlyLayer3.SetCullingMask(1u << 3);
    MakeLight(Light::kPoint);
    Light& last = MakeLight(Light::kDirectional);
    EXPECT_EQ((std::vector<Light*>{&first, &last}), GetLightManagerPtr()->GetLights(Light::kDirectional, 0));
    EXPECT_EQ((std::vector<Light*>{&first, &onlyLayer3, &last}), GetLightManagerPtr()->GetLights(Light::kDirectional, 3));
    EXPECT_TRUE(GetLightManagerPtr()->GetLights(Light::kSpot, 0).empty());
}

// The main light is the strongest directional light that qualifies, and it is moved to the front
// of the list. A light with the not-important render mode can't be chosen whatever its intensity,
// but it is still listed and counted.
TEST_F(LightManagerTest, MainLightTiesShadowsAndRenderModeTwo)
{
    Light& notImportant = MakeLight(Light::kDirectional);
    notImportant.SetRenderMode(Light::kRenderNotImportant);
    notImportant.SetIntensity(8.0f);
    {
        const ActiveLights lights = Cull();
        EXPECT_FALSE(lights.hasMainLight) << "a render-mode-2 light never is the main light";
        ASSERT_EQ(1, lights.numDirLights);
        EXPECT_EQ(nullptr, FindMainLight(false));
    }
    Light& first = MakeLight(Light::kDirectional);
    Light& second = MakeLight(Light::kDirectional);
    {
        const ActiveLights lights = Cull();
        EXPECT_TRUE(lights.hasMainLight);
        ASSERT_EQ(3, lights.numDirLights);
        EXPECT_EQ(&first, lights.lights[0].light) << "the earlier of equals";
        EXPECT_EQ(&first, FindMainLight(true));
        EXPECT_FALSE(lights.anyDirectionalShadows);
    }
    // With shadows the score is 0.1 * 16 = 1.6, which beats the 1 of the brighter light without
    // them.
    second.SetIntensity(0.1f);
    second.SetShadowType(ShadowSettings::kSoftShadows);
    const ActiveLights lights = Cull();
    EXPECT_EQ(&second, lights.lights[0].light) << "shadows weigh 16 times: 1.6 against 1";
    // The others keep their order behind the main light. Swapping the first and last records would
    // have put the light named first here instead.
    EXPECT_EQ(&notImportant, lights.lights[1].light);
    EXPECT_EQ(&first, lights.lights[2].light);
    EXPECT_TRUE(lights.anyDirectionalShadows);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(lights.lights[size_t(i)].visibleOnScreen);
        // This flag is set even for the directional lights without a shadow type; it is
        // anyDirectionalShadows that depends on the type.
        EXPECT_TRUE(lights.lights[size_t(i)].castsShadows);
        EXPECT_FLOAT_EQ(1.0f, lights.lights[size_t(i)].screenRect.width);
    }
}

// Each light fails for a reason of its own: area type, near-zero intensity, being lightmapped, a
// culling mask without the view's layer, and zero range. The point lights sit at z = 10, well
// inside the planes, so position can't be what excludes them.
TEST_F(LightManagerTest, CameraTestSkipsLightsThatCannotLight)
{
    MakeLight(Light::kArea);
    Light& dim = MakeLight(Light::kPoint, Vector3f(0, 0, 10));
    dim.SetIntensity(0.0005f);
    Light& baked = MakeLight(Light::kPoint, Vector3f(0, 0, 10));
    baked.SetActuallyLightmapped(true);
    Light& otherLayer = MakeLight(Light::kPoint, Vector3f(0, 0, 10));
    otherLayer.SetCullingMask(1u << 7);
    Light& zeroRange = MakeLight(Light::kPoint, Vector3f(0, 0, 10));
    zeroRange.SetRange(0.0f);
    TestView view;
    // Restricts the view to layer 0, which shuts out the light whose mask has only layer 7.
    view.params.cullingMask = 1u;
    EXPECT_EQ(0, CountOf(Cull(view)));

    // With the mixed mode and a shadow type, the lightmapped light is needed at run time again,
    // and it alone is listed.
    baked.SetLightmapping(Light::kLightmappingRealtimeAndBaked);
    baked.SetShadowType(ShadowSettings::kHardShadows);
    const ActiveLights lights = Cull(view);
    ASSERT_EQ(1, lights.numPointLights);
    EXPECT_EQ(kLightmappingRealtimeAndBaked, lights.lights[0].lightmapping);
}

// A light whose sphere touches the planes is visible. One up to two radii outside is kept as
// off-screen with a fade of 2 - distance / radius, and from two radii on it is dropped.
TEST_F(LightManagerTest, LocalLightsAgainstHandMadePlanes)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        int visible, offScreen;
        float fade;
    };
    const Case cases[] = {
        {"inside", Vector3f(0, 0, 10), 1, 0, 1.0f},
        {"crossing a side", Vector3f(11, 0, 10), 1, 0, 1.0f},
        {"1.5 radii outside: near, fade 0.5", Vector3f(13, 0, 10), 0, 1, 0.5f},
        {"1.25 radii outside beyond the far plane", Vector3f(0, 0, 102.5f), 0, 1, 0.75f},
        {"2 radii outside: dropped", Vector3f(14, 0, 10), 0, 0, 0.0f},
        {"behind the camera", Vector3f(0, 0, -20), 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light& light = MakeLight(Light::kPoint, c.position);
        light.SetRange(2.0f);
        const ActiveLights lights = Cull();
        EXPECT_EQ(c.visible, lights.numPointLights);
        EXPECT_EQ(c.offScreen, lights.numOffScreenPointLights);
        if (!lights.lights.empty())
        {
            EXPECT_FLOAT_EQ(c.fade, lights.lights[0].fade);
            EXPECT_EQ(c.offScreen == 1, lights.lights[0].offScreen);
            EXPECT_EQ(c.visible == 1, lights.lights[0].visibleOnScreen);
        }
        // Takes the light out of the manager's list, so the next case is culled alone.
        light.SetEnabled(false);
    }
}

// Rectangles are fractions of the view, from 0 to 1. The function returns false when nothing of
// the light lies in front of the camera.
TEST_F(LightManagerTest, ScreenRectangles)
{
    TestView view;
    Light& point = MakeLight(Light::kPoint, Vector3f(0, 0, 10));
    point.SetRange(2.0f);
    Rectf rect;
    // The front face at z = 8 spans ±2 / 8 of the view.
    ASSERT_TRUE(ComputeLightScreenRect(view.shadow, point, point.GetLocalToWorldMatrix(), rect));
    // At z = 8 the 90-degree view reaches ±8, so ±2 covers a quarter of its width: from 0.5 -
    // 0.125 = 0.375 to 0.625.
    EXPECT_NEAR(0.375f, rect.x, 1e-5f);
    EXPECT_NEAR(0.375f, rect.y, 1e-5f);
    EXPECT_NEAR(0.25f, rect.width, 1e-5f);
    EXPECT_NEAR(0.25f, rect.height, 1e-5f);

    // A light around the camera covers the whole view once clipped by the near plane.
    Light& around = MakeLight(Light::kPoint, Vector3f(0, 0, 0));
    around.SetRange(5.0f);
    ASSERT_TRUE(ComputeLightScreenRect(view.shadow, around, around.GetLocalToWorldMatrix(), rect));
    EXPECT_NEAR(0.0f, rect.x, 1e-5f);
    EXPECT_NEAR(1.0f, rect.width, 1e-5f);

    // A spot light at the origin looking along +z: its far quad at z = 10 spans ±tan(15°).
    Light& spot = MakeLight(Light::kSpot, Vector3f(0, 0, 0));
    spot.SetRange(10.0f);
    ASSERT_TRUE(ComputeLightScreenRect(view.shadow, spot, spot.GetLocalToWorldMatrix(), rect));
    EXPECT_NEAR(0.5f, rect.x + rect.width * 0.5f, 1e-4f) << "centred";
    // tan(15°) is about 0.268, and the quad covers that fraction of the view's width, so 0.2 is a
    // loose lower bound.
    EXPECT_GT(rect.width, 0.2f);

    Light& behind = MakeLight(Light::kPoint, Vector3f(0, 0, -10));
    behind.SetRange(2.0f);
    EXPECT_FALSE(ComputeLightScreenRect(view.shadow, behind, behind.GetLocalToWorldMatrix(), rect));
}

// Groups come out as directional, spot, point, off-screen spot, off-screen point. The lights are
// made in a different order, so the grouping can't come from creation order.
TEST_F(LightManagerTest, ActiveLightGroupsInOrderWithTheirRecords)
{
    Light& farPoint = MakeLight(Light::kPoint, Vector3f(13, 0, 10));
    farPoint.SetRange(2.0f);
    Light& point = MakeLight(Light::kPoint, Vector3f(1, 0, 10));
    point.SetRange(2.0f);
    Light& spot = MakeLight(Light::kSpot, Vector3f(0, 0, 5));
    // Reaching from z = -15 with range 10, the cone ends at z = -5, short of the near plane at 1,
    // yet the light is close enough to be kept as off-screen.
    Light& farSpot = MakeLight(Light::kSpot, Vector3f(0, 0, -15));
    farSpot.SetRange(10.0f);
    Light& sun = MakeLight(Light::kDirectional);
    const ActiveLights lights = Cull();
    ASSERT_EQ(5u, lights.lights.size());
    EXPECT_EQ(&sun, lights.lights[0].light);
    EXPECT_EQ(&spot, lights.lights[1].light);
    EXPECT_EQ(&point, lights.lights[2].light);
    EXPECT_EQ(&farSpot, lights.lights[3].light);
    EXPECT_EQ(&farPoint, lights.lights[4].light);
    EXPECT_EQ(1, lights.numDirLights);
    EXPECT_EQ(1, lights.numSpotLights);
    EXPECT_EQ(1, lights.numPointLights);
    EXPECT_EQ(1, lights.numOffScreenSpotLights);
    EXPECT_EQ(1, lights.numOffScreenPointLights);

    const ActiveLight& record = lights.lights[2];
    // The index refers to the gathered list of local lights and not to the position in the result,
    // which is 2 for this record. The directional light takes no part in that numbering.
    EXPECT_EQ(1, record.lightIndex) << "gathered order: farPoint, point, spot, farSpot";
    EXPECT_EQ(Vector3f(1, 0, 10), record.position);
    EXPECT_FLOAT_EQ(2.0f, record.range);
    EXPECT_FLOAT_EQ(1.0f, record.baseImportance);
    EXPECT_EQ(Vector3f(2, 2, 2), record.worldBounds.m_Extent);
    // 25 / range² = 25 / 4.
    EXPECT_FLOAT_EQ(6.25f, record.attenuationQuadratic);
    EXPECT_GT(record.screenRect.width, 0.0f);
    EXPECT_TRUE(lights.lights[4].screenRect.width == 0.0f && lights.lights[4].offScreen);
}

// The near and far flags tell whether the light's sphere crosses that plane. Shadows need the
// sphere to reach inside the shadow distance, and the shadow distance to lie beyond the near
// plane.
TEST_F(LightManagerTest, NearFarAndShadowFlags)
{
    struct Case
    {
        const char* name;
        float z, range, shadowDistance;
        bool nearFlag, farFlag, shadows;
    };
    const Case cases[] = {
        {"in the middle", 10.0f, 1.0f, 50.0f, false, false, true},
        {"at the near plane", 1.5f, 1.0f, 50.0f, true, false, true},
        {"at the far plane", 99.5f, 1.0f, 50.0f, false, true, false},
        {"beyond the shadow distance", 60.0f, 2.0f, 50.0f, false, false, false},
        {"shadow distance within the near plane", 10.0f, 1.0f, 0.5f, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestView view;
        view.shadow.shadowDistance = c.shadowDistance;
        Light& light = MakeLight(Light::kPoint, Vector3f(0, 0, c.z));
        light.SetRange(c.range);
        const ActiveLights lights = Cull(view);
        ASSERT_EQ(1u, lights.lights.size());
        EXPECT_EQ(c.nearFlag, lights.lights[0].intersectsNear);
        EXPECT_EQ(c.farFlag, lights.lights[0].intersectsFar);
        EXPECT_EQ(c.shadows, lights.lights[0].castsShadows);
        light.SetEnabled(false);
    }

    // Lightmapped and real-time without shadows: culled for this view's screen.
    Light& baked = MakeLight(Light::kPoint, Vector3f(0, 0, 70));
    baked.SetActuallyLightmapped(true);
    baked.SetLightmapping(Light::kLightmappingRealtimeAndBaked);
    const ActiveLights lights = Cull();
    // The light still has a record, but it is marked as not visible and its rectangle is empty, so
    // a listed light does not have to be one that is on screen.
    ASSERT_EQ(1u, lights.lights.size());
    EXPECT_FALSE(lights.lights[0].visibleOnScreen);
    EXPECT_FLOAT_EQ(0.0f, lights.lights[0].screenRect.width);
}

// The result must not depend on how the work is divided: the records have to come out in enabling
// order, whichever range a light fell into.
TEST_F(LightManagerTest, ManyLightsSplitIntoJobRangesKeepTheirOrder)
{
    std::vector<Light*> made;
    for (int i = 0; i < 40; ++i)
    {
        // x cycles through -2..2 and z runs from 10 to 49, so all 40 spheres of radius 1 lie
        // inside the planes and none is dropped or moved to another group.
        made.push_back(&MakeLight(Light::kPoint, Vector3f(float(i % 5) - 2.0f, 0, 10.0f + float(i))));
        made.back()->SetRange(1.0f);
    }
    const ActiveLights lights = Cull();
    ASSERT_EQ(40, lights.numPointLights);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(made[size_t(i)], lights.lights[size_t(i)].light) << i;
}

// Culls with nothing listed: the result is empty and both flags are false.
TEST_F(LightManagerTest, NoLightManagerOrNoLightsGivesAnEmptyResult)
{
    const ActiveLights lights = Cull();
    EXPECT_TRUE(lights.lights.empty());
    EXPECT_FALSE(lights.hasMainLight);
    EXPECT_FALSE(lights.anyDirectionalShadows);
}

// With sphere culling on, a light casts shadows only if it touches both the shadow planes and the
// shadow sphere. Failing either test clears the shadow flag but leaves the light in the result, as
// the size check in the loop shows.
TEST_F(LightManagerTest, ShadowSphereViewsLimitShadowsToTheSphereAndTheShadowRange)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        bool sphereCulling;
        float sphereRadius;
        bool shadows;
    };
    // The shadow range is the view's frustum cut at z = 50; the shadow sphere sits at (0, 0, 10).
    const Case cases[] = {
        {"inside sphere and range", Vector3f(0, 0, 10), true, 100.0f, true},
        {"near the view but outside the range", Vector3f(11.5f, 0, 10), true, 100.0f, false},
        {"the same without a shadow sphere", Vector3f(11.5f, 0, 10), false, 100.0f, true},
        {"inside the range but off the sphere", Vector3f(5, 0, 10), true, 2.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestView view;
        // Copied first and then changed, so the shadow range has the same sides as the view and
        // differs only in its far plane.
        std::copy(view.params.cullingPlanes, view.params.cullingPlanes + 6, view.shadow.shadowCullPlanes);
        view.shadow.shadowCullPlanes[kFarCullingPlane] = Plane(Vector3f(0, 0, -1), 50.0f);
        view.shadow.useSphereCulling = c.sphereCulling;
        view.shadow.shadowCullCenter = Vector3f(0, 0, 10);
        view.shadow.shadowCullRadius = c.sphereRadius;
        // The squared radius is a separate field that has to be kept in step with the radius by
        // hand.
        view.shadow.shadowCullSquareRadius = c.sphereRadius * c.sphereRadius;
        Light& light = MakeLight(Light::kPoint, c.position);
        light.SetRange(1.0f);
        const ActiveLights lights = Cull(view);
        ASSERT_EQ(1u, lights.lights.size());
        EXPECT_EQ(c.shadows, lights.lights[0].castsShadows);
        light.SetEnabled(false);
    }
}
