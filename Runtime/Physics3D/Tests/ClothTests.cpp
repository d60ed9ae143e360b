/*
 * Tests the cloth component in two groups: its settings and life cycle, then its mesh handling and
 * the exchange of vertices with the skinned renderer. The fixture supplies a hand-driven clock,
 * play mode, flat test meshes and a cloth whose first particles can be fixed. Many tests compare
 * the component's state with that of the kit cloth behind it. Where vertices matter, a test hands
 * over a skinned buffer, lets the simulation run and reads the same buffer back. The last test
 * runs the whole path through the physics manager's hooks.
 */
#include <cmath>
#include <functional>
#include <vector>

#include "Platform/PhysicsKit/Cloth.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

namespace
{
// Runs on from test to test; each test's time is reset to its present value in SetUp.
double s_ClothClock = 0.0;

double ClothClock()
{
    return s_ClothClock;
}

// One bit per shader channel, the form in which ResizeVertices and SetChannelsDirty take them.
constexpr uint32_t kPositionAndNormal = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);

// Owns the meshes its tests make and keeps time still after the first frame, so that every
// LateUpdate in a test works with the same frame of 0.02 s.
class ClothTest : public Physics3DSceneTest
{
protected:
    void SetUp() override
    {
        TimeManager::SetRealtimeClock(&ClothClock);
        GetTimeManager()->ResetTime(true);
        // Gives the first frame a length; straight after the reset no time has passed.
        NextFrame(0.02);
        SetIsPlayMode(true);
    }

    void TearDown() override
    {
        SetIsPlayMode(false);
        TimeManager::SetRealtimeClock(nullptr);
        Physics3DSceneTest::TearDown();
        // The meshes belong to the fixture, not to the scene, and are destroyed after the base
        // teardown so that they outlast the cloths that use them.
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        // The cloth hook releases the cloth scene once no cloth is left in it.
        GetPhysicsManager()->UpdateCloth(0.02f);
    }

    // SetUp alone calls it. The loops over frames in the tests call LateUpdate without it and so
    // repeat the same frame length.
    static void NextFrame(double seconds)
    {
        s_ClothClock += seconds;
        GetTimeManager()->Update();
    }

