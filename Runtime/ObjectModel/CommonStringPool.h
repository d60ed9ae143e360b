#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Memory/STLAllocator.h"

enum
{
    kCommonStringBlobSize = 1043
};

// The built-in blob of the most common type and field names: 100 NUL-terminated entries.
extern const char kCommonStringBlob[kCommonStringBlobSize];

inline constexpr MemLabelId kCommonStringPoolLabel = kMemStaticString;

// Index of the blob: 19 buckets of {hash, text}, in blob order within a bucket. Built by a
// start-up entry and only read afterwards, so it may be read from any thread.
class CommonStringPool
{
public:
    enum
    {
        kBucketCount = 19
    };

    CommonStringPool();

    // The pooled pointer of an equal entry; a pointer already inside the blob comes back
    // unchanged; null when the text is not pooled.
    const char* Find(const char* text) const;

    static bool IsInBlob(const char* text);
    // The PJW/ELF string hash over the bytes taken as signed values.
    static uint32_t Hash(const char* text);

private:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };
    using Bucket = std::vector<Entry, stl_allocator<Entry, kMemStaticStringId>>;

    Bucket m_Buckets[kBucketCount];
};

// Null before the start-up entry ran and after shut-down.
const CommonStringPool* GetCommonStringPool();
