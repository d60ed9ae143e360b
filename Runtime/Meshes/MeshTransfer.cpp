// The mesh's stored form: one field list run by the six serialization passes. The plain form
// stores the index bytes, skin and vertex data; the compressed form stores them packed in
// "m_CompressedMesh" and leaves the plain fields empty. Both forms store every field.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Serialization/TransferSlots.h"

namespace
{
// Fields after the name are begun with this meta flag, as the name is.
const uint32_t kMeshFieldFlags = 1;

// Whether the pass reads data stored in the other byte order.
template<class TransferFunction>
bool ReadsSwapped(const TransferFunction& transfer)
{
    // Decided at compile time for the stream readers; the checked reader handles both byte orders
    // and tells them apart by a flag at run time.
    if constexpr (std::is_same_v<TransferFunction, SwappedStreamReader>)
        return true;
    else if constexpr (std::is_same_v<TransferFunction, CheckedReader>)
        return (transfer.GetFlags() & TransferFlags::SwapEndian) != 0;
    else
        return false;
}

// Whether the field just transferred was in the stored data; stream reads always find it.
template<class TransferFunction>
bool FoundLastField(const TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, CheckedReader>)
        return transfer.DidReadLastProperty();
    else
        return true;
}

// The stored bone influence is the memory record, so the native read takes the array in one copy.
template<class TransferFunction>
void TransferSkin(TransferFunction& transfer, dynamic_array<BoneInfluence4>& skin)
{
    if constexpr (std::is_same_v<TransferFunction, NativeStreamReader>)
    {
        // The count comes from the stored data, so it is checked against the bytes left before
        // anything is allocated. The product is taken in 64 bits and cannot wrap. A bad count
        // leaves the array as it was.
        int32_t count = 0;
        transfer.TransferBasicData(count);
        if (count < 0 || !transfer.GetCacheReader().CheckAvailable(uint64_t(count) * sizeof(BoneInfluence4)))
            return;
        PrepareDynamicArrayForRead(skin, transfer.GetMemLabel());
        skin.resize(size_t(count));
        if (count > 0)
            transfer.ReadDirect(skin.data(), size_t(count) * sizeof(BoneInfluence4));
    }
    else
        transfer.Transfer(skin, "m_Skin", kMeshFieldFlags);
}

bool IsFinite(const AABB& box)
{
    // One NaN or infinity among the six numbers is enough to fail the box.
    const float values[6] = {box.m_Center.x, box.m_Center.y, box.m_Center.z, box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    return std::all_of(std::begin(values), std::end(values), [](float value) { return std::isfinite(value); });
}

// Copies the first count elements of values into a float channel of at least dimension components.
template<class Value>
void CopyOldArray(Mesh& mesh, int channel, const std::vector<Value>& values, int dimension, uint32_t vertexCount)
{
    const StridedChannel<float> out = mesh.GetStridedChannel<float>(channel, kChannelFormatFloat, dimension);
    if (out.data == nullptr)
        return;
    // The old arrays may differ in length. A longer one is cut at the vertex count; a shorter one
    // fills only the first vertices and leaves the rest of the channel alone.
    const uint32_t count = std::min<uint32_t>(vertexCount, uint32_t(values.size()));
    for (uint32_t v = 0; v < count; ++v)
        memcpy(&out.At(v), &values[v], size_t(dimension) * sizeof(float));
}
} // namespace

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(8);
    // A mesh references no other object.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        return;
    else
    {
        // The fields below are read straight into the shared block, so the mesh needs its own copy
        // first; otherwise another holder would see its data change.
        UnshareMeshData();
        // Colours travel in stored order; the device's order is restored after the vertex data.
        const bool colorsInDeviceOrder = m_ColorsInDeviceOrder != 0;
        UnswizzleColors(true);

        transfer.Transfer(m_SubMeshes, "m_SubMeshes", kMeshFieldFlags);
        transfer.Transfer(m_Shapes, "m_Shapes", kMeshFieldFlags);
        transfer.Transfer(m_SharedData->m_BindPose, "m_BindPose", kMeshFieldFlags);
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kMeshFieldFlags);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMeshFieldFlags);
        // A mesh beyond what the compressed reader takes is written plain, and stored so.
        if constexpr (TransferFunction::IsWriting())
        {
            // Only the stored value is lowered to 0, while the mesh keeps its own setting. A
            // reader then finds 0 and takes the plain path, matching what was written.
            uint8_t compression = FitsCompressedForm() ? m_MeshCompression : 0;
            transfer.Transfer(compression, "m_MeshCompression", kMeshFieldFlags);
        }
        else
            transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMeshFieldFlags);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kMeshFieldFlags);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMeshFieldFlags);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMeshFieldFlags);
        transfer.Align();

        // A clone always carries the full data; levels without a preset are stored plain.
        bool plain = m_MeshCompression == 0 || m_MeshCompression > 3 || (transfer.GetFlags() & TransferFlags::CloneObject) != 0;
        if constexpr (TransferFunction::IsWriting())
            plain = plain || !FitsCompressedForm();
        if (plain)
            TransferPlainData(transfer);
        else
            TransferCompressedData(transfer);
        if (colorsInDeviceOrder)
            SwizzleColorsForDevice(true);

        transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMeshFieldFlags);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMeshFieldFlags);
        TransferBakedCollisionMeshes(transfer);

        if constexpr (TransferFunction::IsReading())
        {
            // The checks compare sub-meshes, shapes, skin and bounds with the vertices and
            // indices, so they run only after all of these have been read.
            CheckReadData();
            m_VerticesDirty = true;
            m_IndicesDirty = true;
        }
    }
}

