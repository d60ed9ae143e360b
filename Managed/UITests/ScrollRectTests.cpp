#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "Managed/UITests/ValueControlTestFixture.h"

using namespace UITest;

namespace
{
enum MovementType
{
    kUnrestricted = 0,
    kElastic = 1,
    kClamped = 2
};

// A 100 x 100 view centred on the screen (x 110..210, y 190..290 in engine pixels) over a
// content column hung from its top edge: a vertical group stacks the items and a content size
// fitter gives the column their height, so at position (0, 0) the content's top meets the view's
// and it may move up by its height less 100.
class ScrollRectTest : public ValueControlTest
{
protected:
    // settle: one frame, so the layout has run and the scroll rect has rebuilt after it.
    void MakeView(std::initializer_list<float> itemHeights = {60, 60, 60, 60, 60}, float extraWidth = 0.0f, bool settle = true)
    {
        MadeGraphic view = MakeGraphic("view", CanvasTransform(), "TargetImage", {}, 100.0f, 100.0f);
        RectTransform* content = MakeRect("content", view.rect);
        m_Scroll = CallOk("ScrollRectScenarios", "Build", {Wrap(view.gameObject), Wrap(content), &extraWidth});
        for (float height : itemHeights)
        {
            m_Items.push_back(MakeRect("item", content));
            SetItemHeight(m_Items.size() - 1, height);
        }
        if (!settle)
            return;
        Frames(1);
        Take();
    }

    void SetItemHeight(size_t item, float height)
    {
        CallOk("ScrollRectScenarios", "SetItemHeight", {Wrap(&m_Items[item]->GetGameObject()), &height});
    }

    void Configure(int movementType, bool horizontal = true, bool vertical = true, bool inertia = true)
    {
        CallOk("ScrollRectScenarios", "Configure", {m_Scroll, &movementType, &horizontal, &vertical, &inertia});
    }

    float Position(int axis) { return Unbox<float>(CallOk("ScrollRectScenarios", "Position", {m_Scroll, &axis})); }
    float Velocity(int axis) { return Unbox<float>(CallOk("ScrollRectScenarios", "Velocity", {m_Scroll, &axis})); }
    float Normalized(int axis) { return Unbox<float>(CallOk("ScrollRectScenarios", "Normalized", {m_Scroll, &axis})); }
    std::string State() { return CallText("ScrollRectScenarios", "State", {m_Scroll}); }

    void SetPosition(float x, float y) { CallOk("ScrollRectScenarios", "SetPosition", {m_Scroll, &x, &y}); }
    void SetVelocity(float x, float y) { CallOk("ScrollRectScenarios", "SetVelocity", {m_Scroll, &x, &y}); }

    // One frame of the standalone module with the wheel turned by (x, y) over the view's centre.
    std::string Wheel(float x, float y)
    {
        SetMousePosition(160.0f, 240.0f);
        SetMouseScrollDelta(x, y);
        return Frames(1);
    }

    // A touch at the view's centre moved 10 pixels up, which starts the drag there: later moves
    // are measured from that point.
    void BeginDrag(float x = 160.0f, float y = 240.0f)
    {
        Begin(x, y);
        Frames(1);
        Move(x, y + 10.0f);
        Frames(1);
    }

    ScriptingObject* m_Scroll = nullptr;
    std::vector<RectTransform*> m_Items;
};
} // namespace

// The content follows the pointer exactly inside its range; 100 past the top edge of the 100 high
// view it shows only the rubber band's (1 - 1/1.55) x 100, then springs back after the release
// without passing the edge.
TEST_F(ScrollRectTest, AnElasticDragPastAnEdgeMovesOnlyTheRubberBandDistanceAndSpringsBack)
{
    AddInput(true);
    MakeView();
    BeginDrag();
    Move(160.0f, 300.0f);
    Frames(1);
    EXPECT_NEAR(Position(1), 50.0f, 1e-3f);
    Move(160.0f, 150.0f);
    Frames(1);
    const float rubberBand = (1.0f - 1.0f / 1.55f) * 100.0f;
    EXPECT_NEAR(Position(1), -rubberBand, 1e-3f);
    EXPECT_EQ(Position(0), 0.0f);

    End(160.0f, 150.0f);
    Frames(1);
    EXPECT_LT(Position(1), -1.0f) << "a spring, not a jump";
    for (int frame = 0; frame < 60; ++frame)
    {
        Frames(1);
        ASSERT_LE(Position(1), 0.0f) << "frame " << frame;
    }
    EXPECT_NEAR(Position(1), 0.0f, 0.01f);
    EXPECT_NEAR(Velocity(1), 0.0f, 0.1f);
}

