#pragma once

#include <cstdint>
#include <cstddef>

class Matrix4x4f;

// Leaf kernels for transform composition, mesh batching and skinning. None allocates, locks or
// keeps state. Portable code: results match a four-wide SIMD build up to the order of additions.

void CopyMatrix4x4(const Matrix4x4f& src, Matrix4x4f& dst);
// src may be dst.
void TransposeMatrix4x4(const Matrix4x4f& src, Matrix4x4f& dst);
// out = a·b; out may be a or b (every input is read before the first store).
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// out[i] = a[i]·b[i], count >= 1.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = base·a[i]·b[i], count >= 1; out may be the array a.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    size_t count);

// Vertex stream transforms. Each source vertex starts with its position; output is packed:
//   group 0: point, E extra bytes                                    (12 + E bytes)
//   group 1: point, normal, E extra bytes                            (24 + E bytes)
//   group 2: point, normal, E extra bytes, tangent (xyz rotated, w kept) (40 + E bytes)
// extraSrc and tangentSrc (group 2 only, else ignored) advance by srcStride with the vertex.
// srcEnd - src is a non-zero multiple of srcStride. Normals and tangents are not renormalised.
using TransformVerticesFunc = void (*)(const void* src, const void* srcEnd, const void* extraSrc,
                                       const Matrix4x4f& matrix, void* dst, size_t srcStride, const void* tangentSrc);
enum
{
    kTransformVerticesGroups = 3,
    kTransformVerticesExtraSizes = 6
};
// Indexed by group and E/4 with E in 0, 4, ... 20.
extern const TransformVerticesFunc kTransformVertices[kTransformVerticesGroups][kTransformVerticesExtraSizes];

// Sprite vertices: position (3 floats) and texture coordinate (2 floats), 20 bytes each.
using TransformPoints3Func = void (*)(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                                      uint32_t color);
// point, colour, uv (24 bytes)
void TransformPoints3(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color);
// point, normal = -column 2, colour, uv (36 bytes)
void TransformPoints3WithNormal(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                                uint32_t color);
// point, normal, colour, uv, tangent = (column 0, -1) (52 bytes)
void TransformPoints3WithNormalTangent(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                                       uint32_t color);

// Bone influence records, one per vertex.
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
struct BoneInfluence4
{
    float weight[4];
    int32_t boneIndex[4];

    // Stored as in memory, under the name meshes store their skin by.
    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kWeightNames[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kIndexNames[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], kWeightNames[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], kIndexNames[i]);
    }
};
static_assert(sizeof(BoneInfluence2) == 16 && sizeof(BoneInfluence4) == 32);

// Skinning: influences hold int32 indices (one bone), BoneInfluence2 or BoneInfluence4 records.
// Weights are used as stored; vertices keep their layout: position (12 bytes), + normal (24),
// + tangent (40, w copied).
using SkinVerticesFunc = void (*)(const Matrix4x4f* boneMatrices, const void* src, const void* srcEnd,
                                  const void* influences, void* dst);
enum SkinBoneCount
{
    kSkinOneBone,
    kSkinTwoBones,
    kSkinFourBones,
    kSkinBoneCountKinds
};
enum SkinChannels
{
    kSkinPosition,
    kSkinPositionNormal,
    kSkinPositionNormalTangent,
    kSkinChannelKinds
};
extern const SkinVerticesFunc kSkinVertices[kSkinBoneCountKinds][kSkinChannelKinds];
