#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "Runtime/Particles/SubModule.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

namespace
{
class SubEmitterTest : public ParticleSystemTest
{
protected:
    // A child without emission of its own; its bursts are what a trigger at time 0 fires.
    ParticleSystem* MakeChild(float ratePerSecond = 0.0f, int burst = 0)
    {
        ParticleSystem* child = MakeSystem(ratePerSecond);
        if (burst > 0)
        {
            child->emissionModule.m_BurstCount = 1;
            child->emissionModule.time[0] = 0.0f;
            child->emissionModule.cnt[0] = uint16_t(burst);
        }
        return child;
    }

    // A playing parent whose sub-emitter module has child in slot of kind.
    ParticleSystem* MakeParent(ParticleSystem& child, int kind, float ratePerSecond = 0.0f)
    {
        ParticleSystem* parent = MakeSystem(ratePerSecond);
        parent->subModule->SetEnabled(true);
        PPtr<ParticleSystem>* slots[] = {&parent->subModule->subEmitterBirth, &parent->subModule->subEmitterCollision,
                                         &parent->subModule->subEmitterDeath};
        *slots[kind] = PPtr<ParticleSystem>(&child);
        parent->Play();
        return parent;
    }

    // One frame of parent on the main thread (births go straight into the child's staging buffer).
    static void StepImmediate(ParticleSystem& system, float dt)
    {
        system.PrepareForUpdate(false, dt);
        system.UpdateFrame(system.GetParticles(), false, false, 0, dt);
        system.FinishUpdate();
    }

    // Total particles of child, live and staged.
    static size_t ChildCount(ParticleSystem& child)
    {
        return child.GetParticleCount() + child.GetStagingParticles().array_size();
    }

    // Stops and empties every system made, so that none stays listed.
    void StopAll()
    {
        for (int id : m_Objects)
        {
            if (GameObject* gameObject = dynamic_cast<GameObject*>(Object::IDToPointer(id, 0)))
            {
                if (auto* system = static_cast<ParticleSystem*>(gameObject->QueryComponentByType(kParticleSystemClassID)))
                    Stop(*system);
            }
        }
    }
};
} // namespace

TEST_F(SubEmitterTest, SlotsListLiveChildrenInOrderSkippingEmptyOnes)
{
    ParticleSystem& a = *MakeChild();
    ParticleSystem& b = *MakeChild();
    SubModule module;
    module.subEmitterBirth1 = PPtr<ParticleSystem>(&a);
    module.subEmitterDeath = PPtr<ParticleSystem>(&b);
    module.subEmitterDeath1 = PPtr<ParticleSystem>(&a);
    ParticleSystem* list[SubModule::kMaxPerKind];
    EXPECT_EQ(1, module.GetSubEmitterCount(kSubEmitterBirth));
    ASSERT_EQ(1, module.GetSubEmitters(kSubEmitterBirth, list));
    EXPECT_EQ(&a, list[0]) << "the second slot alone comes first";
    EXPECT_EQ(0, module.GetSubEmitterCount(kSubEmitterCollision));
    ASSERT_EQ(2, module.GetSubEmitters(kSubEmitterDeath, list));
    EXPECT_EQ(&b, list[0]);
    EXPECT_EQ(&a, list[1]);
    EXPECT_EQ(0, module.GetSubEmitterCount(3));

    SubModule all;
    for (PPtr<ParticleSystem>* slot : {&all.subEmitterBirth, &all.subEmitterBirth1, &all.subEmitterCollision,
                                       &all.subEmitterCollision1, &all.subEmitterDeath, &all.subEmitterDeath1})
        *slot = PPtr<ParticleSystem>(&b);
    ParticleSystem* everything[SubModule::kMaxSubEmitters];
    EXPECT_EQ(6, all.GetAllSubEmitters(everything)) << "one system in every slot counts six times";
    EXPECT_EQ(3, module.GetAllSubEmitters(everything));
    EXPECT_EQ(nullptr, everything[3]);
}

