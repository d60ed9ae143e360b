#include "Runtime/Serialization/FileCacherRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
// What an empty block points at, so that callers never copy from null.
const uint8_t kNoBytes = 0;
}

FileCacherRead::FileCacherRead(const char* path, size_t blockSize)
    : m_BlockSize(blockSize),
      m_Path(IsFileSystemCreated() ? ToAbsoluteFilePath(path) : std::string(path))
{
    FileEntry entry(m_Path.c_str());
    if (!entry.IsDirectory())
        m_FileLength = entry.Size();
    for (Slot& slot : m_Slots)
    {
        slot.buffer = static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(kMemFile, blockSize, 16));
        slot.command.path = m_Path;
    }
    m_DirectCommand.path = m_Path;
}

FileCacherRead::~FileCacherRead()
{
    // The reader's thread may still be filling a slot's buffer.
    for (Slot& slot : m_Slots)
        AsyncReadWaitDone(slot.command);
    for (Slot& slot : m_Slots)
        ZOLVA_FREE(kMemFile, slot.buffer);
    AsyncReadCloseFile(m_Path.c_str());
}

void FileCacherRead::ReportFailedRead(uint64_t position, uint64_t size) const
{
    ErrorStringMsg("Could not read %llu bytes at position %llu of '%s'", (unsigned long long)size, (unsigned long long)position,
                   m_Path.c_str());
}

bool FileCacherRead::RequestBlock(int blockIndex, int slot)
{
    size_t start = size_t(blockIndex) * m_BlockSize;
    if (start >= m_FileLength)
        return false;
    Slot& target = m_Slots[slot];
    target.blockIndex = blockIndex;
    target.command.buffer = target.buffer;
    target.command.offset = start;
    target.command.size = std::min(m_BlockSize, m_FileLength - start);
    // Without a buffer (its allocation failure is already reported) the read fails unqueued.
    if (target.buffer == nullptr)
        target.command.status = AsyncReadCommand::kStatusFailed;
    else
        AsyncReadRequest(target.command);
    return true;
}

int FileCacherRead::FindOrRequestBlock(int blockIndex)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        Slot& held = m_Slots[slot];
        if (held.blockIndex != blockIndex)
            continue;
        // A failed read is tried again rather than remembered for the cacher's life.
        if (!held.locked && held.command.status == AsyncReadCommand::kStatusFailed)
            RequestBlock(blockIndex, slot);
        return slot;
    }
    // A slot still being read, or still locked, is never overwritten while a free one exists.
    int chosen = -1;
    for (int slot = kSlotCount - 1; slot >= 0 && chosen < 0; --slot)
    {
        if (!m_Slots[slot].locked && !IsPending(slot))
            chosen = slot;
    }
    if (chosen < 0)
    {
        chosen = m_Slots[0].locked ? 1 : 0;
        AsyncReadWaitDone(m_Slots[chosen].command);
    }
    RequestBlock(blockIndex, chosen);
    return chosen;
}

void FileCacherRead::LockCacheBlock(int blockIndex, const uint8_t** begin, const uint8_t** end)
{
    *begin = *end = &kNoBytes;
    // A block at or past the end holds no file bytes: nothing is read and nothing handed out.
    if (blockIndex < 0 || size_t(blockIndex) * m_BlockSize >= m_FileLength)
        return;
    int slot = FindOrRequestBlock(blockIndex);
    int other = 1 - slot;
    if (!m_Slots[other].locked && !IsPending(other) && m_Slots[other].blockIndex != blockIndex + 1)
        RequestBlock(blockIndex + 1, other);

    Slot& held = m_Slots[slot];
    AsyncReadWaitDone(held.command);
    held.locked = true;
    if (held.command.status != AsyncReadCommand::kStatusDone)
    {
        ReportFailedRead(held.command.offset, held.command.size);
        return;
    }
    *begin = held.buffer;
    *end = held.buffer + held.command.size;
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
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t available = position < m_FileLength ? m_FileLength - position : 0;
    if (available < size)
        LogMessage("m_FileSize - position < size", 0, "", __LINE__, kLogModeFatal, 0);
    // Only the part inside the file is read; the rest is never file data.
    size_t delivered = std::min(size, available);
    if (delivered > 0)
    {
        m_DirectCommand.buffer = out;
        m_DirectCommand.offset = position;
        m_DirectCommand.size = delivered;
        AsyncReadRequest(m_DirectCommand);
        AsyncReadWaitDone(m_DirectCommand);
        // A failed read does not say how far it got: none of it counts.
        if (m_DirectCommand.status != AsyncReadCommand::kStatusDone)
        {
            ReportFailedRead(position, delivered);
            delivered = 0;
        }
    }
    memset(out + delivered, 0, size - delivered);
    return delivered == size;
}
