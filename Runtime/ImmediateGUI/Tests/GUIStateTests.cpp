#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/Player/InputEvent.h"

namespace
{
const int32_t kHintA = 101, kHintB = 202, kHintC = 303;
const int32_t kFocusPassive = 0, kFocusKeyboard = 1, kFocusNative = 2, kFocusAuto = 3;

// A fresh process-wide state per test; the current event is the test's own record.
struct GUIStateTest : ::testing::Test
{
    void SetUp() override
    {
        InitializeGUIState();
        GetGUIState().SetCurrentEvent(&event);
    }
    void TearDown() override { CleanupGUIState(); }

    // One pass of a behaviour: the IDs its requests get.
    std::vector<int32_t> Pass(GUIBehaviourState& behaviour, const std::vector<int32_t>& hints, int32_t focusType = kFocusPassive)
    {
        GUIState& state = GetGUIState();
        state.EnterBehaviour(behaviour);
        std::vector<int32_t> ids;
        for (int32_t hint : hints)
            ids.push_back(state.GetControlID(hint, focusType));
        state.LeaveBehaviour();
        return ids;
    }

    InputEvent event;
};
} // namespace

TEST_F(GUIStateTest, StartsWithAnOwnedIgnoredEventAndDefaultValues)
{
    CleanupGUIState();
    InitializeGUIState();
    const GUIState& state = GetGUIState();
    ASSERT_NE(nullptr, state.GetCurrentEvent());
    EXPECT_EQ(InputEvent::kIgnore, state.GetCurrentEvent()->type);
    EXPECT_EQ(0, state.m_KeyboardControl);
    EXPECT_EQ(1, state.m_Enabled);
    EXPECT_EQ(0, state.m_Depth);
    EXPECT_EQ(1, state.m_KeyboardFocusVisible);
    EXPECT_EQ(0, state.GetNestingDepth());
    EXPECT_EQ(nullptr, state.GetCurrentBehaviourState());
    EXPECT_EQ(1, GetGUIState().GetSharedControlIDs().nextControlID);
    EXPECT_TRUE(GetGUIState().GetSharedControlIDs().hoverAllowed);
    // Replacing the owned event frees it (the sanitizer build would report a leak otherwise).
    GetGUIState().SetCurrentEvent(&event);
    EXPECT_EQ(&event, GetGUIState().GetCurrentEvent());
}

TEST_F(GUIStateTest, EnteringABehaviourResetsWhatGUICodeSetsAndCountsTheNesting)
{
    GUIState& state = GetGUIState();
    state.m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    state.m_Enabled = 0;
    state.m_Changed = 1;
    GUIBehaviourState behaviour;
    behaviour.cursor = 3;
    behaviour.hasFocusedControl = true;
    behaviour.tabState = GUIBehaviourState::kFoundNextAfterFocus;
    behaviour.idList.push_back({kHintA, 7, false});

    state.EnterBehaviour(behaviour);
    EXPECT_EQ(&behaviour, state.GetCurrentBehaviourState());
    EXPECT_EQ(1.0f, state.m_Color.a);
    EXPECT_EQ(1, state.m_Enabled);
    EXPECT_EQ(0, state.m_Changed);
    EXPECT_EQ(1, state.m_Depth);
    EXPECT_EQ(1, state.GetNestingDepth());
    EXPECT_EQ(0, behaviour.cursor);
    EXPECT_FALSE(behaviour.hasFocusedControl);
    EXPECT_EQ(GUIBehaviourState::kLookingForFocus, behaviour.tabState);
    EXPECT_EQ(1u, behaviour.idList.size());
    state.LeaveBehaviour();
    EXPECT_EQ(nullptr, state.GetCurrentBehaviourState());
    EXPECT_EQ(0, state.GetNestingDepth());
}

TEST_F(GUIStateTest, IDsOutsideABehaviourCountUpFromOne)
{
    EXPECT_EQ(1, GetGUIState().GetControlID(kHintA, kFocusPassive));
    EXPECT_EQ(2, GetGUIState().GetControlID(kHintA, kFocusPassive));
}