    // Builds a mesh with one submesh of triangles and, if asked, normals that all point up. The
    // fixture destroys it in TearDown.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices, bool normals = true)
    {
        auto* mesh = ProduceObject<Mesh>(Mesh::kClassID);
        // Has to come before the writes below, since it provides the storage for the chosen
        // channels.
        mesh->ResizeVertices(uint32_t(positions.size()), normals ? kPositionAndNormal : 1u << kShaderChannelVertex);
        for (size_t i = 0; i < positions.size(); ++i)
        {
            mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(i) = positions[i];
            if (normals)
                mesh->GetStridedChannel<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3).At(i) = Vector3f(0.0f, 1.0f, 0.0f);
        }
        mesh->SetChannelsDirty(normals ? kPositionAndNormal : 1u << kShaderChannelVertex, false);
        mesh->SetSubMeshCount(1, false);
        mesh->SetIndices16(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles);
        mesh->RecalculateBounds();
        m_Meshes.push_back(mesh);
        return mesh;
    }

    // cells x cells squares of 0.25 in the xz-plane from the origin; vertex (i, j) is j * (cells + 1) + i.
    Mesh* MakeGrid(int cells)
    {
        // MakeGrid(2) gives 9 vertices and 8 triangles. The first cells + 1 vertices are the row
        // at z = 0, the row that tests fix to hang the cloth by one edge.
        std::vector<Vector3f> positions;
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i)
                positions.push_back(Vector3f(0.25f * float(i), 0.0f, 0.25f * float(j)));
        std::vector<uint16_t> indices;
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i)
            {
                // The corners of one square: a and b on its near row, c and d on the next. With
                // cells = 2, i = 1 and j = 0 they are 1, 2, 4 and 5, giving triangles (1, 4, 2)
                // and (2, 4, 5), both wound to face up like the normals.
                const uint16_t a = uint16_t(j * (cells + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + cells + 1), d = uint16_t(c + 1);
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        return MakeMesh(positions, indices);
    }

    // A cloth over mesh; fixedCount particles (the first ones) get maxDistance 0.
    Cloth* MakeCloth(Mesh* mesh, uint32_t fixedCount, GameObject** owner = nullptr, bool active = true)
    {
        GameObject* gameObject = MakeObject("Cloth", Vector3f(0.0f, 2.0f, 0.0f));
        // Done before the component is added, so that the cloth starts its life on an inactive
        // object.
        if (!active)
            gameObject->SetActive(false);
        auto* cloth = Add<Cloth>(*gameObject, kClothClassID);
        // Only the fixed particles get an entry here; the cloth fills the list up to its vertex
        // count with unconstrained ones.
        for (uint32_t i = 0; i < fixedCount; ++i)
            cloth->GetCoefficients().push_back(ClothConstrainCoefficients{0.0f, Cloth::kUnconstrained});
        // Setting the mesh comes last because an active cloth is built from it at once, and the
        // fixed particles must be known by then.
        Renderer(*cloth).SetMesh(PPtr<Mesh>(mesh));
        if (owner != nullptr)
            *owner = gameObject;
        return cloth;
    }

    // The renderer comes with the cloth, which requires it. The result is dereferenced without a
    // test, so this must not be called once the renderer has been removed.
    static SkinnedMeshRenderer& Renderer(Cloth& cloth)
    {
        return *static_cast<SkinnedMeshRenderer*>(cloth.GetGameObject().QueryComponentExactType(kSkinnedMeshRendererClassID));
    }

    // The mesh's vertices as positions and normals, 24 bytes a vertex.
    static std::vector<Vector3f> SkinnedBuffer(const Mesh& mesh)
    {
        // Position and normal alternate: vertex i has its position at index 2 * i and its normal
        // at 2 * i + 1. Tests that read the buffer rely on these indices.
        std::vector<Vector3f> buffer;
        for (uint32_t i = 0; i < mesh.GetVertexCount(); ++i)
        {
            buffer.push_back(mesh.GetStridedChannelConst<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(i));
            buffer.push_back(Vector3f(0.0f, 1.0f, 0.0f));
        }
        return buffer;
    }

    // Passes pointers into buffer, and the simulated vertices are later written back through them.
    // The vector must therefore neither be resized nor destroyed before the read-back.
    static void Hand(Cloth& cloth, std::vector<Vector3f>& buffer, bool normals = true)
    {
        auto* bytes = reinterpret_cast<uint8_t*>(buffer.data());
        // Normals start one Vector3f, 12 bytes, after the positions, and both advance by 24 bytes
        // a vertex. A null pointer tells the cloth that there are none.
        cloth.SetSkinnedVertices(bytes, normals ? bytes + sizeof(Vector3f) : nullptr, int(2 * sizeof(Vector3f)));
    }

    std::vector<Mesh*> m_Meshes;
};
} // namespace

// The component.

