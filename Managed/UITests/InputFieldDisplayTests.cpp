#include <gtest/gtest.h>

#include <string>

#include "Managed/UITests/InputFieldTestFixture.h"

using namespace UITest;

namespace
{
// A platform without an on-screen keyboard: the field edits in place and draws its caret.
const int kInPlacePlatform = 2;
const int kMultiLineNewline = 2;

std::string ToLocal(ScriptingObject* field, float x, float y)
{
    return CallText("InputFieldScenarios", "ToLocal", {field, &x, &y});
}

std::string At(ScriptingObject* field, float x, float y)
{
    return CallText("InputFieldScenarios", "At", {field, &x, &y});
}
} // namespace

TEST_F(InputFieldTest, AnEmptyTextShowsThePlaceholderAndLeavesTheWindowAlone)
{
    SetPlatform(kInPlacePlatform);
    MadeField f = Field("abc");
    EXPECT_FALSE(Unbox<bool>(Do("PlaceholderEnabled", {f.field})));
    StartEditing(f);
    EXPECT_EQ(Window(f), "0 3 | abc");
    Field_SetText(f, "");
    EXPECT_TRUE(Unbox<bool>(Do("PlaceholderEnabled", {f.field})));
    EXPECT_EQ(Window(f), "0 3 | ");
}

TEST_F(InputFieldTest, ASingleLineWindowKeepsItsEndAtTheCaretAndItsStartFollowsTheCaretBack)
{
    SetPlatform(kInPlacePlatform);
    // Twenty characters of 5 units fill the 100-unit box.
    MadeField f = Field();
    StartEditing(f);
    Do("Type", {f.field, Str("abcdefghijklmnopqrst")});
    EXPECT_EQ(Window(f), "0 20 | abcdefghijklmnopqrst");
    Do("Type", {f.field, Str("u")});
    EXPECT_EQ(Window(f), "1 21 | bcdefghijklmnopqrstu");
    Do("Type", {f.field, Str("vwxy")});
    EXPECT_EQ(Window(f), "5 25 | fghijklmnopqrstuvwxy");
    SetCaret(f, 2, 2);
    Do("Refresh", {f.field});
    EXPECT_EQ(Window(f), "2 22 | cdefghijklmnopqrstuv");
}

TEST_F(InputFieldTest, AMultiLineWindowReachesUpwardsByWholeLines)
{
    SetPlatform(kInPlacePlatform);
    // 30 units hold two lines of 12 and not a third.
    MadeField f = Field("", 100.0f, 30.0f);
    int lineType = kMultiLineNewline;
    Do("SetLineType", {f.field, &lineType});
    StartEditing(f);
    Field_SetText(f, "00\n11\n22\n33\n44");
    SetCaret(f, 14, 14);
    Do("Refresh", {f.field});
    EXPECT_EQ(Window(f), "9 14 | 33\n44");
    // Back above the window: it starts at the caret's line and fills downwards.
    SetCaret(f, 4, 4);
    Do("Refresh", {f.field});
    EXPECT_EQ(Window(f), "3 9 | 11\n22\n");
}

TEST_F(InputFieldTest, APasswordIsMeasuredAndDrawnAsMaskCharacters)
{
    SetPlatform(kInPlacePlatform);
    MadeField f = Field();
    int password = 7;
    Do("SetContentType", {f.field, &password});
    StartEditing(f);
    Do("Type", {f.field, Str("secret-password-text-23")});
    EXPECT_EQ(Window(f), "3 23 | ********************");
    EXPECT_EQ(Say("Text", {f.field}), "secret-password-text-23");
}

TEST_F(InputFieldTest, ThisPlayerDrawsNoCaretUnlessAskedToHideTheKeyboardInput)
{
    MadeField f = Field("abc");
    StartEditing(f);
    ASSERT_TRUE(Unbox<bool>(Do("IsEditing", {f.field})));
    Frame();
    EXPECT_EQ(Unbox<int>(Do("CaretRenderer", {f.field})), 0);

    bool hide = true;
    Do("SetHideKeyboardInput", {f.field, &hide});
    Do("Refresh", {f.field});
    Frame();
    const int caretID = Unbox<int>(Do("CaretRenderer", {f.field}));
    auto* caret = dynamic_cast<CanvasRenderer*>(FindLiveObject(caretID));
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->GetVertexCount(), 4);
    EXPECT_EQ(caret->GetGameObject().GetHideFlags(), 52);
    EXPECT_EQ(Say("CaretObject", {f.field}), "field Input Caret True True");
}

