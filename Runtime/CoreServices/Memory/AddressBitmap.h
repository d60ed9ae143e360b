#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"

// One bit per 16-byte granule of user pointers, so an allocator can tell exactly whether a
// pointer is one of its live blocks without touching the block. Each 4 GB region (the upper
// 32 bits of the address) gets a three-level table created on demand; the region list grows
// as needed. Tables come from the owner's system-heap layer. Not thread-safe: the owner locks.
class AddressBitmap
{
public:
    // Where the tables come from; the size arguments are for bookkeeping only.
    struct TableHeap
    {
        void* (*calloc)(size_t count, size_t size);
        void* (*realloc)(void* ptr, size_t size, size_t oldSize);
        void (*free)(void* ptr, size_t size);

        template<class LowLevel>
        static TableHeap Of()
        {
            return TableHeap{&LowLevel::Calloc, &LowLevel::Realloc, &LowLevel::Free};
        }
    };

    explicit AddressBitmap(TableHeap heap = TableHeap::Of<LowLevelAllocator>()) : m_Heap(heap) {}
    ~AddressBitmap();
    AddressBitmap(const AddressBitmap&) = delete;
    AddressBitmap& operator=(const AddressBitmap&) = delete;

    // False when a table could not be created and no spare was left (the bit is then not set).
    bool Set(const void* ptr);
    // Makes sure the next Set cannot fail: keeps one spare table of each level and room for
    // one more region. False when the system heap refuses. An owner that must record an
    // address it cannot give back (a block the system heap already moved) reserves first.
    bool Reserve();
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
    bool GrowRegions();
    Region* AddRegion(uint32_t upperWord);
    template<class T>
    T* CreateTable(T*& spare);
    template<class T>
    void FreeTable(T* table);

    TableHeap m_Heap;
    // Spares are not counted in the table bytes until they join the tree.
    TopLevel* m_SpareTop = nullptr;
    SecondLevel* m_SpareSecond = nullptr;
    ThirdLevel* m_SpareThird = nullptr;
    Leaf* m_SpareLeaf = nullptr;
    Region* m_Regions = nullptr;
    int32_t m_RegionCount = 0;
    int32_t m_RegionCapacity = 0;
    size_t m_TableBytes = 0;
};
