/*
 * Exercises scene renderer culling from the job split up to whole culls, including occlusion and
 * shadow casters. The small checks call one test or one range function directly, while the whole
 * culls fill a SceneCullParams, point the result lists at storage owned by a TestList and go
 * through RunCull, which waits for the jobs before results are read. Results are indices into the
 * node and bounds arrays, so these two arrays must stay parallel. Expected values follow from box
 * positions chosen just inside or just outside a limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Runtime/Cameras/Culling/CullingJobs.h"
#include "Runtime/Cameras/Tests/FakeOcclusion.h"
#include "Runtime/Cameras/Tests/SceneTestSupport.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/Meshes/SceneNode.h"

namespace
{
// The last argument is half the edge length, so the default gives a unit cube: Box(10.2, 0, 5)
// spans x from 9.7 to 10.7.
AABB Box(float x, float y, float z, float extent = 0.5f)
{
    return AABB(Vector3f(x, y, z), Vector3f(extent, extent, extent));
}

// Nodes and bounds of one renderer list, with storage for its visible indices.
struct TestList
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> visible;

    // Keeps the three arrays equally long. Growing them can move their storage, so pointers taken
    // earlier through View() or Output() may dangle; add every node first.
    void Add(BaseRenderer* renderer, const AABB& box, int layer = 0)
    {
        nodes.push_back(SceneNode(renderer, layer));
        bounds.push_back(box);
        visible.resize(nodes.size());
    }
    RendererCullList View() const { return RendererCullList{bounds.data(), nodes.data(), nodes.size()}; }
    // Starts empty, with room for every node, so a cull that rejects nothing still fits.
    IndexList Output() { return IndexList{visible.data(), 0, int32_t(visible.size())}; }
};

// Copies just the first size entries; whatever a cull left behind them in the storage is ignored.
std::vector<int32_t> Indices(const IndexList& list)
{
    return std::vector<int32_t>(list.indices, list.indices + list.size);
}

// A camera box: x and y within ±limit, z from 0 to far, as six inward planes (far last).
SceneCullParams BoxCamera(float limit, float far)
{
    // A point is inside a plane when dot(normal, point) + distance >= 0. With limit 10 the first
    // plane gives x + 10 >= 0 and the second -x + 10 >= 0, so x lies between -10 and 10. The far
    // plane's place matters because planar layer distances reuse its normal.
    SceneCullParams params;
    const Plane planes[6] = {Plane(Vector3f(1, 0, 0), limit), Plane(Vector3f(-1, 0, 0), limit),
                             Plane(Vector3f(0, 1, 0), limit), Plane(Vector3f(0, -1, 0), limit),
                             Plane(Vector3f(0, 0, 1), 0.0f), Plane(Vector3f(0, 0, -1), far)};
    SetCullingPlanes(params, planes, 6);
    return params;
}

// Visible list k after a whole cull, waiting for the jobs.
void RunCull(const SceneCullParams& params, SceneCullResults& results)
{
    // The jobs work on the caller's params and results, so both fences are waited for before
    // returning; otherwise a test could read half-written lists or free storage still in use.
    JobFence occlusionFence, cullingFence;
    CullSceneRenderers(occlusionFence, cullingFence, params, results);
    SyncFence(cullingFence);
    SyncFence(occlusionFence);
}

class CullingJobsTest : public testing::Test
{
protected:
    // Creates a job queue just when there is none, so one made earlier in the same process is kept
    // and shared.
    static void SetUpTestSuite()
    {
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
    }

    // Shared by many nodes: positions come from the separate bounds array, so the same renderer
    // can stand at any number of places.
    FakeSceneRenderer renderer;
};
} // namespace

TEST(CullingJobRanges, RangesFollowTheRendererAndWorkerCounts)
{
    // Counts per job round up: 5000 renderers over 16 jobs is 312.5, so the first range takes 313
    // and the later ones share the rest. Zero workers still give one job.
    struct Row
    {
        unsigned renderers, workers, jobs, perJob;
    } rows[] = {
        {255, 4, 1, 255},
        {256, 4, 1, 256},
        {1000, 4, 4, 250},
        {5000, 8, 16, 313},
        {100000, 8, 16, 6250},
        {100000, 2, 6, 16667},
        {1000, 0, 1, 1000},
    };
    for (const Row& row : rows)
    {
        // Sixteen is the largest job count in the table; a row expecting more needs a larger
        // array.
        JobRange ranges[16];
        const unsigned jobs = SplitJobRanges(ranges, row.renderers, CalculateJobCount(row.workers, row.renderers, 256));
        // Stops the test on a wrong count, since the loop below reads that many ranges.
        ASSERT_EQ(jobs, row.jobs) << row.renderers << " renderers, " << row.workers << " workers";
        EXPECT_EQ(ranges[0].count, row.perJob) << row.renderers << " renderers, " << row.workers << " workers";
        uint64_t covered = 0;
        for (unsigned j = 0; j < jobs; ++j)
        {
            // Each range must begin where the previous one ended, so no renderer is skipped or
            // culled twice.
            EXPECT_EQ(ranges[j].start, covered);
            covered += ranges[j].count;
        }
        EXPECT_EQ(covered, row.renderers);
    }
}

TEST(CullingJobRanges, OcclusionQueriesSplitSixWaysOnlyWithMoreThanTwoWorkers)
{
    // The step lies between two and three workers, and the count stays at six from there on, even
    // for 128.
    const struct
    {
        unsigned workers;
        int jobs;
    } rows[] = {{0, 1}, {1, 1}, {2, 1}, {3, 6}, {14, 6}, {128, 6}};
    for (const auto& row : rows)
        EXPECT_EQ(row.jobs, CalculateOcclusionJobCount(row.workers)) << row.workers << " workers";
}

TEST_F(CullingJobsTest, NodeTestsCheckLayerRendererRemovalAndLOD)
{
    // Group 0 has no active level; group 1 has bits 1 and 2 active. A node mask of 0x1 shares no
    // bit with 0x6 and is hidden, while 0x2 does and is shown.
    const uint8_t groupMasks[] = {0x0, 0x6};
    const float groupFades[] = {0.0f, 0.0f};
    // One system with two groups, so group index 2 and system index 1 used below are both just
    // past the end and must hide the node rather than read beyond the tables.
    const LODDataArray tables[] = {{groupMasks, groupFades, 2}};
    SceneCullParams params;
    params.cullingMask = 1u << 3;
    params.lodMaskTables = tables;
    params.lodMaskTableCount = 1;
    struct Row
    {
        const char* name;
        SceneNode node;
        bool visible;
    };
    SceneNode pending(&renderer, 3);
    pending.pendingRemoval = 1;
    // Points at the group without active levels, which would hide it if its LOD mask were not
    // zero.
    SceneNode lodZero(&renderer, 3);
    lodZero.lodGroupIndex = 0;
    SceneNode lodHidden(&renderer, 3);
    lodHidden.lodMask = 0x1;
    lodHidden.lodGroupIndex = 1;
    SceneNode lodShown(&renderer, 3);
    lodShown.lodMask = 0x2;
    lodShown.lodGroupIndex = 1;
    SceneNode lodEmptyGroup(&renderer, 3);
    lodEmptyGroup.lodMask = 0xFF;
    SceneNode lodGroupUnlisted(&renderer, 3);
    lodGroupUnlisted.lodMask = 0xFF;
    lodGroupUnlisted.lodGroupIndex = 2;
    SceneNode lodSystemUnlisted(&renderer, 3);
    lodSystemUnlisted.lodMask = 0xFF;
    lodSystemUnlisted.lodDataIndex = 1;
    // Layers wrap at the 32 bits of the culling mask: 35 - 32 = 3, so layer 35 passes a mask
    // holding just bit 3.
    const Row rows[] = {
        {"layer in the mask", SceneNode(&renderer, 3), true},
        {"layer outside the mask", SceneNode(&renderer, 4), false},
        {"layer 35 reads as 3", SceneNode(&renderer, 35), true},
        {"no renderer", SceneNode(nullptr, 3), false},
        {"removal pending", pending, false},
        {"LOD mask 0 whatever the tables hold", lodZero, true},
        {"LOD level not active", lodHidden, false},
        {"LOD level active", lodShown, true},
        {"LOD group with no level active", lodEmptyGroup, false},
        {"LOD group beyond its system's selection", lodGroupUnlisted, false},
        {"LOD system without a selection", lodSystemUnlisted, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsNodeVisible(row.node, params), row.visible) << row.name;

    std::vector<SceneNode> nodes;
    for (const Row& row : rows)
        nodes.push_back(row.node);
    std::vector<int32_t> storage(nodes.size());
    IndexList out{storage.data(), 0, int32_t(storage.size())};
    // Starting at 1 leaves out row 0, which would pass. The output holds indices into the whole
    // array, not offsets from the range start, hence 2, 5 and 7.
    CullNodeRange(params, nodes.data(), 1, int(nodes.size()), out);
    EXPECT_EQ(Indices(out), (std::vector<int32_t>{2, 5, 7}));
}

TEST_F(CullingJobsTest, FrustumKeepsBoxesInsideOrCrossingThePlanes)
{
    const SceneCullParams params = BoxCamera(10.0f, 50.0f);
    // Boxes 1 and 3 have centres outside but cross a plane: 10.2 - 0.5 = 9.7 is within 10, and
    // -0.4 + 0.5 = 0.1 is past z = 0. Boxes 2 and 4 begin at 10.5 and 50.5, beyond the limits of
    // 10 and 50.
    const AABB bounds[] = {Box(0, 0, 5), Box(10.2f, 0, 5), Box(11, 0, 5), Box(0, 0, -0.4f), Box(0, 0, 51), Box(0, -9, 49)};
    std::vector<int32_t> storage = {0, 1, 2, 3, 4, 5};
    // The list comes in full, because the frustum test narrows an existing index list in place and
    // keeps its order.
    IndexList list{storage.data(), 6, 6};
    CullFrustum(params, bounds, list);
    EXPECT_EQ(Indices(list), (std::vector<int32_t>{0, 1, 3, 5}));
}

TEST_F(CullingJobsTest, LayerDistancesSphericalAndPlanar)
{
    SceneCullParams params = BoxCamera(100.0f, 100.0f);
    params.cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    params.layerCullDistances[1] = 20.0f;
    const SceneNode noLimit(&renderer, 0), limited(&renderer, 1);
    // Spherical mode measures to the centre: 12² + 16² = 400 = 20², while the box at x = 20.5 is
    // hidden although it reaches in to 19.5. Planar mode looks at depth and at the whole box: at z
    // = 20.4 it starts at 19.9 and stays, at 21 it starts at 20.5 and goes, and x = 50 makes no
    // difference.
    struct Row
    {
        int mode;
        const SceneNode* node;
        AABB bounds;
        bool visible;
    } rows[] = {
        {kLayerCullSpherical, &noLimit, Box(0, 0, 90), true},
        // The centre exactly at the distance is visible.
        {kLayerCullSpherical, &limited, Box(0, 12, 16), true},
        {kLayerCullSpherical, &limited, Box(0, 12, 16.01f), false},
        {kLayerCullSpherical, &limited, Box(20.5f, 0, 0, 1.0f), false},
        // Planar: the far plane's normal at the layer's distance; a box crossing it stays.
        {kLayerCullPlanar, &limited, Box(0, 0, 19), true},
        {kLayerCullPlanar, &limited, Box(0, 0, 20.4f), true},
        {kLayerCullPlanar, &limited, Box(0, 0, 21), false},
        {kLayerCullPlanar, &limited, Box(50, 0, 10), true},
        {kLayerCullNone, &limited, Box(0, 0, 90), true},
    };
    for (const Row& row : rows)
    {
        params.layerCullMode = row.mode;
        EXPECT_EQ(IsWithinLayerCullDistance(*row.node, row.bounds, params), row.visible)
            << "mode " << row.mode << " centre " << row.bounds.m_Center.x << ", " << row.bounds.m_Center.y << ", "
            << row.bounds.m_Center.z;
    }
}

TEST_F(CullingJobsTest, ParallelCullMatchesTheTestsInOneLoopInOrder)
{
    // The dynamic list is long enough to be split among several jobs, whose outputs must then join
    // up in node order. The short one has a null renderer at index 4 and passes the far plane of
    // 55 from index 8 on, where 56 - 0.5 = 55.5.
    TestList dynamic, sceneWide;
    for (int i = 0; i < 3000; ++i)
        dynamic.Add(&renderer, Box(float(i % 40) - 20.0f, 0, float(i % 7) * 10.0f), i % 5);
    for (int i = 0; i < 10; ++i)
        sceneWide.Add(i == 4 ? nullptr : &renderer, Box(0, 0, float(i) * 7.0f));
    SceneCullParams params = BoxCamera(15.0f, 55.0f);
    params.cullingMask = ~(1u << 2);
    params.layerCullMode = kLayerCullSpherical;
    params.layerCullDistances[3] = 30.0f;
    params.rendererLists[kDynamicRenderers] = dynamic.View();
    params.rendererLists[kSceneIntermediateRenderers] = sceneWide.View();
    SceneCullResults results;
    results.visibleLists[kDynamicRenderers] = dynamic.Output();
    results.visibleLists[kSceneIntermediateRenderers] = sceneWide.Output();
    RunCull(params, results);

    // The reference runs the same three steps one after another over the whole list on this
    // thread, each narrowing what the last one left.
    std::vector<int32_t> reference(dynamic.nodes.size());
    IndexList expected{reference.data(), 0, int32_t(reference.size())};
    CullNodeRange(params, dynamic.nodes.data(), 0, int(dynamic.nodes.size()), expected);
    CullFrustum(params, dynamic.bounds.data(), expected);
    CullLayerDistances(params, dynamic.nodes.data(), dynamic.bounds.data(), expected);
    // Guards against a comparison of two lists that are equal because nearly everything was
    // culled.
    ASSERT_GT(expected.size, 100);
    EXPECT_EQ(Indices(results.visibleLists[kDynamicRenderers]), Indices(expected));
    EXPECT_EQ(Indices(results.visibleLists[kSceneIntermediateRenderers]),
              (std::vector<int32_t>{0, 1, 2, 3, 5, 6, 7}));
    // No static input was given, so its list must stay empty.
    EXPECT_EQ(results.visibleLists[kStaticRenderers].size, 0);
}

TEST_F(CullingJobsTest, CustomFilterRunsLastOnEachRange)
{
    TestList dynamic;
    for (int i = 0; i < 600; ++i)
        dynamic.Add(&renderer, Box(0, 0, 5));
    SceneCullParams params = BoxCamera(15.0f, 55.0f);
    params.rendererLists[kDynamicRenderers] = dynamic.View();
    // Compacts in place: kept never exceeds i, so a write cannot overwrite an index not yet read.
    // The indices count from the start of the whole list, which is why multiples of 100 survive
    // from every range.
    params.customCullFunction = [](const SceneNode*, const AABB*, IndexList& list, void* userData) {
        const int32_t modulo = *static_cast<int32_t*>(userData);
        int32_t kept = 0;
        for (int32_t i = 0; i < list.size; ++i)
        {
            if (list.indices[i] % modulo == 0)
                list.indices[kept++] = list.indices[i];
        }
        list.size = kept;
    };
    int32_t modulo = 100;
    // A pointer to a local is enough, as RunCull returns after the jobs have finished.
    params.customCullUserData = &modulo;
    SceneCullResults results;
    results.visibleLists[kDynamicRenderers] = dynamic.Output();
    RunCull(params, results);
    EXPECT_EQ(Indices(results.visibleLists[kDynamicRenderers]), (std::vector<int32_t>{0, 100, 200, 300, 400, 500}));
}

namespace
{
// Ten static renderers along x, and dynamic ones of which the occlusion buffer hides x >= 100.
class OcclusionCullTest : public CullingJobsTest
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 10; ++i)
            statics.Add(&renderer, Box(float(i), 0, 5), i == 3 ? 1 : 0);
        dynamic.Add(&renderer, Box(0, 0, 5));
        dynamic.Add(&renderer, Box(150, 0, 5));
        dynamic.Add(&renderer, Box(5000, 0, 5));
        const uint8_t objects[10] = {};
        data = occlusion.LoadOcclusionData(objects, sizeof(objects));
        // Wide enough that the box at x = 150 passes the planes and just occlusion can hide it,
        // while the one at 5000 fails the planes in any case.
        params = BoxCamera(1000.0f, 100.0f);
        params.cullingMask = ~(1u << 1);
        params.occlusionData = data;
        // Views and outputs are taken after the last Add, since they point into the vectors.
        params.rendererLists[kStaticRenderers] = statics.View();
        params.rendererLists[kDynamicRenderers] = dynamic.View();
        results.visibleLists[kStaticRenderers] = statics.Output();
        results.visibleLists[kDynamicRenderers] = dynamic.Output();
        results.useOcclusionCulling = true;
        // The query writes to the same storage that the static result list uses.
        results.occlusionQuery = occlusion.CreateQuery(data, statics.visible.data(), kMemTempJobAlloc);
        occlusion.hiddenFromX = 100.0f;
        occlusion.visibleObjects = {1, 3, 5, 7};
    }
    void TearDown() override
    {
        // The query goes before the data it was created from, and the count then shows that none
        // is left alive.
        occlusion.DestroyQuery(results.occlusionQuery, 0, kMemTempJobAlloc);
        occlusion.ReleaseOcclusionData(data);
        EXPECT_EQ(occlusion.liveQueries, 0);
    }

    FakeOcclusion occlusion;
    OcclusionData* data = nullptr;
    TestList statics, dynamic;
    SceneCullParams params;
    SceneCullResults results;
};
} // namespace

TEST_F(OcclusionCullTest, StaticListComesFromTheQueriesAndDynamicListsFromTheBuffer)
{
    RunCull(params, results);
    EXPECT_TRUE(results.useOcclusionCulling);
    std::vector<int32_t> statics = Indices(results.visibleLists[kStaticRenderers]);
    // Several query jobs may add to the static list, so its order is not fixed and the comparison
    // needs it sorted.
    std::sort(statics.begin(), statics.end());
    // Object 3's layer is outside the culling mask.
    EXPECT_EQ(statics, (std::vector<int32_t>{1, 5, 7}));
    EXPECT_EQ(Indices(results.visibleLists[kDynamicRenderers]), (std::vector<int32_t>{0}));
    // Matches the split of the occlusion job count: six jobs above two workers, otherwise one.
    EXPECT_EQ(occlusion.queryJobs.load(), GetJobQueueThreadCount() > 2 ? 6 : 1);
}

TEST_F(OcclusionCullTest, AFailingQueryLeavesTheListsFrustumCulled)
{
    occlusion.failQueries = true;
    RunCull(params, results);
    // The flag is cleared, telling readers of the results that occlusion was not applied. The
    // static list then holds all ten but masked object 3, and the box at x = 150 is back in the
    // dynamic list.
    EXPECT_FALSE(results.useOcclusionCulling);
    EXPECT_EQ(Indices(results.visibleLists[kStaticRenderers]), (std::vector<int32_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Indices(results.visibleLists[kDynamicRenderers]), (std::vector<int32_t>{0, 1}));
}

TEST_F(OcclusionCullTest, WithoutTheModuleEveryListTakesTheFrustumPath)
{
    SetIUmbra(nullptr);
    RunCull(params, results);
    // Put back before the checks, so the module is in place again however they turn out.
    SetIUmbra(&occlusion);
    EXPECT_FALSE(results.useOcclusionCulling);
    EXPECT_EQ(results.visibleLists[kStaticRenderers].size, 9);
    EXPECT_EQ(Indices(results.visibleLists[kDynamicRenderers]), (std::vector<int32_t>{0, 1}));
}

namespace
{
class ShadowCasterTest : public CullingJobsTest
{
protected:
    void SetUp() override
    {
        shadowData.layerCullDistances[1] = 10.0f;
        shadowData.planeNormal = Vector3f(0.0f, 0.0f, -1.0f);
        shadowData.distanceOffset = 2.0f;
        // The record holds a pointer, so tests can change shadowData later and the next call sees
        // it.
        record.shadowCullData = &shadowData;
        record.lightCullingMask = ~(1u << 5);
    }

    ShadowCullData shadowData;
    ShadowCasterCullRecord record;
};
} // namespace

TEST_F(ShadowCasterTest, CasterTestsCheckCastingLightmapsLayerAndDistance)
{
    FakeSceneRenderer noShadows, lightmapped;
    noShadows.SetCastShadows(0);
    lightmapped.SetLightmapIndexInt(2, 0);
    // Planar rows put the centre in the formula: 11 gives 1 and passes, 13 gives -1 and fails.
    // Spherical rows compare the centre with the plain layer distance, without the offset: 6² + 8²
    // = 100 = 10² passes, and 8.1 gives 101.61 and fails.
    struct Row
    {
        const char* name;
        bool spherical, excludeLightmapped;
        SceneNode node;
        AABB bounds;
        bool visible;
    } rows[] = {
        {"casting, no distance", false, false, SceneNode(&renderer, 0), Box(0, 0, 500), true},
        {"not casting", false, false, SceneNode(&noShadows, 0), Box(0, 0, 0), false},
        {"lightmapped kept", false, false, SceneNode(&lightmapped, 0), Box(0, 0, 0), true},
        {"lightmapped excluded", false, true, SceneNode(&lightmapped, 0), Box(0, 0, 0), false},
        {"layer outside the light's mask", false, false, SceneNode(&renderer, 5), Box(0, 0, 0), false},
        // Planar: -z + 10 + 2 >= 0.
        {"planar inside", false, false, SceneNode(&renderer, 1), Box(0, 0, 11), true},
        {"planar beyond", false, false, SceneNode(&renderer, 1), Box(0, 0, 13), false},
        {"spherical at the distance", true, false, SceneNode(&renderer, 1), Box(6, 8, 0), true},
        {"spherical beyond", true, false, SceneNode(&renderer, 1), Box(6, 8.1f, 0), false},
    };
    for (const Row& row : rows)
    {
        shadowData.layerCullSpherical = row.spherical;
        record.excludeLightmapped = row.excludeLightmapped;
        EXPECT_EQ(IsShadowCasterVisible(record, row.node, row.bounds), row.visible) << row.name;
    }
}

TEST_F(ShadowCasterTest, DirectionalPointAndSpotListsKeepTheirCasters)
{
    // Each caster's renderer carries its own world matrix and local bounds for the spot test.
    const AABB boxes[] = {Box(0, 0, 5), Box(0, 0, 30), Box(40, 0, 5), Box(0, 0, -20)};
    // Held by pointer so that a growing vector does not move the renderers the nodes refer to.
    std::vector<std::unique_ptr<FakeSceneRenderer>> renderers;
    TestList casters;
    for (int i = 0; i < 4; ++i)
    {
        renderers.push_back(std::make_unique<FakeSceneRenderer>(boxes[i], i == 1 ? 1 : 0));
        AABB worldBounds;
        renderers.back()->GetWorldAABB(worldBounds);
        casters.Add(renderers.back().get(), worldBounds, renderers.back()->layer);
    }
    // Refills the list with every index, because each cull shrinks it in place. The storage is
    // shared, so a list returned earlier is overwritten.
    auto all = [&casters] {
        for (size_t i = 0; i < casters.visible.size(); ++i)
            casters.visible[i] = int32_t(i);
        return IndexList{casters.visible.data(), int32_t(casters.visible.size()), int32_t(casters.visible.size())};
    };

    IndexList list = all();
    CullShadowCastersDirectional(list, casters.nodes.data(), casters.bounds.data(), record);
    // Caster 1 is on layer 1, and at z = 30 the planar test gives -30 + 10 + 2 = -18.
    EXPECT_EQ(Indices(list), (std::vector<int32_t>{0, 2, 3}));

    // The sphere reaches caster 0 at z = 5; casters 2 and 3 begin at distances of about 39.5 and
    // 19.5, beyond its radius of 10.
    record.lightSphere = Sphere(Vector3f(0.0f, 0.0f, 0.0f), 10.0f);
    list = all();
    CullShadowCastersPoint(list, casters.nodes.data(), casters.bounds.data(), record);
    EXPECT_EQ(Indices(list), (std::vector<int32_t>{0}));

    // A spot light at the origin looking down +z (its view flips z), 90 degrees, range 50.
    record.lightView.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    record.lightProjection.SetPerspective(90.0f, 1.0f, 0.1f, 50.0f);
    // Projection times view takes world positions to clip space, so the extracted planes are in
    // world space like the casters' bounds.
    Matrix4x4f lightViewProjection = record.lightProjection;
    lightViewProjection *= record.lightView;
    Plane spotPlanes[6];
    ExtractProjectionPlanes(lightViewProjection, spotPlanes);
    record.spotPlanes = spotPlanes;
    record.spotPlaneCount = 6;
    list = all();
    CullShadowCastersSpot(list, casters.nodes.data(), casters.bounds.data(), record);
    // Caster 1 lies inside the cone and its range, and is dropped by its layer distance. Caster 2
    // is at x = 40 where the cone is about 5 wide to each side, and caster 3 is behind the light.
    EXPECT_EQ(Indices(list), (std::vector<int32_t>{0}));

    // Room for four planes of four floats, matching the first four spot planes packed below.
    float packed[16];
    record.optimizedPlanes = packed;
    record.optimizedPlaneCount = PrepareOptimizedPlanes(spotPlanes, 4, packed);
    std::vector<int32_t> storage(casters.nodes.size());
    IndexList range{storage.data(), 0, int32_t(storage.size())};
    // Tests indices 1 to 3 against the packed planes. It is given no nodes, so caster 1 stays here
    // although the layer distance removed it above.
    CullShadowCasterRange(range, record, casters.bounds.data(), 1, 4);
    EXPECT_EQ(Indices(range), (std::vector<int32_t>{1}));
}
