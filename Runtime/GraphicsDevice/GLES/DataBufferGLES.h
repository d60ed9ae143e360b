#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GraphicsDevice/GLES/IncludesGLES.h"

class ApiGLES;
class BufferManagerGLES;

// One GL buffer object of the GLES device (vertex, index, uniform or compute data).
// Storage is created lazily by the first upload and re-specified when it must grow.
// Usage 0-8 picks the GL usage hint; the device chooses it per kind of buffer.
class DataBufferGLES
{
public:
    enum
    {
        kUsageCount = 9
    };
    // A buffer is busy (the GPU may still read it) for this many frames after its last use.
    enum
    {
        kBusyFrames = 4
    };

    DataBufferGLES(BufferManagerGLES& manager, int size, int usage);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    // (Re)specifies the storage with `size` bytes of data (may be null).
    void Allocate(int size, const void* data);
    // Allocates without data when there is no storage yet or it is smaller than size.
    void EnsureSize(int size);
    void Upload(int offset, int size, const void* data);
    void* Map(int offset, int size, GLbitfield access);
    void FlushMapped(int offset, int size);
    void Unmap();
    void CopyFrom(const DataBufferGLES& source, int sourceOffset, int destinationOffset, int size);
    void MarkUpdated();
    // Stamps the current frame as the last GPU use.
    void MarkUsed();
    bool IsBusy() const;

    GLuint GetName() const { return m_Name; }
    int GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    GLenum GetGLUsage() const { return m_GLUsage; }
    bool HasStorage() const { return m_HasStorage; }
    uint32_t GetUseFrame() const { return m_UseFrame; }
    uint32_t GetUpdateFrame() const { return m_UpdateFrame; }
    uint32_t GetStorageFrame() const { return m_StorageFrame; }

    // The GL usage of a usage value; an invalid value is logged and taken as dynamic.
    static GLenum GLUsageFor(int usage);

private:
    BufferManagerGLES& m_Manager;
    GLuint m_Name;
    int m_Size;
    int m_Usage;
    GLenum m_GLUsage;
    bool m_HasStorage;
    bool m_MappedReadOnly;
    uint32_t m_StorageFrame;
    uint32_t m_UpdateFrame;
    uint32_t m_UseFrame;
};

// Recycles data buffers: a buffer given back while the GPU may still read it waits on a
// pending list, then enters a free pool per usage from which requests of a similar size
// are served; pooled buffers left unused are deleted after a time that shrinks with size.
// One per process; used on the thread that owns the GL context, without a lock.
class BufferManagerGLES
{
public:
    BufferManagerGLES() = default;
    ~BufferManagerGLES();
    BufferManagerGLES(const BufferManagerGLES&) = delete;
    BufferManagerGLES& operator=(const BufferManagerGLES&) = delete;

    // A pooled buffer of at least `size` and below twice `size`, else a new one without storage.
    DataBufferGLES* Acquire(int size, int usage);
    // Takes ownership back.
    void Release(DataBufferGLES* buffer);
    // Once per frame: ages pending buffers into the pools; every tenth frame purges.
    void AdvanceFrame();
    // Deletes every pending and pooled buffer (their GL names with them).
    void Clear();

    uint32_t GetFrame() const { return m_Frame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetPooledCount() const;

private:
    void Purge();
    bool IsOldEnough(const DataBufferGLES& buffer) const;

    uint32_t m_Frame = 0;
    std::vector<DataBufferGLES*> m_Pending;
    std::multimap<int, DataBufferGLES*> m_Pools[DataBufferGLES::kUsageCount];
};

BufferManagerGLES& GetBufferManagerGLES();
