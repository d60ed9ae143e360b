/*
 * Drives an input field through an edit, from the click or press that starts it to the submit,
 * cancel, deselect or disable that ends it. Some tests edit through the simulated on-screen
 * keyboard, others switch to a platform where the field edits in place and draws its own caret.
 * Input takes effect when a frame is stepped, so most tests act, step a frame and then read the
 * field's state. Change and end events collect in a log that Events returns and empties, which is
 * why some calls discard its result before the step being checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "Managed/UITests/InputFieldTestFixture.h"

using namespace UITest;

namespace
{
const int kInPlace = 2;
// A line break ends the edit with the submit type and goes into the text with the newline type.
const int kSubmitLines = 1;
const int kNewlineLines = 2;

// The image's tints with the selectable's default colour block.
const char* const kLookHighlighted = "RGBA(0.961, 0.961, 0.961, 1.000)";
// Colours are compared as printed text with three decimals, so a tint caught halfway through a
// fade would not match.
const char* const kLookPressed = "RGBA(0.784, 0.784, 0.784, 1.000)";
const char* const kLookNormal = "RGBA(1.000, 1.000, 1.000, 1.000)";

bool IsEditing(ScriptingObject* field)
{
    return Unbox<bool>(CallOk("InputFieldScenarios", "IsEditing", {field}));
}

// Gives "anchor focus": the fixed end of the selection, then the end that moves.
std::string Indices(ScriptingObject* field)
{
    return CallText("InputFieldScenarios", "Indices", {field});
}

bool PointerDown(ScriptingObject* field, float x, float y)
{
    return Unbox<bool>(CallOk("InputFieldScenarios", "PointerDown", {field, &x, &y}));
}

// Begins the drag and moves to the same point, but leaves the drag held; a caller that wants it to
// stop must send EndDrag.
void Drag(ScriptingObject* field, float x, float y)
{
    CallOk("InputFieldScenarios", "BeginDrag", {field, &x, &y});
    CallOk("InputFieldScenarios", "Drag", {field, &x, &y});
}

// The focus after each of the given frames.
std::string FocusPerFrame(ScriptingObject* field, int frames, double seconds)
{
    std::string seen;
    for (int i = 0; i < frames; ++i)
    {
        // Steps before reading, so the first entry is the focus after one frame and not the
        // starting one.
        StepFrames(1, seconds);
        const std::string indices = Indices(field);
        // Keeps what follows the space, so "0 21" adds "21".
        seen += (i > 0 ? " " : "") + indices.substr(indices.find(' ') + 1);
    }
    return seen;
}
} // namespace

TEST_F(InputFieldTest, AClickOpensTheKeyboardOneFrameLaterWithTheFieldsSettings)
{
    MadeField f = Field("hello");
    const struct
    {
        int contentType;
        int keyboardType;
        bool autocorrection;
        bool secure;
    } rows[] = {{1, 0, true, false}, {8, 4, false, true}, {6, 7, false, false}};
    for (const auto& row : rows)
    {
        int contentType = row.contentType;
        // Set before the click, because the keyboard's options are checked as soon as it opens.
        Do("SetContentType", {f.field, &contentType});
        Do("Click", {f.field});
        // The click only selects the field; the keyboard opens in the frame stepped next.
        EXPECT_FALSE(IsEditing(f.field));
        StepFrames(1);
        EXPECT_TRUE(IsEditing(f.field)) << row.contentType;
        EXPECT_EQ(KeyboardIsActive(), 1);
        EXPECT_EQ(KeyboardGetText(), "hello");
        const KeyboardOptions options = KeyboardGetOptions();
        EXPECT_EQ(options.keyboardType, row.keyboardType) << row.contentType;
        EXPECT_EQ(options.autocorrection, row.autocorrection) << row.contentType;
        EXPECT_EQ(options.secure, row.secure) << row.contentType;
        EXPECT_FALSE(options.multiline);
        EXPECT_EQ(CallText("ControlScenarios", "Selected"), "field");
        // Ends this edit so that the next row's click starts from a field that is not being
        // edited.
        Do("Deselect", {});
    }
}

TEST_F(InputFieldTest, AKeyboardLineBreakBreaksANewlineFieldAndEndsASubmitField)
{
    MadeField f = Field();
    int lineType = kNewlineLines;
    Do("SetLineType", {f.field, &lineType});
    StartEditing(f);
    // The carriage return is stored as a line feed, and the corrected text is written back to the
    // keyboard.
    KeyboardSetText("a\rb");
    StepFrames(1);
    EXPECT_EQ(KeyboardGetText(), "a\nb");
    EXPECT_EQ(Events(), "changed:a\nb");
    EXPECT_TRUE(IsEditing(f.field));

    Do("Deselect", {});
    Field_SetText(f, "");
    lineType = kSubmitLines;
    Do("SetLineType", {f.field, &lineType});
    StartEditing(f);
    // Drops the events of the first half, so that only those of the submit are compared below.
    Events();
    KeyboardSetText("a\rb");
    StepFrames(1);
    EXPECT_FALSE(IsEditing(f.field));
    // The text is cut at the line break: "b" is lost, and the expected log holds an end event with
    // no change event.
    EXPECT_EQ(Say("Text", {f.field}), "a");
    EXPECT_EQ(Events(), "end:a");
}

TEST_F(InputFieldTest, KeyboardTextOverTheLimitIsCutAndHandedBack)
{
    MadeField f = Field();
    int limit = 3;
    Do("SetLimit", {f.field, &limit});
    StartEditing(f);
    KeyboardSetText("abcdef");
    StepFrames(1);
    EXPECT_EQ(KeyboardGetText(), "abc");
    // Both indices sit after the third character, at the end of the cut text.
    EXPECT_EQ(Stored(f), "[abc] 3 3");
    EXPECT_EQ(Events(), "changed:abc");
}

TEST_F(InputFieldTest, DoneEndsEditingAndCancelRestoresTheTextBeforeTheEdit)
{
    MadeField f = Field("before");
    StartEditing(f);
    KeyboardSetText("kept");
    StepFrames(1);
    // The argument tells whether the edit was cancelled: false is done, true is cancel.
    KeyboardFinish(false);
    StepFrames(1);
    EXPECT_FALSE(IsEditing(f.field));
    EXPECT_EQ(Events(), "changed:kept end:kept");

    StartEditing(f);
    KeyboardSetText("after");
    StepFrames(1);
    Events();
    KeyboardFinish(true);
    StepFrames(1);
    EXPECT_FALSE(IsEditing(f.field));
    EXPECT_TRUE(Unbox<bool>(Do("WasCanceled", {f.field})));
    // The text returns to what it was when this second edit began, "kept", not to the field's
    // first text. Putting it back counts as a change, so a change event comes before the end
    // event.
    EXPECT_EQ(Say("Text", {f.field}), "kept");
    EXPECT_EQ(Events(), "changed:kept end:kept");
}

TEST_F(InputFieldTest, TextTypedInTheFrameTheKeyboardClosesIsKeptUnlessCancelled)
{
    MadeField f = Field("before");
    StartEditing(f);
    KeyboardSetText("typed");
    // No frame is stepped between the text and the finish, so the field sees both at once and must
    // take the text before it ends the edit.
    KeyboardFinish(false);
    StepFrames(1);
    EXPECT_FALSE(IsEditing(f.field));
    EXPECT_EQ(Say("Text", {f.field}), "typed");
    EXPECT_EQ(Events(), "changed:typed end:typed");

    StartEditing(f);
    Events();
    KeyboardSetText("dropped");
    KeyboardFinish(true);
    StepFrames(1);
    EXPECT_FALSE(IsEditing(f.field));
    EXPECT_EQ(Say("Text", {f.field}), "typed");
    // The cancelled text never reaches the field, so there is no change to report or undo.
    EXPECT_EQ(Events(), "end:typed");
}

TEST_F(InputFieldTest, APressWhileEditingPutsTheCaretAtThePressedCharacter)
{
    SetPlatform(kInPlace);
    MadeField f = Field("abcdef");
    // Before editing the press only selects: editing begins a frame later, all selected.
    EXPECT_TRUE(PointerDown(f.field, 126.0f, 240.0f));
    // The press position is ignored at this stage. One frame later the anchor is 6 and the focus
    // 0, which selects everything.
    EXPECT_EQ(Indices(f.field), "0 0");
    StepFrames(1);
    EXPECT_EQ(Indices(f.field), "6 0");
    // The text box spans x 110..210 on the screen; the fourth character's left edge is at 125.
    EXPECT_TRUE(PointerDown(f.field, 126.0f, 240.0f));
    // At 5 units a character, x = 126 lies 16 units into the box, and 16 / 5 = 3.2 is nearest to
    // index 3.
    EXPECT_EQ(Indices(f.field), "3 3");
    // 136 is 26 units in, or 5.2 characters, so the focus goes to 5 while the anchor stays where
    // the press put it.
    Drag(f.field, 136.0f, 240.0f);
    EXPECT_EQ(Indices(f.field), "3 5");
}

TEST_F(InputFieldTest, ADragHeldOutsideTheTextStepsTheCaretAtTheLinesPace)
{
    SetPlatform(kInPlace);
    MadeField single = Field();
    StartEditing(single);
    // Thirty characters in a box that shows twenty; moving the caret to 0 afterwards brings the
    // window back to the start, so text is left over on the right to scroll into.
    Do("Type", {single.field, Str("abcdefghijklmnopqrstuvwxyz0123")});
    SetCaret(single, 0, 0);
    Do("Refresh", {single.field});
    Frame();
    // Right of the box: the focus goes to the window's end and one step on at once, then a
    // character every 0.05 s.
    Drag(single.field, 300.0f, 240.0f);
    EXPECT_EQ(Indices(single.field), "0 21");
    // One frame of 0.03 s is shorter than the 0.05 s wait and two are longer, so the focus moves
    // on every second frame.
    EXPECT_EQ(FocusPerFrame(single.field, 6, 0.03), "21 22 22 23 23 24");
    float x = 300.0f, y = 240.0f;
    Do("EndDrag", {single.field, &x, &y});
    // Once the drag ends the focus must stay at 24, even though the pointer was last outside the
    // box.
    EXPECT_EQ(FocusPerFrame(single.field, 4, 0.03), "24 24 24 24");
    Do("Deselect", {});

    MadeField multi = Field("", 100.0f, 24.0f);
    int lineType = kNewlineLines;
    Do("SetLineType", {multi.field, &lineType});
    StartEditing(multi);
    Field_SetText(multi, "0\n1\n2\n3\n4\n5\n6\n7");
    SetCaret(multi, 0, 0);
    Do("Refresh", {multi.field});
    Frame();
    // Two lines show; the text draws three characters of them, the last line break falling
    // outside the box.
    EXPECT_EQ(Window(multi), "0 4 | 0\n1\n");
    // Below the box: after the last drawn character and a line down at once, then a line every
    // 0.1 s.
    Drag(multi.field, 160.0f, 100.0f);
    // Index 3 is the end of the second line; one line down at the same column is index 5.
    EXPECT_EQ(Indices(multi.field), "0 5");
    // The 0.1 s wait takes four frames of 0.03 s, so the focus moves in the fourth and the eighth.
    // A line is a digit and its break, so each move adds 2.
    EXPECT_EQ(FocusPerFrame(multi.field, 8, 0.03), "5 5 5 7 7 7 7 9");
}

TEST_F(InputFieldTest, AfterTheFirstPressTheFieldLooksHighlightedUntilEditingEnds)
{
    SetPlatform(kInPlace);
    MadeField f = Field("abc");
    // With no fade time the tint changes at once and can be read without stepping frames.
    float instant = 0.0f;
    CallOk("ControlScenarios", "SetFade", {f.field, &instant});
    Do("PointerEnter", {f.field});
    PointerDown(f.field, 160.0f, 240.0f);
    EXPECT_EQ(Say("Look", {f.field}), kLookPressed);
    // Lets editing begin, which is what keeps the field highlighted after the pointer leaves.
    StepFrames(1);
    float x = 160.0f, y = 240.0f;
    Do("PointerUp", {f.field, &x, &y});
    EXPECT_EQ(Say("Look", {f.field}), kLookHighlighted);
    Do("PointerExit", {f.field});
    EXPECT_EQ(Say("Look", {f.field}), kLookHighlighted);
    Do("Deselect", {});
    EXPECT_EQ(Say("Look", {f.field}), kLookNormal);
}

TEST_F(InputFieldTest, DisablingWhileEditingEndsTheEditAndEmptiesTheCaret)
{
    SetPlatform(kInPlace);
    MadeField f = Field("abc");
    StartEditing(f);
    // The caret gets its mesh during a frame, so one must pass before its four vertices can be
    // counted.
    Frame();
    const int caretID = Unbox<int>(Do("CaretRenderer", {f.field}));
    auto* caret = dynamic_cast<CanvasRenderer*>(FindLiveObject(caretID));
    // Stops the test here on null, since the pointer is used from the next line to the end.
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->GetVertexCount(), 4);
    Events();
    bool off = false;
    Do("SetEnabled", {f.field, &off});
    EXPECT_FALSE(IsEditing(f.field));
    EXPECT_EQ(Events(), "end:abc");
    // Read with no frame in between: disabling empties the mesh at once, and the renderer itself
    // remains.
    EXPECT_EQ(caret->GetVertexCount(), 0);
}
