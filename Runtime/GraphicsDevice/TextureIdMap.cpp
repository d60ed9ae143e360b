/*
 * Keeps one pointer per 64-bit key in a flat bucket array, where a lookup probes from the key's
 * hash until it meets the key or an empty bucket. Insert looks for the key, lets Resize shrink or
 * grow the array, then probes again for the place, so bucket pointers obtained earlier may dangle
 * afterwards. Remove leaves a marker and moves nothing; the next Resize considers shrinking.
 * m_ElementCount includes the markers, so the live count is the difference of the two counters.
 */
#include "Runtime/GraphicsDevice/TextureIdMap.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
// Load factors are compared in single precision on the converted counts.
bool AtLeastHalf(size_t count, size_t buckets)
{
    return float(count) >= float(buckets) * 0.5f;
}
}

TextureIdMap::TextureIdMap()
    : m_DeletedCount(0),
      m_Buckets(nullptr),
      m_BucketCount(0),
      m_ElementCount(0),
      m_ShrinkThreshold(0),
      m_EnlargeThreshold(0),
      m_ConsiderShrink(false)
{
    AllocateBuckets(kMinimumBuckets);
}

TextureIdMap::~TextureIdMap()
{
    ZOLVA_FREE(kMemSTL, m_Buckets);
}

// The count must be a power of two, because probes wrap with count - 1 as a mask. The old array
// and both counters are left alone, so Rebuild keeps the old pointer and resets the counters
// itself.
void TextureIdMap::AllocateBuckets(size_t count)
{
    m_Buckets = static_cast<Bucket*>(ZOLVA_MALLOC_ALIGNED(kMemSTL, count * sizeof(Bucket), 16));
    for (size_t i = 0; i < count; ++i)
        m_Buckets[i] = Bucket{kEmptyKey, nullptr};
    m_BucketCount = count;
    SetThresholds();
}

void TextureIdMap::SetThresholds()
{
    // Both products are truncated: 64 buckets give 32 and 12.
    m_EnlargeThreshold = size_t(float(m_BucketCount) * 0.5f);
    m_ShrinkThreshold = size_t(float(m_BucketCount) * 0.2f);
}

uint32_t TextureIdMap::Hash(uint64_t key)
{
    // Only the low 32 bits take part, so keys that differ only above them share a probe path;
    // comparing full keys still tells them apart.
    uint32_t a = uint32_t(key);
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

TextureIdMap::Bucket* TextureIdMap::FindPosition(uint64_t key, Bucket** insertAt)
{
    const size_t mask = m_BucketCount - 1;
    size_t bucket = Hash(key) & mask;
    Bucket* firstDeleted = nullptr;
    // The growing step reaches every bucket of a power-of-two array: from bucket 30 of 32 it goes
    // to 31, 1, 4. An absent key ends the loop only at an empty bucket, so one must remain.
    for (size_t step = 1; m_Buckets[bucket].key != kEmptyKey; ++step)
    {
        if (m_DeletedCount != 0 && m_Buckets[bucket].key == kDeletedKey)
        {
            // The search continues past a marker, since the key may lie behind it; the first one
            // is remembered for reuse.
            if (firstDeleted == nullptr)
                firstDeleted = &m_Buckets[bucket];
        }
        else if (m_Buckets[bucket].key == key)
            return &m_Buckets[bucket];
        bucket = (bucket + step) & mask;
    }
    if (insertAt != nullptr)
        *insertAt = firstDeleted != nullptr ? firstDeleted : &m_Buckets[bucket];
    return nullptr;
}

TextureIdMap::Bucket* TextureIdMap::Find(uint64_t key)
{
    if (m_ElementCount == m_DeletedCount)
        return End();
    Bucket* found = FindPosition(key, nullptr);
    return found != nullptr ? found : End();
}

TextureIdMap::Bucket* TextureIdMap::SkipEmptyAndDeleted(Bucket* it)
{
    Bucket* end = End();
    while (it != end && (it->key == kEmptyKey || it->key == kDeletedKey))
        ++it;
    return it;
}

std::pair<TextureIdMap::Bucket*, bool> TextureIdMap::Insert(uint64_t key, void* value)
{
    if (Bucket* found = Find(key); found != End())
        return {found, false};
    // Without the growth check a full table would make the probe below endless.
    Resize(1, 0);
    Bucket* insertAt = nullptr;
    FindPosition(key, &insertAt);
    // A reused marker is already counted in m_ElementCount, so only the deleted count changes.
    if (m_DeletedCount != 0 && insertAt->key == kDeletedKey)
        --m_DeletedCount;
    else
        ++m_ElementCount;
    *insertAt = Bucket{key, value};
    return {insertAt, true};
}

int TextureIdMap::Remove(uint64_t key)
{
    Bucket* found = Find(key);
    if (found == End())
        return 0;
    *found = Bucket{kDeletedKey, nullptr};
    ++m_DeletedCount;
    m_ConsiderShrink = true;
    return 1;
}

void TextureIdMap::Resize(size_t delta, size_t minimumBuckets)
{
    if (m_ConsiderShrink)
        MaybeShrink();
    const size_t needed = m_ElementCount + delta;
    if (minimumBuckets < m_BucketCount && needed <= m_EnlargeThreshold)
        return;
    size_t size = kMinimumBuckets;
    while (size < minimumBuckets || AtLeastHalf(needed, size))
        size *= 2;
    if (m_BucketCount >= size)
        return;
    // Deleted buckets disappear in the rebuild.
    size_t newSize = kMinimumBuckets;
    // Needing 17 in 32 buckets asks for 64, but if 5 of those are markers, the remaining 12 fit
    // into 32 and the rebuild just clears the markers.
    while (newSize < minimumBuckets || AtLeastHalf(needed - m_DeletedCount, newSize))
        newSize *= 2;
    Rebuild(newSize);
}

void TextureIdMap::MaybeShrink()
{
    const size_t live = GetLiveCount();
    if (live < m_ShrinkThreshold && m_BucketCount > kMinimumBuckets)
    {
        // With 256 buckets and 10 live entries the size goes 128, 64, 32.
        size_t size = m_BucketCount / 2;
        while (size > kMinimumBuckets && float(live) < float(size) * 0.2f)
            size /= 2;
        Rebuild(size);
    }
    m_ConsiderShrink = false;
}

void TextureIdMap::Rebuild(size_t minimumBuckets)
{
    const size_t live = GetLiveCount();
    size_t size = kMinimumBuckets;
    while (size < minimumBuckets || AtLeastHalf(live, size))
        size *= 2;

    Bucket* oldBuckets = m_Buckets;
    const size_t oldCount = m_BucketCount;
    AllocateBuckets(size);
    m_ElementCount = 0;
    m_DeletedCount = 0;
    const size_t mask = size - 1;
    for (size_t i = 0; i < oldCount; ++i)
    {
        const Bucket& entry = oldBuckets[i];
        if (entry.key == kEmptyKey || entry.key == kDeletedKey)
            continue;
        // Keys are distinct, so the first empty bucket on the probe path is the place.
        size_t bucket = Hash(entry.key) & mask;
        for (size_t step = 1; m_Buckets[bucket].key != kEmptyKey; ++step)
            bucket = (bucket + step) & mask;
        m_Buckets[bucket] = entry;
        ++m_ElementCount;
    }
    ZOLVA_FREE(kMemSTL, oldBuckets);
    m_ConsiderShrink = false;
}
