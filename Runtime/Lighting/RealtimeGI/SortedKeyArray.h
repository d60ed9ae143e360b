#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/CoreServices/Utilities/SpookyHash.h"

// A 16-byte GI key: two unsigned 64-bit words, ordered by the first, then the second.
struct GIKey
{
    uint64_t words[2] = {0, 0};

    static GIKey FromHash(const Hash128& hash)
    {
        GIKey key;
        memcpy(key.words, hash.bytes, sizeof(key.words));
        return key;
    }
    Hash128 ToHash() const
    {
        Hash128 hash;
        memcpy(hash.bytes, words, sizeof(words));
        return hash;
    }
    friend bool operator==(const GIKey& a, const GIKey& b) { return a.words[0] == b.words[0] && a.words[1] == b.words[1]; }
    friend bool operator!=(const GIKey& a, const GIKey& b) { return !(a == b); }
    friend bool operator<(const GIKey& a, const GIKey& b)
    {
        return a.words[0] != b.words[0] ? a.words[0] < b.words[0] : a.words[1] < b.words[1];
    }
};

// A set of records keyed by their first 16 bytes, kept as a flat array that is sorted and rid of
// duplicate keys lazily, before it is read. Its set hash, the SpookyHash of the keys in order, is
// cached until the next change, so two sets compare by one hash when nothing changed. Records are
// plain data. Main thread.
template<class Record>
class SortedKeyArray
{
    static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) >= sizeof(GIKey), "records start with a 16-byte key");

public:
    explicit SortedKeyArray(MemLabelId label = kMemDefault) : m_Records(label) {}

    static GIKey KeyOf(const Record& record)
    {
        GIKey key;
        memcpy(key.words, &record, sizeof(key.words));
        return key;
    }

    void Append(const Record& record)
    {
        m_Records.push_back(record);
        m_NeedsSort = true;
        m_HashDirty = true;
    }

    // False, nothing changed, when no record has the key.
    bool Erase(const GIKey& key)
    {
        Normalise();
        Record* found = LowerBound(key);
        if (found == m_Records.end() || KeyOf(*found) != key)
            return false;
        *found = m_Records.back();
        m_Records.pop_back();
        m_NeedsSort = true;
        m_HashDirty = true;
        return true;
    }

    // Null when no record has the key.
    const Record* Find(const GIKey& key)
    {
        Normalise();
        const Record* found = LowerBound(key);
        return found != m_Records.end() && KeyOf(*found) == key ? found : nullptr;
    }

    // Empties the set; it reads as changed.
    void Clear()
    {
        m_Records.clear();
        m_NeedsSort = true;
        m_HashDirty = true;
    }

    // The records in key order, one per key.
    const dynamic_array<Record>& GetRecords()
    {
        Normalise();
        return m_Records;
    }
    size_t GetSize()
    {
        Normalise();
        return m_Records.size();
    }

    // (0, 0) for an empty set.
    GIKey GetSetHash()
    {
        if (!m_HashDirty)
            return m_SetHash;
        Normalise();
        GIKey hash;
        for (const Record& record : m_Records)
        {
            const GIKey key = KeyOf(record);
            SpookyHash::Hash128(key.words, sizeof(key.words), &hash.words[0], &hash.words[1]);
        }
        m_SetHash = hash;
        m_HashDirty = false;
        return m_SetHash;
    }

    bool NeedsSort() const { return m_NeedsSort; }
    bool IsHashDirty() const { return m_HashDirty; }

private:
    Record* LowerBound(const GIKey& key)
    {
        return std::lower_bound(m_Records.begin(), m_Records.end(), key,
                                [](const Record& record, const GIKey& k) { return KeyOf(record) < k; });
    }

    void Normalise()
    {
        if (!m_NeedsSort)
            return;
        m_NeedsSort = false;
        if (m_Records.size() < 2)
            return;
        std::sort(m_Records.begin(), m_Records.end(), [](const Record& a, const Record& b) { return KeyOf(a) < KeyOf(b); });
        Record* last = std::unique(m_Records.begin(), m_Records.end(),
                                   [](const Record& a, const Record& b) { return KeyOf(a) == KeyOf(b); });
        m_Records.resize(size_t(last - m_Records.begin()));
    }

    dynamic_array<Record> m_Records;
    bool m_NeedsSort = false;
    GIKey m_SetHash;
    bool m_HashDirty = false;
};

// The records only in desired go to added, those only in current to removed, both in key order;
// the count of both. Nothing when the set hashes are equal.
template<class Record>
int DiffKeyArrays(SortedKeyArray<Record>& current, SortedKeyArray<Record>& desired, dynamic_array<Record>& added,
                  dynamic_array<Record>& removed)
{
    if (current.GetSetHash() == desired.GetSetHash())
        return 0;
    const dynamic_array<Record>& have = current.GetRecords();
    const dynamic_array<Record>& want = desired.GetRecords();
    size_t i = 0, j = 0;
    while (i < have.size() || j < want.size())
    {
        if (j == want.size() || (i < have.size() && SortedKeyArray<Record>::KeyOf(have[i]) < SortedKeyArray<Record>::KeyOf(want[j])))
            removed.push_back(have[i++]);
        else if (i == have.size() || SortedKeyArray<Record>::KeyOf(want[j]) < SortedKeyArray<Record>::KeyOf(have[i]))
            added.push_back(want[j++]);
        else
            ++i, ++j;
    }
    return int(added.size() + removed.size());
}