TEST_F(ClothTest, SettersReportAndReplaceOutOfRangeValues)
{
    Cloth* cloth = MakeCloth(MakeGrid(2), 3);
    PhysicsKit::Cloth* kit = cloth->GetKitCloth();
    ASSERT_NE(nullptr, kit);
    using PhysicsKit::kClothPhaseBending;
    using PhysicsKit::kClothPhaseHorizontal;
    using PhysicsKit::kClothPhaseVertical;
    // One setter call and what must follow from it: the value the component keeps, the value that
    // reaches the kit and the message logged. A null message means that the value is in range and
    // nothing may be logged.
    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::function<float()> stored;
        std::function<float()> inKit;
        float expected;
        const char* message;
    };
    // For a stiffness of 0 the kit need not hold exactly 0, so these cases count anything under
    // 0.001 as 0 and anything else as 1, which fails the comparison.
    const Case cases[] = {
        {"stretching 0", [&] { cloth->SetStretchingStiffness(0.0f); }, [&] { return cloth->GetStretchingStiffness(); },
         [&] { return kit->getStretchStiffness(kClothPhaseHorizontal) < 1e-3f ? 0.0f : 1.0f; }, 0.0f, "value must be greater than 0"},
        {"stretching 1.5", [&] { cloth->SetStretchingStiffness(1.5f); }, [&] { return cloth->GetStretchingStiffness(); },
         [&] { return kit->getStretchStiffness(kClothPhaseVertical); }, 1.0f, "value must be smaller than or equal to 1"},
        {"bending -0.5", [&] { cloth->SetBendingStiffness(-0.5f); }, [&] { return cloth->GetBendingStiffness(); },
         [&] { return kit->getStretchStiffness(kClothPhaseBending) < 1e-3f ? 0.0f : 1.0f; }, 0.0f,
         "value must be greater than or equal to 0"},
        {"bending 2", [&] { cloth->SetBendingStiffness(2.0f); }, [&] { return cloth->GetBendingStiffness(); },
         [&] { return kit->getStretchStiffness(kClothPhaseBending); }, 1.0f, "value must be smaller than or equal to 1"},
        {"damping 1.5", [&] { cloth->SetDamping(1.5f); }, [&] { return cloth->GetDamping(); },
         [&] { return kit->getDampingCoefficient(); }, 1.0f, "value must be smaller than or equal to 1"},
        {"friction -1", [&] { cloth->SetFriction(-1.0f); }, [&] { return cloth->GetFriction(); },
         [&] { return kit->getFrictionCoefficient(); }, 0.0f, "value must be greater than or equal to 0"},
        {"collision mass -2", [&] { cloth->SetCollisionMassScale(-2.0f); }, [&] { return cloth->GetCollisionMassScale(); },
         [&] { return kit->getCollisionMassScale(); }, 0.0f, "value must be greater than or equal to 0"},
        {"solver 0", [&] { cloth->SetSolverFrequency(0); }, [&] { return float(cloth->GetSolverFrequency()); },
         [&] { return kit->getSolverFrequency(); }, 1.0f, "value must be greater than or equal to 1"},
        {"sleep -1", [&] { cloth->SetSleepThreshold(-1.0f); }, [&] { return cloth->GetSleepThreshold(); },
         [&] { return kit->getSleepLinearVelocity(); }, 0.0f, "value must be greater than or equal to 0"},
        {"damping 0.25", [&] { cloth->SetDamping(0.25f); }, [&] { return cloth->GetDamping(); },
         [&] { return kit->getDampingCoefficient(); }, 0.25f, nullptr},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case, so that the count below covers this setter alone.
        LogRecorder log;
        c.set();
        EXPECT_EQ(c.message != nullptr ? 1u : 0u, log.entries.size()) << c.name;
        // The logged text ends in a line break that the table leaves out.
        if (c.message != nullptr && !log.entries.empty())
            EXPECT_EQ(std::string(c.message) + "\n", log.entries[0].message) << c.name;
        // The component must hold the replacement exactly, while the kit may differ by rounding.
        EXPECT_EQ(c.expected, c.stored()) << c.name;
        EXPECT_NEAR(c.expected, c.inKit(), 1e-6f) << c.name;
    }
}

TEST_F(ClothTest, TethersPullOnlyWithAFixedParticle)
{
    Cloth* free = MakeCloth(MakeGrid(2), 0);
    ASSERT_NE(nullptr, free->GetKitCloth());
    // The setting itself stays on; only the scale given to the kit is 0, because there is no fixed
    // particle to be tethered to.
    EXPECT_TRUE(free->GetUseTethers());
    EXPECT_EQ(0.0f, free->GetKitCloth()->getTetherScale());

    Cloth* hung = MakeCloth(MakeGrid(2), 3);
    EXPECT_EQ(1.0f, hung->GetKitCloth()->getTetherScale());
    // With fixed particles present the setting decides, and it takes effect on the existing kit
    // cloth without a rebuild.
    hung->SetUseTethers(false);
    EXPECT_EQ(0.0f, hung->GetKitCloth()->getTetherScale());
}

TEST_F(ClothTest, RandomDrawsGiveTheAcceleration)
{
    ClothRandomGenerator fresh;
    // Pins the sequence of a new generator, so that a change to its seed or its steps shows up
    // here.
    EXPECT_EQ(3690984874u, fresh.Next());
    EXPECT_EQ(2346916618u, fresh.Next());
    EXPECT_EQ(2899782266u, fresh.Next());

    Cloth* cloth = MakeCloth(MakeGrid(2), 0);
    cloth->SetExternalAcceleration(Vector3f(1.0f, 0.0f, 0.0f));
    cloth->SetRandomAcceleration(Vector3f(2.0f, 4.0f, 8.0f));
    // A copy taken before LateUpdate: it draws the same numbers the cloth is about to draw without
    // advancing the shared generator.
    ClothRandomGenerator next = GetClothRandomGenerator();
    float expected[3];
    const float external[3] = {1.0f, 0.0f, 0.0f}, random[3] = {2.0f, 4.0f, 8.0f};
    // One draw per axis in the order x, y, z; another order would pair the numbers with the wrong
    // axes.
    for (int axis = 0; axis < 3; ++axis)
    {
        // The low 23 bits scaled to the range from 0 up to, but not including, 1.
        const float r = float(next.Next() & 0x7FFFFFu) * 1.1920930e-07f;
        // The random part runs from +random down to -random as r grows. With random = 4 and r =
        // 0.25 it is 3 - 1 = 2.
        expected[axis] = external[axis] + random[axis] * (1.0f - r) - random[axis] * r;
    }
    cloth->LateUpdate();
    const PhysicsKit::Vec3& acceleration = cloth->GetKitCloth()->getExternalAcceleration();
    EXPECT_FLOAT_EQ(expected[0], acceleration.x);
    EXPECT_FLOAT_EQ(expected[1], acceleration.y);
    EXPECT_FLOAT_EQ(expected[2], acceleration.z);
}

