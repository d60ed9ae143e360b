/*
 * Tests how a camera culls the process-wide renderer scene into a CameraCullData: planes, layer
 * distances, visible order, LOD, light outputs, occlusion and terrain. The CameraCullingTest
 * fixture puts fake renderers into that scene and takes them out again, while two small component
 * classes serve the test that renders whole cameras. Most checks run CullDefault, or Cull with a
 * request, and then inspect the record. The scene, the LOD clock, the global callbacks, the
 * settings slot and the terrain module are shared by the process, so what a test installs there it
 * must undo before it ends.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/CullingJobs.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/Cameras/SceneSettings.h"
#include "Runtime/Cameras/Tests/FakeOcclusion.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/Cameras/Tests/SceneTestSupport.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/LOD/LODGroupManager.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

namespace
{
enum
{
    // Both ids are registered as classes further down, so they must not match the id of another
    // class in the same program.
    kWillRenderRecorderClassID = 292,
    kCulledTestRendererClassID = 296
};

// A renderer component with a half-unit box around its game object.
class CulledTestRenderer : public Renderer
{
public:
    explicit CulledTestRenderer(MemLabelId label) : Renderer(kRendererMesh, label) {}
    int GetClassIDVirtual() const override { return kCulledTestRendererClassID; }
    // Nothing is drawn; the tests need just the bounds, the layer and the place in the scene.
    bool Render(int, const ChannelAssigns&) override { return false; }
    void UpdateLocalAABB() override { m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)); }

    static void RegisterClass()
    {
        Object::RegisterClass(kCulledTestRendererClassID, kRendererClassID, "CulledTestRenderer",
                              sizeof(CulledTestRenderer), &Object::ProduceHelper<CulledTestRenderer>, false);
    }
};

// Receives "OnWillRenderObject" (its game object says so, as a script with the method does),
// logs it and tries to add a renderer to the scene meanwhile.
class WillRenderRecorder : public Component
{
public:
    explicit WillRenderRecorder(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kWillRenderRecorderClassID; }
    uint32_t GetSupportedMessages() override { return 0x10; }

    // Static because the message callback and the test share no object. The test sets it to 0
    // first, so the -1 it finds later shows both that the callback ran and that the scene refused
    // the addition.
    static int s_AddResult;

    static void RegisterClass()
    {
        Object::RegisterClass(kWillRenderRecorderClassID, kComponentClassID, "WillRenderRecorder",
                              sizeof(WillRenderRecorder), &Object::ProduceHelper<WillRenderRecorder>, false);
    }
    static void InitializeClass() { RegisterMessageCallback(kWillRenderRecorderClassID, kWillRenderObject, &Record, 0); }

private:
    static void Record(Object* receiver, int, MessageArgument&)
    {
        auto& recorder = *static_cast<WillRenderRecorder*>(receiver);
        CameraMessages().push_back(std::string(recorder.GetGameObject().GetName()) + ":OnWillRenderObject");
        // This renderer lives only until the function returns, so the test relies on the scene
        // being locked and refusing it. An accepted one would leave a node pointing at a destroyed
        // object.
        FakeSceneRenderer added;
        s_AddResult = GetRendererScene().AddRenderer(added);
    }
};
int WillRenderRecorder::s_AddResult = 0;

// The constant exists to run the lambda during static initialization, so the classes are on record
// before a test asks for them by id.
const bool g_CullingClassesInstalled = [] {
    Object::RegisterClassCallbacks(kCulledTestRendererClassID, &CulledTestRenderer::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kWillRenderRecorderClassID, &WillRenderRecorder::RegisterClass,
                                   &WillRenderRecorder::InitializeClass, nullptr, nullptr);
    LODGroup::InstallClassCallbacks();
    return true;
}();

class CullTestIntermediate : public IntermediateRenderer
{
public:
    bool Render(int, const ChannelAssigns&) override { return false; }
    void OnMeshDeleted() override {}
};

// The second vector holds half sizes, so CulledBox(0, 0, 10) spans 9.5 to 10.5 in z.
AABB CulledBox(float x, float y, float z)
{
    return AABB(Vector3f(x, y, z), Vector3f(0.5f, 0.5f, 0.5f));
}

bool SamePlane(const Plane& a, const Plane& b)
{
    // Normals are compared absolutely, but the distance tolerance grows with the expected value: a
    // distance of 1003 may be off by about 0.1. A fixed 1e-4 would be finer than a float can
    // resolve at that size.
    const float tolerance = 1e-4f;
    return std::fabs(a.normal.x - b.normal.x) < tolerance && std::fabs(a.normal.y - b.normal.y) < tolerance &&
           std::fabs(a.normal.z - b.normal.z) < tolerance &&
           std::fabs(a.distance - b.distance) < tolerance * std::max(1.0f, std::fabs(b.distance));
}

// Cameras over the process renderer scene, holding fake renderers the test adds.
class CameraCullingTest : public CameraTest
{
protected:
    void TearDown() override
    {
        RendererScene& scene = GetRendererScene();
        // The scene's nodes hold plain pointers to these objects, so they must leave the scene
        // before the vector frees them.
        for (auto& renderer : m_Renderers)
        {
            // A handle of -1 means the renderer is not in the scene, for example because the test
            // already removed it.
            if (renderer->sceneHandle != -1)
                scene.RemoveRenderer(renderer->sceneHandle);
        }
        m_Renderers.clear();
        // The render function is shared by the process and would otherwise stay in place for later
        // tests.
        SetDefaultCameraRenderFunction(nullptr);
        CameraTest::TearDown();
    }

    FakeSceneRenderer& AddRenderer(const AABB& bounds, int layer = 0)
    {
        // Each renderer is allocated on its own, so its address stays the same when the vector
        // grows; both the scene and the returned references depend on that.
        m_Renderers.push_back(std::make_unique<FakeSceneRenderer>(bounds, layer));
        FakeSceneRenderer& renderer = *m_Renderers.back();
        renderer.sceneHandle = GetRendererScene().AddRenderer(renderer);
        return renderer;
    }

    // The handle is the index into the scene's node array. Use the reference at once, as adding
    // another renderer may move the array.
    SceneNode& NodeOf(const FakeSceneRenderer& renderer) { return GetRendererScene().GetNodes()[renderer.sceneHandle]; }

    // Keeps the order of the visible nodes, so tests can compare the sequence as well as the
    // membership.
    static std::vector<const BaseRenderer*> Renderers(const CameraCullData& cullData)
    {
        std::vector<const BaseRenderer*> renderers;
        for (const VisibleNode& node : cullData.visibleNodes)
            renderers.push_back(node.renderer);
        return renderers;
    }

    std::vector<std::unique_ptr<FakeSceneRenderer>> m_Renderers;
};
} // namespace

// The side planes must equal those extracted from the matrix. Near and far are worked out from the
// camera's position and direction instead, which avoids the precision lost in the matrix's depth
// terms.
TEST_F(CameraCullingTest, PlanesComeFromWorldToClipWithNearAndFarRebuiltFromTheTransform)
{
    Camera& camera = MakeCamera("Planes");
    camera.GetGameObject().GetTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Plane extracted[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), extracted);

    Plane planes[6];
    float farTerm = 0.0f;
    camera.CalculateCullingPlanes(planes, camera.GetWorldToClipMatrix(), farTerm, false, 1000.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SamePlane(planes[i], extracted[i])) << "side plane " << i;
    // The camera looks along +z from z = 3: near 0.3 in front of it, far 1000.
    EXPECT_TRUE(SamePlane(planes[4], Plane(Vector3f(0, 0, 1), -3.3f)));
    // From z = 3 the far plane stands at 1003, so a point is inside while 1003 - z is not
    // negative. The near plane likewise stands at 3 + 0.3.
    EXPECT_TRUE(SamePlane(planes[5], Plane(Vector3f(0, 0, -1), 1003.0f)));
    // farTerm is the far plane's distance without the far range, 1003 - 1000 = 3. The planar layer
    // distances tested below are built by adding a layer's own range to this term.
    EXPECT_FLOAT_EQ(farTerm, 3.0f);
}

TEST_F(CameraCullingTest, AnExplicitViewKeepsTheExtractedNearAndFarUnlessAskedToRebuildThem)
{
    Camera& camera = MakeCamera("Explicit");
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -2.0f));
    // The view now maps z to -z - 2, which is zero at z = -2 and negative for greater z. This puts
    // the camera at z = -2, looking along +z.
    view.Get(2, 2) = -1.0f;
    camera.SetWorldToCameraMatrix(view);
    Plane extracted[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), extracted);

    Plane planes[6];
    float farTerm = 0.0f;
    camera.CalculateCullingPlanes(planes, camera.GetWorldToClipMatrix(), farTerm, false, 1000.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(SamePlane(planes[i], extracted[i])) << "plane " << i;
    // The term is taken from the extracted plane here, so it carries that plane's rounding at a
    // distance near 1000 and needs a wider tolerance.
    EXPECT_NEAR(farTerm, extracted[5].distance - 1000.0f, 1e-2f);

    // The same matrix with the rebuild flag set: near moves to -2 + 0.3 = -1.7 and far to -2 +
    // 1000 = 998, this time without going through the projection.
    camera.CalculateCullingPlanes(planes, camera.GetWorldToClipMatrix(), farTerm, true, 1000.0f);
    // Rebuilt from the view's own camera-to-world matrix: the camera sits at z = -2 looking along +z.
    EXPECT_TRUE(SamePlane(planes[4], Plane(Vector3f(0, 0, 1), 1.7f)));
    EXPECT_TRUE(SamePlane(planes[5], Plane(Vector3f(0, 0, -1), 998.0f)));
    EXPECT_FLOAT_EQ(farTerm, -2.0f);
}

TEST_F(CameraCullingTest, PlanarLayerDistancesArePulledInFarPlanesAndSphericalOnesAreCopied)
{
    Camera& camera = MakeCamera("Layers");
    camera.GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, -5.0f));
    float distances[32] = {};
    // Zero in the other layers means no distance of their own: planar mode gives them the camera's
    // far distance, and spherical mode copies the zero.
    distances[3] = 20.0f;
    camera.SetLayerCullDistances(distances);

    FakeSceneRenderer& near3 = AddRenderer(CulledBox(0, 0, 10), 3);
    AddRenderer(CulledBox(0, 0, 20), 3); // beyond layer 3's distance in both modes
    FakeSceneRenderer& far0 = AddRenderer(CulledBox(0, 0, 20), 0);
    // This box tells the two modes apart. Along the view it is 15 units away, within 20, but its
    // centre is sqrt(14 * 14 + 15 * 15), about 20.5, from the camera. Its nearest corner is at
    // about 19.8, so the spherical result also shows that touching the sphere is not enough.
    FakeSceneRenderer& wide3 = AddRenderer(CulledBox(14, 0, 10), 3);

    {
        CameraCullData cullData;
        camera.CullDefault(cullData);
        EXPECT_EQ(cullData.params.layerCullMode, kLayerCullPlanar);
        // The entry is a plane distance, not a range: the far term of -5 plus 20 puts layer 3's
        // far plane at z = 15.
        EXPECT_FLOAT_EQ(cullData.params.layerCullDistances[3], -5.0f + 20.0f);
        EXPECT_FLOAT_EQ(cullData.params.layerCullDistances[0], -5.0f + 1000.0f);
        EXPECT_EQ(Renderers(cullData), (std::vector<const BaseRenderer*>{&near3, &far0, &wide3}))
            << "25 units along the view is beyond layer 3's 20";
    }
    camera.SetLayerCullSpherical(true);
    {
        CameraCullData cullData;
        camera.CullDefault(cullData);
        EXPECT_EQ(cullData.params.layerCullMode, kLayerCullSpherical);
        EXPECT_FLOAT_EQ(cullData.params.layerCullDistances[3], 20.0f);
        EXPECT_FLOAT_EQ(cullData.params.layerCullDistances[0], 0.0f);
        EXPECT_EQ(Renderers(cullData), (std::vector<const BaseRenderer*>{&near3, &far0}))
            << "the wide renderer is 20.5 units from the camera";
    }
}

TEST_F(CameraCullingTest, CullingMaskZeroSeesNothing)
{
    Camera& camera = MakeCamera("Blind");
    camera.SetCullingMask(0);
    AddRenderer(CulledBox(0, 0, 10));
    CameraCullData cullData;
    camera.CullDefault(cullData);
    // The record is marked as culled even though nothing was visible, so an empty result can be
    // told from one never filled.
    EXPECT_TRUE(cullData.culled);
    EXPECT_TRUE(cullData.visibleNodes.empty());
    for (const IndexList& list : cullData.results.visibleLists)
        EXPECT_EQ(list.size, 0);
}

// Gathers several rules of the node list in one cull: who is left out, in what order the rest
// come, and which values are refreshed after the visibility test.
TEST_F(CameraCullingTest, NodesFollowListOrderWithFreshTransformInfoLODFadesAndWillRenderRenderers)
{
    Camera& camera = MakeCamera("Order");
    FakeSceneRenderer& first = AddRenderer(CulledBox(0, 0, 10));
    AddRenderer(CulledBox(0, 0, -10));
    FakeSceneRenderer& listening = AddRenderer(CulledBox(1, 0, 20));
    NodeOf(listening).needsWillRenderCallback = 1;
    // A renderer of a LOD group in the reserved slot 0 (a disabled group) shows no level.
    NodeOf(AddRenderer(CulledBox(0, 0, 5))).lodMask = 1;
    auto* intermediate = new CullTestIntermediate();
    Matrix4x4f placed;
    placed.SetTranslate(Vector3f(0.0f, 1.0f, 8.0f));
    intermediate->Initialize(placed, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), PPtr<Material>(), 0, 0, false);
    // The intermediate renderer goes into the camera's own list, not the scene, and its node is
    // expected after those of the scene's renderers.
    camera.GetIntermediateRenderers().Add(*intermediate);
    // Moved after its scene bounds were taken: culled where it was, drawn where it is.
    first.worldBounds = CulledBox(0, 0, 12);
    // The scene still holds the box around z = 10, which is what the cull tests. Filling the node
    // then refreshes the transform, so box and matrix report 12 and the dirty flag is cleared.
    first.MarkBoundsDirty();

    CameraCullData cullData;
    camera.CullDefault(cullData);
    // The box at z = -10 is behind the camera and the one tied to LOD slot 0 shows no level, so
    // neither appears.
    ASSERT_EQ(Renderers(cullData), (std::vector<const BaseRenderer*>{&first, &listening, intermediate}));
    EXPECT_EQ(cullData.willRenderRenderers.size(), 1u);
    EXPECT_EQ(cullData.willRenderRenderers[0], &listening);
    const VisibleNode& moved = cullData.visibleNodes[0];
    EXPECT_FLOAT_EQ(moved.worldAABB.m_Center.z, 12.0f);
    EXPECT_FLOAT_EQ(moved.worldMatrix.GetPosition().z, 12.0f);
    EXPECT_FALSE(first.IsBoundsDirty());
    EXPECT_FLOAT_EQ(cullData.visibleNodes[2].worldMatrix.GetPosition().y, 1.0f);
    for (const VisibleNode& node : cullData.visibleNodes)
        EXPECT_EQ(node.lodFade, 0.0f);
    ASSERT_GE(cullData.params.lodMaskTableCount, 1) << "the global LOD group manager is system 0";
    // Slot 0's mask has no bit set, so the node with lodMask 1 shares no bit with it and is
    // dropped.
    EXPECT_EQ(cullData.params.lodMaskTables[0].masks[0], 0);
}

// Follows one group through a visible and a hidden cull, then checks that the state the manager
// keeps for the camera disappears along with the camera.
TEST_F(CameraCullingTest, LODGroupsShowTheLevelTheCameraSelectsUntilTheCameraGoes)
{
    // Static so that the lambda can read it without a capture, as needed to turn it into a plain
    // function pointer. The test moves time by hand instead of waiting.
    static double now = 50.0;
    LODGroupManager::SetRealtimeClock([] { return now; });
    LODGroupManager& manager = GetLODGroupManager();
    auto* group = static_cast<LODGroup*>(Object::Produce(kLODGroupClassID, 0, kMemBaseObject, kCreateObjectDefault));
    LOD finest;
    finest.screenRelativeHeight = 0.5f;
    group->SetLODs({finest});
    const int index = manager.AddLODGroup(*group, Vector3f(0.0f, 0.0f, 10.0f), 2.0f);
    FakeSceneRenderer& member = AddRenderer(CulledBox(0, 0, 10));
    // Bit 0 stands for the group's first level, and the index ties the node to this group. Both
    // are set by hand because a fake renderer is not assigned by the group.
    NodeOf(member).lodMask = 1;
    NodeOf(member).lodGroupIndex = uint16_t(index);

    Camera& camera = MakeCamera("LOD");
    Transform& transform = *camera.GetGameObject().GetTransform();
    // The camera is 2 units from the group. At 60 degrees that counts as 2 * 2 * tan(30), about
    // 2.31, which is below the switch value of 4 = size 2 / height 0.5.
    transform.SetPosition(Vector3f(0.0f, 0.0f, 8.0f));
    const size_t states = manager.GetCameraStateCount();
    {
        CameraCullData cullData;
        camera.CullDefault(cullData);
        ASSERT_EQ(Renderers(cullData), (std::vector<const BaseRenderer*>{&member}));
        EXPECT_EQ(cullData.visibleNodes[0].lodFade, 0.0f);
        // A settled level is stored as negative zero. That compares equal to 0, so the sign bit
        // has to be looked at separately.
        EXPECT_TRUE(std::signbit(cullData.visibleNodes[0].lodFade)) << "a settled level";
    }
    EXPECT_EQ(states + 1, manager.GetCameraStateCount());
    // Past the switch distance (4 normalised units, 3.46 at 60 degrees) the group shows nothing.
    transform.SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
    now += 0.01;
    {
        CameraCullData cullData;
        camera.CullDefault(cullData);
        EXPECT_TRUE(cullData.visibleNodes.empty());
    }
    // Destroys the camera together with its game object; camera and transform must not be used
    // after this line.
    DestroyObjectImmediately(&camera.GetGameObject(), false);
    EXPECT_EQ(states, manager.GetCameraStateCount());
    // The group leaves the manager before it is destroyed, so the manager is never left with a
    // pointer to a dead group. The clock is reset last because other tests share it.
    manager.RemoveLODGroup(index);
    DestroySingleObject(group);
    LODGroupManager::SetRealtimeClock(nullptr);
}

TEST_F(CameraCullingTest, ACullWithoutLightCullingAndASceneWithoutLightsLeaveTheLightOutputsEmpty)
{
    Camera& camera = MakeCamera("Dark");
    AddRenderer(CulledBox(0, 0, 10));
    // Runs the same scene without and with light culling. The flag must show in the parameters,
    // but with no lights present both runs have to leave the same empty outputs and no job to wait
    // for.
    for (const int flags : {0, int(kCullLightsAndShadowCasters)})
    {
        CullRequest request;
        request.camera = &camera;
        request.flags = flags;
        CameraCullData cullData;
        camera.Cull(request, cullData);
        EXPECT_EQ(cullData.params.cullLights, flags != 0);
        EXPECT_EQ(cullData.visibleNodes.size(), 1u);
        EXPECT_FALSE(cullData.activeLights.hasMainLight);
        EXPECT_FALSE(cullData.activeLights.anyDirectionalShadows);
        EXPECT_TRUE(cullData.activeLights.lights.empty());
        EXPECT_TRUE(cullData.objectLights.empty());
        EXPECT_TRUE(cullData.objectLightOffsets.empty());
        EXPECT_TRUE(cullData.lightJobFence.IsEmpty());
    }
}

// Renders two cameras in full and compares one shared log, so the test covers the order between
// messages and drawing as well as their number.
TEST_F(CameraCullingTest, OnWillRenderObjectReachesAVisibleRendererOncePerCameraBeforeItDrawsWithAdditionsRefused)
{
    Camera& sees = MakeCamera("Sees", 0.0f);
    Camera& blind = MakeCamera("Blind", 1.0f);
    // Clears the bit of layer 4, the layer of the game object "Lit", so this camera sees nothing
    // and must not trigger the renderer's message.
    blind.SetCullingMask(~(1u << 4));
    AddTo<CameraMessageRecorder>(sees, kCameraMessageRecorderClassID);
    AddTo<CameraMessageRecorder>(blind, kCameraMessageRecorderClassID);

    GameObject* lit = CreateGameObjectWithTransform("Lit");
    lit->SetLayer(4);
    lit->GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    std::string error;
    auto* renderer = static_cast<CulledTestRenderer*>(AddComponent(*lit, kCulledTestRendererClassID, nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error;
    ASSERT_NE(AddComponent(*lit, kWillRenderRecorderClassID, nullptr, &error), nullptr) << error;
    // A new renderer enters the scene through the pending updates, so they are run before the
    // handle is checked and before rendering.
    Renderer::ProcessPendingUpdates();
    ASSERT_NE(renderer->GetSceneHandle(), -1);

    SetDefaultCameraRenderFunction([](Camera& camera, const CameraCullData& cullData, int) {
        CameraMessages().push_back(std::string(camera.GetGameObject().GetName()) + ":draw " +
                                   std::to_string(cullData.visibleNodes.size()));
    });
    WillRenderRecorder::s_AddResult = 0;
    GetRenderManager().RenderCameras();
    // "Sees" has the lower depth and comes first. Its will-render message arrives after OnPreCull,
    // since visibility must be known, and before OnPreRender and the draw.
    EXPECT_EQ((std::vector<std::string>{"Sees:OnPreCull", "Lit:OnWillRenderObject", "Sees:OnPreRender", "Sees:draw 1",
                                        "Sees:OnPostRender", "Blind:OnPreCull", "Blind:OnPreRender", "Blind:draw 0",
                                        "Blind:OnPostRender"}),
              CameraMessages());
    EXPECT_EQ(WillRenderRecorder::s_AddResult, -1);
    // The lock that refused the addition has to be released again, or the scene would stay closed
    // to later changes.
    EXPECT_FALSE(GetRendererScene().IsLocked());
    DestroyObjectImmediately(lit, false);
}

namespace
{
// Held in a static because the global callback is a plain function without a user argument.
FakeSceneRenderer* s_RemovedAfterCull = nullptr;

// What a script destroying a renderer from "OnBecameVisible" leaves: a removal queued while the
// scene is locked, after the visible lists were made.
void RemoveAfterCull(SceneCullResults&, RendererCullLists&)
{
    RendererScene& scene = GetRendererScene();
    // While the scene is locked the removal is queued rather than carried out, so the visible list
    // still names the node when the cull goes on.
    scene.SetLocked(true);
    scene.RemoveRenderer(s_RemovedAfterCull->sceneHandle);
    scene.SetLocked(false);
    // The removal is already queued, and -1 keeps the fixture's TearDown from asking for it a
    // second time.
    s_RemovedAfterCull->sceneHandle = -1;
}
} // namespace

TEST_F(CameraCullingTest, ARendererRemovedWhileTheCullRunsIsNeitherCalledNorDrawn)
{
    Camera& camera = MakeCamera("Camera");
    FakeSceneRenderer& kept = AddRenderer(CulledBox(0, 0, 10));
    FakeSceneRenderer& removed = AddRenderer(CulledBox(0, 0, 11));
    NodeOf(kept).needsWillRenderCallback = 1;
    NodeOf(removed).needsWillRenderCallback = 1;
    s_RemovedAfterCull = &removed;
    GetGlobalCallbacks().afterSceneCull.Register(&RemoveAfterCull);
    {
        CameraCullData cullData;
        camera.CullDefault(cullData);
        EXPECT_EQ(Renderers(cullData), (std::vector<const BaseRenderer*>{&kept}));
    }
    // The callback is global and would run in later culls too, using a renderer that no longer
    // exists.
    GetGlobalCallbacks().afterSceneCull.Unregister(&RemoveAfterCull);
    // Carries out the queued removal while the fake renderer is still alive, before TearDown frees
    // it.
    GetRendererScene().ApplyPendingRemovals();
}

// Sets up occlusion data through the scene settings, then compares a cull that uses it with one
// that does not. The fake counts its open queries, which shows when the record releases its own.
TEST_F(CameraCullingTest, AnOcclusionCullQueriesIntoTheRecordsListAndTheQueryGoesWithTheRecord)
{
    FakeOcclusion occlusion;
    // Boxes at x = 2 and beyond are hidden, so of the two renderers added below just the one at x
    // = 0 should remain.
    occlusion.hiddenFromX = 2.0f;
    auto* settings =
        static_cast<SceneSettings*>(Object::Produce(kSceneSettingsClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManagerAt(kGameManagerSlotSceneSettings, settings);
    // Two objects naming no renderer: the static range holds placeholders only.
    const uint8_t data[] = {7, 7};
    // The order matters: the settings must be in their slot with their bytes set and awake before
    // the scene is told to update its occlusion data.
    settings->SetOcclusionDataBytes(data, sizeof(data));
    settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
    GetRendererScene().UpdateOcclusionIfDirty();
    FakeSceneRenderer& shown = AddRenderer(CulledBox(0, 0, 10));
    AddRenderer(CulledBox(3, 0, 10));
    Camera& camera = MakeCamera("Occluded");
    {
        CameraCullData cullData;
        camera.CullDefault(cullData);
        EXPECT_EQ(occlusion.liveQueries, 1);
        EXPECT_TRUE(cullData.results.useOcclusionCulling);
        EXPECT_EQ(cullData.params.occlusionData, GetRendererScene().GetOcclusionData());
        EXPECT_EQ(Renderers(cullData), (std::vector<const BaseRenderer*>{&shown})) << "the occlusion buffer hides x >= 2";
    }
    // The record has just gone out of scope, and the query must have gone with it; inside the
    // block it was still open.
    EXPECT_EQ(occlusion.liveQueries, 0);
    {
        CullRequest request;
        request.camera = &camera;
        CameraCullData cullData;
        // This request leaves the occlusion flag out, so the box at x = 3 comes back and no query
        // is opened even though data is loaded.
        camera.Cull(request, cullData);
        EXPECT_EQ(occlusion.liveQueries, 0) << "no occlusion asked for";
        EXPECT_EQ(cullData.visibleNodes.size(), 2u);
    }
    DestroySingleObject(settings);
    SetGameManagerAt(kGameManagerSlotSceneSettings, nullptr);
    // With the slot empty this update makes the scene drop the occlusion data, so later tests
    // start without it.
    GetRendererScene().UpdateOcclusionIfDirty();
}

namespace
{
// Records what camera culling asks of the terrain module.
class RecordingTerrainManager final : public ITerrainManager
{
public:
    AABB GetTerrainBounds(Object&) override { return AABB(); }
    bool SampleHeight(Object*, const Vector3f&, const Vector3f&, float&) override { return false; }
    void CullAllTerrains(uint32_t mask) override { calls.push_back("cull " + std::to_string(mask)); }
    void CollectTreeRenderers(dynamic_array<SceneNode, kDefaultMemoryAlignment>& nodes, dynamic_array<AABB>&) override
    {
        // The size logged is that of the list on arrival. Nothing is added to it, which is why the
        // tree renderer list counts 0 afterwards.
        calls.push_back("trees " + std::to_string(nodes.size()));
    }
    void CollectTreeLODGroupManagers(Camera* camera, LODGroupManager**, size_t) override
    {
        // Writing "none" for a null camera keeps such a call visible in the log instead of failing
        // on it.
        calls.push_back(std::string("lod ") + (camera != nullptr ? camera->GetGameObject().GetName() : "none"));
    }
    std::vector<std::string> calls;
};
} // namespace

TEST_F(CameraCullingTest, CullingAsksTheTerrainModuleForItsPatchesTreesAndTreeLODSystems)
{
    Camera& camera = MakeCamera("Ground");
    camera.SetCullingMask(0x11);
    RecordingTerrainManager terrains;
    // The module pointer refers to a local object, so it must be cleared again before the test
    // returns.
    SetITerrainManager(&terrains);
    CullRequest request;
    request.camera = &camera;
    CameraCullData cullData;
    camera.Cull(request, cullData);
    // Mask 0x11 is logged in decimal as 17. The sequence also fixes the order: terrain patches,
    // then trees, then the trees' LOD systems.
    EXPECT_EQ((std::vector<std::string>{"cull 17", "trees 0", "lod Ground"}), terrains.calls);
    EXPECT_EQ(0u, cullData.params.rendererLists[kTreeRenderers].count);
    // A camera that sees no layer culls no terrain; leaving other modules out skips the trees' LOD.
    terrains.calls.clear();
    camera.SetCullingMask(0);
    CameraCullData nothing;
    camera.Cull(request, nothing);
    dynamic_array<LODGroupManager*> systems;
    CollectLODSystems(&camera, systems, 1);
    SetITerrainManager(nullptr);
    // Both entries come from the cull with mask 0, which still asks for trees but no longer for
    // terrain patches. The direct CollectLODSystems call, limited to one system, adds no third
    // entry.
    EXPECT_EQ((std::vector<std::string>{"trees 0", "lod Ground"}), terrains.calls);
}
