/*
 * Compares, joins, trims and splits text byte by byte, without regard to locale. The case-blind
 * functions share one ASCII mapping, so StrICmp and ToLowerASCII agree on which texts are the
 * same. The functions on plain pointers need terminated strings, while those on views take the
 * length from the view.
 */
#include "Runtime/CoreServices/Utilities/StringUtilities.h"

namespace
{
// Bytes from 0x80 up pass through unchanged, so UTF-8 sequences survive the mapping.
inline unsigned char LowerASCII(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
}

bool BeginsWith(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix)
    {
        // When text is the shorter one, its terminator differs from the prefix character, so the
        // loop ends before reading past it.
        if (*text != *prefix)
            return false;
    }
    return true;
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* left = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* right = reinterpret_cast<const unsigned char*>(b);
    // Testing only left for the end is enough: if right ends first, its zero differs from *left
    // and stops the loop.
    while (*left != '\0' && *left == *right)
    {
        ++left;
        ++right;
    }
    return int(*left) - int(*right);
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* left = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* right = reinterpret_cast<const unsigned char*>(b);
    while (*left != '\0' && LowerASCII(*left) == LowerASCII(*right))
    {
        ++left;
        ++right;
    }
    return int(LowerASCII(*left)) - int(LowerASCII(*right));
}

std::string Concat(const char* a, const char* b)
{
    std::string result(a);
    result += b;
    return result;
}

std::string Concat(const std::string& a, const char* b)
{
    return a + b;
}

TempAllocString ConcatWithSeparator(std::string_view a, std::string_view separator, std::string_view b)
{
    TempAllocString result;
    result.reserve(a.size() + separator.size() + b.size());
    result.append(a.data(), a.size());
    if (!a.empty() && !b.empty())
        result.append(separator.data(), separator.size());
    result.append(b.data(), b.size());
    return result;
}

std::string Trim(std::string_view text, std::string_view characters)
{
    size_t first = text.find_first_not_of(characters);
    // Empty text, or text made up wholly of the characters to trim, has nothing to keep.
    if (first == std::string_view::npos)
        return std::string();
    size_t last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

void Split(std::string_view text, char separator, std::vector<std::string>& pieces, int maxCount)
{
    int remaining = maxCount;
    size_t pieceStart = 0;
    // A maxCount of 0 counts down to -1, -2 and so on, never meeting 1, so there is no limit. With
    // maxCount 2, "a,,b,c" gives "a" and then ",b,c".
    for (size_t position = text.find(separator); position != std::string_view::npos && remaining != 1;
         position = text.find(separator, position + 1))
    {
        if (position > pieceStart)
        {
            pieces.emplace_back(text.substr(pieceStart, position - pieceStart));
            --remaining;
        }
        // Moves on even when the piece was empty, which is how repeated separators are skipped.
        pieceStart = position + 1;
    }
    if (pieceStart < text.size())
        pieces.emplace_back(text.substr(pieceStart));
}

std::string ToLowerASCII(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = char(LowerASCII(static_cast<unsigned char>(c)));
    return lower;
}