TEST_F(ClothTest, OnlyAClothWithFixedParticlesFeelsItsRootMove)
{
    // The root moves 0.1 in a frame of 0.02: v = -5 on x, v * |v| * 1 = -25.
    for (const auto& [fixedCount, expectedX] : {std::pair{0u, 0.0f}, std::pair{3u, -25.0f}})
    {
        GameObject* owner = nullptr;
        Cloth* cloth = MakeCloth(MakeGrid(2), fixedCount, &owner);
        cloth->SetExternalAcceleration(Vector3f(0.0f, -1.0f, 0.0f));
        cloth->SetWorldVelocityScale(1.0f);
        // The first call records where the root is. Without it the second would have no earlier
        // position to measure the move from.
        cloth->LateUpdate();
        owner->GetTransform()->SetPosition(owner->GetTransform()->GetPosition() + Vector3f(0.1f, 0.0f, 0.0f));
        cloth->LateUpdate();
        const PhysicsKit::Vec3& acceleration = cloth->GetKitCloth()->getExternalAcceleration();
        EXPECT_NEAR(expectedX, acceleration.x, 1e-2f) << fixedCount;
        // The external acceleration on y arrives unchanged in both cases, so the root's move adds
        // to it and does not replace it.
        EXPECT_EQ(-1.0f, acceleration.y) << fixedCount;
    }
}

TEST_F(ClothTest, TheFadeInReachesExactlyOne)
{
    Cloth* cloth = MakeCloth(MakeGrid(2), 3);
    // Disabling and enabling starts the fade again, so the weight is known to be 0 before the
    // frames are counted.
    cloth->SetEnabled(false);
    cloth->SetEnabled(true);
    EXPECT_EQ(0.0f, cloth->GetBlendWeight());
    // Frames of 0.02 s: under 1 after four, exactly 1 once they total 0.1 s (by float sums, the
    // fifth or the sixth).
    for (int frame = 0; frame < 4; ++frame)
        cloth->LateUpdate();
    EXPECT_LT(cloth->GetBlendWeight(), 1.0f);
    for (int frame = 0; frame < 2; ++frame)
        cloth->LateUpdate();
    // Compared exactly, because motion constraints are dropped once the fade is complete, and a
    // weight stuck just below 1 would keep them.
    EXPECT_EQ(1.0f, cloth->GetBlendWeight());
}

TEST_F(ClothTest, EnablingWakesOnlyWhatDisablingPutToSleep)
{
    Cloth* cloth = MakeCloth(MakeGrid(2), 3);
    PhysicsKit::Cloth* kit = cloth->GetKitCloth();
    // The kit cloth has to be awake at first, or finding it asleep later would prove nothing.
    ASSERT_FALSE(kit->isSleeping());
    cloth->SetEnabled(false);
    EXPECT_TRUE(kit->isSleeping());
    // Disabling also takes the cloth out of its renderer, and enabling puts it back.
    EXPECT_EQ(nullptr, Renderer(*cloth).GetCloth());
    cloth->SetEnabled(true);
    EXPECT_FALSE(kit->isSleeping());
    EXPECT_EQ(cloth, Renderer(*cloth).GetCloth());

    // Asleep already: disabling takes no credit for it, so enabling leaves it asleep.
    kit->putToSleep();
    cloth->SetEnabled(false);
    cloth->SetEnabled(true);
    EXPECT_TRUE(kit->isSleeping());
    // The count is back at 0 after the pair of calls, even though the kit cloth was left asleep.
    EXPECT_EQ(0, cloth->GetSuspendCount());
}

