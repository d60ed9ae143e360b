/*
 * Checks that the behaviour managers call registered behaviours in the right order, and that this
 * set may change while a tick is running. Add makes a behaviour that logs its calls into the
 * shared TickLog; Tick empties that log, runs one manager and returns what was logged, and the
 * tests compare this with an exact list. Changes in mid-tick are made from m_OnUpdate, which
 * Update runs after logging. TearDown destroys the owners that Add created, while a test that
 * passes in its own game object has to destroy it itself.
 */
#include <gtest/gtest.h>

#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Tests/BehaviourTestSupport.h"

namespace
{
class BehaviourTest : public testing::Test
{
protected:
    void SetUp() override { TickLog().clear(); }
    void TearDown() override
    {
        // IDs are kept instead of pointers, so an owner that is already gone is looked up as null,
        // which DestroyObjectImmediately accepts.
        for (InstanceID id : m_Owners)
            DestroyObjectImmediately(FindLiveObject(id), false);
    }

    // Joins the managers with the given order, after everything added before it. Each
    // behaviour gets its own game object unless one is given (one per game object).
    TickBehaviour* Add(const char* label, int order, GameObject* owner = nullptr)
    {
        if (owner == nullptr)
        {
            owner = CreateGameObject(label, "Transform", nullptr);
            m_Owners.push_back(owner->GetInstanceID());
        }
        auto* behaviour = static_cast<TickBehaviour*>(AddComponent(*owner, kTickBehaviourClassID, nullptr, nullptr));
        behaviour->m_Label = label;
        behaviour->m_ExecutionOrder = order;
        // The order is assigned only after AddComponent has returned, and enabling an enabled
        // behaviour does not register it again. Switching off and on makes it leave the managers
        // and rejoin with the new order, behind earlier behaviours of equal order.
        behaviour->SetEnabled(false);
        behaviour->SetEnabled(true);
        return behaviour;
    }

    std::vector<std::string> Tick(BaseBehaviourManager& manager)
    {
        TickLog().clear();
        manager.Update();
        return TickLog();
    }