// Must transfer the same fields in the same order as TransferCompressedData, since stream readers
// go by position and not by name. Only the checked reader may branch off, for data of version 5 or
// lower.
template<class TransferFunction>
void Mesh::TransferPlainData(TransferFunction& transfer)
{
    SharedMeshData& shared = *m_SharedData;
    TransferAlignedArray(transfer, shared.m_IndexBuffer, "m_IndexBuffer", kMeshFieldFlags);
    // The indices travel as plain bytes, so a swapping reader does not turn the 16-bit values
    // round by itself. If the field was not in the stored data, the buffer still holds what it had
    // before and must not be swapped.
    if (ReadsSwapped(transfer) && FoundLastField(transfer))
        SwapIndexBytes();
    TransferSkin(transfer, shared.m_Skin);

    bool oldLayout = false;
    // Only the checked reader can meet an older layout; for the other passes this stays false and
    // the current vertex field is used.
    if constexpr (std::is_same_v<TransferFunction, CheckedReader>)
        oldLayout = transfer.IsVersionSmallerOrEqual(5);
    if (oldLayout)
        TransferOldVertexArrays(transfer);
    else
    {
        transfer.Transfer(shared.m_VertexData, "m_VertexData", kMeshFieldFlags);
        transfer.Align();
        // As with the indices, the swap is done here after the raw transfer, and only when the
        // field was really read.
        if (ReadsSwapped(transfer) && FoundLastField(transfer))
            shared.m_VertexData.SwapByteOrder();
    }

    // Written empty to keep the field list equal in both forms; whatever is read into it is
    // dropped.
    CompressedMesh empty;
    transfer.Transfer(empty, "m_CompressedMesh", kMeshFieldFlags);
}

template<class TransferFunction>
void Mesh::TransferCompressedData(TransferFunction& transfer)
{
    // The plain fields are stored empty and read into temporaries that are dropped.
    dynamic_array<uint8_t> indices(kMemTempAlloc);
    TransferAlignedArray(transfer, indices, "m_IndexBuffer", kMeshFieldFlags);
    dynamic_array<BoneInfluence4> skin(kMemTempAlloc);
    TransferSkin(transfer, skin);
    VertexData vertices;
    transfer.Transfer(vertices, "m_VertexData", kMeshFieldFlags);
    transfer.Align();

    CompressedMesh compressed;
    if constexpr (TransferFunction::IsWriting())
        compressed.Compress(*this, GetCompressionBitSizes(m_MeshCompression));
    transfer.Transfer(compressed, "m_CompressedMesh", kMeshFieldFlags);
    if constexpr (TransferFunction::IsReading())
    {
        // When the field is missing, decompressing would replace the mesh with the content of an
        // empty object, so the mesh is left as it is.
        if (FoundLastField(transfer))
            compressed.Decompress(*this);
    }
}

