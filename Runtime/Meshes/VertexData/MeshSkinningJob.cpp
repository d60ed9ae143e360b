// The CPU deformation of a skinned mesh: blend shapes, then bones, with the packed vector kernels
// where the vertex layout fits them and the strided scalar kernels otherwise.
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/VertexData/SkinMeshInfo.h"

namespace
{
// Maps the stored count to the index used by the kernel tables. For other values, such as 3, it
// returns false and leaves kind unset, so callers must check the result before using it.
bool BoneCountKind(int bonesPerVertex, SkinBoneCount& kind)
{
    switch (bonesPerVertex)
    {
        case 1:
            kind = kSkinOneBone;
            return true;
        case 2:
            kind = kSkinTwoBones;
            return true;
        case 4:
            kind = kSkinFourBones;
            return true;
        default:
            return false;
    }
}

// Which channels are skinned: tangents only together with normals.
SkinChannels ChannelKind(const SkinMeshInfo& info)
{
    // With tangents but no normals this gives position only. The vector path refuses that case,
    // and the scalar path then writes just the positions.
    if (!info.hasNormals)
        return kSkinPosition;
    return info.hasTangents ? kSkinPositionNormalTangent : kSkinPositionNormal;
}

// Builds one vertex's matrix in m as the weighted sum of its bones' matrices and returns the
// address of the next vertex's influence. Weights are used as stored, without being normalised.
template<SkinBoneCount Bones>
const uint8_t* BlendMatrix(const Matrix4x4f* bones, const uint8_t* influence, float* m)
{
    // A single bone has an index and no weight, so its matrix is copied whole.
    if constexpr (Bones == kSkinOneBone)
    {
        int32_t index;
        std::memcpy(&index, influence, sizeof(index));
        std::memcpy(m, bones[index].m_Data, sizeof(float) * 16);
        return influence + sizeof(int32_t);
    }
    else
    {
        using Record = std::conditional_t<Bones == kSkinTwoBones, BoneInfluence2, BoneInfluence4>;
        constexpr int kCount = Bones == kSkinTwoBones ? 2 : 4;
        Record record;
        std::memcpy(&record, influence, sizeof(record));
        const float* first = bones[record.boneIndex[0]].m_Data;
        // The first bone assigns and the later ones add, so m needs no clearing. Weights 0.75 and
        // 0.25 on entries 2 and 6 give 1.5 + 1.5 = 3.
        for (int e = 0; e < 16; ++e)
            m[e] = first[e] * record.weight[0];
        for (int k = 1; k < kCount; ++k)
        {
            const float* bone = bones[record.boneIndex[k]].m_Data;
            for (int e = 0; e < 16; ++e)
                m[e] += bone[e] * record.weight[k];
        }
        return influence + sizeof(Record);
    }
}

// The upper 3x3 of m applied to the three floats at in (plus the translation for a point).
template<bool Point>
void Transform3(const float* m, const uint8_t* in, uint8_t* out)
{
    // The input is copied out first and the result stored last, so in and out may be the same
    // address. The matrix is column by column with the translation in entries 12 to 14: with an
    // identity 3x3 and m[12] = 5, x = 1 becomes 6 for a point and stays 1 for a direction.
    float v[3];
    std::memcpy(v, in, sizeof(v));
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i] * v[0] + m[i + 4] * v[1] + m[i + 8] * v[2] + (Point ? m[i + 12] : 0.0f);
    std::memcpy(out, r, sizeof(r));
}

// Skins vertex by vertex, with the position at offset 0 and the other channels at the same offsets
// in input and output. Influences are packed and advance by their own record size, apart from both
// strides. Normals and tangents are not rescaled to unit length afterwards.
template<SkinBoneCount Bones, SkinChannels Channels>
void SkinGeneric(const SkinMeshInfo& info, const uint8_t* in, uint8_t* out)
{
    const uint8_t* influence = static_cast<const uint8_t*>(info.boneWeights);
    for (int32_t v = 0; v < info.vertexCount; ++v)
    {
        float m[16];
        influence = BlendMatrix<Bones>(info.skinMatrices, influence, m);
        Transform3<true>(m, in, out);
        if constexpr (Channels != kSkinPosition)
            Transform3<false>(m, in + info.normalOffset, out + info.normalOffset);
        if constexpr (Channels == kSkinPositionNormalTangent)
        {
            Transform3<false>(m, in + info.tangentOffset, out + info.tangentOffset);
            // The tangent's fourth float is not part of the direction, so it is carried over
            // unchanged.
            std::memcpy(out + info.tangentOffset + 12, in + info.tangentOffset + 12, sizeof(float));
        }
        in += info.inputStride;
        out += info.outputStride;
    }
}