TEST_F(ClothTest, DeactivationReleasesTheKitClothAndItsFabric)
{
    GameObject* owner = nullptr;
    Cloth* cloth = MakeCloth(MakeGrid(2), 3, &owner);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    PhysicsKit::ClothScene* scene = GetPhysicsManager()->GetClothScene();
    // The number of live kit allocations stands in for what cannot be asked directly: whether the
    // fabric was released together with the cloth.
    const int64_t built = GetKitAllocator().GetLiveBlockCount();
    owner->SetActive(false);
    EXPECT_EQ(nullptr, cloth->GetKitCloth());
    EXPECT_EQ(0u, scene->getNbCloths());
    EXPECT_EQ(0u, cloth->GetParticleCount());
    const int64_t released = GetKitAllocator().GetLiveBlockCount();
    // Deactivating must free something; how much depends on the kit, so only the direction is
    // checked.
    EXPECT_LT(released, built);
    owner->SetActive(true);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    EXPECT_EQ(1u, scene->getNbCloths());
    EXPECT_GT(GetKitAllocator().GetLiveBlockCount(), released);
    owner->SetActive(false);
    // The first release is the baseline because the cloth scene exists by then. A second build and
    // release must return to exactly that count, or each cycle would leave blocks behind.
    EXPECT_EQ(released, GetKitAllocator().GetLiveBlockCount());
}

TEST_F(ClothTest, AClothDisabledAtLoadIsBuiltAndAsleep)
{
    GameObject* owner = nullptr;
    Cloth* cloth = MakeCloth(MakeGrid(2), 3, &owner, false);
    // Disabled while its object is inactive, so at activation the component is already off, as it
    // would be after loading.
    cloth->SetEnabled(false);
    ASSERT_EQ(nullptr, cloth->GetKitCloth());
    owner->SetActive(true);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    EXPECT_TRUE(cloth->GetKitCloth()->isSleeping());
    // One suspension is on record, which lets a later enable wake the kit cloth.
    EXPECT_EQ(1, cloth->GetSuspendCount());
    // The renderer keeps its reference here, unlike after disabling a cloth that is already
    // running.
    EXPECT_EQ(cloth, Renderer(*cloth).GetCloth());
}

TEST_F(ClothTest, AnInactiveClothDestroyedLeavesNoReferenceInItsRenderer)
{
    GameObject* owner = nullptr;
    Cloth* cloth = MakeCloth(MakeGrid(1), 1, &owner, false);
    // Turning the component off and on while its object is inactive leaves the renderer pointing
    // at the cloth, the state this test needs.
    cloth->SetEnabled(false);
    cloth->SetEnabled(true);
    // Fetched now, since the lookup goes through the cloth, which is about to be destroyed.
    SkinnedMeshRenderer& renderer = Renderer(*cloth);
    ASSERT_EQ(cloth, renderer.GetCloth());
    DestroyObjectImmediately(cloth, false);
    // A pointer left here would refer to a destroyed object.
    EXPECT_EQ(nullptr, renderer.GetCloth());
}

TEST_F(ClothTest, VirtualParticlesAreCountedOnePerTriangle)
{
    Cloth* cloth = MakeCloth(MakeGrid(2), 3);
    // Two squares by two, each of two triangles, make 8.
    EXPECT_EQ(8u, cloth->GetKitCloth()->getNbVirtualParticles());
    cloth->SetUseVirtualParticles(false);
    EXPECT_EQ(0u, cloth->GetKitCloth()->getNbVirtualParticles());
}

// The mesh and the vertex exchange.

TEST_F(ClothTest, AClothWithoutARendererIsReported)
{
    Cloth* cloth = MakeCloth(MakeGrid(1), 0);
    // The cloth requires its renderer; only a forced removal takes it away.
    DestroyObjectImmediately(&Renderer(*cloth), true);
    // Created after the removal, so that it records only what CreateCloth reports.
    LogRecorder log;
    cloth->CreateCloth();
    EXPECT_EQ(1, log.Count("Cannot initialize Cloth: Missing SkinnedMeshRenderer component"));
    EXPECT_EQ(nullptr, cloth->GetKitCloth());
}

TEST_F(ClothTest, AllFixedParticlesAreReportedAsInformation)
{
    // Set up before the cloth is made, because the message comes while MakeCloth sets the mesh.
    LogRecorder log;
    // A grid of one cell has four vertices, so four fixed particles leave none free to move.
    Cloth* cloth = MakeCloth(MakeGrid(1), 4);
    EXPECT_EQ(nullptr, cloth->GetKitCloth());
    ASSERT_EQ(1, log.Count("All cloth particles are fixed so the Cloth component is not initialized"));
    // Looks for the entry by its text, as other messages may have been logged too, and checks that
    // it is plain information and not a warning or an error.
    for (const LogRecorder::Entry& entry : log.entries)
        if (entry.message.find("All cloth particles") != std::string::npos)
            EXPECT_EQ(kLogModeLog, entry.mode);
}

