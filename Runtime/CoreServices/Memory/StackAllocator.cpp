/*
 * Serves allocations by moving a top pointer through one block, with the headers in front of the
 * allocations forming a chain back to the oldest. Allocate pushes onto that chain and
 * ReleaseAllocation pops it, while requests that do not fit go to another allocator and are
 * tallied in the overflow counters. FrameMaintenance later turns the peak of that tally into a
 * larger block. The block may be replaced only while the chain is empty, because the headers and
 * the callers hold raw addresses into it.
 */
#include "Runtime/CoreServices/Memory/StackAllocator.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/LowLevelAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

StackAllocator::StackAllocator(size_t blockSize, const char* name, MemoryManager* manager)
    : BaseAllocator(name),
      m_BlockSize(blockSize),
      m_Manager(manager != nullptr ? manager : &GetMemoryManager())
{
    m_Block = static_cast<char*>(LowLevelAllocator::Malloc(blockSize));
    // With a size of zero no address tests as inside the block and every request overflows, so the
    // allocator still works without its block.
    if (m_Block == nullptr)
        m_BlockSize = 0;
    m_ReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block, m_BlockSize);
}

StackAllocator::Header* StackAllocator::GetHeader(const void* ptr)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - kHeaderSize);
}

size_t StackAllocator::GetSizeOf(const void* ptr)
{
    // The low bit is the freed mark, so the shift drops it: a word of 201 is a freed allocation of
    // 100 bytes.
    return GetHeader(ptr)->sizeWord >> 1;
}

BaseAllocator* StackAllocator::GetOverflowAllocator() const
{
    return m_Manager->GetAllocator(kMemTempJobAlloc);
}

char* StackAllocator::GetFreeStart() const
{
    return m_Top != nullptr ? m_Top + GetSizeOf(m_Top) : m_Block;
}

bool StackAllocator::IsInBlock(const void* ptr) const
{
    const char* bytes = static_cast<const char*>(ptr);
    return bytes >= m_Block && bytes < m_Block + m_BlockSize;
}

bool StackAllocator::IsInBlockOfOtherThread(const void* ptr) const
{
    MutexLock lock(m_BlockLock);
    return IsInBlock(ptr);
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    char* start = AlignPointer(GetFreeStart(), alignment);
    // The header sits directly below the returned pointer, so its space is rounded up to keep that
    // pointer aligned. At alignment 64 the space is 64 bytes and the header fills the last 16.
    size_t headerSpace = AlignSize(kHeaderSize, alignment);
    size_t need = AlignSize(size + headerSpace, alignment);
    // Aligning can carry the start past the block's end, so the offset is compared with the block
    // size before the subtraction, which would otherwise wrap.
    size_t offset = size_t(start - m_Block);
    // Sizes are stored shifted by one in 32 bits.
    if (size < 0x80000000u && offset < m_BlockSize && m_BlockSize - offset >= need)
    {
        char* ptr = start + headerSpace;
        Header* header = GetHeader(ptr);
        header->previousTop = m_Top;
        header->sizeWord = uint32_t(size << 1);
        m_Top = ptr;
        RegisterUsed(size, kHeaderSize, 0);
        return ptr;
    }

    BaseAllocator* overflow = GetOverflowAllocator();
    void* ptr = overflow->Allocate(size, NormalizeAlignment(alignment));
    if (ptr != nullptr)
    {
        // Counted by the size the overflow allocator reports, not the size requested, so that the
        // same query on freeing takes out what was added here.
        m_OverflowBytes += overflow->GetPtrSize(ptr);
        m_OverflowPeak = std::max(m_OverflowPeak, m_OverflowBytes);
    }
    return ptr;
}

void StackAllocator::ReleaseAllocation(char* ptr)
{
    UnregisterUsed(GetSizeOf(ptr), kHeaderSize, 0);
    if (ptr != m_Top)
    {
        // An allocation below the top can only be marked, since newer ones lie above it. With A, B
        // and C pushed in turn, freeing B marks it; freeing C then pops C and B together and
        // leaves A on top.
        GetHeader(ptr)->sizeWord |= 1;
        return;
    }
    m_Top = GetHeader(ptr)->previousTop;
    while (m_Top != nullptr && (GetHeader(m_Top)->sizeWord & 1) != 0)
        m_Top = GetHeader(m_Top)->previousTop;
}

bool StackAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (IsInBlock(ptr))
    {
        if (m_Top == nullptr)
            return false;
        ReleaseAllocation(static_cast<char*>(ptr));
        return true;
    }
    BaseAllocator* overflow = GetOverflowAllocator();
    if (!overflow->Contains(ptr))
        return false;
    // The size has to be read before the block is given back.
    m_OverflowBytes -= overflow->GetPtrSize(ptr);
    overflow->Deallocate(ptr);
    return true;
}

void* StackAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!IsInBlock(ptr))
    {
        BaseAllocator* overflow = GetOverflowAllocator();
        if (!overflow->Contains(ptr))
            return nullptr;
        size_t oldSize = overflow->GetPtrSize(ptr);
        void* result = overflow->Reallocate(ptr, size, NormalizeAlignment(alignment));
        if (result != nullptr)
        {
            m_OverflowBytes += ptrdiff_t(overflow->GetPtrSize(result)) - ptrdiff_t(oldSize);
            m_OverflowPeak = std::max(m_OverflowPeak, m_OverflowBytes);
        }
        return result;
    }
    if (m_Top == nullptr)
        return nullptr;

    char* bytes = static_cast<char*>(ptr);
    size_t oldSize = GetSizeOf(ptr);
    char* freeStart = AlignPointer(GetFreeStart(), alignment);
    size_t freeAfterTop = freeStart < m_Block + m_BlockSize ? size_t(m_Block + m_BlockSize - freeStart) : 0;
    bool aligned = (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0;
    // Only the top may grow in place; an allocation below it may only shrink, as its neighbour
    // follows directly. For a 100-byte top at offset 16 of a 1024-byte block, at alignment 16, the
    // free start rounds up to 128, leaving 896 bytes, so sizes up to 995 stay.
    if ((bytes == m_Top || size <= oldSize) && aligned && size < oldSize + freeAfterTop && size < 0x80000000u)
    {
        Header* header = GetHeader(ptr);
        header->sizeWord = uint32_t(size << 1) | (header->sizeWord & 1);
        m_UsedBytes = m_UsedBytes - oldSize + size;
        m_PeakUsedBytes = std::max(m_PeakUsedBytes, m_UsedBytes);
        return ptr;
    }
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, ptr, std::min(oldSize, size));
    // If the new copy lies in the block it is now the top, so the old one is only marked; if it
    // overflowed, the old one may itself be the top and is popped.
    ReleaseAllocation(bytes);
    return moved;
}

bool StackAllocator::Contains(const void* ptr) const
{
    if (ptr != nullptr && ptr == m_Top)
        return true;
    // While anything is allocated, every address in the block counts as contained, not just the
    // starts of live allocations.
    if (IsInBlock(ptr))
        return m_Top != nullptr;
    return GetOverflowAllocator()->Contains(ptr);
}

size_t StackAllocator::GetPtrSize(const void* ptr) const
{
    if (IsInBlock(ptr))
        return GetSizeOf(ptr);
    return GetOverflowAllocator()->GetPtrSize(ptr);
}

void StackAllocator::FrameMaintenance(bool)
{
    if (m_Top != nullptr || m_OverflowBytes != 0 || m_OverflowPeak == 0)
        return;
    const size_t kMegabyte = 1024 * 1024;
    size_t target = m_BlockSize + size_t(m_OverflowPeak);
    size_t size = 1;
    // Doubles up to 2 MB, then adds 1 MB at a time: a target of 2.5 MB gives 3 MB.
    while (size < target)
        size = size <= kMegabyte ? size * 2 : size + kMegabyte;
    // The old block stays when the system heap refuses a larger one.
    char* block = static_cast<char*>(LowLevelAllocator::Malloc(size));
    // The peak is kept on this path, so the next call with an empty stack tries again.
    if (block == nullptr)
        return;
    {
        // Nothing is copied, as the stack is empty. The lock keeps IsInBlockOfOtherThread from
        // seeing the new address with the old size.
        MutexLock lock(m_BlockLock);
        LowLevelAllocator::Free(m_Block, m_BlockSize);
        m_Block = block;
        m_BlockSize = size;
        m_ReservedBytes = size;
    }
    m_OverflowBytes = 0;
    m_OverflowPeak = 0;
}

bool StackAllocator::ResizeBlock(size_t blockSize)
{
    if (m_Top != nullptr)
    {
        ErrorStringMsg("Cannot resize the temporary allocator \"%s\" while it holds allocations.", m_Name);
        return false;
    }
    MutexLock lock(m_BlockLock);
    char* block = static_cast<char*>(LowLevelAllocator::Realloc(m_Block, blockSize, m_BlockSize));
    if (block == nullptr)
        return false;
    m_Block = block;
    m_BlockSize = blockSize;
    m_ReservedBytes = blockSize;
    return true;
}
