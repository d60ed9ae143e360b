#include "Runtime/CoreServices/Memory/AddressBitmap.h"

namespace
{
struct Path
{
    uint32_t top, second, third, word, bit;
};

Path GetPath(const void* ptr)
{
    uint32_t low = uint32_t(reinterpret_cast<uintptr_t>(ptr));
    return Path{(low >> 25) & 127, (low >> 18) & 127, (low >> 13) & 31, (low >> 9) & 15, (low >> 4) & 31};
}

uint32_t GetUpperWord(const void* ptr)
{
    return uint32_t(uint64_t(reinterpret_cast<uintptr_t>(ptr)) >> 32);
}

template<class T>
bool FillSpare(T*& spare, const AddressBitmap::TableHeap& heap)
{
    if (spare == nullptr)
        spare = static_cast<T*>(heap.calloc(1, sizeof(T)));
    return spare != nullptr;
}
}

template<class T>
T* AddressBitmap::CreateTable(T*& spare)
{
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

AddressBitmap::~AddressBitmap()
{
    for (int32_t r = 0; r < m_RegionCount; ++r)
    {
        TopLevel* top = m_Regions[r].table;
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
    m_Heap.free(m_SpareTop, sizeof(TopLevel));
    m_Heap.free(m_SpareSecond, sizeof(SecondLevel));
    m_Heap.free(m_SpareThird, sizeof(ThirdLevel));
    m_Heap.free(m_SpareLeaf, sizeof(Leaf));
    m_Heap.free(m_Regions, m_RegionCapacity * sizeof(Region));
}

AddressBitmap::Region* AddressBitmap::FindRegion(uint32_t upperWord) const
{
    for (int32_t r = 0; r < m_RegionCount; ++r)
    {
        if (m_Regions[r].upperWord == upperWord)
            return &m_Regions[r];
    }
    return nullptr;
}

bool AddressBitmap::GrowRegions()
{
    int32_t capacity = m_RegionCapacity == 0 ? 8 : m_RegionCapacity * 2;
    void* regions = m_Heap.realloc(m_Regions, capacity * sizeof(Region), m_RegionCapacity * sizeof(Region));
    if (regions == nullptr)
        return false;
    m_TableBytes += (capacity - m_RegionCapacity) * sizeof(Region);
    m_Regions = static_cast<Region*>(regions);
    m_RegionCapacity = capacity;
    return true;
}

AddressBitmap::Region* AddressBitmap::AddRegion(uint32_t upperWord)
{
    if (m_RegionCount == m_RegionCapacity && !GrowRegions())
        return nullptr;
    Region* region = &m_Regions[m_RegionCount++];
    region->upperWord = upperWord;
    region->table = nullptr;
    return region;
}

bool AddressBitmap::Reserve()
{
    if (m_RegionCount == m_RegionCapacity && !GrowRegions())
        return false;
    return FillSpare(m_SpareTop, m_Heap) && FillSpare(m_SpareSecond, m_Heap) && FillSpare(m_SpareThird, m_Heap) &&
           FillSpare(m_SpareLeaf, m_Heap);
}

bool AddressBitmap::Set(const void* ptr)
{
    uint32_t upperWord = GetUpperWord(ptr);
    Region* region = FindRegion(upperWord);
    if (region == nullptr)
        region = AddRegion(upperWord);
    if (region == nullptr)
        return false;
    if (region->table == nullptr && (region->table = CreateTable(m_SpareTop)) == nullptr)
        return false;

    Path path = GetPath(ptr);
    TopLevel* top = region->table;
    SecondLevel*& second = top->entries[path.top];
    if (second == nullptr && (second = CreateTable(m_SpareSecond)) == nullptr)
        return false;
    ThirdLevel*& third = second->entries[path.second];
    if (third == nullptr && (third = CreateTable(m_SpareThird)) == nullptr)
        return false;
    Leaf*& leaf = third->entries[path.third];
    if (leaf == nullptr && (leaf = CreateTable(m_SpareLeaf)) == nullptr)
        return false;

    leaf->bits[path.word] |= 1u << path.bit;
    leaf->count++;
    third->count++;
    second->count++;
    top->count++;
    return true;
}

void AddressBitmap::Clear(const void* ptr)
{
    Region* region = FindRegion(GetUpperWord(ptr));
    if (region == nullptr || region->table == nullptr)
        return;
    Path path = GetPath(ptr);
    TopLevel* top = region->table;
    SecondLevel* second = top->entries[path.top];
    if (second == nullptr)
        return;
    ThirdLevel* third = second->entries[path.second];
    if (third == nullptr)
        return;
    Leaf* leaf = third->entries[path.third];
    uint32_t mask = 1u << path.bit;
    if (leaf == nullptr || (leaf->bits[path.word] & mask) == 0)
        return;

    leaf->bits[path.word] &= ~mask;
    top->count--;
    second->count--;
    third->count--;
    if (--leaf->count == 0)
    {
        FreeTable(leaf);
        third->entries[path.third] = nullptr;
    }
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
