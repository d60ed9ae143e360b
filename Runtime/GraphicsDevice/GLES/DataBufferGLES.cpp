/*
 * Wraps a GL buffer object and recycles such objects through a manager, so that streaming data
 * does not create and delete GL buffers every frame. Acquire hands a buffer out of a pool or makes
 * a new one, the holder fills it by Upload, Map or CopyFrom, and Release gives it back. The
 * manager's frame counter is the shared clock: buffers stamp it when stored, updated or used, and
 * the manager compares the use stamp with it to decide when a buffer may be reused or deleted.
 * This depends on AdvanceFrame being called steadily and on MarkUsed being called for buffers the
 * GPU reads.
 */
#include "Runtime/GraphicsDevice/GLES/DataBufferGLES.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

// The table is indexed directly by the usage value, so it must keep kUsageCount entries in the
// same order as the pools. For example, usage 2 gives GL_STATIC_COPY and usage 4 gives
// GL_DYNAMIC_DRAW.
GLenum DataBufferGLES::GLUsageFor(int usage)
{
    static const GLenum kUsages[kUsageCount] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STATIC_COPY,
                                                GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STATIC_DRAW,
                                                GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
    // The range test has to come before the lookup, because the value is used as a raw array
    // index. An invalid usage still gives a working buffer, but Acquire and Release keep such a
    // buffer out of the pools.
    if (usage < 0 || usage >= kUsageCount)
    {
        ErrorStringMsg("ERROR: Invalid DataBufferGLES usage: %d", usage);
        return GL_DYNAMIC_DRAW;
    }
    return kUsages[usage];
}

// Makes no GL call. The size is only a promise until the first Allocate, so GetSize can report
// bytes that have no storage behind them yet.
DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, int size, int usage)
    : m_Manager(manager),
      m_Name(0),
      m_Size(size),
      m_Usage(usage),
      m_GLUsage(GLUsageFor(usage)),
      m_HasStorage(false),
      m_MappedReadOnly(false),
      m_StorageFrame(0),
      m_UpdateFrame(0),
      m_UseFrame(0)
{
}

DataBufferGLES::~DataBufferGLES()
{
    // A buffer that never got storage has no name to delete.
    if (IsValidNameGLES(m_Name))
    {
        // The manager is a function-local static, so this can run during process exit when no API
        // is active any more. The name is then simply dropped.
        if (ApiGLES* api = GetActiveApiGLES())
            api->DeleteBuffer(m_Name);
    }
}

// Keeps the GL name when there is one and only replaces the storage behind it, so the old contents
// are lost even if the size is unchanged. Needs an active ApiGLES.
void DataBufferGLES::Allocate(int size, const void* data)
{
    ApiGLES& api = *GetActiveApiGLES();
    if (IsValidNameGLES(m_Name))
        api.BufferData(m_Name, size, data, m_GLUsage);
    else
        m_Name = api.CreateBuffer(size, data, m_GLUsage);
    // The recorded size follows the request in both directions, so a later Release files the
    // buffer in its pool under the new size.
    m_Size = size;
    m_StorageFrame = m_Manager.GetFrame();
    m_HasStorage = true;
}

// Growing goes through Allocate and therefore discards the contents; a buffer that is already
// large enough keeps both its storage and its data.
void DataBufferGLES::EnsureSize(int size)
{
    if (!m_HasStorage || size > m_Size)
        Allocate(size, nullptr);
}

// Once storage exists the range is written in place and the buffer does not grow, so the caller
// must keep offset + size within GetSize. Null data writes nothing but still counts as an update.
void DataBufferGLES::Upload(int offset, int size, const void* data)
{
    if (!m_HasStorage)
    {
        // Data that covers the whole promised size can create the storage and fill it in one call.
        // With a promised size of 100, an upload of 100 bytes at 0 takes this path, while 40 bytes
        // at 0 first allocates all 100 and then writes the part.
        if (offset == 0 && size >= m_Size)
        {
            Allocate(size, data);
            MarkUpdated();
            return;
        }
        Allocate(m_Size, nullptr);
    }
    if (data != nullptr)
        GetActiveApiGLES()->BufferSubData(m_Name, offset, size, data);
    MarkUpdated();
}

// The caller must pair this with Unmap before GL uses the buffer again. The returned pointer
// refers to the byte at offset, not to the start of the buffer.
void* DataBufferGLES::Map(int offset, int size, GLbitfield access)
{
    if (!m_HasStorage)
        Allocate(m_Size, nullptr);
    // Remembered for Unmap, which receives no access flags and must not stamp an update after a
    // mapping that could only read.
    m_MappedReadOnly = (access & GL_MAP_READ_BIT) && !(access & GL_MAP_WRITE_BIT);
    return GetActiveApiGLES()->MapBufferRange(m_Name, offset, size, access);
}

// The offset counts from the start of the mapped range, as in glFlushMappedBufferRange, and not
// from the start of the buffer. Without map-range support this does nothing.
void DataBufferGLES::FlushMapped(int offset, int size)
{
    if (GetGraphicsCaps().gles.hasMapBufferRange)
        GetActiveApiGLES()->FlushMappedBufferRange(m_Name, offset, size);
}

void DataBufferGLES::Unmap()
{
    GetActiveApiGLES()->UnmapBuffer(m_Name);
    if (!m_MappedReadOnly)
        MarkUpdated();
}

// Gives the destination storage of its full promised size first, since GL can only copy into an
// existing range. The source is taken as it is, so it must already have storage that covers the
// range read.
void DataBufferGLES::CopyFrom(const DataBufferGLES& source, int sourceOffset, int destinationOffset, int size)
{
    if (!m_HasStorage)
        Allocate(m_Size, nullptr);
    GetActiveApiGLES()->CopyBufferSubData(source.m_Name, m_Name, sourceOffset, destinationOffset, size);
    MarkUpdated();
}