TEST_F(GUIStateTest, RepeatedHintsGetDistinctIDsThatStayFromPassToPass)
{
    GUIBehaviourState behaviour;
    const std::vector<int32_t> first = Pass(behaviour, {kHintA, kHintB, kHintA});
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), first);
    EXPECT_EQ(first, Pass(behaviour, {kHintA, kHintB, kHintA}));
    EXPECT_EQ(3u, behaviour.idList.size());
}

TEST_F(GUIStateTest, ANewHintTakesNewIDsForTheRestOfThePassAndMatchesFromTheNextOn)
{
    GUIBehaviourState behaviour;
    EXPECT_EQ((std::vector<int32_t>{1, 2}), Pass(behaviour, {kHintA, kHintB}));
    EXPECT_EQ((std::vector<int32_t>{1, 3, 4}), Pass(behaviour, {kHintA, kHintC, kHintB}));
    EXPECT_EQ((std::vector<int32_t>{1, 3, 4}), Pass(behaviour, {kHintA, kHintC, kHintB}));
}

TEST_F(GUIStateTest, AUsedEventAnswersMinusOneAndLeavesTheListAlone)
{
    GUIBehaviourState behaviour;
    Pass(behaviour, {kHintA});
    event.type = InputEvent::kUsed;
    EXPECT_EQ((std::vector<int32_t>{-1, -1}), Pass(behaviour, {kHintA, kHintB}));
    EXPECT_EQ(1u, behaviour.idList.size());
    EXPECT_EQ(2, GetGUIState().GetSharedControlIDs().nextControlID);
}

TEST_F(GUIStateTest, OnlyKeyboardFocusableControlsOfAnEnabledKeyDownPassAreCounted)
{
    struct Row
    {
        int32_t focusType;
        int64_t eventType;
        int32_t enabled;
        bool counted;
    };
    const Row rows[] = {
        {kFocusPassive, InputEvent::kKeyDown, 1, false},
        {kFocusNative, InputEvent::kKeyDown, 1, false},
        {kFocusKeyboard, InputEvent::kKeyDown, 1, true},
        {kFocusAuto, InputEvent::kKeyDown, 1, true},
        {kFocusKeyboard, InputEvent::kMouseDown, 1, false},
        {kFocusKeyboard, InputEvent::kKeyDown, 0, false},
    };
    for (const Row& row : rows)
    {
        event.type = row.eventType;
        GUIBehaviourState behaviour;
        GUIState& state = GetGUIState();
        state.EnterBehaviour(behaviour);
        state.m_Enabled = row.enabled;
        const int32_t id = state.GetControlID(kHintA, row.focusType);
        state.LeaveBehaviour();
        EXPECT_EQ(row.counted ? id : -1, behaviour.firstKeyboardControl) << "focus type " << row.focusType << " event " << row.eventType;
        EXPECT_EQ(row.counted ? id : -1, behaviour.lastKeyboardControl) << "focus type " << row.focusType << " event " << row.eventType;
    }
}

TEST_F(GUIStateTest, AKeyDownPassRecordsTheControlsAroundTheFocusedOne)
{
    GUIBehaviourState behaviour;
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4}), Pass(behaviour, {kHintA, kHintB, kHintC, kHintA}, kFocusKeyboard));
    event.type = InputEvent::kKeyDown;
    GetGUIState().m_KeyboardControl = 2;
    Pass(behaviour, {kHintA, kHintB, kHintC, kHintA}, kFocusKeyboard);
    EXPECT_TRUE(behaviour.hasFocusedControl);
    EXPECT_EQ(1, behaviour.firstKeyboardControl);
    EXPECT_EQ(1, behaviour.previousKeyboardControl);
    EXPECT_EQ(3, behaviour.nextKeyboardControl);
    EXPECT_EQ(4, behaviour.lastKeyboardControl);
    EXPECT_EQ(GUIBehaviourState::kFoundNextAfterFocus, behaviour.tabState);

    std::vector<GUIBehaviourState*> states{&behaviour};
    EXPECT_EQ(3, GUIState::NextKeyboardControl(states, true));
    EXPECT_EQ(1, GUIState::NextKeyboardControl(states, false));
}

