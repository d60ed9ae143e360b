// Device-side dynamic batching: pieces of geometry appended on the CPU into one chunk of
// the dynamic vertex buffer and drawn with one call.
#include "Runtime/GraphicsDevice/DynamicBatching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/System/Ticks.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"

namespace
{
// 16-bit indices address at most this many vertices of one chunk.
const uint32_t kMaxChunkVertices = 65536;

// The batcher is not re-entrant: one batch is open at a time in the process.
struct DynamicBatchState
{
    ChannelAssigns channels;
    uint32_t channelMask = 0;
    uint32_t maxVertices = 0;
    uint32_t maxIndices = 0;
    GfxPrimitiveType primitiveType = kPrimitiveTriangles;
    uint32_t stride = 0;
    VertexDeclaration* vertexDeclaration = nullptr;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    uint32_t vertexCount = 0;  // of the open chunk
    uint32_t indexCount = 0;
    uint32_t meshCount = 0;
    uint64_t startTicks = 0;
    bool chunkOpen = false;
};

DynamicBatchState& BatchState()
{
    static DynamicBatchState s_State;
    return s_State;
}

// Indices one piece adds: quads become two triangles each, strips may need up to three joins.
uint32_t IndicesNeeded(GfxPrimitiveType type, uint32_t indexCount)
{
    if (type == kPrimitiveQuads)
        return indexCount / 4 * 6;
    if (type == kPrimitiveTriangleStrip)
        return indexCount + 3;
    return indexCount;
}

int BatchPrimitives(GfxPrimitiveType type, uint32_t indexCount)
{
    // Quads were turned into triangle lists while appending.
    if (type == kPrimitiveQuads)
        return int(indexCount / 3);
    return GetPrimitiveCount(int(indexCount), type);
}

Vector3f ReadVector3(const uint8_t* at)
{
    float v[3];
    memcpy(v, at, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}

void WriteVector3(uint8_t* at, const Vector3f& v)
{
    const float values[3] = {v.x, v.y, v.z};
    memcpy(at, values, sizeof(values));
}

Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : v;
}

// The source offset and size of the colour and texture-coordinate block of channelMask.
void ExtraBlock(const VertexChannelsLayout& layout, uint32_t channelMask, uint32_t& offset, uint32_t& bytes)
{
    offset = 0;
    bytes = 0;
    bool first = true;
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if (!(channelMask & (1u << channel)))
            continue;
        if (first)
            offset = layout.channels[channel].offset;
        first = false;
        bytes += GetChannelByteSize(layout.channels[channel]);
    }
}
}

uint32_t GetChannelByteSize(const ChannelInfo& channel)
{
    switch (channel.format)
    {
    case kChannelFormatFloat:
    case kChannelFormatUInt32: return 4u * channel.dimension;
    case kChannelFormatFloat16: return 2u * channel.dimension;
    case kChannelFormatColor: return 4u;
    default: return channel.dimension;
    }
}

VertexChannelsLayout BuildBatchChannelLayout(const VertexChannelsLayout& source, uint32_t channelMask)
{
    VertexChannelsLayout layout{};
    uint32_t offset = 0;
    auto place = [&](int channel, const ChannelInfo& info) {
        layout.channels[channel] = ChannelInfo{0, uint8_t(offset), info.format, info.dimension};
        offset += GetChannelByteSize(info);
    };
    place(kShaderChannelVertex, ChannelInfo{0, 0, kChannelFormatFloat, 3});
    if (channelMask & (1u << kShaderChannelNormal))
        place(kShaderChannelNormal, ChannelInfo{0, 0, kChannelFormatFloat, 3});
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if (channelMask & (1u << channel))
            place(channel, source.channels[channel]);
    }
    if (channelMask & (1u << kShaderChannelTangent))
        place(kShaderChannelTangent, ChannelInfo{0, 0, kChannelFormatFloat, 4});
    return layout;
}

uint32_t GetBatchStride(const VertexChannelsLayout& source, uint32_t channelMask)
{
    const VertexChannelsLayout layout = BuildBatchChannelLayout(source, channelMask);
    uint32_t stride = 0;
    for (const ChannelInfo& channel : layout.channels)
    {
        if (channel.IsValid())
            stride = std::max(stride, uint32_t(channel.offset) + GetChannelByteSize(channel));
    }
    return stride;
}

