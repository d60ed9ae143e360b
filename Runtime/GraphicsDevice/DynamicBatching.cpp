// Device-side dynamic batching: pieces of geometry appended on the CPU into one chunk of
// the dynamic vertex buffer and drawn with one call.
#include "Runtime/GraphicsDevice/DynamicBatching.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"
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
    // The channels, mask, stride, declaration and topology are set once by BeginDynamicBatching.
    // The limits, write pointers and vertex and index counts belong to a chunk and are replaced
    // whenever one is opened.
    ChannelAssigns channels;
    uint32_t channelMask = 0;
    uint32_t maxVertices = 0;
    uint32_t maxIndices = 0;
    GfxPrimitiveType primitiveType = kPrimitiveTriangles;
    uint32_t stride = 0;
    VertexDeclaration* vertexDeclaration = nullptr;
    // Both write pointers stay at the start of the chunk; each append finds its place by adding
    // the current counts.
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    uint32_t vertexCount = 0; // of the open chunk
    uint32_t indexCount = 0;
    // Counts the pieces added since the last draw, for the statistics.
    uint32_t meshCount = 0;
    uint64_t startTicks = 0;
    // Set only between a successful open and the draw that closes the chunk. The write pointers
    // may be used only while it is set.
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
    // The three extra indices are two that join the piece to the previous one and one that pads an
    // odd count. This is an upper bound used to reserve room; the count really written may be
    // smaller.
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
    // Copying through memcpy allows any alignment of the vertex data.
    float v[3];
    memcpy(v, at, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}

uint8_t* WriteVector3(uint8_t* at, const Vector3f& v)
{
    const float values[3] = {v.x, v.y, v.z};
    memcpy(at, values, sizeof(values));
    return at + sizeof(values);
}

// The matrix that carries normals: the upper 3x3, or its inverse transpose under a non-uniform
// scale, as a 4x4 with the same arithmetic as the kernels' direction transform.
Matrix4x4f NormalMatrix(const Matrix4x4f& matrix, uint32_t flags)
{
    if (!(flags & kBatchTransformNonUniformScale))
        return matrix;
    // The inverse transpose keeps normals perpendicular to the surface. With x scaled by 2, the
    // surface direction (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1, 0) becomes (0.5, 1,
    // 0), whose dot product is still 0; the plain matrix would give (2, 1, 0) and a dot product of
    // 3.
    Matrix3x3f upper(matrix);
    upper.InvertTranspose();
    Matrix4x4f normal;
    normal.SetIdentity();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            normal.m_Data[row + 4 * column] = upper.Get(row, column);
    return normal;
}

// Decides whether a specialised kernel can do the work. A kernel steps both source pointers by one
// stride and has no variant with a tangent but no normal, so other layouts take the portable path,
// as does any transform flag, because normals then need their own matrix.
bool CanUseTransformKernel(int normalOffset, int tangentOffset, uint32_t sourceStride, const uint8_t* copySource,
                           uint32_t copyStride, uint32_t copyByteCount, uint32_t flags)
{
    // The kernels read the normal from the 12 bytes after the position and copy whole words.
    return copyByteCount <= 23 && copyByteCount % 4 == 0 && (copySource == nullptr || copyStride == sourceStride) &&
           flags == 0 && (tangentOffset < 0 || normalOffset >= 0) && (normalOffset < 0 || normalOffset == 12);
}

// The source offset and size of the colour and texture-coordinate block of channelMask.
void ExtraBlock(const VertexChannelsLayout& layout, uint32_t channelMask, uint32_t& offset, uint32_t& bytes)
{
    // The block is later copied in one piece per vertex, so the selected channels must lie next to
    // each other in channel order. A colour at offset 24 with 4 bytes followed by two floats at 28
    // gives offset 24 and 12 bytes.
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
        case kChannelFormatUInt32:
            return 4u * channel.dimension;
        case kChannelFormatFloat16:
            return 2u * channel.dimension;
        case kChannelFormatColor:
            // A colour takes four bytes whatever its dimension says.
            return 4u;
        default:
            // The remaining formats take one byte per component.
            return channel.dimension;
    }
}