void DataBufferGLES::MarkUpdated()
{
    m_UpdateFrame = m_Manager.GetFrame();
}

void DataBufferGLES::MarkUsed()
{
    m_UseFrame = m_Manager.GetFrame();
}

bool DataBufferGLES::IsBusy() const
{
    // The unsigned difference stays right when the frame counter wraps. A buffer used in frame 10
    // is busy in frames 10 to 13 and free from frame 14.
    return m_Manager.GetFrame() - m_UseFrame < uint32_t(kBusyFrames);
}

BufferManagerGLES::~BufferManagerGLES()
{
    Clear();
}

// The caller owns the result until it passes it to Release. A recycled buffer keeps its old
// storage, contents and size, which may exceed the request; a new one reports exactly the
// requested size.
DataBufferGLES* BufferManagerGLES::Acquire(int size, int usage)
{
    if (usage >= 0 && usage < DataBufferGLES::kUsageCount)
    {
        std::multimap<int, DataBufferGLES*>& pool = m_Pools[usage];
        // Pools are sorted by size, so this finds the smallest buffer that fits. A request for
        // 1000 bytes accepts 1000 to 1999; if the best fit has 2000, every other candidate is at
        // least as large and a new buffer is made.
        auto it = pool.lower_bound(size);
        // A much larger buffer would waste memory on a small request.
        if (it != pool.end() && it->first < 2 * size)
        {
            DataBufferGLES* buffer = it->second;
            // Taking the entry out of the pool is what stops a second Acquire from handing out the
            // same buffer.
            pool.erase(it);
            return buffer;
        }
    }
    return ZOLVA_NEW(DataBufferGLES, kMemGfxDevice)(*this, size, usage);
}

bool BufferManagerGLES::IsOldEnough(const DataBufferGLES& buffer) const
{
    // The exact opposite of IsBusy: with kBusyFrames at 4, the difference must be more than 3, so
    // at least 4 frames have passed since the last use.
    return m_Frame - buffer.GetUseFrame() > uint32_t(DataBufferGLES::kBusyFrames - 1);
}

// The caller must drop its pointer, because the buffer may be handed out again or deleted from now
// on. Null is ignored.
void BufferManagerGLES::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    const int usage = buffer->GetUsage();
    // An idle buffer skips the pending list and can be acquired again in the same frame. One with
    // an invalid usage has no pool to enter, so it waits on the pending list until Clear.
    if (IsOldEnough(*buffer) && usage >= 0 && usage < DataBufferGLES::kUsageCount)
        m_Pools[usage].emplace(buffer->GetSize(), buffer);
    else
        m_Pending.push_back(buffer);
}

void BufferManagerGLES::AdvanceFrame()
{
    // The counter moves first, so pending buffers are judged by the new frame and one that has
    // just come of age is pooled now.
    ++m_Frame;
    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        const int usage = buffer->GetUsage();
        if (IsOldEnough(*buffer) && usage >= 0 && usage < DataBufferGLES::kUsageCount)
        {
            m_Pools[usage].emplace(buffer->GetSize(), buffer);
            // The last element fills the gap, which avoids shifting the rest. The index stays put
            // so that the moved buffer is examined too; the order of the list does not matter.
            m_Pending[i] = m_Pending.back();
            m_Pending.pop_back();
        }
        else
            ++i;
    }
    // Runs after the pending pass, so a buffer pooled in this frame is also considered. Deletion
    // can thus come up to nine frames after a buffer reaches its age limit.
    if (m_Frame % 10 == 0)
        Purge();
}

// Looks at pooled buffers only; those still pending or held by a caller are never deleted here.
void BufferManagerGLES::Purge()
{
    for (std::multimap<int, DataBufferGLES*>& pool : m_Pools)
    {
        for (auto it = pool.begin(); it != pool.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Large buffers go after 9 unused frames, tiny ones after about 59.
            const float age = float(m_Frame - buffer->GetUseFrame());
            // Size counts as extra age, about one frame per 6000 bytes and at most 50. A
            // 60000-byte buffer gets about 10 and goes after about 49 unused frames; from 300000
            // bytes on the cap holds the limit at 9.
            const float sizeWeight = std::min(float(buffer->GetSize()) * 0.00016666666f, 50.0f);
            if (age + sizeWeight >= 59.0f)
            {
                ZOLVA_DELETE(buffer, kMemGfxDevice);
                // Erasing returns the next entry, as the erased iterator can no longer be
                // advanced.
                it = pool.erase(it);
            }
            else
                ++it;
        }
    }
}

// Deletes without looking at the use frame, so pending buffers go even if they were used recently.
// Buffers that callers still hold are not on any list and are left alone.
void BufferManagerGLES::Clear()
{
    for (DataBufferGLES* buffer : m_Pending)
        ZOLVA_DELETE(buffer, kMemGfxDevice);
    // The list now holds dangling pointers and must be emptied, since the manager stays usable and
    // its destructor calls Clear again.
    m_Pending.clear();
    for (std::multimap<int, DataBufferGLES*>& pool : m_Pools)
    {
        for (auto& entry : pool)
            ZOLVA_DELETE(entry.second, kMemGfxDevice);
        pool.clear();
    }
}

size_t BufferManagerGLES::GetPooledCount() const
{
    size_t count = 0;
    for (const std::multimap<int, DataBufferGLES*>& pool : m_Pools)
        count += pool.size();
    return count;
}

BufferManagerGLES& GetBufferManagerGLES()
{
    // Created on the first call and destroyed at process exit, where its destructor deletes what
    // is still pending or pooled.
    static BufferManagerGLES s_Manager;
    return s_Manager;
}
