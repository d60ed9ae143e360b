/*
 * Checks that a closed door between two rooms removes the far room's lights and shadow casters
 * from a camera's cull, and that they stay when the door is open or no occlusion module is
 * installed. The fixture loads a two-cell scene for each test; its helper runs the portal query,
 * the shadow setup and the light culling in that order, and the tests read the lists these leave.
 * The installed module is global state: it must be in place when a cull record is destroyed and
 * gone before the fixture is.
 */
#include "Runtime/Lighting/Shadows/Tests/ShadowTestSupport.h"

#include <algorithm>
#include <vector>

#include "Platform/OcclusionKit/OcclusionKitBuilder.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/Cameras/Culling/ShadowCullData.h"
#include "Runtime/Cameras/Culling/UmbraModule.h"
#include "Runtime/Cameras/Tests/SceneTestSupport.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/Shadows/ShadowCulling.h"
#include "Runtime/Meshes/SceneNode.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
const Vector3f kNearRoomPoint(0.0f, 0.0f, 5.0f);
const Vector3f kFarRoomPoint(0.0f, 0.0f, 20.0f);

// Two rooms along +z joined by one door at z = 10 (gate 0); the shadow camera stands in the near
// one at the origin and looks through the door.
std::vector<uint8_t> DoorRoomsData()
{
    // Cells come first because the gate is built from their indices. Its box is flat, a 4 by 4
    // opening at z = 10 in the 20 by 20 wall the rooms share.
    OcclusionKitBuilder builder;
    const int near = builder.AddCell(OcclusionKitBox{{-10, -10, -5}, {10, 10, 10}});
    const int far = builder.AddCell(OcclusionKitBox{{-10, -10, 10}, {10, 10, 30}});
    builder.AddGate(near, far, OcclusionKitBox{{-2, -2, 10}, {2, 2, 10}}, 0);
    return builder.Build();
}

// How the view's cull looks with the occlusion module: which module is installed, and the door.
struct OcclusionCase
{
    const char* name;
    bool withModule;
    bool doorOpen;
    bool farRoomKept;
};

// The last row also has its door closed, yet expects the far room kept: the door state counts only
// when the module is installed.
const OcclusionCase kOcclusionCases[] = {
    {"door open", true, true, true},
    {"door closed", true, false, false},
    {"no occlusion module", false, false, true},
};
} // namespace

class OcclusionLightCullingTest : public ShadowTest
{
protected:
    void SetUp() override
    {
        ShadowTest::SetUp();
        const std::vector<uint8_t> bytes = DoorRoomsData();
        m_Data = m_Module.LoadOcclusionData(bytes.data(), bytes.size());
        ASSERT_NE(nullptr, m_Data);
    }

    void TearDown() override
    {
        // m_Module is a member, so the global pointer is cleared before the fixture destroys it.
        // The tests' cull records are locals and have already gone when the data is released.
        SetIUmbra(nullptr);
        m_Module.ReleaseOcclusionData(m_Data);
        ShadowTest::TearDown();
    }

    // The view's cull as the camera makes it: its portal query over the door's state, then the
    // lights and their casters. m_ObjectOutput outlives cullData, which frees the query.
    void CullWithDoor(const OcclusionCase& c, Camera& camera, CameraCullData& cullData)
    {
        SetIUmbra(c.withModule ? &m_Module : nullptr);
        m_GateStates = c.doorOpen ? 1 : 0;
        SceneCullParams& params = cullData.params;
        camera.FillCullingParameters(params);
        params.cullingMask = 0xFFFFFFFFu;
        params.occlusionData = m_Data;
        params.gateStates = &m_GateStates;
        // Sized before the query is created, since the query is given the raw pointer; resizing it
        // while the query lives could leave that pointer dangling.
        m_ObjectOutput.assign(1, 0);
        // Goes to m_Module directly, not through the installed pointer, so the case without a
        // module builds its query the same way.
        cullData.results.occlusionQuery = m_Module.CreateQuery(m_Data, m_ObjectOutput.data(), kMemCulling);
        // False is the result the test needs to go on. A failed assertion returns from this helper
        // only, and the calling test continues.
        ASSERT_FALSE(m_Module.QueryPortalVisibility(cullData.results.occlusionQuery, params, 0, 0, 1));
        // Without the module the camera's cull never takes the occlusion path.
        cullData.results.useOcclusionCulling = c.withModule;
        SetupShadowCullData(camera, params, nullptr, -1, cullData.shadowCullData);
        CullLights(params, cullData.shadowCullData, cullData.activeLights);
    }

    // The cull record frees its query through the installed module when it goes.
    void RestoreModule() { SetIUmbra(&m_Module); }

    UmbraModule m_Module;
    OcclusionData* m_Data = nullptr;
    uint8_t m_GateStates = 0;
    std::vector<int32_t> m_ObjectOutput;
};

