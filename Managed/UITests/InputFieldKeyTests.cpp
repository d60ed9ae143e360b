#include <gtest/gtest.h>

#include <string>

#include "Managed/UITests/InputFieldTestFixture.h"
#include "Runtime/CoreServices/Utilities/CopyBuffer.h"

using namespace UITest;

namespace
{
// Platforms without an on-screen keyboard: 2 takes Control for its shortcuts, 1 Command.
const int kControlPlatform = 2;
const int kCommandPlatform = 1;
const int kShift = 1, kControl = 2, kAlt = 4, kCommand = 8;
const int kSingle = 0, kSubmit = 1, kNewline = 2;
} // namespace

// Each row: a field of the line type on the platform, holding the text with the stored anchor
// and focus (and the copy buffer given), handles one key-down; the text, indices, result, copy
// buffer and text-changed events after it.
TEST_F(InputFieldTest, KeysEditMoveAndEndEditingInPlace)
{
    // The clipboard's text editor measures with the GUI's default font, which this host lacks:
    // its load error is expected here.
    LogRecorder quiet;
    MadeField f = Field();
    const struct
    {
        int platform, lineType;
        bool password;
        const char* text;
        int anchor, focus;
        int key;
        char16_t c;
        int modifiers;
        const char* clipboard;
        const char* expected;
        const char* clipboardAfter;
        const char* events;
    } rows[] = {
        // Deleting at both ends; nothing and no event at the edge.
        {kControlPlatform, kSingle, false, "abc", 3, 3, 8, 0, 0, "", "[ab] 2 2 Continue", "", "changed:ab"},
        {kControlPlatform, kSingle, false, "abc", 0, 0, 8, 0, 0, "", "[abc] 0 0 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abc", 0, 0, 127, 0, 0, "", "[bc] 0 0 Continue", "", "changed:bc"},
        {kControlPlatform, kSingle, false, "abc", 3, 3, 127, 0, 0, "", "[abc] 3 3 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abcd", 3, 1, 8, 0, 0, "", "[ad] 1 1 Continue", "", "changed:ad"},
        {kControlPlatform, kSingle, false, "abcd", 1, 3, 127, 0, 0, "", "[ad] 1 1 Continue", "", "changed:ad"},
        // Home and end, with shift moving only the focus; select all leaves the focus at the start.
        {kControlPlatform, kSingle, false, "abc", 2, 2, 278, 0, 0, "", "[abc] 0 0 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abc", 2, 2, 278, 0, kShift, "", "[abc] 2 0 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abc", 1, 1, 279, 0, 0, "", "[abc] 3 3 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abc", 1, 1, 279, 0, kShift, "", "[abc] 1 3 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abc", 1, 1, 97, u'a', kControl, "", "[abc] 3 0 Continue", "", "-"},
        {kCommandPlatform, kSingle, false, "abc", 1, 1, 97, u'a', kCommand, "", "[abc] 3 0 Continue", "", "-"},
        // Control is no shortcut where Command is, and shift spoils a shortcut: the character goes in.
        {kCommandPlatform, kSingle, false, "abc", 1, 1, 97, u'a', kControl, "", "[aabc] 2 2 Continue", "", "changed:aabc"},
        {kControlPlatform, kSingle, false, "abc", 1, 1, 97, u'A', kControl | kShift, "", "[aAbc] 2 2 Continue", "", "changed:aAbc"},
        // Copy, cut and paste; a masked field leaves the copy buffer alone.
        {kControlPlatform, kSingle, false, "abcd", 1, 3, 99, u'c', kControl, "old", "[abcd] 1 3 Continue", "bc", "-"},
        {kControlPlatform, kSingle, true, "abcd", 1, 3, 99, u'c', kControl, "old", "[abcd] 1 3 Continue", "old", "-"},
        {kControlPlatform, kSingle, false, "abcd", 3, 1, 120, u'x', kControl, "old", "[ad] 1 1 Continue", "bc", "changed:ad"},
        {kControlPlatform, kSingle, true, "abcd", 3, 1, 120, u'x', kControl, "old", "[ad] 1 1 Continue", "old", "changed:ad"},
        {kControlPlatform, kSingle, false, "ab", 2, 2, 118, u'v', kControl, "x\ny", "[abx y] 5 5 Continue", "x\ny", "changed:abx changed:abx  changed:abx y"},
        {kControlPlatform, kSingle, false, "ab", 1, 1, 118, u'v', kControl, "", "[ab] 1 1 Continue", "", "-"},
        // Arrows: a selection collapses first without shift; the word modifier jumps by words.
        {kControlPlatform, kSingle, false, "abcd", 2, 2, 276, 0, 0, "", "[abcd] 1 1 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abcd", 2, 2, 276, 0, kShift, "", "[abcd] 2 1 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abcd", 1, 3, 276, 0, 0, "", "[abcd] 1 1 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abcd", 1, 3, 276, 0, kShift, "", "[abcd] 1 2 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abcd", 1, 3, 275, 0, 0, "", "[abcd] 3 3 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abcd", 2, 2, 275, 0, kShift, "", "[abcd] 2 3 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "ab cd", 5, 5, 276, 0, kControl, "", "[ab cd] 3 3 Continue", "", "-"},
        {kCommandPlatform, kSingle, false, "ab cd", 5, 5, 276, 0, kCommand, "", "[ab cd] 3 3 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "ab cd", 0, 0, 275, 0, kControl, "", "[ab cd] 3 3 Continue", "", "-"},
        // Up and down: a single line goes to its ends; lines go to the column above or below, or
        // to the text's ends from the first and last lines.
        {kControlPlatform, kSingle, false, "abcd", 2, 2, 273, 0, 0, "", "[abcd] 0 0 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abcd", 2, 2, 274, 0, kShift, "", "[abcd] 2 4 Continue", "", "-"},
        {kControlPlatform, kSingle, false, "abcd", 1, 3, 273, 0, 0, "", "[abcd] 0 0 Continue", "", "-"},
        {kControlPlatform, kNewline, false, "ab\ncd\nef", 4, 4, 273, 0, 0, "", "[ab\ncd\nef] 1 1 Continue", "", "-"},
        {kControlPlatform, kNewline, false, "ab\ncd\nef", 4, 4, 274, 0, 0, "", "[ab\ncd\nef] 7 7 Continue", "", "-"},
        {kControlPlatform, kNewline, false, "ab\ncd\nef", 1, 1, 273, 0, kShift, "", "[ab\ncd\nef] 1 0 Continue", "", "-"},
        {kControlPlatform, kNewline, false, "ab\ncd\nef", 7, 7, 274, 0, 0, "", "[ab\ncd\nef] 8 8 Continue", "", "-"},
        // Return by line type, escape, and tab only on several lines.
        {kControlPlatform, kSingle, false, "ab", 2, 2, 13, u'\r', 0, "", "[ab] 2 2 Finish", "", "-"},
        {kControlPlatform, kSubmit, false, "ab", 2, 2, 271, u'\n', 0, "", "[ab] 2 2 Finish", "", "-"},
        {kControlPlatform, kNewline, false, "ab", 2, 2, 13, u'\r', 0, "", "[ab\n] 3 3 Continue", "", "changed:ab\n"},
        {kControlPlatform, kSingle, false, "ab", 2, 2, 27, 0, 0, "", "[ab] 2 2 Finish", "", "-"},
        {kControlPlatform, kSingle, false, "ab", 2, 2, 9, u'\t', 0, "", "[ab] 2 2 Continue", "", "-"},
        {kControlPlatform, kSubmit, false, "ab", 2, 2, 9, u'\t', 0, "", "[ab\t] 3 3 Continue", "", "changed:ab\t"},
    };
    for (const auto& row : rows)
    {
        SetPlatform(row.platform);
        int lineType = row.lineType, anchor = row.anchor, focus = row.focus;
        bool password = row.password;
        Do("Prepare", {f.field, &lineType, &password, Str(row.text), &anchor, &focus});
        SetSystemCopyBuffer(row.clipboard);
        QueueKey(row.key, row.c, row.modifiers);
        EXPECT_EQ(Say("Key", {f.field}), row.expected) << "key " << row.key << " mods " << row.modifiers << " on '" << row.text << "'";
        EXPECT_EQ(GetSystemCopyBuffer(), row.clipboardAfter) << "key " << row.key << " on '" << row.text << "'";
        EXPECT_EQ(Events(), row.events) << "key " << row.key << " on '" << row.text << "'";
    }
    EXPECT_TRUE(Unbox<bool>(Do("WasCanceled", {f.field})));
}

// Word starts lie one past a space, point or comma.
TEST_F(InputFieldTest, WordMovesStopAfterSpacesPointsAndCommas)
{
    SetPlatform(kControlPlatform);
    MadeField f = Field();
    const char* text = "one two.three,four";
    const struct
    {
        int from;
        int key;
        int expected;
    } rows[] = {
        {18, 276, 14},
        {14, 276, 8},
        {8, 276, 4},
        {4, 276, 0},
        {1, 276, 0},
        {0, 275, 4},
        {4, 275, 8},
        {8, 275, 14},
        {14, 275, 18},
        {17, 275, 18},
    };
    int single = kSingle;
    bool plain = false;
    for (const auto& row : rows)
    {
        int from = row.from;
        Do("Prepare", {f.field, &single, &plain, Str(text), &from, &from});
        QueueKey(row.key, 0, kControl);
        const std::string expected = std::string("[") + text + "] " + std::to_string(row.expected) + " " + std::to_string(row.expected) + " Continue";
        EXPECT_EQ(Say("Key", {f.field}), expected) << "from " << row.from << " key " << row.key;
    }
}

// The frame's queued keys reach the selected field through the event system; a finishing key
// ends editing and the keys after it stay unread.
TEST_F(InputFieldTest, QueuedKeysAreDrainedOnceAFrameWhileEditing)
{
    SetPlatform(kControlPlatform);
    CallOk("InputFieldScenarios", "AddStandaloneInput", {Wrap(m_EventSystem)});
    MadeField f = Field("ab");
    StartEditing(f);
    ASSERT_TRUE(Unbox<bool>(Do("IsEditing", {f.field})));
    Events();
    QueueKey(279, 0);
    QueueKey(99, u'c');
    QueueKey(100, u'd');
    StepFrames(1);
    EXPECT_EQ(Say("Text", {f.field}), "abcd");
    EXPECT_EQ(Events(), "changed:abc changed:abcd");
    QueueKey(101, u'e');
    QueueKey(13, u'\r');
    QueueKey(102, u'f');
    StepFrames(1);
    EXPECT_FALSE(Unbox<bool>(Do("IsEditing", {f.field})));
    EXPECT_EQ(Events(), "changed:abcde end:abcde");
}