// A 200 wide content may move 50 either way and 0..200 up; one drag pulls it far past each edge.
TEST_F(ScrollRectTest, AClampedViewNeverPassesItsEdgesByDrag)
{
    AddInput(true);
    MakeView({60, 60, 60, 60, 60}, 100.0f);
    Configure(kClamped);
    BeginDrag();
    struct
    {
        float dx, dy;
        float x, y;
    } const moves[] = {
        {30, 80, 30, 80},
        {200, 500, 50, 200},
        {-200, -500, -50, 0},
        {-10, 40, -10, 40},
    };
    for (const auto& move : moves)
    {
        SCOPED_TRACE(std::to_string(move.dx) + ", " + std::to_string(move.dy));
        Move(160.0f + move.dx, 250.0f + move.dy);
        Frames(1);
        EXPECT_NEAR(Position(0), move.x, 1e-3f);
        EXPECT_NEAR(Position(1), move.y, 1e-3f);
    }
    // A fast flick towards the corner coasts into the edges and stops there.
    Move(160.0f + 300.0f, 250.0f - 500.0f);
    Frames(1);
    End(460.0f, -250.0f);
    for (int frame = 0; frame < 30; ++frame)
    {
        Frames(1);
        ASSERT_GE(Position(0), -50.0f - 1e-3f) << frame;
        ASSERT_LE(Position(0), 50.0f + 1e-3f) << frame;
        ASSERT_GE(Position(1), -1e-3f) << frame;
        ASSERT_LE(Position(1), 200.0f + 1e-3f) << frame;
    }
}

// The wheel's y is down-positive: -30 moves the content up by 30.
TEST_F(ScrollRectTest, AClampedViewNeverPassesItsEdgesByWheel)
{
    AddInput(false);
    MakeView({60, 60, 60, 60, 60}, 100.0f);
    Configure(kClamped);
    struct
    {
        float wheelX, wheelY;
        float x, y;
    } const turns[] = {
        {0, -30, 0, 30},
        {0, -500, 0, 200},
        {0, 500, 0, 0},
        {80, 0, 50, 0},
        {-500, 0, -50, 0},
        {20, -20, -30, 20},
    };
    for (const auto& turn : turns)
    {
        SCOPED_TRACE(std::to_string(turn.wheelX) + ", " + std::to_string(turn.wheelY));
        Wheel(turn.wheelX, turn.wheelY);
        EXPECT_NEAR(Position(0), turn.x, 1e-3f);
        EXPECT_NEAR(Position(1), turn.y, 1e-3f);
    }
}

// Frames of 0.25 s: each keeps 0.135^0.25 of the velocity, 13.5 % after one second; below one unit
// per second (after 2.5 s) it becomes 0 and the content stops.
TEST_F(ScrollRectTest, InertiaDecaysByTheRatePerSecondAndStopsBelowOneUnitPerSecond)
{
    MakeView();
    Configure(kUnrestricted);
    SetVelocity(0.0f, 100.0f);
    float expectedVelocity = 100.0f;
    float expectedPosition = 0.0f;
    for (int frame = 1; frame <= 12; ++frame)
    {
        SCOPED_TRACE(frame);
        Frames(1, 0.25);
        expectedVelocity *= std::pow(0.135f, 0.25f);
        if (expectedVelocity < 1.0f)
            expectedVelocity = 0.0f;
        expectedPosition += expectedVelocity * 0.25f;
        EXPECT_NEAR(Velocity(1), expectedVelocity, 1e-3f);
        EXPECT_NEAR(Position(1), expectedPosition, 1e-2f);
        if (frame == 4)
            EXPECT_NEAR(Velocity(1), 13.5f, 1e-3f);
        if (frame == 9)
            EXPECT_GT(Velocity(1), 1.0f);
        if (frame >= 10)
            EXPECT_EQ(Velocity(1), 0.0f);
    }
    EXPECT_EQ(Position(0), 0.0f);
}

