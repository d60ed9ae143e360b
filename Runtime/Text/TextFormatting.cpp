/*
 * Turns the rich-text tags of a UTF-16 text into a list of records and keeps the stack of formats
 * those records act on. GetFormatChanges tries a tag at a unit, reads its value or quad
 * attributes, notes its span up to '>' and goes on behind it; the finished list is then accepted
 * or dropped as a whole. The parsing functions hand one position along by reference, and a failed
 * name match leaves it where it was. TextFormatStack must be given its base format by Init before
 * any change is applied, since both the push and Top read the last entry.
 */
#include "Runtime/Text/TextFormatting.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <charconv>
#include <limits>

#include "Runtime/CoreServices/Utilities/StringUtilities.h"

namespace TextRendering
{
namespace
{
// The index in this table is the tag number used by kTagFlags and by the comparisons and switch
// cases below, so the order must not change. The first six are tags with a kind bit; the last four
// have a meaning as attributes of a quad.
const char* const kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
const int kTagCount = 10;
const int kQuadTag = 5;
// Indexed by tag number and only six long, so a number must be checked to be below 6 before it is
// used here.
const int32_t kTagFlags[] = {kFormatBold, kFormatItalic, kFormatColor, kFormatSize, kFormatMaterial, kFormatQuad};

struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

const NamedColor kNamedColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},
    {"cyan", ColorRGBA32(0, 255, 255, 255)},
    {"blue", ColorRGBA32(0, 0, 255, 255)},
    {"darkblue", ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", ColorRGBA32(173, 216, 230, 255)},
    {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},
    {"lime", ColorRGBA32(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA32(255, 0, 255, 255)},
    {"white", ColorRGBA32(255, 255, 255, 255)},
    {"silver", ColorRGBA32(192, 192, 192, 255)},
    {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},
    {"orange", ColorRGBA32(255, 165, 0, 255)},
    {"brown", ColorRGBA32(165, 42, 42, 255)},
    {"maroon", ColorRGBA32(128, 0, 0, 255)},
    {"green", ColorRGBA32(0, 128, 0, 255)},
    {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},
    {"teal", ColorRGBA32(0, 128, 128, 255)},
    {"aqua", ColorRGBA32(0, 255, 255, 255)},
    {"magenta", ColorRGBA32(255, 0, 255, 255)},
};

const ColorRGBA32 kOpaqueWhite(255, 255, 255, 255);

// A name unit compares on its low byte as a signed byte, upper-case ASCII folded.
int FoldedNameUnit(uint16_t unit)
{
    // Only the low byte counts: unit 0x0162 has low byte 0x62 and matches 'b'. Low bytes from 0x80
    // up become negative and match no letter of the ASCII names.
    int value = int8_t(uint8_t(unit));
    if (value >= 'A' && value <= 'Z')
        value += 'a' - 'A';
    return value;
}

// The index right after name when the text spells it from position, or -1 when it does not or
// the text ends first.
int32_t MatchName(const uint16_t* text, int32_t length, int32_t position, const char* name)
{
    for (; *name != '\0'; ++name, ++position)
    {
        // The length is tested before the unit is read, so the text needs no terminator.
        if (position >= length || FoldedNameUnit(text[position]) != *name)
            return -1;
    }
    return position;
}

// atol's reading (leading spaces, an optional sign, digits up to the first other character),
// saturated to the int range instead of overflowing.
int32_t ParseDecimal(const std::string& value)
{
    size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i])))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    // The negative limit is 2147483648, one more than the positive one, so that the smallest int
    // can be reached: "-99999999999" gives -2147483648.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min()) : std::numeric_limits<int32_t>::max();
    int64_t result = 0;
    // Clamping at each digit keeps result within the limit, so the next multiplication by 10 stays
    // far inside 64 bits however many digits follow.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        result = std::min<int64_t>(limit, result * 10 + (value[i] - '0'));
    return int32_t(negative ? -result : result);
}

// sscanf's "%f" reading, always with '.' as the decimal point; false when no number starts the
// value.
bool ParseFloat(const std::string& value, float& result)
{
    const char* begin = value.c_str();
    const char* end = begin + value.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    // from_chars accepts a leading '-' but no '+', so the plus is skipped here. A second sign has
    // to be refused by hand, or "+-5" would be read as -5.
    if (begin < end && *begin == '+')
    {
        ++begin;
        if (begin < end && (*begin == '+' || *begin == '-'))
            return false;
    }
    double parsed = 0.0;
    // Reading stops at the first character that does not belong to the number, so "2.5px" gives
    // 2.5.
    const std::from_chars_result scanned = std::from_chars(begin, end, parsed);
    if (scanned.ec == std::errc::invalid_argument)
        return false;
    // Beyond the float range the value becomes the infinity it tends to, as sscanf gives it.
    if (scanned.ec == std::errc::result_out_of_range)
        parsed = 0.0;
    // Casting a double beyond the float range is undefined, so the range is tested first: 1e39
    // fits a double but becomes float infinity, with its sign kept.
    result = std::fabs(parsed) > double(std::numeric_limits<float>::max()) ? float(std::copysign(INFINITY, parsed)) : float(parsed);
    return true;
}

