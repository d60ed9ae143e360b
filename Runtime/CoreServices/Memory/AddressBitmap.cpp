/*
 * Records 16-byte-aligned addresses as single bits in a sparse tree: a linear search finds the
 * region for the upper 32 address bits, then three table levels lead to a leaf of 512 bits. Set
 * builds whatever is absent along that path, while Clear and Test stop at the first null link and
 * answer false. New tables come zeroed from the heap, with a caller's spare as fallback. Clear
 * gives back only emptied leaves; the upper tables, regions and chunks stay until the destructor.
 */
#include "Runtime/CoreServices/Memory/AddressBitmap.h"

namespace
{
struct Path
{
    uint32_t top, second, third, word, bit;
};

// Splits the low 32 bits from the top as 7, 7, 5, 4 and 5 bits and drops the lowest 4, so a leaf
// covers 8 KB. For example, 0x02042210 gives 1 in all five fields. The masks keep each index
// within its table, so callers need no range check.
Path GetPath(const void* ptr)
{
    uint32_t low = uint32_t(reinterpret_cast<uintptr_t>(ptr));
    return Path{(low >> 25) & 127, (low >> 18) & 127, (low >> 13) & 31, (low >> 9) & 15, (low >> 4) & 31};
}

uint32_t GetUpperWord(const void* ptr)
{
    // Widening first keeps the shift by 32 defined where pointers have 32 bits; the result is then
    // 0.
    return uint32_t(uint64_t(reinterpret_cast<uintptr_t>(ptr)) >> 32);
}

template<class T>
bool FillSpare(T*& spare, const AddressBitmap::TableHeap& heap)
{
    if (spare == nullptr)
        spare = static_cast<T*>(heap.calloc(1, sizeof(T)));
    return spare != nullptr;
}

template<class T>
void ReleaseSpare(T*& spare, const AddressBitmap::TableHeap& heap)
{
    if (spare != nullptr)
        heap.free(spare, sizeof(T));
    spare = nullptr;
}
}

bool AddressBitmap::Fill(Reservation& spares, const TableHeap& heap)
{
    // Stops at the first refusal but keeps the spares already obtained, so a later call asks only
    // for those still absent.
    return FillSpare(spares.chunk, heap) && FillSpare(spares.top, heap) && FillSpare(spares.second, heap) &&
           FillSpare(spares.third, heap) && FillSpare(spares.leaf, heap);
}

void AddressBitmap::Release(Reservation& spares, const TableHeap& heap)
{
    ReleaseSpare(spares.chunk, heap);
    ReleaseSpare(spares.top, heap);
    ReleaseSpare(spares.second, heap);
    ReleaseSpare(spares.third, heap);
    ReleaseSpare(spares.leaf, heap);
}

template<class T>
T* AddressBitmap::CreateTable(T*& spare)
{
    // The heap is tried first, so a spare is used up only on refusal. Zeroed memory matters: null
    // entries and zero counts are what the walks take as empty.
    T* table = static_cast<T*>(m_Heap.calloc(1, sizeof(T)));
    if (table == nullptr)
    {
        table = spare;
        spare = nullptr;
    }
    if (table != nullptr)
        m_TableBytes += sizeof(T);
    return table;
}

template<class T>
void AddressBitmap::FreeTable(T* table)
{
    m_Heap.free(table, sizeof(T));
    m_TableBytes -= sizeof(T);
}

AddressBitmap::Leaf* AddressBitmap::CreateLeaf(Leaf*& spare)
{
    if (m_IdleLeaf == nullptr)
        return CreateTable(spare);
    Leaf* leaf = m_IdleLeaf;
    m_IdleLeaf = nullptr;
    // ReleaseLeaf took these bytes off when it parked the leaf, so they are added again here.
    m_TableBytes += sizeof(Leaf);
    return leaf;
}

void AddressBitmap::ReleaseLeaf(Leaf* leaf)
{
    // At most one leaf is parked; with the place taken, this one goes back to the heap and
    // FreeTable does the byte accounting.
    if (m_IdleLeaf != nullptr)
    {
        FreeTable(leaf);
        return;
    }
    m_IdleLeaf = leaf;
    m_TableBytes -= sizeof(Leaf);
}

AddressBitmap::~AddressBitmap()
{
    // Children are freed before the table that points to them, since each loop still reads its
    // parent's entries.
    for (RegionChunk* chunk = &m_FirstChunk; chunk != nullptr; chunk = chunk->next)
    {
        for (int32_t r = 0; r < chunk->count; ++r)
        {
            TopLevel* top = chunk->regions[r].table;
            if (top == nullptr)
                continue;
            for (SecondLevel* second : top->entries)
            {
                if (second == nullptr)
                    continue;
                for (ThirdLevel* third : second->entries)
                {
                    if (third == nullptr)
                        continue;
                    for (Leaf* leaf : third->entries)
                    {
                        if (leaf != nullptr)
                            FreeTable(leaf);
                    }
                    FreeTable(third);
                }
                FreeTable(second);
            }
            FreeTable(top);
        }
    }
    // Starts at the second chunk because the first is a member, not a heap block.
    RegionChunk* chunk = m_FirstChunk.next;
    while (chunk != nullptr)
    {
        RegionChunk* next = chunk->next;
        FreeTable(chunk);
        chunk = next;
    }
    Release(m_Spares, m_Heap);
    // Freed directly rather than through FreeTable, as its bytes have already left the total.
    if (m_IdleLeaf != nullptr)
        m_Heap.free(m_IdleLeaf, sizeof(Leaf));
}