TEST_F(GUIStateTest, NavigationWrapsAroundTheBehavioursAndGivesZeroWithNothingFocusable)
{
    event.type = InputEvent::kKeyDown;
    GUIBehaviourState first, second, empty;
    std::vector<GUIBehaviourState*> states{&first, &empty, &second};
    // The key-down passes of the three behaviours with the focus on one control: first gets IDs 1
    // and 2, empty 3 (not focusable), second 4 and 5.
    const auto passes = [&](int32_t keyboardControl) {
        GetGUIState().m_KeyboardControl = keyboardControl;
        Pass(first, {kHintA, kHintB}, kFocusKeyboard);
        Pass(empty, {kHintA}, kFocusPassive);
        Pass(second, {kHintA, kHintB}, kFocusKeyboard);
    };
    passes(0);

    // The focus on the last control of the last behaviour: forward wraps to the first behaviour.
    passes(5);
    EXPECT_EQ(1, GUIState::NextKeyboardControl(states, true));
    EXPECT_EQ(4, GUIState::NextKeyboardControl(states, false));
    // The focus on the first control of the first behaviour: backward wraps to the last one.
    passes(1);
    EXPECT_EQ(2, GUIState::NextKeyboardControl(states, true));
    EXPECT_EQ(5, GUIState::NextKeyboardControl(states, false));
    // No focus: forward from the first behaviour, backward from the last.
    passes(0);
    EXPECT_EQ(1, GUIState::NextKeyboardControl(states, true));
    EXPECT_EQ(5, GUIState::NextKeyboardControl(states, false));

    // The only behaviour's last control wraps to its first.
    GetGUIState().m_KeyboardControl = 2;
    Pass(first, {kHintA, kHintB}, kFocusKeyboard);
    std::vector<GUIBehaviourState*> only{&first};
    EXPECT_EQ(1, GUIState::NextKeyboardControl(only, true));

    std::vector<GUIBehaviourState*> none{&empty};
    EXPECT_EQ(0, GUIState::NextKeyboardControl(none, true));
    EXPECT_EQ(0, GUIState::NextKeyboardControl(none, false));
    EXPECT_EQ(0, GUIState::NextKeyboardControl({}, true));
}

TEST_F(GUIStateTest, EventTypesFilterByEnabledAndTheMouseInTheClip)
{
    struct Row
    {
        int64_t stored;
        bool enabled;
        bool mouseInClip;
        int expected;
    };
    const Row rows[] = {
        {InputEvent::kMouseDown, true, true, InputEvent::kMouseDown},
        {InputEvent::kMouseDown, true, false, InputEvent::kIgnore},
        {InputEvent::kMouseUp, true, false, InputEvent::kIgnore},
        {InputEvent::kPointerKind9, true, false, InputEvent::kIgnore},
        {InputEvent::kPointerKind10, true, false, InputEvent::kIgnore},
        {InputEvent::kPointerKind16, true, false, InputEvent::kIgnore},
        {InputEvent::kKeyDown, true, false, InputEvent::kKeyDown},
        {InputEvent::kMouseDrag, true, false, InputEvent::kMouseDrag},
        {InputEvent::kPointerKind15, true, false, InputEvent::kPointerKind15},
        {17, true, false, 17},
        {InputEvent::kMouseDown, false, true, InputEvent::kIgnore},
        {InputEvent::kKeyDown, false, true, InputEvent::kIgnore},
        {InputEvent::kRepaint, false, false, InputEvent::kRepaint},
        {InputEvent::kLayout, false, false, InputEvent::kLayout},
        {InputEvent::kUsed, false, false, InputEvent::kUsed},
    };
    GUIState& state = GetGUIState();
    for (const Row& row : rows)
    {
        // The root clip covers everything; a child far away leaves the mouse outside.
        event.type = InputEvent::kMouseMove;
        event.mousePosition = Vector2f(5.0f, 5.0f);
        state.GetClipState().BeginOnGUI(event);
        if (!row.mouseInClip)
            state.GetClipState().Push(event, Rectf(100.0f, 100.0f, 10.0f, 10.0f), Vector2f(0, 0), Vector2f(0, 0), false);
        state.m_Enabled = row.enabled ? 1 : 0;
        InputEvent probe;
        probe.type = row.stored;
        EXPECT_EQ(row.expected, state.GetEventType(probe)) << "type " << row.stored << " enabled " << row.enabled << " inside " << row.mouseInClip;
        state.GetClipState().Clear();
    }
}
