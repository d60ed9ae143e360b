#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Runtime/CoreServices/Memory/STLAllocator.h"

// A string on the temporary allocator (the engine's TempString type).
using TempAllocString = std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemTempAllocId, 16>>;

// True when text starts with prefix; an empty prefix matches.
bool BeginsWith(const char* text, const char* prefix);
// Byte difference (as unsigned values) at the first mismatch, 0 when equal.
int StrCmp(const char* a, const char* b);
// StrCmp after mapping ASCII A to Z onto a to z.
int StrICmp(const char* a, const char* b);
// text with the ASCII letters A to Z turned into a to z; every other byte as it is. Paths,
// resource names and file extensions compare this way, whatever the locale.
std::string ToLowerASCII(std::string_view text);

std::string Concat(const char* a, const char* b);
std::string Concat(const std::string& a, const char* b);
// a + separator + b; the separator only when both a and b are non-empty.
TempAllocString ConcatWithSeparator(std::string_view a, std::string_view separator, std::string_view b);

// text without the leading and trailing characters that occur in characters.
std::string Trim(std::string_view text, std::string_view characters);

// Appends the non-empty pieces between separators to pieces. With maxCount above 0, cutting
// stops once maxCount - 1 pieces were taken and the rest (separators and all) is the last piece.
void Split(std::string_view text, char separator, std::vector<std::string>& pieces, int maxCount = 0);
