#include "Runtime/CoreServices/Memory/ThreadsafeLinearAllocator.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int32_t blockSize, int32_t maxBlocks, const char* name, MemoryManager* manager)
    : BaseAllocator(name),
      m_BlockSize(blockSize),
      m_MaxBlocks(maxBlocks),
      m_Manager(manager != nullptr ? manager : &GetMemoryManager())
{
    m_Blocks = static_cast<Block*>(LowLevelAllocator::Calloc(size_t(maxBlocks), sizeof(Block)));
    if (m_Blocks == nullptr)
    {
        m_MaxBlocks = 0;
        return;
    }
    for (int32_t i = 0; i < maxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}, {0}};
    MutexLock lock(m_Mutex);
    ChooseBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    MutexLock lock(m_Mutex);
    for (int32_t i = 0; i < m_BlockCount.load(); ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory, size_t(m_BlockSize));
    LowLevelAllocator::Free(m_Blocks, 0);
}

ThreadsafeLinearAllocator::Header* ThreadsafeLinearAllocator::GetHeader(const void* ptr)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - sizeof(Header));
}

// Under the mutex: the first idle block other than the current one is reset and made current;
// else a new block while fewer than the maximum exist.
bool ThreadsafeLinearAllocator::ChooseBlock()
{
    int32_t current = m_CurrentBlock.load();
    int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
    {
        if (i != current && m_Blocks[i].liveAllocations.load() == 0)
        {
            m_Blocks[i].usedBytes.store(0);
            m_CurrentBlock.store(i);
            return true;
        }
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(LowLevelAllocator::Malloc(size_t(m_BlockSize)));
    if (memory == nullptr)
        return false;
    m_Blocks[count].memory = memory;
    m_Blocks[count].usedBytes.store(0);
    m_Blocks[count].liveAllocations.store(0);
    m_BlockCount.store(count + 1);
    m_CurrentBlock.store(count);
    return true;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    alignment = NormalizeAlignment(alignment);
    size_t needed;
    if (__builtin_add_overflow(size, alignment + 15, &needed) || alignment + 15 < alignment)
        return nullptr;
    char* raw = nullptr;
    int32_t blockIndex = -1;
    while (needed < size_t(m_BlockSize))
    {
        int32_t b = m_CurrentBlock.load();
        if (b < 0)
            break;
        Block& block = m_Blocks[b];
        block.liveAllocations.fetch_add(1);
        // A block that stopped being current may be reset at any time once idle; only space
        // taken while it is still current (and now counted live) is safe.
        if (m_CurrentBlock.load() != b)
        {
            block.liveAllocations.fetch_sub(1);
            continue;
        }
        int32_t used = block.usedBytes.fetch_add(int32_t(needed)) + int32_t(needed);
        if (used <= m_BlockSize)
        {
            raw = block.memory + used - needed;
            blockIndex = b;
            break;
        }
        block.liveAllocations.fetch_sub(1);
        MutexLock lock(m_Mutex);
        if (m_CurrentBlock.load() == b && !ChooseBlock())
        {
            int32_t expected = b;
            m_CurrentBlock.compare_exchange_strong(expected, -1);
        }
    }

    uint32_t overflow = 0;
    if (raw == nullptr)
    {
        raw = static_cast<char*>(m_Manager->Allocate(needed, 16, kMemTempOverflow, kAllocateOptionNone, "", __LINE__));
        if (raw == nullptr)
            return nullptr;
        overflow = 1;
        blockIndex = 0;
    }

    char* ptr = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(raw + alignment + 15) & ~(uintptr_t(alignment) - 1));
    Header* header = GetHeader(ptr);
    header->size = size;
    header->info = (uint32_t(ptr - raw) << 9) | (uint32_t(blockIndex) << 1) | overflow;
    header->magic = kMagic;
    if (overflow != 0)
    {
        MutexLock lock(m_Mutex);
        // An overflow block this allocator cannot claim later would be leaked on free: refuse it.
        if (!m_OverflowBlocks.Set(ptr))
        {
            m_Manager->Deallocate(raw, kMemTempOverflow);
            return nullptr;
        }
        m_OverflowAllocations.fetch_add(1);
    }
    return ptr;
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    Header* header = GetHeader(ptr);
    if (header->magic != kMagic)
    {
        ErrorStringMsg("%s: freeing %p, which is not a live allocation of this allocator.", m_Name, ptr);
        return;
    }
    header->magic = kFreedMagic;
    if ((header->info & 1) != 0)
    {
        {
            MutexLock lock(m_Mutex);
            m_OverflowBlocks.Clear(ptr);
        }
        m_Manager->Deallocate(static_cast<char*>(ptr) - (header->info >> 9), kMemTempOverflow);
        m_OverflowAllocations.fetch_sub(1);
        return;
    }
    int32_t b = int32_t((header->info >> 1) & 0xFF);
    if (m_Blocks[b].liveAllocations.fetch_sub(1) - 1 == 0 && m_CurrentBlock.load() < 0)
    {
        MutexLock lock(m_Mutex);
        if (m_CurrentBlock.load() < 0 && m_Blocks[b].liveAllocations.load() == 0)
        {
            m_Blocks[b].usedBytes.store(0);
            m_CurrentBlock.store(b);
        }
    }
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    alignment = NormalizeAlignment(alignment);
    size_t oldSize = size_t(GetHeader(ptr)->size);
    if (oldSize >= size && (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0)
        return ptr;
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, ptr, std::min(oldSize, size));
    Deallocate(ptr);
    return moved;
}

int32_t ThreadsafeLinearAllocator::FindBlock(const void* ptr) const
{
    const char* bytes = static_cast<const char*>(ptr);
    int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
    {
        if (bytes >= m_Blocks[i].memory && bytes < m_Blocks[i].memory + m_BlockSize)
            return i;
    }
    return -1;
}

bool ThreadsafeLinearAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    if (FindBlock(ptr) >= 0)
        return true;
    if (m_OverflowAllocations.load() == 0)
        return false;
    MutexLock lock(m_Mutex);
    return m_OverflowBlocks.Test(ptr);
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr) const
{
    return size_t(GetHeader(ptr)->size);
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
    {
        if (m_Blocks[i].liveAllocations.load() > 0)
            total += size_t(std::min(m_Blocks[i].usedBytes.load(), m_BlockSize));
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return size_t(m_BlockCount.load()) * size_t(m_BlockSize);
}
