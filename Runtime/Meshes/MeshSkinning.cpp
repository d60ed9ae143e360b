// The mesh's skinning caches: reduced influences, their device buffers, the bone-index check and
// the per-bone bind-space bounds. Filled on the main thread on first request and dropped when the
// mesh's data changes; skinning jobs only read what was prepared before they started.
#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// Stack room for the bounds' corner arrays, as long as they fit.
constexpr size_t kCornerStackBytes = 1999;

// GetSkinBuffer calls this only after GetBoneWeights has turned away other counts, so the last
// case stands for one influence there.
int SkinBufferSlot(int bonesPerVertex)
{
    return bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1
                                                         : 2;
}

// Size of one record as GetBoneWeights lays it out: four influences take 4 floats and 4 indices,
// 32 bytes; two take 16; a single influence stores just its 4-byte index. Keep it in step with
// those arrays, as it sets how much GetSkinBuffer uploads.
int SkinBytesPerVertex(int bonesPerVertex)
{
    return bonesPerVertex == 4 ? 32 : bonesPerVertex == 2 ? 16
                                                          : 4;
}

Vector3f ReadPosition(const uint8_t* positions, uint32_t stride, uint32_t vertex)
{
    Vector3f p;
    // Copied bytewise because the stride need not keep positions aligned for a Vector3f; the
    // size_t product keeps large offsets from wrapping in 32 bits.
    std::memcpy(&p, positions + size_t(vertex) * stride, sizeof(p));
    return p;
}

// Each box lives in its bone's bind space, so the point goes through that bone's bind pose first.
// Bone indices are used unchecked here: VerifyBoneIndices has to pass before.
void GrowWeightedBones(const Matrix4x4f* bindPoses, const BoneInfluence4& influence, const Vector3f& point,
                       MinMaxAABB* bounds)
{
    for (int j = 0; j < 4; ++j)
    {
        if (influence.weight[j] > 0.0f)
        {
            const int bone = influence.boneIndex[j];
            bounds[bone].Encapsulate(bindPoses[bone].MultiplyPoint3(point));
        }
    }
}
} // namespace

// The returned memory belongs to the mesh's shared data, so callers must not free it or keep it
// past a change of the skin. Null means no skin, or a count other than 4, 2 or 1.
const void* Mesh::GetBoneWeights(int bonesPerVertex)
{
    const dynamic_array<BoneInfluence4>& skin = m_SharedData->m_Skin;
    if (skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return skin.data();
    if (bonesPerVertex == 2)
    {
        dynamic_array<BoneInfluence2>& two = m_SharedData->m_TwoBoneWeights;
        // Empty means not built yet. The skin has entries at this point, so a built array cannot
        // be mistaken for a missing one.
        if (two.empty())
        {
            two.resize(skin.size());
            for (size_t v = 0; v < skin.size(); ++v)
            {
                const BoneInfluence4& in = skin[v];
                // Leaving out two influences lowers the sum, so the kept pair is rescaled to add
                // up to one: weights 0.6, 0.2, 0.15 and 0.05 become 0.75 and 0.25.
                const float scale = 1.0f / (in.weight[0] + in.weight[1]);
                two[v].weight[0] = in.weight[0] * scale;
                two[v].weight[1] = in.weight[1] * scale;
                two[v].boneIndex[0] = in.boneIndex[0];
                two[v].boneIndex[1] = in.boneIndex[1];
            }
        }
        return two.data();
    }
    if (bonesPerVertex == 1)
    {
        dynamic_array<int32_t>& one = m_SharedData->m_OneBoneIndices;
        if (one.empty())
        {
            one.resize(skin.size());
            for (size_t v = 0; v < skin.size(); ++v)
                one[v] = skin[v].boneIndex[0];
        }
        return one.data();
    }
    return nullptr;
}

VertexBuffer* Mesh::GetSkinBuffer(int bonesPerVertex)
{
    const void* weights = GetBoneWeights(bonesPerVertex);
    if (weights == nullptr)
        return nullptr;
    MeshBuffers buffers;
    // Asked before the cached slot is looked at, so a mesh without vertex data or an index buffer
    // gets null even when its skin buffer exists.
    if (!GetVertexBufferData(buffers, GetChannelMask(), nullptr, 0) || buffers.indexBuffer == nullptr)
        return nullptr;
    // A reference to the member, so the buffer created below is kept for later calls. A failed
    // creation leaves null there and is tried again next time.
    VertexBuffer*& slot = m_SkinBuffers[SkinBufferSlot(bonesPerVertex)];
    if (slot != nullptr)
        return slot;
    GfxDevice& device = GetGfxDevice();
    slot = device.CreateVertexBuffer();
    if (slot != nullptr)
        device.UpdateVertexBuffer(slot, 0, 0, SkinBytesPerVertex(bonesPerVertex) * int(GetVertexCount()), weights);
    return slot;
}

// m_MaxBoneIndex caches the scan: -1 is not scanned, -2 means a negative index was found, zero or
// more is the highest index. The bone count is compared anew on each call: a highest index of 30
// passes for 31 bones and fails for 30.
bool Mesh::VerifyBoneIndices(int boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex >= 0)
        return m_MaxBoneIndex < boneCount;
    // Marked first: a negative index found below keeps the answer false.
    m_MaxBoneIndex = -2;
    int32_t highest = 0;
    for (const BoneInfluence4& influence : m_SharedData->m_Skin)
    {
        for (int32_t index : influence.boneIndex)
        {
            if (index < 0)
                return false;
            highest = std::max(highest, index);
        }
    }
    m_MaxBoneIndex = highest;
    return highest < boneCount;
}

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const dynamic_array<Matrix4x4f>& bindPoses = m_SharedData->m_BindPose;
    // Equal sizes count as cached, so new bind poses of the same number are noticed only after
    // ClearSkinCaches.
    if (m_BonesBounds.size() == bindPoses.size())
        return m_BonesBounds;
    // The bounds array has one box per bind pose and is indexed by bone, so an index outside it
    // would write past its end. Callers get an empty array instead.
    if (!VerifyBoneIndices(int(bindPoses.size())))
    {
        LogMeshError("Bone influences index is not within the number of bones.");
        m_BonesBounds = dynamic_array<MinMaxAABB>(kMemGeometry);
        return m_BonesBounds;
    }
    const float infinity = std::numeric_limits<float>::infinity();
    m_BonesBounds.clear();
    // The boxes start inverted, so the first point added becomes both corners. A bone without
    // weighted vertices stays inverted, and readers have to take that as empty.
    m_BonesBounds.resize(bindPoses.size(), MinMaxAABB(Vector3f(infinity, infinity, infinity),
                                                      Vector3f(-infinity, -infinity, -infinity)));
    const StridedChannel<const float> positions = GetStridedChannelConst<float>(kShaderChannelVertex, kChannelFormatFloat, 3);
    if (positions.data == nullptr || m_SharedData->m_Skin.size() != GetVertexCount())
        return m_BonesBounds;
    ComputeBoneBounds(bindPoses.data(), reinterpret_cast<const uint8_t*>(positions.data), positions.stride,
                      m_SharedData->m_Skin.data(), GetVertexCount(), m_Shapes, m_BonesBounds.data());
    return m_BonesBounds;
}

