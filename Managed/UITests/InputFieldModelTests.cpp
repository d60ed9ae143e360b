/*
 * Checks how an input field's text, events and indices react to writing, typing, deleting and
 * validating. The tests act through Do and Field_SetText, which call managed scenarios, and
 * compare strings: Stored gives the text in brackets, then the anchor and the focus. Events gives
 * what was logged since it was last called and empties the log, so calling it before an action
 * isolates that action's events.
 */
#include <gtest/gtest.h>

#include <string>

#include "Managed/UITests/InputFieldTestFixture.h"

using namespace UITest;

TEST_F(InputFieldTest, WritingTheSameTextFiresNothing)
{
    MadeField f = Field("abc");
    Field_SetText(f, "abc");
    EXPECT_EQ(Events(), "-");
    Field_SetText(f, "abd");
    EXPECT_EQ(Events(), "changed:abd");
    // An absent text is the empty one.
    Field_SetText(f, nullptr);
    // The null write has already emptied the field, so this repeats the value; the single
    // "changed:" below shows that it logged nothing.
    Field_SetText(f, "");
    EXPECT_EQ(Events(), "changed:");
}

TEST_F(InputFieldTest, AShorterTextMovesBothIndicesToItsEndAndReachesTheOpenKeyboard)
{
    MadeField f = Field("abcdef");
    Do("Select", {f.field});
    StepFrames(1);
    KeyboardRepaintHook();
    ASSERT_TRUE(Unbox<bool>(Do("IsEditing", {f.field})));
    ASSERT_EQ(KeyboardIsActive(), 1);
    EXPECT_EQ(KeyboardGetText(), "abcdef");
    // Both indices lie past the end of "ab", so 5 and 4 each become 2, its length.
    SetStoredIndices(f, 5, 4);
    Events();
    Field_SetText(f, "ab");
    EXPECT_EQ(Stored(f), "[ab] 2 2");
    EXPECT_EQ(KeyboardGetText(), "ab");
    EXPECT_EQ(Events(), "changed:ab");
    // A text that still holds the anchor leaves the indices alone.
    SetStoredIndices(f, 1, 2);
    Field_SetText(f, "xyz");
    EXPECT_EQ(Stored(f), "[xyz] 1 2");
}

TEST_F(InputFieldTest, ContentTypesFixTheirFourSettings)
{
    MadeField f = Field();
    EXPECT_EQ(Say("ContentTypeTable", {f.field}),
              "Standard: MultiLineNewline Standard 0 None\n"
              "Autocorrected: MultiLineNewline AutoCorrect 0 None\n"
              "IntegerNumber: SingleLine Standard 4 Integer\n"
              "DecimalNumber: SingleLine Standard 2 Decimal\n"
              "Alphanumeric: SingleLine Standard 1 Alphanumeric\n"
              "Name: SingleLine Standard 0 Name\n"
              "EmailAddress: SingleLine Standard 7 EmailAddress\n"
              "Password: SingleLine Password 0 None\n"
              "Pin: SingleLine Password 4 Integer\n"
              "Custom: MultiLineNewline AutoCorrect 3 Alphanumeric");
}

TEST_F(InputFieldTest, EverySetterLeavesAPresetButTheLineTypeKeepsThePlainOnes)
{
    MadeField f = Field();
    // Positions in the content type table checked above, counted from 0: Name is its sixth row,
    // hence 5.
    const int pin = 8, standard = 0, autocorrected = 1, name = 5;
    // A Pin starts as SingleLine Password 4 Integer, and in its rows just the column named by the
    // setter differs. A new line type turns Pin and Name into Custom, while Standard and
    // Autocorrected keep their names.
    const struct
    {
        int preset;
        const char* setter;
        const char* expected;
    } rows[] = {
        {pin, "input", "Custom: SingleLine Standard 4 Integer"},
        {pin, "keyboard", "Custom: SingleLine Password 3 Integer"},
        {pin, "validation", "Custom: SingleLine Password 4 None"},
        {pin, "line", "Custom: MultiLineNewline Password 4 Integer"},
        {name, "line", "Custom: MultiLineNewline Standard 0 Name"},
        {standard, "line", "Standard: MultiLineSubmit Standard 0 None"},
        {autocorrected, "line", "Autocorrected: MultiLineNewline AutoCorrect 0 None"},
        {standard, "validation", "Custom: MultiLineNewline Standard 0 Alphanumeric"},
    };
    for (const auto& row : rows)
    {
        // A copy, because row is const and the argument list holds plain void pointers. The preset
        // goes in with each call, so one field can serve all rows.
        int preset = row.preset;
        EXPECT_EQ(Say("LeavePreset", {f.field, &preset, Str(row.setter)}), row.expected) << row.preset << " " << row.setter;
    }
}

