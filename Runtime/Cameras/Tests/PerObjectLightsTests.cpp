/*
 * Tests the light lists built for visible renderers, first through the job launcher and then
 * through a camera cull. The main fixture keeps renderers and nodes in step, lays out lights in
 * group order, waits for the jobs and unpacks the flat result into light indices per renderer.
 * Small scenes have hand-written answers; large random ones are compared with a plain double loop.
 * The deferred fixture adds materials and shaders and has to restore the global device and caps.
 * The last tests install a light culling hook and call the bounds test directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/Culling/PerObjectLights.h"
#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/Cameras/Tests/SceneTestSupport.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"

namespace
{
using LightLists = std::vector<std::vector<int>>;

// The other fields keep their defaults; tests that need a layer mask or a plane set it on the
// returned copy.
ActiveLight DirectionalLight(int lightmapping = kLightmappingRealtime, int renderMode = kLightRenderAuto)
{
    ActiveLight light;
    light.type = kActiveLightDirectional;
    light.lightmapping = lightmapping;
    light.renderMode = renderMode;
    return light;
}

ActiveLight PointLight(const Vector3f& position, float range, int renderMode = kLightRenderAuto)
{
    ActiveLight light;
    light.type = kActiveLightPoint;
    light.renderMode = renderMode;
    light.position = position;
    light.boundingSphere = Sphere(position, range);
    light.worldBounds = AABB(position, Vector3f(range, range, range));
    // Makes the factor times the squared distance come to 25 at the edge, whatever the range:
    // range 10 gives 0.25 and 0.25 * 100 = 25, range 2 gives 6.25 and 6.25 * 4 = 25.
    light.attenuationQuadratic = 25.0f / (range * range);
    return light;
}

// A spot at position shining along +z with a 60-degree cone.
ActiveLight SpotLight(const Vector3f& position, float range)
{
    ActiveLight light = PointLight(position, range);
    light.type = kActiveLightSpot;
    light.spotAngle = 60.0f;
    // Half the cone angle gives the radius of the far end, about 5.77 for range 10. For a light at
    // the origin the box then runs from z = 0 to z = 10, which leaves out whatever lies behind the
    // spot.
    const float radius = range * std::tan(30.0f * 3.14159265f / 180.0f);
    light.worldBounds = AABB(position + Vector3f(0.0f, 0.0f, range * 0.5f), Vector3f(radius, radius, range * 0.5f));
    // The spot is not rotated, so a translation is the whole transform. The bounding sphere is
    // still the one from PointLight and also covers the space behind the light.
    light.worldToLocal.SetTranslate(Vector3f(-position.x, -position.y, -position.z));
    return light;
}

// Renderers with half-unit boxes and their visible nodes, as a cull leaves them.
class PerObjectLightsTest : public testing::Test
{
protected:
    // The node is a snapshot of bounds and transform plus a raw pointer. Heap allocation keeps
    // that pointer and the returned reference valid while the vector grows; later changes to the
    // renderer's bounds or matrix do not reach the node.
    FakeSceneRenderer& AddRenderer(const Vector3f& center, int layer = 0)
    {
        renderers.push_back(std::make_unique<FakeSceneRenderer>(AABB(center, Vector3f(0.5f, 0.5f, 0.5f)), layer));
        FakeSceneRenderer& renderer = *renderers.back();
        VisibleNode node;
        node.renderer = &renderer;
        renderer.GetWorldAABB(node.worldAABB);
        node.worldMatrix = renderer.GetWorldMatrix();
        node.localAABB = renderer.GetLocalAABB();
        node.transformType = renderer.GetTransformType();
        nodes.push_back(node);
        return renderer;
    }

    // Directional, spot, point, secondary spot and secondary point groups, in that order.
    void SetLights(std::vector<ActiveLight> directional, std::vector<ActiveLight> spot, std::vector<ActiveLight> point,
                   std::vector<ActiveLight> secondarySpot = {}, std::vector<ActiveLight> secondaryPoint = {})
    {
        // Light indices in the results count through this joined list, and the counts below mark
        // where its groups end, so both must change together. One directional, one spot, one point
        // and one secondary point light get 0, 1, 2 and 3.
        lights.lights.clear();
        for (const auto* group : {&directional, &spot, &point, &secondarySpot, &secondaryPoint})
        {
            for (const ActiveLight& light : *group)
                lights.lights.push_back(light);
        }
        lights.numDirLights = int(directional.size());
        lights.numSpotLights = int(spot.size());
        lights.numPointLights = int(point.size());
        lights.numOffScreenSpotLights = int(secondarySpot.size());
        lights.numOffScreenPointLights = int(secondaryPoint.size());
    }

    // Waits for the jobs before touching their output. Renderer i owns the entries from
    // outOffsets[i] up to, but not including, outOffsets[i + 1], so offsets {0, 2, 2, 3} mean
    // lists of two, none and one. The entries stay in outLights for tests that look at importances
    // afterwards.
    LightLists Run(int renderingPath = 1)
    {
        JobFence fence;
        LaunchPerObjectLightJobs(fence, renderingPath, nodes, lights, outLights, outOffsets);
        SyncFence(fence);
        LightLists lists;
        if (outOffsets.empty())
            return lists;
        EXPECT_EQ(outOffsets.size(), nodes.size() + 1);
        EXPECT_EQ(size_t(outOffsets.back()), outLights.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            std::vector<int> list;
            for (int32_t e = outOffsets[i]; e < outOffsets[i + 1]; ++e)
                list.push_back(outLights[size_t(e)].lightIndex);
            lists.push_back(list);
        }
        return lists;
    }

    // Owns what the nodes point to, so emptying it means emptying the nodes as well.
    std::vector<std::unique_ptr<FakeSceneRenderer>> renderers;
    dynamic_array<VisibleNode> nodes;
    ActiveLights lights;
    dynamic_array<LightImportance> outLights;
    dynamic_array<int32_t> outOffsets;
};
} // namespace

TEST_F(PerObjectLightsTest, NothingIsScheduledWithoutRenderersOrWithoutLights)
{
    // Recognisable leftovers: a call with nothing to do must leave both arrays as they were, not
    // clear them. They are checked after both such calls.
    outOffsets.push_back(7);
    outLights.push_back(LightImportance{3, 1.0f});
    SetLights({DirectionalLight()}, {}, {});
    JobFence fence;
    LaunchPerObjectLightJobs(fence, 1, nodes, lights, outLights, outOffsets);
    EXPECT_TRUE(fence.IsEmpty()) << "no renderers";
    AddRenderer(Vector3f(0, 0, 0));
    SetLights({}, {}, {});
    LaunchPerObjectLightJobs(fence, 1, nodes, lights, outLights, outOffsets);
    EXPECT_TRUE(fence.IsEmpty()) << "no lights";
    EXPECT_EQ(outOffsets.size(), 1u);
    EXPECT_EQ(outOffsets[0], 7);
    EXPECT_EQ(outLights.size(), 1u);
}

TEST_F(PerObjectLightsTest, ImportantAndNotImportantLightsRankAroundAutoOnes)
{
    AddRenderer(Vector3f(0, 0, 0));
    // Equal strength and distance: only the render mode tells them apart.
    SetLights({}, {},
              {PointLight(Vector3f(2, 0, 0), 10.0f, kLightRenderNotImportant), PointLight(Vector3f(0, 2, 0), 10.0f),
               PointLight(Vector3f(0, 0, 2), 10.0f, kLightRenderImportant),
               PointLight(Vector3f(1, 0, 0), 10.0f)});
    EXPECT_EQ(Run(), (LightLists{{2, 3, 1, 0}})) << "important, the nearer auto, the farther auto, not important";
    // Entry 2 is light 1, the auto light at distance 2. Lights 2 and 0 share its range and
    // distance, so the gaps of more than 999 come from the render mode alone.
    const float auto2 = outLights[2].importance;
    EXPECT_GT(outLights[0].importance, auto2 + 999.0f);
    EXPECT_LT(outLights[3].importance, auto2 - 999.0f);
}

TEST_F(PerObjectLightsTest, ALightmappedRendererReceivesNoBakedOnlyLight)
{
    FakeSceneRenderer& lightmapped = AddRenderer(Vector3f(0, 0, 0));
    // Set after the node was made, so the lightmap index has to be read through the node's
    // renderer pointer. The second renderer has the same box, which leaves the lightmap as the
    // difference between them.
    lightmapped.SetLightmapIndexInt(2, 0);
    AddRenderer(Vector3f(0, 0, 0));
    SetLights({DirectionalLight(kLightmappingBakedOnly), DirectionalLight(kLightmappingRealtime),
               DirectionalLight(kLightmappingRealtimeAndBaked)},
              {}, {});
    const LightLists lists = Run();
    ASSERT_EQ(lists.size(), 2u);
    std::vector<int> first = lists[0], second = lists[1];
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(first, (std::vector<int>{1, 2}));
    EXPECT_EQ(second, (std::vector<int>{0, 1, 2}));
}

TEST_F(PerObjectLightsTest, LightsReachRenderersByLayerRangeAndConeAndSecondaryGroupsAreFlagged)
{
    AddRenderer(Vector3f(0, 0, 5)); // in the spot's cone, near the point light
    AddRenderer(Vector3f(0, 0, -5)); // behind the spot
    AddRenderer(Vector3f(0, 0, 5), 7); // a layer the directional light leaves out
    AddRenderer(Vector3f(30, 0, 30)); // out of every range
    ActiveLight directional = DirectionalLight();
    // The mask has one bit per layer. The third renderer stands where the first does, so losing
    // light 0 can only come from this bit.
    directional.cullingMask = ~(1u << 7);
    SetLights({directional}, {SpotLight(Vector3f(0, 0, 0), 10.0f)}, {PointLight(Vector3f(0, 1, 5), 2.0f)}, {},
              {PointLight(Vector3f(0, 0, -6), 3.0f)});
    // Flags an earlier cull left: the first renderer's is cleared, the second's is set.
    nodes[0].hasSecondaryLights = 1;
    nodes[1].hasSecondaryLights = 0;
    LightLists lists = Run();
    for (std::vector<int>& list : lists)
        std::sort(list.begin(), list.end());
    // Index 3 is the secondary point light, since the secondary spot group is empty. Its sphere of
    // radius 3 around z = -6 contains the second renderer's box, so that renderer lists it and
    // ends up flagged.
    EXPECT_EQ(lists, (LightLists{{0, 1, 2}, {0, 3}, {1, 2}, {0}}));
    EXPECT_EQ(nodes[0].hasSecondaryLights, 0);
    EXPECT_EQ(nodes[1].hasSecondaryLights, 1);
}

TEST_F(PerObjectLightsTest, OffsetsAreJoinedAcrossJobsInRendererOrder)
{
    // 2,000 renderers and 4 lights: 16 chunks of 512 pairs, so several jobs on the workers.
    for (int i = 0; i < 2000; ++i)
        AddRenderer(Vector3f(float(i % 50), 0, float(i / 50)), i % 3);
    std::vector<ActiveLight> directional;
    for (int l = 0; l < 4; ++l)
    {
        directional.push_back(DirectionalLight());
        // Lights 0 and 3 both land on layer 0, light 1 on layer 1 and light 2 on layer 2. List
        // lengths therefore differ between renderers, and offsets joined in the wrong order would
        // shift the lists that follow.
        directional.back().cullingMask = 1u << (l % 3);
    }
    SetLights(directional, {}, {});
    const LightLists lists = Run();
    ASSERT_EQ(lists.size(), 2000u);
    for (int i = 0; i < 2000; ++i)
    {
        const std::vector<int> expected = i % 3 == 0 ? std::vector<int>{0, 3} : std::vector<int>{i % 3};
        std::vector<int> list = lists[size_t(i)];
        std::sort(list.begin(), list.end());
        ASSERT_EQ(list, expected) << "renderer " << i;
    }
}

TEST_F(PerObjectLightsTest, ListsMatchOneLoopOverThePairsWhateverTheChunksAndWhicheverJobListsThem)
{
    // From one renderer per chunk (more lights than a chunk's pairs) to hundreds of chunks; the
    // jobs take chunks from each other's shares in whatever order they finish, so each case runs
    // a few times.
    struct Case
    {
        int renderers;
        int lights;
    } cases[] = {{1, 1}, {7, 600}, {300, 3}, {1000, 64}, {10000, 8}};
    // At 512 pairs to a chunk, 600 lights leave room for one renderer, 1000 by 64 makes 125 chunks
    // and 10000 by 8 makes 157.
    for (const Case& c : cases)
    {
        renderers.clear();
        nodes.clear();
        // Restarting from a fixed seed keeps a case independent of those before it. The step wraps
        // modulo 2^32, and the top 24 bits fit a float exactly, so next() lies in [0, 1).
        uint32_t seed = 99;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        // The compiler may evaluate the three next() calls in any order, so positions can differ
        // between builds. The expected lists come from the same nodes and lights, so the
        // comparison still holds.
        for (int i = 0; i < c.renderers; ++i)
            AddRenderer(Vector3f(next() * 100.0f, next() * 10.0f, next() * 100.0f), i % 3);
        std::vector<ActiveLight> points;
        for (int l = 0; l < c.lights; ++l)
        {
            points.push_back(PointLight(Vector3f(next() * 100.0f, next() * 10.0f, next() * 100.0f), 5.0f + next() * 30.0f));
            points.back().cullingMask = l % 4 == 0 ? 1u : ~0u;
        }
        SetLights({}, {}, points);

        // The reference answer: layer bit, world box against the sphere, then the local box with
        // its matrix. The i % 3 repeats the layer passed to AddRenderer. Lights are appended by
        // rising index, so these lists are already sorted.
        LightLists expected(size_t(c.renderers));
        for (int i = 0; i < c.renderers; ++i)
        {
            const VisibleNode& node = nodes[size_t(i)];
            for (int l = 0; l < c.lights; ++l)
            {
                const ActiveLight& light = points[size_t(l)];
                if ((light.cullingMask & (1u << (i % 3))) != 0 && IntersectAABBSphere(node.worldAABB, light.boundingSphere) &&
                    IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, node.transformType, light.boundingSphere))
                    expected[size_t(i)].push_back(l);
            }
        }
        // The runs share the output arrays, so results must be replaced, not appended.
        for (int run = 0; run < 3; ++run)
        {
            LightLists lists = Run();
            ASSERT_EQ(lists.size(), expected.size()) << c.renderers << " renderers, " << c.lights << " lights";
            for (size_t i = 0; i < lists.size(); ++i)
            {
                // Starting at a list's second entry skips lists of none or one and never compares
                // across two renderers. Ties are accepted. This reads outLights because the copy
                // is sorted by index below.
                for (int32_t e = outOffsets[i] + 1; e < outOffsets[i + 1]; ++e)
                    ASSERT_GE(outLights[size_t(e - 1)].importance, outLights[size_t(e)].importance) << "most important first";
                std::sort(lists[i].begin(), lists[i].end());
                ASSERT_EQ(lists[i], expected[i]) << c.renderers << " renderers, " << c.lights << " lights: renderer " << i;
            }
        }
        // Keeps the comparison from passing on nearly empty lists: 300 renderers need more than 75
        // entries.
        if (c.renderers >= 300)
            EXPECT_GT(outLights.size(), size_t(c.renderers) / 4) << "lights reach a good part of the renderers";
    }
}

namespace
{
// A renderer drawing with the given materials.
class MaterialRenderer : public FakeSceneRenderer
{
public:
    int GetMaterialCount() const override { return int(materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return materials[size_t(index)]; }
    std::vector<PPtr<Material>> materials;
};

// Materials over shaders on a device that accepts every program.
class DeferredLightListsTest : public PerObjectLightsTest
{
protected:
    void SetUp() override
    {
        // The device is installed before a test creates shaders, and the caps are copied before
        // the deferred flag is forced on, so TearDown can put the whole set back.
        SetGfxDevice(&device);
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().supportsDeferredShading = true;
    }
    void TearDown() override
    {
        // MakeMaterial records a shader before the material that uses it, so going backwards
        // destroys the material first. Device and caps stay in place until that is done.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroySingleObject(*it);
        Shader::ProcessDeferredChecks();
        GetGraphicsCaps() = savedCaps;
        SetGfxDevice(nullptr);
    }

    Material* MakeMaterial(const std::string& shaderText, int queue = -1)
    {
        auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        objects.push_back(shader);
        {
            LogCapture quiet;
            EXPECT_TRUE(shader->SetScriptText(shaderText));
        }
        auto* material = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemShader, kCreateObjectDefault));
        objects.push_back(material);
        material->SetShader(shader);
        material->SetCustomRenderQueue(queue);
        return material;
    }

    void AddMaterialRenderer(std::vector<Material*> materials)
    {
        auto renderer = std::make_unique<MaterialRenderer>();
        for (Material* material : materials)
            renderer->materials.push_back(PPtr<Material>(material));
        // Matrix, local box and transform type keep their defaults, which is enough for the
        // directional light used here. Moving the unique_ptr into the vector does not move the
        // renderer, so the raw pointer stays valid.
        VisibleNode node;
        node.renderer = renderer.get();
        renderer->GetWorldAABB(node.worldAABB);
        nodes.push_back(node);
        renderers.push_back(std::move(renderer));
    }

    ShaderTestDevice device;
    GraphicsCaps savedCaps;
    std::vector<Object*> objects;
};

std::string ShaderWithPass(const char* name, const char* lightMode)
{
    return std::string("Shader \"") + name + "\" { SubShader { Pass { Tags { \"LightMode\" = \"" + lightMode +
           "\" } Program \"vp\" { SubProgram { \"vertex\" } } Program \"fp\" { SubProgram { \"fragment\" } } } } }\n";
}
} // namespace

TEST_F(DeferredLightListsTest, OnTheDeferredPathsOnlyWhatTheirPassCannotLightGetsAList)
{
    for (const auto& [path, lightMode] : {std::pair<int, const char*>{2, "PrepassBase"}, {3, "Deferred"}})
    {
        Material* deferred = MakeMaterial(ShaderWithPass("Test/Deferred", lightMode));
        Material* deferredTransparent = MakeMaterial(ShaderWithPass("Test/DeferredGlass", lightMode), 3000);
        Material* forwardOnly = MakeMaterial(ShaderWithPass("Test/Forward", "ForwardBase"));
        nodes.clear();
        AddMaterialRenderer({deferred, deferred});
        AddMaterialRenderer({deferred, deferredTransparent});
        AddMaterialRenderer({forwardOnly});
        SetLights({DirectionalLight()}, {}, {});
        // A renderer without lights still has its place in the offsets, here {0, 0, 1, 2}. One
        // material the deferred pass cannot light is enough for a list, as the second renderer
        // shows.
        EXPECT_EQ(Run(path), (LightLists{{}, {0}, {0}})) << lightMode;
        EXPECT_EQ(Run(1), (LightLists{{0}, {0}, {0}})) << "the forward path lists lights for everything";
    }
}

namespace
{
// What the lighting code's light culling would leave: one directional light.
void CullOneDirectionalLight(const SceneCullParams&, const ShadowCullData&, ActiveLights& lights)
{
    // Appending while setting the count to 1 relies on the list arriving empty.
    lights.lights.push_back(DirectionalLight());
    lights.numDirLights = 1;
    lights.hasMainLight = true;
}

class CullWithLightsTest : public CameraTest
{
protected:
    // Hooks and scene are global. The renderer is a member of this fixture, so it has to leave the
    // scene before it is destroyed; a handle of -1 is taken as not added.
    void TearDown() override
    {
        SetLightingHooks(LightingHooks());
        if (renderer.sceneHandle != -1)
            GetRendererScene().RemoveRenderer(renderer.sceneHandle);
        CameraTest::TearDown();
    }
    FakeSceneRenderer renderer{AABB(Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f))};
};
} // namespace

TEST_F(CullWithLightsTest, ACullWithLightsListsThemForEveryVisibleRenderer)
{
    LightingHooks hooks;
    hooks.cullLights = &CullOneDirectionalLight;
    SetLightingHooks(hooks);
    renderer.sceneHandle = GetRendererScene().AddRenderer(renderer);
    Camera& camera = MakeCamera("Lit");
    CameraCullData cullData;
    camera.CullDefault(cullData);
    // Jobs write the lists, so they must not be read before this returns.
    cullData.SyncFences();
    EXPECT_TRUE(cullData.activeLights.hasMainLight);
    ASSERT_EQ(cullData.visibleNodes.size(), 1u);
    ASSERT_EQ(cullData.objectLightOffsets.size(), 2u);
    EXPECT_EQ(cullData.objectLightOffsets[1], 1);
    EXPECT_EQ(cullData.objectLights[0].lightIndex, 0);

    // The hook is still installed, so the empty lists come from the request, which names a camera
    // and asks for nothing more.
    CullRequest request;
    request.camera = &camera;
    CameraCullData unlit;
    camera.Cull(request, unlit);
    EXPECT_TRUE(unlit.activeLights.lights.empty()) << "no light culling asked for";
    EXPECT_TRUE(unlit.objectLightOffsets.empty());
}

TEST(LightAffectsBounds, DirectionalLightsTestTheirPlaneOthersNearnessThenTheirSphere)
{
    ActiveLight directional = DirectionalLight();
    directional.directionalPlane = Plane(Vector3f(0, 0, 1), 0.0f);
    ActiveLight point = PointLight(Vector3f(0, 0, 0), 2.0f);
    ActiveLight near = point;
    // Without a sphere, only the stored distance can accept a box. It is measured to the box's
    // centre: 2.9 squared is 8.41 and passes, 3.1 squared is 9.61 and fails, although the nearest
    // face is then just 2.6 away.
    near.boundingSphere.radius = 0.0f;
    near.insideSqrDistance = 9.0f;
    struct Row
    {
        const char* name;
        const ActiveLight& light;
        Vector3f center;
        bool expected;
    } rows[] = {
        {"in front of the directional plane", directional, Vector3f(0, 0, 5), true},
        {"across the directional plane", directional, Vector3f(0, 0, -0.25f), true},
        {"behind the directional plane", directional, Vector3f(0, 0, -5), false},
        {"inside the point light's sphere", point, Vector3f(2.2f, 0, 0), true},
        {"outside the point light's sphere", point, Vector3f(3, 0, 0), false},
        {"nearer than the stored distance", near, Vector3f(2.9f, 0, 0), true},
        {"beyond the stored distance and the sphere", near, Vector3f(3.1f, 0, 0), false},
    };
    // With half sizes of 0.5, the box at z = -0.25 spans -0.75 to 0.25 and crosses the plane. At x
    // = 2.2 it starts at 1.7, inside the radius of 2; at x = 3 it starts at 2.5, outside.
    for (const Row& row : rows)
        EXPECT_EQ(LightAffectsBounds(row.light, AABB(row.center, Vector3f(0.5f, 0.5f, 0.5f))), row.expected) << row.name;
}
