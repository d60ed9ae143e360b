/*
 * Drives synthetic touches through a headless UIKit application and checks what the touch pool,
 * and the mouse emulation fed from it, report frame by frame. Send delivers touches to a PoolView,
 * whose overrides pass them to UpdateTouches; nothing is read back until AgeTouchesAndUpdateInput
 * has taken the frame's snapshot. The pool, the console hook and the GUI event queue are shared by
 * the whole process, so the fixtures set them up and clear them around each test. Touches are sent
 * in view points with the origin at the top left and read back as engine pixels with the origin at
 * the bottom left.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdarg>
#include <string>
#include <vector>

#include "Platform/UIKit/HeadlessBackend.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/iOS/MouseEmulation.h"
#include "Runtime/Player/iOS/TouchTracking.h"

namespace
{
// Lives outside the fixture because the console hook is a plain function with no pointer to the
// running test.
std::string s_TouchConsole;

// Appends rather than replaces, so a test can search everything logged since SetUp. Text beyond
// 1023 characters in one message is cut off.
int CaptureConsole(int, const char* format, va_list args)
{
    char buffer[1024];
    vsnprintf(buffer, sizeof(buffer), format, args);
    s_TouchConsole += buffer;
    return 0;
}

// A view that hands its touches to the pool, as the shell's main view does.
class PoolView : public UIView
{
public:
    using UIView::UIView;
    // Each phase goes through the same call: the touches carry their own phase, so the pool needs
    // no separate entry point for begin, move, end or cancel.
    void touchesBegan(const UITouchSet& t, UIEvent* e) override { UpdateTouches(t, e->allTouches()); }
    void touchesMoved(const UITouchSet& t, UIEvent* e) override { UpdateTouches(t, e->allTouches()); }
    void touchesEnded(const UITouchSet& t, UIEvent* e) override { UpdateTouches(t, e->allTouches()); }
    void touchesCancelled(const UITouchSet& t, UIEvent* e) override { UpdateTouches(t, e->allTouches()); }
};

// Held at namespace scope so that the capture-less view callback given to SetTouchEnvironment can
// reach it. It outlives the fixture object, which is why TearDown resets it.
std::shared_ptr<PoolView> s_View;

class TouchTrackingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        backend.SetScreen({200, 400}, 1.0, 1);
        backend.SetActivateOnLaunch(false);
        ASSERT_TRUE(UIApplication::shared().Launch(std::make_unique<UIApplicationDelegate>(), &backend));
        window = std::make_shared<UIWindow>(CGRect{{0, 0}, {200, 400}});
        s_View = std::make_shared<PoolView>(CGRect{{0, 0}, {200, 400}});
        window->addSubview(s_View);
        window->makeKeyAndVisible();
        // The engine renders at twice the view's size.
        SetTouchEnvironment({[]() -> UIView* { return s_View.get(); },
                             [](int& w, int& h) {
                                 w = 400;
                                 h = 800;
                             }});
        InputInit();
        // Cleared before the hook goes in, so the text holds only what is logged by the test body.
        s_TouchConsole.clear();
        SetConsoleHook(CaptureConsole);
    }
    void TearDown() override
    {
        // The hook comes off first, so messages from the shutdown below do not land in the
        // captured text.
        SetConsoleHook(nullptr);
        InputShutdown();
        UIApplication::shared().Terminate();
        s_View.reset();
    }
    // One call is one delivery. Several calls before a frame stand for several deliveries within
    // that frame.
    void Send(std::vector<UITouchInput> inputs) { UIApplication::shared().SendTouches(inputs); }

    HeadlessBackend backend;
    std::shared_ptr<UIWindow> window;
};
}

// Both phases arrive before the first frame, yet a script polling once a frame must still see the
// press. The pool therefore reports Began first and holds the release back for the next frame.
TEST_F(TouchTrackingTest, TapBeginsAndEndsBetweenFramesIsSeenInTwoFrames)
{
    Send({{1, UITouchPhaseBegan, {50, 100}}});
    Send({{1, UITouchPhaseEnded, {50, 100}}});
    AgeTouchesAndUpdateInput();
    Touch touch{};
    ASSERT_EQ(1u, GetActiveTouchCount());
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(UITouchPhaseBegan, touch.phase);
    // Engine pixels, origin bottom left: x * 400/200, (1 - y/400) * 800.
    EXPECT_FLOAT_EQ(100.0f, touch.position.x);
    EXPECT_FLOAT_EQ(600.0f, touch.position.y);
    // The raw position keeps the 50 points that were sent, while position.x is scaled to 100.
    EXPECT_FLOAT_EQ(50.0f, touch.rawPosition.x);
    EXPECT_EQ(0, touch.fingerId);

    AgeTouchesAndUpdateInput();
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(UITouchPhaseEnded, touch.phase);
    EXPECT_FLOAT_EQ(0.0f, touch.deltaPosition.x);
    // An ended touch can still be read through GetTouch in this frame but no longer counts as
    // down.
    EXPECT_EQ(0u, CountTouchesDown());

    // The slot empties one frame after Ended was reported, without any further input.
    AgeTouchesAndUpdateInput();
    EXPECT_EQ(0u, GetActiveTouchCount());
}

// Two moves of 10 points fall in one frame, so the delta must cover the path from 10 to 30 and not
// just the last step.
TEST_F(TouchTrackingTest, MovesWithinAFrameSumTheirDeltaAndHeldTouchesTurnStationary)
{
    Send({{1, UITouchPhaseBegan, {10, 10}}});
    AgeTouchesAndUpdateInput();
    Send({{1, UITouchPhaseMoved, {20, 10}}});
    Send({{1, UITouchPhaseMoved, {30, 10}}});
    AgeTouchesAndUpdateInput();
    Touch touch{};
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(UITouchPhaseMoved, touch.phase);
    EXPECT_FLOAT_EQ(40.0f, touch.deltaPosition.x); // 20 points at 2 pixels a point

    // Nothing was sent since the last frame; ageing alone turns Moved into Stationary and zeroes
    // the delta.
    AgeTouchesAndUpdateInput();
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(UITouchPhaseStationary, touch.phase);
    EXPECT_FLOAT_EQ(0.0f, touch.deltaPosition.x);
}

// fingerId is the slot index, not the identifier that was sent: touches 1 and 2 get 0 and 1, and
// touch 3 gets 0 once touch 1 has ended.
TEST_F(TouchTrackingTest, SecondFingerTakesLowestFreeSlotAndAThirdReusesTheFirst)
{
    Send({{1, UITouchPhaseBegan, {10, 10}}, {2, UITouchPhaseBegan, {20, 20}}});
    AgeTouchesAndUpdateInput();
    Send({{1, UITouchPhaseEnded, {10, 10}}});
    // This frame reports touch 1 as Ended. Only after that can its slot go to a new touch.
    AgeTouchesAndUpdateInput();
    Send({{3, UITouchPhaseBegan, {30, 30}}});
    AgeTouchesAndUpdateInput();
    Touch first{}, second{};
    ASSERT_EQ(2u, GetActiveTouchCount());
    ASSERT_TRUE(GetTouch(0, first));
    ASSERT_TRUE(GetTouch(1, second));
    EXPECT_EQ(0, first.fingerId);
    EXPECT_FLOAT_EQ(60.0f, first.position.x);
    EXPECT_EQ(UITouchPhaseBegan, first.phase);
    EXPECT_EQ(1, second.fingerId);
}

TEST_F(TouchTrackingTest, PoolOf128RefusesTheNextTouchWithAnError)
{
    std::vector<UITouchInput> inputs;
    // One touch more than the pool holds, each with its own identifier and its own x, so none can
    // be taken for another.
    for (int i = 0; i < kMaxTouchCount + 1; ++i)
        inputs.push_back({i, UITouchPhaseBegan, {1.0 + i, 1.0}});
    Send(inputs);
    // Checked before the frame is aged, because the refusal is logged while the touches are being
    // delivered.
    EXPECT_NE(std::string::npos, s_TouchConsole.find("Out of free touches!"));
    AgeTouchesAndUpdateInput();
    EXPECT_EQ(static_cast<unsigned>(kMaxTouchCount), GetActiveTouchCount());
}

TEST_F(TouchTrackingTest, IgnoredViewChangesNothing)
{
    SetViewTouchProcessing(s_View.get(), 0);
    Send({{1, UITouchPhaseBegan, {10, 10}}});
    AgeTouchesAndUpdateInput();
    EXPECT_EQ(0u, GetActiveTouchCount());
    ResetViewTouchProcessing(s_View.get());
}

// Unlike the two-delivery tap, both phases of touch 1 sit in a single event here, and they must
// still come out one frame apart and in order.
TEST_F(TouchTrackingTest, PressAndReleaseInOneDeliveryStillBeginsFirst)
{
    Send({{1, UITouchPhaseBegan, {50, 100}}, {1, UITouchPhaseEnded, {50, 100}}});
    AgeTouchesAndUpdateInput();
    Touch touch{};
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(UITouchPhaseBegan, touch.phase);
    AgeTouchesAndUpdateInput();
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(UITouchPhaseEnded, touch.phase);
}

namespace
{
// The pool with the mouse emulation behind it: an input manager in its slot and a screen of
// 400 x 800 pixels.
class MouseEmulationTest : public TouchTrackingTest
{
protected:
    void SetUp() override
    {
        TouchTrackingTest::SetUp();
        // The class record can survive from an earlier test in the same process, so registration
        // happens only when it is absent.
        if (Object::GetClassRecord(kInputManagerClassID) == nullptr)
            InputManager::RegisterClass();
        InputManager::InitializeClass();
        input = static_cast<InputManager*>(Object::Produce(kInputManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotInputManager, input);
        InitializeScreenManager();
        // Matches the 400 x 800 target of the touch environment, so that turning a y into GUI
        // coordinates as 800 - y agrees with the touch positions.
        GetIPhoneScreenState().width = 400;
        GetIPhoneScreenState().height = 800;
        // Emulation state and queued events outlive a test; left in place, they could show up as
        // extra events in the first frame.
        ResetMouseEmulationState();
        GUIEventManager::Get().ClearEvents();
    }
    void TearDown() override
    {
        // The slot is emptied before the object is destroyed, so it never points at a dead
        // manager. The base TearDown runs last, undoing SetUp in reverse.
        SetGameManagerAt(kGameManagerSlotInputManager, nullptr);
        DestroySingleObject(input);
        CleanupScreenManager();
        ResetIPhoneScreenState();
        GUIEventManager::Get().ClearEvents();
        TouchTrackingTest::TearDown();
    }
    // One frame: the snapshot and emulation, then the scripts' view, then the end-of-frame reset.
    std::vector<InputEvent> Frame()
    {
        AgeTouchesAndUpdateInput();
        // The button edges are copied out before ResetThisFrame ends the frame, so tests read down
        // and up from these fields, not from the manager.
        down = input->GetMouseButtonDown(0);
        up = input->GetMouseButtonUp(0);
        held = input->GetMouseButton(0);
        position = input->GetMousePosition();
        input->ResetThisFrame();
        GUIEventManager& queue = GUIEventManager::Get();
        std::vector<InputEvent> events;
        for (size_t i = 0; i < queue.GetEventCount(); ++i)
            events.push_back(queue.GetEventAt(i));
        // Emptying the queue makes each call return the events of its own frame only.
        queue.ClearEvents();
        return events;
    }

    InputManager* input = nullptr;
    bool down = false;
    bool up = false;
    bool held = false;
    Vector2f position{0, 0};
};

struct ExpectedEvent
{
    int type;
    float x;
    float y;
    int button;
};

void ExpectEvents(const std::vector<InputEvent>& events, const std::vector<ExpectedEvent>& expected)
{
    // A size mismatch leaves this helper at once, which keeps the loop from indexing past the end
    // of expected. The index streamed below names the failing event.
    ASSERT_EQ(expected.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(expected[i].type, events[i].type) << i;
        EXPECT_FLOAT_EQ(expected[i].x, events[i].mousePosition.x) << i;
        EXPECT_FLOAT_EQ(expected[i].y, events[i].mousePosition.y) << i;
        EXPECT_EQ(expected[i].button, events[i].button) << i;
    }
}
} // namespace

TEST_F(MouseEmulationTest, TapPressesMouseButtonZeroForOneFrameWithItsGUIEvents)
{
    Send({{1, UITouchPhaseBegan, {50, 100}}});
    Send({{1, UITouchPhaseEnded, {50, 100}}});

    std::vector<InputEvent> events = Frame();
    EXPECT_TRUE(down);
    EXPECT_TRUE(held);
    EXPECT_FLOAT_EQ(100.0f, position.x);
    EXPECT_FLOAT_EQ(600.0f, position.y);
    // GUI coordinates have their origin at the top left: y = 800 - 600.
    ExpectEvents(events, {{InputEvent::kMouseMove, 100, 200, 0}, {InputEvent::kMouseDown, 100, 200, 0}});
    EXPECT_EQ(1, events[1].clickCount);
    EXPECT_FLOAT_EQ(1.0f, events[1].pressure);

    // The held-back release arrives now and queues two ups: one at the tap, then one at FLT_MAX, a
    // point outside any 400 x 800 screen. The polled mouse position does not follow it there.
    events = Frame();
    EXPECT_FALSE(down);
    EXPECT_TRUE(up);
    EXPECT_FALSE(held);
    EXPECT_FLOAT_EQ(600.0f, position.y) << "the mouse stays at the tap";
    ExpectEvents(events, {{InputEvent::kMouseUp, 100, 200, 0}, {InputEvent::kMouseUp, FLT_MAX, FLT_MAX, 0}});

    events = Frame();
    EXPECT_FALSE(up);
    EXPECT_TRUE(events.empty());
}

// With two fingers down the pointer is at their midpoint: (50 + 150) / 2 = 100 points, or 200
// pixels.
TEST_F(MouseEmulationTest, TwoFingersPressTwoButtonsAtTheirMidpointAndAHeldFingerIsNotPressedAgain)
{
    Send({{1, UITouchPhaseBegan, {50, 100}}, {2, UITouchPhaseBegan, {150, 100}}});
    Frame();
    // Can be asked after Frame because a held button outlasts the end-of-frame reset.
    EXPECT_TRUE(input->GetMouseButton(1));
    EXPECT_FLOAT_EQ(200.0f, position.x);

    Send({{2, UITouchPhaseEnded, {150, 100}}});
    Frame();
    EXPECT_FALSE(down) << "button 0 stays held";
    EXPECT_TRUE(held);
    EXPECT_FALSE(input->GetMouseButton(1));

    // Held still: no movement, so no move event, and no new press.
    Frame();
    // The frame before this one goes unchecked, so this one comes after a whole frame without
    // input.
    const std::vector<InputEvent> events = Frame();
    EXPECT_FALSE(down);
    EXPECT_TRUE(held);
    EXPECT_TRUE(events.empty());
}

TEST_F(MouseEmulationTest, WithoutSimulationOnlyThePositionAndEventsChange)
{
    // Needs no restoring, since SetUp produces a new input manager for each test.
    input->SetSimulateMouseWithTouches(false);
    Send({{1, UITouchPhaseBegan, {50, 100}}});
    const std::vector<InputEvent> events = Frame();
    EXPECT_FALSE(held);
    EXPECT_FLOAT_EQ(100.0f, position.x);
    ExpectEvents(events, {{InputEvent::kMouseMove, 100, 200, 0}, {InputEvent::kMouseDown, 100, 200, 0}});
}

// Movement with a button held gives a drag in place of a move event: 60 points become x = 120.
TEST_F(MouseEmulationTest, MovingFingerDragsButtonZeroAndASecondHeldFingerDragsButtonOne)
{
    Send({{1, UITouchPhaseBegan, {50, 100}}});
    Frame();
    Send({{1, UITouchPhaseMoved, {60, 100}}});
    std::vector<InputEvent> events = Frame();
    ExpectEvents(events, {{InputEvent::kMouseDrag, 120, 200, 0}});

    // The second finger is new in this frame: the move still drags button 0, then button 1 goes down.
    Send({{1, UITouchPhaseMoved, {60, 100}}, {2, UITouchPhaseBegan, {160, 100}}});
    // The midpoint jumps to (60 + 160) / 2 = 110 points, or 220 pixels, so there is a drag
    // although finger 1 stayed at 60.
    events = Frame();
    ExpectEvents(events, {{InputEvent::kMouseDrag, 220, 200, 0}, {InputEvent::kMouseDown, 220, 200, 1}});

    Send({{1, UITouchPhaseMoved, {70, 100}}, {2, UITouchPhaseMoved, {170, 100}}});
    // The midpoint is now 120 points, or 240 pixels. One drag is queued, for button 1 alone,
    // though two fingers are held.
    events = Frame();
    ExpectEvents(events, {{InputEvent::kMouseDrag, 240, 200, 1}});
}
