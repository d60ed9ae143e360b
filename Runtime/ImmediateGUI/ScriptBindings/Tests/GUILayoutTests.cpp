#include <gtest/gtest.h>

#include <string>

#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/ScriptBindings/Tests/GUIBindingsTestSupport.h"
#include "Runtime/Player/InputEvent.h"

using namespace GUIBindingsHost;

namespace
{
// The engine's current event, the master event's record, set to a type for what follows; the GUI
// code runs inside a behaviour's pass while a pass state is alive.
class GUIPassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Call("MakeMasterEventCurrent");
        m_Event = GetGUIState().GetCurrentEvent();
        ASSERT_NE(m_Event, nullptr);
        m_Event->type = InputEvent::kLayout;
        m_Event->mousePosition = Vector2f(0, 0);
    }

    void Enter()
    {
        GetGUIState().EnterBehaviour(m_Behaviour);
        GetGUIState().GetClipState().BeginOnGUI(*m_Event);
    }

    void Leave()
    {
        GetGUIState().GetClipState().Clear();
        GetGUIState().LeaveBehaviour();
    }

    void SetType(int type) { m_Event->type = type; }

    InputEvent* m_Event = nullptr;
    GUIBehaviourState m_Behaviour;
};

int s_NextOwner = 50000;
} // namespace

TEST(GUILayoutEngine, PlacesAndMeasuresAsTheTableSays)
{
    const struct
    {
        int which;
        const char* expected;
    } cases[] = {
        {0, "0,10|10,20|30,30"}, // a row without stretch
        {1, "0,10|10,60|70,30"}, // the middle child takes the room left
        {2, "-1,11"}, // 10.5 and -0.5 round away from zero
        {3, "22 margin 2,1"}, // a column's minimum width with margins
        {4, "20 margin 0,0"}, // a row's minimum height ignores margins
        {5, "34: 0,10|12,7|26,10"}, // a space: no gap, no spacing of its own
        {6, "20 margin 0,0"}, // a height option keeps margins as padding
        {7, "10 margin 4,6"}, // no option: margins move onto the group
        {8, "7,7 stretch 1"}, // an empty group measures its padding
        {9, "30,30 stretch 0"}, // a maximum below the minimum lowers it
        {10, "scrollbar True min 32 own 300 client 500 child 500"}, // 500 scrolled in 300
    };
    for (const auto& row : cases)
    {
        int which = row.which;
        EXPECT_EQ(CallForString("LayoutCase", {&which}, "LayoutCalls"), row.expected) << "case " << row.which;
    }
}

TEST(GUILayoutEngine, GroupsAreMadeOnlyOfGroupClasses)
{
    const char* expected[] = {"GUILayoutGroup", "GUIScrollGroup", "ArgumentException", "ArgumentException"};
    for (int which = 0; which < 4; ++which)
        EXPECT_EQ(CallForString("CreateGroupOf", {&which}, "LayoutCalls"), expected[which]) << "class " << which;
}

TEST_F(GUIPassTest, AControlBeyondTheRecordedOnesRaisesAndAUsedEventGetsTheDummyRect)
{
    int owner = s_NextOwner++;
    Call("RecordControl", {&owner}, "LayoutCalls");
    SetType(InputEvent::kRepaint);
    EXPECT_EQ(CallForString("AskTwice", {&owner}, "LayoutCalls"), "0,0,30,20 ArgumentException");
    SetType(InputEvent::kUsed);
    EXPECT_EQ(CallForString("AskTwice", {&owner}, "LayoutCalls"), "0,0,1,1 none");
}

TEST_F(GUIPassTest, APassLaysOutInTheLayoutEventAndHandsOutRectsAfterIt)
{
    int owner = s_NextOwner++;
    Enter();
    EXPECT_EQ(CallForString("Pass", {&owner}, "PassCalls"), "True GameSkin/GameSkin.guiskin 0,0,1,1") << "the layout event";
    SetType(InputEvent::kRepaint);
    EXPECT_EQ(CallForString("Pass", {&owner}, "PassCalls"), "True GameSkin/GameSkin.guiskin 0,0,30,20") << "the repaint after it";
    EXPECT_TRUE(Unbox<bool>(Call("TempClearedAfterPass", {&owner}, "PassCalls")));
    Leave();
}

TEST_F(GUIPassTest, OnlyAnExitExceptionEndsAPassQuietly)
{
    const struct
    {
        int which;
        const char* handled;
    } cases[] = {{0, "True"}, {1, "True"}, {2, "False"}, {3, "False"}};
    for (const auto& row : cases)
    {
        int which = row.which;
        EXPECT_EQ(CallForString("EndFromException", {&which}, "PassCalls"), row.handled) << "case " << row.which;
    }
}

TEST_F(GUIPassTest, TheSkinIsRefusedOutsideAPass)
{
    ASSERT_EQ(GetGUIState().GetNestingDepth(), 0);
    EXPECT_EQ(CallForString("SkinOutsideAPass", {}, "PassCalls"), "ArgumentException");
}

TEST_F(GUIPassTest, AGroupThatShowsSomethingTakesTheMouseInsideItsRect)
{
    const struct
    {
        float x, y;
        bool bare;
        bool used;
    } cases[] = {
        {10, 10, false, true}, // the top left corner is inside
        {29.9f, 15, false, true}, // just inside the right edge
        {30, 15, false, false}, // the right edge is outside
        {15, 30, false, false}, // the bottom edge is outside
        {15, 15, true, false}, // a bare group never takes the mouse
    };
    Enter();
    for (const auto& row : cases)
    {
        SetType(InputEvent::kMouseMove);
        GetGUIState().m_MouseUsed = 0;
        GetGUIState().GetClipState().Clear();
        m_Event->mousePosition = Vector2f(row.x, row.y);
        GetGUIState().GetClipState().BeginOnGUI(*m_Event);
        bool bare = row.bare;
        Call("Group", {&bare}, "PassCalls");
        EXPECT_EQ(GetGUIState().m_MouseUsed != 0, row.used) << row.x << "," << row.y;
        EXPECT_EQ(GetGUIState().GetClipState().GetDepth(), 2u) << "the group's clip is pushed";
        Call("EndGroup", {}, "PassCalls");
        EXPECT_EQ(GetGUIState().GetClipState().GetDepth(), 1u);
    }
    Leave();
}

TEST_F(GUIPassTest, AVerticalGroupWithTheEmptyStyleShowsNoBox)
{
    int owner = s_NextOwner++;
    Enter();
    for (bool styled : {false, true})
    {
        SetType(InputEvent::kLayout);
        Call("Vertical", {&owner, &styled}, "PassCalls");
        // The box asks for its control ID in every event and draws only in a repaint, which needs a
        // graphics device this process lacks; the headless player shows the drawn box.
        SetType(InputEvent::kMouseMove);
        const int32_t before = GetGUIState().GetCurrentBehaviourState()->cursor;
        Call("Vertical", {&owner, &styled}, "PassCalls");
        EXPECT_EQ(GetGUIState().GetCurrentBehaviourState()->cursor - before, styled ? 1 : 0) << (styled ? "styled" : "empty style");
    }
    Leave();
}

TEST_F(GUIPassTest, EndingAnAreaInAUsedEventChangesNothing)
{
    int owner = s_NextOwner++;
    Enter();
    SetType(InputEvent::kUsed);
    EXPECT_EQ(CallForString("AreaInUsedEvent", {&owner}, "PassCalls"), "2 2");
    EXPECT_EQ(GetGUIState().GetClipState().GetDepth(), 2u) << "the area's clip stays";
    Leave();
}
