/*
 * Checks how a particle renderer joins the scene, clamps and stores its fields, caches meshes and
 * turns particles into draws. The tests make systems with MakeSystem, reach their renderers
 * through RendererOf and mostly place particles directly with AddParticles, so no emission has to
 * run first. Drawing goes to the fixture's device, whose recorded draws and vertices are compared
 * with counts and positions worked out by hand. Scene membership changes when
 * Renderer::ProcessPendingUpdates runs, so the tests about it install a ParticleTestScene first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Shaders/Material.h"
#include "Runtime/Particles/Tests/ParticleRenderTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
// Adds a way to build emitter hierarchies, which the drawing and bounds tests need because a
// renderer also handles descendant systems that have no renderer of their own.
class RendererComponentTest : public ParticleRenderTest
{
protected:
    // The child system under parent, at localPosition, with or without a renderer of its own.
    ParticleSystem* MakeChild(ParticleSystem& parent, const Vector3f& localPosition, bool withRenderer)
    {
        ParticleSystem* child = MakeSystem();
        Transform& transform = *child->GetGameObject().GetTransform();
        transform.SetParent(parent.GetGameObject().GetTransform());
        // Set after the parent, so the final offset is exactly localPosition in the parent's
        // space: (0, 10, 0) under a parent at (100, 0, 0) puts the child at (100, 10, 0).
        transform.SetLocalPosition(localPosition);
        // A new system comes with a renderer, so the renderer-less case is made by taking it away
        // again.
        if (!withRenderer)
            DestroyObjectImmediately(&RendererOf(*child), false);
        return child;
    }
};
} // namespace

TEST_F(RendererComponentTest, ASystemGetsARendererWithAnEmptyMaterialThatJoinsTheScene)
{
    ParticleTestScene scene;
    ParticleSystem& system = *MakeSystem();
    ParticleSystemRenderer* renderer = ParticleSystemRenderer::FindOnGameObject(system);
    ASSERT_NE(nullptr, renderer);
    // The one slot exists although nothing is assigned to it; asserting the count first keeps
    // GetMaterial(0) in range.
    ASSERT_EQ(1, renderer->GetMaterialCount());
    EXPECT_EQ(nullptr, static_cast<Material*>(renderer->GetMaterial(0)));
    EXPECT_EQ(kRendererParticleSystem, renderer->GetRendererKind());
    // Joining is deferred: the renderer gets its node during this pass. The test scene hands out
    // handles from 0 up, so -1 means no node.
    Renderer::ProcessPendingUpdates();
    EXPECT_TRUE(renderer->GetVisible());
    EXPECT_NE(-1, renderer->GetSceneHandle());
}

TEST_F(RendererComponentTest, ARendererWithoutAParticleSystemNeverBecomesVisible)
{
    ParticleTestScene scene;
    GameObject* gameObject = CreateGameObjectWithTransform("Lonely");
    // Made by hand rather than by MakeSystem, so its ID has to be entered in the clean-up list
    // here.
    m_Objects.push_back(gameObject->GetInstanceID());
    std::string error;
    auto* renderer =
        static_cast<ParticleSystemRenderer*>(AddComponent(*gameObject, kParticleSystemRendererClassID, nullptr, &error));
    ASSERT_NE(nullptr, renderer) << error;
    // Requested explicitly so that the pass below has this renderer to look at; otherwise it might
    // stay invisible merely because it was not queued.
    renderer->SetPendingUpdate(true);
    Renderer::ProcessPendingUpdates();
    EXPECT_FALSE(renderer->GetVisible());
    EXPECT_EQ(-1, renderer->GetSceneHandle());
    // The request is used up even though the renderer was turned away, so it does not stay pending
    // for the next pass.
    EXPECT_FALSE(renderer->IsPendingUpdate());
    EXPECT_FALSE(renderer->Render(0, channels));
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(RendererComponentTest, ConsistencyClampsTheMaximumSizeAndTheNormalDirection)
{
    struct Case
    {
        float maxSize, normalDirection;
        float expectedMaxSize, expectedNormalDirection;
    };
    // The direction is held to 0..1 and the size to at least 0: -1 becomes 0 and 1.5 becomes 1,
    // while 0.25 and 0.3 pass unchanged. A NaN size has to come out as 0, which a plain test for x
    // < 0 would miss because comparisons with NaN are false.
    const Case cases[] = {{-1.0f, 1.5f, 0.0f, 1.0f},
                          {std::numeric_limits<float>::quiet_NaN(), -0.5f, 0.0f, 0.0f},
                          {0.25f, 0.3f, 0.25f, 0.3f},
                          {0.0f, 1.0f, 0.0f, 1.0f}};
    ParticleSystemRenderer& renderer = RendererOf(*MakeSystem());
    for (const Case& c : cases)
    {
        renderer.SetMaxParticleSize(c.maxSize);
        renderer.SetNormalDirection(c.normalDirection);
        renderer.CheckConsistency();
        EXPECT_EQ(c.expectedMaxSize, renderer.GetMaxParticleSize()) << c.maxSize;
        EXPECT_EQ(c.expectedNormalDirection, renderer.GetNormalDirection()) << c.normalDirection;
    }
}

TEST_F(RendererComponentTest, TheStoredFormFollowsTheRendererFieldsInItsOwnOrder)
{
    ParticleSystemRenderer& source = RendererOf(*MakeSystem());
    // Billboard is the default, so a target that reports Stretched after reading can only have got
    // it from the stored form.
    EXPECT_EQ(kParticleRenderBillboard, source.GetRenderMode());
    EXPECT_EQ(0.5f, source.GetMaxParticleSize());
    EXPECT_EQ(2.0f, source.GetLengthScale());
    EXPECT_EQ(1.0f, source.GetNormalDirection());
    source.SetRenderMode(kParticleRenderStretched);
    source.SetSortMode(kParticleSortOldestInFront);
    source.SetVelocityScale(0.75f);
    source.SetSortingFudge(3.0f);

    StoredValue<ParticleSystemRenderer> stored(source);
    std::vector<std::string> names = stored.FieldNames();
    ASSERT_GE(names.size(), 12u);
    // Names before the last twelve are not the subject here and are dropped. The size check above
    // keeps names.end() - 12 inside the vector.
    names.erase(names.begin(), names.end() - 12);
    const std::vector<std::string> expected = {
        "m_RenderMode:int", "m_MaxParticleSize:float", "m_CameraVelocityScale:float", "m_VelocityScale:float",
        "m_LengthScale:float", "m_SortingFudge:float", "m_NormalDirection:float", "m_SortMode:int",
        "m_Mesh:PPtr<Mesh>", "m_Mesh1:PPtr<Mesh>", "m_Mesh2:PPtr<Mesh>", "m_Mesh3:PPtr<Mesh>"};
    EXPECT_EQ(expected, names);

    ParticleSystemRenderer& target = RendererOf(*MakeSystem());
    stored.ReadChecked(target);
    EXPECT_EQ(kParticleRenderStretched, target.GetRenderMode());
    EXPECT_EQ(kParticleSortOldestInFront, target.GetSortMode());
    EXPECT_EQ(0.75f, target.GetVelocityScale());
    EXPECT_EQ(3.0f, target.GetSortingBias());
    EXPECT_TRUE(target.CanDynamicBatch());
    // The render mode alone changes the answer: the same renderer can batch as Stretched and no
    // longer can as Mesh.
    target.SetRenderMode(kParticleRenderMesh);
    EXPECT_FALSE(target.CanDynamicBatch());
}

TEST_F(RendererComponentTest, UsableMeshesArePackedToTheFrontAndADeletedOneIsForgotten)
{
    ParticleSystemRenderer& renderer = RendererOf(*MakeSystem());
    Mesh* triangles = MakeMesh(3, {{kPrimitiveTriangles, {0, 1, 2}}});
    Mesh* twoSubMeshes = MakeMesh(3, {{kPrimitiveTriangles, {0, 1, 2}}, {kPrimitiveTriangles, {2, 1, 0}}});
    // Four strip indices make the triangles 0, 1, 2 and 1, 2, 3. Every second triangle of a strip
    // runs the other way round, so the cached list has to hold it as 2, 1, 3 for both to face the
    // same side.
    Mesh* strip = MakeMesh(4, {{kPrimitiveTriangleStrip, {0, 1, 2, 3}}});
    // Slot 0 stays unset, so packing has a gap to close as well as a mesh to reject: the one with
    // two submeshes is left out, and the triangles and the strip land in cached slots 0 and 1.
    renderer.SetMesh(1, triangles);
    renderer.SetMesh(2, twoSubMeshes);
    renderer.SetMesh(3, strip);
    renderer.AwakeAfterLoad(kDefaultAwakeFromLoad);

    EXPECT_EQ(triangles, renderer.GetCachedMesh(0));
    EXPECT_EQ(strip, renderer.GetCachedMesh(1));
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(2));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}),
              std::vector<uint16_t>(renderer.GetCachedMeshIndices(0).begin(), renderer.GetCachedMeshIndices(0).end()));
    // The strip as a list of its two triangles, the second with its winding turned.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}),
              std::vector<uint16_t>(renderer.GetCachedMeshIndices(1).begin(), renderer.GetCachedMeshIndices(1).end()));

    // The cache has to drop its pointer as soon as the mesh dies, or slot 0 would dangle until the
    // next wake-up.
    DestroySingleObject(triangles);
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(0));
    EXPECT_EQ(strip, renderer.GetCachedMesh(1)) << "later slots keep their place until the next wake-up";
    renderer.AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(strip, renderer.GetCachedMesh(0));
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(1));
}

TEST_F(RendererComponentTest, RendererLessDescendantsAreDrawnInWorldSpaceAndOthersWithTheirSubtrees)
{
    // World-space particles and a parent far from the origin make a mix-up of spaces plain:
    // transforming the parent's particle again would put it at x = 200, and drawing a child
    // particle untransformed would leave it at x = 1.
    ParticleSystem& parent = *MakeSystem(0.0f, Vector3f(100.0f, 0.0f, 0.0f));
    parent.GetSettings().moveWithTransform = false;
    ParticleSystem& child = *MakeChild(parent, Vector3f(0.0f, 10.0f, 0.0f), false);
    ParticleSystem& ownRenderer = *MakeChild(parent, Vector3f(0.0f, 20.0f, 0.0f), true);
    ParticleSystem& grandchild = *MakeChild(ownRenderer, Vector3f(0.0f, 5.0f, 0.0f), false);
    AddParticles(parent, 1, Vector3f(100.0f, 0.0f, 0.0f), 1.0f, ColorRGBA32(255, 0, 0, 255));
    AddParticles(child, 2, Vector3f(1.0f, 0.0f, 0.0f), 1.0f, ColorRGBA32(0, 255, 0, 255));
    AddParticles(ownRenderer, 3, Vector3f(0.0f, 0.0f, 0.0f));
    AddParticles(grandchild, 4, Vector3f(0.0f, 0.0f, 0.0f));

    size_t count = 0;
    ParticleSystemRenderer::CountParticlesRecursive(count, parent, true);
    // One particle of the parent plus two of the child. The descent stops at ownRenderer, whose 3
    // particles and the grandchild's 4 make up the 7 counted from there.
    EXPECT_EQ(3u, count);
    count = 0;
    ParticleSystemRenderer::CountParticlesRecursive(count, ownRenderer, true);
    EXPECT_EQ(7u, count);

    ASSERT_TRUE(RendererOf(parent).Render(0, channels));
    ASSERT_EQ(1u, device.draws.size());
    const std::vector<ParticleQuadVertex> vertices = device.QuadVertices(0);
    // Four vertices for each of the three particles, the parent's first and then the child's two,
    // all in a single draw.
    ASSERT_EQ(12u, vertices.size());
    // The identity view: vertex positions are world positions around each particle's centre.
    const Vector3f centres[3] = {Vector3f(100.0f, 0.0f, 0.0f), Vector3f(101.0f, 10.0f, 0.0f), Vector3f(101.0f, 10.0f, 0.0f)};
    for (size_t p = 0; p < 3; ++p)
    {
        Vector3f centre(0.0f, 0.0f, 0.0f);
        for (size_t k = 0; k < 4; ++k)
            centre += vertices[4 * p + k].position * 0.25f;
        EXPECT_NEAR(centres[p].x, centre.x, 1e-4f) << p;
        EXPECT_NEAR(centres[p].y, centre.y, 1e-4f) << p;
        EXPECT_EQ(p == 0 ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 255, 0, 255), vertices[4 * p].color) << p;
    }
    // The child keeps its own particles in its local space.
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), child.GetParticles().position[0]);
}

TEST_F(RendererComponentTest, BoundsOfTheDrawnSystemsLandInTheRenderersLocalBox)
{
    ParticleSystem& parent = *MakeSystem(0.0f, Vector3f(10.0f, 0.0f, 0.0f));
    parent.GetSettings().moveWithTransform = false;
    ParticleSystem& child = *MakeChild(parent, Vector3f(0.0f, 1.0f, 0.0f), false);
    // Set by hand instead of simulated, so the merged box can be worked out: x runs from 9 - 10 =
    // -1 to 12 - 10 = 2 through the parent, and y reaches 4 through the child.
    parent.GetState().minMaxAABB = MinMaxAABB(Vector3f(9.0f, -1.0f, -1.0f), Vector3f(12.0f, 1.0f, 1.0f));
    child.GetState().minMaxAABB = MinMaxAABB(Vector3f(-1.0f, -1.0f, -1.0f), Vector3f(1.0f, 4.0f, 1.0f));
    parent.FinishUpdate();
    const AABB& bounds = RendererOf(parent).GetStoredLocalAABB();
    // The world-space parent moves into the renderer's space; the local child counts as it is.
    EXPECT_EQ(Vector3f(-1.0f, -1.0f, -1.0f), bounds.GetMin());
    EXPECT_EQ(Vector3f(2.0f, 4.0f, 1.0f), bounds.GetMax());
    EXPECT_TRUE(RendererOf(parent).IsPendingUpdate());
}

TEST_F(RendererComponentTest, BatchedRenderersShareAChunkUpToTheParticleLimit)
{
    struct Case
    {
        std::vector<size_t> counts;
        std::vector<uint32_t> drawnVertices;
    };
    // One draw takes at most 5333 particles, four vertices each. 3000 + 3000 is too many, so each
    // system gets its own draw of 12000 vertices; 5000 + 333 just fits and gives 21332. A system
    // of 6000 is split into 5333 and 667 particles (21332 and 2668 vertices), and the 10 that
    // follow start a new draw instead of joining the rest.
    const Case cases[] = {{{3000, 3000}, {12000, 12000}}, {{5000, 333}, {21332}}, {{6000, 10}, {21332, 2668, 40}}};
    for (const Case& c : cases)
    {
        // The device keeps recording across cases, so leftovers of the previous one would spoil
        // the draw count.
        device.draws.clear();
        device.batchStats.clear();
        std::vector<BatchInstance> instances;
        for (size_t count : c.counts)
        {
            ParticleSystem& system = *MakeSystem();
            AddParticles(system, count, Vector3f(0.0f, 0.0f, 0.0f));
            Matrix4x4f world;
            world.SetIdentity();
            instances.push_back(BatchInstance{world, &RendererOf(system), 0, 0});
        }
        // The batch only points into instances, so it is built after the last push_back, which
        // could have moved the storage.
        const MeshBatch batch = {instances.data(), uint32_t(instances.size()), 1};
        static_cast<ParticleSystemRenderer*>(instances[0].renderer)->RenderDynamicBatch(batch, channels);
        // Asserted rather than expected, because the loop below indexes drawnVertices by draw
        // number.
        ASSERT_EQ(c.drawnVertices.size(), device.draws.size()) << c.counts[0];
        for (size_t d = 0; d < device.draws.size(); ++d)
            EXPECT_EQ(c.drawnVertices[d], uint32_t(device.QuadVertices(d).size())) << c.counts[0] << " draw " << d;
        // Just the case that fills one draw exactly is checked here: two triangles and four
        // vertices for each of 5333 particles, with the last number matching the two systems
        // merged.
        if (c.drawnVertices.size() == 1)
        {
            EXPECT_EQ((std::vector<std::vector<int>>{{2 * 5333, 4 * 5333, 2}}), device.batchStats);
        }
    }
}

TEST_F(RendererComponentTest, AStretchedRendererKeepsTheSystemSteppedAndItsBoundsCoverTheTails)
{
    ParticleSystem& system = *MakeSystem();
    // Both flags are set by hand so that the closed form is allowed at first; the refusal further
    // down then has to come from the renderer's settings.
    system.GetState().supportsProcedural = true;
    system.GetState().invalidateProcedural = false;
    EXPECT_TRUE(system.IsProceduralPossible());
    ParticleSystemRenderer& renderer = RendererOf(system);
    renderer.SetRenderMode(kParticleRenderStretched);
    // Without a velocity part the tail is the length scale 2 times the particle size 1, whatever
    // the speed.
    renderer.SetVelocityScale(0.0f);
    renderer.SetLengthScale(2.0f);
    EXPECT_FALSE(system.IsProceduralPossible());

    AddParticles(system, 1, Vector3f(0.0f, 0.0f, 0.0f));
    // Moving up puts the tail below, so only the lower side grows by 2: y runs from -2 - 2.13 =
    // -4.13 up to 2.13.
    system.GetParticles().velocity[0] = Vector3f(0.0f, 1.0f, 0.0f);
    // Size over lifetime up to 3 widens the margin from 0.71 of the start size to three times that.
    system.sizeModule->SetEnabled(true);
    system.sizeModule->curve.scalar = 3.0f;
    system.PrepareForUpdate(false, 0.02f);
    system.UpdateBounds();
    const MinMaxAABB& box = system.GetState().minMaxAABB;
    EXPECT_NEAR(-2.0f - 3.0f * 0.71f, box.m_Min.y, 1e-4f) << "the tail two sizes behind";
    EXPECT_NEAR(3.0f * 0.71f, box.m_Max.y, 1e-4f);
    system.GetParticles().array_resize(0);
}