uint32_t CopyIndicesWithOffset(uint16_t* dst, const uint16_t* src, uint32_t count, uint32_t firstVertex,
                               uint32_t baseVertex, bool joinStrips)
{
    const int32_t delta = int32_t(baseVertex) - int32_t(firstVertex);
    uint16_t* out = dst;
    if (baseVertex != 0 && joinStrips && count != 0)
    {
        out[0] = dst[-1];
        out[1] = uint16_t(src[0] + delta);
        out += 2;
    }
    // Pairs of indices move as one 32-bit word each.
    uint32_t i = 0;
    for (; i + 1 < count; i += 2)
    {
        const uint32_t pair = uint32_t(uint16_t(src[i] + delta)) | uint32_t(uint16_t(src[i + 1] + delta)) << 16;
        memcpy(out + i, &pair, sizeof(pair));
    }
    if (i < count)
        out[i] = uint16_t(src[i] + delta);
    out += count;
    if ((count & 1) && joinStrips)
    {
        out[0] = out[-1];
        ++out;
    }
    return uint32_t(out - dst);
}

void TransformBatchVertices(uint8_t* dst, const Matrix4x4f& world, const BatchVertexSource& source,
                            uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask, uint32_t flags)
{
    const VertexChannelsLayout& layout = source.layout;
    const bool normals = (channelMask & (1u << kShaderChannelNormal)) != 0;
    const bool tangents = (channelMask & (1u << kShaderChannelTangent)) != 0;
    const bool normalize = (flags & kBatchTransformNormalize) != 0;
    uint32_t extraOffset = 0, extraBytes = 0;
    ExtraBlock(layout, channelMask, extraOffset, extraBytes);
    const uint8_t* src = source.data + size_t(firstVertex) * source.stride;
    for (uint32_t v = 0; v < vertexCount; ++v, src += source.stride)
    {
        WriteVector3(dst, world.MultiplyPoint3(ReadVector3(src + layout.channels[kShaderChannelVertex].offset)));
        dst += 12;
        if (normals)
        {
            const Vector3f normal = world.MultiplyVector3(ReadVector3(src + layout.channels[kShaderChannelNormal].offset));
            WriteVector3(dst, normalize ? Normalized(normal) : normal);
            dst += 12;
        }
        if (extraBytes != 0)
        {
            memcpy(dst, src + extraOffset, extraBytes);
            dst += extraBytes;
        }
        if (tangents)
        {
            const uint8_t* tangent = src + layout.channels[kShaderChannelTangent].offset;
            const Vector3f direction = world.MultiplyVector3(ReadVector3(tangent));
            WriteVector3(dst, normalize ? Normalized(direction) : direction);
            memcpy(dst + 12, tangent + 12, 4);
            dst += 16;
        }
    }
}

uint32_t GetSpriteBatchStride(bool withNormal, bool withTangent)
{
    if (!withNormal)
        return 24;
    return withTangent ? 52 : 36;
}

void TransformSpriteBatchVertices(uint8_t* dst, const Matrix4x4f& world, const BatchSpriteVertex* vertices,
                                  uint32_t vertexCount, ColorRGBA32 color, bool withNormal, bool withTangent)
{
    const Vector3f z = world.GetAxisZ();
    const Vector3f normal(-z.x, -z.y, -z.z);
    const Vector3f x = world.GetAxisX();
    const float tangent[4] = {x.x, x.y, x.z, -1.0f};
    const uint32_t packed = color.AsWord();
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const BatchSpriteVertex& vertex = vertices[v];
        WriteVector3(dst, world.MultiplyPoint3(Vector3f(vertex.position[0], vertex.position[1], vertex.position[2])));
        dst += 12;
        if (withNormal)
        {
            WriteVector3(dst, normal);
            dst += 12;
        }
        memcpy(dst, &packed, 4);
        memcpy(dst + 4, vertex.uv, 8);
        dst += 12;
        if (withNormal && withTangent)
        {
            memcpy(dst, tangent, sizeof(tangent));
            dst += 16;
        }
    }
}

