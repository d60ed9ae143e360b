// One particle system's collision segments: 1,000 short segments within a few metres, batched
// through the raycast service among 200 static boxes spread across the scene, against a bare
// btCollisionWorld's rayTest of each segment over the same boxes, in the same run. The goal is the
// batch within 1.5x.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Tests/Physics3DEngine.h"

namespace
{
constexpr int kBoxes = 200;
constexpr int kSegments = 1000;

// Box i of a 20 x 10 grid 5 units apart, one unit high.
btVector3 BoxCentre(int i)
{
    return btVector3(float(i % 20) * 5.0f - 47.5f, 0.5f, float(i / 20) * 5.0f - 22.5f);
}

// Particles' steps about a box near the middle: from points within 2 units of it, 0.1 to 0.3 long.
std::vector<SegmentRecord> MakeSegments()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> around(-2.0f, 2.0f), step(-0.3f, 0.3f);
    const btVector3 centre = BoxCentre(110);
    std::vector<SegmentRecord> segments;
    for (int i = 0; i < kSegments; ++i)
    {
        const Vector3f start(centre.x() + around(random), centre.y() + around(random), centre.z() + around(random));
        segments.push_back({i, start, start + Vector3f(step(random), step(random), step(random))});
    }
    return segments;
}

void BM_ServiceBatch(benchmark::State& state)
{
    std::vector<GameObject*> boxes;
    for (int i = 0; i < kBoxes; ++i)
    {
        GameObject* box = CreateGameObjectWithTransform("Box");
        const btVector3 centre = BoxCentre(i);
        box->GetTransform()->SetPosition(Vector3f(centre.x(), centre.y(), centre.z()));
        AddComponent(*box, kBoxColliderClassID, nullptr, nullptr);
        boxes.push_back(box);
    }
    const std::vector<SegmentRecord> segments = MakeSegments();
    std::vector<SegmentHit> hits(segments.size());
    IRaycast& service = *GetIRaycast();
    int found = 0;
    for (auto _ : state)
        found = service.BatchIntersect(segments.data(), segments.size(), hits.data(), -1, false);
    state.counters["hits"] = found;
    for (GameObject* box : boxes)
        DestroyObjectImmediately(box, false);
}

void BM_BulletRayTests(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<btCollisionObject> objects(kBoxes);
    for (int i = 0; i < kBoxes; ++i)
    {
        objects[size_t(i)].setCollisionShape(&shape);
        objects[size_t(i)].setWorldTransform(btTransform(btQuaternion::getIdentity(), BoxCentre(i)));
        world.addCollisionObject(&objects[size_t(i)]);
    }
    world.updateAabbs();
    const std::vector<SegmentRecord> segments = MakeSegments();
    int found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (const SegmentRecord& segment : segments)
        {
            const btVector3 from(segment.start.x, segment.start.y, segment.start.z);
            const btVector3 to(segment.end.x, segment.end.y, segment.end.z);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.rayTest(from, to, callback);
            found += callback.hasHit();
        }
    }
    state.counters["hits"] = found;
    for (btCollisionObject& object : objects)
        world.removeCollisionObject(&object);
}

BENCHMARK(BM_ServiceBatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletRayTests)->Unit(benchmark::kMicrosecond);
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
