#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Serialization/LightProbesLayout.h"

// Stored hashes compare as an ordered pair of unsigned 64-bit words, the first word first.
inline void GetHashWords(const SerializedHash128& hash, uint64_t words[2])
{
    std::memcpy(words, hash.bytes, sizeof(hash.bytes));
}

inline bool HashesEqual(const SerializedHash128& a, const SerializedHash128& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof(a.bytes)) == 0;
}

inline bool HashLess(const SerializedHash128& a, const SerializedHash128& b)
{
    uint64_t x[2], y[2];
    GetHashWords(a, x);
    GetHashWords(b, y);
    return x[0] != y[0] ? x[0] < y[0] : x[1] < y[1];
}
