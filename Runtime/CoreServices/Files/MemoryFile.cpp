/*
 * Stores file contents in memory, either as a table of fixed-size blocks or as one contiguous
 * buffer, and gives each open file a cursor over them. MemoryFile checks the open mode, passes the
 * transfer to its MemoryFileData and then moves its own position by the count that came back. The
 * contents carry their own mutex and are shared by reference count, so several MemoryFile objects
 * can work on the same bytes while each keeps a separate position. A LockData call keeps that
 * mutex held until the matching UnlockData, which must follow even when the data pointer is null.
 */
#include "Runtime/CoreServices/Files/MemoryFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize)
    : MemoryFileData(label),
      m_BlockSize(blockSize)
{
    // With 4096-byte blocks, 64 slots describe 256 KiB of contents before the table itself has to
    // be reallocated.
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
    {
        if (block != nullptr)
            ZOLVA_FREE(GetMemoryLabel(), block);
    }
}

// Copies block by block and stops at m_Size, so a read at or past the end gives 0. With 4096-byte
// blocks, 200 bytes at position 4000 come as 96 bytes from block 0 and 104 from block 1.
uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    MutexLock lock(m_Lock);
    if (position >= m_Size)
        return 0;
    uint64_t count = std::min(size, m_Size - position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < count)
    {
        uint64_t at = position + done;
        uint64_t index = at / m_BlockSize;
        uint64_t offset = at % m_BlockSize;
        uint64_t piece = std::min(count - done, m_BlockSize - offset);
        // A null slot is a range that was never written; it is answered with zeros and stays
        // unallocated.
        uint8_t* block = index < m_Blocks.size() ? m_Blocks[index] : nullptr;
        if (block != nullptr)
            memcpy(out + done, block + offset, piece);
        else
            memset(out + done, 0, piece);
        done += piece;
    }
    return count;
}

// Returns the bytes stored, which may be fewer than size when a block cannot be allocated.
// Starting past the current end is allowed: the skipped range stays as null slots or zeroed bytes
// and reads as zeros.
uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    MutexLock lock(m_Lock);
    uint64_t end;
    if (size == 0 || __builtin_add_overflow(position, size, &end))
        return 0;
    // A write ending exactly on a block boundary gets one spare slot: end 4096 gives 2 slots,
    // while SetSize(4096) needs 1.
    uint64_t slots = end / m_BlockSize + 1;
    if (slots > m_Blocks.size())
    {
        // A table too large for memory (the manager reports it) refuses the write.
        try
        {
            // Doubling keeps a file that grows by small appends from copying the table for each
            // new block; needing slot 65 raises a capacity of 64 to 128.
            if (slots > m_Blocks.capacity())
                m_Blocks.reserve(std::max<uint64_t>(slots, m_Blocks.capacity() * 2));
            m_Blocks.resize(slots, nullptr);
        }
        catch (const std::bad_alloc&)
        {
            return 0;
        }
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t at = position + done;
        uint64_t index = at / m_BlockSize;
        uint64_t offset = at % m_BlockSize;
        uint64_t piece = std::min(size - done, m_BlockSize - offset);
        // This is a reference into the table, so the allocation below is recorded in the slot
        // itself.
        uint8_t*& block = m_Blocks[index];
        if (block == nullptr)
        {
            block = static_cast<uint8_t*>(ZOLVA_MALLOC(GetMemoryLabel(), m_BlockSize));
            if (block == nullptr)
                break;
            // The write may cover only part of the block, and the rest must read as zeros.
            memset(block, 0, m_BlockSize);
        }
        memcpy(block + offset, in + done, piece);
        done += piece;
    }
    // Counts only what was copied, so a write cut short by a failed allocation does not claim the
    // missing bytes.
    m_Size = std::max(m_Size, position + done);
    return done;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    MutexLock lock(m_Lock);
    // Rounds up without adding to size first, which could overflow: 5000 bytes in 4096-byte blocks
    // need 1 + 1 = 2 blocks.
    uint64_t needed = size / m_BlockSize + (size % m_BlockSize != 0 ? 1 : 0);
    if (m_Blocks.size() < needed)
    {
        // A length whose block table does not fit in memory (reported by the manager) is refused.
        try
        {
            m_Blocks.resize(needed, nullptr);
        }
        catch (const std::bad_alloc&)
        {
            return;
        }
    }
    while (m_Blocks.size() > needed)
    {
        if (m_Blocks.back() != nullptr)
            ZOLVA_FREE(GetMemoryLabel(), m_Blocks.back());
        m_Blocks.pop_back();
    }
    // Bytes past the new end of a kept block must read as zeros if the file grows again.
    if (size < m_Size && needed > 0 && size % m_BlockSize != 0 && m_Blocks[needed - 1] != nullptr)
        memset(m_Blocks[needed - 1] + size % m_BlockSize, 0, m_BlockSize - size % m_BlockSize);
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    MutexLock lock(m_Lock);
    return m_Size;
}

