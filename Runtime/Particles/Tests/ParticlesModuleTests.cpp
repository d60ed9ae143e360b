/*
 * Drives the particle module through whole frames and through its separate schedule and complete
 * steps, then reads what they leave in the manager, the update lists and the systems. The frame
 * tests play systems at a known emission rate, so the particle count tells how often each was
 * updated: rate 100 over 0.1 s is 10 particles. The split and share tests fill a
 * ParticleUpdateList or a ParticleUpdateShare by hand and run no frame. The manager's active list
 * and the quality settings are state shared between tests, which is why systems are stopped or
 * unlisted and the budget is put back before a test is over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/ObjectModel/Modules/IParticleSystem.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
using ParticlesModuleTest = ParticleSystemTest;

// The table is taken by reference to keep its array extent, so std::begin and std::end cover all
// kEntryCount entries. The search accepts the entry at any index: the tests must not depend on the
// slot a module was registered in.
template<class Callback>
bool TableHolds(const Callback (&table)[ModuleCallbackTables::kEntryCount], Callback entry)
{
    return std::find(std::begin(table), std::end(table), entry) != std::end(table);
}

TEST_F(ParticlesModuleTest, StartUpFillsTheTablesTheInterfaceAndTheLoopSlots)
{
    const ModuleCallbackTables& tables = GetModuleCallbackTables();
    EXPECT_TRUE(TableHolds(tables.initialize, &ParticleSystemModule_Initialize));
    EXPECT_TRUE(TableHolds(tables.cleanup, &ParticleSystemModule_Cleanup));
    EXPECT_NE(nullptr, GetIParticleSystem());
    EXPECT_EQ(&ParticlesScheduleJobs, GetPlayerLoopCallbacks().particlesScheduleJobs);
    EXPECT_EQ(&ParticlesCompleteJobs, GetPlayerLoopCallbacks().particlesCompleteJobs);
    ASSERT_NE(nullptr, GetParticleSystemManager());
    EXPECT_TRUE(GetParticleSystemManager()->activeSystems.empty());

    // A scene load runs both steps at once: a playing system has stepped and been finished.
    ParticleSystem& system = *MakeSystem(100.0f);
    // levelIntegrate is invoked directly, without a frame around it, so the delta has to be set by
    // hand first. With rate 100 and 0.1 s the step emits 10 particles, and jobsInFlight being
    // false shows that the finishing half ran in the same call.
    system.Play();
    SetFrameDelta(0.1f);
    GetGlobalCallbacks().levelIntegrate.Invoke();
    EXPECT_FALSE(GetParticleSystemManager()->jobsInFlight);
    EXPECT_EQ(10u, system.GetParticleCount());
    Stop(system);
}

TEST_F(ParticlesModuleTest, AFrameWithoutTimeSchedulesAndFinishesNothing)
{
    ParticleSystem& system = *MakeSystem(100.0f);
    system.Play();
    RunFrame(0.0f);
    EXPECT_FALSE(GetParticleSystemManager()->jobsInFlight);
    EXPECT_EQ(0.0f, system.GetState().t);
    EXPECT_EQ(0u, system.GetParticleCount());
    // deltaTime still holds 1, the value it had before the frame. Preparing the system would have
    // overwritten it with the frame's delta, so this tells "skipped" apart from "prepared with 0".
    EXPECT_EQ(1.0f, system.deltaTime) << "not prepared";
    Stop(system);
}

// The list starts as first, detached, last at indexes 0, 1, 2. Dropping detached moves last from
// index 2 into index 1, so the preparing loop has to look at index 1 again before it goes on. If
// it advanced instead, last would end the frame with 0 particles rather than 10.
TEST_F(ParticlesModuleTest, AnInactiveSystemIsDroppedAndTheOneMovedIntoItsSlotIsStillPrepared)
{
    ParticleSystem& first = *MakeSystem(100.0f);
    ParticleSystem& detached = *ProduceDetached();
    ParticleSystem& last = *MakeSystem(100.0f);
    first.Play();
    GetParticleSystemManager()->AddToActiveList(detached);
    last.Play();
    // The case only arises while the detached system sits between the two others; at the end of
    // the list its removal would move nothing.
    ASSERT_EQ(1, detached.activeIndex);

    RunFrame(0.1f);
    EXPECT_EQ(-1, detached.activeIndex);
    EXPECT_EQ(1, last.activeIndex);
    EXPECT_EQ(10u, last.GetParticleCount());
    EXPECT_EQ(10u, first.GetParticleCount());
    Stop(first);
    Stop(last);
}

TEST_F(ParticlesModuleTest, SystemsWithSubEmittersFinishInsideTheScheduleStep)
{
    ParticleSystem& parent = *MakeSystem(100.0f);
    ParticleSystem& plain = *MakeSystem(100.0f);
    parent.subModule->SetEnabled(true);
    parent.Play();
    plain.Play();
    SetFrameDelta(0.1f);
    // The schedule step is called alone, not through a frame, so that the state between scheduling
    // and completing can be seen. The parent's particles may be read here although jobs are in
    // flight, because the empty sub-emitter fence means its own job has already been waited for.
    // The plain system's count is read only after SyncJobs, as its job may still be running until
    // then.
    ParticlesScheduleJobs();
    EXPECT_TRUE(GetParticleSystemManager()->jobsInFlight);
    EXPECT_TRUE(GetParticleSystemManager()->subEmitterJobsFence.IsEmpty());
    EXPECT_EQ(10u, parent.GetParticleCount());
    EXPECT_FLOAT_EQ(0.1f, parent.deltaTime);

    GetIParticleSystem()->SyncJobs();
    EXPECT_FALSE(GetParticleSystemManager()->jobsInFlight);
    EXPECT_EQ(10u, plain.GetParticleCount());
    // The frame is still closed with its complete step, which here finds the jobs already synced.
    ParticlesCompleteJobs();
    Stop(parent);
    Stop(plain);
}

// The update jobs split each list into shares, one per thread: whatever the split and whichever
// thread runs or helps with a share, every listed system is updated exactly once a frame, sub-
// emitter parents in their own list included.
TEST_F(ParticlesModuleTest, EverySystemIsUpdatedOnceAFrameWhateverTheShares)
{
    // One and two systems can leave shares empty, the thread count plus two gives more systems
    // than threads, and 37 spreads them unevenly where shares differ in size.
    for (size_t count : {size_t(1), size_t(2), size_t(GetJobQueueThreadCount()) + 2, size_t(37)})
    {
        std::vector<ParticleSystem*> systems;
        for (size_t i = 0; i < count; ++i)
        {
            systems.push_back(MakeSystem(100.0f));
            // Systems 3, 8, 13 and so on become sub-emitter parents, which puts seven of 37 into
            // the parents' list. The runs with one or two systems have none, so they also cover
            // that list being empty.
            systems.back()->subModule->SetEnabled(i % 5 == 3);
            systems.back()->Play();
        }
        for (size_t frame = 1; frame <= 3; ++frame)
        {
            RunFrame(0.1f);
            for (size_t i = 0; i < count; ++i)
            {
                // The count catches both kinds of mistake: a system skipped in frame 2 would show
                // 10 instead of 20, one updated twice in frame 1 would show 20 instead of 10.
                EXPECT_EQ(10u * frame, systems[i]->GetParticleCount()) << count << " systems, system " << i << ", frame " << frame;
                EXPECT_GE(systems[i]->updateThread, 0) << count << " systems, system " << i << ", frame " << frame;
            }
        }
        for (ParticleSystem* system : systems)
            Stop(*system);
    }
}

// What a system holds after a run, to compare bit for bit.
struct SystemSnapshot
{
    std::vector<Vector3f> position;
    std::vector<Vector3f> velocity;
    std::vector<float> lifetime;
    std::vector<uint32_t> randomSeed;
    MinMaxAABB bounds;
    AABB rendererBounds;
    // The budget handed out in the last frame, not a sum over the run.
    int raycastBudget;
};

template<class T>
std::vector<T> CopyOf(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

// Compares bytes, which is stricter than comparing floats: 0.0f and -0.0f count as different. The
// sizes are checked first, so memcmp never reads past the shorter vector.
template<class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Systems that prepare on their own are prepared while the update jobs already run on those
// prepared before them. Moving emitters (their velocity is taken when they are prepared), gravity,
// cone shapes, varying frames, a high-quality world collider (its budget is its particle count)
// and a renderer whose bounds take in a child system's end bit for bit as when a sub-emitter
// parent in the list has every system prepared before the jobs start.
TEST_F(ParticlesModuleTest, SystemsPreparedBesideTheRunningJobsEndAsThosePreparedBeforeThem)
{
    // The added 4 keeps the special indexes apart on any thread count: 1 collides, 2 becomes the
    // transform parent and count - 1 the child. As count - 1 is at least 3, systems[2] already
    // exists when the child is attached to it.
    const size_t count = 2 * size_t(GetJobQueueThreadCount()) + 4;
    const float frames[] = {0.016f, 0.05f, 0.1f, 0.02f, 0.033f, 0.016f};
    auto run = [&](bool withSubEmitterParent) {
        std::vector<ParticleSystem*> systems;
        for (size_t i = 0; i < count; ++i)
        {
            ParticleSystem& system = *MakeSystem(2000.0f + 100.0f * float(i), Vector3f(float(i), 0.0f, 0.0f));
            // Fixed seeds, different for each system, make the two runs draw the same random
            // numbers; without them the bit comparison could not hold.
            system.GetSettings().randomSeed = uint32_t(i + 1);
            system.initialModule.gravityModifier = 1.0f;
            system.initialModule.inheritVelocity = 0.5f;
            // The six frames add up to 0.235 s, longer than this lifetime, so the earliest
            // particles die within the run and removal is part of what is compared.
            SetConstant(system.initialModule.startLifetime, 0.2f);
            system.shapeModule.SetEnabled(true);
            if (i == 1)
            {
                system.collisionModule->SetEnabled(true);
                system.collisionModule->type = CollisionModule::kTypeWorld;
                system.collisionModule->quality = 0;
            }
            if (i == count - 1)
            {
                // A child of the third system, drawn by its renderer.
                system.GetGameObject().GetTransform()->SetParent(systems[2]->GetGameObject().GetTransform());
                // The child loses its own renderer, so FindOnGameObject gives null for it later
                // and its snapshot takes a zero box, the same in both runs. Its particles then
                // count only towards the bounds of the third system's renderer.
                DestroyObjectImmediately(ParticleSystemRenderer::FindOnGameObject(system), false);
            }
            system.Play();
            systems.push_back(&system);
        }
        ParticleSystem* parent = nullptr;
        if (withSubEmitterParent)
        {
            // The parent is created after the measured systems, which leaves their indexes, rates
            // and seeds the same in both runs. It is kept out of the vector and so out of the
            // snapshots.
            parent = MakeSystem(100.0f);
            parent->subModule->SetEnabled(true);
            parent->Play();
        }
        for (size_t frame = 0; frame < std::size(frames); ++frame)
        {
            // Between two frames system i rises by 0.1 * (i + 1), system 3 for example by 0.4.
            // Since the frame times differ too, the emitter velocity changes from frame to frame,
            // and a velocity taken at the wrong moment would show in the inherited part of the
            // particles' velocity.
            for (size_t i = 0; i < count; ++i)
                systems[i]->GetGameObject().GetTransform()->SetPosition(Vector3f(float(i), 0.1f * float(frame * (i + 1)), 0.0f));
            // Read before the frame, as the budget follows the particle count at the start of the
            // frame and the update then emits and removes particles. In frame 0 both are 0.
            const int colliding = int(systems[1]->GetParticleCount());
            RunFrame(frames[frame]);
            EXPECT_EQ(colliding, systems[1]->raycastBudget) << "frame " << frame;
        }
        std::vector<SystemSnapshot> snapshots;
        for (ParticleSystem* system : systems)
        {
            const ParticleSystemParticles& particles = system->GetParticles();
            const ParticleSystemRenderer* renderer = ParticleSystemRenderer::FindOnGameObject(*system);
            // The values are copied out before Stop, so the snapshot depends on neither the system
            // nor its arrays afterwards.
            snapshots.push_back(SystemSnapshot{CopyOf(particles.position), CopyOf(particles.velocity), CopyOf(particles.lifetime),
                                               CopyOf(particles.randomSeed), system->GetState().minMaxAABB,
                                               renderer != nullptr ? renderer->GetStoredLocalAABB() : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)),
                                               system->raycastBudget});
            Stop(*system);
        }
        if (parent != nullptr)
            Stop(*parent);
        RunFrame(0.02f);
        return snapshots;
    };
    const std::vector<SystemSnapshot> alongside = run(false);
    const std::vector<SystemSnapshot> before = run(true);
    ASSERT_EQ(count, alongside.size());
    ASSERT_EQ(count, before.size());
    for (size_t i = 0; i < count; ++i)
    {
        // Two empty vectors would pass each of the comparisons below, so the run must be shown to
        // have left particles.
        EXPECT_GT(alongside[i].position.size(), 0u) << "system " << i;
        EXPECT_TRUE(SameBits(before[i].position, alongside[i].position)) << "system " << i;
        EXPECT_TRUE(SameBits(before[i].velocity, alongside[i].velocity)) << "system " << i;
        EXPECT_TRUE(SameBits(before[i].lifetime, alongside[i].lifetime)) << "system " << i;
        EXPECT_TRUE(SameBits(before[i].randomSeed, alongside[i].randomSeed)) << "system " << i;
        // Comparing whole structs as bytes works while they hold no padding; a new member that
        // brings some in would make equal bounds compare as different.
        EXPECT_EQ(0, std::memcmp(&before[i].bounds, &alongside[i].bounds, sizeof(MinMaxAABB))) << "system " << i;
        EXPECT_EQ(0, std::memcmp(&before[i].rendererBounds, &alongside[i].rendererBounds, sizeof(AABB))) << "system " << i;
        EXPECT_EQ(before[i].raycastBudget, alongside[i].raycastBudget) << "system " << i;
    }
}

// Preparation goes down the shares' fronts together: each share's first system, then each
// share's second, and so on.
TEST_F(ParticlesModuleTest, PreparationTakesTheSharesFrontsFirst)
{
    // With three shares the systems 0, 2, 4 go to share 0, system 1 to share 1 and systems 3, 5 to
    // share 2, so the shares begin at entries 0, 3 and 4. The first round visits 0, 3, 4, the
    // second 1 and 5, as share 1 has run out, and the third 2. The visited numbers are positions
    // in the ordered list, not indexes into systems. A fourth share stays empty and changes
    // nothing.
    ParticleUpdateList list;
    // Threads 0, 1 and 2 updated three, one and two of the systems last.
    for (int thread : {0, 1, 0, 2, 0, 2})
    {
        list.systems.push_back(MakeSystem());
        list.systems.back()->updateThread = thread;
    }
    const struct
    {
        unsigned shares;
        std::vector<uint32_t> expected;
    } cases[] = {
        {3, {0, 3, 4, 1, 5, 2}},
        {1, {0, 1, 2, 3, 4, 5}},
        {4, {0, 3, 4, 1, 5, 2}},
    };
    for (const auto& test : cases)
    {
        list.Split(test.shares);
        std::vector<uint32_t> visited;
        list.ForEachEntryFrontsFirst([&](uint32_t entry) { visited.push_back(entry); });
        EXPECT_EQ(test.expected, visited) << test.shares << " shares";
    }
}

TEST(ParticleUpdateShare, ClaimsFromBothEndsUntilTheyMeet)
{
    ParticleUpdateShare share;
    // The end is exclusive: the share holds entries 3, 4, 5 and 6. Two claims from each end use
    // them up, and after that neither end may hand out an entry again, or a system would be
    // updated twice.
    share.Reset(3, 7);
    uint32_t entry = 0;
    const struct
    {
        bool fromBack;
        uint32_t expected;
    } claims[] = {{false, 3}, {true, 6}, {true, 5}, {false, 4}};
    for (const auto& claim : claims)
    {
        ASSERT_TRUE(share.Claim(claim.fromBack, entry));
        EXPECT_EQ(claim.expected, entry);
    }
    EXPECT_FALSE(share.Claim(false, entry));
    EXPECT_FALSE(share.Claim(true, entry));
    share.Reset(0, 0);
    EXPECT_FALSE(share.Claim(false, entry));
}

// A system stays in the share of the thread that updated it last (thread numbers wrap around the
// share count); the systems no thread has updated yet fill the smallest shares in list order.
TEST_F(ParticlesModuleTest, SystemsJoinTheShareOfTheThreadThatUpdatedThemLast)
{
    // The index is the system's place in the list, the value the thread that updated it last, with
    // -1 for none. For three shares, threads 4 and 1 give share 1 the systems 0 and 3, and threads
    // 0 and 3 give share 0 the systems 2 and 4. Systems 1 and 5 then fill the empty share 2 up to
    // two, and with all sizes equal 6 goes to share 0 and 7 to share 1: a tie goes to the lowest
    // share.
    const int threads[] = {4, -1, 0, 1, 3, -1, -1, -1};
    const struct
    {
        unsigned shares;
        std::vector<std::vector<size_t>> expected;
    } cases[] = {
        // Threads 3 and 4 wrap to shares 0 and 1; the empty share takes two of the others.
        {3, {{2, 4, 6}, {0, 3, 7}, {1, 5}}},
        {5, {{2, 5}, {3, 6}, {1, 7}, {4}, {0}}},
        {1, {{0, 1, 2, 3, 4, 5, 6, 7}}},
    };
    ParticleUpdateList list;
    for (int thread : threads)
    {
        list.systems.push_back(MakeSystem());
        list.systems.back()->updateThread = thread;
    }
    for (const auto& test : cases)
    {
        // The same list is split again for each row, so Split has to build its shares anew and
        // keep nothing of the previous split or of the claims made on it.
        list.Split(test.shares);
        ASSERT_EQ(test.shares, list.shareCount);
        ASSERT_EQ(list.systems.size(), list.ordered.size());
        for (unsigned k = 0; k < test.shares; ++k)
        {
            std::vector<size_t> held;
            uint32_t entry;
            // Claiming from the front empties the share in its stored order, and the lookup turns
            // each ordered entry back into the system's index in the list.
            while (list.shares[k].Claim(false, entry))
                held.push_back(size_t(std::find(list.systems.begin(), list.systems.end(), list.ordered[entry]) - list.systems.begin()));
            EXPECT_EQ(test.expected[k], held) << test.shares << " shares, share " << k;
        }
    }
}

TEST_F(ParticlesModuleTest, AFinishedSystemLeavesTheListAtTheSyncStep)
{
    ParticleSystem& system = *MakeSystem(100.0f);
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = 0.2f;
    SetConstant(system.initialModule.startLifetime, 0.3f);
    system.Play();
    RunFrame(0.1f);
    ASSERT_GT(system.GetParticleCount(), 0u);
    // The duration is reached: no more emission, but the particles still live.
    RunFrame(0.1f);
    EXPECT_TRUE(system.GetState().stopEmitting);
    EXPECT_GE(system.activeIndex, 0);
    EXPECT_GT(system.GetParticleCount(), 0u);
    // The last particle dies in this frame; the sync step stops and unlists the system.
    RunFrame(0.35f);
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_FALSE(system.GetState().playing);
    EXPECT_EQ(-1, system.activeIndex);
}

// Systems colliding with the world at a quality, with a particle count.
class RaycastBudgetTest : public ParticleSystemTest
{
protected:
    // The budget belongs to the current quality level, which outlives the test, so it is saved
    // here and written back in TearDown. Both go through the current index, so a test must not
    // switch the quality level in between.
    void SetUp() override
    {
        m_Saved = GetQualitySettings().GetLevelsForEditing()[size_t(GetQualitySettings().GetCurrentIndex())].particleRaycastBudget;
    }
    void TearDown() override
    {
        SetTotalBudget(m_Saved);
        // Listed systems leave the active list before the base fixture tears down. Those a test
        // has already removed are still in m_Listed and are passed to RemoveFromActiveList once
        // more.
        for (ParticleSystem* system : m_Listed)
            GetParticleSystemManager()->RemoveFromActiveList(*system);
        ParticleSystemTest::TearDown();
    }

    static void SetTotalBudget(int budget)
    {
        GetQualitySettings().GetLevelsForEditing()[size_t(GetQualitySettings().GetCurrentIndex())].particleRaycastBudget = budget;
    }

    // Emits the particles directly and lists the system without playing it, so the count the
    // budget is shared by is exactly the one passed in. Qualities 0, 1 and 2 are used below as
    // high, medium and low.
    ParticleSystem& MakeColliding(int quality, size_t count)
    {
        ParticleSystem& system = *MakeSystem();
        system.collisionModule->SetEnabled(true);
        system.collisionModule->type = CollisionModule::kTypeWorld;
        system.collisionModule->quality = quality;
        system.Emit(system.GetParticles(), 0, count, 0.0f, 0.0f, 0);
        GetParticleSystemManager()->AddToActiveList(system);
        m_Listed.push_back(&system);
        return system;
    }

    int m_Saved = 0;
    std::vector<ParticleSystem*> m_Listed;
};

TEST_F(RaycastBudgetTest, MediumQualitySystemsShareTheBudgetAndTheRemainder)
{
    struct Row
    {
        int total;
        size_t counts[3];
        int budgets[3];
    };
    // Each budget is an equal whole share, capped by the particle count, plus what is left over in
    // list order. For 100, a share is 33: the systems take 2, 33 and 33, which leaves 32. The
    // second needs 17 more to reach 50 and the third gets the last 15, making 48.
    const Row rows[] = {
        {10, {2, 50, 50}, {2, 5, 3}},
        {9, {50, 50, 50}, {3, 3, 3}},
        {100, {2, 50, 50}, {2, 50, 48}},
        {0, {5, 5, 5}, {0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SetTotalBudget(row.total);
        ParticleSystem* systems[3];
        for (int i = 0; i < 3; ++i)
            systems[i] = &MakeColliding(1, row.counts[i]);
        ShareParticleRaycastBudget(*GetParticleSystemManager());
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(row.budgets[i], systems[i]->raycastBudget) << row.total << " system " << i;
            // Unlisting the three keeps the next row's budget from being divided among this row's
            // systems as well.
            GetParticleSystemManager()->RemoveFromActiveList(*systems[i]);
        }
    }
}

TEST_F(RaycastBudgetTest, HighQualityTakesEveryParticleAndOtherSystemsNone)
{
    // The total is far below 30, so a high-quality system getting all 30 shows that it isn't held
    // to the total.
    SetTotalBudget(4);
    ParticleSystem& high = MakeColliding(0, 30);
    ParticleSystem& planes = MakeColliding(1, 30);
    planes.collisionModule->type = CollisionModule::kTypePlanes;
    ParticleSystem& disabled = MakeColliding(1, 30);
    disabled.collisionModule->SetEnabled(false);
    ShareParticleRaycastBudget(*GetParticleSystemManager());
    EXPECT_EQ(30, high.raycastBudget);
    EXPECT_EQ(0, planes.raycastBudget);
    EXPECT_EQ(0, disabled.raycastBudget);
}

TEST_F(RaycastBudgetTest, LowQualityCollidesEveryFifthFrame)
{
    // 100 covers the 20 particles of both systems, so a zero for the low-quality one comes from
    // its turn, not from a lack of budget. Each call to ShareParticleRaycastBudget stands for a
    // frame, and no update runs, so the count stays 20. The turn comes on the fifth and tenth
    // call.
    SetTotalBudget(100);
    ParticleSystem& low = MakeColliding(2, 20);
    MakeColliding(1, 20);
    std::vector<int> budgets;
    for (int frame = 0; frame < 10; ++frame)
    {
        ShareParticleRaycastBudget(*GetParticleSystemManager());
        budgets.push_back(low.raycastBudget);
    }
    const std::vector<int> expected = {0, 0, 0, 0, 20, 0, 0, 0, 0, 20};
    EXPECT_EQ(expected, budgets);
}
} // namespace