TEST_F(ClothTest, ADegenerateTriangleGivesWayToTheLastOne)
{
    std::vector<Vector3f> positions;
    // Two rows of four points: vertices 0 to 3 at z = 0 and 4 to 7 at z = 1.
    for (int i = 0; i < 8; ++i)
        positions.push_back(Vector3f(float(i % 4), 0.0f, float(i / 4)));
    // The second triangle, (3, 3, 7), names a vertex twice and so has no area.
    Cloth* cloth = MakeCloth(MakeMesh(positions, {0, 1, 4, 3, 3, 7, 1, 5, 4, 2, 6, 5}), 1);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    const dynamic_array<uint16_t>& triangles = cloth->GetTriangles();
    // The last triangle, (2, 6, 5), has moved into the gap and the list is one shorter. The order
    // of triangles is therefore not kept when one is dropped.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 4, 2, 6, 5, 1, 5, 4}), std::vector<uint16_t>(triangles.begin(), triangles.end()));
}

TEST_F(ClothTest, WeldedVerticesShareTheirPositionAndNormal)
{
    // A unit square whose two triangles give their shared corners twice; corner 0 is fixed.
    Mesh* square = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 2, 1, 3, 5, 4});
    Cloth* cloth = MakeCloth(square, 1);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    // Six mesh vertices at four distinct positions: the simulation works on four particles, while
    // rendering still has six vertices.
    EXPECT_EQ(4u, cloth->GetParticleCount());
    EXPECT_EQ(6u, cloth->GetRenderVertexCount());
    std::vector<Vector3f> buffer = SkinnedBuffer(*square);
    // Faded in: the read-back is the simulation's alone.
    for (int frame = 0; frame < 6; ++frame)
        cloth->LateUpdate();
    // Handed over once the fade is complete; otherwise the read-back would mix in the skinned
    // positions.
    Hand(*cloth, buffer);
    // Ten steps of 0.02 s make 0.2 s of falling, ample for the drop of 0.01 checked below.
    for (int step = 0; step < 10; ++step)
        GetPhysicsManager()->GetClothScene()->simulate(0.02f);
    // Writes the results into buffer, one position and normal for each mesh vertex.
    cloth->ApplySimulatedVertices();
    // Vertices 0 and 3, 2 and 4 are one particle each.
    for (const auto& [a, b] : {std::pair{0, 3}, std::pair{2, 4}})
    {
        // A tolerance of 0: both vertices are copies of the same particle and must agree to the
        // last bit, or the seam would open.
        ExpectNear(buffer[2 * a], buffer[2 * b], 0.0f);
        ExpectNear(buffer[2 * a + 1], buffer[2 * b + 1], 0.0f);
    }
    EXPECT_LT(buffer[2 * 2].y, -0.01f) << "the free corner falls";
}