// Counts table slots, including null ones, so it can exceed the number of allocated blocks.
uint64_t MultiBlocksMemoryFileData::GetBlockCount()
{
    MutexLock lock(m_Lock);
    return m_Blocks.size();
}

// Contents that fit in one block are handed out directly, so changes through the pointer reach the
// file. Larger contents are joined into a temporary copy, and changes to that copy are lost at
// UnlockData.
bool MultiBlocksMemoryFileData::LockData(void** data)
{
    m_Lock.Lock();
    if (m_Size == 0)
    {
        *data = nullptr;
        return true;
    }
    if (m_Size <= m_BlockSize)
    {
        if (m_Blocks[0] == nullptr)
        {
            m_Blocks[0] = static_cast<uint8_t*>(ZOLVA_MALLOC(GetMemoryLabel(), m_BlockSize));
            memset(m_Blocks[0], 0, m_BlockSize);
        }
        *data = m_Blocks[0];
        return true;
    }
    void* copy = ZOLVA_MALLOC(GetMemoryLabel(), m_Size);
    // Read takes m_Lock again on this thread, so the mutex has to allow nested locking.
    Read(0, m_Size, copy);
    *data = copy;
    return true;
}

void MultiBlocksMemoryFileData::UnlockData(void* data)
{
    // Any pointer other than block 0 is the joined copy and is freed here. The test must come
    // before the unlock, while the table cannot change.
    if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0]))
        ZOLVA_FREE(GetMemoryLabel(), data);
    m_Lock.Unlock();
}

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t size, bool adopt)
    : MemoryFileData(label)
{
    if (bytes != nullptr && size != 0)
    {
        m_Bytes = static_cast<uint8_t*>(bytes);
        m_Length = size;
        m_Capacity = size;
        m_Borrowed = !adopt;
    }
    else if (size != 0)
    {
        Reserve(size);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (!m_Borrowed && m_Bytes != nullptr)
        ZOLVA_FREE(GetMemoryLabel(), m_Bytes);
}

// Callers hold m_Lock, except the constructor, and must not call this for borrowed memory, which
// may not be reallocated. On failure the old buffer and capacity stay in use.
bool SingleBlockMemoryFileData::Reserve(uint64_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    void* grown = ZOLVA_REALLOC(GetMemoryLabel(), m_Bytes, capacity);
    if (grown == nullptr)
        return false;
    m_Bytes = static_cast<uint8_t*>(grown);
    m_Capacity = capacity;
    return true;
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    MutexLock lock(m_Lock);
    if (position >= m_Length)
        return 0;
    uint64_t count = std::min(size, m_Length - position);
    memcpy(destination, m_Bytes + position, count);
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    MutexLock lock(m_Lock);
    if (m_Borrowed)
    {
        if (position >= m_Capacity)
            return 0;
        // Cutting size here keeps end within m_Capacity, so borrowed memory never reaches Reserve
        // below.
        size = std::min(size, m_Capacity - position);
    }
    uint64_t end;
    if (size == 0 || __builtin_add_overflow(position, size, &end))
        return 0;
    // Grows to double the capacity or to end, whichever is larger: from 100, a write ending at 130
    // reserves 200 and one ending at 500 reserves 500.
    if (end > m_Capacity && !Reserve(std::max(m_Capacity * 2, end)))
        return 0;
    // SetSize shrinks by lowering m_Length alone, so the gap may hold old bytes and must be
    // cleared.
    if (position > m_Length)
        memset(m_Bytes + m_Length, 0, position - m_Length);
    memcpy(m_Bytes + position, source, size);
    m_Length = std::max(m_Length, end);
    return size;
}

void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    MutexLock lock(m_Lock);
    if (m_Borrowed)
        size = std::min(size, m_Capacity);
    else if (!Reserve(size))
        return;
    if (size > m_Length)
        memset(m_Bytes + m_Length, 0, size - m_Length);
    m_Length = size;
}

