#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// 32-bit FNV-1a over the bytes (sign-extended) followed by a final avalanche mix; the hash of
// input-axis and button names.
uint32_t HashString(const char* text);

// The published MurmurHash2A and MurmurHash64A (little-endian reads, any alignment).
uint32_t MurmurHash2A(const void* data, int32_t length, uint32_t seed);
uint64_t MurmurHash64A(const void* data, int32_t length, uint64_t seed);

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits; names download-cache entries.
std::string SHA1Hex(const void* data, size_t length);
