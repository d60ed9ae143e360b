#pragma once

#include <cstddef>
#include <cstdint>

// One bit per 16-byte granule of user pointers, so an allocator can tell exactly whether a
// pointer is one of its live blocks without touching the block. Each 4 GB region (the upper
// 32 bits of the address) gets a three-level table created on demand; the region list grows
// as needed. Tables come from the system heap. Not thread-safe: the owner locks.
class AddressBitmap
{
public:
    AddressBitmap() = default;
    ~AddressBitmap();
    AddressBitmap(const AddressBitmap&) = delete;
    AddressBitmap& operator=(const AddressBitmap&) = delete;

    // False when a table could not be created (the bit is then not set).
    bool Set(const void* ptr);
    void Clear(const void* ptr);
    bool Test(const void* ptr) const;

    // Bytes held by the tables and the region list.
    size_t GetTableBytes() const { return m_TableBytes; }

    enum { kLeafWords = 16, kThirdLevelEntries = 32, kSecondLevelEntries = 128, kTopLevelEntries = 128 };

    struct Leaf
    {
        uint32_t count;
        uint32_t bits[kLeafWords];
    };
    struct ThirdLevel
    {
        uint32_t count;
        Leaf* entries[kThirdLevelEntries];
    };
    struct SecondLevel
    {
        uint32_t count;
        ThirdLevel* entries[kSecondLevelEntries];
    };
    struct TopLevel
    {
        uint32_t count;
        SecondLevel* entries[kTopLevelEntries];
    };

private:
    struct Region
    {
        uint32_t upperWord;
        TopLevel* table;
    };

    Region* FindRegion(uint32_t upperWord) const;
    Region* AddRegion(uint32_t upperWord);

    Region* m_Regions = nullptr;
    int32_t m_RegionCount = 0;
    int32_t m_RegionCapacity = 0;
    size_t m_TableBytes = 0;
};