AddressBitmap::Region* AddressBitmap::FindRegion(uint32_t upperWord) const
{
    for (const RegionChunk* chunk = &m_FirstChunk; chunk != nullptr; chunk = chunk->next)
    {
        for (int32_t r = 0; r < chunk->count; ++r)
        {
            if (chunk->regions[r].upperWord == upperWord)
                return const_cast<Region*>(&chunk->regions[r]);
        }
    }
    return nullptr;
}

AddressBitmap::Region* AddressBitmap::AddRegion(uint32_t upperWord, Reservation& spares)
{
    RegionChunk* last = &m_FirstChunk;
    while (last->next != nullptr)
        last = last->next;
    // Regions are never removed, so only the last chunk can have room. Chunks never move either,
    // which keeps Region pointers valid as the list grows.
    if (last->count == kRegionsPerChunk)
    {
        RegionChunk* chunk = CreateTable(spares.chunk);
        if (chunk == nullptr)
            return nullptr;
        last->next = chunk;
        last = chunk;
    }
    Region* region = &last->regions[last->count++];
    region->upperWord = upperWord;
    region->table = nullptr;
    return region;
}

bool AddressBitmap::Set(const void* ptr, Reservation& spares)
{
    uint32_t upperWord = GetUpperWord(ptr);
    Region* region = FindRegion(upperWord);
    if (region == nullptr)
        region = AddRegion(upperWord, spares);
    if (region == nullptr)
        return false;
    // A failure here or below leaves the tables made so far linked but empty, and a later Set
    // carries on from them. That is why a region may have a null table.
    if (region->table == nullptr && (region->table = CreateTable(spares.top)) == nullptr)
        return false;

    Path path = GetPath(ptr);
    TopLevel* top = region->table;
    // A reference to the slot, so that a table created on the next line is linked into its parent
    // by the same assignment.
    SecondLevel*& second = top->entries[path.top];
    if (second == nullptr && (second = CreateTable(spares.second)) == nullptr)
        return false;
    ThirdLevel*& third = second->entries[path.second];
    if (third == nullptr && (third = CreateTable(spares.third)) == nullptr)
        return false;
    Leaf*& leaf = third->entries[path.third];
    if (leaf == nullptr && (leaf = CreateLeaf(spares.leaf)) == nullptr)
        return false;

    // Bits and counters change only once the whole path exists, so a failed Set leaves them
    // untouched.
    leaf->bits[path.word] |= 1u << path.bit;
    leaf->count++;
    third->count++;
    second->count++;
    top->count++;
    m_Count++;
    return true;
}

bool AddressBitmap::Clear(const void* ptr)
{
    Region* region = FindRegion(GetUpperWord(ptr));
    if (region == nullptr || region->table == nullptr)
        return false;
    Path path = GetPath(ptr);
    TopLevel* top = region->table;
    SecondLevel* second = top->entries[path.top];
    if (second == nullptr)
        return false;
    ThirdLevel* third = second->entries[path.second];
    if (third == nullptr)
        return false;
    Leaf* leaf = third->entries[path.third];
    uint32_t mask = 1u << path.bit;
    if (leaf == nullptr || (leaf->bits[path.word] & mask) == 0)
        return false;

    leaf->bits[path.word] &= ~mask;
    top->count--;
    second->count--;
    third->count--;
    m_Count--;
    if (--leaf->count == 0)
    {
        ReleaseLeaf(leaf);
        // The slot must be emptied because the leaf is now freed or parked, and a parked leaf may
        // next serve a different address range.
        third->entries[path.third] = nullptr;
    }
    return true;
}

bool AddressBitmap::Test(const void* ptr) const
{
    // Blocks start on granules; an interior pointer is never one of them.
    if ((reinterpret_cast<uintptr_t>(ptr) & 15) != 0)
        return false;
    Region* region = FindRegion(GetUpperWord(ptr));
    if (region == nullptr || region->table == nullptr)
        return false;
    Path path = GetPath(ptr);
    SecondLevel* second = region->table->entries[path.top];
    if (second == nullptr)
        return false;
    ThirdLevel* third = second->entries[path.second];
    if (third == nullptr)
        return false;
    Leaf* leaf = third->entries[path.third];
    return leaf != nullptr && (leaf->bits[path.word] & (1u << path.bit)) != 0;
}
