// 1,000 boxes and spheres dropped in a grid onto a ground box, 300 steps of 0.02 s through the
// physics manager's fixed step (contact reports without receivers, poses written back to the
// Transforms), against the same bodies in a bare btDiscreteDynamicsWorld set up as the
// performance anchors' bare Bullet program sets up its world, poses copied out after each step, in
// the same run. The goal is the manager within 1.3x.
#include <benchmark/benchmark.h>

#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/Tests/Physics3DEngine.h"

namespace
{
constexpr int kBodies = 1000;
constexpr int kSteps = 300;
constexpr float kStep = 0.02f;

// Body i's start: a 10 x 10 grid of layers 1.5 units apart, boxes and spheres alternating.
btVector3 StartOf(int i)
{
    return btVector3(float(i % 10) * 1.5f - 7.0f, 1.0f + float(i / 100) * 1.5f, float((i / 10) % 10) * 1.5f - 7.0f);
}

void BM_ManagerStep(benchmark::State& state)
{
    PhysicsManager& manager = *GetPhysicsManager();
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* ground = CreateGameObjectWithTransform("Ground");
        ground->GetTransform()->SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
        static_cast<BoxCollider*>(AddComponent(*ground, kBoxColliderClassID, nullptr, nullptr))->SetSize(Vector3f(100.0f, 1.0f, 100.0f));
        std::vector<GameObject*> bodies;
        for (int i = 0; i < kBodies; ++i)
        {
            GameObject* body = CreateGameObjectWithTransform("Body");
            const btVector3 start = StartOf(i);
            body->GetTransform()->SetPosition(Vector3f(start.x(), start.y(), start.z()));
            AddComponent(*body, kRigidbodyClassID, nullptr, nullptr);
            AddComponent(*body, i % 2 == 0 ? kBoxColliderClassID : kSphereColliderClassID, nullptr, nullptr);
            bodies.push_back(body);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            manager.Simulate(kStep);
        state.PauseTiming();
        for (GameObject* body : bodies)
            DestroyObjectImmediately(body, false);
        DestroyObjectImmediately(ground, false);
        state.ResumeTiming();
    }
}

// The anchors' bare Bullet settings: Bullet's own solver with its 10 iterations, friction 0.5 on
// every body with a pair taking the smaller of the two, restitution 0, no damping, and Bullet's
// velocity sleep test at 0.2 m/s and 0.2 rad/s for 2 s. The deactivation time and the friction
// rule are Bullet's process-wide settings, which the physics kit sets for its own scene: they hold
// while a bare world lives.
class AnchorBulletSettings
{
public:
    AnchorBulletSettings()
        : m_DeactivationTime(gDeactivationTime),
          m_CombinedFriction(gCalculateCombinedFrictionCallback)
    {
        gDeactivationTime = 2.0f;
        gCalculateCombinedFrictionCallback = &SmallerFriction;
    }
    ~AnchorBulletSettings()
    {
        gDeactivationTime = m_DeactivationTime;
        gCalculateCombinedFrictionCallback = m_CombinedFriction;
    }
    AnchorBulletSettings(const AnchorBulletSettings&) = delete;
    AnchorBulletSettings& operator=(const AnchorBulletSettings&) = delete;

    static constexpr float kFriction = 0.5f;
    static constexpr float kSleepingThreshold = 0.2f;

private:
    static btScalar SmallerFriction(const btCollisionObject* object0, const btCollisionObject* object1)
    {
        return btFabs(btMin(object0->getFriction(), object1->getFriction()));
    }

    btScalar m_DeactivationTime;
    CalculateCombinedCallback m_CombinedFriction;
};

void BM_BareBullet(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const AnchorBulletSettings settings;
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        btBoxShape groundShape(btVector3(50.0f, 0.5f, 50.0f));
        btCollisionObject ground;
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)));
        ground.setFriction(AnchorBulletSettings::kFriction);
        world.addCollisionObject(&ground);
        btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
        btSphereShape sphere(0.5f);
        std::vector<btRigidBody*> bodies;
        for (int i = 0; i < kBodies; ++i)
        {
            btCollisionShape* shape = i % 2 == 0 ? static_cast<btCollisionShape*>(&box) : &sphere;
            btVector3 inertia;
            shape->calculateLocalInertia(1.0f, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), StartOf(i));
            info.m_friction = AnchorBulletSettings::kFriction;
            info.m_linearSleepingThreshold = info.m_angularSleepingThreshold = AnchorBulletSettings::kSleepingThreshold;
            bodies.push_back(new btRigidBody(info));
            world.addRigidBody(bodies.back());
        }
        std::vector<btTransform> poses(kBodies);
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            world.stepSimulation(kStep, 0, kStep);
            for (int i = 0; i < kBodies; ++i)
                poses[size_t(i)] = bodies[size_t(i)]->getWorldTransform();
        }
        benchmark::DoNotOptimize(poses.data());
        state.PauseTiming();
        for (btRigidBody* body : bodies)
        {
            world.removeRigidBody(body);
            delete body;
        }
        world.removeCollisionObject(&ground);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ManagerStep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareBullet)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    StartPhysicsEngine(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopPhysicsEngine();
    return 0;
}