uint32_t CopyBatchedMeshData(uint8_t* vertexDst, uint16_t* indexDst, uint32_t channelMask, const Matrix4x4f& world,
                             const BatchSpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                             uint32_t indexCount, ColorRGBA32 color, uint32_t baseVertex)
{
    const bool withNormal = (channelMask & (1u << kShaderChannelNormal)) != 0;
    const bool withTangent = (channelMask & (1u << kShaderChannelTangent)) != 0;
    TransformSpriteBatchVertices(vertexDst, world, vertices, vertexCount, color, withNormal, withTangent);
    if (baseVertex == 0)
    {
        memcpy(indexDst, indices, size_t(indexCount) * sizeof(uint16_t));
        return indexCount;
    }
    return CopyIndicesWithOffset(indexDst, indices, indexCount, 0, baseVertex, false);
}

DynamicVBO* GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    return m_DynamicVBO;
}

void GfxDevice::ReleaseDynamicVBO()
{
    if (m_DynamicVBO != nullptr)
        ZOLVA_DELETE(m_DynamicVBO, kMemGfxDevice);
    m_DynamicVBO = nullptr;
}

bool GfxDevice::OpenDynamicBatchChunk(uint32_t vertices, uint32_t indices)
{
    DynamicBatchState& state = BatchState();
    DynamicVBO* vbo = GetDynamicVBO();
    void* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    const GfxPrimitiveType chunkType = state.primitiveType == kPrimitiveQuads ? kPrimitiveTriangles : state.primitiveType;
    state.chunkOpen = vbo != nullptr && vbo->GetChunk(state.stride, vertices, indices, chunkType, &vertexWrite, &indexWrite);
    state.vertexWrite = static_cast<uint8_t*>(vertexWrite);
    state.indexWrite = indexWrite;
    state.maxVertices = vertices;
    state.maxIndices = indices;
    state.vertexCount = 0;
    state.indexCount = 0;
    return state.chunkOpen;
}

void GfxDevice::DrawDynamicBatchChunk(uint32_t transformType)
{
    DynamicBatchState& state = BatchState();
    if (!state.chunkOpen)
        return;
    DynamicVBO* vbo = GetDynamicVBO();
    vbo->ReleaseChunk(state.vertexCount, state.indexCount);
    state.chunkOpen = false;
    Matrix4x4f identity;
    identity.SetIdentity();
    SetWorldMatrixAndType(identity, transformType);
    vbo->DrawChunk(state.channels, state.vertexDeclaration);
    AddDynamicBatchStats(BatchPrimitives(state.primitiveType, state.indexCount), int(state.vertexCount),
                         int(state.meshCount));
    state.meshCount = 0;
}

void GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t stride,
                                     VertexDeclaration* declaration, int maxVertices, int maxIndices,
                                     GfxPrimitiveType topology)
{
    DynamicBatchState& state = BatchState();
    state.startTicks = GetTicks();
    state.channels = channels;
    state.channelMask = channelMask;
    state.stride = stride;
    state.vertexDeclaration = declaration;
    state.primitiveType = topology;
    state.meshCount = 0;
    const uint32_t indices = topology == kPrimitiveQuads ? uint32_t(maxIndices) / 4 * 6 : uint32_t(maxIndices);
    OpenDynamicBatchChunk(std::min(uint32_t(std::max(maxVertices, 0)), kMaxChunkVertices), indices);
}

