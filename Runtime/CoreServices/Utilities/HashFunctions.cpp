/*
 * Holds independent hashes: a string hash for zero-terminated text, two Murmur variants over a
 * counted buffer, and SHA-1 through nettle. The Murmur functions consume whole blocks first, then
 * the remaining bytes, then scramble the result. Changing any constant, shift or step order
 * changes the values, so hashes kept from earlier would no longer match.
 */
#include "Runtime/CoreServices/Utilities/HashFunctions.h"

#include <nettle/sha1.h>

#include "Runtime/CoreServices/Utilities/ReadUnaligned.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"

namespace
{
const uint32_t kMurmur32Multiplier = 0x5bd1e995u;

// Scrambles one 32-bit word and folds it into h; blocks, tail and length all pass through here.
inline void MurmurMix(uint32_t& h, uint32_t k)
{
    k *= kMurmur32Multiplier;
    k ^= k >> 24;
    k *= kMurmur32Multiplier;
    h *= kMurmur32Multiplier;
    h ^= k;
}
}

uint32_t HashString(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    for (const char* c = text; *c != '\0'; ++c)
    {
        // Bytes are signed here: 0x80 to 0xFF flip the upper bits too.
        h = (h ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c)))) * 16777619u;
    }
    // Empty text skips the loop but still passes through this mix. Unsigned arithmetic wraps
    // modulo 2^32.
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}

uint32_t MurmurHash2A(const void* data, int32_t length, uint32_t seed)
{
    if (length < 0)
        length = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Kept apart because the loop below counts length down to the 0 to 3 tail bytes.
    const uint32_t totalLength = static_cast<uint32_t>(length);
    uint32_t h = seed;
    while (length >= 4)
    {
        MurmurMix(h, ReadUnaligned<uint32_t>(bytes));
        bytes += 4;
        length -= 4;
    }
    uint32_t tail = 0;
    switch (length)
    {
        case 3:
            // The cases fall through to gather the tail low byte first: 01 02 03 becomes 0x030201.
            tail ^= uint32_t(bytes[2]) << 16;
            [[fallthrough]];
        case 2:
            tail ^= uint32_t(bytes[1]) << 8;
            [[fallthrough]];
        case 1:
            tail ^= bytes[0];
    }
    // Mixed in even when no bytes remain; a zero tail still multiplies h.
    MurmurMix(h, tail);
    MurmurMix(h, totalLength);
    h ^= h >> 13;
    h *= kMurmur32Multiplier;
    h ^= h >> 15;
    return h;
}

uint64_t MurmurHash64A(const void* data, int32_t length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    // A negative length would walk outside the input.
    if (length < 0)
        length = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint64_t h = seed ^ (static_cast<uint64_t>(static_cast<int64_t>(length)) * m);
    // End of the whole blocks: a length of 19 gives two blocks, 16 bytes, and leaves 3 for the
    // switch.
    const uint8_t* end = bytes + (length / 8) * 8;
    for (; bytes != end; bytes += 8)
    {
        uint64_t k = ReadUnaligned<uint64_t>(bytes);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    switch (length & 7)
    {
        case 7:
            h ^= uint64_t(bytes[6]) << 48;
            [[fallthrough]];
        case 6:
            h ^= uint64_t(bytes[5]) << 40;
            [[fallthrough]];
        case 5:
            h ^= uint64_t(bytes[4]) << 32;
            [[fallthrough]];
        case 4:
            h ^= uint64_t(bytes[3]) << 24;
            [[fallthrough]];
        case 3:
            h ^= uint64_t(bytes[2]) << 16;
            [[fallthrough]];
        case 2:
            h ^= uint64_t(bytes[1]) << 8;
            [[fallthrough]];
        case 1:
            h ^= uint64_t(bytes[0]);
            // Runs for each nonzero remainder, since the higher cases fall through to here; with
            // no tail h is left alone.
            h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

std::string SHA1Hex(const void* data, size_t length)
{
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, length, static_cast<const uint8_t*>(data));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
    return BytesToHexString(digest, SHA1_DIGEST_SIZE);
}