// A 60 x 60 content in the 100 x 100 view (centred across, hung from the top) reads which end it
// leans towards on each axis.
TEST_F(ScrollRectTest, AContentSmallerThanTheViewReadsZeroOrOneNeverAFraction)
{
    MakeView({60}, -40.0f);
    Configure(kUnrestricted);
    EXPECT_EQ(State(), "position (0, 0) velocity (0, 0) size 60 x 60");
    struct
    {
        float x, y;
        float normalizedX, normalizedY;
    } const rows[] = {
        {-20, -20, 1, 1},
        {-5, -5, 1, 1},
        {5, 5, 0, 0},
        {20, 20, 0, 0},
        {-30, 30, 1, 0},
        {17, -13, 0, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.x) + ", " + std::to_string(row.y));
        SetPosition(row.x, row.y);
        EXPECT_EQ(Normalized(0), row.normalizedX);
        EXPECT_EQ(Normalized(1), row.normalizedY);
    }
}

// Wheel (x, y) gives the content (x, -y); a view that only scrolls vertically takes the larger
// horizontal part as its vertical one.
TEST_F(ScrollRectTest, AVerticalOnlyViewTurnsAMostlyHorizontalWheelIntoVerticalScrolling)
{
    AddInput(false);
    MakeView({60, 60, 60, 60, 60}, 100.0f);
    Configure(kElastic, false, true);
    SetPosition(0.0f, 100.0f);
    Frames(1);
    struct
    {
        float wheelX, wheelY;
        float y;
    } const turns[] = {
        {-3, 1, 97},
        {4, 1, 101},
        {1, -2, 103},
        {0, 5, 98},
    };
    for (const auto& turn : turns)
    {
        SCOPED_TRACE(std::to_string(turn.wheelX) + ", " + std::to_string(turn.wheelY));
        Wheel(turn.wheelX, turn.wheelY);
        EXPECT_NEAR(Position(1), turn.y, 1e-3f);
        EXPECT_EQ(Position(0), 0.0f);
    }
}

// 200 units are hidden: 0.00004 of them (0.008) is within the 0.01 tolerance, 0.0001 (0.02) is not.
// A move stops the velocity on that axis only.
TEST_F(ScrollRectTest, ANormalizedPositionSetWithinTheToleranceChangesNothing)
{
    MakeView();
    EXPECT_EQ(Normalized(1), 1.0f);
    struct
    {
        float value;
        const char* state;
    } const rows[] = {
        {1.0f - 0.00004f, "position (0, 0) velocity (7, 50) size 100 x 300"},
        {1.0f - 0.0001f, "position (0, 0.02) velocity (7, 0) size 100 x 300"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.value);
        SetPosition(0.0f, 0.0f);
        SetVelocity(7.0f, 50.0f);
        int vertical = 1;
        float value = row.value;
        CallOk("ScrollRectScenarios", "SetNormalized", {m_Scroll, &vertical, &value});
        EXPECT_EQ(State(), row.state);
    }
}

// The content's position stays; only its height (from the fitter) changes, and the next
// LateUpdate after the layout ran reports it.
TEST_F(ScrollRectTest, AContentSizeChangeAloneRaisesTheValueEvent)
{
    MakeView();
    EXPECT_EQ(Frames(2), "-");
    SetItemHeight(0, 120.0f);
    EXPECT_EQ(Frames(2), "n=(0, 1)");
    EXPECT_EQ(State(), "position (0, 0) velocity (0, 0) size 100 x 360");
    EXPECT_EQ(Frames(2), "-");
}

