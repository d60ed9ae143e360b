#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/DynamicBatching.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"

class GfxDevice;

// The draw-time buffers of a mesh for a set of channels.
struct MeshBuffers
{
    IndexBuffer* indexBuffer = nullptr; // null when the mesh has nothing to draw
    int streamCount = 0;
    VertexStreamSource streams[4];
    VertexDeclaration* declaration = nullptr;
};

// What batched drawing reads of a mesh. The mesh subsystem, which lies above the device,
// implements it; the device layer only calls it.
class IBatchMesh
{
public:
    virtual ~IBatchMesh() = default;

    virtual int GetSubMeshCount() const = 0;
    // The sub-mesh as stored: topology, first index byte, index count, first vertex, vertex count.
    virtual DrawBuffersRange GetSubMesh(int subMesh) const = 0;
    // The range to draw: quads come back as triangle lists, and with tessellation active
    // triangle strips do too.
    virtual DrawBuffersRange GetSubMeshDrawRange(int subMesh, bool tessellationActive) const = 0;
    // The sub-mesh's 16-bit indices (addressing the whole mesh's vertices).
    virtual const uint16_t* GetSubMeshIndexData(int subMesh) const = 0;
    // False when the buffers cannot be had for channelMask; `additionalStreams` may be null.
    virtual bool GetVertexBufferData(MeshBuffers& buffers, uint32_t channelMask, IBatchMesh* additionalStreams) = 0;
    // Bit c for every channel c the mesh has.
    virtual uint32_t GetAvailableChannels() const = 0;
    // The CPU copy of the vertices; false when the mesh keeps none.
    virtual bool GetVertexStreamInfo(BatchVertexSource& source) const = 0;
};

// What a renderer contributes to a batch: its mesh, the static batch it belongs to (0 none) with
// its first sub-mesh there, and a mesh of extra vertex streams (or null).
struct RendererMeshInfo
{
    IBatchMesh* mesh = nullptr;
    uint32_t staticBatchID = 0;
    int subMeshOffset = 0;
    IBatchMesh* additionalStreams = nullptr;
};

class IBatchRenderer
{
public:
    virtual ~IBatchRenderer() = default;
    // False when the renderer has no mesh.
    virtual bool GetRendererMeshInfo(RendererMeshInfo& info) const = 0;
};

enum BatchTransformBits : uint32_t
{
    kBatchTransformScaled = 1u << 1,
    kBatchTransformNoDynamicBatching = 1u << 2
};

// One renderer of a batch, as the render loop prepares it.
struct BatchInstance
{
    Matrix4x4f world;
    IBatchRenderer* renderer;
    int32_t subMeshIndex;
    uint32_t transformType; // BatchTransformBits
};

struct MeshBatch
{
    const BatchInstance* instances;
    uint32_t instanceCount;
    uint32_t allowDynamicBatching;
};

enum
{
    kMaxStaticBatchIndices = 49152,
    kMaxDynamicBatchSubMeshVertices = 300,
    kMaxDynamicBatchChannelVertices = 900,
    kMaxDynamicBatchFirstIndices = 31999,
    kMaxDynamicBatchVertices = 65536,
    kMaxDynamicBatchIndices = 32000
};

// Draws every instance of the batch with the current pass, in order, with as few draw calls as
// it can: runs of one static batch as one multi-range draw, runs of small meshes as one dynamic
// batch, everything else one by one.
void RenderMeshBatch(GfxDevice& device, const MeshBatch& batch, const ChannelAssigns& channels);
// One draw of several sub-mesh ranges of a static-batch mesh.
void DrawStaticBatch(GfxDevice& device, IBatchMesh& mesh, const MeshBuffers& buffers, const BatchInstance* instances,
                     int count, const ChannelAssigns& channels);
bool CanDynamicBatch(const IBatchMesh& mesh, uint32_t channelMask, int vertexCount);
// The index limited to the last sub-mesh (0 for a mesh without sub-meshes).
int ClampSubMeshIndex(const IBatchMesh& mesh, int index);