TEST_F(InputFieldTest, TheBuiltInValidationsAcceptChangeOrRefuse)
{
    MadeField f = Field();
    enum
    {
        kInteger = 1,
        kDecimal = 2,
        kAlphanumeric = 3,
        kName = 4,
        kEmail = 5
    };
    // pos is the index in text at which c would go in; expected is the character that comes back,
    // perhaps in another case. The neighbours decide: with Name, 'a' at 3 in "Jo " follows a space
    // and becomes "A", whereas 'B' at 2 in "Jo" follows a letter and becomes "b".
    const struct
    {
        int validation;
        const char* text;
        int pos;
        char16_t c;
        const char* expected;
    } rows[] = {
        {kInteger, "", 0, u'-', "-"},
        {kInteger, "5", 1, u'-', "refused"},
        {kInteger, "-5", 0, u'1', "refused"}, // nothing goes in front of a leading minus
        {kInteger, "-5", 2, u'7', "7"},
        {kInteger, "12", 2, u'.', "refused"},
        {kInteger, "12", 1, u'x', "refused"},
        {kDecimal, "12", 2, u'.', "."},
        {kDecimal, "1.2", 3, u'.', "refused"}, // one decimal point
        {kDecimal, "", 0, u'-', "-"},
        {kAlphanumeric, "", 0, u'Q', "Q"},
        {kAlphanumeric, "", 0, u'7', "7"},
        {kAlphanumeric, "", 0, u'_', "refused"},
        {kAlphanumeric, "", 0, u'\u00e9', "refused"},
        {kName, "", 0, u'a', "A"}, // an empty text counts as a space before
        {kName, "Jo ", 3, u'a', "A"},
        {kName, "Jo", 2, u'B', "b"},
        {kName, "O'", 2, u'B', "B"},
        {kName, "Jo ", 3, u' ', "refused"},
        {kName, "Jo ", 3, u'\'', "refused"},
        {kName, "O", 1, u'\'', "'"},
        {kName, "O'N", 3, u'\'', "refused"}, // one apostrophe per name
        {kName, "Jo", 2, u' ', " "},
        {kName, "Jo", 2, u'1', "refused"},
        {kEmail, "a", 1, u'@', "@"},
        {kEmail, "a@b", 3, u'@', "refused"},
        {kEmail, "a", 1, u'+', "+"},
        {kEmail, "a", 1, u'.', "."},
        {kEmail, "a.", 2, u'.', "refused"}, // no two points in a row at the end
        {kEmail, "", 0, u'.', "."},
        {kEmail, "a", 1, u' ', "refused"},
    };
    for (const auto& row : rows)
    {
        int validation = row.validation, pos = row.pos;
        char16_t c = row.c;
        EXPECT_EQ(Say("Validate", {f.field, &validation, Str(row.text), &pos, &c}), row.expected)
            << "validation " << row.validation << " text '" << row.text << "' at " << row.pos << " char " << int(row.c);
    }
}

TEST_F(InputFieldTest, ADisabledFieldValidatesNothing)
{
    MadeField f = Field();
    bool off = false;
    Do("SetEnabled", {f.field, &off});
    int integer = 1, pos = 0;
    char16_t c = u'x';
    // The table above has Integer refusing 'x', so getting it back unchanged shows that the
    // validation was skipped.
    EXPECT_EQ(Say("Validate", {f.field, &integer, Str(""), &pos, &c}), "x");
}

