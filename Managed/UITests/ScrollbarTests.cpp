#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "Managed/UITests/ValueControlTestFixture.h"

using namespace UITest;

namespace
{
class ScrollbarTest : public ValueControlTest
{
protected:
    // The bar is the track itself (the handle's container); its events land in the log.
    Track MakeBar(int direction = kLeftToRight, float size = 0.2f, int steps = 0)
    {
        Track bar = MakeTrack("LoggedScrollbar");
        ConfigureBar(bar, direction, size, steps);
        Take();
        return bar;
    }

    // "stored read" after the set.
    static std::string SetValue(const Track& bar, float value)
    {
        return CallText("ScrollbarScenarios", "SetValue", {bar.control.control, &value});
    }

    static std::string Read(const Track& bar) { return CallText("ScrollbarScenarios", "Read", {bar.control.control}); }
    static std::string Anchors(const Track& bar) { return CallText("ValueControlScenarios", "Anchors", {Wrap(bar.handle.rect)}); }
};
} // namespace

TEST_F(ScrollbarTest, ANewBarIsFullWithAFifthSizedHandle)
{
    MadeControl bar = Control("bar", "LoggedScrollbar");
    EXPECT_EQ(CallText("ScrollbarScenarios", "Read", {bar.control}), "value 1 size 0.2 steps 0 step 0.1 LeftToRight");
    EXPECT_EQ(Take(), "-") << "enabling sets the stored value without the event";
}

// The stored value is kept raw and read on the nearest of five steps; the event compares the old
// raw value with the new reading, so an unchanged off-step value fires again.
TEST_F(ScrollbarTest, SteppedValuesAreStoredRawAndReadOnTheNearestStep)
{
    Track bar = MakeBar(kLeftToRight, 0.2f, 5);
    EXPECT_EQ(Read(bar), "value 1 size 0.2 steps 5 step 0.25 LeftToRight");
    struct
    {
        float set;
        const char* storedAndRead;
        const char* event;
    } const rows[] = {
        {0.3f, "0.3 0.25", "v=0.25"},
        {0.25f, "0.25 0.25", "v=0.25"},
        {0.26f, "0.26 0.25", "-"},
        {0.3f, "0.3 0.25", "v=0.25"},
        {0.3f, "0.3 0.25", "v=0.25"},
        {0.4f, "0.4 0.5", "v=0.5"},
        {1.7f, "1 1", "v=1"},
        {-0.2f, "0 0", "v=0"},
        {-0.2f, "0 0", "-"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.set);
        EXPECT_EQ(SetValue(bar, row.set), row.storedAndRead);
        EXPECT_EQ(Take(), row.event);
    }
}

TEST_F(ScrollbarTest, OneStepBehavesAsContinuous)
{
    for (int steps : {0, 1})
    {
        SCOPED_TRACE(steps);
        Track bar = MakeBar(kLeftToRight, 0.2f, steps);
        EXPECT_EQ(SetValue(bar, 0.33f), "0.33 0.33");
        EXPECT_EQ(Take(), "v=0.33");
        EXPECT_EQ(Read(bar), "value 0.33 size 0.2 steps " + std::to_string(steps) + " step 0.1 LeftToRight");
        int right = kMoveRight;
        Do("Move", {bar.control.control, &right});
        EXPECT_EQ(Take(), "v=0.43");
    }
}