using GenericKernel = void (*)(const SkinMeshInfo&, const uint8_t*, uint8_t*);
template<SkinBoneCount Bones>
constexpr GenericKernel kGenericRow[kSkinChannelKinds] = {SkinGeneric<Bones, kSkinPosition>,
                                                          SkinGeneric<Bones, kSkinPositionNormal>,
                                                          SkinGeneric<Bones, kSkinPositionNormalTangent>};
// Indexed by bone count, then by channel kind, so the order of rows and entries must match the
// enumerators' values.
constexpr const GenericKernel* kGenericKernels[kSkinBoneCountKinds] = {
    kGenericRow<kSkinOneBone>, kGenericRow<kSkinTwoBones>, kGenericRow<kSkinFourBones>};

void SkinVertices(const SkinMeshInfo& info, const uint8_t* src, uint8_t* dst)
{
    // src is passed apart from info because it may be the blend-shape result instead of
    // info.source. The fallback can start from the beginning because a refusal happens before any
    // write.
    if (!SkinVerticesVector(info, src, dst))
        SkinVerticesGeneric(info, src, dst);
}
} // namespace

bool SkinVerticesVector(const SkinMeshInfo& info, const void* src, void* dst)
{
    SkinBoneCount bones;
    if (!BoneCountKind(info.bonesPerVertex, bones) || (info.hasTangents && !info.hasNormals))
        return false;
    const SkinChannels channels = ChannelKind(info);
    // Three floats each for position and normal and four for the tangent: 12, 12 + 12 = 24, 24 +
    // 16 = 40.
    const int32_t vertexSize = channels == kSkinPosition ? 12 : channels == kSkinPositionNormal ? 24
                                                                                                : 40;
    // Offsets are checked just for channels that are skinned. A 32-byte vertex with a position, a
    // normal and a UV fails on stride and goes to the scalar kernels.
    if (info.inputStride != vertexSize || info.outputStride != vertexSize ||
        (channels != kSkinPosition && info.normalOffset != 12) ||
        (channels == kSkinPositionNormalTangent && info.tangentOffset != 24))
        return false;
    const uint8_t* begin = static_cast<const uint8_t*>(src);
    // The kernel takes an end address instead of a count. The product is formed in size_t so that
    // a large mesh does not overflow 32 bits.
    kSkinVertices[bones][channels](info.skinMatrices, begin, begin + size_t(vertexSize) * size_t(info.vertexCount),
                                   info.boneWeights, dst);
    return true;
}

void SkinVerticesGeneric(const SkinMeshInfo& info, const void* src, void* dst)
{
    SkinBoneCount bones;
    if (!BoneCountKind(info.bonesPerVertex, bones))
        return;
    kGenericKernels[bones][ChannelKind(info)](info, static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst));
}

void DeformSkinnedMesh(SkinMeshInfo& info)
{
    // The wait comes before any use of the matrices, and also when there turns out to be no
    // destination. Clearing the fence afterwards means Release finds it empty and does not wait
    // again.
    if (!info.poseFence.IsEmpty())
    {
        SyncFence(info.poseFence);
        info.poseFence = JobFence();
    }
    uint8_t* out = info.destination;
    if (out == nullptr)
        return;
    const size_t bytes = size_t(info.inputStride) * size_t(info.vertexCount);
    const bool shapes = info.blendShapeCount > 0 && info.blendShapes != nullptr;
    const bool bones = info.boneCount > 0;
    if (!shapes && !bones)
    {
        // The full copy comes first because the transform rewrites positions alone; the other
        // channels keep their source values.
        std::memcpy(out, info.source, bytes);
        if (info.skinMatrices != nullptr)
            Matrix4x4f::MultiplyPoint3Array(info.skinMatrices[0], info.source, size_t(info.inputStride), out,
                                            size_t(info.outputStride), size_t(info.vertexCount));
        return;
    }
    if (shapes)
    {
        // The temporary keeps the input stride, so skinning can read it exactly as it would the
        // source. If the allocation fails, the destination is left untouched.
        uint8_t* blended = static_cast<uint8_t*>(ZOLVA_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
        if (blended == nullptr)
            return;
        ApplyBlendShapes(info, blended);
        if (bones)
            SkinVertices(info, blended, out);
        else
            std::memcpy(out, blended, bytes);
        ZOLVA_FREE(kMemTempJobAlloc, blended);
        return;
    }
    SkinVertices(info, info.source, out);
}

void DeformSkinnedMeshJob(void* record)
{
    // The job owns the record, so whoever scheduled it must not touch it after this runs. Release
    // comes last because it drops the reference that keeps the source vertices alive and frees the
    // matrices along with the record.
    SkinMeshInfo* info = static_cast<SkinMeshInfo*>(record);
    if (info->mappedDestination != nullptr)
        info->destination = static_cast<uint8_t*>(info->mappedDestination);
    DeformSkinnedMesh(*info);
    SkinMeshInfo::Release(info);
}
