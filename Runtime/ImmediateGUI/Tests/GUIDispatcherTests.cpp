/*
 * Checks how the GUI dispatcher hands events to behaviours: the order and number of calls, what
 * using an event does to later ones, keyboard focus, and the event queue. GUITestBehaviour notes
 * its calls in a shared log as name, event type and layout flag, so "A:8:1" is a layout call to a
 * behaviour that uses layout; 0 is mouse down, 1 mouse up and 7 repaint. Tests add behaviours,
 * give some an onGUI callback that reacts to the event, dispatch directly or through the queue,
 * and compare the log. TakeLog empties the log, so a comparison covers the calls since the last
 * one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/ImmediateGUI/GUIDispatcher.h"
#include "Runtime/ImmediateGUI/ImmediateGUIRegistration.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/GUIWindows.h"
#include "Runtime/ImmediateGUI/Tests/GUITestSupport.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/InputEvent.h"

namespace
{
// The largest finite float, used as a mouse position that lies outside any control.
const float kFarAway = 3.4028235e38f;

using Log = std::vector<std::string>;

// A started dispatcher with test behaviours listed in the order they are made; everything is
// torn down again after the test.
struct GUIDispatcherTest : ::testing::Test
{
    void SetUp() override
    {
        // The calls are set before the dispatcher starts. The log and the event queue are shared
        // by the whole process, so leftovers of an earlier test are dropped here.
        GUIDispatcher::SetBehaviourCalls(GUITestBehaviour::Calls());
        GUIDispatcher::Initialize();
        GUITestBehaviour::Log().clear();
        GUIEventManager::Get().ClearEvents();
    }
    void TearDown() override
    {
        // Behaviours are kept as IDs because a test may have destroyed one already; the lookup
        // then gives null and the entry is skipped. They go before the dispatcher whose list their
        // nodes are in.
        for (InstanceID id : behaviours)
        {
            if (Object* object = Object::IDToPointer(id, 0))
                DestroySingleObject(object);
        }
        GUIDispatcher::Cleanup();
        GUIDispatcher::SetBehaviourCalls(GUIBehaviourCalls());
        GUIEventManager::Get().ClearEvents();
    }

    // Valid between Initialize and Cleanup; outside them Get gives null.
    static GUIDispatcher& Dispatcher() { return *GUIDispatcher::Get(); }

    // The behaviour belongs to the object system. The returned reference is good until the
    // behaviour is destroyed, by the test itself or in TearDown.
    GUITestBehaviour& Add(const char* name, bool usesLayout = true, int32_t depth = 1)
    {
        Object* object = Object::Produce(GUITestBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        auto& behaviour = *static_cast<GUITestBehaviour*>(object);
        behaviour.name = name;
        behaviour.usesLayout = usesLayout;
        behaviour.depth = depth;
        behaviours.push_back(behaviour.GetInstanceID());
        Dispatcher().InsertBehaviourNode(behaviour.node);
        return behaviour;
    }

    static InputEvent Event(int64_t type, float x = 10.0f, float y = 10.0f)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        return event;
    }

    static InputEvent Key(uint16_t character, bool shift)
    {
        InputEvent event = Event(InputEvent::kKeyDown);
        event.character = character;
        event.modifiers = shift ? InputEvent::kShiftModifier : 0;
        return event;
    }

    // Dispatches a copy of event as a queued event; answers the type it ended with.
    static int64_t Dispatch(InputEvent event)
    {
        // DispatchEvent changes the event it is given. The parameter is a copy, so the caller's
        // event stays as it was and the outcome shows in the returned type.
        Dispatcher().DispatchEvent(event, true);
        return event.type;
    }

    static Log TakeLog()
    {
        Log log;
        // Swapping with an empty log hands over the entries and clears the shared log in one step.
        log.swap(GUITestBehaviour::Log());
        return log;
    }

    // Marks the current event used when it has type.
    static std::function<void(InputEvent&)> Uses(int64_t type)
    {
        // The type is captured by value, since the callback runs long after Uses has returned. A
        // layout call has another type, so it passes through untouched and just the event's own
        // call uses it.
        return [type](InputEvent& current) {
            if (current.type == type)
                current.type = InputEvent::kUsed;
        };
    }

    std::vector<InstanceID> behaviours;
};
} // namespace

TEST_F(GUIDispatcherTest, WithNoBehaviourOnlyTheCurrentEventIsSetAndMouseUsedCleared)
{
    GUITestBehaviour& user = Add("A");
    user.onGUI = Uses(InputEvent::kMouseDown);
    // First sets the mouse-used flag, so that the later check can see it being cleared.
    EXPECT_EQ(InputEvent::kUsed, Dispatch(Event(InputEvent::kMouseDown)));
    EXPECT_TRUE(Dispatcher().GetMouseUsed());

    // Takes the one behaviour off the dispatcher's list without destroying it.
    user.node.Unlink();
    TakeLog();
    // A value the dispatcher does not hold, planted to show that dispatching overwrites it.
    GetGUIState().m_KeyboardControl = 42;
    InputEvent event = Event(InputEvent::kMouseUp, 7.0f, 8.0f);
    Dispatcher().DispatchEvent(event, true);
    EXPECT_FALSE(Dispatcher().GetMouseUsed());
    EXPECT_TRUE(TakeLog().empty());
    const InputEvent& current = *GetGUIState().GetCurrentEvent();
    EXPECT_EQ(InputEvent::kMouseUp, current.type);
    EXPECT_EQ(7.0f, current.mousePosition.x);
    EXPECT_EQ(8.0f, current.mousePosition.y);
    EXPECT_EQ(InputEvent::kMouseUp, event.type);
    // The dispatcher's keyboard state was loaded over what the state held.
    EXPECT_EQ(0, GetGUIState().m_KeyboardControl);
}

TEST_F(GUIDispatcherTest, LayoutUsersGetTwoCallsPerEventAndTheOthersOneCallFirst)
{
    Add("A");
    Add("B", false);
    Dispatch(Event(InputEvent::kMouseDown));
    // B does without layout and gets its single call before A's pair, although A was added first.
    EXPECT_EQ((Log{"B:0:0", "A:8:1", "A:0:1"}), TakeLog());

    Dispatcher().Repaint();
    EXPECT_EQ((Log{"B:7:0", "A:8:1", "A:7:1"}), TakeLog());
}

TEST_F(GUIDispatcherTest, AUsedMouseDownStopsDeliveryAndKeepsTheFocusAnUnusedOneClearsIt)
{
    GUITestBehaviour& first = Add("A");
    Add("B");
    // A key-up pass leaves control 5 focused; the dispatcher carries it from event to event.
    first.onGUI = [](InputEvent& current) {
        if (current.type == InputEvent::kKeyUp)
            GetGUIState().m_KeyboardControl = 5;
        if (current.type == InputEvent::kMouseDown && current.button == 0)
            current.type = InputEvent::kUsed;
    };
    Dispatch(Event(InputEvent::kKeyUp));
    EXPECT_EQ(5, Dispatcher().GetKeyboardControl());
    TakeLog();

    EXPECT_EQ(InputEvent::kUsed, Dispatch(Event(InputEvent::kMouseDown)));
    // The layout pass runs over both behaviours before the event itself is delivered, so B still
    // has its layout call; its mouse-down call is missing because A used the event.
    EXPECT_EQ((Log{"A:8:1", "B:8:1", "A:0:1"}), TakeLog());
    EXPECT_EQ(5, Dispatcher().GetKeyboardControl());
    EXPECT_TRUE(Dispatcher().GetMouseUsed());

    InputEvent secondButton = Event(InputEvent::kMouseDown);
    secondButton.button = 1;
    // The callback uses button 0 alone, so button 1 passes both behaviours unused, and that takes
    // the focus from control 5.
    EXPECT_EQ(InputEvent::kMouseDown, Dispatch(secondButton));
    EXPECT_EQ((Log{"A:8:1", "B:8:1", "A:0:1", "B:0:1"}), TakeLog());
    EXPECT_EQ(0, Dispatcher().GetKeyboardControl());
    // Mouse use gathers over the frame's events; the repaint starts the next frame afresh.
    EXPECT_TRUE(Dispatcher().GetMouseUsed());
    Dispatcher().Repaint();
    EXPECT_FALSE(Dispatcher().GetMouseUsed());
}

TEST_F(GUIDispatcherTest, EventsGoInDepthOrderAndRepaintInReverse)
{
    Add("A", true, 2);
    Add("B", true, 1);
    Add("C", true, 1);
    Dispatch(Event(InputEvent::kMouseUp));
    // Layout calls go in the order of listing. The event then goes to depth 1 before depth 2, and
    // B comes before C because equal depths keep their listing order.
    EXPECT_EQ((Log{"A:8:1", "B:8:1", "C:8:1", "B:1:1", "C:1:1", "A:1:1"}), TakeLog());
    Dispatcher().Repaint();
    // The repaint is the exact reverse of the event order B, C, A, so what receives events first
    // is painted last, on top. The layout calls are not reversed.
    EXPECT_EQ((Log{"A:8:1", "B:8:1", "C:8:1", "A:7:1", "C:7:1", "B:7:1"}), TakeLog());
}

TEST_F(GUIDispatcherTest, TabAndShiftTabMoveTheFocusThroughTheFocusableControls)
{
    const int32_t kFocusKeyboard = 1;
    GUITestBehaviour& first = Add("A");
    GUITestBehaviour& second = Add("B");
    first.onGUI = [&](InputEvent&) {
        // Controls have to ask for their ID in each pass; this is how the dispatcher learns which
        // ones can take the focus and in what order.
        GetGUIState().GetControlID(1, kFocusKeyboard);
        GetGUIState().GetControlID(2, kFocusKeyboard);
    };
    second.onGUI = [&](InputEvent&) { GetGUIState().GetControlID(3, kFocusKeyboard); };

    // The first pass hands out IDs 1, 2 (A) and 3 (B); nothing is focused yet.
    struct Step
    {
        bool shift;
        int32_t focused;
    };
    // Each step starts from the focus the previous one left. Tab goes 1, 2, 3 and wraps to 1;
    // Shift+Tab from 1 wraps back to 3 and then goes down to 2 and 1.
    const Step steps[] = {{false, 1}, {false, 2}, {false, 3}, {false, 1}, {true, 3}, {true, 2}, {true, 1}};
    for (const Step& step : steps)
    {
        Dispatch(Key(9, step.shift));
        EXPECT_EQ(step.focused, Dispatcher().GetKeyboardControl()) << (step.shift ? "shift+tab to " : "tab to ") << step.focused;
    }
    // Character 25 is Shift+Tab as some keyboards send it; a used Tab moves nothing.
    Dispatch(Key(25, true));
    // The last step left control 1 focused, so one move backwards wraps to 3.
    EXPECT_EQ(3, Dispatcher().GetKeyboardControl());
    first.onGUI = Uses(InputEvent::kKeyDown);
    Dispatch(Key(9, false));
    EXPECT_EQ(3, Dispatcher().GetKeyboardControl());
}

TEST_F(GUIDispatcherTest, TheQueueKeepsWhatWasNotUsedAndNeverDeliversMouseMoves)
{
    GUITestBehaviour& user = Add("A");
    user.onGUI = Uses(InputEvent::kMouseDown);
    GUIEventManager& queue = GUIEventManager::Get();
    queue.QueueEvent(Event(InputEvent::kMouseMove, 1.0f, 1.0f));
    queue.QueueEvent(Event(InputEvent::kMouseDown, 2.0f, 2.0f));
    queue.QueueEvent(Event(InputEvent::kMouseUp, 3.0f, 3.0f));
    Dispatcher().ProcessQueuedEvents();

    // There is no entry for the mouse move, while the other two events each bring a layout call
    // and a call of their own.
    EXPECT_EQ((Log{"A:8:1", "A:0:1", "A:8:1", "A:1:1"}), TakeLog());
    // The used mouse down is gone from the queue. The move, which was not delivered, and the mouse
    // up, which nobody used, remain in their old order.
    ASSERT_EQ(2u, queue.GetEventCount());
    EXPECT_EQ(InputEvent::kMouseMove, queue.GetEventAt(0).type);
    EXPECT_EQ(InputEvent::kMouseUp, queue.GetEventAt(1).type);
    EXPECT_EQ(3.0f, Dispatcher().GetLastEvent().mousePosition.x);
    // The mouse down was used, so the frame's mouse-used flag holds through the mouse up.
    EXPECT_TRUE(Dispatcher().GetMouseUsed());
}

TEST_F(GUIDispatcherTest, ABehaviourThatPopsTheQueueDuringDispatchLeavesItUsable)
{
    GUITestBehaviour& popper = Add("A");
    popper.onGUI = [](InputEvent& current) {
        if (current.type != InputEvent::kMouseDown)
            return;
        InputEvent popped;
        // Takes away the event that is being dispatched. As it is then marked used, the dispatcher
        // has to cope with a queue that no longer holds it.
        GUIEventManager::Get().PopEvent(popped);
        current.type = InputEvent::kUsed;
    };
    GUIEventManager::Get().QueueEvent(Event(InputEvent::kMouseDown));
    Dispatcher().ProcessQueuedEvents();
    EXPECT_EQ(0u, GUIEventManager::Get().GetEventCount());
    EXPECT_EQ((Log{"A:8:1", "A:0:1"}), TakeLog());
}

TEST_F(GUIDispatcherTest, ALiftedFingerRepaintsFarAwayAndAFrameWithoutEventsRepaintsTheLastOne)
{
    GUITestBehaviour& painter = Add("A");
    std::vector<Vector2f> repainted;
    painter.onGUI = [&](InputEvent& current) {
        if (current.type == InputEvent::kRepaint)
            repainted.push_back(current.mousePosition);
    };
    GUIEventManager& queue = GUIEventManager::Get();
    queue.QueueEvent(Event(InputEvent::kMouseUp, 40.0f, 50.0f));
    InputEvent away;
    away.type = InputEvent::kMouseUp;
    // Follows the real mouse up at (40, 50), so that the frame's last event, and with it the
    // repaint, no longer points at the place that was touched.
    away.mousePosition = Vector2f(kFarAway, kFarAway);
    queue.QueueEvent(away);

    Dispatcher().ProcessQueuedEvents();
    Dispatcher().Repaint();
    // Unused events stay queued, so without this the second frame would deliver both mouse ups
    // again instead of being a frame without events.
    queue.ClearEvents();
    Dispatcher().ProcessQueuedEvents();
    Dispatcher().Repaint();

    ASSERT_EQ(2u, repainted.size());
    for (const Vector2f& position : repainted)
    {
        EXPECT_EQ(kFarAway, position.x);
        EXPECT_EQ(kFarAway, position.y);
    }
}

TEST_F(GUIDispatcherTest, ABehaviourDestroyedByAnotherOnesCallIsNotCalledAgain)
{
    GUITestBehaviour& first = Add("A");
    GUITestBehaviour& second = Add("B");
    const InstanceID secondID = second.GetInstanceID();
    // Captures the ID and not the reference, which dangles once the behaviour is destroyed.
    first.onGUI = [secondID](InputEvent& current) {
        if (current.type == InputEvent::kMouseUp)
            DestroySingleObject(Object::IDToPointer(secondID, 0));
    };
    Dispatch(Event(InputEvent::kMouseUp));
    // B had its layout call before A destroyed it, but its mouse-up call is dropped. On the next
    // event B is missing from the layout pass too.
    EXPECT_EQ((Log{"A:8:1", "B:8:1", "A:1:1"}), TakeLog());
    Dispatch(Event(InputEvent::kMouseUp));
    EXPECT_EQ((Log{"A:8:1", "A:1:1"}), TakeLog());
}

TEST_F(GUIDispatcherTest, ABehaviourListedDuringTheWalkWaitsForTheNextEvent)
{
    GUITestBehaviour& first = Add("A", false);
    GUITestBehaviour& second = Add("B", false);
    // Add lists the behaviour at once; it is taken off again so that the callback can list it in
    // the middle of a walk.
    second.node.Unlink();
    first.onGUI = [&](InputEvent&) {
        if (!second.node.IsLinked())
            Dispatcher().InsertBehaviourNode(second.node);
        // Unlisting itself mid-walk leaves the walk consistent.
        first.node.Unlink();
    };
    Dispatch(Event(InputEvent::kMouseUp));
    // B was listed while A's call ran, yet this event does not reach it. A unlisted itself, so the
    // next event goes to B alone.
    EXPECT_EQ((Log{"A:1:0"}), TakeLog());
    Dispatch(Event(InputEvent::kMouseUp));
    EXPECT_EQ((Log{"B:1:0"}), TakeLog());
}

TEST_F(GUIDispatcherTest, AFrameWithATapDispatchesBeforeUpdateRepaintsAfterTheCamerasAndEndsWithAnEmptyQueue)
{
    TestGfxDevice device;
    SetGfxDevice(&device);
    // Registered before the hooks are copied, so that the copy keeps the GUI's own steps and
    // changes just the camera step.
    RegisterImmediateGUIPlayerHooks();
    PlayerSubsystemHooks hooks = GetPlayerSubsystemHooks();
    hooks.renderCameras = [] { GUITestBehaviour::Log().push_back("cameras"); };
    SetPlayerSubsystemHooks(hooks);
    SetPlayerLoopCallbacks(WithHook(GetPlayerLoopCallbacks(), &PlayerLoopCallbacks::canvasRenderOverlays,
                                    [] { GUITestBehaviour::Log().push_back("overlays"); }));
    GUITestBehaviour& behaviour = Add("A");
    GetBehaviourManager().AddBehaviour(behaviour.updateNode, 0);

    // What the mouse emulation queues for a finger that touched down before the frame.
    InputEvent tap = Event(InputEvent::kMouseDown, 20.0f, 30.0f);
    tap.pressure = 1.0f;
    tap.clickCount = 1;
    GUIEventManager::Get().QueueEvent(tap);
    PlayerLoop(false, true);

    // The whole frame in order: the tap is dispatched, scripts update, cameras and overlays draw,
    // and the GUI repaints over them.
    EXPECT_EQ((Log{"A:8:1", "A:0:1", "A:Update", "cameras", "overlays", "A:8:1", "A:7:1"}), TakeLog());
    // Nothing used the tap, so it stayed for the scripts until the end of the frame.
    EXPECT_EQ(0u, GUIEventManager::Get().GetEventCount());
    // The last event is kept apart from the queue and survives its clearing.
    EXPECT_EQ(20.0f, Dispatcher().GetLastEvent().mousePosition.x);

    // The update node and the hooks sit in global tables, and the device is a local variable, so
    // all of them are undone before the test returns.
    behaviour.updateNode.Unlink();
    SetPlayerLoopCallbacks(WithHook(GetPlayerLoopCallbacks(), &PlayerLoopCallbacks::canvasRenderOverlays, nullptr));
    SetPlayerSubsystemHooks(PlayerSubsystemHooks());
    RemoveTestGfxDevice();
}

// Runs without the fixture, so no dispatcher is set up here. The rect passed to MoveWindow must
// not show up in the query that follows it, for negative, zero and unknown IDs alike.
TEST(GUIWindows, WithoutWindowsTheQueriesAnswerZeroRectsAndMovesChangeNothing)
{
    for (int id : {-1, 0, 1, 12345})
    {
        GUIWindows::MoveWindow(id, Rectf(5.0f, 6.0f, 7.0f, 8.0f));
        const Rectf rect = GUIWindows::GetWindowRect(id);
        EXPECT_EQ(0.0f, rect.x);
        EXPECT_EQ(0.0f, rect.y);
        EXPECT_EQ(0.0f, rect.width);
        EXPECT_EQ(0.0f, rect.height);
    }
    EXPECT_EQ(nullptr, GUIWindows::GetFocusedWindowState());
}