// m = value x (1 - size) from the start of the track, mirrored when reversed; the cross axis is full.
TEST_F(ScrollbarTest, TheHandleAnchorsFollowTheValueInEachDirection)
{
    Track bar = MakeBar();
    struct
    {
        int direction;
        float value;
        const char* anchors;
    } const rows[] = {
        {kLeftToRight, 0.25f, "(0.2, 0)-(0.4, 1)"},
        {kRightToLeft, 0.25f, "(0.6, 0)-(0.8, 1)"},
        {kBottomToTop, 0.25f, "(0, 0.2)-(1, 0.4)"},
        {kTopToBottom, 0.25f, "(0, 0.6)-(1, 0.8)"},
        {kLeftToRight, 0.0f, "(0, 0)-(0.2, 1)"},
        {kRightToLeft, 0.0f, "(0.8, 0)-(1, 1)"},
        {kTopToBottom, 1.0f, "(0, 0)-(1, 0.2)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.direction) + " at " + std::to_string(row.value));
        ConfigureBar(bar, row.direction);
        SetValue(bar, row.value);
        EXPECT_EQ(Anchors(bar), row.anchors);
    }
}

// A touch on the handle drags it from the press point (the handle does not jump); a handle as
// long as the track (a size of 1.5 is stored as 1) leaves no room and the value stays.
TEST_F(ScrollbarTest, ADragMovesTheValueUnlessTheHandleFillsTheTrack)
{
    AddInput(true);
    struct
    {
        float size;
        const char* read;
        const char* firstMove;
        const char* secondMove;
    } const rows[] = {
        {0.2f, "value 0 size 0.2 steps 0 step 0.1 LeftToRight", "v=0.2", "v=0.4"},
        {1.5f, "value 0 size 1 steps 0 step 0.1 LeftToRight", "-", "-"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.size);
        Track bar = MakeBar(kLeftToRight, row.size);
        SetValue(bar, 0.0f);
        EXPECT_EQ(Read(bar), row.read);
        Frames(1);
        Take();
        // The handle spans x 60..100 (or the whole track); the room to move is 160 (or 0) pixels.
        Begin(70.0f);
        EXPECT_EQ(Frames(1), "down") << "a press on the handle pages nothing";
        Move(102.0f);
        EXPECT_EQ(Frames(1), row.firstMove);
        Move(134.0f);
        EXPECT_EQ(Frames(1), row.secondMove);
        End(134.0f);
        EXPECT_EQ(Frames(2), "-");
    }
}

// Pressing the track beside the handle pages by the size at once (inside the press), again at the
// end of that frame and of every frame after, until the handle reaches the pointer.
TEST_F(ScrollbarTest, PressingTheTrackPagesAtOnceThenEveryFrameOutsideTheHandle)
{
    AddInput(true);
    Track bar = MakeBar();
    SetValue(bar, 0.0f);
    Frames(1);
    Take();

    Begin(200.0f); // right of the handle at x 60..100
    EXPECT_EQ(Frames(1), "v=0.2 down v=0.4");
    EXPECT_EQ(Frames(1), "v=0.6");
    EXPECT_EQ(Frames(1), "v=0.8");
    EXPECT_EQ(Frames(2), "-") << "the handle, at x 188..228, now lies under the pointer";
    End(200.0f);
    EXPECT_EQ(Frames(2), "-");

    Begin(100.0f); // left of it
    EXPECT_EQ(Frames(1), "v=0.6 down v=0.4");
    EXPECT_EQ(Frames(1), "v=0.2");
    EXPECT_EQ(Frames(1), "-");
    End(100.0f);
    EXPECT_EQ(Frames(1), "-");
    EXPECT_EQ(Read(bar), "value 0.2 size 0.2 steps 0 step 0.1 LeftToRight");
}

// Paging ends with the release, or when the press turns into a drag: the value then follows the
// pointer (the press was off the handle, so from the handle's centre).
TEST_F(ScrollbarTest, ReleasingOrDraggingEndsPaging)
{
    AddInput(true);
    Track bar = MakeBar();
    SetValue(bar, 0.0f);
    Frames(1);
    Take();
    Begin(250.0f);
    EXPECT_EQ(Frames(1), "v=0.2 down v=0.4");
    End(250.0f);
    EXPECT_EQ(Frames(3), "-");

    SetValue(bar, 0.0f);
    Take();
    Begin(250.0f);
    EXPECT_EQ(Frames(1), "v=0.2 down v=0.4");
    Move(200.0f);
    EXPECT_EQ(Frames(1), "v=0.75") << "(200 - 60 - 20) / 160";
    EXPECT_EQ(Frames(3), "-");
    End(200.0f);
    EXPECT_EQ(Frames(1), "-");
}

// Arrow keys through the standalone module: along the bar a move steps the value (reversed bars
// the other way) and the selection stays, although selectables lie beyond it; across the bar
// the selection moves on.
TEST_F(ScrollbarTest, NavigationAlongTheBarChangesTheValueInsteadOfTheSelection)
{
    AddInput(false);
    Track bar = MakeBar();
    MadeControl left = Control("left");
    MadeControl above = Control("above");
    // Beside the bar's left end and above its middle; Place puts them relative to the canvas's centre.
    for (auto [control, x, y] : {std::tuple{left, -140.0f, 0.0f}, std::tuple{above, 0.0f, 160.0f}})
        Do("Place", {Wrap(control.image.rect), &x, &y});
    struct
    {
        int direction;
        int key;
        const char* event;
        const char* selected;
    } const rows[] = {
        {kLeftToRight, kLeftArrow, "v=0.4", "track"},
        {kLeftToRight, kRightArrow, "v=0.6", "track"},
        {kRightToLeft, kLeftArrow, "v=0.6", "track"},
        {kLeftToRight, kUpArrow, "-", "above"},
        {kBottomToTop, kUpArrow, "v=0.6", "track"},
        {kTopToBottom, kUpArrow, "v=0.4", "track"},
        {kBottomToTop, kDownArrow, "v=0.4", "track"},
        {kBottomToTop, kLeftArrow, "-", "left"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.direction) + " key " + std::to_string(row.key));
        ConfigureBar(bar, row.direction);
        SetValue(bar, 0.5f);
        Select(bar.control);
        Take();
        EXPECT_EQ(Key(row.key), std::string(row.event) + " -");
        EXPECT_EQ(Selected(), row.selected);
    }
}