TEST_F(ClothTest, SpherePairsAndCapsuleCollidersMakeTheSphereArray)
{
    Transform* root = MakeObject("Anchor", Vector3f(0.0f, 0.0f, 0.0f))->GetTransform();
    auto* a = Add<SphereCollider>(*MakeObject("A", Vector3f(1.0f, 0.0f, 0.0f), root), kSphereColliderClassID);
    auto* b = Add<SphereCollider>(*MakeObject("B", Vector3f(2.0f, 0.0f, 0.0f), root), kSphereColliderClassID);
    auto* capsule = Add<CapsuleCollider>(*MakeObject("C", Vector3f(0.0f, 5.0f, 0.0f), root), kCapsuleColliderClassID);
    // Direction 0 lays the capsule along x. Its cap centres are half the height less the radius,
    // 1.5 - 0.5 = 1, from its middle.
    capsule->SetDirection(0);
    capsule->SetHeight(3.0f);
    capsule->SetRadius(0.5f);
    // The sphere pairs given to the cloth, the number of spheres expected in the kit and the
    // expected index pairs, two indices for each capsule.
    struct Case
    {
        std::vector<Cloth::SpherePair> pairs;
        uint32_t spheres;
        std::vector<uint32_t> capsules;
    };
    // The capsule collider adds two spheres and one index pair after the others. A pair of the
    // same sphere adds that sphere but no capsule. Spheres used by several pairs are stored once,
    // so the third case still has four spheres but three capsules.
    const Case cases[] = {
        {{{a, b}}, 4, {0, 1, 2, 3}},
        {{{a, a}}, 3, {1, 2}},
        {{{a, b}, {b, a}}, 4, {0, 1, 1, 0, 2, 3}},
    };
    for (const Case& c : cases)
    {
        GameObject* owner = MakeObject("Cloth", Vector3f(0.0f, 2.0f, 0.0f));
        auto* cloth = Add<Cloth>(*owner, kClothClassID);
        cloth->GetCoefficients().push_back(ClothConstrainCoefficients{0.0f, Cloth::kUnconstrained});
        // Colliders are set before the mesh, so that they are in place when the kit cloth is
        // built.
        cloth->GetSphereColliders() = c.pairs;
        cloth->GetCapsuleColliders().push_back(PPtr<CapsuleCollider>(capsule));
        Renderer(*cloth).SetMesh(PPtr<Mesh>(MakeGrid(1)));
        PhysicsKit::Cloth* kit = cloth->GetKitCloth();
        ASSERT_NE(nullptr, kit);
        ASSERT_EQ(c.spheres, kit->getNbCollisionSpheres());
        ASSERT_EQ(c.capsules.size() / 2, kit->getNbCollisionCapsules());
        EXPECT_EQ(c.capsules, std::vector<uint32_t>(kit->getCollisionCapsules(), kit->getCollisionCapsules() + c.capsules.size()));
        // In the cloth's frame (its root at y = 2): the first sphere is A; the capsule's caps
        // last, a unit from its centre along x.
        const PhysicsKit::ClothSphere* spheres = kit->getCollisionSpheres();
        // A stands at (1, 0, 0) and the cloth's root at (0, 2, 0), hence y = -2 in the cloth's
        // frame.
        EXPECT_NEAR(1.0f, spheres[0].pos.x, 1e-5f);
        EXPECT_NEAR(-2.0f, spheres[0].pos.y, 1e-5f);
        EXPECT_NEAR(0.5f, spheres[0].radius, 1e-5f);
        EXPECT_NEAR(1.0f, spheres[c.spheres - 2].pos.x, 1e-5f);
        EXPECT_NEAR(-1.0f, spheres[c.spheres - 1].pos.x, 1e-5f);
        // The capsule's centre at y = 5 less the root's 2.
        EXPECT_NEAR(3.0f, spheres[c.spheres - 1].pos.y, 1e-5f);
        EXPECT_NEAR(0.5f, spheres[c.spheres - 1].radius, 1e-5f);
        // Each case makes its own cloth, so the old one goes before the next is built.
        DestroyObjectImmediately(owner, false);
    }
}

TEST_F(ClothTest, MotionConstraintsAreSetOnlyWhileLimitedOrFading)
{
    Mesh* grid = MakeGrid(2);
    Cloth* cloth = MakeCloth(grid, 0);
    std::vector<Vector3f> buffer = SkinnedBuffer(*grid);
    Hand(*cloth, buffer);
    // Confirms that the fade is still running. With no particle limited, it is the one reason for
    // constraints at this point.
    ASSERT_LT(cloth->GetBlendWeight(), 1.0f);
    EXPECT_TRUE(cloth->GetKitCloth()->hasMotionConstraints());
    // Ten frames of 0.02 s are twice the 0.1 s the fade takes.
    for (int frame = 0; frame < 10; ++frame)
        cloth->LateUpdate();
    ASSERT_EQ(1.0f, cloth->GetBlendWeight());
    // The decision is made when vertices are handed over, so the finished fade shows only after
    // another hand-over.
    Hand(*cloth, buffer);
    EXPECT_FALSE(cloth->GetKitCloth()->hasMotionConstraints());

    // One limited particle brings them back.
    cloth->GetCoefficients()[4].maxDistance = 0.5f;
    // Entry 4 is the middle vertex of the 3 x 3 grid. Editing the list does nothing by itself;
    // this call carries the limit to the kit.
    Hand(*cloth, buffer);
    EXPECT_TRUE(cloth->GetKitCloth()->hasMotionConstraints());
}

TEST_F(ClothTest, SeparationConstraintsNeedNormals)
{
    Mesh* grid = MakeGrid(2);
    Cloth* cloth = MakeCloth(grid, 3);
    std::vector<Vector3f> buffer = SkinnedBuffer(*grid);
    // With the default distances there is nothing to keep away from, so normals alone do not bring
    // in the constraints.
    Hand(*cloth, buffer);
    EXPECT_FALSE(cloth->GetKitCloth()->hasSeparationConstraints()) << "unlimited sphere distances";
    // A sphere distance of 0 on a fixed particle: a sphere of radius min(2 * 0, size) behind it.
    cloth->GetCoefficients()[0].collisionSphereDistance = 0.0f;
    Hand(*cloth, buffer);
    EXPECT_TRUE(cloth->GetKitCloth()->hasSeparationConstraints());
    // The place behind a particle is found from its normal. Without normals the constraints are
    // removed, although the coefficient still asks for one.
    Hand(*cloth, buffer, false);
    EXPECT_FALSE(cloth->GetKitCloth()->hasSeparationConstraints());
}

