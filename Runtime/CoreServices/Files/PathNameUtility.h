#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Pure functions on path texts: "/" is the separator, "\\" is converted where stated.
// None of them touches the disk; inputs are never modified unless stated.

// Joins a and b with exactly one "/" at the seam; an empty side gives the other side.
std::string AppendPathName(const std::string& a, const std::string& b);
// Appends b to path in place, with the same seam rule.
void AppendPathNameTo(std::string& path, const std::string& b);
std::string AppendPathNameExtension(const std::string& path, const std::string& extension);
std::string GetPathNameExtension(const std::string& path);
std::string DeletePathNameExtension(const std::string& path);
std::string GetLastPathNameComponent(const std::string& path);
std::string DeleteLastPathNameComponent(const std::string& path);
std::string StripLeadingSlash(const std::string& path);
// Replaces every "\\" by "/" in place, up to the terminating zero.
void ConvertSeparatorsToSlash(char* path);
// The pieces between separators, empty pieces left out.
std::vector<std::string> SplitString(const char* text, size_t length, char separator);
// Past the prefix (anchored: only at the start; otherwise its first occurrence) and every "/"
// after it; the start of the text when the prefix is not found.
const char* SkipPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored);
// Strips device, UNC, network and drive-letter prefixes of foreign systems.
std::string NormalizePathPrefixes(const std::string& path);
// Position just after the n-th "/" at or after start (after the last one found when fewer).
size_t FindNthSlash(const std::string& path, size_t start, int n);
// Collapses separators, "." and "..". With relative set the result never climbs out of the
// folder it is later joined to.
std::string NormalizePath(const std::string& path, bool relative);
