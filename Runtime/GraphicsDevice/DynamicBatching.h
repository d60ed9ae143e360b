#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"

// The CPU copy of one mesh's vertices as dynamic batching reads them: one interleaved
// stream with the layout's channel offsets. Positions are three floats; normals three floats
// and tangents four floats when batched; the colour and texture-coordinate channels the batch
// carries lie next to each other in the stream (in channel order) and are copied as one block.
struct BatchVertexSource
{
    const uint8_t* data = nullptr; // borrowed for the call
    uint32_t stride = 0;
    VertexChannelsLayout layout{};
};

enum
{
    kBatchChannelExtraMask = 0x7C, // colour and texture coordinates 0-3
    // The matrix scales non-uniformly: normals go through its inverse transpose.
    kBatchTransformNonUniformScale = 0x10
};

// Bytes one vertex of a channel takes.
uint32_t GetChannelByteSize(const ChannelInfo& channel);
// Bytes per vertex of the batched layout of channelMask with the source's formats: position,
// normal, the colour and texture-coordinate block, tangent, in that order.
uint32_t GetBatchStride(const VertexChannelsLayout& source, uint32_t channelMask);
// The batched layout itself (stream 0, offsets as GetBatchStride lays them out).
VertexChannelsLayout BuildBatchChannelLayout(const VertexChannelsLayout& source, uint32_t channelMask);

// Writes src[i] + baseVertex - firstVertex. With joinStrips and a base vertex above 0 two
// degenerate indices first repeat the previous last index (dst[-1]) and the first new one, and
// an odd count repeats the last index once more, keeping the strip's winding. Returns the
// indices written.
uint32_t CopyIndicesWithOffset(uint16_t* dst, const uint16_t* src, uint32_t count, uint32_t firstVertex,
                               uint32_t baseVertex, bool joinStrips);

// Writes vertexCount vertices packed into dst: the position (three floats at the start of each
// source vertex) by matrix; the normal (three floats at normalOffset, -1 none) by matrix's upper
// 3x3, or by its inverse transpose with kBatchTransformNonUniformScale; copyByteCount bytes
// carried unchanged from copySource (null: none), which advances by copyStride; the tangent (four
// floats at tangentOffset, -1 none) with xyz by the upper 3x3 and w kept. Nothing is
// renormalised. Positions with normals right after them, at most five carried words in the
// source's own stream and no flags go through the vector kernels.
void TransformBatchVertices(uint8_t* dst, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source,
                            int normalOffset, int tangentOffset, uint32_t sourceStride, const uint8_t* copySource,
                            uint32_t copyStride, uint32_t copyByteCount, uint32_t flags);
// The same without the vector kernels, for the cases they do not cover.
void TransformBatchVerticesPortable(uint8_t* dst, const Matrix4x4f& matrix, uint32_t vertexCount,
                                    const uint8_t* source, int normalOffset, int tangentOffset, uint32_t sourceStride,
                                    const uint8_t* copySource, uint32_t copyStride, uint32_t copyByteCount,
                                    uint32_t flags);

// One vertex as sprites keep them: position and texture coordinate.
struct BatchSpriteVertex
{
    float position[3];
    float uv[2];
};
static_assert(sizeof(BatchSpriteVertex) == 20);

// Bytes per batched sprite vertex: position, colour and uv (24), with a normal (36), with a
// normal and a tangent (52). A tangent is written only together with a normal.
uint32_t GetSpriteBatchStride(bool withNormal, bool withTangent);

// Writes the sprite vertices of the sourceBytes bytes at vertices: position by `world`, then with
// a normal the negated z axis of `world`, the colour, the uv, and with a normal and a tangent the
// x axis of `world` with w -1.
void TransformSpriteBatchVertices(uint8_t* dst, const Matrix4x4f& world, uint32_t sourceBytes,
                                  const BatchSpriteVertex* vertices, ColorRGBA32 color, bool withNormal,
                                  bool withTangent);

// The sprite path of a batch: the vertices in the layout of channelMask (normal bit 1, tangent
// bit 7), then the indices plus baseVertex. Returns the indices written.
uint32_t CopyBatchedMeshData(uint8_t* vertexDst, uint16_t* indexDst, uint32_t channelMask, const Matrix4x4f& world,
                             const BatchSpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                             uint32_t indexCount, ColorRGBA32 color, uint32_t baseVertex);

// The billboard batch writer: writes the geometry of the instances (valueCount floats, eight per
// instance) straight into the batch, each expanded from the member record its slot names, indices
// counted from vertexBase, and reports the vertices and indices it wrote; returns the instances
// read. The billboard module installs it; the members are its own records.
struct BillboardBatchMember;
using BillboardBatchFillFunction = uint32_t (*)(uint8_t* vertexWrite, uint16_t* indexWrite, uint32_t vertexBase,
                                                const BillboardBatchMember* const* members, int memberCount,
                                                const float* instances, int valueCount, uint32_t* outVertices,
                                                uint32_t* outIndices);
void SetBillboardBatchFillFunction(BillboardBatchFillFunction function);
BillboardBatchFillFunction GetBillboardBatchFillFunction();
