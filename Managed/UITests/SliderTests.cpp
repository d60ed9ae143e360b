#include <gtest/gtest.h>

#include <string>

#include "Managed/UITests/ValueControlTestFixture.h"

using namespace UITest;

namespace
{
// The slider is the track; its fill and its handle (a 20 pixel knob around its anchors) hang from
// it, so both move along x 60..260. Its events land in the log.
class SliderTest : public ValueControlTest
{
protected:
    struct MadeSlider
    {
        Track track;
        MadeGraphic fill;
        ScriptingObject* slider;
    };

    MadeSlider MakeSlider(float min, float max, bool wholeNumbers, int direction = kLeftToRight, bool filledImage = false)
    {
        Track track = MakeTrack("LoggedSlider");
        MadeGraphic fill = MakeGraphic("fill", track.control.image.rect, "TargetImage");
        if (filledImage)
            CallOk("SliderScenarios", "MakeFilled", {fill.graphic});
        float handleWidth = 20.0f;
        ScriptingObject* slider = track.control.control;
        CallOk("SliderScenarios", "Configure", {slider, Wrap(fill.rect), Wrap(track.handle.rect), &handleWidth, &direction});
        CallOk("SliderScenarios", "SetRange", {slider, &min, &max, &wholeNumbers});
        Take();
        return {track, fill, slider};
    }

    static void Set(const MadeSlider& slider, const char* scenario, float value) { CallOk("SliderScenarios", scenario, {slider.slider, &value}); }
    static std::string Read(const MadeSlider& slider) { return CallText("SliderScenarios", "Read", {slider.slider}); }
    static std::string Anchors(RectTransform* rect) { return CallText("ValueControlScenarios", "Anchors", {Wrap(rect)}); }
};
} // namespace

TEST_F(SliderTest, WholeNumbersRoundAndTheEventFiresOnlyOnAChange)
{
    MadeSlider slider = MakeSlider(0.0f, 10.0f, true);
    struct
    {
        float set;
        const char* read;
        const char* event;
    } const rows[] = {
        {3.5f, "value 4 normalized 0.4 step 1 range 0..10", "v=4"},
        {4.4f, "value 4 normalized 0.4 step 1 range 0..10", "-"},
        {4.6f, "value 5 normalized 0.5 step 1 range 0..10", "v=5"},
        {2.5f, "value 3 normalized 0.3 step 1 range 0..10", "v=3"},
        {-3.0f, "value 0 normalized 0 step 1 range 0..10", "v=0"},
        {12.0f, "value 10 normalized 1 step 1 range 0..10", "v=10"},
        {10.2f, "value 10 normalized 1 step 1 range 0..10", "-"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.set);
        Set(slider, "SetValue", row.set);
        EXPECT_EQ(Read(slider), row.read);
        EXPECT_EQ(Take(), row.event);
    }
}

// One step is 1 with whole numbers and a tenth of the range without, and a navigation move to the
// right takes one; equal limits have no fraction to report.
TEST_F(SliderTest, TheStepSizeFollowsWholeNumbersAndEqualLimitsGiveNormalizedZero)
{
    MadeControl fresh = Control("fresh", "LoggedSlider");
    EXPECT_EQ(CallText("SliderScenarios", "Read", {fresh.control}), "value 1 normalized 1 step 0.1 range 0..1");
    struct
    {
        float min, max;
        bool wholeNumbers;
        float value;
        const char* read;
        const char* moveRight;
    } const rows[] = {
        {0, 10, false, 5, "value 5 normalized 0.5 step 1 range 0..10", "v=6"},
        {0, 10, true, 5, "value 5 normalized 0.5 step 1 range 0..10", "v=6"},
        {0, 1, false, 0.5f, "value 0.5 normalized 0.5 step 0.1 range 0..1", "v=0.6"},
        {-5, 5, true, 2, "value 2 normalized 0.7 step 1 range -5..5", "v=3"},
        {2, 2, false, 7, "value 2 normalized 0 step 0 range 2..2", "-"},
        {2, 2, true, 7, "value 2 normalized 0 step 1 range 2..2", "-"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.min) + ".." + std::to_string(row.max) + (row.wholeNumbers ? " whole" : ""));
        MadeSlider slider = MakeSlider(row.min, row.max, row.wholeNumbers);
        Set(slider, "SetValue", row.value);
        EXPECT_EQ(Read(slider), row.read);
        Take();
        int right = 2;
        Do("Move", {slider.slider, &right});
        EXPECT_EQ(Take(), row.moveRight);
    }
}

