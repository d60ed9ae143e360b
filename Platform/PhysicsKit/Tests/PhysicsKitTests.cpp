/*
 * Runs the physics kit through GoogleTest: the fixtures build a foundation and a physics object,
 * the tests drive steps, filters, queries, cooking and character moves, and both results and
 * reported error codes are checked. Errors do not throw; they collect in a recorder that a test
 * reads and empties before it provokes the next one. The fixtures stack: the base owns the
 * foundation and looks for leaked blocks, the actor fixture adds a scene whose tasks run on the
 * test's own thread, and the mesh and controller fixtures extend that. A step is simulate(),
 * running the queued tasks, then fetchResults(), and until the fetch the scene refuses changes.
 * Teardown goes from the most derived fixture to the base, as a parent object refuses to be
 * released before its children.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Platform/PhysicsKit/Controllers.h"
#include "Platform/PhysicsKit/KitInternals.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/ShapeFilter.h"

namespace
{
using namespace PhysicsKit;

// Keeps two counts: the balance of blocks out, which the fixture's teardown expects to be zero,
// and a total that never falls, which shows whether a stretch of code allocated at all, even if it
// gave everything back.
class CountingAllocator final : public AllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++liveBlocks;
        ++totalBlocks;
        // aligned_alloc() wants a size that is a multiple of the alignment, so the request is
        // rounded up: 20 becomes (20 + 15) & ~15 = 32, while 32 stays 32. Bullet's SIMD types need
        // the 16 bytes.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* pointer) override
    {
        --liveBlocks;
        std::free(pointer);
    }
    int liveBlocks = 0;
    int totalBlocks = 0;
};

// Holds the message as a string of its own, so a report can be read after the caller's buffer is
// gone.
struct Report
{
    ErrorCode code;
    std::string message;
};

class RecordingErrors final : public ErrorCallback
{
public:
    void reportError(ErrorCode code, const char* message, const char*, int) override { reports.push_back({code, message}); }
    std::vector<Report> reports;
};

// Runs nothing by itself, as on a device without workers: the caller drains the queue.
class QueueDispatcher final : public CpuDispatcher
{
public:
    // Queues the address, not a copy: the task must stay alive until runOne() has run and released
    // it.
    void submitTask(BaseTask& task) override { queue.push_back(&task); }
    uint32_t getWorkerCount() const override { return 0; }
    // Runs the oldest task and answers whether there was one. A loop on the answer thus drains the
    // queue, including tasks that were submitted by the tasks it ran.
    bool runOne()
    {
        if (queue.empty())
            return false;
        BaseTask* task = queue.front();
        // Taken off before it runs, because run() and release() may submit further tasks to the
        // back of this same queue.
        queue.pop_front();
        task->run();
        // Must come last: the task is not touched again after release().
        task->release();
        return true;
    }
    std::deque<BaseTask*> queue;
};

// Runs each task on a thread of its own; tasks may submit their continuations from those threads.
class ThreadDispatcher final : public CpuDispatcher
{
public:
    // Destroying a std::thread that is still joinable ends the program, so none may be left in the
    // vector.
    ~ThreadDispatcher() override { joinAll(); }
    void submitTask(BaseTask& task) override
    {
        // A task's thread may add to the vector while the test's thread swaps it out in joinAll().
        std::lock_guard<std::mutex> lock(mutex);
        // The lambda refers to the caller's task object, which has to live until its thread has
        // released it.
        threads.emplace_back([&task] {
            task.run();
            task.release();
        });
    }
    uint32_t getWorkerCount() const override { return 1; }
    // Joins in rounds until one finds no thread. A task joined in one round may have started
    // another thread meanwhile, for example a step that submits its completion; the next round
    // picks that one up.
    void joinAll()
    {
        for (;;)
        {
            std::vector<std::thread> started;
            {
                // The lock covers the swap only. Held during the joins, it would deadlock with a
                // task that calls submitTask() before it ends.
                std::lock_guard<std::mutex> lock(mutex);
                started.swap(threads);
            }
            if (started.empty())
                return;
            for (std::thread& thread : started)
                thread.join();
        }
    }

private:
    std::mutex mutex;
    std::vector<std::thread> threads;
};

class DoneTask final : public LightCpuTask
{
public:
    // Pairs with the acquire load in the wait loop: a thread that sees true also sees what the
    // running thread wrote before it.
    void run() override { done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Done"; }
    std::atomic<bool> done{false};
};

// The shader is a plain function with no object to count in, hence a global. SetUp() zeroes it, so
// a test sees only its own calls.
int s_ShaderCalls = 0;

// Collides unless either word2 has bit 0x10; reports touches of triggers.
uint16_t TestShader(FilterObjectAttributes attributes0, FilterData data0, FilterObjectAttributes attributes1,
                    FilterData data1, uint16_t& pairFlags)
{
    ++s_ShaderCalls;
    // The words are or-ed, so one shape with the bit is enough to veto the pair, and pairFlags is
    // left as it came in.
    if (((data0.word2 | data1.word2) & 0x10) != 0)
        return kFilterSuppress;
    // A pair gets one of the two, never both: with a trigger on either side, touches are reported
    // and no contact is solved.
    pairFlags = ((attributes0 | attributes1) & kFilterObjectTrigger) != 0 ? kPairNotifyTouchFound : kPairSolveContact;
    return kFilterDefault;
}

// Gives each test a fresh foundation and physics object, and fails it if a final release is
// refused or a block is left over.
class PhysicsKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_ShaderCalls = 0;
        foundation = Foundation::create(kVersion, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = Physics::create(kVersion, *foundation, TolerancesScale());
        ASSERT_NE(physics, nullptr);
    }

    // The order is fixed: physics refuses to go while the scene is alive, and the foundation while
    // anything of the kit is. Tests must therefore have released whatever else they made by the
    // time this runs.
    void TearDown() override
    {
        if (scene != nullptr)
            EXPECT_TRUE(scene->release());
        // Null when SetUp() stopped at its creation; GoogleTest calls TearDown() even then.
        if (physics != nullptr)
        {
            releaseMaterials();
            EXPECT_TRUE(physics->release());
        }
        EXPECT_TRUE(foundation->release());
        EXPECT_EQ(allocator.liveBlocks, 0);
    }

    // Copies the list before releasing from it, since each release changes what physics would
    // list. Tests can leave their materials to this.
    void releaseMaterials()
    {
        std::vector<Material*> materials(physics->getNbMaterials());
        physics->getMaterials(materials.data(), static_cast<uint32_t>(materials.size()));
        for (Material* material : materials)
            material->release();
    }

    // Stores the scene in the member that TearDown() releases and also returns it, so that a test
    // can assert on it. With gravity 10, a step of 0.02 s adds 0.2 m/s to a falling body.
    Scene* makeScene(CpuDispatcher& dispatcher)
    {
        SceneDesc desc(physics->getTolerancesScale());
        desc.filterShader = TestShader;
        desc.cpuDispatcher = &dispatcher;
        desc.gravity = {0.0f, -10.0f, 0.0f};
        scene = physics->createScene(desc);
        return scene;
    }

    // Last code reported, and forget the reports.
    ErrorCode takeLastCode()
    {
        // An empty list answers kErrorNone, so a test can also prove that nothing was reported.
        // Without the clearing, an old report would answer for the next call.
        const ErrorCode code = errors.reports.empty() ? kErrorNone : errors.reports.back().code;
        errors.reports.clear();
        return code;
    }

    CountingAllocator allocator;
    RecordingErrors errors;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    // Filled by makeScene() or by a test that calls createScene() itself; while it is null there
    // is no scene to release.
    Scene* scene = nullptr;
};

// The giving back is checked in TearDown(). The body shows that the scene's blocks are counted at
// all, and that a refused release changes nothing: the same objects are released for real
// afterwards.
TEST_F(PhysicsKitTest, EveryBulletBlockComesFromTheAllocatorAndGoesBack)
{
    QueueDispatcher dispatcher;
    // The foundation and physics may hold blocks already, so the scene's are counted from here.
    const int before = allocator.liveBlocks;
    ASSERT_NE(makeScene(dispatcher), nullptr);
    // A Bullet container growing inside the kit's world.
    btSphereShape sphere(1.0f);
    btCollisionObject object;
    object.setCollisionShape(&sphere);
    scene->getWorld().addCollisionObject(&object);
    EXPECT_GT(allocator.liveBlocks, before + 5);
    // The object and its sphere are locals, so the world has to let go of the object before the
    // test returns.
    scene->getWorld().removeCollisionObject(&object);

    // Refused while anything of the kit is alive: Bullet would free it through the wrong allocator.
    EXPECT_FALSE(foundation->release());
    EXPECT_EQ(takeLastCode(), kErrorInvalidOperation);
    EXPECT_FALSE(physics->release());
    EXPECT_EQ(takeLastCode(), kErrorInvalidOperation);
}

TEST_F(PhysicsKitTest, ASecondFoundationAndOtherVersionsAreRefused)
{
    CountingAllocator otherAllocator;
    EXPECT_EQ(Foundation::create(kVersion, otherAllocator, errors), nullptr);
    EXPECT_EQ(takeLastCode(), kErrorInvalidOperation);
    EXPECT_EQ(Physics::create(kVersion + 1, *foundation, TolerancesScale()), nullptr);
    EXPECT_EQ(takeLastCode(), kErrorInvalidParameter);
    EXPECT_EQ(Cooking::create(kVersion + 1, *foundation, CookingParams(TolerancesScale())), nullptr);
    EXPECT_EQ(takeLastCode(), kErrorInvalidParameter);
    Cooking* cooking = Cooking::create(kVersion, *foundation, CookingParams(TolerancesScale()));
    ASSERT_NE(cooking, nullptr);
    // Only the scale was passed in, so this is a default of CookingParams that reached the cooking
    // object unchanged.
    EXPECT_FLOAT_EQ(cooking->getParams().meshSizePerformanceTradeOff, 0.55f);
    // TearDown() does not know this object; left alive, it would make the foundation's release
    // fail.
    cooking->release();
    // The total, unlike the balance, would also show a block that was taken and given back: both
    // refusals of the foundation's rules come before the first allocation.
    EXPECT_EQ(otherAllocator.totalBlocks, 0);
}

// Fills all slots, frees the first and shows that the next material takes over exactly that one.
TEST_F(PhysicsKitTest, TheMaterialAfterTheLimitIsRefusedAndAFreedSlotIsReused)
{
    Material* first = physics->createMaterial(1.0f, 1.0f, 0.01f);
    ASSERT_NE(first, nullptr);
    // Starts at 1 because `first` already takes a slot.
    for (uint32_t i = 1; i < kMaxMaterials; ++i)
        ASSERT_NE(physics->createMaterial(0.5f, 0.5f, 0.0f), nullptr) << i;
    EXPECT_EQ(physics->getNbMaterials(), kMaxMaterials);
    EXPECT_TRUE(errors.reports.empty());

    EXPECT_EQ(physics->createMaterial(0.5f, 0.5f, 0.0f), nullptr);
    EXPECT_EQ(takeLastCode(), kErrorInvalidOperation);

    first->release();
    Material* again = physics->createMaterial(0.25f, 0.75f, 0.5f);
    ASSERT_NE(again, nullptr);
    // The first material is the kit's default one: the lowest slot comes first.
    Material* lowest = nullptr;
    // With room for one pointer, only the material in the lowest slot is written and counted.
    ASSERT_EQ(physics->getMaterials(&lowest, 1), 1u);
    EXPECT_EQ(lowest, again);
    // `first` had a dynamic friction of 1.0, so 0.75 proves that the reused slot carries the new
    // values.
    EXPECT_FLOAT_EQ(lowest->getDynamicFriction(), 0.75f);
}

// Friction must be finite and not negative, restitution within 0 to 1 with both ends allowed.
// createMaterial() refuses the whole material; a setter refuses its one value, reports it and
// keeps the old one.
TEST_F(PhysicsKitTest, MaterialValuesAreChecked)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        float staticFriction, dynamicFriction, restitution;
        bool accepted;
    };
    const Row rows[] = {
        {0.6f, 0.6f, 0.0f, true},
        {0.0f, 0.0f, 1.0f, true},
        {-0.1f, 0.6f, 0.0f, false},
        {0.6f, nan, 0.0f, false},
        {0.6f, 0.6f, 1.5f, false},
        {inf, 0.6f, 0.0f, false},
        {0.6f, 0.6f, -0.01f, false},
    };
    for (const Row& row : rows)
    {
        Material* material = physics->createMaterial(row.staticFriction, row.dynamicFriction, row.restitution);
        EXPECT_EQ(material != nullptr, row.accepted) << row.staticFriction << " " << row.dynamicFriction << " " << row.restitution;
        EXPECT_EQ(takeLastCode(), row.accepted ? kErrorNone : kErrorInvalidParameter);
    }

    Material* material = physics->createMaterial(0.6f, 0.6f, 0.0f);
    ASSERT_NE(material, nullptr);
    material->setDynamicFriction(nan);
    material->setStaticFriction(-1.0f);
    material->setRestitution(2.0f);
    // A cast can put any number into the enum, so the setter has to check the range itself.
    material->setFrictionCombineMode(static_cast<CombineMode>(4));
    EXPECT_EQ(errors.reports.size(), 4u);
    EXPECT_FLOAT_EQ(material->getDynamicFriction(), 0.6f);
    EXPECT_FLOAT_EQ(material->getStaticFriction(), 0.6f);
    EXPECT_FLOAT_EQ(material->getRestitution(), 0.0f);
    EXPECT_EQ(material->getFrictionCombineMode(), kCombineAverage);
}

// When two materials differ in mode, one mode serves the pair. The rows show min and multiply
// winning over average, multiply over min, and max over min. In the last one multiply gives 0.5 *
// 0.6 = 0.3, where min would give 0.5.
TEST(PhysicsKitCombine, TheHigherCombineModeWins)
{
    struct Row
    {
        CombineMode mode0;
        float value0;
        CombineMode mode1;
        float value1;
        float expected;
    };
    const Row rows[] = {
        {kCombineAverage, 0.2f, kCombineAverage, 0.6f, 0.4f},
        {kCombineMin, 0.2f, kCombineAverage, 0.6f, 0.2f},
        {kCombineAverage, 0.2f, kCombineMultiply, 0.6f, 0.12f},
        {kCombineMin, 0.2f, kCombineMax, 0.6f, 0.6f},
        {kCombineMultiply, 0.5f, kCombineMin, 0.6f, 0.3f},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(CombineCoefficients(row.mode0, row.value0, row.mode1, row.value1), row.expected)
            << row.mode0 << " " << row.mode1;
}

TEST_F(PhysicsKitTest, SceneTakesItsDescriptorAndChecksItsInputs)
{
    SceneDesc defaults(TolerancesScale{2.0f, 1000.0f, 10.0f});
    EXPECT_FLOAT_EQ(defaults.bounceThresholdVelocity, 2.0f);
    EXPECT_FLOAT_EQ(defaults.meshContactMargin, 0.02f);
    EXPECT_FLOAT_EQ(defaults.contactCorrelationDistance, 0.05f);
    EXPECT_FLOAT_EQ(defaults.frictionOffsetThreshold, 0.08f);
    // Built from a scale alone, a descriptor has its tolerances but neither a filter shader nor a
    // dispatcher. createScene() answers null and reports it.
    EXPECT_FALSE(defaults.isValid());
    EXPECT_EQ(physics->createScene(defaults), nullptr);
    EXPECT_EQ(takeLastCode(), kErrorInvalidParameter);

    QueueDispatcher dispatcher;
    SceneDesc desc(physics->getTolerancesScale());
    desc.filterShader = TestShader;
    desc.cpuDispatcher = &dispatcher;
    desc.flags = kSceneEnableContinuousDetection | kSceneAdaptiveForce;
    desc.gravity = {0.0f, -9.81f, 0.0f};
    scene = physics->createScene(desc);
    ASSERT_NE(scene, nullptr);
    // The two flags set above, or-ed together: the scene keeps them as given and adds none.
    EXPECT_EQ(scene->getFlags(), 0x14u);
    EXPECT_FLOAT_EQ(scene->getGravity().y, -9.81f);
    EXPECT_FLOAT_EQ(scene->getBounceThresholdVelocity(), 2.0f);
    // Not set above, so 0.4 s is the descriptor's default. The sleeping tests count their steps
    // from it.
    EXPECT_FLOAT_EQ(scene->getWakeCounterResetValue(), 0.4f);
    // The bounce threshold is the solver's restitution velocity threshold.
    scene->setBounceThresholdVelocity(3.5f);
    EXPECT_FLOAT_EQ(scene->getWorld().getSolverInfo().m_restitutionVelocityThreshold, 3.5f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    scene->setGravity({0.0f, nan, 0.0f});
    EXPECT_EQ(takeLastCode(), kErrorInvalidParameter);
    scene->setBounceThresholdVelocity(-1.0f);
    EXPECT_EQ(takeLastCode(), kErrorInvalidParameter);
    // A step of no length is an error, not an empty step, so a caller has to leave out simulate()
    // when no time has passed.
    EXPECT_FALSE(scene->simulate(0.0f));
    EXPECT_EQ(takeLastCode(), kErrorInvalidParameter);
    EXPECT_FALSE(scene->simulate(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(takeLastCode(), kErrorInvalidParameter);
    // The refused calls left the last accepted values in place: -9.81 from the descriptor and 3.5
    // from the setter.
    EXPECT_FLOAT_EQ(scene->getGravity().y, -9.81f);
    EXPECT_FLOAT_EQ(scene->getBounceThresholdVelocity(), 3.5f);
}

TEST_F(PhysicsKitTest, AStepOnZeroWorkersRunsInTheWaitLoopAndTakesExactlyDt)
{
    QueueDispatcher dispatcher;
    ASSERT_NE(makeScene(dispatcher), nullptr);
    btSphereShape sphere(0.5f);
    btRigidBody body(1.0f, nullptr, &sphere, btVector3(1.0f, 1.0f, 1.0f));
    scene->getWorld().addRigidBody(&body);

    DoneTask completion;
    completion.setContinuation(*scene->getTaskManager(), nullptr);
    ASSERT_TRUE(scene->simulate(0.02f, &completion));
    // Drops the test's own reference, but only after simulate() has tied the completion to the
    // step. Dropped earlier, the last reference would be gone and the completion could run ahead
    // of the step.
    completion.removeReference();
    // No task has run yet, as only runOne() runs them. A fetch that does not wait answers false
    // and leaves the step open.
    EXPECT_FALSE(scene->fetchResults(false));

    // Nothing that changes the scene is accepted until the step's results are fetched.
    scene->setGravity({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(takeLastCode(), kErrorInvalidOperation);
    EXPECT_FALSE(scene->simulate(0.02f));
    EXPECT_EQ(takeLastCode(), kErrorInvalidOperation);
    EXPECT_FALSE(scene->release());
    EXPECT_EQ(takeLastCode(), kErrorInvalidOperation);

    int jobs = 0;
    // An empty queue ends the loop as well, so a step that never completes fails the checks below
    // instead of hanging the test.
    while (!completion.done.load(std::memory_order_acquire) && dispatcher.runOne())
        ++jobs;
    EXPECT_TRUE(completion.done);
    EXPECT_EQ(jobs, 2); // the step, then its completion
    EXPECT_TRUE(scene->fetchResults(false));
    // One whole step of the length asked for: -10 * 0.02 = -0.2. Bullet's default fixed step of
    // 1/60 s would give about -0.167.
    EXPECT_FLOAT_EQ(body.getLinearVelocity().y(), -10.0f * 0.02f);
    // The setGravity() refused during the step left no trace.
    EXPECT_FLOAT_EQ(scene->getGravity().y, -10.0f);
    scene->getWorld().removeRigidBody(&body);
}

TEST_F(PhysicsKitTest, ABlockingFetchWaitsForAStepOnAnotherThread)
{
    // Declared before the completion and so destroyed after it. The destructor's join would come
    // too late for a thread still inside the completion, which is why the test joins explicitly
    // before it returns.
    ThreadDispatcher dispatcher;
    ASSERT_NE(makeScene(dispatcher), nullptr);
    DoneTask completion;
    completion.setContinuation(*scene->getTaskManager(), nullptr);
    ASSERT_TRUE(scene->simulate(0.02f, &completion));
    completion.removeReference();
    EXPECT_TRUE(scene->fetchResults(true));
    // With the results fetched no step is open, and a check that does not wait answers true.
    EXPECT_TRUE(scene->checkResults(false));
    // The completion runs after the step's results are ready, on whichever thread dropped its last reference.
    dispatcher.joinAll();
    EXPECT_TRUE(completion.done);
}

// The shader's answer is remembered for a pair and asked for again only when a filter changes. The
// call counts of TestShader and of the scene show which answers came from memory.
TEST_F(PhysicsKitTest, TheFilterShaderIsAskedOncePerPairUntilAFilterChanges)
{
    QueueDispatcher dispatcher;
    ASSERT_NE(makeScene(dispatcher), nullptr);
    btSphereShape sphere(1.0f);
    btCollisionObject objects[2];
    ShapeFilter filters[2];
    for (int i = 0; i < 2; ++i)
    {
        objects[i].setCollisionShape(&sphere);
        // Centres 0.5 apart with radius 1: the bounds overlap, so the broadphase has a pair to ask
        // about.
        objects[i].getWorldTransform().setOrigin(btVector3(0.5f * i, 0.0f, 0.0f));
        // The filter goes on before the object enters the world, because adding the second object
        // makes the pair and asks the shader right there, without a step.
        ASSERT_TRUE(SetShapeFilter(*scene, objects[i], filters[i], 0, FilterData{0, 0, 1, 0}));
        scene->getWorld().addCollisionObject(&objects[i]);
    }
    btOverlappingPairCache* pairs = scene->getWorld().getPairCache();
    EXPECT_EQ(pairs->getNumOverlappingPairs(), 1);
    EXPECT_EQ(s_ShaderCalls, 1);

    btOverlapFilterCallback* filter = pairs->getOverlapFilterCallback();
    btBroadphaseProxy* proxy0 = objects[0].getBroadphaseHandle();
    btBroadphaseProxy* proxy1 = objects[1].getBroadphaseHandle();
    // The proxies are passed in the other order and no new call is made: the remembered answer
    // does not depend on the order.
    EXPECT_TRUE(filter->needBroadphaseCollision(proxy1, proxy0));
    EXPECT_EQ(s_ShaderCalls, 1);

    // Collisions off on one shape: asked again, and the pair goes.
    ASSERT_TRUE(SetShapeFilter(*scene, objects[1], filters[1], 0, FilterData{0, 0, 1 | 0x10, 0}));
    EXPECT_EQ(s_ShaderCalls, 2);
    EXPECT_EQ(pairs->getNumOverlappingPairs(), 0);
    // The handle is read again instead of using proxy1, which may be stale once the filter change
    // has made the object's pairs anew.
    EXPECT_FALSE(filter->needBroadphaseCollision(proxy0, objects[1].getBroadphaseHandle()));
    // A refusal is remembered just as an acceptance is.
    EXPECT_EQ(s_ShaderCalls, 2);
    EXPECT_EQ(scene->getFilterShaderCallCount(), 2u);

    // Back on, as a trigger.
    ASSERT_TRUE(SetShapeFilter(*scene, objects[1], filters[1], kFilterObjectTrigger, FilterData{0, 0, 1, 0}));
    // The pair is back without a step: SetShapeFilter() has the pairs looked for again at once.
    EXPECT_EQ(pairs->getNumOverlappingPairs(), 1);
    EXPECT_EQ(s_ShaderCalls, 3);
    for (btCollisionObject& object : objects)
        scene->getWorld().removeCollisionObject(&object);
}

TEST_F(PhysicsKitTest, TheStepsPairTableFindsWhatItHoldsAndRefillsWithoutAllocating)
{
    ShapePairTable<uint32_t> table;
    // Keys made of fake, 16-byte aligned shape addresses.
    auto key = [](uint32_t i) {
        // The addresses are only hashed and compared, never followed. The first ones stay below
        // 0x14000 and the second ones start at 0x90000, so no address appears on both sides and
        // all keys differ.
        return ShapePairKey(reinterpret_cast<const Shape*>(uintptr_t(0x10000 + 16 * i)),
                            reinterpret_cast<const Shape*>(uintptr_t(0x90000 + 32 * i)));
    };
    auto fill = [&] {
        bool inserted = false;
        for (uint32_t i = 0; i < 1000; ++i)
        {
            EXPECT_EQ(i, table.insert(key(i), i, inserted));
            EXPECT_TRUE(inserted);
        }
        // A key that is present keeps its value: insert() answers the stored 7, not the 99
        // offered, and says that nothing was inserted.
        EXPECT_EQ(7u, table.insert(key(7), 99, inserted));
        EXPECT_FALSE(inserted);
    };
    fill();
    EXPECT_EQ(1000u, table.size());
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_NE(nullptr, table.find(key(i)));
    // Keys 0 to 999 were inserted, so this is the first one that was not.
    EXPECT_EQ(nullptr, table.find(key(1000)));
    size_t visited = 0;
    // Counts an entry only if its key is the one made from its value, so the sum of 1000 also
    // proves that keys and values stayed together.
    table.forEach([&](const ShapePairKey& k, uint32_t value) { visited += k == key(value); });
    EXPECT_EQ(1000u, visited);

    table.clear();
    EXPECT_EQ(0u, table.size());
    EXPECT_FALSE(table.contains(key(3)));
    // Taken after clear(). An unchanged total means that the emptied table kept its room and the
    // second fill asked for no block.
    const int blocks = allocator.totalBlocks;
    fill();
    EXPECT_EQ(blocks, allocator.totalBlocks);
}

// Adds a scene on a queue, a plain material and a list of actors to release. An actor belongs
// either to the list or to the test, never to both, or it would be released twice.
class PhysicsKitActorTest : public PhysicsKitTest
{
protected:
    void SetUp() override
    {
        PhysicsKitTest::SetUp();
        ASSERT_NE(makeScene(dispatcher), nullptr);
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        ASSERT_NE(material, nullptr);
    }

    void TearDown() override
    {
        // Before the base teardown, which releases the scene and the physics object these actors
        // belong to.
        for (RigidActor* actor : actors)
            actor->release();
        PhysicsKitTest::TearDown();
    }

    // Hands the actor to the list and returns it in its own type, so a RigidDynamic stays one for
    // the caller although the list holds RigidActor pointers.
    template<class Actor>
    Actor* keep(Actor* actor)
    {
        EXPECT_NE(actor, nullptr);
        actors.push_back(actor);
        return actor;
    }

    RigidStatic* makeGround()
    {
        // A centre at -0.5 and a half height of 0.5 put the top at y = 0, so a box of half extent
        // 0.5 rests with its centre at y = 0.5.
        RigidStatic* ground = keep(physics->createRigidStatic(Transform{{}, {0.0f, -0.5f, 0.0f}}));
        ground->createShape(Geometry::Box({10.0f, 0.5f, 10.0f}), *material, kShapeSimulation | kShapeSceneQuery);
        scene->addActor(*ground);
        return ground;
    }

    // Takes whole steps, fetched one by one, so the scene accepts changes again on return. A
    // failed assertion leaves only this helper; the calling test goes on with the failure
    // recorded.
    void step(int count, float dt = 0.02f)
    {
        for (int i = 0; i < count; ++i)
        {
            ASSERT_TRUE(scene->simulate(dt));
            // Drained before the blocking fetch, as no other thread would run the tasks it waits
            // for.
            while (dispatcher.runOne())
            {
            }
            ASSERT_TRUE(scene->fetchResults(true));
        }
    }

    QueueDispatcher dispatcher;
    Material* material = nullptr;
    std::vector<RigidActor*> actors;
};

TEST_F(PhysicsKitActorTest, ABoxFallsAndRestsOnTheGroundWithTheCombinedFriction)
{
    makeGround();
    Material* rough = physics->createMaterial(0.9f, 0.9f, 0.0f);
    rough->setFrictionCombineMode(kCombineMax);
    RigidDynamic* box = keep(physics->createRigidDynamic(Transform{{}, {0.0f, 2.0f, 0.0f}}));
    box->createShape(Geometry::Box({0.5f, 0.5f, 0.5f}), *rough, kShapeSimulation | kShapeSceneQuery);
    RigidBodyExt::setMassAndUpdateInertia(*box, 1.0f);
    scene->addActor(*box);
    // 150 steps are 3 s. The box falls 1.5 m in sqrt(2 * 1.5 / 10) = 0.55 s and has the rest of
    // the time to settle.
    step(150);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.02f);
    EXPECT_NEAR(box->getLinearVelocity().y, 0.0f, 0.05f);
    btCollisionDispatcher& contacts = *static_cast<btCollisionDispatcher*>(scene->getWorld().getDispatcher());
    ASSERT_GE(contacts.getNumManifolds(), 1);
    btPersistentManifold* manifold = contacts.getManifoldByIndexInternal(0);
    ASSERT_GT(manifold->getNumContacts(), 0);
    // The box's max mode wins over the ground's average: max(0.9, 0.5) = 0.9, where the average
    // would be 0.7.
    EXPECT_FLOAT_EQ(manifold->getContactPoint(0).m_combinedFriction, 0.9f);
}

TEST_F(PhysicsKitActorTest, MassFramesComeFromTheSimulationShapesByVolume)
{
    RigidDynamic* body = keep(physics->createRigidDynamic(Transform()));
    // Box() takes half extents, so this one has a volume of 2 * 2 * 2 = 8 and the next one of 1.
    Shape* big = body->createShape(Geometry::Box({1.0f, 1.0f, 1.0f}), *material, kShapeSimulation);
    big->setLocalPose(Transform{{}, {-1.0f, 0.0f, 0.0f}});
    Shape* small = body->createShape(Geometry::Box({0.5f, 0.5f, 0.5f}), *material, kShapeSimulation);
    small->setLocalPose(Transform{{}, {1.0f, 0.0f, 0.0f}});
    // By volume this sphere would weigh 113 against 9 and pull the centre far to its side. Only
    // simulation shapes count towards the mass.
    Shape* trigger = body->createShape(Geometry::Sphere(3.0f), *material, kShapeTrigger);
    trigger->setLocalPose(Transform{{}, {5.0f, 0.0f, 0.0f}});
    RigidBodyExt::setMassAndUpdateInertia(*body, 9.0f);
    // Volumes 8 and 1: masses 8 and 1, centre at (-8 + 1) / 9.
    EXPECT_FLOAT_EQ(body->getMass(), 9.0f);
    EXPECT_NEAR(body->getCMassLocalPose().p.x, -7.0f / 9.0f, 1e-5f);
    // The actor's pose stays where it was; the Bullet body sits at the centre of mass.
    EXPECT_FLOAT_EQ(body->getGlobalPose().p.x, 0.0f);
    // Shape poses are relative to the actor, not to the centre of mass: measured from there, x
    // would be off by 0.78.
    EXPECT_FLOAT_EQ(trigger->getGlobalPose().p.x, 5.0f);
}

TEST_F(PhysicsKitActorTest, ActorPairsFollowTheirKindsAndTriggers)
{
    RigidStatic* ground = makeGround();
    Shape* zone = ground->createShape(Geometry::Box({1.0f, 1.0f, 1.0f}), *material, kShapeSceneQuery | kShapeTrigger);
    // Relative to the ground's centre at y = -0.5, so the zone spans 0 to 2 in the world. It
    // overlaps the wall (0 to 1) and the mover (0.5 to 1.5), which also overlap each other.
    zone->setLocalPose(Transform{{}, {0.0f, 1.5f, 0.0f}});
    RigidStatic* wall = keep(physics->createRigidStatic(Transform{{}, {0.0f, 0.5f, 0.0f}}));
    wall->createShape(Geometry::Box({0.5f, 0.5f, 0.5f}), *material, kShapeSimulation | kShapeSceneQuery);
    scene->addActor(*wall);
    RigidDynamic* mover = keep(physics->createRigidDynamic(Transform{{}, {0.0f, 1.0f, 0.0f}}));
    mover->createShape(Geometry::Sphere(0.5f), *material, kShapeSimulation | kShapeSceneQuery);
    mover->setRigidBodyFlag(kRigidBodyKinematic, true);
    scene->addActor(*mover);
    step(1);
    // Static with static never pairs; a kinematic actor pairs with the static trigger only.
    btOverlappingPairCache& pairs = *scene->getWorld().getPairCache();
    int kinematicPairs = 0;
    for (int i = 0; i < pairs.getNumOverlappingPairs(); ++i)
    {
        const btBroadphasePair& pair = pairs.getOverlappingPairArray()[i];
        // The kit keeps the ShapeFilter of an object in Bullet's untyped user pointer. The casts
        // check nothing and hold only for objects that the kit itself put into the world.
        const auto* filter0 = static_cast<const ShapeFilter*>(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getUserPointer());
        const auto* filter1 = static_cast<const ShapeFilter*>(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getUserPointer());
        EXPECT_FALSE(filter0->actorKind == kActorKindStatic && filter1->actorKind == kActorKindStatic);
        kinematicPairs += filter0->actorKind == kActorKindKinematic || filter1->actorKind == kActorKindKinematic;
        EXPECT_TRUE((filter0->attributes | filter1->attributes) & kFilterObjectTrigger);
    }
    EXPECT_EQ(kinematicPairs, 1);
    // Made dynamic, the body pairs with the wall as well.
    mover->setRigidBodyFlag(kRigidBodyKinematic, false);
    step(1);
    // The mover with the zone and the mover with the wall. The ground's own box ends at y = 0,
    // about 0.5 below the sphere, and stays out.
    EXPECT_EQ(pairs.getNumOverlappingPairs(), 2);
}

TEST_F(PhysicsKitActorTest, SingleGeometryQueriesUseTheExactShape)
{
    // A turn of 45 degrees about z: the sine and cosine of half the angle, 22.5 degrees.
    const Transform turned{{0.0f, 0.0f, 0.38268343f, 0.92387953f}, {1.0f, 2.0f, 3.0f}};
    const Bounds box = GeometryQuery::getWorldBounds(Geometry::Box({0.5f, 0.5f, 0.5f}), Transform());
    EXPECT_FLOAT_EQ(box.maximum.x, 0.5f);
    const Bounds capsule = GeometryQuery::getWorldBounds(Geometry::Capsule(0.5f, 1.0f), turned);
    // The capsule's axis is its local x, with half length 1. Turned by 45 degrees it covers 0.7071
    // along x, and the radius of 0.5 is added at both ends.
    EXPECT_NEAR(capsule.maximum.x - capsule.minimum.x, 2.0f * (0.5f + 0.70710678f), 1e-5f);
    // The turn is about z and leaves the extent there alone: 3 + 0.5.
    EXPECT_NEAR(capsule.maximum.z, 3.5f, 1e-5f);

    RaycastHit hit;
    EXPECT_EQ(GeometryQuery::raycast({-5.0f, 0.2f, 0.0f}, {1.0f, 0.0f, 0.0f}, Geometry::Box({0.5f, 0.5f, 0.5f}), Transform(),
                                     100.0f, kHitPosition | kHitNormal | kHitDistance, 1, hit),
              1u);
    // From x = -5 to the face at x = -0.5. The second ray is only 4 long and ends before it.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    EXPECT_EQ(GeometryQuery::raycast({-5.0f, 0.2f, 0.0f}, {1.0f, 0.0f, 0.0f}, Geometry::Box({0.5f, 0.5f, 0.5f}), Transform(),
                                     4.0f, kHitDistance, 1, hit),
              0u);
}

// The scene's wake counter reset value (0.4 s) in steps of 0.02 s.
constexpr int kWakeCounterSteps = 20;

TEST_F(PhysicsKitActorTest, RestingBodiesFallAsleepAfterTheWakeCounterTime)
{
    makeGround();
    struct Case
    {
        const char* name;
        Geometry geometry;
        float restHeight;
    };
    const Case cases[] = {{"box", Geometry::Box({0.5f, 0.5f, 0.5f}), 0.5f},
                          {"long plank", Geometry::Box({2.0f, 0.05f, 0.25f}), 0.05f},
                          {"sphere", Geometry::Sphere(0.5f), 0.5f}};
    float x = -6.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RigidDynamic* body = keep(physics->createRigidDynamic(Transform{{}, {x, c.restHeight, 0.0f}}));
        // The bodies stand at x = -6, 0 and 6: clear of each other and on the ground, which
        // reaches 10 to each side.
        x += 6.0f;
        body->createShape(c.geometry, *material, kShapeSimulation | kShapeSceneQuery);
        RigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
        scene->addActor(*body);
        // Awake after 18 steps (0.36 s) and asleep after 24 (0.48 s): the two checks enclose the
        // 0.4 s and leave a few steps for settling.
        step(kWakeCounterSteps - 2);
        EXPECT_FALSE(body->isSleeping());
        step(6);
        EXPECT_TRUE(body->isSleeping());
        EXPECT_NEAR(body->getGlobalPose().p.y, c.restHeight, 0.02f);
    }
}

// An awake neighbour must not keep a body awake by being near, but must wake it by touching it.
TEST_F(PhysicsKitActorTest, ARestingBodySleepsBesideAnAwakeOneItDoesNotTouch)
{
    makeGround();
    // 5 cm apart: their bounds come near, they never touch.
    RigidDynamic* resting = keep(physics->createRigidDynamic(Transform{{}, {0.0f, 0.5f, 0.0f}}));
    RigidDynamic* kept = keep(physics->createRigidDynamic(Transform{{}, {1.05f, 0.5f, 0.0f}}));
    for (RigidDynamic* body : {resting, kept})
    {
        body->createShape(Geometry::Box({0.5f, 0.5f, 0.5f}), *material, kShapeSimulation | kShapeSceneQuery);
        RigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
        scene->addActor(*body);
    }
    for (int i = 0; i < kWakeCounterSteps + 5; ++i)
    {
        // Called before each step, so the counter of this one never gets to run out.
        kept->wakeUp();
        step(1);
    }
    EXPECT_TRUE(resting->isSleeping());
    EXPECT_FALSE(kept->isSleeping());

    // Pushed against it, the awake one wakes it.
    kept->setLinearVelocity({-1.0f, 0.0f, 0.0f});
    bool woken = false;
    // Friction slows the box by about 0.5 * 10 = 5 m/s², so from 1 m/s it could slide 0.1 m. It
    // closes the 0.05 m gap in about four steps; ten leave room.
    for (int i = 0; i < 10 && !woken; ++i)
    {
        step(1);
        woken = !resting->isSleeping();
    }
    EXPECT_TRUE(woken);
}

TEST_F(PhysicsKitActorTest, ATurningWheelSleepsWhenItsEnergyPerUnitMassIsBelowTheThreshold)
{
    // A free ball turning about its centre: 1/2 w^2 I/m with I/m = 2/5 r^2 against the threshold.
    struct Case
    {
        float radius;
        // A multiple of 0.005, not of the row's own threshold. The third row has an energy of 1.4
        // * 0.005 = 0.007 and sleeps because its threshold is 0.02.
        float energyRatio;
        // The energy has to be below it, not equal: with 0, as in the last row, even a wheel at
        // rest stays awake.
        float threshold;
        bool sleeps;
    };
    const Case cases[] = {
        {1.0f, 0.6f, 0.005f, true},
        {2.0f, 1.4f, 0.005f, false},
        // The body's own threshold, kept when its mass properties are made again.
        {2.0f, 1.4f, 0.02f, true},
        {1.0f, 0.0f, 0.0f, false},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", energy ratio " << c.energyRatio << ", threshold "
                                        << c.threshold);
        RigidDynamic* wheel = keep(physics->createRigidDynamic(Transform{{}, {x, 0.0f, 0.0f}}));
        x += 10.0f;
        wheel->createShape(Geometry::Sphere(c.radius), *material, kShapeSimulation | kShapeSceneQuery);
        // Without gravity and damping nothing changes the spin, so the energy chosen below holds
        // for the whole run and an awake wheel must still have its spin at the end.
        wheel->setActorFlag(kActorDisableGravity, true);
        wheel->setAngularDamping(0.0f);
        wheel->setSleepThreshold(c.threshold);
        // The mass of 3 must not matter, as the threshold is compared with energy per unit mass.
        RigidBodyExt::setMassAndUpdateInertia(*wheel, 3.0f);
        scene->addActor(*wheel);
        const float inertiaPerMass = 0.4f * c.radius * c.radius;
        // Solves 1/2 w² I/m = ratio * 0.005 for w. Radius 1 and ratio 0.6: I/m = 0.4, w =
        // sqrt(0.006 / 0.4) = 0.122 rad/s, which sleeps. Radius 2 and ratio 1.4: I/m = 1.6, w =
        // 0.094, slower and yet too much energy to sleep.
        const float spin = std::sqrt(2.0f * c.energyRatio * 0.005f / inertiaPerMass);
        wheel->setAngularVelocity({0.0f, 0.0f, spin});
        step(kWakeCounterSteps + 5);
        EXPECT_EQ(wheel->isSleeping(), c.sleeps);
        if (!c.sleeps)
            EXPECT_NEAR(wheel->getAngularVelocity().z, spin, 1e-4f);
    }
}

TEST_F(PhysicsKitActorTest, TheSolverSweepsAsOftenAsTheMostDemandingActorAsks)
{
    struct Case
    {
        uint32_t position[2];
        uint32_t velocity[2];
        int sweeps;
    };
    // Position and velocity iterations are added for each actor and the largest sum counts. The
    // last row gives 8 + 1 = 9 and 2 + 9 = 11, so 11; taking the two maxima apart would give 8 + 9
    // = 17.
    const Case cases[] = {{{6, 6}, {1, 1}, 7}, {{4, 9}, {1, 2}, 11}, {{8, 2}, {1, 9}, 11}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "actors " << c.position[0] << "/" << c.velocity[0] << " and " << c.position[1] << "/"
                                        << c.velocity[1]);
        std::vector<RigidDynamic*> bodies;
        for (int i = 0; i < 2; ++i)
        {
            RigidDynamic* body = physics->createRigidDynamic(Transform{{}, {float(i) * 3.0f, 0.0f, 0.0f}});
            body->createShape(Geometry::Sphere(0.5f), *material, kShapeSimulation | kShapeSceneQuery);
            body->setSolverIterationCounts(c.position[i], c.velocity[i]);
            scene->addActor(*body);
            bodies.push_back(body);
        }
        step(1);
        EXPECT_EQ(scene->getWorld().getSolverInfo().m_numIterations, c.sweeps);
        // Not handed to keep(): they leave the scene here, so the next row's count depends on its
        // own two actors alone.
        for (RigidDynamic* body : bodies)
            body->release();
    }
}

// Ten boxes dropped in a column, as the boxes of a falling pile land on each other, at the
// iterations of a rigid body of the engine: the column comes to rest upright and sleeps.
TEST_F(PhysicsKitActorTest, AColumnOfTenDroppedBoxesComesToRestAndSleeps)
{
    makeGround();
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u})
    {
        SCOPED_TRACE(testing::Message() << "offsets " << seed);
        // Each box up to 1 mm off the column's axis.
        auto offset = [&seed] {
            // Unsigned arithmetic wraps at 32 bits, so a seed gives the same sequence, and thus
            // the same column, on each run.
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits over 2^24 lie from 0 to just below 1, which becomes -1 mm to 1 mm:
            // 0.75, for example, gives (0.75 - 0.5) * 0.002 = 0.5 mm.
            return (float(seed >> 8) / 16777216.0f - 0.5f) * 2e-3f;
        };
        std::vector<RigidDynamic*> column;
        for (int i = 0; i < 10; ++i)
        {
            const float x = offset();
            // Boxes 1 m high start 1.2 m apart, so gaps of 0.2 m close one after another as the
            // column lands. The tenth starts at 2 + 1.2 * 9 = 12.8.
            RigidDynamic* box = physics->createRigidDynamic(Transform{{}, {x, 2.0f + 1.2f * float(i), offset()}});
            box->createShape(Geometry::Box({0.5f, 0.5f, 0.5f}), *material, kShapeSimulation | kShapeSceneQuery);
            RigidBodyExt::setMassAndUpdateInertia(*box, 1.0f);
            box->setSolverIterationCounts(6, 1);
            box->setSleepThreshold(0.005f);
            scene->addActor(*box);
            column.push_back(box);
        }
        // Five seconds. The top box has to come down from 12.8 to 9.5, after which the column must
        // calm down and stay calm for the wake counter's time.
        step(300, 1.0f / 60.0f);
        for (size_t i = 0; i < column.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "box " << i);
            const Vec3 p = column[i]->getGlobalPose().p;
            EXPECT_TRUE(column[i]->isSleeping());
            EXPECT_LT(std::hypot(p.x, p.z), 0.5f);
            // Box i rests on i others, so its centre is at 0.5 + i, the tenth at 9.5. In a toppled
            // column the upper boxes would lie lower.
            EXPECT_NEAR(p.y, 0.5f + float(i), 0.05f);
        }
        // Released here instead of at teardown, so the next seed drops its boxes onto empty
        // ground.
        for (RigidDynamic* box : column)
            box->release();
    }
}

TEST_F(PhysicsKitActorTest, ASleepingBodyWakesOnAContactOrAWakeCall)
{
    makeGround();
    RigidDynamic* resting = keep(physics->createRigidDynamic(Transform{{}, {0.0f, 0.5f, 0.0f}}));
    resting->createShape(Geometry::Box({0.5f, 0.5f, 0.5f}), *material, kShapeSimulation | kShapeSceneQuery);
    RigidBodyExt::setMassAndUpdateInertia(*resting, 1.0f);
    scene->addActor(*resting);
    step(kWakeCounterSteps + 5);
    ASSERT_TRUE(resting->isSleeping());

    resting->wakeUp();
    // wakeUp() takes effect at once, without a step.
    EXPECT_FALSE(resting->isSleeping());
    step(kWakeCounterSteps + 5);
    ASSERT_TRUE(resting->isSleeping());

    // A box dropped onto it from 1 m.
    RigidDynamic* falling = keep(physics->createRigidDynamic(Transform{{}, {0.0f, 2.5f, 0.0f}}));
    falling->createShape(Geometry::Box({0.5f, 0.5f, 0.5f}), *material, kShapeSimulation | kShapeSceneQuery);
    RigidBodyExt::setMassAndUpdateInertia(*falling, 1.0f);
    scene->addActor(*falling);
    bool woken = false;
    // A fall of 1 m takes sqrt(2 / 10) = 0.45 s, about 23 steps.
    for (int i = 0; i < 40 && !woken; ++i)
    {
        step(1);
        woken = !resting->isSleeping();
    }
    EXPECT_TRUE(woken);
    // The falling box touches when its centre is near 1.5. Being below 1.6 shows that the landing
    // woke the other one, not the mere arrival of a new body.
    EXPECT_LT(falling->getGlobalPose().p.y, 1.6f);
}

TEST_F(PhysicsKitActorTest, ActorsRefuseChangesDuringAStepAndBadValues)
{
    RigidDynamic* body = keep(physics->createRigidDynamic(Transform()));
    body->createShape(Geometry::Sphere(0.5f), *material, kShapeSimulation);
    scene->addActor(*body);
    // The negative radius yields no shape, and the body keeps the one it has.
    EXPECT_EQ(body->createShape(Geometry::Sphere(-1.0f), *material, kShapeSimulation), nullptr);
    EXPECT_EQ(takeLastCode(), kErrorInvalidParameter);
    body->setMass(0.0f);
    EXPECT_EQ(takeLastCode(), kErrorInvalidParameter);
    EXPECT_EQ(physics->createRigidStatic(Transform{{}, {NAN, 0.0f, 0.0f}}), nullptr);
    EXPECT_EQ(takeLastCode(), kErrorInvalidParameter);
    ASSERT_TRUE(scene->simulate(0.02f));
    body->setGlobalPose(Transform());
    EXPECT_EQ(takeLastCode(), kErrorInvalidOperation);
    EXPECT_FALSE(physics->release());
    EXPECT_EQ(takeLastCode(), kErrorInvalidOperation);
    // The step must be finished and fetched even though the test is done with it; the teardown
    // could not release the scene while it is open.
    while (dispatcher.runOne())
    {
    }
    EXPECT_TRUE(scene->fetchResults(true));
}

// Answers none for shapes whose query word0 is in the skipped set; every hit blocks or touches.
class WordFilter final : public QueryFilterCallback
{
public:
    QueryHitType preFilter(const FilterData&, const Shape& shape, const RigidActor&) override
    {
        return shape.getQueryFilterData().word0 == skipped ? kQueryHitNone : kQueryHitBlock;
    }
    QueryHitType postFilter(const FilterData&, const RaycastHit& hit) override
    {
        // A hit at distance 0 is dropped whatever postAnswer says.
        return hit.distance > 0.0f ? postAnswer : kQueryHitNone;
    }
    // No shape in these tests sets this word, so by default none is skipped.
    uint32_t skipped = 0xFFFFFFFFu;
    QueryHitType postAnswer = kQueryHitBlock;
};

TEST_F(PhysicsKitActorTest, SceneRaycastsReportTheNearestBlockingShape)
{
    // Along +x from -10: a trigger box at -6 (own object), a body of two spheres at -3 and 0
    // (a compound), a simulation-only box at 3, a static box at 6.
    RigidStatic* zone = keep(physics->createRigidStatic(Transform{{}, {-6.0f, 0.0f, 0.0f}}));
    Shape* trigger = zone->createShape(Geometry::Box({0.5f, 0.5f, 0.5f}), *material, kShapeSceneQuery | kShapeTrigger);
    trigger->setQueryFilterData({1, 0, 0, 0});
    scene->addActor(*zone);
    RigidDynamic* body = keep(physics->createRigidDynamic(Transform{{}, {-1.5f, 0.0f, 0.0f}}));
    body->setActorFlag(kActorDisableGravity, true);
    Shape* near = body->createShape(Geometry::Sphere(0.5f), *material, kShapeSimulation | kShapeSceneQuery);
    // Local to the body at x = -1.5, which puts this sphere at -3 in the world and the other one,
    // at local 1.5, at 0.
    near->setLocalPose(Transform{{}, {-1.5f, 0.0f, 0.0f}});
    near->setQueryFilterData({2, 0, 0, 0});
    Shape* far = body->createShape(Geometry::Sphere(0.5f), *material, kShapeSimulation | kShapeSceneQuery);
    far->setLocalPose(Transform{{}, {1.5f, 0.0f, 0.0f}});
    scene->addActor(*body);
    RigidStatic* hidden = keep(physics->createRigidStatic(Transform{{}, {3.0f, 0.0f, 0.0f}}));
    hidden->createShape(Geometry::Box({0.5f, 0.5f, 0.5f}), *material, kShapeSimulation);
    scene->addActor(*hidden);
    RigidStatic* wall = keep(physics->createRigidStatic(Transform{{}, {6.0f, 0.0f, 0.0f}}));
    Shape* wallShape = wall->createShape(Geometry::Box({0.5f, 0.5f, 0.5f}), *material, kShapeSimulation | kShapeSceneQuery);
    scene->addActor(*wall);

    struct Case
    {
        Vec3 origin;
        Vec3 direction;
        float distance;
        uint32_t skipped;
        QueryHitType postAnswer;
        Shape* expected;
        float expectedDistance;
    };
    // The largest finite float, passed as a ray without a limit. The distances must still come out
    // right to 1e-3.
    const float huge = 3.4028235e38f;
    // Expected distances run from the origin to the near face. From -10 to the trigger's face at
    // -6.5 is 3.5; with the trigger skipped, the sphere's at -3.5 gives 6.5, out of reach for the
    // ray of length 5. From 10 backwards the wall's face at 6.5 gives 3.5.
    const Case cases[] = {
        {{-10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, huge, 0xFFFFFFFFu, kQueryHitBlock, trigger, 3.5f},
        {{-10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, huge, 1, kQueryHitBlock, near, 6.5f},
        {{-10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 5.0f, 1, kQueryHitBlock, nullptr, 0.0f},
        {{-2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, huge, 0xFFFFFFFFu, kQueryHitBlock, far, 1.5f},
        // Past the body, the simulation-only box is not queried.
        {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, huge, 0xFFFFFFFFu, kQueryHitBlock, wallShape, 4.5f},
        {{10.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, huge, 0xFFFFFFFFu, kQueryHitBlock, wallShape, 3.5f},
        // Touches never block.
        {{-10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, huge, 0xFFFFFFFFu, kQueryHitTouch, nullptr, 0.0f},
        {{-10.0f, 2.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, huge, 0xFFFFFFFFu, kQueryHitBlock, nullptr, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "origin x " << c.origin.x << ", skipped " << c.skipped << ", distance " << c.distance);
        WordFilter filter;
        filter.skipped = c.skipped;
        filter.postAnswer = c.postAnswer;
        RaycastHit hit;
        const bool found = scene->raycast(c.origin, c.direction, c.distance, hit, QueryFilterData(), &filter);
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found)
            continue;
        EXPECT_EQ(hit.shape, c.expected);
        // Both spheres share one Bullet object, so the hit has to be led back to the right shape
        // and from there to its actor.
        EXPECT_EQ(hit.actor, &c.expected->getActor());
        EXPECT_NEAR(hit.distance, c.expectedDistance, 1e-3f);
        EXPECT_NEAR(hit.position.x, c.origin.x + c.direction.x * c.expectedDistance, 1e-3f);
        EXPECT_NEAR(hit.normal.x, -c.direction.x, 1e-3f);
        // Spheres and boxes have no triangle to name; all bits set stands for no face.
        EXPECT_EQ(hit.faceIndex, 0xFFFFFFFFu);
    }

    // Without a filter every query shape blocks.
    RaycastHit hit;
    ASSERT_TRUE(scene->raycast({-10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, huge, hit, QueryFilterData(), nullptr));
    EXPECT_EQ(hit.shape, trigger);
}

TEST_F(PhysicsKitActorTest, ARayStartingInsideAShapeDoesNotHitIt)
{
    RigidStatic* box = keep(physics->createRigidStatic(Transform()));
    box->createShape(Geometry::Box({1.0f, 1.0f, 1.0f}), *material, kShapeSimulation | kShapeSceneQuery);
    scene->addActor(*box);
    WordFilter filter;
    RaycastHit hit;
    // Neither an exit face nor a hit at distance 0, filtered or not.
    EXPECT_FALSE(scene->raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 10.0f, hit, QueryFilterData(), &filter));
    // The far face at y = 1 is 0.8 away and well within the ray, but it is met from the inside.
    EXPECT_FALSE(scene->raycast({0.5f, 0.2f, 0.0f}, {0.0f, 1.0f, 0.0f}, 10.0f, hit, QueryFilterData(), &filter));
    EXPECT_FALSE(scene->raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 10.0f, hit, QueryFilterData(), nullptr));
}

// The short steps of slow particles start within a centimetre of a surface, closer than Bullet's
// convex casts see: boxes and capsules are hit from any distance outside them.
TEST_F(PhysicsKitActorTest, ARayStartingJustOutsideABoxOrCapsuleHitsIt)
{
    // A turn of 30 degrees about y, given by the sine and cosine of 15. The top stays at y = 1.
    const Quat turned{0.0f, 0.25881905f, 0.0f, 0.96592583f};
    RigidStatic* box = keep(physics->createRigidStatic(Transform{turned, {0.0f, 0.0f, 0.0f}}));
    box->createShape(Geometry::Box({1.0f, 1.0f, 1.0f}), *material, kShapeSimulation | kShapeSceneQuery);
    scene->addActor(*box);
    RigidStatic* capsule = keep(physics->createRigidStatic(Transform{{}, {10.0f, 0.0f, 0.0f}}));
    capsule->createShape(Geometry::Capsule(0.5f, 1.0f), *material, kShapeSimulation | kShapeSceneQuery);
    scene->addActor(*capsule);

    struct Case
    {
        const char* name;
        Vec3 surface;
        Vec3 outward;
    };
    // The points lie exactly on the surfaces: the capsule is centred at x = 10 with its axis along
    // x, so its side is at y = 0.5 and its cap ends at 10 + 1 + 0.5 = 11.5.
    const Case cases[] = {
        {"the box's top", {0.3f, 1.0f, 0.2f}, {0.0f, 1.0f, 0.0f}},
        {"the capsule's side", {10.4f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"the capsule's cap", {11.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        for (const float away : {0.0001f, 0.005f, 0.009f, 0.3f})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << away << " away");
            const Vec3 origin{c.surface.x + c.outward.x * away, c.surface.y + c.outward.y * away, c.surface.z + c.outward.z * away};
            const Vec3 inward{-c.outward.x, -c.outward.y, -c.outward.z};
            RaycastHit hit;
            // The ray reaches 1/60 past the surface, so from 0.0001 away the hit comes almost at
            // its start.
            ASSERT_TRUE(scene->raycast(origin, inward, away + 1.0f / 60.0f, hit, QueryFilterData(), nullptr));
            EXPECT_NEAR(hit.distance, away, 1e-4f);
            EXPECT_NEAR(hit.normal.x, c.outward.x, 1e-3f);
            EXPECT_NEAR(hit.normal.y, c.outward.y, 1e-3f);
            // The same box asked for alone, without the scene. Only the first case points at it;
            // the capsule's points have x above 10 and miss, hence the split at 5.
            EXPECT_EQ(GeometryQuery::raycast(origin, inward, Geometry::Box({1.0f, 1.0f, 1.0f}), Transform{turned, {0.0f, 0.0f, 0.0f}},
                                             away + 1.0f / 60.0f, kHitDistance, 1, hit),
                      c.surface.x < 5.0f ? 1u : 0u);
            // Short of the surface, nothing.
            EXPECT_FALSE(scene->raycast(origin, inward, away * 0.5f, hit, QueryFilterData(), nullptr));
        }
    }
}

TEST_F(PhysicsKitActorTest, SceneRaycastsAreRefusedDuringAStep)
{
    makeGround();
    RaycastHit hit;
    ASSERT_TRUE(scene->raycast({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f, hit, QueryFilterData(), nullptr));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    ASSERT_TRUE(scene->simulate(0.02f));
    // To the caller a refusal looks just like a miss. Only the report tells them apart.
    EXPECT_FALSE(scene->raycast({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f, hit, QueryFilterData(), nullptr));
    EXPECT_EQ(takeLastCode(), kErrorInvalidOperation);
    while (dispatcher.runOne())
    {
    }
    EXPECT_TRUE(scene->fetchResults(true));
}

// Notes the trigger reports of each step.
class TriggerNotes final : public SimulationEventCallback
{
public:
    // Copies the pairs, so a test can read them after the step that reported them.
    void onTrigger(const TriggerPair* pairs, uint32_t count) override { notes.insert(notes.end(), pairs, pairs + count); }
    std::vector<TriggerPair> notes;
};

TEST_F(PhysicsKitActorTest, APairWhoseShapesBothWentIsLostWithBothMarkedRemoved)
{
    TriggerNotes notes;
    scene->setSimulationEventCallback(&notes);
    // Neither actor goes to keep(), as the test releases both itself.
    RigidStatic* zone = physics->createRigidStatic(Transform());
    Shape* zoneShape = zone->createShape(Geometry::Box({1.0f, 1.0f, 1.0f}), *material, kShapeSceneQuery | kShapeTrigger);
    scene->addActor(*zone);
    RigidDynamic* ball = physics->createRigidDynamic(Transform());
    Shape* ballShape = ball->createShape(Geometry::Sphere(0.25f), *material, kShapeSimulation | kShapeSceneQuery);
    // Without gravity the ball stays inside the zone, so the touch can end only by the removal
    // below.
    ball->setActorFlag(kActorDisableGravity, true);
    scene->addActor(*ball);
    step(1);
    ASSERT_EQ(notes.notes.size(), 1u);
    EXPECT_EQ(notes.notes[0].triggerShape, zoneShape);
    EXPECT_EQ(notes.notes[0].otherShape, ballShape);
    EXPECT_EQ(notes.notes[0].status, kEventTouchFound);
    step(1);
    EXPECT_EQ(notes.notes.size(), 1u) << "a trigger pair reports no persists";

    ball->release();
    zone->release();
    step(1);
    ASSERT_EQ(notes.notes.size(), 2u);
    EXPECT_EQ(notes.notes[1].status, kEventTouchLost);
    // The shapes were released before the step that reports the loss, so a receiver must look at
    // these marks before it follows either pointer.
    EXPECT_EQ(notes.notes[1].removed, kPairRemovedShape0 | kPairRemovedShape1);
    // The scene outlives the local `notes`, so the callback is taken off again.
    scene->setSimulationEventCallback(nullptr);
}
} // namespace

// Cooked bytes in memory, read back from the start.
class ByteStream final : public OutputStream, public InputStream
{
public:
    uint32_t write(const void* source, uint32_t count) override
    {
        const auto* bytes = static_cast<const uint8_t*>(source);
        if (count > 0)
            data.insert(data.end(), bytes, bytes + count);
        return count;
    }
    uint32_t read(void* destination, uint32_t count) override
    {
        // Cut to what is left: asking for 8 bytes with 3 remaining copies 3 and answers 3, so a
        // reader notices the end by the count.
        const uint32_t n = std::min<uint32_t>(count, getRemaining());
        // memcpy() must not be given null even for 0 bytes, and data() of an empty vector may be
        // null.
        if (n > 0)
            std::memcpy(destination, data.data() + position, n);
        position += n;
        return n;
    }
    uint32_t getRemaining() const override { return uint32_t(data.size() - position); }
    std::vector<uint8_t> data;
    // Moved by read() alone, while write() appends at the end. One stream can thus be cooked into
    // and then loaded from without a rewind.
    size_t position = 0;
};

// Adds a cooking object and helpers that cook a mesh to bytes and load it back, so each use covers
// both ends.
class PhysicsKitMeshTest : public PhysicsKitActorTest
{
protected:
    void SetUp() override
    {
        PhysicsKitActorTest::SetUp();
        cooking = Cooking::create(kVersion, *foundation, CookingParams(TolerancesScale()));
        ASSERT_NE(cooking, nullptr);
    }

    void TearDown() override
    {
        // Has to go first: the base teardown releases the foundation, which refuses while anything
        // of the kit is alive.
        cooking->release();
        PhysicsKitActorTest::TearDown();
    }

    // The unit cube's eight corners about the origin.
    static std::vector<Vec3> CubeCorners(float half)
    {
        std::vector<Vec3> corners;
        // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 gives (half, -half, half).
        for (int i = 0; i < 8; ++i)
            corners.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
        return corners;
    }

    // The caller owns one reference to the mesh and releases it. A load that fails is handed on as
    // null for the test to assert on.
    ConvexMesh* cookHull(const std::vector<Vec3>& points)
    {
        ConvexMeshDesc desc;
        desc.points = points.data();
        desc.pointCount = uint32_t(points.size());
        // Gone when the helper returns, so the loaded mesh must hold data of its own.
        ByteStream stream;
        EXPECT_TRUE(cooking->cookConvexMesh(desc, stream));
        return physics->createConvexMesh(stream);
    }

    // Two triangles of a square of side 2 in the y = 0 plane, facing up; the second source
    // triangle is degenerate, so the cooked triangle 1 comes from source triangle 2.
    TriangleMesh* cookFloor()
    {
        const Vec3 points[] = {{-1.0f, 0.0f, -1.0f}, {1.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 1.0f}};
        // The winding sets the front. For 0, 2, 1 the edges are (2, 0, 2) and (2, 0, 0), whose
        // cross product (0, 4, 0) points up. The middle triangle repeats corner 0 and has no area.
        const uint32_t triangles[] = {0, 2, 1, 0, 0, 1, 0, 3, 2};
        TriangleMeshDesc desc;
        desc.points = points;
        desc.pointCount = 4;
        desc.triangles = triangles;
        // Source triangles, the degenerate one included; the cooked mesh has two.
        desc.triangleCount = 3;
        ByteStream stream;
        EXPECT_TRUE(cooking->cookTriangleMesh(desc, stream));
        return physics->createTriangleMesh(stream);
    }

    Cooking* cooking = nullptr;
};

TEST_F(PhysicsKitMeshTest, AHullShapeRestsWhereItsMeshIsAndWeighsItsVolume)
{
    makeGround();
    ConvexMesh* hull = cookHull(CubeCorners(0.5f));
    ASSERT_NE(hull, nullptr);
    EXPECT_NEAR(hull->getVolume(), 1.0f, 1e-4f);
    RigidDynamic* body = keep(physics->createRigidDynamic(Transform{{}, {0.0f, 2.0f, 0.0f}}));
    body->createShape(Geometry::Convex(*hull, {2.0f, 1.0f, 1.0f}), *material, kShapeSimulation | kShapeSceneQuery);
    // One reference for the creator and one for the shape.
    EXPECT_EQ(hull->getReferenceCount(), 2u);
    // The creator lets go; the shape keeps the mesh.
    hull->release();
    RigidBodyExt::setMassAndUpdateInertia(*body, 2.0f);
    scene->addActor(*body);
    step(150);
    EXPECT_NEAR(body->getGlobalPose().p.y, 0.5f, 0.02f);
    // The pointer is still good after the release above because the body's shape holds a
    // reference. Scaled by 2, the half width of 0.5 becomes 1.
    const Bounds bounds = GeometryQuery::getWorldBounds(Geometry::Convex(*hull, {2.0f, 1.0f, 1.0f}), Transform());
    EXPECT_NEAR(bounds.maximum.x, 1.0f, 1e-5f);
}

TEST_F(PhysicsKitMeshTest, TriangleMeshShapesAreHitFromTheFrontOnly)
{
    TriangleMesh* floor = cookFloor();
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(floor->getNbTriangles(), 2u);
    RigidStatic* actor = keep(physics->createRigidStatic(Transform{{}, {0.0f, 1.0f, 0.0f}}));
    actor->createShape(Geometry::Triangles(*floor, {3.0f, 1.0f, 3.0f}), *material, kShapeSimulation | kShapeSceneQuery);
    floor->release();
    scene->addActor(*actor);
    RaycastHit hit;
    // x = 2.5 lies outside the cooked floor, which reaches 1, and inside the scaled one, which
    // reaches 3. The actor stands at y = 1, so the distance is 5 - 1 = 4.
    ASSERT_TRUE(scene->raycast({2.5f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f, hit, QueryFilterData(), nullptr));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    // The same spot from below meets the back of the triangles, which does not count as a hit.
    EXPECT_FALSE(scene->raycast({2.5f, -5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 10.0f, hit, QueryFilterData(), nullptr));
}

TEST_F(PhysicsKitMeshTest, HeightFieldsCopyTheirSamplesAndLieFromTheirFirstSample)
{
    // 3 rows (x) by 2 columns (z); sample (r, c) has height 10 r + c.
    std::vector<HeightFieldSample> samples;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            samples.push_back({int16_t(10 * r + c), uint8_t(r == 0 && c == 0 ? kHeightFieldTessellationFlag : 0), 0});
    HeightFieldDesc desc;
    desc.rows = 3;
    desc.columns = 2;
    desc.sampleStride = sizeof(HeightFieldSample);
    desc.samples = samples.data();
    desc.thickness = -2.0f;
    HeightField* field = physics->createHeightField(desc);
    ASSERT_NE(field, nullptr);
    // Emptied before the field is read, so the checks that follow can only see the field's own
    // copy.
    samples.clear();
    EXPECT_EQ(field->getSample(2, 1).height, 21);
    // The diagonal flag travels in the same byte as the material index and comes back with it.
    EXPECT_EQ(field->getSample(0, 0).materialIndex0, kHeightFieldTessellationFlag);
    EXPECT_FLOAT_EQ(field->getThickness(), -2.0f);

    RigidStatic* ground = keep(physics->createRigidStatic(Transform{{}, {100.0f, 0.0f, 0.0f}}));
    // Height units of 0.1, rows 2 apart along x and columns 4 apart along z: sample (2, 1) with
    // height 21 lies at x = 4, y = 2.1, z = 4 of the shape.
    ground->createShape(Geometry::Heights(*field, 0.1f, 2.0f, 4.0f), *material, kShapeSimulation | kShapeSceneQuery);
    field->release();
    scene->addActor(*ground);
    struct Case
    {
        float x, z, height;
    };
    // Just inside the samples (row 2, column 1) at x = 4, z = 4, (row 1, column 0) at x = 2,
    // z = 0, and the first one at the shape's origin.
    const Case cases[] = {{3.99f, 3.99f, 2.1f}, {2.0f, 0.01f, 1.0f}, {0.01f, 0.01f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", z " << c.z);
        RaycastHit hit;
        ASSERT_TRUE(scene->raycast({100.0f + c.x, 50.0f, c.z}, {0.0f, -1.0f, 0.0f}, 100.0f, hit, QueryFilterData(), nullptr));
        // The surface rises by 0.5 per metre in x and 0.025 in z, so probing 0.01 beside a sample
        // costs about 0.005, within the tolerance.
        EXPECT_NEAR(hit.position.y, c.height, 0.02f);
    }
    // Measured from the first sample. Bullet's own height field shape is centred on its origin,
    // which would give half of these extents along x and z.
    const Bounds bounds = GeometryQuery::getWorldBounds(Geometry::Heights(*field, 0.1f, 2.0f, 4.0f), Transform());
    EXPECT_NEAR(bounds.maximum.x, 4.0f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.y, 2.1f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.z, 4.0f, 1e-5f);
    EXPECT_EQ(takeLastCode(), kErrorNone);

    // Too few samples, no samples, another format.
    HeightFieldDesc thin = desc;
    thin.rows = 1;
    // Each copy spoils one field of a descriptor that was accepted above, so the refusal can be
    // put down to that field.
    HeightFieldDesc empty = desc;
    empty.samples = nullptr;
    HeightFieldDesc other = desc;
    other.format = 2;
    for (const HeightFieldDesc* refused : {&thin, &empty, &other})
    {
        EXPECT_EQ(physics->createHeightField(*refused), nullptr);
        EXPECT_EQ(takeLastCode(), kErrorInvalidParameter);
    }
}

TEST_F(PhysicsKitMeshTest, HeightFieldCellsKeepTheDiagonalOfTheirSamplesFlag)
{
    // 3 x 3 samples whose flags alternate; rows run along x, columns along z, 1 m apart.
    const int16_t heights[3][3] = {{0, 10, 3}, {7, 2, 9}, {4, 8, 1}};
    std::vector<HeightFieldSample> samples;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            samples.push_back({heights[r][c], uint8_t(((r + c) & 1) != 0 ? kHeightFieldTessellationFlag : 0), 0});
    HeightFieldDesc desc;
    desc.rows = 3;
    desc.columns = 3;
    desc.sampleStride = sizeof(HeightFieldSample);
    desc.samples = samples.data();
    HeightField* field = physics->createHeightField(desc);
    ASSERT_NE(field, nullptr);
    RigidStatic* ground = keep(physics->createRigidStatic(Transform()));
    ground->createShape(Geometry::Heights(*field, 1.0f, 1.0f, 1.0f), *material, kShapeSimulation | kShapeSceneQuery);
    field->release();
    scene->addActor(*ground);

    // The drawn surface: a set flag splits the cell from (r, c) to (r + 1, c + 1), a clear one
    // from (r, c + 1) to (r + 1, c).
    auto drawnHeight = [&](int r, int c, float u, float v) {
        // u runs along the rows (x) and v along the columns (z), both from 0 to 1 within the cell.
        const float h00 = heights[r][c], h01 = heights[r][c + 1], h10 = heights[r + 1][c], h11 = heights[r + 1][c + 1];
        // Split along u = v. Cell (0, 1) has corners 10, 3, 2 and 9; at u = 0.2, v = 0.7 this
        // gives 10 + 0.7 * (3 - 10) + 0.2 * (9 - 3) = 6.3. The other diagonal would give 3.5, so a
        // wrong split cannot pass.
        if (((r + c) & 1) != 0)
            return v > u ? h00 + v * (h01 - h00) + u * (h11 - h01) : h00 + u * (h10 - h00) + v * (h11 - h10);
        // Split along u + v = 1, the far half being measured back from h11. Cell (0, 0) at u =
        // 0.8, v = 0.9 gives 2 + 0.2 * (10 - 2) + 0.1 * (7 - 2) = 4.1.
        return u + v < 1.0f ? h00 + u * (h10 - h00) + v * (h01 - h00)
                            : h11 + (1.0f - u) * (h01 - h11) + (1.0f - v) * (h10 - h11);
    };
    // The first two points lie on either side of u = v, the last two on either side of u + v = 1.
    // Whichever way a cell is split, both of its triangles are probed.
    const float points[][2] = {{0.2f, 0.7f}, {0.7f, 0.2f}, {0.3f, 0.4f}, {0.8f, 0.9f}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            for (const auto& point : points)
            {
                const float u = point[0], v = point[1];
                SCOPED_TRACE(testing::Message() << "cell " << r << ", " << c << " at " << u << ", " << v);
                RaycastHit hit;
                ASSERT_TRUE(scene->raycast({r + u, 50.0f, c + v}, {0.0f, -1.0f, 0.0f}, 100.0f, hit, QueryFilterData(), nullptr));
                EXPECT_NEAR(hit.position.y, drawnHeight(r, c, u, v), 1e-3f);
                EXPECT_GT(hit.normal.y, 0.0f);
            }

    // A slanted ray across the cells meets the drawn surface too.
    RaycastHit slanted;
    const Vec3 from{0.2f, 9.0f, 0.3f};
    const Vec3 direction{0.2f, -0.98f, 0.0f};
    // The direction is a little longer than 1 (about 1.0002) and is brought to unit length for the
    // ray.
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    ASSERT_TRUE(scene->raycast(from, {direction.x / length, direction.y / length, 0.0f}, 100.0f, slanted, QueryFilterData(), nullptr));
    // Cutting to an integer finds the cell and the remainder gives u and v. This works for
    // positive positions inside the samples, so 0 up to 2.
    const int r = int(slanted.position.x), c = int(slanted.position.z);
    EXPECT_NEAR(slanted.position.y, drawnHeight(r, c, slanted.position.x - r, slanted.position.z - c), 1e-3f);
}

class RecordingHits final : public UserControllerHitReport
{
public:
    void onShapeHit(const ControllerShapeHit& hit) override { shapes.push_back(hit.shape); }
    void onControllerHit(const ControllersHit& hit) override { others.push_back(hit.other); }
    std::vector<Shape*> shapes;
    std::vector<Controller*> others;
};

// A ground whose top is at y = 0 and a controller of radius 0.5, cylinder 1 (feet at the
// ground), skin 0.05, step offset 0.3, slope limit 45 degrees.
class PhysicsKitControllerTest : public PhysicsKitActorTest
{
protected:
    void SetUp() override
    {
        PhysicsKitActorTest::SetUp();
        makeGround();
        manager = ControllerManager::create(*scene);
        ASSERT_NE(manager, nullptr);
        CapsuleControllerDesc desc;
        // Height of the capsule's centre: half the cylinder and the radius, 0.5 + 0.5, then the
        // skin of 0.05, and 2 mm more so that it starts clear of the ground.
        desc.position = {0.0, 1.0 + 0.05 + 0.002, 0.0};
        desc.radius = 0.5f;
        desc.height = 1.0f;
        desc.contactOffset = 0.05f;
        desc.stepOffset = 0.3f;
        // The limit is given as the cosine of the angle, so a smaller number allows steeper
        // slopes.
        desc.slopeLimit = 0.70710678f;
        desc.material = material;
        desc.reportCallback = &hits;
        controller = manager->createController(desc);
        ASSERT_NE(controller, nullptr);
    }

    void TearDown() override
    {
        // The controller has no release of its own here; the leak check at the end holds the
        // manager to freeing it. The manager goes before the scene it was made for.
        manager->release();
        PhysicsKitActorTest::TearDown();
    }

    // The actor becomes the last entry of the list. A test that releases the box early must also
    // take it off with actors.pop_back() before anything else is kept, or the teardown would
    // release it again.
    Shape* addBox(const Vec3& centre, const Vec3& half, const Quat& rotation = Quat())
    {
        RigidStatic* actor = keep(physics->createRigidStatic(Transform{rotation, centre}));
        Shape* shape = actor->createShape(Geometry::Box(half), *material, kShapeSimulation | kShapeSceneQuery);
        scene->addActor(*actor);
        return shape;
    }

    // Moves by step, count times; answers the last move's flags.
    uint8_t walk(const Vec3& step, int count)
    {
        uint8_t flags = 0;
        for (int i = 0; i < count; ++i)
            flags = controller->move(step, 0.0001f, 0.02f, ControllerFilters());
        return flags;
    }

    ControllerManager* manager = nullptr;
    Controller* controller = nullptr;
    RecordingHits hits;
};

TEST_F(PhysicsKitControllerTest, StepsUpToTheOffsetAreClimbedHigherOnesNot)
{
    struct Case
    {
        float height;
        bool climbed;
    };
    // One height on each side of the step offset of 0.3.
    for (const Case& c : {Case{0.25f, true}, Case{0.45f, false}})
    {
        SCOPED_TRACE(testing::Message() << "step " << c.height);
        ASSERT_TRUE(controller->setPosition({0.0, 1.052, 0.0}));
        // Centred at half its height, so it stands on the ground; its face is at 3 - 1.5 = 1.5.
        Shape* step = addBox({3.0f, 0.5f * c.height, 0.0f}, {1.5f, 0.5f * c.height, 2.0f});
        hits.shapes.clear();
        // The moves ask for 4 m along x. The downward part of each one brings the capsule back
        // onto whatever is below it, as gravity would.
        walk({0.1f, -0.05f, 0.0f}, 40);
        const ExtendedVec3 at = controller->getPosition();
        if (c.climbed)
        {
            EXPECT_GT(at.x, 2.0);
            // On flat ground the centre stands at 1.0 plus the skin, 1.05; on the step at 1.05 +
            // 0.25 = 1.30.
            EXPECT_NEAR(at.y, 1.05 + c.height, 0.02);
        }
        else
        {
            // Stopped short of the step's face at x = 1.5, the rounded bottom against its edge.
            EXPECT_GT(at.x, 0.9);
            // The lower sphere's centre is at 0.55, 0.1 above the edge at 0.45. With radius and
            // skin together 0.55, it stops sqrt(0.55² - 0.1²) = 0.54 before the face, near x =
            // 0.96.
            EXPECT_LT(at.x, 1.0);
            EXPECT_NEAR(at.y, 1.05, 0.02);
            EXPECT_NE(std::find(hits.shapes.begin(), hits.shapes.end(), step), hits.shapes.end());
        }
        // Gone before the next case, which puts the controller back at the start and builds its
        // own step.
        step->getActor().release();
        actors.pop_back();
    }
}

TEST_F(PhysicsKitControllerTest, ASlopeAboveTheLimitIsNotClimbedAGentleOneIs)
{
    struct Case
    {
        float degrees;
        bool climbed;
    };
    // Cosines 0.866 and 0.5, on either side of the limit of 0.7071.
    for (const Case& c : {Case{30.0f, true}, Case{60.0f, false}})
    {
        SCOPED_TRACE(testing::Message() << "slope " << c.degrees);
        ASSERT_TRUE(controller->setPosition({0.0, 1.052, 0.0}));
        // A long ramp rising along +x from x = 1.
        const float angle = c.degrees * 3.14159265f / 180.0f;
        // A turn about z by the angle; a quaternion takes the sine and cosine of its half.
        const Quat turn{0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle)};
        // The centre is placed so that the low end of the top face lies at y = 0, at x = 1 - 0.5 *
        // sin(angle): 0.75 for 30 degrees and 0.57 for 60. The controller thus meets a slope and
        // not a step.
        Shape* ramp = addBox({1.0f + 5.0f * std::cos(angle), 5.0f * std::sin(angle) - 0.5f * std::cos(angle), 0.0f},
                             {5.0f, 0.5f, 2.0f}, turn);
        walk({0.1f, -0.05f, 0.0f}, 30);
        // From a standing height of 1.05, passing 1.5 takes a real climb. The bound of 1.35 allows
        // the steep ramp no more than the step offset of 0.3.
        if (c.climbed)
            EXPECT_GT(controller->getPosition().y, 1.5);
        else
            EXPECT_LT(controller->getPosition().y, 1.35);
        ramp->getActor().release();
        actors.pop_back();
    }
}

TEST_F(PhysicsKitControllerTest, AWallStopsTheMoveAtTheSkinAndTheTangentialPartSlides)
{
    Shape* wall = addBox({2.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 5.0f});
    // The moves ask for 2 m but the wall ends them at 0.95, so the last one is still pressing
    // against it. The mask lets other flags through without failing.
    EXPECT_EQ(walk({0.1f, 0.0f, 0.0f}, 20) & kControllerCollisionSides, kControllerCollisionSides);
    // The capsule's side stays the skin away from the wall's face at x = 1.5.
    EXPECT_NEAR(controller->getPosition().x, 1.5 - 0.5 - 0.05, 0.005);
    ASSERT_FALSE(hits.shapes.empty());
    EXPECT_EQ(hits.shapes.front(), wall);
    const double z = controller->getPosition().z;
    // Only the part into the wall is lost: ten moves of 0.1 along z must add up to the full 1.0.
    walk({0.1f, 0.0f, 0.1f}, 10);
    EXPECT_NEAR(controller->getPosition().x, 1.5 - 0.5 - 0.05, 0.005);
    EXPECT_NEAR(controller->getPosition().z, z + 1.0, 0.01);
    // Standing on the ground: a fall is stopped and reported below.
    EXPECT_EQ(controller->move({0.0f, -0.1f, 0.0f}, 0.0001f, 0.02f, ControllerFilters()), kControllerCollisionDown);
    // The capsule started 2 mm higher and no move before this one went down, so the fall uses up
    // the 2 mm and stops at the skin. The flags above are compared without a mask: a wall a skin's
    // width away is not reported for a purely downward move.
    EXPECT_NEAR(controller->getPosition().y, 1.05, 0.005);
}
