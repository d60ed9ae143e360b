/*
 * Drives the cloth solver through its public calls and checks fabric cooking, collision, sleeping,
 * inertia, friction and scene membership with the particle positions that come out. Each test
 * builds a square ClothGrid, and most pass it to the fixture's Make, which cooks a fabric, creates
 * a cloth and adds it to the shared scene. Run then advances that scene in fixed steps and
 * Particles reads the result back in the cloth's own frame. Cloths recorded in the fixture must be
 * released before the scene, and the scene before the foundation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/PhysicsKit/Cloth.h"

namespace
{
using namespace PhysicsKit;

class ClothAllocator final : public AllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up to the next 16: 20 becomes 32, and 32 stays 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    // Memory from aligned_alloc goes back through plain free, so the two methods must be changed
    // together.
    void deallocate(void* pointer) override { std::free(pointer); }
};

class ClothErrors final : public ErrorCallback
{
public:
    void reportError(ErrorCode code, const char* message, const char*, int) override
    {
        // One entry is pushed to each vector per report, so the same index in both names the same
        // error.
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<ErrorCode> codes;
    std::vector<std::string> messages;
};

// A square grid in the x-y plane, rows going down; the top row fixed when asked.
struct ClothGrid
{
    ClothGrid(int size, float spacing, bool fixTop)
    {
        // Particles are stored row by row, so the index is row * size + column and the top row
        // holds 0 to size - 1. The tests' fixed indices rely on this: 8 is the last corner of a
        // 3x3 grid, 24 that of a 5x5 one. The second value is 0 for a fixed particle and 1 for a
        // free one.
        for (int row = 0; row < size; ++row)
            for (int column = 0; column < size; ++column)
                particles.push_back({Vec3{column * spacing, -row * spacing, 0.0f}, fixTop && row == 0 ? 0.0f : 1.0f});
        for (int row = 0; row + 1 < size; ++row)
            for (int column = 0; column + 1 < size; ++column)
            {
                // a and b are the upper corners of a grid square, c and d the ones below. In a 3x3
                // grid the first square is 0, 1, 3, 4 and gives triangles 0 3 1 and 1 3 4, which
                // share the diagonal b-c. The 16-bit indices limit the grid to 65536 particles, a
                // size of 256.
                const uint16_t a = uint16_t(row * size + column), b = uint16_t(a + 1);
                const uint16_t c = uint16_t(a + size), d = uint16_t(c + 1);
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
    }
    // The descriptor points into this grid's vectors, so it is valid only while the grid lives and
    // neither vector reallocates.
    ClothMeshDesc Desc() const
    {
        return ClothMeshDesc{particles.data(), uint32_t(particles.size()), triangles.data(), uint32_t(triangles.size() / 3)};
    }
    std::vector<ClothParticle> particles;
    std::vector<uint16_t> triangles;
};

class PhysicsKitClothTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = Foundation::create(kVersion, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        scene = ClothScene::create(Vec3{0.0f, -9.81f, 0.0f});
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        // The scene refuses release while it still holds a cloth, so the cloths go first.
        for (Cloth* cloth : cloths)
            cloth->release();
        EXPECT_TRUE(scene->release());
        EXPECT_TRUE(foundation->release());
    }
    Cloth* Make(const ClothGrid& grid)
    {
        // Cooks from the particles' current positions, so a test that rearranges the grid must do
        // so before calling Make.
        ClothFabric* fabric = ClothFabric::cook(grid.Desc(), Vec3{0.0f, -1.0f, 0.0f});
        // ASSERT macros can't be used in a function that returns a value, so failures here don't
        // stop the test; callers check the returned pointer themselves.
        EXPECT_NE(fabric, nullptr);
        Cloth* cloth = fabric != nullptr ? Cloth::create(Transform{}, *fabric, grid.particles.data()) : nullptr;
        EXPECT_NE(cloth, nullptr);
        if (cloth != nullptr)
        {
            // Recorded before it is added, so TearDown releases the cloth even when addCloth
            // fails.
            cloths.push_back(cloth);
            EXPECT_TRUE(scene->addCloth(*cloth));
        }
        return cloth;
    }
    void Run(int steps)
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on. Steps are a
        // sixtieth of a second, so Run(600) covers ten seconds.
        for (int i = 0; i < steps; ++i)
            ASSERT_TRUE(scene->simulate(1.0f / 60.0f));
    }
    std::vector<ClothParticle> Particles(const Cloth& cloth)
    {
        // getParticles receives only a pointer, so the buffer must already have room for every
        // particle.
        std::vector<ClothParticle> out(cloth.getNbParticles());
        cloth.getParticles(out.data());
        return out;
    }

    ClothAllocator allocator;
    ClothErrors errors;
    Foundation* foundation = nullptr;
    ClothScene* scene = nullptr;
    std::vector<Cloth*> cloths;
};

TEST_F(PhysicsKitClothTest, TheFabricSplitsStretchByGravityAndBendsAcrossSharedEdges)
{
    const ClothGrid grid(3, 1.0f, true);
    ClothFabric* fabric = ClothFabric::cook(grid.Desc(), Vec3{0.0f, -9.81f, 0.0f});
    ASSERT_NE(fabric, nullptr);
    // 3x3 grid: 6 vertical edges, 6 horizontal ones and 4 diagonals on the 45 degree split.
    EXPECT_GE(fabric->getNbLinks(kClothPhaseVertical), 6u);
    EXPECT_GE(fabric->getNbLinks(kClothPhaseHorizontal), 6u);
    // A diagonal may count towards either phase, so each phase has only a lower bound of 6 while
    // the sum is exact: 6 + 6 + 4 = 16.
    EXPECT_EQ(fabric->getNbLinks(kClothPhaseVertical) + fabric->getNbLinks(kClothPhaseHorizontal), 16u);
    EXPECT_GT(fabric->getNbLinks(kClothPhaseBending), 0u);
    // Every free particle is tethered to a top-row particle at its distance along the edges.
    ASSERT_EQ(fabric->getNbTethers(), 6u);
    for (uint32_t t = 0; t < fabric->getNbTethers(); ++t)
    {
        const ClothTether& tether = fabric->getTethers()[t];
        EXPECT_LT(tether.anchor, 3);
        // Integer division gives the particle's row, and with a spacing of 1 that is its least
        // distance from the top: particle 7 is in row 2, so its tether is at least 2 long, less
        // the tolerance.
        EXPECT_GE(tether.length, float(tether.particle / 3) - 1e-4f);
    }
    fabric->release();
}

TEST_F(PhysicsKitClothTest, WithoutFixedParticlesThereAreNoTethers)
{
    const ClothGrid grid(3, 1.0f, false);
    ClothFabric* fabric = ClothFabric::cook(grid.Desc(), Vec3{0.0f, -1.0f, 0.0f});
    ASSERT_NE(fabric, nullptr);
    EXPECT_EQ(fabric->getNbTethers(), 0u);
    fabric->release();
}

TEST_F(PhysicsKitClothTest, BadMeshesAreRefused)
{
    ClothGrid grid(2, 1.0f, true);
    // A 2x2 grid has particles 0 to 3, so index 9 names none of them.
    grid.triangles[0] = 9;
    EXPECT_EQ(ClothFabric::cook(grid.Desc(), Vec3{}), nullptr);
    EXPECT_EQ(ClothFabric::cook(ClothMeshDesc{}, Vec3{}), nullptr);
    // Exactly one report is expected from each of the two refused calls.
    ASSERT_EQ(errors.codes.size(), 2u);
    EXPECT_EQ(errors.codes[0], kErrorInvalidParameter);
}

TEST_F(PhysicsKitClothTest, AClothFixedAtItsTopEdgeHangsDownAndKeepsItsEdge)
{
    // Lying flat in x-z, fixed along z = 0: it swings down below the edge.
    ClothGrid grid(5, 0.25f, true);
    // Depth down the grid becomes depth along z: the last row moves from y = -1 to z = 1, while
    // the fixed row stays at z = 0.
    for (ClothParticle& particle : grid.particles)
        particle.pos = Vec3{particle.pos.x, 0.0f, -particle.pos.y};
    Cloth* cloth = Make(grid);
    ASSERT_NE(cloth, nullptr);
    cloth->setSolverFrequency(240.0f);
    cloth->setDampingCoefficient(0.05f);
    Run(600);
    const std::vector<ClothParticle> after = Particles(*cloth);
    for (int column = 0; column < 5; ++column)
    {
        EXPECT_FLOAT_EQ(after[column].pos.y, 0.0f);
        EXPECT_FLOAT_EQ(after[column].pos.z, 0.0f);
    }
    // Particle 24 is the free corner, four links of 0.25 from the fixed edge, so hanging straight
    // down would put it at y = -1.
    const ClothParticle& corner = after[24];
    EXPECT_LT(corner.pos.y, -0.8f);
    EXPECT_LT(std::fabs(corner.pos.z), 0.4f);
    // Tethers keep the far row within its length along the cloth.
    EXPECT_LE(std::sqrt(corner.pos.y * corner.pos.y + corner.pos.z * corner.pos.z), 1.0f + 1e-3f);
    const Bounds bounds = cloth->getWorldBounds(1.0f);
    EXPECT_NEAR(bounds.maximum.y, 0.0f, 1e-5f);
    EXPECT_LT(bounds.minimum.y, -0.8f);
}

TEST_F(PhysicsKitClothTest, GravityIsTakenIntoTheClothsFrame)
{
    ClothGrid grid(3, 0.5f, true);
    Cloth* cloth = Make(grid);
    ASSERT_NE(cloth, nullptr);
    // Turned a quarter turn about x the cloth lies flat; world down crosses its plane.
    cloth->setGlobalPose(Transform{Quat{std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f)}, Vec3{}});
    EXPECT_NEAR(cloth->getWorldBounds(1.0f).minimum.y, 0.0f, 1e-5f);
    Run(30);
    // Particles are read in the cloth's frame, where world down now lies along z; the world bounds
    // below show the same sag along y.
    EXPECT_GT(std::fabs(Particles(*cloth)[8].pos.z), 0.3f);
    EXPECT_LT(cloth->getWorldBounds(1.0f).minimum.y, -0.3f);
}

TEST_F(PhysicsKitClothTest, ProjectionsHoldParticlesInAndOutOfTheirSpheres)
{
    ClothGrid grid(3, 0.5f, true);
    Cloth* cloth = Make(grid);
    ASSERT_NE(cloth, nullptr);
    // Radius 0 pins particle 8 to its starting place, and the huge radius leaves the others in
    // effect unbound. The pinned place (1, -1, 0) is about 0.51 from the collision sphere's
    // centre, outside its radius of 0.3, so the two constraints don't conflict.
    std::vector<ClothSphere> motion(9);
    for (size_t i = 0; i < motion.size(); ++i)
        motion[i] = ClothSphere{grid.particles[i].pos, i == 8 ? 0.0f : 3.4028235e38f};
    cloth->setMotionConstraints(motion.data());
    EXPECT_TRUE(cloth->hasMotionConstraints());
    // A sphere right under the middle particle's path.
    const ClothSphere sphere{Vec3{0.5f, -0.9f, 0.0f}, 0.3f};
    ASSERT_TRUE(cloth->setCollisionSpheres(&sphere, 1));
    // Only one sphere is set, so index 1 names nothing and the capsule is refused.
    EXPECT_FALSE(cloth->addCollisionCapsule(0, 1));
    Run(60);
    const std::vector<ClothParticle> after = Particles(*cloth);
    EXPECT_FLOAT_EQ(after[8].pos.x, 1.0f);
    EXPECT_FLOAT_EQ(after[8].pos.y, -1.0f);
    for (const ClothParticle& particle : after)
    {
        const float dx = particle.pos.x - 0.5f, dy = particle.pos.y + 0.9f, dz = particle.pos.z;
        EXPECT_GE(std::sqrt(dx * dx + dy * dy + dz * dz), 0.3f - 1e-4f);
    }
    cloth->setMotionConstraints(nullptr);
    EXPECT_FALSE(cloth->hasMotionConstraints());
}

TEST_F(PhysicsKitClothTest, CapsulesJoinTwoSpheres)
{
    ClothGrid grid(3, 0.5f, false);
    Cloth* cloth = Make(grid);
    ASSERT_NE(cloth, nullptr);
    const ClothSphere spheres[2] = {{Vec3{-1.0f, -1.2f, 0.0f}, 0.25f}, {Vec3{2.0f, -1.2f, 0.0f}, 0.25f}};
    ASSERT_TRUE(cloth->setCollisionSpheres(spheres, 2));
    ASSERT_TRUE(cloth->addCollisionCapsule(0, 1));
    EXPECT_EQ(cloth->getNbCollisionCapsules(), 1u);
    Run(40);
    // The falling cloth drapes over the bar instead of passing through it.
    for (const ClothParticle& particle : Particles(*cloth))
    {
        // The bar runs parallel to x at y = -1.2 and z = 0, so between its ends the distance to
        // its axis depends on y and z alone. Free fall over the 40 steps would be about 2.2 units,
        // well past the bar.
        const float dy = particle.pos.y + 1.2f;
        if (particle.pos.x > -1.0f && particle.pos.x < 2.0f)
            EXPECT_GE(std::sqrt(dy * dy + particle.pos.z * particle.pos.z), 0.25f - 1e-4f);
    }
    // Going down to one sphere also drops the capsule, since its second end no longer exists.
    ASSERT_TRUE(cloth->setCollisionSpheres(spheres, 1));
    EXPECT_EQ(cloth->getNbCollisionCapsules(), 0u);
}

TEST_F(PhysicsKitClothTest, ASlowClothSleepsAndSitsOutSteps)
{
    ClothGrid grid(3, 0.5f, true);
    Cloth* cloth = Make(grid);
    ASSERT_NE(cloth, nullptr);
    cloth->setDampingCoefficient(0.5f);
    cloth->setSleepLinearVelocity(0.05f);
    Run(600);
    ASSERT_TRUE(cloth->isSleeping());
    const std::vector<ClothParticle> before = Particles(*cloth);
    // Changing the scene's gravity doesn't wake a sleeping cloth: the corner must stay put for ten
    // steps and swing towards +x only after wakeUp.
    scene->setGravity(Vec3{5.0f, 0.0f, 0.0f});
    Run(10);
    EXPECT_FLOAT_EQ(Particles(*cloth)[8].pos.x, before[8].pos.x);
    cloth->wakeUp();
    Run(10);
    EXPECT_GT(Particles(*cloth)[8].pos.x, before[8].pos.x);
}

TEST_F(PhysicsKitClothTest, SceneMembershipIsChecked)
{
    Cloth* cloth = Make(ClothGrid(2, 1.0f, true));
    ASSERT_NE(cloth, nullptr);
    EXPECT_FALSE(scene->addCloth(*cloth));
    EXPECT_FALSE(scene->release());
    Cloth* buffer[2] = {};
    EXPECT_EQ(scene->getCloths(buffer, 2), 1u);
    EXPECT_EQ(buffer[0], cloth);
    EXPECT_FALSE(scene->simulate(0.0f));
    cloth->release();
    // The cloth was released by hand, so it is taken off the list to keep TearDown from releasing
    // it a second time.
    cloths.clear();
    EXPECT_EQ(scene->getNbCloths(), 0u);
}
} // namespace

// The fixture and the kit's names are still found outside the unnamed namespace, because its
// contents and its using directive are visible in the rest of this source file.
TEST_F(PhysicsKitClothTest, InertiaKeepsTheWorldPositionsOfFreeParticlesAsThePoseMoves)
{
    // The pose jumps one unit along x in a step without gravity: inertia 0 carries the particles
    // with it (the same place in the cloth's frame), 1 leaves them where they were in the world
    // (one unit back in the frame), 0.5 halfway.
    for (const float inertia : {0.0f, 0.5f, 1.0f})
    {
        Cloth* cloth = Make(ClothGrid(2, 1.0f, false));
        ASSERT_NE(cloth, nullptr);
        cloth->setGravityEnabled(false);
        cloth->setInertiaScale(inertia);
        const std::vector<ClothParticle> before = Particles(*cloth);
        // The new pose is set as a target, so the next step sees the move from the old pose to
        // this one and applies the inertia scale to it.
        cloth->setTargetPose(Transform{Quat{0.0f, 0.0f, 0.0f, 1.0f}, Vec3{1.0f, 0.0f, 0.0f}});
        Run(1);
        const std::vector<ClothParticle> after = Particles(*cloth);
        for (size_t i = 0; i < after.size(); ++i)
        {
            EXPECT_NEAR(before[i].pos.x - inertia, after[i].pos.x, 1e-4f) << inertia << " " << i;
            EXPECT_NEAR(before[i].pos.y, after[i].pos.y, 1e-4f) << inertia << " " << i;
        }
    }
}

TEST_F(PhysicsKitClothTest, WithoutGravityOnlyTheExternalAccelerationActs)
{
    Cloth* still = Make(ClothGrid(3, 0.5f, true));
    Cloth* pushed = Make(ClothGrid(3, 0.5f, true));
    ASSERT_NE(still, nullptr);
    ASSERT_NE(pushed, nullptr);
    still->setGravityEnabled(false);
    pushed->setGravityEnabled(false);
    pushed->setExternalAcceleration(Vec3{0.0f, 0.0f, 5.0f});
    Run(10);
    EXPECT_NEAR(-1.0f, Particles(*still)[8].pos.y, 1e-4f);
    EXPECT_NEAR(0.0f, Particles(*still)[8].pos.z, 1e-4f);
    // Unhindered, an acceleration of 5 over ten steps moves a particle about 0.07, so the bound
    // leaves a little for the pull of the links.
    EXPECT_GT(Particles(*pushed)[8].pos.z, 0.05f);
}

TEST_F(PhysicsKitClothTest, FrictionHoldsAClothOnASphere)
{
    // A free cloth dropped off-centre onto a sphere slides off it; friction keeps it on far longer.
    float slid[2] = {};
    const float frictions[2] = {0.0f, 0.8f};
    for (int i = 0; i < 2; ++i)
    {
        ClothGrid grid(5, 0.25f, false);
        for (ClothParticle& particle : grid.particles)
            particle.pos = Vec3{particle.pos.x + 0.2f, 0.0f, particle.pos.y};
        Cloth* cloth = Make(grid);
        ASSERT_NE(cloth, nullptr);
        cloth->setFrictionCoefficient(frictions[i]);
        const ClothSphere sphere{Vec3{0.5f, -0.6f, -0.5f}, 0.5f};
        ASSERT_TRUE(cloth->setCollisionSpheres(&sphere, 1));
        Run(90);
        // Particle 12 is the middle of the 5x5 grid and starts at x = 0.5 + 0.2 = 0.7, which is
        // 0.2 to the side of the sphere's centre; subtracting 0.7 leaves the distance slid.
        slid[i] = Particles(*cloth)[12].pos.x - 0.7f;
    }
    EXPECT_GT(slid[0], 0.2f);
    EXPECT_LT(slid[1], slid[0] * 0.5f);
}