int HexDigit(char c)
{
    // Relies on the ASCII order of digits, upper case and lower case. Other characters are not
    // refused but give some number outside 0 to 15; 'G', for one, gives 16.
    if (c <= '9')
        return c - '0';
    if (c <= 'Z')
        return c - 'A' + 10;
    return c - 'a' + 10;
}

uint8_t HexPair(char high, char low)
{
    // "ff" gives 16 * 15 + 15 = 255. Digits outside the hex range wrap to a byte: 'G' and '0' give
    // 256, which is stored as 0.
    return uint8_t(unsigned(16 * HexDigit(high) + HexDigit(low)) & 0xFFu);
}
} // namespace

void TextFormatStack::Init(ColorRGBA32 color, int32_t size, int32_t style)
{
    formats.clear();
    TextFormat format;
    format.style = style;
    format.color = color;
    format.size = size;
    formats.push_back(format);
}

void TextFormatStack::ApplyFormatChange(const TextFormatChange& change)
{
    if ((change.flags & kFormatClosing) != 0)
    {
        // Validated lists never pop the last format; a caller's own list may.
        if (formats.size() > 1)
            formats.pop_back();
        return;
    }
    // A copy, so that a nested tag inherits whatever it does not set itself, and popping it brings
    // the outer format back unchanged.
    TextFormat format = formats.back();
    // Style bits are added to the inherited ones: italic inside bold gives 1 | 2 = 3.
    if ((change.flags & kFormatBold) != 0)
        format.style |= 1;
    if ((change.flags & kFormatItalic) != 0)
        format.style |= 2;
    if ((change.flags & kFormatColor) != 0)
        format.color = change.color;
    // Held to the upper limit only. The x, y, width and height of a quad are not put on the stack;
    // the layout reads them from the change itself.
    if ((change.flags & kFormatSize) != 0)
        format.size = std::min(change.size, kMaxFontSize);
    if ((change.flags & kFormatMaterial) != 0)
        format.material = change.material;
    formats.push_back(format);
}