void ComputeBoneBounds(const Matrix4x4f* bindPoses, const uint8_t* positions, uint32_t positionStride,
                       const BoneInfluence4* influences, uint32_t vertexCount, const BlendShapeData& shapes,
                       MinMaxAABB* bounds)
{
    if (shapes.vertices.empty())
    {
        for (uint32_t v = 0; v < vertexCount; ++v)
            GrowWeightedBones(bindPoses, influences[v], ReadPosition(positions, positionStride, v), bounds);
        return;
    }
    // Two corner arrays, 16-byte aligned, on the stack while they are small.
    const size_t bytes = 2 * size_t(vertexCount) * sizeof(Vector3f) + 15;
    alignas(16) uint8_t stackBytes[kCornerStackBytes];
    void* block = bytes <= kCornerStackBytes ? stackBytes : ZOLVA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
    Vector3f* low = static_cast<Vector3f*>(block);
    Vector3f* high = low + vertexCount;
    for (uint32_t v = 0; v < vertexCount; ++v)
        low[v] = high[v] = ReadPosition(positions, positionStride, v);
    for (const BlendShapeVertex& shapeVertex : shapes.vertices)
    {
        const uint32_t t = shapeVertex.index;
        if (t >= vertexCount)
            continue;
        // Shape vertices are offsets from the rest position, and each is applied alone. For x =
        // 1.0, offsets of 0.5 and -0.2 give a low of 0.8 and a high of 1.5.
        const Vector3f moved = ReadPosition(positions, positionStride, t) + shapeVertex.vertex;
        high[t] = Max(high[t], moved);
        low[t] = Min(low[t], moved);
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        GrowWeightedBones(bindPoses, influences[v], low[v], bounds);
        GrowWeightedBones(bindPoses, influences[v], high[v], bounds);
    }
    if (block != stackBytes)
        ZOLVA_FREE(kMemTempAlloc, block);
}

void Mesh::DeleteSkinBuffers()
{
    for (VertexBuffer*& buffer : m_SkinBuffers)
    {
        // Without a device there is nothing to delete through, but the slot is still set to null
        // so that GetSkinBuffer does not return a stale pointer.
        if (buffer != nullptr && IsGfxDevice())
            GetGfxDevice().DeleteVertexBuffer(buffer);
        buffer = nullptr;
    }
}

void Mesh::ClearSkinCaches()
{
    m_BonesBounds = dynamic_array<MinMaxAABB>(kMemGeometry);
    // The reduced influences may be read by a skinning job holding the block: copy it first.
    if (!m_SharedData->m_TwoBoneWeights.empty() || !m_SharedData->m_OneBoneIndices.empty())
    {
        UnshareMeshData();
        m_SharedData->m_TwoBoneWeights = dynamic_array<BoneInfluence2>(GetMemoryLabel());
        m_SharedData->m_OneBoneIndices = dynamic_array<int32_t>(GetMemoryLabel());
    }
    // Back to not scanned, so the next VerifyBoneIndices walks the current skin.
    m_MaxBoneIndex = -1;
    DeleteSkinBuffers();
}