TEST_F(SliderTest, ALoweredMaximumClampsTheValueAndFires)
{
    MadeSlider slider = MakeSlider(0.0f, 10.0f, false);
    Set(slider, "SetValue", 8.0f);
    Take();
    Set(slider, "SetMax", 5.0f);
    EXPECT_EQ(Take(), "v=5");
    EXPECT_EQ(Read(slider), "value 5 normalized 1 step 0.5 range 0..5");
    Set(slider, "SetMax", 20.0f);
    EXPECT_EQ(Take(), "-") << "a raised maximum leaves the value";
    Set(slider, "SetMin", 6.0f);
    EXPECT_EQ(Take(), "v=6");
    EXPECT_EQ(Read(slider), "value 6 normalized 0 step 1.4 range 6..20");
}

TEST_F(SliderTest, ANormalizedValueBeyondOneReachesTheMaximum)
{
    MadeSlider slider = MakeSlider(2.0f, 12.0f, false);
    Set(slider, "SetValue", 5.0f);
    Take();
    struct
    {
        float normalized;
        const char* event;
    } const rows[] = {{1.5f, "v=12"}, {-0.5f, "v=2"}, {0.25f, "v=4.5"}, {2.0f, "v=12"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.normalized);
        Set(slider, "SetNormalized", row.normalized);
        EXPECT_EQ(Take(), row.event);
    }
}

// Touches through the touch module on a 0..10 slider. Away from the handle the value jumps to
// the pressed point within the press; on the handle the press keeps the value, and the drag keeps
// the press point's place on the handle (5 pixels right of its centre).
TEST_F(SliderTest, APressAwayFromTheHandleJumpsAndAPressOnItDragsRelativeToThePressPoint)
{
    AddInput(true);
    MadeSlider slider = MakeSlider(0.0f, 10.0f, false);
    Set(slider, "SetValue", 0.0f);
    Frames(1);
    Take();

    Begin(160.0f); // half way along; the handle is at x 50..70
    EXPECT_EQ(Frames(1), "v=5 down");
    End(160.0f);
    EXPECT_EQ(Frames(2), "-");

    Begin(165.0f); // on the handle, now at x 150..170
    EXPECT_EQ(Frames(1), "down");
    Move(185.0f);
    EXPECT_EQ(Frames(1), "v=6") << "(185 - 60 - 5) / 200 of the range";
    Move(100.0f);
    EXPECT_EQ(Frames(1), "v=1.75");
    Move(20.0f);
    EXPECT_EQ(Frames(1), "v=0") << "before the track's start";
    End(20.0f);
    EXPECT_EQ(Frames(2), "-");
}

// A fill without a filled image stretches from the start of the track to the value (from its
// far end when reversed); a filled image keeps the full anchors and shows the value through its
// fill amount. The handle sits at the value.
TEST_F(SliderTest, AFilledFillImageFollowsTheValueWithFullAnchorsAndReversedFillsGrowFromTheFarEnd)
{
    struct
    {
        bool filledImage;
        int direction;
        const char* fillAnchors;
        const char* fillAmount;
        const char* handleAnchors;
    } const rows[] = {
        {false, kLeftToRight, "(0, 0)-(0.3, 1)", "1", "(0.3, 0)-(0.3, 1)"},
        {false, kRightToLeft, "(0.7, 0)-(1, 1)", "1", "(0.7, 0)-(0.7, 1)"},
        {false, kBottomToTop, "(0, 0)-(1, 0.3)", "1", "(0, 0.3)-(1, 0.3)"},
        {false, kTopToBottom, "(0, 0.7)-(1, 1)", "1", "(0, 0.7)-(1, 0.7)"},
        {true, kLeftToRight, "(0, 0)-(1, 1)", "0.3", "(0.3, 0)-(0.3, 1)"},
        {true, kRightToLeft, "(0, 0)-(1, 1)", "0.3", "(0.7, 0)-(0.7, 1)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.direction) + (row.filledImage ? " filled" : ""));
        MadeSlider slider = MakeSlider(0.0f, 1.0f, false, row.direction, row.filledImage);
        Set(slider, "SetValue", 0.3f);
        EXPECT_EQ(Anchors(slider.fill.rect), row.fillAnchors);
        EXPECT_EQ(CallText("SliderScenarios", "FillAmount", {slider.fill.graphic}), row.fillAmount);
        EXPECT_EQ(Anchors(slider.track.handle.rect), row.handleAnchors);
    }

    MadeSlider filled = MakeSlider(0.0f, 1.0f, false, kLeftToRight, true);
    struct
    {
        float value;
        const char* fillAmount;
    } const values[] = {{0.6f, "0.6"}, {0.0f, "0"}, {1.0f, "1"}};
    for (const auto& row : values)
    {
        SCOPED_TRACE(row.value);
        Set(filled, "SetValue", row.value);
        EXPECT_EQ(CallText("SliderScenarios", "FillAmount", {filled.fill.graphic}), row.fillAmount);
        EXPECT_EQ(Anchors(filled.fill.rect), "(0, 0)-(1, 1)");
    }
}
