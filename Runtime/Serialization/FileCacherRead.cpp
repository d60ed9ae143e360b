#include "Runtime/Serialization/FileCacherRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

FileCacherRead::FileCacherRead(const char* path, size_t blockSize)
    : m_BlockSize(blockSize), m_Path(path), m_File(path)
{
    m_FileLength = m_File.GetLength();
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(kMemFile, blockSize, 16));
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
        ZOLVA_FREE(kMemFile, slot.buffer);
}

bool FileCacherRead::RequestBlock(int blockIndex, int slot)
{
    size_t start = size_t(blockIndex) * m_BlockSize;
    if (start >= m_FileLength)
        return false;
    Slot& target = m_Slots[slot];
    size_t size = std::min(m_BlockSize, m_FileLength - start);
    target.blockIndex = blockIndex;
    // A failed or short read hands out only what arrived, never the slot's earlier block.
    target.delivered = target.buffer ? m_File.Read(target.buffer, start, size) : 0;
    return true;
}

int FileCacherRead::FindOrRequestBlock(int blockIndex)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (m_Slots[slot].blockIndex == blockIndex)
            return slot;
    }
    int chosen = !m_Slots[1].locked ? 1 : 0;
    RequestBlock(blockIndex, chosen);
    return chosen;
}

void FileCacherRead::LockCacheBlock(int blockIndex, const uint8_t** begin, const uint8_t** end)
{
    // A block at or past the end holds no file bytes: nothing is read and nothing handed out.
    if (blockIndex < 0 || size_t(blockIndex) * m_BlockSize >= m_FileLength)
    {
        static const uint8_t kNoBytes = 0;
        *begin = *end = &kNoBytes;
        return;
    }
    int slot = FindOrRequestBlock(blockIndex);
    Slot& other = m_Slots[1 - slot];
    if (!other.locked && other.blockIndex != blockIndex + 1)
        RequestBlock(blockIndex + 1, 1 - slot);
    m_Slots[slot].locked = true;
    *begin = m_Slots[slot].buffer;
    *end = m_Slots[slot].buffer + m_Slots[slot].delivered;
}

void FileCacherRead::UnlockCacheBlock(int blockIndex)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.blockIndex == blockIndex && slot.locked)
            slot.locked = false;
    }
}

bool FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    size_t available = position < m_FileLength ? m_FileLength - position : 0;
    if (available < size)
        LogMessage("m_FileSize - position < size", 0, "", __LINE__, kLogModeFatal, 0);
    size_t delivered = m_File.Read(destination, position, std::min(size, available));
    if (delivered < size)
        memset(static_cast<uint8_t*>(destination) + delivered, 0, size - delivered);
    return delivered == size;
}