namespace TextFormatting
{
// Position moves only on success. A name counts only with a fitting delimiter behind it: "<bold>"
// matches "b", but the next unit is 'o', so the search goes on and ends with -1.
int ParseTag(const uint16_t* text, int32_t length, int32_t& position, bool& closing)
{
    const int32_t p = position;
    if (p >= length || text[p] != '<' || p + 1 == length)
        return -1;
    closing = text[p + 1] == '/';
    const int32_t nameStart = closing ? p + 2 : p + 1;
    for (int n = 0; n < kTagCount; ++n)
    {
        const int32_t j = MatchName(text, length, nameStart, kTagNames[n]);
        // A name that ends with the text is no tag.
        if (j < 0 || j >= length)
            continue;
        const uint16_t u = text[j];
        // '=' may follow the name of an opening tag, a space only that of quad, and '>' any name.
        // "<color red>" therefore stays plain text.
        if ((!closing && u == '=') || (u == ' ' && n == kQuadTag) || u == '>')
        {
            position = j;
            return n;
        }
    }
    return -1;
}

int ParseAttributeName(const uint16_t* text, int32_t length, int32_t& position)
{
    for (int n = 0; n < kTagCount; ++n)
    {
        const int32_t j = MatchName(text, length, position, kTagNames[n]);
        if (j >= 0 && j < length && text[j] == '=')
        {
            position = j;
            return n;
        }
    }
    return -1;
}

std::string ParseAttributeValue(const uint16_t* text, int32_t length, int32_t& position, bool stopAtSpace)
{
    std::string value;
    if (position >= length || text[position] != '=')
        return value;
    ++position;
    // Stops on the '>' or space without consuming it, so the callers can still see where the tag
    // ends.
    while (position < length && text[position] != '>' && !(stopAtSpace && text[position] == ' '))
        value.push_back(char(uint8_t(text[position++])));
    // Quotes are dropped only when something stands between them: 'red' in quotes becomes red,
    // while a bare pair of quotes has size 2 and stays as it is.
    if (value.size() > 2 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

ColorRGBA32 ParseColor(const std::string& value)
{
    if (value.empty() || value[0] != '#')
    {
        for (const NamedColor& named : kNamedColors)
        {
            if (StrICmp(value.c_str(), named.name) == 0)
                return named.color;
        }
        return kOpaqueWhite;
    }
    std::string hex = value;
    // The short forms double each digit: "#f80" becomes "#ff8800", and a fourth digit becomes the
    // alpha pair.
    if (hex.size() == 4 || hex.size() == 5)
    {
        hex = "#";
        for (size_t i = 1; i < value.size(); ++i)
            hex.append(2, value[i]);
    }
    if (hex.size() != 7 && hex.size() != 9)
        return kOpaqueWhite;
    ColorRGBA32 color(HexPair(hex[1], hex[2]), HexPair(hex[3], hex[4]), HexPair(hex[5], hex[6]), 255);
    if (hex.size() == 9)
        color.a = HexPair(hex[7], hex[8]);
    return color;
}

void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& position, TextFormatChange& change)
{
    // Every pass moves position by at least one unit, either over an unmatched character or past a
    // matched name, so the loop ends.
    while (position < length && text[position] != '>')
    {
        const int name = ParseAttributeName(text, length, position);
        float* field = nullptr;
        switch (name)
        {
            case -1:
                ++position;
                continue;
            case 2:
                change.flags |= kFormatColor;
                change.color = ParseColor(ParseAttributeValue(text, length, position, true));
                continue;
            case 3:
                change.flags |= kFormatSize;
                change.size = ParseDecimal(ParseAttributeValue(text, length, position, true));
                continue;
            case 4:
                change.flags |= kFormatMaterial;
                change.material = ParseDecimal(ParseAttributeValue(text, length, position, true));
                continue;
            case 6:
                field = &change.x;
                break;
            case 7:
                field = &change.y;
                break;
            case 8:
                field = &change.width;
                break;
            case 9:
                field = &change.height;
                break;
            default:
                // b, i and quad mean nothing here; the scan moves on from their '='.
                ++position;
                continue;
        }
        // When the value is no number, the field keeps what it had: from the defaults, 0 for x and
        // y and 1 for width and height.
        ParseFloat(ParseAttributeValue(text, length, position, true), *field);
    }
}

bool ValidateFormatChanges(const std::vector<TextFormatChange>& changes)
{
    // Holds the kind bits of the tags still open, innermost last. In "<b><i></b></i>" the first
    // closing tag meets italic on top instead of bold, and the list is refused.
    std::vector<int32_t> open;
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatClosing) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        if (open.empty() || open.back() != (change.flags & ~kFormatClosing))
            return false;
        open.pop_back();
    }
    return open.empty();
}

bool GetFormatChanges(const uint16_t* text, int32_t length, std::vector<TextFormatChange>& changes)
{
    int32_t a = 0;
    while (a < length)
    {
        int32_t b = a;
        bool closing = false;
        const int n = ParseTag(text, length, b, closing);
        if (n < 0)
        {
            ++a;
            continue;
        }
        TextFormatChange change;
        // Names from 6 up keep the default flags, a closing bit without a kind. No open record
        // matches that, so "<x>" used as a tag makes validation refuse the list.
        if (n < 6)
            change.flags = closing ? (kFormatClosing | kTagFlags[n]) : kTagFlags[n];
        if (!closing)
        {
            if (n == 2)
                change.color = ParseColor(ParseAttributeValue(text, length, b, false));
            else if (n == 3)
                change.size = ParseDecimal(ParseAttributeValue(text, length, b, false));
            else if (n == 4)
                change.material = ParseDecimal(ParseAttributeValue(text, length, b, false));
            else if (n == kQuadTag)
                ParseQuadAttributes(text, length, b, change);
        }
        // Whatever a tag holds that was not read as a value runs to its '>'.
        while (b < length && text[b] != '>')
            ++b;
        // In "<b>hi</b>" the records are start 0, length 3 and start 5, length 4. A quad cut off
        // by the end of the text has no '>', so its length reaches one unit past the end; the
        // layout clamps it.
        change.start = a;
        change.length = b - a + 1;
        changes.push_back(change);
        if (n == kQuadTag && !closing)
        {
            // The closing record shares the start and has length 0, so the layout applies it right
            // after the quad and pops the quad's format without skipping characters twice.
            TextFormatChange closingQuad = change;
            closingQuad.flags |= kFormatClosing;
            closingQuad.length = 0;
            changes.push_back(closingQuad);
        }
        a = b + 1;
    }
    if (ValidateFormatChanges(changes))
        return true;
    changes.clear();
    return false;
}
} // namespace TextFormatting
} // namespace TextRendering