TEST_F(SubEmitterTest, BirthChildrenEmitOverTheirDelayAndDuration)
{
    // A non-looping child of 1 second after a delay of 0.5, at 20 a second, on a parent particle of life 3.
    ParticleSystem& child = *MakeChild(20.0f);
    child.GetSettings().looping = false;
    child.GetSettings().lengthInSec = 1.0f;
    child.GetSettings().startDelay = 0.5f;
    ParticleSystem& parent = *MakeParent(child, kSubEmitterBirth);
    SetConstant(parent.initialModule.startLifetime, 3.0f);
    parent.PrepareForUpdate(false, 0.0f);
    EXPECT_TRUE(child.GetState().isSubEmitter);
    EXPECT_TRUE(child.GetState().stopEmitting) << "a child emits only through its parent";
    EXPECT_EQ(1, parent.GetParticles().numEmitAccumulators);
    parent.Emit(parent.GetParticles(), 0, 1, 0.0f, 0.0f, 0);

    std::vector<size_t> counts;
    for (int frame = 0; frame < 20; ++frame)
    {
        StepImmediate(parent, 0.1f);
        counts.push_back(ChildCount(child));
    }
    // Ages 0 to 0.5: nothing. 0.5 to 1.5: 20 a second. After 1.5: no more.
    EXPECT_EQ(0u, counts[4]);
    EXPECT_GT(counts[6], 0u);
    EXPECT_NEAR(20.0, double(counts[14]), 1.0);
    EXPECT_EQ(counts[14], counts[19]);
    StopAll();
}

TEST_F(SubEmitterTest, DeathsFireTheChildsBurstsAtTimeZero)
{
    ParticleSystem& child = *MakeChild(0.0f, 3);
    child.GetSettings().lengthInSec = 2.0f;
    ParticleSystem& parent = *MakeParent(child, kSubEmitterDeath);
    SetConstant(parent.initialModule.startLifetime, 0.05f);
    parent.PrepareForUpdate(false, 0.0f);
    parent.Emit(parent.GetParticles(), 0, 2, 0.0f, 0.0f, 0);
    parent.GetParticles().position[1] = Vector3f(4.0f, 0.0f, 0.0f);
    StepImmediate(parent, 0.1f);
    EXPECT_EQ(0u, parent.GetParticleCount());
    ASSERT_EQ(6u, ChildCount(child)) << "three per death";
    EXPECT_TRUE(child.GetState().playing) << "an empty child starts playing on its first particles";
    EXPECT_GE(child.activeIndex, 0);
    StopAll();
}

TEST_F(SubEmitterTest, JobsQueueCommandsUpToTheCapacityAndTheMainThreadEmitsThem)
{
    ParticleSystem& child = *MakeChild(0.0f, 5);
    ParticleSystem& parent = *MakeParent(child, kSubEmitterDeath);
    SetConstant(parent.initialModule.startLifetime, 0.01f);
    parent.initialModule.maxNumParticles = 2000;
    child.initialModule.maxNumParticles = 100000;
    parent.PrepareForUpdate(false, 0.0f);
    parent.Emit(parent.GetParticles(), 0, 1500, 0.0f, 0.0f, 0);

    parent.GetState().deferSubEmitters = true;
    parent.PrepareForUpdate(false, 0.1f);
    const size_t capacity = parent.GetState().emitCommandCapacity;
    EXPECT_EQ(std::min<size_t>(1024, parent.EstimateSubEmitterCommands(false, 0.1f)), capacity);
    parent.UpdateFrame(parent.GetParticles(), false, false, 0, 0.1f);
    EXPECT_EQ(0u, ChildCount(child)) << "the job only queues";
    EXPECT_EQ(capacity, parent.GetState().emitCommands.size()) << "deaths past the capacity are dropped";
    // The commands aged by the steps after they were made: the first step's by three more.
    EXPECT_NEAR(0.075f, parent.GetState().emitCommands.front().age, 1e-5f);
    parent.FinishUpdate();
    EXPECT_EQ(capacity * 5, child.GetParticleCount());
    EXPECT_TRUE(parent.GetState().emitCommands.empty());
    StopAll();
}

