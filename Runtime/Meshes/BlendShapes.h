#pragma once

#include <cstdint>

struct BlendShapeData;
struct MeshBlendShape;
struct SkinMeshInfo;

// Copies info.source to destination (info.inputStride x info.vertexCount bytes) and adds the
// offsets of each of the first info.blendShapeCount channels whose weight is above 0.0001: a
// weight equal to a frame's full weight applies that frame completely, and a weight between two
// frames' full weights blends the two. Any thread.
void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* destination);
// Adds weight (clamped to 1; nothing at or below 0.0001) times the shape's position offsets, and
// its normal and tangent offsets where both the shape and the record have them.
void ApplyBlendShape(const MeshBlendShape& shape, const BlendShapeData& data, const SkinMeshInfo& info,
                     uint8_t* destination, float weight);

// Channel lookups: the channel's name ("" for an index outside the channels); the first channel
// whose name equals name byte for byte, or -1; the first channel whose name hash equals hash, or -1.
const char* GetBlendShapeChannelName(const BlendShapeData& data, int index);
int FindBlendShapeChannelIndex(const BlendShapeData& data, const char* name);
int FindBlendShapeChannelIndexByHash(const BlendShapeData& data, uint32_t hash);