TEST_F(InputFieldTest, ASelectionOverThreeDisplayedLinesGivesThreeQuads)
{
    SetPlatform(kInPlacePlatform);
    MadeField f = Field("", 100.0f, 60.0f);
    int lineType = kMultiLineNewline;
    Do("SetLineType", {f.field, &lineType});
    StartEditing(f);
    Field_SetText(f, "aaaa\nbbbb\ncccc");
    SetCaret(f, 2, 12);
    Do("Refresh", {f.field});
    Frame();
    // The first from the third character to its line's end (its line break has no width), the
    // last to the end of the twelfth character.
    EXPECT_EQ(CaretMesh(f), "3: -40..-30@18..30 -50..-30@6..18 -50..-40@-6..6");
}

TEST_F(InputFieldTest, TheCaretBlinksOnUnscaledTimeAndStandsStillAtRateZero)
{
    SetPlatform(kInPlacePlatform);
    MadeField f = Field("abc");
    StartEditing(f);
    SetCaret(f, 3, 3);
    Do("Refresh", {f.field});
    // 0.85 blinks a second: shown for the first 0.588 s of each 1.176 s.
    std::string phases;
    for (int frame = 1; frame <= 12; ++frame)
    {
        StepFrames(1, 0.1);
        phases += CaretMesh(f).substr(0, 1);
    }
    EXPECT_EQ(phases, "111110000001");
    StepFrames(6, 0.1);
    EXPECT_EQ(CaretMesh(f), "0");
    float still = 0.0f;
    Do("SetBlinkRate", {f.field, &still});
    for (int frame = 0; frame < 12; ++frame)
    {
        StepFrames(1, 0.1);
        EXPECT_EQ(CaretMesh(f).substr(0, 1), "1") << "frame " << frame;
    }
}

TEST_F(InputFieldTest, ScreenPointsMapThroughAnOverlayCanvasAndToZeroOnAWorldCanvasWithoutCamera)
{
    MadeField overlay = Field("abc");
    // The overlay canvas takes the screen's rect in its first update.
    Frame();
    EXPECT_EQ(ToLocal(overlay.field, 170.0f, 250.0f), "10,10");
    Canvas* world = MakeCanvas("world", 2);
    MadeField placed = Field("abc", 100.0f, 24.0f, world);
    EXPECT_EQ(ToLocal(placed.field, 170.0f, 250.0f), "0,0");
}

TEST_F(InputFieldTest, LocalPointsGiveTheNearestCharacterAndTheLine)
{
    MadeField single = Field("abcdef");
    Frame();
    const struct
    {
        float x, y;
        const char* expected;
    } singleRows[] = {
        {-39.0f, 0.0f, "2 0"}, // nearer the left edge of the third character
        {-36.0f, 0.0f, "3 0"}, // nearer its right edge
        {200.0f, 0.0f, "6 0"}, // past the end of the line
        {-200.0f, 40.0f, "0 0"}, // a single line takes every height
    };
    for (const auto& row : singleRows)
        EXPECT_EQ(At(single.field, row.x, row.y), row.expected) << row.x << "," << row.y;

    MadeField multi = Field("ab\ncd", 100.0f, 24.0f);
    int lineType = kMultiLineNewline;
    Do("SetLineType", {multi.field, &lineType});
    Frame();
    const struct
    {
        float x, y;
        const char* expected;
    } multiRows[] = {
        {-49.0f, 13.0f, "0 -1"}, // above the box
        {-44.0f, 5.0f, "1 0"},
        {-44.0f, -5.0f, "4 1"},
        {0.0f, -20.0f, "5 2"}, // below the last line
    };
    for (const auto& row : multiRows)
        EXPECT_EQ(At(multi.field, row.x, row.y), row.expected) << row.x << "," << row.y;
}

// A text that has not been laid out holds no character record: the caret stands at the origin
// of the text's space instead of reading past the records.
TEST_F(InputFieldTest, ACaretWithoutACharacterRecordStandsAtTheOrigin)
{
    SetPlatform(kInPlacePlatform);
    MadeField f = Field();
    bool off = false;
    Do("SetEnabled", {f.text.graphic, &off});
    StartEditing(f);
    LogRecorder errors;
    Frame();
    EXPECT_EQ(CaretMesh(f), "1: 0..1@-12..0");
    EXPECT_TRUE(errors.entries.empty()) << errors.entries.front().text;
}
