#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/ComputeTypes.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/RenderSurface.h"
#include "Runtime/GraphicsDevice/TextureCombiners.h"

// What the threaded client hands its callers at once while the real object is made later on the
// render thread: proxies and client records that the worker completes. Each holds the real object
// once the create command has run; later commands naming the proxy are translated by the worker.
// The real fields are written and read on the render thread only while the client is threaded
// (unthreaded, the client fills them itself on the calling thread); everything else on the main
// thread. Proxies are allocated with label GfxThread and freed by the delete command's worker
// side, so a proxy stays valid until every earlier command naming it has run.

// A vertex or index buffer proxy.
template<class Buffer>
class ThreadedBufferProxy : public Buffer
{
public:
    Buffer* realBuffer = nullptr;
    // Render thread: the size of the real buffer's last update, against which writes are checked.
    uint32_t realSize = 0;

    // Main thread: the last update's usage, flags and size, and the write being staged.
    int32_t usage = 0;
    int32_t flags = 0;
    uint32_t size = 0;
    uint8_t* writeBlock = nullptr;
    uint32_t writeOffset = 0;
    uint32_t writeSize = 0;
};

class ThreadedVertexBuffer : public ThreadedBufferProxy<VertexBuffer>
{
};

class ThreadedIndexBuffer : public ThreadedBufferProxy<IndexBuffer>
{
};

// The proxy behind a buffer the client handed out.
inline ThreadedVertexBuffer* AsProxy(VertexBuffer* buffer)
{
    return static_cast<ThreadedVertexBuffer*>(buffer);
}

inline ThreadedIndexBuffer* AsProxy(IndexBuffer* buffer)
{
    return static_cast<ThreadedIndexBuffer*>(buffer);
}

class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return boneCount; }

    // Main thread: the bone count of the last update.
    int32_t boneCount = 0;
    // Null until created; stays null when the real device has no GPU skinning.
    GPUSkinPoseBuffer* realBuffer = nullptr;
};

class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    VertexDeclaration* realDeclaration = nullptr;
    // Main thread: the request for the real declaration has been written (or made).
    bool requested = false;
};

// The client's declarations: one proxy per channel layout, in the base's map. Destroying a proxy
// leaves the real declaration to the real device's own cache.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyDeclaration(VertexDeclaration* declaration) override;
};

// Client state records: the descriptor, then the real state at the next 8-byte boundary. The
// record is the handle callers pass back to the set slots.
struct ClientBlendState : DeviceBlendState
{
    const DeviceBlendState* realState = nullptr;
};
struct ClientDepthState : DeviceDepthState
{
    const DeviceDepthState* realState = nullptr;
};
struct ClientStencilState : DeviceStencilState
{
    const DeviceStencilState* realState = nullptr;
};
struct ClientRasterState : DeviceRasterState
{
    const DeviceRasterState* realState = nullptr;
};
static_assert(offsetof(ClientBlendState, realState) == 16 && offsetof(ClientDepthState, realState) == 8 &&
              offsetof(ClientStencilState, realState) == 16 && offsetof(ClientRasterState, realState) == 16);

// Descriptor to record, keyed by the descriptor's raw bytes: equal states must be built equal to
// the byte (these descriptors have no padding; their reserved bytes are zero-initialised). Owns
// its records for the life of the client.
template<class Descriptor, class Record>
class ClientStateMap
{
public:
    ClientStateMap() = default;
    ClientStateMap(const ClientStateMap&) = delete;
    ClientStateMap& operator=(const ClientStateMap&) = delete;
    ~ClientStateMap()
    {
        for (auto& entry : m_Records)
            ZOLVA_DELETE(entry.second, kMemGfxThread);
    }

    // The record of the descriptor; created tells whether it was made now.
    Record* Insert(const Descriptor& descriptor, bool& created)
    {
        auto found = m_Records.find(descriptor);
        created = found == m_Records.end();
        if (!created)
            return found->second;
        Record* record = ZOLVA_NEW(Record, kMemGfxThread)();
        record->sourceState = descriptor;
        m_Records.emplace(descriptor, record);
        return record;
    }
    size_t Size() const { return m_Records.size(); }

private:
    struct ByteLess
    {
        bool operator()(const Descriptor& a, const Descriptor& b) const
        {
            return memcmp(&a, &b, sizeof(Descriptor)) < 0;
        }
    };
    std::map<Descriptor, Record*, ByteLess> m_Records;
};

// The client's render surface: the surface record callers read and pass back, with the real
// device's surface (null until created; null in a back-buffer record stands for the real back
// buffer). Plain allocator; freed by the destroy command.
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* realSurface = nullptr;
    int32_t dimension = kTexDim2D;
    int32_t depthFormat = 0;
    // Main thread, while frame statistics run: 0 nothing, 1 cleared, 2 drawn into, 3 unbound after
    // being cleared or drawn into.
    int32_t usage = 0;
    // The record stands for a surface the shell made on the real device (realSurface), which
    // neither the client nor the worker destroys.
    bool foreign = false;
};

// Label GfxThread. The stage copy is owned by the record.
class ClientTextureCombiners : public TextureCombiners
{
public:
    ~ClientTextureCombiners() override;

    TextureCombiners* realCombiners = nullptr;
    TextureStageDescription* stages = nullptr;
    int32_t stageCount = 0;
};

class ClientComputeProgram : public ComputeProgram
{
public:
    ComputeProgram* realProgram = nullptr;
};

class ClientComputeConstantBuffer : public ComputeConstantBuffer
{
public:
    ComputeConstantBuffer* realBuffer = nullptr;
    int32_t size = 0;
};