// A piece too large for any chunk is refused before anything is drawn; a piece that does not
// fit the open chunk closes it and starts another, so the batch is split, never written past
// its chunk.
bool GfxDevice::MakeRoomInDynamicBatch(uint32_t vertexCount, uint32_t indexCount, const char* what)
{
    DynamicBatchState& state = BatchState();
    if (vertexCount > kMaxChunkVertices)
    {
        ErrorStringMsg("Dynamic batching: a %s of %u vertices cannot be batched", what, vertexCount);
        return false;
    }
    if (state.chunkOpen &&
        (state.vertexCount + vertexCount > state.maxVertices || state.indexCount + indexCount > state.maxIndices))
    {
        const uint32_t maxVertices = state.maxVertices;
        const uint32_t maxIndices = state.maxIndices;
        DrawDynamicBatchChunk(0);
        OpenDynamicBatchChunk(std::max(maxVertices, vertexCount), std::max(maxIndices, indexCount));
    }
    return state.chunkOpen;
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& world, const BatchVertexSource& source, uint32_t firstVertex,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                 uint32_t transformFlags)
{
    DynamicBatchState& state = BatchState();
    const uint32_t needed = IndicesNeeded(state.primitiveType, indexCount);
    if (!MakeRoomInDynamicBatch(vertexCount, needed, "mesh"))
        return;

    uint16_t* indexWrite = state.indexWrite + state.indexCount;
    const bool strips = state.primitiveType == kPrimitiveTriangleStrip;
    uint32_t written;
    if (state.primitiveType == kPrimitiveQuads)
    {
        written = 0;
        for (uint32_t quad = 0; quad + 4 <= indexCount; quad += 4)
        {
            const uint16_t* q = indices + quad;
            const uint16_t triangles[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            written += CopyIndicesWithOffset(indexWrite + written, triangles, 6, firstVertex, state.vertexCount, false);
        }
    }
    else
        written = CopyIndicesWithOffset(indexWrite, indices, indexCount, firstVertex, state.vertexCount, strips);

    TransformBatchVertices(state.vertexWrite + size_t(state.vertexCount) * state.stride, world, source, firstVertex,
                           vertexCount, state.channelMask, transformFlags);
    state.vertexCount += vertexCount;
    state.indexCount += written;
    ++state.meshCount;
}

void GfxDevice::DynamicBatchSprite(const Matrix4x4f& world, const BatchSpriteVertex* vertices, uint32_t vertexCount,
                                   const uint16_t* indices, uint32_t indexCount, ColorRGBA32 color)
{
    DynamicBatchState& state = BatchState();
    const bool withNormal = (state.channelMask & (1u << kShaderChannelNormal)) != 0;
    const bool withTangent = (state.channelMask & (1u << kShaderChannelTangent)) != 0;
    // Sprite vertices have one fixed layout; a batch opened for another would be written past
    // its vertices.
    if (state.stride != GetSpriteBatchStride(withNormal, withTangent))
    {
        ErrorStringMsg("Dynamic batching: a sprite cannot join a batch of %u-byte vertices", state.stride);
        return;
    }
    if (!MakeRoomInDynamicBatch(vertexCount, indexCount, "sprite"))
        return;
    state.indexCount += CopyBatchedMeshData(state.vertexWrite + size_t(state.vertexCount) * state.stride,
                                            state.indexWrite + state.indexCount, state.channelMask, world, vertices,
                                            vertexCount, indices, indexCount, color, state.vertexCount);
    state.vertexCount += vertexCount;
    ++state.meshCount;
}

namespace
{
BillboardBatchFillFunction s_BillboardBatchFill = nullptr;
}

void SetBillboardBatchFillFunction(BillboardBatchFillFunction function)
{
    s_BillboardBatchFill = function;
}

BillboardBatchFillFunction GetBillboardBatchFillFunction()
{
    return s_BillboardBatchFill;
}

void GfxDevice::DynamicBatchBillboards(const BillboardInstanceList* const* lists, int listCount, int instanceCount,
                                       int flags)
{
    DynamicBatchState& state = BatchState();
    if (s_BillboardBatchFill == nullptr)
    {
        ErrorString("Dynamic batching: billboards cannot be batched without the billboard module");
        return;
    }
    if (!state.chunkOpen)
        return;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    const uint32_t instances =
        s_BillboardBatchFill(state.vertexWrite + size_t(state.vertexCount) * state.stride,
                             state.indexWrite + state.indexCount, state.vertexCount, lists, listCount, instanceCount,
                             flags, &vertices, &indices);
    state.vertexCount += vertices;
    state.indexCount += indices;
    state.meshCount += instances;
}

void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    DynamicBatchState& state = BatchState();
    DrawDynamicBatchChunk(transformType);
    m_Stats.dynamicBatchingTime += GetTicks() - state.startTicks;
}