VertexChannelsLayout BuildBatchChannelLayout(const VertexChannelsLayout& source, uint32_t channelMask)
{
    VertexChannelsLayout layout{};
    uint32_t offset = 0;
    // Places channels one after another without gaps, in the order in which the transform
    // functions write them. That order is position, normal, colour, texture coordinates, tangent,
    // so the tangent comes last. Changing it here means changing the writers too.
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
    // The offset is signed because a piece can start later in its source than in the chunk. With
    // firstVertex 100 and baseVertex 40 it is -60, and source index 105 becomes 45.
    const int32_t delta = int32_t(baseVertex) - int32_t(firstVertex);
    uint16_t* out = dst;
    if (baseVertex != 0 && joinStrips && count != 0)
    {
        // Repeating the previous piece's last index and this piece's first one makes triangles of
        // no area that link the two strips. This reads the index just before dst, so a joined
        // piece must follow another one in the same chunk.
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
        // Padding to an even count makes the next strip start at an even position, which keeps its
        // winding. Two strips of 0, 1, 2 with three vertices each become 0, 1, 2, 2 and then 2, 3,
        // 3, 4, 5, 5.
        out[0] = out[-1];
        ++out;
    }
    return uint32_t(out - dst);
}

void TransformBatchVertices(uint8_t* dst, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source,
                            int normalOffset, int tangentOffset, uint32_t sourceStride, const uint8_t* copySource,
                            uint32_t copyStride, uint32_t copyByteCount, uint32_t flags)
{
    if (vertexCount == 0)
        return;
    if (copySource == nullptr)
        copyByteCount = 0;
    if (CanUseTransformKernel(normalOffset, tangentOffset, sourceStride, copySource, copyStride, copyByteCount, flags))
    {
        // The group says what follows the position: 0 nothing, 1 a normal, 2 a normal and a
        // tangent.
        const int group = tangentOffset >= 0 ? 2 : normalOffset >= 0 ? 1
                                                                     : 0;
        // The second table index is the number of copied 4-byte words, which the check above keeps
        // between 0 and 5.
        kTransformVertices[group][copyByteCount / 4](source, source + size_t(sourceStride) * vertexCount, copySource,
                                                     matrix, dst, sourceStride,
                                                     tangentOffset >= 0 ? source + tangentOffset : nullptr);
        return;
    }
    TransformBatchVerticesPortable(dst, matrix, vertexCount, source, normalOffset, tangentOffset, sourceStride,
                                   copySource, copyStride, copyByteCount, flags);
}

void TransformBatchVerticesPortable(uint8_t* dst, const Matrix4x4f& matrix, uint32_t vertexCount,
                                    const uint8_t* source, int normalOffset, int tangentOffset, uint32_t sourceStride,
                                    const uint8_t* copySource, uint32_t copyStride, uint32_t copyByteCount,
                                    uint32_t flags)
{
    if (copySource == nullptr)
        copyByteCount = 0;
    const Matrix4x4f normalMatrix = NormalMatrix(matrix, flags);
    for (uint32_t v = 0; v < vertexCount; ++v, source += sourceStride)
    {
        // Output is packed with no gaps, so dst moves by exactly what was written, and the batch's
        // stride must equal the sum of these parts.
        dst = WriteVector3(dst, matrix.MultiplyPoint3(ReadVector3(source)));
        if (normalOffset >= 0)
            dst = WriteVector3(dst, normalMatrix.MultiplyVector3(ReadVector3(source + normalOffset)));
        if (copyByteCount != 0)
        {
            memcpy(dst, copySource, copyByteCount);
            dst += copyByteCount;
            copySource += copyStride;
        }
        if (tangentOffset >= 0)
        {
            const uint8_t* tangent = source + tangentOffset;
            // Tangents lie along the surface, so they take the plain matrix even when normals need
            // the inverse transpose.
            dst = WriteVector3(dst, matrix.MultiplyVector3(ReadVector3(tangent)));
            // The tangent's fourth component is not a direction and is copied unchanged.
            memcpy(dst, tangent + 12, 4);
            dst += 4;
        }
    }
}

