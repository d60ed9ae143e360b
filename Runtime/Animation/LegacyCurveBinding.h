#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Memory/STLAllocator.h"

class Object;

// The key of one distinct curve of the clips a legacy Animation component plays. The strings are
// borrowed from the clips' curve records.
struct CurveID
{
    const char* path = "";
    int32_t classID = -1;
    const char* attribute = "";
    Object* script = nullptr;
    uint32_t hash = 0;

    bool operator==(const CurveID& other) const;
    // Never 0 or 1, which mark the lookup's empty and deleted buckets.
    static uint32_t CalculateHash(const char* path, const char* attribute);
};

// Open-addressing table from curve ID to bound-curve index, living for one binding in temporary
// memory. Entries are never removed.
class CurveIDLookup
{
public:
    struct Entry
    {
        CurveID id;
        int32_t index = -1;
    };

    explicit CurveIDLookup(size_t expectedCount = 1024);

    // The index of the ID, or -1.
    int Find(const CurveID& id) const;
    // The index of the ID, inserting it with the next index when new.
    int Insert(const CurveID& id);
    size_t GetCount() const { return m_Count; }
    // Every entry, bucket order; empty buckets hold index -1.
    const std::vector<Entry, stl_allocator<Entry, kMemTempAllocId, 16>>& GetBuckets() const { return m_Buckets; }

private:
    size_t FindBucket(const CurveID& id) const;
    void Rehash(size_t bucketCount);

    std::vector<Entry, stl_allocator<Entry, kMemTempAllocId, 16>> m_Buckets;
    size_t m_Count = 0;
};

// What the legacy curves write, by the low 4 bits of a binding word.
enum LegacyBindingType : uint32_t
{
    kUnbound = 0,
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindFloat = 5,
    kBindBool = 6,
    kBindBlendShape = 7,
    kBindGameObjectActive = 8,
    kBindMaterialReference = 9,
    kBindSpriteReference = 10,
    kBindMaterialFloat = 11,
    kBindMaterialColor = 12,
    kBindMaterialScaleOffset = 13
};

struct LegacyBinding
{
    // The memory written; for material bindings the material index.
    void* address = nullptr;
    uint32_t type = kUnbound;
};

// Binds one curve of class classID and attribute on target (a renderer for materials, class 21).
// False leaves the curve unbound.
bool BindLegacyCurve(int classID, Object& target, const char* attribute, LegacyBinding& binding);