TEST_F(OcclusionLightCullingTest, ALightBehindTheClosedDoorIsCulled)
{
    Camera& camera = MakeShadowCamera();
    Light& nearLight = MakeLight(Light::kPoint, kNearRoomPoint);
    Light& farLight = MakeLight(Light::kPoint, kFarRoomPoint);
    // With range 3 the near light spans z = 2 to 8 and the far one 17 to 23. Neither touches the
    // door plane at z = 10, so each light belongs to one room alone.
    nearLight.SetRange(3.0f);
    farLight.SetRange(3.0f);
    for (const OcclusionCase& c : kOcclusionCases)
    {
        // A fresh record for each case keeps lights and queries of the previous one out of the
        // result.
        CameraCullData cullData;
        CullWithDoor(c, camera, cullData);
        const dynamic_array<ActiveLight>& lights = cullData.activeLights.lights;
        auto has = [&](const Light& light) {
            return std::any_of(lights.begin(), lights.end(), [&](const ActiveLight& a) { return a.light == &light; });
        };
        EXPECT_TRUE(has(nearLight)) << c.name;
        EXPECT_EQ(c.farRoomKept, has(farLight)) << c.name;
        // The count catches duplicates and strays that the membership checks above would miss.
        EXPECT_EQ(c.farRoomKept ? 2 : 1, cullData.activeLights.numPointLights) << c.name;
        RestoreModule();
    }
}

TEST_F(OcclusionLightCullingTest, ACasterBehindTheClosedDoorIsCulled)
{
    Camera& camera = MakeShadowCamera();
    MakeShadowedDirectional(Vector3f(0, -1, 0));
    FakeSceneRenderer nearCaster(AABB(kNearRoomPoint, Vector3f(1, 1, 1)));
    FakeSceneRenderer farCaster(AABB(kFarRoomPoint, Vector3f(1, 1, 1)));
    std::vector<AABB> bounds;
    std::vector<SceneNode> nodes;
    // The push order fixes the indices checked below: 0 is the near caster, 1 the far one. Both
    // vectors are complete before their data pointers are taken.
    for (FakeSceneRenderer* renderer : {&nearCaster, &farCaster})
    {
        renderer->SetCastShadows(1);
        bounds.push_back(renderer->worldBounds);
        nodes.push_back(SceneNode(renderer, 0));
    }
    for (const OcclusionCase& c : kOcclusionCases)
    {
        CameraCullData cullData;
        // Set before CullWithDoor, because the caster culling starts inside it and needs the
        // renderers by then.
        cullData.params.rendererLists[kDynamicRenderers] = RendererCullList{bounds.data(), nodes.data(), nodes.size()};
        CullWithDoor(c, camera, cullData);
        ASSERT_EQ(1, cullData.activeLights.numDirLights) << c.name;
        ShadowCasterCull* cull = cullData.shadowCasterCulls.Find(0);
        ASSERT_NE(nullptr, cull) << c.name;
        // The results may be read only once the fence has been waited for.
        SyncFence(cull->fence);
        // Visibility is expected whenever the module is installed, even with the door open and
        // nothing hidden.
        EXPECT_EQ(c.withModule, cull->casterVisibility != nullptr) << c.name;
        const IndexList& visible = cull->results.visibleLists[kDynamicRenderers];
        ASSERT_EQ(c.farRoomKept ? 2 : 1, visible.size) << c.name;
        // The near caster survives in each case and comes first; with the door closed the list is
        // just {0}.
        EXPECT_EQ(0, visible.indices[0]) << c.name;
        RestoreModule();
    }
}

// Covers the fallback when the caster query cannot start: culling goes on without occlusion
// instead of dropping every caster.
TEST_F(OcclusionLightCullingTest, AViewInNoCellCullsItsCastersWithoutOcclusion)
{
    // Stays installed for the whole test, so the cull record finds it on destruction without
    // RestoreModule.
    SetIUmbra(&m_Module);
    Camera& camera = MakeShadowCamera();
    MakeShadowedDirectional(Vector3f(0, -1, 0));
    // The near room begins at z = -5, so z = -20 lies outside both cells. The move precedes the
    // filling of the parameters from the camera.
    camera.GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, -20));
    FakeSceneRenderer farCaster(AABB(kFarRoomPoint, Vector3f(1, 1, 1)));
    farCaster.SetCastShadows(1);
    AABB bounds = farCaster.worldBounds;
    SceneNode node(&farCaster, 0);
    CameraCullData cullData;
    cullData.params.rendererLists[kDynamicRenderers] = RendererCullList{&bounds, &node, 1};
    camera.FillCullingParameters(cullData.params);
    cullData.params.cullingMask = 0xFFFFFFFFu;
    cullData.params.occlusionData = m_Data;
    cullData.params.gateStates = &m_GateStates;
    // As if the view's own query had succeeded: the caster query still finds no cell to start in.
    cullData.results.useOcclusionCulling = true;
    SetupShadowCullData(camera, cullData.params, nullptr, -1, cullData.shadowCullData);
    CullLights(cullData.params, cullData.shadowCullData, cullData.activeLights);
    ShadowCasterCull* cull = cullData.shadowCasterCulls.Find(0);
    ASSERT_NE(nullptr, cull);
    SyncFence(cull->fence);
    EXPECT_EQ(nullptr, cull->casterVisibility);
    // m_GateStates is still 0, so the door is closed and working occlusion would have hidden this
    // caster. Its presence shows that occlusion was skipped.
    EXPECT_EQ(1, cull->results.visibleLists[kDynamicRenderers].size);
}