    using Log = std::vector<std::string>;
    std::vector<InstanceID> m_Owners;
};

// Sorted orders are -1, -1, 0, 0, 5; ties keep the sequence of the Add calls, so b-1 precedes e-1
// and a0 precedes d0.
TEST_F(BehaviourTest, TicksByExecutionOrderThenByAddition)
{
    Add("a0", 0);
    Add("b-1", -1);
    Add("c5", 5);
    Add("d0", 0);
    Add("e-1", -1);
    EXPECT_EQ(Tick(GetBehaviourManager()), (Log{"update:b-1", "update:e-1", "update:a0", "update:d0", "update:c5"}));
    // Later ticks keep the order.
    EXPECT_EQ(Tick(GetBehaviourManager()), (Log{"update:b-1", "update:e-1", "update:a0", "update:d0", "update:c5"}));
}

TEST_F(BehaviourTest, EachManagerCallsItsOperation)
{
    Add("x", 0);
    struct Row
    {
        BaseBehaviourManager* manager;
        const char* expected;
    };
    // The first and last rows are different managers that both lead to Update, so they expect the
    // same entry.
    const Row rows[] = {{&GetBehaviourManager(), "update:x"},
                        {&GetFixedBehaviourManager(), "fixed:x"},
                        {&GetLateBehaviourManager(), "late:x"},
                        {&GetUpdateManager(), "update:x"}};
    for (const Row& row : rows)
        EXPECT_EQ(Tick(*row.manager), Log{row.expected}) << row.expected;
}

TEST_F(BehaviourTest, DisablingItselfDuringUpdateLetsTheRestRun)
{
    TickBehaviour* a = Add("a", 0);
    Add("b", 0);
    // Removes the very behaviour that is being called; the manager must still find its way to b.
    a->m_OnUpdate = [a] { a->SetEnabled(false); };
    EXPECT_EQ(Tick(GetBehaviourManager()), (Log{"update:a", "update:b"}));
    EXPECT_EQ(Tick(GetBehaviourManager()), (Log{"update:b"}));
    EXPECT_FALSE(a->IsAddedToManager());
}

TEST_F(BehaviourTest, DisablingTheNextBehaviourSkipsItInThisTick)
{
    TickBehaviour* a = Add("a", 0);
    TickBehaviour* b = Add("b", 0);
    Add("c", 0);
    a->m_OnUpdate = [b] { b->SetEnabled(false); };
    EXPECT_EQ(Tick(GetBehaviourManager()), (Log{"update:a", "update:c"}));
}

TEST_F(BehaviourTest, BehavioursAddedDuringATickRunFromTheNextTick)
{
    TickBehaviour* a = Add("a", 0);
    Add("b", 0);
    TickBehaviour* late = nullptr;
    TickBehaviour* sameOrder = nullptr;
    // Runs in both ticks; the check on late stops the second tick from adding another pair.
    a->m_OnUpdate = [&] {
        if (late != nullptr)
            return;
        // A new, later execution order and one more behaviour of the running order.
        late = Add("late9", 9);
        sameOrder = Add("new0", 0);
    };
    EXPECT_EQ(Tick(GetBehaviourManager()), (Log{"update:a", "update:b"}));
    EXPECT_EQ(Tick(GetBehaviourManager()), (Log{"update:a", "update:b", "update:new0", "update:late9"}));
}

TEST_F(BehaviourTest, RemovedAndAddedAgainDuringATickMovesToTheEnd)
{
    TickBehaviour* a = Add("a", 0);
    TickBehaviour* b = Add("b", 0);
    Add("c", 0);
    bool once = false;
    a->m_OnUpdate = [&] {
        if (once)
            return;
        once = true;
        // The second tick leaves b alone and so shows its new place: behind c, although it was
        // added before c.
        b->SetEnabled(false);
        b->SetEnabled(true);
    };
    EXPECT_EQ(Tick(GetBehaviourManager()), (Log{"update:a", "update:c"}));
    EXPECT_EQ(Tick(GetBehaviourManager()), (Log{"update:a", "update:c", "update:b"}));
}

TEST_F(BehaviourTest, EnablingAnEnabledBehaviourDoesNotReRegister)
{
    TickBehaviour* a = Add("a", 0);
    Add("b", 0);
    // A second registration would move a behind b, so the unchanged order is the proof.
    a->SetEnabled(true);
    EXPECT_EQ(Tick(GetBehaviourManager()), (Log{"update:a", "update:b"}));
}

TEST_F(BehaviourTest, ActivityOfTheGameObjectDecidesRegistration)
{
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    // Add does not record an owner that is passed in, hence the explicit destruction at the end of
    // this test.
    TickBehaviour* behaviour = Add("o", 0, other);
    other->SetActive(false);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(Tick(GetBehaviourManager()), Log{});

    // Toggling under an inactive game object changes only the behaviour's own flag; it joins no
    // manager until SetActive(true).
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager());

    other->SetActive(true);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(Tick(GetBehaviourManager()), Log{"update:o"});

    // A destroyed behaviour leaves its managers.
    DestroyObjectImmediately(behaviour, false);
    EXPECT_EQ(Tick(GetBehaviourManager()), Log{});
    DestroyObjectImmediately(other, false);
}

TEST_F(BehaviourTest, DestroyingAGameObjectDuringATickSkipsItsBehaviours)
{
    GameObject* other = CreateGameObject("Doomed", "Transform", nullptr);
    TickBehaviour* a = Add("a", 0);
    Add("doomed", 0, other);
    Add("c", 0);
    a->m_OnUpdate = [&] {
        if (other != nullptr)
            DestroyObjectImmediately(other, false);
        // The lambda holds the variable by reference, so clearing it keeps a further call from
        // using the destroyed object.
        other = nullptr;
    };
    EXPECT_EQ(Tick(GetBehaviourManager()), (Log{"update:a", "update:c"}));
}
} // namespace
