/*
 * Turns numbers, raw bytes and version texts into strings and back. Formatting runs through one
 * stack buffer: Format collects its arguments, VFormat writes them through VsnprintfWrapper, and
 * IntToString builds on Format. The parsers walk plain character pointers and report no errors: a
 * character they cannot use counts as zero or ends the parse. No state is kept between calls.
 */
#include "Runtime/CoreServices/Utilities/StringConversions.h"

#include <cstdio>
#include <cstdlib>

namespace
{
const size_t kFormatBufferSize = 10240;

// A character that is no hex digit counts as 0, so HexStringToBytes has no way to report bad text:
// "G1" becomes 0x01.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Malformed version texts must not spill into the neighbouring fields.
int DigitValue(char c)
{
    return IsDigit(c) ? c - '0' : 0;
}

int VersionTypeCode(char letter)
{
    // The codes rise in release order: d, a, b, f or r, then p. They sit above the build number in
    // the packed value, so "1.0f1" beats "1.0b9". An unknown letter gets 0 and sorts below them
    // all.
    switch (letter)
    {
        case 'd':
        case 'D':
            return 0x2;
        case 'a':
        case 'A':
            return 0x4;
        case 'b':
        case 'B':
            return 0x6;
        case 'f':
        case 'F':
        case 'r':
        case 'R':
            return 0x8;
        case 'p':
        case 'P':
            return 0xA;
        default:
            return 0;
    }
}
}

int VsnprintfWrapper(char* buffer, size_t size, const char* format, va_list args)
{
    return vsnprintf(buffer, size, format, args);
}

std::string VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int length = VsnprintfWrapper(buffer, sizeof(buffer), format, args);
    if (length < 0)
        return std::string();
    // vsnprintf answers the length the whole text needed, which can exceed the buffer, so the copy
    // is capped at the characters really written, without the terminator.
    return std::string(buffer, size_t(length) < sizeof(buffer) ? size_t(length) : sizeof(buffer) - 1);
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

std::string IntToString(int32_t value)
{
    return Format("%i", value);
}

int32_t StringToInt(const char* text)
{
    return static_cast<int32_t>(strtol(text, nullptr, 10));
}

float StringToFloat(const char* text, int* count)
{
    const char* cursor = text;
    bool negative = false;
    if (*cursor == '+' || *cursor == '-')
    {
        negative = *cursor == '-';
        ++cursor;
    }
    double value = 0.0;
    while (IsDigit(*cursor))
        value = value * 10.0 + (*cursor++ - '0');
    if (*cursor == '.')
    {
        ++cursor;
        // A fraction digit weighs a tenth of the one before it: ".25" adds 2 * 0.1 and then 5 *
        // 0.01.
        double factor = 0.1;
        while (IsDigit(*cursor))
        {
            value += (*cursor++ - '0') * factor;
            factor *= 0.1;
        }
    }
    // Parsing stops at the first character that does not fit, so "1.5e3" gives 1.5 and a count of
    // 3.
    if (count != nullptr)
        *count = int(cursor - text);
    return static_cast<float>(negative ? -value : value);
}

void HexStringToBytes(const char* text, size_t byteCount, uint8_t* bytes)
{
    for (size_t i = 0; i < byteCount; ++i)
        bytes[i] = static_cast<uint8_t>((HexDigitValue(text[2 * i]) << 4) | HexDigitValue(text[2 * i + 1]));
}

void BytesToHex(const uint8_t* bytes, size_t count, char* characters)
{
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i)
    {
        characters[2 * i] = kDigits[bytes[i] >> 4];
        characters[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
}

std::string BytesToHexString(const void* bytes, size_t count)
{
    std::string result(2 * count, '\0');
    BytesToHex(static_cast<const uint8_t*>(bytes), count, result.data());
    return result;
}

int32_t VersionStringToNumber(const char* text)
{
    if (text[0] == '\0')
        return 0;

    const char* cursor = text;
    int major = DigitValue(*cursor++);
    if (IsDigit(*cursor))
        major = major * 10 + (*cursor++ - '0');
    int minor = 0;
    int patch = 0;
    // A text without a letter ranks as a release with build 0, so "1.2" and "1.2f0" both give
    // 0x01208000.
    int type = 0x8;
    int build = 0;

    if (cursor[0] == '.' && cursor[1] != '\0')
    {
        minor = DigitValue(cursor[1]);
        cursor += 2;
        if (cursor[0] == '.' && cursor[1] != '\0')
        {
            patch = DigitValue(cursor[1]);
            cursor += 2;
        }
    }
    // A trailing "." or the end of the text means a release without a build number.
    if (*cursor != '\0' && !(cursor[0] == '.' && cursor[1] == '\0'))
    {
        type = VersionTypeCode(*cursor++);
        for (int digits = 0; digits < 3 && *cursor != '\0'; ++digits)
            build = build * 10 + DigitValue(*cursor++);
    }

    // One decimal digit goes into each four bits, so "1.2.3f4" becomes 0x01238004. The shifts are
    // done unsigned because the top digit reaches the sign bit.
    uint32_t number = (uint32_t((major / 10) % 10) << 28) | (uint32_t(major % 10) << 24) | (uint32_t(minor % 10) << 20) |
                      (uint32_t(patch % 10) << 16) | (uint32_t(type) << 12) | (uint32_t((build / 100) % 10) << 8) |
                      (uint32_t((build / 10) % 10) << 4) | uint32_t(build % 10);
    return static_cast<int32_t>(number);
}