template<class TransferFunction>
void Mesh::TransferOldVertexArrays(TransferFunction& transfer)
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv0, uv1;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colors;
    transfer.Transfer(positions, "m_Vertices", kMeshFieldFlags);
    transfer.Transfer(uv0, "m_UV", kMeshFieldFlags);
    transfer.Transfer(uv1, "m_UV1", kMeshFieldFlags);
    transfer.Transfer(tangents, "m_Tangents", kMeshFieldFlags);
    transfer.Transfer(normals, "m_Normals", kMeshFieldFlags);
    transfer.Transfer(colors, "m_Colors", kMeshFieldFlags);

    // The positions decide the vertex count. With 100 positions and 80 normals the mesh gets 100
    // vertices, and the last 20 normals are not written by the copy.
    const uint32_t count = uint32_t(positions.size());
    uint32_t mask = 0;
    const std::pair<int, bool> present[] = {{kShaderChannelVertex, !positions.empty()}, {kShaderChannelNormal, !normals.empty()}, {kShaderChannelColor, !colors.empty()}, {kShaderChannelTexCoord0, !uv0.empty()}, {kShaderChannelTexCoord1, !uv1.empty()}, {kShaderChannelTangent, !tangents.empty()}};
    // One bit per channel that has stored data, so an array that was empty gets no channel.
    for (const auto& [channel, stored] : present)
        mask |= stored ? 1u << channel : 0u;
    // Resized only when the count or the set of channels differs; the copies below then write into
    // the channels of the existing layout.
    if (GetVertexCount() != count || GetChannelMask() != mask)
    {
        uint32_t layout[kMaxVertexStreams];
        GetStreamsLayout(layout);
        ResizeVerticesImpl(count, mask, 0, kDefaultVertexChannelFormats, layout);
    }
    CopyOldArray(*this, kShaderChannelVertex, positions, 3, count);
    CopyOldArray(*this, kShaderChannelNormal, normals, 3, count);
    CopyOldArray(*this, kShaderChannelTexCoord0, uv0, 2, count);
    CopyOldArray(*this, kShaderChannelTexCoord1, uv1, 2, count);
    CopyOldArray(*this, kShaderChannelTangent, tangents, 4, count);
    // Null when the mesh has no colour channel of this format, as when no colours were stored.
    const StridedChannel<ColorRGBA32> out = GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
    if (out.data != nullptr)
    {
        for (uint32_t v = 0; v < std::min<uint32_t>(count, uint32_t(colors.size())); ++v)
            out.At(v) = colors[v];
    }
}

template<class TransferFunction>
void Mesh::TransferBakedCollisionMeshes(TransferFunction& transfer)
{
    // The writer never stores cooked data: both arrays are written empty.
    dynamic_array<uint8_t> convex(kMemTempAlloc);
    dynamic_array<uint8_t> triangles(kMemTempAlloc);
    TransferAlignedArray(transfer, convex, "m_BakedConvexCollisionMesh", kMeshFieldFlags);
    TransferAlignedArray(transfer, triangles, "m_BakedTriangleCollisionMesh", kMeshFieldFlags);
    if constexpr (TransferFunction::IsReading())
    {
        // Kind 1 is the convex mesh and 0 the triangle mesh, the same numbers AdoptCookedData uses
        // to pick its slot.
        m_CollisionCache.AdoptCookedData(1, convex.data(), convex.size());
        m_CollisionCache.AdoptCookedData(0, triangles.data(), triangles.size());
    }
}

// Builds a physics mesh from cooked bytes and puts it in the cache, which owns it from then on.
// Empty data or an absent physics module leaves the cached mesh in place.
void CollisionMeshCache::AdoptCookedData(int kind, const uint8_t* bytes, size_t byteCount)
{
    IPhysics* physics = GetIPhysics();
    if (byteCount == 0 || physics == nullptr)
        return;
    void* mesh = physics->CreateMeshFromCookedData(kind, bytes, byteCount);
    void*& slot = kind == 1 ? convexMesh : triangleMesh;
    // The slot is about to be overwritten, so the mesh it holds is released first, through the
    // call that fits its kind.
    if (slot != nullptr)
    {
        if (kind == 1)
            physics->ReleaseConvexMesh(slot);
        else
            physics->ReleaseTriangleMesh(slot);
    }
    slot = mesh;
}

bool Mesh::FitsCompressedForm() const
{
    // An index takes two bytes, so a buffer of 600 bytes counts as 300 indices.
    return GetVertexCount() <= CompressedMesh::kMaxVertices && m_SharedData->m_IndexBuffer.size() / 2 <= CompressedMesh::kMaxIndices;
}