// Moving the content sets the scrollbars' values (their events fire) and sizes (the visible
// share); setting a scrollbar's value moves the content.
TEST_F(ScrollRectTest, CoupledScrollbarsFollowTheContentAndTheContentFollowsThem)
{
    MakeView({60, 60, 60, 60, 60}, 100.0f);
    Track horizontal = MakeTrack("LoggedScrollbar");
    Track vertical = MakeTrack("LoggedScrollbar");
    ConfigureBar(horizontal, kLeftToRight);
    ConfigureBar(vertical, kBottomToTop);
    CallOk("ScrollRectScenarios", "Couple", {m_Scroll, horizontal.control.control, vertical.control.control});
    Take();

    SetPosition(25.0f, 100.0f);
    EXPECT_EQ(Frames(1), "v=0.25 v=0.5 n=(0.25, 0.5)");
    auto read = [](const Track& bar) { return CallText("ScrollbarScenarios", "Read", {bar.control.control}); };
    EXPECT_EQ(read(horizontal), "value 0.25 size 0.5 steps 0 step 0.1 LeftToRight");
    EXPECT_EQ(read(vertical), "value 0.5 size 0.333 steps 0 step 0.1 BottomToTop");

    float value = 1.0f;
    CallText("ScrollbarScenarios", "SetValue", {vertical.control.control, &value});
    EXPECT_EQ(Take(), "v=1");
    EXPECT_EQ(State(), "position (25, 0) velocity (0, 0) size 200 x 300");
    EXPECT_EQ(Frames(1), "n=(0.25, 1)") << "the scrollbars already show the new place: no events of theirs";
    CallText("ScrollbarScenarios", "SetValue", {horizontal.control.control, &value});
    EXPECT_EQ(Take(), "v=1");
    EXPECT_EQ(State(), "position (-50, 0) velocity (0, 0) size 200 x 300");
    EXPECT_EQ(Frames(1), "n=(1, 1)");
}

// A frame of no time in the middle of a drag, and another while the content springs back: the
// position and velocity stay numbers, and the spring still brings the content home.
TEST_F(ScrollRectTest, AZeroTimeStepLeavesTheContentPositionFinite)
{
    AddInput(true);
    MakeView();
    BeginDrag();
    Move(160.0f, 270.0f);
    Frames(1, 0.0);
    EXPECT_TRUE(std::isfinite(Velocity(1))) << State();
    EXPECT_NEAR(Position(1), 20.0f, 1e-3f);
    Move(160.0f, 100.0f);
    Frames(1);
    End(160.0f, 100.0f);
    Frames(1, 0.0);
    for (int axis : {0, 1})
    {
        EXPECT_TRUE(std::isfinite(Position(axis))) << State();
        EXPECT_TRUE(std::isfinite(Velocity(axis))) << State();
    }
    Frames(60);
    EXPECT_NEAR(Position(1), 0.0f, 0.01f) << State();
}

// Set before any layout has run, a normalized position first brings the canvases up to date
// (the fitter gives the content its 300 units), so the bottom is 200 units up.
TEST_F(ScrollRectTest, AHandlerBeforeTheFirstLayoutForcesTheCanvasUpdate)
{
    MakeView({60, 60, 60, 60, 60}, 0.0f, false);
    int vertical = 1;
    float bottom = 0.0f;
    CallOk("ScrollRectScenarios", "SetNormalized", {m_Scroll, &vertical, &bottom});
    EXPECT_EQ(State(), "position (0, 200) velocity (0, 0) size 100 x 300");
    Frames(1);
    EXPECT_EQ(Normalized(1), 0.0f);
}

// An item that sets the position while the layout runs: the scroll rect, not yet rebuilt, does
// not start another canvas update from inside the layout stages (which would run this item's
// layout again, and again).
TEST_F(ScrollRectTest, AHandlerDuringTheLayoutStagesForcesNoCanvasUpdate)
{
    MakeView({60, 60}, 0.0f, false);
    RectTransform* item = MakeRect("scrolling item", m_Items[0]->GetParent());
    CallOk("ScrollRectScenarios", "AddScrollingItem", {Wrap(&item->GetGameObject()), m_Scroll});
    LogRecorder recorder;
    EXPECT_EQ(Frames(1), "layout");
    EXPECT_TRUE(recorder.entries.empty()) << recorder.entries.front().text;
    EXPECT_EQ(State(), "position (0, 0) velocity (0, 0) size 100 x 180");
}
