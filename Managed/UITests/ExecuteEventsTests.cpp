/*
 * Checks how an event finds its handlers: on one object, up a chain of parents, and through the
 * entries of an event trigger. The managed handlers append their names to the log that the event
 * system scenarios empty, and each scenario returns its result followed by that log, with "-" when
 * nothing was written. Exceptions in handlers do not reach the caller; they become log messages,
 * which the tests that care about them collect with a LogRecorder made just before the dispatch.
 */
#include <gtest/gtest.h>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace UITest;

namespace
{
class ExecuteEventsTest : public testing::Test
{
protected:
    // Called only to empty the log; the text it returns is not needed.
    void SetUp() override { CallOk("EventSystemScenarios", "Take"); }

    // A chain of new objects, each the child of the one after it.
    std::vector<GameObject*> Chain(std::initializer_list<const char*> namesFromLeaf)
    {
        std::vector<GameObject*> chain;
        for (const char* name : namesFromLeaf)
        {
            GameObject* made = m_Scene.Make(name);
            // back() is the object made in the round before. With Leaf, Mid, Top, Leaf goes under
            // Mid and Mid under Top, so index 0 is the leaf and each later index is one step up.
            if (!chain.empty())
                chain.back()->GetTransform()->SetParent(made->GetTransform());
            chain.push_back(made);
        }
        return chain;
    }

    static void AddClickRecorder(GameObject* holder, bool enabled = true)
    {
        CallOk("ExecuteEventsScenarios", "AddClickRecorder", {Wrap(holder), &enabled});
    }

    SceneFixture m_Scene;
};
} // namespace

TEST_F(ExecuteEventsTest, HandlersRunInComponentOrderSkippingDisabledOnesAndAThrowingOneIsLogged)
{
    GameObject* target = m_Scene.Make("Target");
    CallOk("ExecuteEventsScenarios", "AddHandlers", {Wrap(target)});
    LogRecorder recorder;
    // The throwing handler wrote its name before it threw, and the one after it still ran. The
    // disabled handler leaves no name.
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "Click", {Wrap(target)}), "handled=True Target.first Target.throws Target.last");
    // Stops the test here when the count is wrong, as reading entries[0] of an empty list would be
    // undefined.
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_NE(recorder.entries[0].text.find("The click handler failed."), std::string::npos) << recorder.entries[0].text;
}

TEST_F(ExecuteEventsTest, NullAndInactiveTargetsAnswerFalseAndCallNothing)
{
    GameObject* target = m_Scene.Make("Target");
    AddClickRecorder(target);
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "Click", {nullptr}), "handled=False -");
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "ClickWhileInactive", {Wrap(target)}), "handled=False -");
    // The same object and handler answer once the object is active, so the two empty results above
    // come from the target's state and not from a missing handler.
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "Click", {Wrap(target)}), "handled=True Target.click");
}

TEST_F(ExecuteEventsTest, EventDataOfTheWrongTypeIsLoggedForEachHandler)
{
    GameObject* target = m_Scene.Make("Target");
    CallOk("ExecuteEventsScenarios", "AddHandlers", {Wrap(target)});
    LogRecorder recorder;
    // handled=True with an empty log: the result says that handlers were found, not that one of
    // them ran. The three messages belong to the three enabled handlers; the disabled one adds
    // none.
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "ClickWithBaseData", {Wrap(target)}), "handled=True -");
    ASSERT_EQ(recorder.entries.size(), 3u);
    for (const LogRecorder::Entry& entry : recorder.entries)
        EXPECT_NE(entry.text.find("Invalid type: ZolvaEngine.EventSystems.BaseEventData passed to event expecting "
                                  "ZolvaEngine.EventSystems.PointerEventData"),
                  std::string::npos)
            << entry.text;
}

TEST_F(ExecuteEventsTest, BubblingStopsAtTheFirstParentWithAHandler)
{
    std::vector<GameObject*> chain = Chain({"Leaf", "Mid", "Top"});
    AddClickRecorder(chain[1]);
    AddClickRecorder(chain[2]);
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "Bubble", {Wrap(chain[0])}), "handledBy=Mid Mid.click");
    // The walk includes the object it starts from, so Top handles its own event.
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "Bubble", {Wrap(chain[2])}), "handledBy=Top Top.click");
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "Bubble", {nullptr}), "handledBy=null -");
}

TEST_F(ExecuteEventsTest, GetEventHandlerPassesAnObjectWhoseOnlyHandlerIsDisabled)
{
    std::vector<GameObject*> chain = Chain({"Leaf", "Disabled", "Enabled"});
    AddClickRecorder(chain[1], false);
    AddClickRecorder(chain[2]);
    // canHandle speaks of the object passed in, not of the one found: Leaf has no handler itself,
    // although the search from it ends at Enabled.
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "HandlerOf", {Wrap(chain[0])}), "Enabled canHandle=False");
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "HandlerOf", {Wrap(chain[2])}), "Enabled canHandle=True");
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "HandlerOf", {nullptr}), "null canHandle=False");
}

// The inner chain is as long as the outer one and handled at the same index: an outer walk that
// read a shared, refilled list would answer the inner handler's object.
TEST_F(ExecuteEventsTest, ANestedBubbleLeavesTheOuterChainIntact)
{
    std::vector<GameObject*> outer = Chain({"Leaf", "Mid", "Top"});
    std::vector<GameObject*> inner = Chain({"InnerLeaf", "InnerMid", "InnerTop"});
    CallOk("ExecuteEventsScenarios", "AddNestedBubbler", {Wrap(outer[1]), Wrap(inner[0])});
    AddClickRecorder(outer[2]);
    AddClickRecorder(inner[1]);
    // The inner click comes first because the handler on Mid writes its own entry after its nested
    // bubble has returned. Top has a recorder as well but stays silent, since Mid already handled
    // the outer event.
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "Bubble", {Wrap(outer[0])}), "handledBy=Mid InnerMid.click Mid.nested->InnerMid");
}

TEST_F(ExecuteEventsTest, TriggerEntriesRunByKindInListOrder)
{
    GameObject* holder = m_Scene.Make("Trigger");
    // An entry's kind is looked at when the event is dispatched: fresh runs with the clicks at
    // first, and in the last two parts it has left them and answers drag.
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "TriggerEntries", {Wrap(holder)}),
              "click: click1 click2 fresh | down: down | select: select | drag: - | click: click1 click2 | drag: fresh");
}

TEST_F(ExecuteEventsTest, ATriggerEntryInvokesItsPersistentCallWithTheEventData)
{
    GameObject* holder = m_Scene.Make("Trigger");
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "TriggerPersistentCall", {Wrap(holder)}), "Trigger.triggered 7");
}

TEST_F(ExecuteEventsTest, TriggerEntriesRemovedByACallbackEndTheWalkWithoutAnError)
{
    GameObject* holder = m_Scene.Make("Trigger");
    LogRecorder recorder;
    EXPECT_EQ(CallText("ExecuteEventsScenarios", "TriggerEntriesRemovedDuringDispatch", {Wrap(holder)}), "clear | left=1");
    // The streamed message is evaluated only when the expectation fails, so entries[0] is not read
    // while the list is empty.
    EXPECT_TRUE(recorder.entries.empty()) << recorder.entries[0].text;
}