// Repairs what was read instead of refusing the mesh: each failed check empties, recomputes or
// drops just the part concerned and logs it. Sub-meshes come first, so the bounds are recomputed
// with ranges that are already valid.
void Mesh::CheckReadData()
{
    SharedMeshData& shared = *m_SharedData;
    const uint32_t vertexCount = GetVertexCount();
    const size_t indexBytes = shared.m_IndexBuffer.size();
    // Draws and the triangle forms trust every sub-mesh to lie inside the indices and vertices.
    // Dynamic batching copies a sub-mesh's vertex range and rebases its indices by the range's
    // start, so the range must hold every index; one that does not is taken from the indices.
    int dropped = 0;
    int ranged = 0;
    for (int i = 0; i < GetSubMeshCount(); ++i)
    {
        SubMesh& subMesh = m_SubMeshes[size_t(i)];
        // Summed in 64 bits so that bad values cannot wrap: a first byte of 4294967294 with 3
        // indices ends at 4294967300, while 32 bits would give 4 and pass.
        const uint64_t end = uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * 2;
        // An odd first byte is refused as well, because the indices are read as 16-bit values from
        // that offset.
        bool fits = subMesh.firstByte % 2 == 0 && end <= indexBytes &&
                    uint64_t(subMesh.firstVertex) + subMesh.vertexCount <= vertexCount;
        bool inRange = true;
        // The indices may be read only once their range is known to lie inside the buffer. With no
        // indices there is no lowest or highest to look at.
        if (fits && subMesh.indexCount > 0)
        {
            const uint16_t* indices = reinterpret_cast<const uint16_t*>(shared.m_IndexBuffer.data() + subMesh.firstByte);
            const auto [low, high] = std::minmax_element(indices, indices + subMesh.indexCount);
            fits = *high < vertexCount;
            // The end is exclusive: first vertex 10 with 5 vertices holds indices 10 to 14, and an
            // index of 15 makes the range be recomputed.
            inRange = *low >= subMesh.firstVertex && *high < uint64_t(subMesh.firstVertex) + subMesh.vertexCount;
        }
        if (fits)
        {
            if (!inRange)
            {
                RecalculateSubMeshVertexRange(i);
                ++ranged;
            }
            continue;
        }
        // The sub-mesh is emptied but not removed, so the ones after it keep their numbers.
        subMesh.firstByte = 0;
        subMesh.indexCount = 0;
        subMesh.firstVertex = 0;
        subMesh.vertexCount = 0;
        ++dropped;
    }
    if (dropped > 0)
        ErrorStringObjectMsg(GetInstanceID(), "Mesh '%s': %d sub-meshes reach past its %u vertices or %u index bytes and draw nothing",
                             GetName(), dropped, vertexCount, unsigned(indexBytes));
    if (ranged > 0)
        LogMessageFormat(kLogModeWarning, GetInstanceID(), __LINE__,
                         "Mesh '%s': %d sub-meshes have vertex ranges that miss some of their indices; the ranges are taken from the indices",
                         GetName(), ranged);
    // Culling and the distance sort need numbers.
    bool finiteBounds = IsFinite(m_LocalAABB);
    // One bad sub-mesh box is enough to have all bounds recomputed.
    for (const SubMesh& subMesh : m_SubMeshes)
        finiteBounds = finiteBounds && IsFinite(subMesh.localAABB);
    if (!finiteBounds)
    {
        RecalculateBounds();
        // The vertices may themselves hold values that are not finite, and recomputing then gives
        // no usable box. A zero box at the origin takes its place.
        if (!IsFinite(m_LocalAABB))
            m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        for (SubMesh& subMesh : m_SubMeshes)
        {
            if (!IsFinite(subMesh.localAABB))
                subMesh.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        }
        LogMessageFormat(kLogModeWarning, GetInstanceID(), __LINE__,
                         "Mesh '%s' has bounds that are not numbers or not finite; they are taken from its vertices", GetName());
    }
    // Skinning reads one influence per vertex.
    if (!shared.m_Skin.empty() && shared.m_Skin.size() != vertexCount)
    {
        ErrorStringObjectMsg(GetInstanceID(), "Mesh '%s' has %u bone influences for %u vertices; its skin is dropped",
                             GetName(), unsigned(shared.m_Skin.size()), vertexCount);
        shared.m_Skin.clear();
    }
    // The shapes are transferred before the vertex data, so their vertex indices can be checked
    // against the count only now.
    if (!m_Shapes.IsConsistent(vertexCount))
    {
        ErrorStringObjectMsg(GetInstanceID(), "Mesh '%s' has blend shapes reaching outside their data or its %u vertices; they are dropped",
                             GetName(), vertexCount);
        m_Shapes.Clear();
    }
}

ZOLVA_DEFINE_TRANSFER_SLOTS(Mesh)
