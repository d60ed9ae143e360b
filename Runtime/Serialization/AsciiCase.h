#pragma once

#include <string>

// text with the ASCII letters A to Z turned into a to z; every other byte as it is. Paths and
// resource names compare this way, whatever the locale.
inline std::string ToLowerASCII(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}