TEST_F(InputFieldTest, TheLimitRefusesWithoutAnEventUnlessASelectionWasDeleted)
{
    MadeField f = Field("abc");
    int limit = 3;
    Do("SetLimit", {f.field, &limit});
    SetStoredIndices(f, 3, 3);
    char16_t x = u'x';
    Do("Insert", {f.field, &x});
    EXPECT_EQ(Stored(f), "[abc] 3 3");
    EXPECT_EQ(Events(), "-");
    // The typed character replaces the selection.
    SetStoredIndices(f, 1, 2);
    // Deleting "b" leaves "ac", one under the limit of 3, so x goes in at 1 and both indices move
    // behind it to 2.
    Do("Insert", {f.field, &x});
    EXPECT_EQ(Stored(f), "[axc] 2 2");
    EXPECT_EQ(Events(), "changed:axc");
    // At a lower limit the selection goes but the character does not: the text did change.
    limit = 1;
    Do("SetLimit", {f.field, &limit});
    SetStoredIndices(f, 2, 0);
    // Lowering the limit did not cut the text: the selection from 0 to 2 removes "ax" from the
    // full "axc". The remaining "c" already fills the limit of 1, so x is refused and the indices
    // stay at 0.
    Do("Insert", {f.field, &x});
    EXPECT_EQ(Stored(f), "[c] 0 0");
    EXPECT_EQ(Events(), "changed:c");
}

TEST_F(InputFieldTest, DeletingASelectionWorksWithTheAnchorOnEitherSide)
{
    MadeField f = Field("abcdef");
    SetStoredIndices(f, 1, 4);
    Do("DeleteSelection", {f.field});
    EXPECT_EQ(Stored(f), "[aef] 1 1");
    Field_SetText(f, "abcdef");
    SetStoredIndices(f, 4, 1);
    // The mirrored selection covers the same "bcd"; the indices end at the lower end, 1, not at
    // the anchor's 4.
    Do("DeleteSelection", {f.field});
    EXPECT_EQ(Stored(f), "[aef] 1 1");
    // Nothing selected: nothing happens, and the deletion itself reports nothing.
    Events();
    Do("DeleteSelection", {f.field});
    EXPECT_EQ(Stored(f), "[aef] 1 1");
    EXPECT_EQ(Events(), "-");
}

TEST_F(InputFieldTest, ACompositionCountsInTheEffectiveIndicesAndFreezesTheSetters)
{
    MadeField f = Field("ab");
    SetStoredIndices(f, 1, 1);
    GetInputManager()->SetCompositionString("xy");
    // Stored 1 plus the two composed characters gives 3, although the text itself is two long.
    EXPECT_EQ(Say("Indices", {f.field}), "3 3");
    int zero = 0;
    Do("SetCaret", {f.field, &zero, &zero});
    EXPECT_EQ(Stored(f), "[ab] 1 1");
    // An insertion goes in at the stored anchor and sets the indices past the composition,
    // clamped into the text.
    char16_t c = u'c';
    Do("Insert", {f.field, &c});
    // Stored 1, one typed character and two composed ones make 4, which is past the end of "acb",
    // so both indices stop at 3.
    EXPECT_EQ(Stored(f), "[acb] 3 3");
    GetInputManager()->SetCompositionString("");
    EXPECT_EQ(Say("Indices", {f.field}), "3 3");
    Do("SetCaret", {f.field, &zero, &zero});
    EXPECT_EQ(Say("Indices", {f.field}), "0 0");
}

TEST_F(InputFieldTest, TypingInPlaceIsOffWhereTheKeyboardOwnsTheText)
{
    MadeField f = Field("ab");
    SetStoredIndices(f, 2, 2);
    Do("Append", {f.field, Str("cd")});
    EXPECT_EQ(Stored(f), "[ab] 2 2");
    EXPECT_EQ(Events(), "-");
}

// Where the field edits in place, a script's validator takes the place of the built-in one for
// every typed character.
TEST_F(InputFieldTest, AScriptValidatorReplacesTheBuiltInValidation)
{
    // Switches to a platform where Append edits the field directly, unlike the default in the test
    // before. The fixture's TearDown sets it back to -1.
    SetPlatform(2);
    MadeField f = Field();
    int integerNumber = 2;
    Do("SetContentType", {f.field, &integerNumber});
    Do("Append", {f.field, Str("7a")});
    EXPECT_EQ(Stored(f), "[7] 1 1");
    Do("SetLowerCaseValidator", {f.field});
    // Letters now get in, which Integer would refuse: A and B arrive in lower case, q and the line
    // break are dropped, and 1 is kept. Three characters after the 7 take the indices from 1 to 4.
    Do("Append", {f.field, Str("AqB\n1")});
    EXPECT_EQ(Stored(f), "[7ab1] 4 4");
}
