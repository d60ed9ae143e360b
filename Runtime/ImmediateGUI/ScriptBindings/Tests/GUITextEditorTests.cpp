/*
 * Drives a managed text editor's copy, paste, delete and replace through static methods of the
 * test assembly's EditorCalls class. Apart from copying, each call returns one string with the
 * answer or exception name, the text in quotes and two indices. Copying is judged by the system
 * copy buffer instead, which the paste cases fill beforehand.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Utilities/CopyBuffer.h"
#include "Runtime/ImmediateGUI/ScriptBindings/Tests/GUIBindingsTestSupport.h"
#include "Runtime/Mono/ScriptingObjects.h"

using namespace GUIBindingsHost;

TEST(GUITextEditor, CopyPutsTheSelectionInTheCopyBufferExceptForPasswords)
{
    // A known text in the buffer tells a refused copy from one that wrote an empty string.
    SetSystemCopyBuffer("before");
    bool password = true;
    Call("FocusAndCopy", {ScriptingStringNew("abc"), &password}, "EditorCalls");
    EXPECT_EQ(GetSystemCopyBuffer(), "before") << "a password field copies nothing";
    password = false;
    Call("FocusAndCopy", {ScriptingStringNew("abc"), &password}, "EditorCalls");
    EXPECT_EQ(GetSystemCopyBuffer(), "abc");
}

TEST(GUITextEditor, PasteReplacesLineBreaksOnOneLineAndRefusesAnEmptyBuffer)
{
    const struct
    {
        const char* buffer;
        const char* outcome;
    } cases[] = {
        {"a\nb", "True 'a b' 3,3"},
        {"a\r\nb", "True 'a b' 3,3"}, // a Windows line break is one space
        {"a\rb", "True 'a b' 3,3"},
        {"", "False '' 0,0"},
    };
    for (const auto& row : cases)
    {
        SetSystemCopyBuffer(row.buffer);
        EXPECT_EQ(CallForString("PasteIntoEmpty", {}, "EditorCalls"), row.outcome) << row.buffer;
    }
}

TEST(GUITextEditor, DeletingTheSelectionKeepsTheRestAndLowersIndicesBeyondTheText)
{
    // The order of the two indices does not matter: 5,2 and 2,5 both remove places 2 to 4, "llo",
    // and leave both indices at 2.
    const struct
    {
        const char* text;
        int cursor;
        int select;
        const char* outcome;
    } cases[] = {
        {"hello world", 5, 2, "True 'he world' 2,2"},
        {"hello world", 2, 5, "True 'he world' 2,2"},
        {"abc", 10, 1, "True 'a' 1,1"}, // the caret is lowered to the length first
        {"abc", 2, 2, "False 'abc' 2,2"},
    };
    for (const auto& row : cases)
    {
        // Value arguments are passed by address as void*, which a const row cannot give, so they
        // are copied first.
        int cursor = row.cursor, select = row.select;
        EXPECT_EQ(CallForString("Delete", {ScriptingStringNew(row.text), &cursor, &select}, "EditorCalls"), row.outcome)
            << row.text << " " << row.cursor << "," << row.select;
    }
}

TEST(GUITextEditor, ReplacingWithANullTextIsRefusedBeforeAnythingIsDeleted)
{
    // The indices 0,3 still span the whole text, so the exception came before any deletion.
    EXPECT_EQ(CallForString("ReplaceWithNull", {ScriptingStringNew("abc")}, "EditorCalls"), "ArgumentNullException 'abc' 0,3");
}
