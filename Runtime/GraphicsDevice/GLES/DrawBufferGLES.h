#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GraphicsDevice/GLES/DataBufferGLES.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"

// Engine usage -> pool usage of the data buffer behind a device buffer.
struct IndexBufferUsageMapperGLES
{
    static int PoolUsage(int usage) { return usage == 0 ? 3 : 4; }
    enum
    {
        kInitialPoolUsage = 3
    };
};
struct VertexBufferUsageMapperGLES
{
    static int PoolUsage(int usage)
    {
        switch (usage)
        {
            case 0:
                return 0;
            case 3:
                return 2;
            default:
                return 1;
        }
    }
    enum
    {
        kInitialPoolUsage = 0
    };
};

// A device vertex or index buffer: a pooled data buffer plus, for buffers written from
// the CPU in pieces, a staging copy. Owned by the GLES device that created it.
template<class Base, class UsageMapper>
class DrawBufferGLES : public Base
{
public:
    DrawBufferGLES() = default;
    ~DrawBufferGLES() override;

    // Replaces the contents with `size` bytes of data.
    void Update(int usage, int flags, int size, const void* data);
    // size 0 means the size of the last update. Returns where to write `size` bytes.
    void* BeginWrite(int offset, int size);
    void EndWrite(int bytesWritten);
    // Makes sure a data buffer of at least `size` bytes, not in use by the GPU, is held.
    void EnsureStorage(int size);

    DataBufferGLES* GetDataBuffer() const { return m_DataBuffer; }
    int GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    int GetPoolUsage() const { return m_PoolUsage; }
    size_t GetStagingSize() const { return m_Staging.size(); }

private:
    void ReleaseDataBuffer();

    int m_Usage = -1;
    int m_Flags = 0;
    int m_Size = 0;
    DataBufferGLES* m_DataBuffer = nullptr;
    int m_PoolUsage = UsageMapper::kInitialPoolUsage;
    std::vector<uint8_t> m_Staging;
    bool m_Mapped = false;
    int m_WriteOffset = 0;
};

using VertexBufferGLES = DrawBufferGLES<VertexBuffer, VertexBufferUsageMapperGLES>;
using IndexBufferGLES = DrawBufferGLES<IndexBuffer, IndexBufferUsageMapperGLES>;

// A declaration only remembers its channel layout; attributes are set per draw.
class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsLayout& layout) : m_Layout(layout) {}
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }

private:
    VertexChannelsLayout m_Layout;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }

protected:
    VertexDeclaration* CreateDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyDeclaration(VertexDeclaration* declaration) override;
};

// Binds the streams' buffers to the attribute locations of the program's inputs
// (channel assignment) and disables every other location but 0. A stream index equal to
// streamCount is the device's default stream, which this device does not provide.
void SetupVertexAttributesGLES(ApiGLES& api, const ChannelAssigns& channels, const VertexChannelsLayout& layout,
                               const VertexStreamSource* streams, int streamCount);
