#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"

// printf-style formatting through a 10240-byte buffer: results are cut to 10239 characters.
std::string Format(const char* format, ...) ZOLVA_PRINTF_FORMAT(1, 2);
std::string VFormat(const char* format, va_list args);
// The system's bounded formatter; answers what vsnprintf answers.
int VsnprintfWrapper(char* buffer, size_t size, const char* format, va_list args);

std::string IntToString(int32_t value);
// Leading white space, an optional sign and decimal digits; 0 when there are none.
int32_t StringToInt(const char* text);
// An optional sign, digits and an optional fraction (no exponent). count, when not null,
// receives the number of characters used.
float StringToFloat(const char* text, int* count = nullptr);

// byteCount bytes from 2 * byteCount characters, high nibble first; either letter case.
void HexStringToBytes(const char* text, size_t byteCount, uint8_t* bytes);
// Two lower-case characters per byte into characters (2 * count, no terminator).
void BytesToHex(const uint8_t* bytes, size_t count, char* characters);
std::string BytesToHexString(const void* bytes, size_t count);

// Packs "major[.minor[.patch]][letter build]" (such as "1.2.3f4") into binary-coded decimal
// that compares in release order: 0xMMmpTBBB with the letter's type code in T.
int32_t VersionStringToNumber(const char* text);