TEST_F(ClothTest, AnotherMeshDiscardsTheCoefficientsAMeshOfNewSizeKeepsThem)
{
    Mesh* grid = MakeGrid(2);
    Cloth* cloth = MakeCloth(grid, 3);
    // MakeCloth gave three entries; the other six were added to match the nine vertices.
    ASSERT_EQ(9u, cloth->GetCoefficients().size());

    // The same mesh with a row more: the entries are kept and extended.
    Mesh* larger = MakeGrid(3);
    std::vector<Vector3f> positions;
    for (uint32_t i = 0; i < larger->GetVertexCount(); ++i)
        positions.push_back(larger->GetStridedChannelConst<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(i));
    // Changes the mesh the cloth already uses, from 9 to 16 vertices, without telling the
    // renderer.
    grid->ResizeVertices(uint32_t(positions.size()), kPositionAndNormal);
    for (size_t i = 0; i < positions.size(); ++i)
        grid->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(i) = positions[i];
    std::vector<Vector3f> buffer = SkinnedBuffer(*grid);
    // Here the cloth meets the new vertex count and has to rebuild for it.
    Hand(*cloth, buffer);
    ASSERT_NE(nullptr, cloth->GetKitCloth());
    ASSERT_EQ(16u, cloth->GetCoefficients().size());
    // Entry 2 was one of the fixed three and survives; entry 9 is the first one added.
    EXPECT_EQ(0.0f, cloth->GetCoefficients()[2].maxDistance);
    EXPECT_EQ(Cloth::kUnconstrained, cloth->GetCoefficients()[9].maxDistance);

    // A different mesh with the same 16 vertices, so it is the change of mesh and not of size that
    // resets the entries.
    Renderer(*cloth).SetMesh(PPtr<Mesh>(larger));
    ASSERT_EQ(16u, cloth->GetCoefficients().size());
    for (const ClothConstrainCoefficients& entry : cloth->GetCoefficients())
        EXPECT_EQ(Cloth::kUnconstrained, entry.maxDistance);
    EXPECT_FALSE(cloth->HasFixedParticles());
}

TEST_F(ClothTest, TheClothHookStepsVisibleClothsAndWritesThemBack)
{
    Mesh* grid = MakeGrid(4);
    Cloth* cloth = MakeCloth(grid, 5);
    SkinnedMeshRenderer& renderer = Renderer(*cloth);
    // The hook steps only cloths whose renderer is visible, and no camera does this in the test.
    renderer.BecameVisible();
    for (int frame = 0; frame < 20; ++frame)
    {
        // The order of a real frame: the component updates its accelerations and fade, the hook
        // simulates, and the finishing call writes the result to the renderer.
        cloth->LateUpdate();
        GetPhysicsManager()->UpdateCloth(0.02f);
        GetPhysicsManager()->FinishClothSkinning();
    }
    // The far edge has swung down from the fixed edge at z = 0, the fixed edge stayed.
    const dynamic_array<uint8_t>& vertices = renderer.GetCpuVertices();
    // 25 vertices with a position and a normal each, 24 bytes a vertex, make 600 bytes.
    ASSERT_EQ(size_t(grid->GetVertexCount()) * 2 * sizeof(Vector3f), vertices.size());
    const auto* written = reinterpret_cast<const Vector3f*>(vertices.data());
    // Vertex 24 is the last corner of the 5 x 5 grid, on the edge farthest from the fixed row.
    EXPECT_LT(written[2 * 24].y, -0.3f);
    // Vertex 2 lies in the fixed row. Heights are relative to the cloth's object, so staying in
    // place means exactly 0 and not the object's height of 2.
    EXPECT_EQ(0.0f, written[2 * 2].y);
    // The bounds must follow the simulated shape, since bounds of the flat mesh would not contain
    // the hanging part.
    EXPECT_LT(renderer.GetLocalBounds().GetMin().y, -0.3f);
    EXPECT_FALSE(renderer.IsAABBDirty());
}