uint32_t GetSpriteBatchStride(bool withNormal, bool withTangent)
{
    // A tangent is written only together with a normal, so without a normal the tangent flag has
    // no effect here or in the choice of transform below. The normal adds 12 bytes and the tangent
    // another 16.
    if (!withNormal)
        return 24;
    return withTangent ? 52 : 36;
}

void TransformSpriteBatchVertices(uint8_t* dst, const Matrix4x4f& world, uint32_t sourceBytes,
                                  const BatchSpriteVertex* vertices, ColorRGBA32 color, bool withNormal,
                                  bool withTangent)
{
    const TransformPoints3Func transform = !withNormal   ? &TransformPoints3
                                           : withTangent ? &TransformPoints3WithNormalTangent
                                                         : &TransformPoints3WithNormal;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(vertices);
    // The division and multiplication round the byte count down to whole vertices, so a partial
    // one at the end is not read.
    transform(begin, begin + sourceBytes / sizeof(BatchSpriteVertex) * sizeof(BatchSpriteVertex), world, dst,
              color.AsWord());
}

uint32_t CopyBatchedMeshData(uint8_t* vertexDst, uint16_t* indexDst, uint32_t channelMask, const Matrix4x4f& world,
                             const BatchSpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                             uint32_t indexCount, ColorRGBA32 color, uint32_t baseVertex)
{
    const bool withNormal = (channelMask & (1u << kShaderChannelNormal)) != 0;
    const bool withTangent = (channelMask & (1u << kShaderChannelTangent)) != 0;
    TransformSpriteBatchVertices(vertexDst, world, vertexCount * uint32_t(sizeof(BatchSpriteVertex)), vertices, color,
                                 withNormal, withTangent);
    // At the start of a chunk the indices need no offset and can be copied as they are.
    if (baseVertex == 0)
    {
        memcpy(indexDst, indices, size_t(indexCount) * sizeof(uint16_t));
        return indexCount;
    }
    // Sprite indices count from the first vertex passed in, hence firstVertex 0, and are appended
    // without strip joins.
    return CopyIndicesWithOffset(indexDst, indices, indexCount, 0, baseVertex, false);
}

DynamicVBO* GfxDevice::GetDynamicVBO()
{
    // The buffer is created on first use and kept until ReleaseDynamicVBO.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    return m_DynamicVBO;
}

void GfxDevice::ReleaseDynamicVBO()
{
    if (m_DynamicVBO != nullptr)
        ZOLVA_DELETE(m_DynamicVBO, kMemGfxDevice);
    // Clearing the pointer lets a later GetDynamicVBO create a new buffer, and makes a second
    // release harmless.
    m_DynamicVBO = nullptr;
}

bool GfxDevice::OpenDynamicBatchChunk(uint32_t vertices, uint32_t indices)
{
    DynamicBatchState& state = BatchState();
    DynamicVBO* vbo = GetDynamicVBO();
    void* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    // Quads are rewritten as triangles while appending, so the chunk itself must be a triangle
    // chunk.
    const GfxPrimitiveType chunkType = state.primitiveType == kPrimitiveQuads ? kPrimitiveTriangles : state.primitiveType;
    // If no buffer or chunk is to be had, the flag stays false and the functions that append or
    // draw return without writing.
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
    // The chunk is released with the counts really used, which may be below those reserved, and
    // this must come before it is drawn.
    vbo->ReleaseChunk(state.vertexCount, state.indexCount);
    state.chunkOpen = false;
    // The vertices were moved to their final place by their own matrices while appending, so the
    // draw itself uses an identity world matrix.
    Matrix4x4f identity;
    identity.SetIdentity();
    SetWorldMatrixAndType(identity, transformType);
    vbo->DrawChunk(state.channels, state.vertexDeclaration);
    AddDynamicBatchStats(BatchPrimitives(state.primitiveType, state.indexCount), int(state.vertexCount),
                         int(state.meshCount));
    // Reset after each draw, so a batch split over several chunks counts every piece once.
    state.meshCount = 0;
}

