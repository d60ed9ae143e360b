/*
 * Deforms vertices by weighted blend shape offsets and finds channels by index, name or name hash.
 * ApplyBlendShapes copies the undeformed vertices, then turns each channel's weight into the
 * weights of one or two frames and hands those to ApplyBlendShape. That call adds offsets in
 * place, so channels accumulate in the destination and the copy has to come first.
 */
#include "Runtime/Meshes/BlendShapes.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData/SkinMeshInfo.h"

namespace
{
// Applied twice: to a channel's own weight and to the frame weight worked out from it.
constexpr float kMinimumWeight = 0.0001f;

// Goes through memcpy because target is a plain byte address inside a vertex, with no promise of
// float alignment.
void AddScaled(uint8_t* target, const Vector3f& offset, float weight)
{
    float value[3];
    std::memcpy(value, target, sizeof(value));
    value[0] += offset.x * weight;
    value[1] += offset.y * weight;
    value[2] += offset.z * weight;
    std::memcpy(target, value, sizeof(value));
}
} // namespace

void ApplyBlendShape(const MeshBlendShape& shape, const BlendShapeData& data, const SkinMeshInfo& info,
                     uint8_t* destination, float weight)
{
    // Also drops the empty side of a blend, such as a lower frame left with 1 - t = 0.
    if (weight <= kMinimumWeight)
        return;
    weight = std::min(weight, 1.0f);
    const bool normals = info.hasNormals && shape.hasNormals;
    // Tangents are moved only when normals are too.
    const bool tangents = normals && info.hasTangents && shape.hasTangents;
    const BlendShapeVertex* vertices = data.vertices.data() + shape.firstVertex;
    for (uint32_t k = 0; k < shape.vertexCount; ++k)
    {
        const BlendShapeVertex& vertex = vertices[k];
        // A shape lists only the vertices it moves, and index says which one; it has to lie below
        // info.vertexCount.
        uint8_t* target = destination + size_t(vertex.index) * size_t(info.outputStride);
        AddScaled(target, vertex.vertex, weight);
        if (normals)
            AddScaled(target + info.normalOffset, vertex.normal, weight);
        if (tangents)
            AddScaled(target + info.tangentOffset, vertex.tangent, weight);
    }
}

void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* destination)
{
    // The copy is laid out by inputStride while offsets are placed by outputStride, so the two
    // have to be equal. The buffers must not overlap.
    std::memcpy(destination, info.source, size_t(info.inputStride) * size_t(info.vertexCount));
    const BlendShapeData& data = *info.blendShapes;
    for (int32_t i = 0; i < info.blendShapeCount; ++i)
    {
        const float w = info.blendShapeWeights[i];
        if (w <= kMinimumWeight)
            continue;
        const MeshBlendShapeChannel& channel = data.channels[size_t(i)];
        const int32_t f = channel.frameIndex;
        const int32_t c = channel.frameCount;
        if (c <= 0)
            continue;
        const float* full = data.fullWeights.data();
        const MeshBlendShape* shapes = data.shapes.data();
        // Below the first frame the shape fades in from nothing: weight 25 against a full weight
        // of 100 applies 0.25. A single frame also comes here above its full weight, where 150 /
        // 100 is clamped to 1.
        if (w < full[f] || c == 1)
        {
            ApplyBlendShape(shapes[f], data, info, destination, w / full[f]);
            continue;
        }
        // The frames whose full weight lies below w; w blends the last of them with the next.
        int32_t j = 0;
        // With full weights 30, 60 and 100 and w = 75, j stops at 1 and t = (75 - 60) / 40 =
        // 0.375, so frame 1 gets 0.625 and frame 2 gets 0.375. At w = 60 the strict comparison
        // keeps j at 0 and t is 1. Past 100 the last frame applies in full.
        while (j < c - 1 && full[f + j + 1] < w)
            ++j;
        if (j < c - 1)
        {
            const int32_t lower = f + j;
            const int32_t upper = lower + 1;
            const float t = (w - full[lower]) / (full[upper] - full[lower]);
            ApplyBlendShape(shapes[lower], data, info, destination, 1.0f - t);
            ApplyBlendShape(shapes[upper], data, info, destination, t);
        }
        else
            ApplyBlendShape(shapes[f + c - 1], data, info, destination, 1.0f);
    }
}

const char* GetBlendShapeChannelName(const BlendShapeData& data, int index)
{
    // The pointer refers to the channel's own string, so it lasts only while data's channels are
    // left alone.
    return index >= 0 && size_t(index) < data.channels.size() ? data.channels[size_t(index)].name.c_str() : "";
}

int FindBlendShapeChannelIndex(const BlendShapeData& data, const char* name)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (std::strcmp(data.channels[i].name.c_str(), name) == 0)
            return int(i);
    return -1;
}

int FindBlendShapeChannelIndexByHash(const BlendShapeData& data, uint32_t hash)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (data.channels[i].nameHash == hash)
            return int(i);
    return -1;
}
