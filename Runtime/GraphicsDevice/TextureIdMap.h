#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

// Open-addressing hash map from a texture ID to a back end's native record, looked up on
// every texture bind. Triangular probing over a power-of-two bucket array (at least 32),
// at most half full; removal leaves a deleted marker that the next rebuild drops.
// Keys -1 (empty) and -2 (deleted) are reserved; texture IDs never take them.
// The map never owns or frees the values. No lock: used by the thread that owns the device.
class TextureIdMap
{
public:
    struct Bucket
    {
        uint64_t key;
        void* value;
    };
    static constexpr uint64_t kEmptyKey = uint64_t(-1);
    static constexpr uint64_t kDeletedKey = uint64_t(-2);
    static constexpr size_t kMinimumBuckets = 32;

    TextureIdMap();
    ~TextureIdMap();
    TextureIdMap(const TextureIdMap&) = delete;
    TextureIdMap& operator=(const TextureIdMap&) = delete;

    // End() when absent.
    Bucket* Find(uint64_t key);
    Bucket* Begin() { return SkipEmptyAndDeleted(m_Buckets); }
    Bucket* End() { return m_Buckets + m_BucketCount; }
    Bucket* Next(Bucket* it) { return SkipEmptyAndDeleted(it + 1); }

    // The growth check before inserting `delta` more entries: shrinks first after removals,
    // then grows so that the map stays at most half full.
    void Resize(size_t delta, size_t minimumBuckets);
    // Runs the growth check for one entry and stores the pair; an existing key is left as it
    // is and returned with false (the caller then overwrites its value).
    std::pair<Bucket*, bool> Insert(uint64_t key, void* value);
    // 1 when the key was removed, else 0.
    int Remove(uint64_t key);

    size_t GetBucketCount() const { return m_BucketCount; }
    // Buckets holding a live or a deleted entry.
    size_t GetElementCount() const { return m_ElementCount; }
    size_t GetDeletedCount() const { return m_DeletedCount; }
    size_t GetLiveCount() const { return m_ElementCount - m_DeletedCount; }
    size_t GetEnlargeThreshold() const { return m_EnlargeThreshold; }
    size_t GetShrinkThreshold() const { return m_ShrinkThreshold; }

    static uint32_t Hash(uint64_t key);

private:
    // Bucket of the key, or null; `insertAt` receives where an absent key goes.
    Bucket* FindPosition(uint64_t key, Bucket** insertAt);
    Bucket* SkipEmptyAndDeleted(Bucket* it);
    void MaybeShrink();
    void Rebuild(size_t minimumBuckets);
    void AllocateBuckets(size_t count);
    void SetThresholds();

    size_t m_DeletedCount;
    Bucket* m_Buckets;
    size_t m_BucketCount;
    size_t m_ElementCount;
    size_t m_ShrinkThreshold;
    size_t m_EnlargeThreshold;
    bool m_ConsiderShrink;
};
