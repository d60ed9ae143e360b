#include "Runtime/CoreServices/Memory/AddressBitmap.h"

#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"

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
T* CreateTable(size_t& tableBytes)
{
    T* table = static_cast<T*>(LowLevelAllocator::Calloc(1, sizeof(T)));
    if (table != nullptr)
        tableBytes += sizeof(T);
    return table;
}

template<class T>
void FreeTable(T* table, size_t& tableBytes)
{
    LowLevelAllocator::Free(table, sizeof(T));
    tableBytes -= sizeof(T);
}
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
                        FreeTable(leaf, m_TableBytes);
                }
                FreeTable(third, m_TableBytes);
            }
            FreeTable(second, m_TableBytes);
        }
        FreeTable(top, m_TableBytes);
    }
    LowLevelAllocator::Free(m_Regions, 0);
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

AddressBitmap::Region* AddressBitmap::AddRegion(uint32_t upperWord)
{
    if (m_RegionCount == m_RegionCapacity)
    {
        int32_t capacity = m_RegionCapacity == 0 ? 8 : m_RegionCapacity * 2;
        void* regions = LowLevelAllocator::Realloc(m_Regions, capacity * sizeof(Region), m_RegionCapacity * sizeof(Region));
        if (regions == nullptr)
            return nullptr;
        m_TableBytes += (capacity - m_RegionCapacity) * sizeof(Region);
        m_Regions = static_cast<Region*>(regions);
        m_RegionCapacity = capacity;
    }
    Region* region = &m_Regions[m_RegionCount++];
    region->upperWord = upperWord;
    region->table = nullptr;
    return region;
}

bool AddressBitmap::Set(const void* ptr)
{
    uint32_t upperWord = GetUpperWord(ptr);
    Region* region = FindRegion(upperWord);
    if (region == nullptr)
        region = AddRegion(upperWord);
    if (region == nullptr)
        return false;
    if (region->table == nullptr && (region->table = CreateTable<TopLevel>(m_TableBytes)) == nullptr)
        return false;

    Path path = GetPath(ptr);
    TopLevel* top = region->table;
    SecondLevel*& second = top->entries[path.top];
    if (second == nullptr && (second = CreateTable<SecondLevel>(m_TableBytes)) == nullptr)
        return false;
    ThirdLevel*& third = second->entries[path.second];
    if (third == nullptr && (third = CreateTable<ThirdLevel>(m_TableBytes)) == nullptr)
        return false;
    Leaf*& leaf = third->entries[path.third];
    if (leaf == nullptr && (leaf = CreateTable<Leaf>(m_TableBytes)) == nullptr)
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
        FreeTable(leaf, m_TableBytes);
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