uint64_t SingleBlockMemoryFileData::GetSize()
{
    MutexLock lock(m_Lock);
    return m_Length;
}

uint64_t SingleBlockMemoryFileData::GetCapacity()
{
    MutexLock lock(m_Lock);
    return m_Capacity;
}

// The pointer holds only until owned storage grows, since Reserve may move the buffer.
const void* SingleBlockMemoryFileData::GetBytes()
{
    MutexLock lock(m_Lock);
    return m_Bytes;
}

bool SingleBlockMemoryFileData::LockData(void** data)
{
    m_Lock.Lock();
    *data = m_Length != 0 ? m_Bytes : nullptr;
    return true;
}

void SingleBlockMemoryFileData::UnlockData(void*)
{
    m_Lock.Unlock();
}

MemoryFile::MemoryFile(MemoryFileData* data, int mode, MemLabelId label)
    : m_Data(data),
      m_Mode(mode),
      m_Label(label)
{
    if (m_Data != nullptr)
        m_Data->Retain();
    else
        m_Data = ZOLVA_NEW(MultiBlocksMemoryFileData, label)(label, 4096);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

// Moves the cursor as well, so a following Read continues after these bytes. Reading at the end
// succeeds with a count of 0.
bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    if (m_Data == nullptr || (m_Mode != kFilePermissionRead && m_Mode != kFilePermissionReadWrite))
        return false;
    uint64_t read = m_Data->Read(position, size, buffer);
    m_Position = position + read;
    if (count != nullptr)
        *count = read;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* count)
{
    return ReadAt(m_Position, size, buffer, count);
}

// Append mode gets no special treatment here: the bytes go to the given position. A short write
// still returns true, so count tells how much was stored.
bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* buffer, uint64_t* count)
{
    if (m_Data == nullptr || m_Mode == kFilePermissionRead)
        return false;
    uint64_t written = m_Data->Write(position, size, buffer);
    m_Position = position + written;
    if (count != nullptr)
        *count = written;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* buffer, uint64_t* count)
{
    return WriteAt(m_Position, size, buffer, count);
}

// From the end of a 100-byte file, offset 10 gives position 90. The target may equal the size, as
// appending needs, but not pass it.
bool MemoryFile::Seek(uint64_t offset, int origin)
{
    if (m_Data == nullptr)
        return false;
    uint64_t size = m_Data->GetSize();
    uint64_t target;
    if (origin == kFileSeekEnd)
    {
        if (offset > size)
            return false;
        target = size - offset;
    }
    else if (origin == kFileSeekCurrent)
        target = m_Position + offset;
    else
        target = offset;
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

// The cursor stays where it was, even if the file now ends before it.
bool MemoryFile::SetLength(uint64_t size)
{
    if (m_Data == nullptr || m_Mode == kFilePermissionRead)
        return false;
    m_Data->SetSize(size);
    return true;
}

uint64_t MemoryFile::Size() const
{
    return m_Data != nullptr ? m_Data->GetSize() : 0;
}