// Starts a batch: pieces are appended after this call and EndDynamicBatching draws what is left.
// The state is shared by the whole process, so a second call before the end would overwrite the
// open batch. The stride must match the vertices that the channel mask selects.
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
    // The limit counts source indices, and four of a quad become six: 400 give room for 600.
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
    // With room for 900 vertices and 850 used, a piece of 100 does not fit, so the chunk is drawn
    // and a new one started. The new chunk is at least as large as the old one and grows if the
    // piece alone needs more.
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
    // Room is reserved for the converted indices, not for the source count.
    const uint32_t needed = IndicesNeeded(state.primitiveType, indexCount);
    if (!MakeRoomInDynamicBatch(vertexCount, needed, "mesh"))
        return;

    uint16_t* indexWrite = state.indexWrite + state.indexCount;
    const bool strips = state.primitiveType == kPrimitiveTriangleStrip;
    uint32_t written;
    if (state.primitiveType == kPrimitiveQuads)
    {
        written = 0;
        // Each quad 0, 1, 2, 3 becomes the triangles 0, 1, 2 and 0, 2, 3. Left-over indices that
        // do not make a full quad are ignored, as in IndicesNeeded.
        for (uint32_t quad = 0; quad + 4 <= indexCount; quad += 4)
        {
            const uint16_t* q = indices + quad;
            const uint16_t triangles[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            written += CopyIndicesWithOffset(indexWrite + written, triangles, 6, firstVertex, state.vertexCount, false);
        }
    }
    else
        written = CopyIndicesWithOffset(indexWrite, indices, indexCount, firstVertex, state.vertexCount, strips);

    // Positions lead their stream; the colour and texture coordinates lie in it together.
    const VertexChannelsLayout& layout = source.layout;
    // Reading starts at firstVertex, and the indices had the same value subtracted, so both agree
    // on which vertex is the piece's first.
    const uint8_t* first = source.data + size_t(firstVertex) * source.stride;
    uint32_t copyOffset = 0, copyBytes = 0;
    ExtraBlock(layout, state.channelMask, copyOffset, copyBytes);
    const bool normals = (state.channelMask & (1u << kShaderChannelNormal)) != 0;
    const bool tangents = (state.channelMask & (1u << kShaderChannelTangent)) != 0;
    TransformBatchVertices(state.vertexWrite + size_t(state.vertexCount) * state.stride, world, vertexCount,
                           first,
                           normals ? int(layout.channels[kShaderChannelNormal].offset) : -1,
                           tangents ? int(layout.channels[kShaderChannelTangent].offset) : -1, source.stride,
                           copyBytes != 0 ? first + copyOffset : nullptr, source.stride, copyBytes, transformFlags);
    // The counts move only after both copies, because the write positions and the index offset
    // above depend on the old values.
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
    // Updated last, since the call above uses the old count both as write position and as index
    // offset.
    state.vertexCount += vertexCount;
    ++state.meshCount;
}

namespace
{
BillboardBatchFillFunction s_BillboardBatchFill = nullptr;
}

void SetBillboardBatchFillFunction(BillboardBatchFillFunction function)
{
    // One function serves the whole process; with null installed, DynamicBatchBillboards reports
    // an error and adds nothing.
    s_BillboardBatchFill = function;
}

BillboardBatchFillFunction GetBillboardBatchFillFunction()
{
    return s_BillboardBatchFill;
}

void GfxDevice::DynamicBatchBillboards(const BillboardBatchMember* const* members, int memberCount,
                                       const float* instances, int valueCount)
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
    // The callback writes vertices and indices directly at the current end of the chunk and gets
    // the vertex count to offset its indices by. It reports what it wrote through the last two
    // arguments, which start at zero, and its return value is added to the piece count.
    const uint32_t written =
        s_BillboardBatchFill(state.vertexWrite + size_t(state.vertexCount) * state.stride,
                             state.indexWrite + state.indexCount, state.vertexCount, members, memberCount, instances,
                             valueCount, &vertices, &indices);
    state.vertexCount += vertices;
    state.indexCount += indices;
    state.meshCount += written;
}

void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    DynamicBatchState& state = BatchState();
    DrawDynamicBatchChunk(transformType);
    // Taken after the last draw, so the time covers the whole batch from BeginDynamicBatching,
    // including any chunks drawn on the way.
    m_Stats.dynamicBatchingTime += GetTicks() - state.startTicks;
}
