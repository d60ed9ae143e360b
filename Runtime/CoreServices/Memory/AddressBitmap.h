#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"

// One bit per 16-byte granule of user pointers, so an allocator can tell exactly whether a
// pointer is one of its live blocks without touching the block. Each 4 GB region (the upper
// 32 bits of the address) gets a three-level table created on demand; the region list grows
// in chunks as needed. Tables come from the owner's system-heap layer. Not thread-safe: the
// owner locks.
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

    enum
    {
        kLeafWords = 16,
        kThirdLevelEntries = 32,
        kSecondLevelEntries = 128,
        kTopLevelEntries = 128,
        kRegionsPerChunk = 4
    };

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
    struct Region
    {
        uint32_t upperWord;
        TopLevel* table;
    };
    struct RegionChunk
    {
        RegionChunk* next;
        int32_t count;
        Region regions[kRegionsPerChunk];
    };

    // One spare table of each kind: with it, one Set cannot fail. Spares are not counted in
    // the table bytes until they join the tree.
    struct Reservation
    {
        RegionChunk* chunk = nullptr;
        TopLevel* top = nullptr;
        SecondLevel* second = nullptr;
        ThirdLevel* third = nullptr;
        Leaf* leaf = nullptr;
    };

    explicit AddressBitmap(TableHeap heap = TableHeap::Of<LowLevelAllocator>()) : m_Heap(heap) {}
    ~AddressBitmap();
    AddressBitmap(const AddressBitmap&) = delete;
    AddressBitmap& operator=(const AddressBitmap&) = delete;

    // False when a table could not be created and no spare was left (the bit is then not set).
    bool Set(const void* ptr) { return Set(ptr, m_Spares); }
    // Takes missing tables from `spares` when the heap refuses them.
    bool Set(const void* ptr, Reservation& spares);
    // Makes sure the next Set cannot fail by keeping one spare of each kind. False when the
    // system heap refuses. An owner that must record an address it cannot give back (a block
    // the system heap already moved) reserves first.
    bool Reserve() { return Fill(m_Spares, m_Heap); }
    // Answers whether the bit was set.
    bool Clear(const void* ptr);
    bool Test(const void* ptr) const;

    // Bytes held by the tables and the region chunks.
    size_t GetTableBytes() const { return m_TableBytes; }
    // Addresses recorded.
    size_t GetCount() const { return m_Count; }

    // Fills the missing spares of a reservation held outside any bitmap, and gives back what
    // is left of one; the heap must be the one of the bitmaps it is used with.
    static bool Fill(Reservation& spares, const TableHeap& heap);
    static void Release(Reservation& spares, const TableHeap& heap);

private:
    Region* FindRegion(uint32_t upperWord) const;
    Region* AddRegion(uint32_t upperWord, Reservation& spares);
    template<class T>
    T* CreateTable(T*& spare);
    template<class T>
    void FreeTable(T* table);
    Leaf* CreateLeaf(Leaf*& spare);
    void ReleaseLeaf(Leaf* leaf);

    TableHeap m_Heap;
    Reservation m_Spares;
    // The last released leaf, kept for the next one needed: blocks of one stretch of the heap come
    // and go together, and a released leaf is already clear. Not counted in the table bytes.
    Leaf* m_IdleLeaf = nullptr;
    // The first chunk lives here, so most bitmaps take no heap memory for their region list.
    RegionChunk m_FirstChunk{};
    size_t m_TableBytes = 0;
    size_t m_Count = 0;
};
