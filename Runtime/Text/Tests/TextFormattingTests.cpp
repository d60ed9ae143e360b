/*
 * Checks text markup in two stages: scanning UTF-16 text into a flat list of format records, and
 * applying such records to a stack of formats. A table pairs each markup string with the validity
 * and the records the scan must give, and further tests call the parsing steps directly or use
 * units beyond ASCII. The stack test builds its records by hand, so it does not depend on the
 * scanner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Text/TextFormatting.h"

using namespace TextRendering;

namespace
{
// Widens each char to one unit without decoding, so it suits ASCII text only; offsets in the
// result equal offsets in the literal. Text with other characters is written as a u"" literal
// instead.
std::u16string Utf16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::vector<TextFormatChange> Scan(const std::u16string& text, bool& valid)
{
    std::vector<TextFormatChange> changes;
    valid = TextFormatting::GetFormatChanges(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), changes);
    return changes;
}

// What a test expects of one record; unset fields keep the record's defaults.
struct Expected
{
    // Start and length count UTF-16 units and cover the tag, not the text it formats:
    // "<b>bold</b>" gives 0, 3 for the opening tag and 7, 4 for the closing one.
    int32_t start;
    int32_t length;
    // A closing record carries the bit of its tag plus 0x8000, so bold opens with 0x1 and closes
    // with 0x8001.
    int32_t flags;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    int32_t material = 0;
    float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
};

Expected Rec(int32_t start, int32_t length, int32_t flags)
{
    return Expected{start, length, flags};
}
// Takes and returns the record by value, so a call can wrap Rec inside a table row.
Expected Colored(Expected e, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    e.color = ColorRGBA32(r, g, b, a);
    return e;
}
Expected Sized(Expected e, int32_t size)
{
    e.size = size;
    return e;
}
Expected WithMaterial(Expected e, int32_t material)
{
    e.material = material;
    return e;
}

struct Row
{
    const char* text;
    // Tells apart the two ways to get an empty list: text without recognised tags is valid, badly
    // nested text is not.
    bool valid;
    std::vector<Expected> records;
};

const int kClose = kFormatClosing;
} // namespace

TEST(TextFormatting, TagsGiveTheirRecords)
{
    // The flags join quad 0x20, material 0x10 and size 0x8; x and width are stored but set no bit.
    Expected quad{0, 42, 0x38};
    quad.material = 1;
    quad.size = 20;
    quad.x = 0.5f;
    quad.width = 0.25f;
    // A quad has no closing tag in the text, so the scan must add a closing record itself, with
    // the same start and values but length 0.
    Expected quadEnd = quad;
    quadEnd.flags = 0x38 | kClose;
    quadEnd.length = 0;
    // Here the colour bit joins the quad bit, 0x20 + 0x4; y and height add none.
    Expected quadColour{0, 33, 0x24};
    quadColour.color = ColorRGBA32(0, 0, 255, 255);
    quadColour.y = -2.5f;
    quadColour.height = 3.0f;
    Expected quadColourEnd = quadColour;
    quadColourEnd.flags |= kClose;
    quadColourEnd.length = 0;
    // Values that do not scan keep the field; ignored attributes are skipped unit by unit.
    Expected quadIgnored{0, 22, 0x20};
    // The b and i attributes must not switch on bold or italic, so 0x20 stands alone, and x=abc
    // leaves x at 0.
    Expected quadIgnoredEnd = quadIgnored;
    quadIgnoredEnd.flags |= kClose;
    quadIgnoredEnd.length = 0;

    // Short colours double each digit: #f80 gives 255, 8 * 17 = 136 and 0, and the fourth digit of
    // #f00c gives alpha 12 * 17 = 204. Unknown names and the five-digit form give white. Sizes
    // stop at the limits of a 32-bit integer, and -7px reads as -7.
    const std::vector<Row> rows = {
        {"<b>bold</b>", true, {Rec(0, 3, 0x1), Rec(7, 4, 0x8001)}},
        {"<i>x</i>", true, {Rec(0, 3, 0x2), Rec(4, 4, 0x8002)}},
        {"<B><I>x</I></B>", true, {Rec(0, 3, 0x1), Rec(3, 3, 0x2), Rec(7, 4, 0x8002), Rec(11, 4, 0x8001)}},
        {"<color=red>x</color>", true, {Colored(Rec(0, 11, 0x4), 255, 0, 0, 255), Rec(12, 8, 0x8004)}},
        {"<COLOR=RED>x</color>", true, {Colored(Rec(0, 11, 0x4), 255, 0, 0, 255), Rec(12, 8, 0x8004)}},
        {"<color=LightBlue>x</color>", true, {Colored(Rec(0, 17, 0x4), 173, 216, 230, 255), Rec(18, 8, 0x8004)}},
        {"<color=nosuch>x</color>", true, {Colored(Rec(0, 14, 0x4), 255, 255, 255, 255), Rec(15, 8, 0x8004)}},
        {"<color='#00FF00'>x</color>", true, {Colored(Rec(0, 17, 0x4), 0, 255, 0, 255), Rec(18, 8, 0x8004)}},
        {"<color=\"#f80\">x</color>", true, {Colored(Rec(0, 14, 0x4), 255, 136, 0, 255), Rec(15, 8, 0x8004)}},
        {"<color=#f00c>x</color>", true, {Colored(Rec(0, 13, 0x4), 255, 0, 0, 204), Rec(14, 8, 0x8004)}},
        {"<color=#102030>x</color>", true, {Colored(Rec(0, 15, 0x4), 16, 32, 48, 255), Rec(16, 8, 0x8004)}},
        {"<color=#10203040>x</color>", true, {Colored(Rec(0, 17, 0x4), 16, 32, 48, 64), Rec(18, 8, 0x8004)}},
        {"<color=#12345>x</color>", true, {Colored(Rec(0, 14, 0x4), 255, 255, 255, 255), Rec(15, 8, 0x8004)}},
        // No character is rejected: 'g' is 16, so "gg" is 16 * 16 + 16 modulo 256.
        {"<color=#gg0000>x</color>", true, {Colored(Rec(0, 15, 0x4), 16, 0, 0, 255), Rec(16, 8, 0x8004)}},
        {"<size=20>x</size>", true, {Sized(Rec(0, 9, 0x8), 20), Rec(10, 7, 0x8008)}},
        {"<size=abc>x</size>", true, {Sized(Rec(0, 10, 0x8), 0), Rec(11, 7, 0x8008)}},
        {"<size=-7px>x</size>", true, {Sized(Rec(0, 11, 0x8), -7), Rec(12, 7, 0x8008)}},
        {"<size=99999999999>x</size>", true, {Sized(Rec(0, 18, 0x8), 2147483647), Rec(19, 7, 0x8008)}},
        {"<size=-99999999999>x</size>", true, {Sized(Rec(0, 19, 0x8), -2147483647 - 1), Rec(20, 7, 0x8008)}},
        {"<material=2>x</material>", true, {WithMaterial(Rec(0, 12, 0x10), 2), Rec(13, 11, 0x8010)}},
        {"<quad material=1 size=20 x=0.5 width=0.25>", true, {quad, quadEnd}},
        {"<quad color=blue y=-2.5 height=3>", true, {quadColour, quadColourEnd}},
        {"<quad b=1 x=abc i=2 w>", true, {quadIgnored, quadIgnoredEnd}},
        // Not tags: a space after the name, unknown names, a '<' at the end.
        {"<size = 20>x", true, {}},
        {"<u>x</u><bold>", true, {}},
        {"a<", true, {}},
        {"<", true, {}},
        {"<b", true, {}},
        // Mis-nested, unclosed or stray closing tags: no records at all.
        {"<b><i>x</b></i>", false, {}},
        {"<b>x", false, {}},
        {"</b>", false, {}},
        {"<color=red", false, {}},
        {"<b>x</b><x>", false, {}},
        {"<width=3>x</width>", false, {}},
    };
    for (const Row& row : rows)
    {
        bool valid = false;
        const std::vector<TextFormatChange> changes = Scan(Utf16(row.text), valid);
        EXPECT_EQ(row.valid, valid) << row.text;
        // Must stop the test on a mismatch, because the loop below uses the index of a change to
        // read the expected records.
        ASSERT_EQ(row.records.size(), changes.size()) << row.text;
        for (size_t i = 0; i < changes.size(); ++i)
        {
            const Expected& e = row.records[i];
            const TextFormatChange& c = changes[i];
            EXPECT_EQ(e.start, c.start) << row.text << " #" << i;
            EXPECT_EQ(e.length, c.length) << row.text << " #" << i;
            EXPECT_EQ(e.flags, c.flags) << row.text << " #" << i;
            EXPECT_EQ(0, c.reserved) << row.text << " #" << i;
            EXPECT_EQ(e.color.r, c.color.r) << row.text << " #" << i;
            EXPECT_EQ(e.color.g, c.color.g) << row.text << " #" << i;
            EXPECT_EQ(e.color.b, c.color.b) << row.text << " #" << i;
            EXPECT_EQ(e.color.a, c.color.a) << row.text << " #" << i;
            EXPECT_EQ(e.size, c.size) << row.text << " #" << i;
            EXPECT_EQ(e.material, c.material) << row.text << " #" << i;
            // Exact comparison works for the floats because 0.5, 0.25, -2.5 and 3 have exact
            // binary forms.
            EXPECT_EQ(e.x, c.x) << row.text << " #" << i;
            EXPECT_EQ(e.y, c.y) << row.text << " #" << i;
            EXPECT_EQ(e.width, c.width) << row.text << " #" << i;
            EXPECT_EQ(e.height, c.height) << row.text << " #" << i;
        }
    }
}

TEST(TextFormatting, AnUnclosedColourRunsToTheEndOfTheText)
{
    // The record itself is made before the list is refused: its tag runs one past the text.
    const std::u16string text = Utf16("ab<color=red");
    std::vector<TextFormatChange> changes;
    // Points at the '<', after the two plain characters.
    int32_t position = 2;
    // Starts as true so that the check for false proves ParseTag wrote it.
    bool closing = true;
    EXPECT_EQ(2, TextFormatting::ParseTag(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), position, closing));
    EXPECT_FALSE(closing);
    // The position is left on the '=', which is where ParseAttributeValue takes over, so the two
    // calls must run in this order.
    EXPECT_EQ(8, position);
    EXPECT_EQ("red", TextFormatting::ParseAttributeValue(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()),
                                                         position, false));
    // With no '>' to stop at, the value ends with the text, at 12.
    EXPECT_EQ(int32_t(text.size()), position);
}

TEST(TextFormatting, NamesCompareOnTheLowByteOnly)
{
    // U+0162 has the low byte of 'b'; U+00C2 folds to nothing.
    std::u16string text = u"<\u0162>x</b>";
    bool valid = false;
    std::vector<TextFormatChange> changes = Scan(text, valid);
    EXPECT_TRUE(valid);
    // Two records show that the plain "</b>" closes the tag opened by U+0162.
    ASSERT_EQ(2u, changes.size());
    EXPECT_EQ(0x1, changes[0].flags);
    // The low byte 0xC2 is neither 'B' (0x42) nor 'b' (0x62), so this is plain text: valid, with
    // no records.
    text = u"<\u00C2>x";
    changes = Scan(text, valid);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(changes.empty());
}

TEST(TextFormatStack, ChangesPushCopiesAndClosingsPop)
{
    TextFormatStack stack;
    // The base entry, which the later checks expect to see again once changes are popped.
    stack.Init(ColorRGBA32(1, 2, 3, 4), 12, 0);
    TextFormatChange bold;
    bold.flags = kFormatBold;
    TextFormatChange sized;
    sized.flags = kFormatSize | kFormatColor | kFormatItalic;
    sized.size = 30;
    sized.color = ColorRGBA32(9, 9, 9, 9);
    sized.material = 5; // not applied: no material bit
    sized.x = 7.0f; // never copied
    stack.ApplyFormatChange(bold);
    stack.ApplyFormatChange(sized);
    // One base entry plus one per record: the second record pushes once although it carries three
    // bits.
    ASSERT_EQ(3u, stack.formats.size());
    // Styles add up, bold 1 and italic 2, because each push starts from a copy of the top entry.
    EXPECT_EQ(3, stack.Top().style);
    EXPECT_EQ(30, stack.Top().size);
    EXPECT_EQ(9, stack.Top().color.r);
    EXPECT_EQ(0, stack.Top().material);
    EXPECT_EQ(0.0f, stack.Top().x);
    EXPECT_EQ(1.0f, stack.Top().width);
    TextFormatChange close;
    // Names only the size, yet the pop removes the whole entry, so italic and the colour go with
    // it and the bold entry of size 12 is on top again.
    close.flags = kFormatClosing | kFormatSize;
    stack.ApplyFormatChange(close);
    EXPECT_EQ(1, stack.Top().style);
    EXPECT_EQ(12, stack.Top().size);
    EXPECT_EQ(1, stack.Top().color.r);
}