TEST_F(SubEmitterTest, QueuedParticlesCatchUpByTheirAgeInFixedSteps)
{
    ParticleSystem& child = *MakeChild(0.0f, 1);
    ParticleSystem& parent = *MakeParent(child, kSubEmitterDeath);
    parent.PrepareForUpdate(false, 0.0f);
    parent.Emit(parent.GetParticles(), 0, 1, 0.0f, 0.0f, 0);
    ParticleSystemState& state = parent.GetState();

    SubEmitterEmitCommand command{};
    command.kind = kSubEmitterDeath;
    command.totalCount = 1;
    command.position = Vector3f(1.0f, 2.0f, 3.0f);
    command.velocity = Vector3f(0.0f, 0.0f, 0.0f);
    const float fixedStep = GetTimeManager()->GetFixedDeltaTime();
    command.age = fixedStep * 3.5f;
    state.emitCommands.push_back(command);
    parent.FinishUpdate();
    ASSERT_EQ(1u, child.GetParticleCount());
    // Three whole fixed steps of the child's lifetime and motion.
    EXPECT_NEAR(5.0f - 3.0f * fixedStep, child.GetParticles().lifetime[0], 1e-5f);
    // Without a velocity the particles point along z and move at the child's start speed of 1.
    EXPECT_NEAR(3.0f + 3.0f * fixedStep, child.GetParticles().position[0].z, 1e-5f);
    EXPECT_NEAR(1.0f, child.GetParticles().position[0].x, 1e-5f);
    StopAll();
}

TEST_F(SubEmitterTest, ADestroyedChildDropsItsCommands)
{
    ParticleSystem& child = *MakeChild(0.0f, 2);
    ParticleSystem& parent = *MakeParent(child, kSubEmitterDeath);
    parent.PrepareForUpdate(false, 0.0f);
    SubEmitterEmitCommand command{};
    command.kind = kSubEmitterDeath;
    command.totalCount = 2;
    parent.GetState().emitCommands.push_back(command);
    DestroyObjectImmediately(child.GetGameObjectPtr(), false);
    parent.FinishUpdate();
    EXPECT_TRUE(parent.GetState().emitCommands.empty());
    StopAll();
}

TEST_F(SubEmitterTest, FastForwardStepsTheLongestLifetimeChainThroughSubEmitters)
{
    // Parent lifetime 1 at 10 per second; each death sets off one particle of a child that lives 3
    // and itself sets off a grandchild of lifetime 2, which in turn names the child again: the
    // chain ends there instead of going round.
    ParticleSystem& grandchild = *MakeChild();
    SetConstant(grandchild.initialModule.startLifetime, 2.0f);
    ParticleSystem& child = *MakeChild(0.0f, 1);
    SetConstant(child.initialModule.startLifetime, 3.0f);
    ParticleSystem& parent = *MakeParent(child, kSubEmitterDeath, 10.0f);
    SetConstant(parent.initialModule.startLifetime, 1.0f);
    child.subModule->subEmitterBirth = PPtr<ParticleSystem>(&grandchild);
    grandchild.subModule->SetEnabled(true);
    grandchild.subModule->subEmitterDeath = PPtr<ParticleSystem>(&child);
    parent.GetSettings().lengthInSec = 10.0f;
    // Sub-emitters rule the closed form out; the state learns it when the system is read.
    parent.GetState().supportsProcedural = false;

    struct Case
    {
        const char* name;
        bool childChains;
        // Seconds of the parent's life stepped before its last second: each gives ten deaths.
        float dyingSeconds;
    };
    const Case cases[] = {{"through child and grandchild", true, 5.0f}, {"child without sub-emitters", false, 3.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        child.subModule->SetEnabled(c.childChains);
        parent.Simulate(true, 8.0f);
        EXPECT_NEAR(10.0 * c.dyingSeconds, double(ChildCount(child)), 2.0);
        Stop(child);
    }
    StopAll();
}
