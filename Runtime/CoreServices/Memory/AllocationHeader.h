#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Layout of a block taken straight from the system heap (default allocator blocks and the
// dynamic heap's large blocks): [0xAA padding][32-bit padding count][8-byte header][payload].
// The header holds size << 1, bit 0 set when there is padding.
namespace AllocationHeader
{
enum
{
    kHeaderSize = 8,
    kPaddingByte = 0xAA
};

// The system block a request needs. False when the sum does not fit in a size or the size does
// not fit in the header: such a request can never be met.
inline bool GetRawSize(size_t size, size_t alignment, size_t& rawSize)
{
    return size <= (SIZE_MAX >> 1) && !__builtin_add_overflow(size, alignment - 1, &rawSize) &&
           !__builtin_add_overflow(rawSize, size_t(kHeaderSize), &rawSize);
}

inline size_t GetPadding(const void* raw, size_t alignment)
{
    return (alignment - 1) & (0 - (reinterpret_cast<uintptr_t>(raw) + kHeaderSize));
}

// Writes header and padding for a raw block; returns the user pointer.
inline void* Write(void* raw, size_t size, size_t alignment)
{
    char* bytes = static_cast<char*>(raw);
    size_t padding = GetPadding(raw, alignment);
    uint64_t header = uint64_t(size) << 1;
    if (padding > 0)
    {
        memset(bytes, kPaddingByte, padding);
        uint32_t stored = uint32_t(padding);
        memcpy(bytes + padding - sizeof(stored), &stored, sizeof(stored));
        header |= 1;
    }
    memcpy(bytes + padding, &header, sizeof(header));
    return bytes + padding + kHeaderSize;
}

inline uint64_t ReadHeader(const void* user)
{
    uint64_t header;
    memcpy(&header, static_cast<const char*>(user) - kHeaderSize, sizeof(header));
    return header;
}

inline size_t GetSize(const void* user)
{
    return size_t(ReadHeader(user) >> 1);
}

inline size_t GetPaddingOfUser(const void* user)
{
    if ((ReadHeader(user) & 1) == 0)
        return 0;
    uint32_t padding;
    memcpy(&padding, static_cast<const char*>(user) - kHeaderSize - sizeof(padding), sizeof(padding));
    return padding;
}

inline void* GetRaw(const void* user)
{
    return const_cast<char*>(static_cast<const char*>(user)) - kHeaderSize - GetPaddingOfUser(user);
}
}
