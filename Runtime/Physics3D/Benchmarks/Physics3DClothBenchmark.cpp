// A 32 x 32 cloth plane fixed along one edge, stepped at 60 Hz through the kit's cloth scene
// (its projections included), against a bare btSoftBody of the same nodes and links stepped alone
// in a soft-rigid world, in the same run. The goal is the kit within 1.5x.
#include <benchmark/benchmark.h>

#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include "Platform/PhysicsKit/Cloth.h"
#include "Runtime/Physics3D/Tests/Physics3DEngine.h"

namespace
{
// 32 * 32 = 1,024 particles, so a particle's index fits the 16-bit triangle indices.
constexpr int kSide = 32;
constexpr float kSpacing = 0.05f;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kFrequency = 300.0f;

// The mesh both benchmarks use: a flat sheet in the xz plane, 31 * 0.05 = 1.55 units along each
// side, made of 31 * 31 * 2 = 1,922 triangles.
struct Plane
{
    Plane()
    {
        for (int row = 0; row < kSide; ++row)
            for (int column = 0; column < kSide; ++column)
                particles.push_back({PhysicsKit::Vec3{column * kSpacing, 0.0f, row * kSpacing}, row == 0 ? 0.0f : 1.0f});
        for (int row = 0; row + 1 < kSide; ++row)
            for (int column = 0; column + 1 < kSide; ++column)
            {
                const uint16_t a = uint16_t(row * kSide + column), b = uint16_t(a + 1);
                const uint16_t c = uint16_t(a + kSide), d = uint16_t(c + 1);
                // Both triangles of a cell wind the same way, facing +y. The first cell has a = 0,
                // b = 1, c = 32, d = 33 and gives (0, 32, 1) and (1, 32, 33).
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
    }
    std::vector<PhysicsKit::ClothParticle> particles;
    std::vector<uint16_t> triangles;
};

void BM_KitClothStep(benchmark::State& state)
{
    const Plane plane;
    // The description only points into the plane's vectors, so the plane has to stay alive while
    // it is used.
    const PhysicsKit::ClothMeshDesc mesh{plane.particles.data(), uint32_t(plane.particles.size()), plane.triangles.data(),
                                         uint32_t(plane.triangles.size() / 3)};
    PhysicsKit::ClothScene* scene = PhysicsKit::ClothScene::create(PhysicsKit::Vec3{0.0f, -9.81f, 0.0f});
    PhysicsKit::ClothFabric* fabric = PhysicsKit::ClothFabric::cook(mesh, PhysicsKit::Vec3{0.0f, -1.0f, 0.0f});
    PhysicsKit::Cloth* cloth = PhysicsKit::Cloth::create(PhysicsKit::Transform{}, *fabric, plane.particles.data());
    cloth->setSolverFrequency(kFrequency);
    scene->addCloth(*cloth);
    // Only this loop is timed. The cloth is not reset between iterations, so each step carries on
    // from the pose the last one left.
    for (auto _ : state)
        scene->simulate(kDt);
    // Reported so that the amount of work can be compared with the bare soft body's count.
    state.counters["links"] = fabric->getNbLinks(PhysicsKit::kClothPhaseVertical) + fabric->getNbLinks(PhysicsKit::kClothPhaseHorizontal) + fabric->getNbLinks(PhysicsKit::kClothPhaseBending);
    cloth->release();
    scene->release();
}

void BM_BareSoftBodyStep(benchmark::State& state)
{
    const Plane plane;
    const PhysicsKit::ClothMeshDesc mesh{plane.particles.data(), uint32_t(plane.particles.size()), plane.triangles.data(),
                                         uint32_t(plane.triangles.size() / 3)};
    // The same links, taken from a cooked fabric.
    PhysicsKit::ClothFabric* fabric = PhysicsKit::ClothFabric::cook(mesh, PhysicsKit::Vec3{0.0f, -1.0f, 0.0f});
    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btSoftBodyWorldInfo& info = world.getWorldInfo();
    // Soft bodies read gravity from this world info, so it is set here rather than through the
    // world's setGravity.
    info.m_gravity = btVector3(0.0f, -9.81f, 0.0f);
    info.m_sparsesdf.Initialize();
    std::vector<btVector3> positions;
    std::vector<btScalar> masses;
    for (const PhysicsKit::ClothParticle& particle : plane.particles)
    {
        positions.emplace_back(particle.pos.x, particle.pos.y, particle.pos.z);
        // Bullet treats a node of mass 0 as immovable, which matches an inverse weight of 0 in the
        // kit.
        masses.push_back(particle.invWeight > 0.0f ? 1.0f : 0.0f);
    }
    btSoftBody* body = new btSoftBody(&info, int(positions.size()), positions.data(), masses.data());
    int links = 0;
    for (uint32_t phase = 0; phase < PhysicsKit::kClothPhaseCount; ++phase)
        for (uint32_t l = 0; l < fabric->getNbLinks(PhysicsKit::ClothPhase(phase)); ++l, ++links)
            body->appendLink(fabric->getLinks(PhysicsKit::ClothPhase(phase))[l].a, fabric->getLinks(PhysicsKit::ClothPhase(phase))[l].b);
    // No collision flags, so the step spends no time on soft body contacts.
    body->m_cfg.collisions = 0;
    // Rounds up to whole iterations per step: 300 * 1/60 = 5 gives int(5.999) = 5, while 5.2 would
    // give 6.
    body->m_cfg.piterations = int(kFrequency * kDt + 0.999f);
    world.addSoftBody(body);
    // With 0 as the maximum of substeps, Bullet takes exactly one step of the given length per
    // call.
    for (auto _ : state)
        world.stepSimulation(kDt, 0, kDt);
    state.counters["links"] = links;
    // The body points to the world's info, so it is removed and deleted before the world goes out
    // of scope.
    world.removeSoftBody(body);
    delete body;
    fabric->release();
}

BENCHMARK(BM_KitClothStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSoftBodyStep)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The engine has to run before any benchmark uses the kit, and it stops only after the last
    // one.
    StartPhysicsEngine(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopPhysicsEngine();
    return 0;
}
