// What can be done to a mesh while the engine runs: indices and sub-meshes, vertex resizing and
// channel reads, bounds, clearing, device adaptation and transformed copies. Every change first
// unshares the CPU data and records what changed for the next upload.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData/TriangleStrips.h"
#include "Runtime/ObjectModel/EngineMessages.h"

namespace
{
const uint32_t kPositionBit = 1u << kShaderChannelVertex;
const uint32_t kColorBit = 1u << kShaderChannelColor;
// Skinned and blend-shaped meshes keep what skinning rewrites in one compact stream.
const uint32_t kSkinnedStream0 = 0x83;
// The complement of the other mask within eight bits: 0x83 has bits 0, 1 and 7, 0x7C has bits 2 to
// 6, so no channel lands in both streams.
const uint32_t kSkinnedStream1 = 0x7C;

// Counts what n indices draw, dropping an incomplete last primitive: 7 indices make 2 triangles, a
// strip of 5 or a line strip of 6. Quads count as two triangles each, and an unknown topology
// counts as nothing.
int PrimitiveCount(int topology, uint32_t n)
{
    switch (topology)
    {
        case kPrimitiveTriangles:
            return int(n / 3);
        case kPrimitiveTriangleStrip:
            // n is unsigned, so without the test 0 or 1 indices would wrap to a huge count.
            return n >= 2 ? int(n - 2) : 0;
        case kPrimitiveQuads:
            // Dividing first drops a partial quad: 10 indices give 2 quads, hence 4 triangles,
            // where 10 * 2 / 4 would give 5.
            return int(n / 4 * 2);
        case kPrimitiveLines:
            return int(n / 2);
        case kPrimitiveLineStrip:
            return n >= 1 ? int(n - 1) : 0;
        case kPrimitivePoints:
            return int(n);
        default:
            return 0;
    }
}

// The index at position i of a 16- or 32-bit source.
uint32_t SourceIndex(const void* indices, uint32_t i, bool sixteenBit)
{
    if (sixteenBit)
        return static_cast<const uint16_t*>(indices)[i];
    return static_cast<const uint32_t*>(indices)[i];
}

// Bounds of points as centre and extent; zero for none.
class BoundsBuilder
{
public:
    void Add(const Vector3f& p)
    {
        // The running bound is the first argument, so a NaN coordinate compares false and leaves
        // the bound as it was.
        m_Min = Vector3f(std::min(m_Min.x, p.x), std::min(m_Min.y, p.y), std::min(m_Min.z, p.z));
        m_Max = Vector3f(std::max(m_Max.x, p.x), std::max(m_Max.y, p.y), std::max(m_Max.z, p.z));
        m_Any = true;
    }
    AABB Get() const
    {
        // With no point added the limits are still infinite, and their sum would make the centre
        // NaN.
        if (!m_Any)
            return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        // The extent is half the size: x values from 2 to 6 give centre 4 and extent 2.
        return AABB((m_Max + m_Min) * 0.5f, (m_Max - m_Min) * 0.5f);
    }

private:
    // Has to stay declared before m_Min and m_Max, because members are initialised in declaration
    // order and both read it.
    const float kInf = std::numeric_limits<float>::infinity();
    Vector3f m_Min = Vector3f(kInf, kInf, kInf);
    Vector3f m_Max = Vector3f(-kInf, -kInf, -kInf);
    bool m_Any = false;
};

// memcpy puts no alignment demand on the address, which is a byte offset into interleaved vertex
// data.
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

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector squashed to almost nothing, for instance by a flattening matrix, becomes zero
    // instead of being divided by a tiny length. (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    if (length <= 1e-5f)
        return Vector3f(0, 0, 0);
    return Vector3f(v.x / length, v.y / length, v.z / length);
}
}

// Indices and sub-meshes.

bool Mesh::SetIndices(const void* indices, uint32_t count, int subMesh, int topology, int flags)
{
    // The checks below all run before SetSubMeshIndexData, so a refused call has unshared the data
    // but changed no index and no record.
    UnshareMeshData();
    const bool reserveOnly = (flags & kIndicesReserveOnly) != 0;
    // Null is accepted with a zero count, which empties the sub-mesh, and when reserving, where
    // nothing is read from it.
    if (indices == nullptr && count != 0 && !reserveOnly)
    {
        LogMeshError("failed setting triangles. triangles is NULL");
        return false;
    }
    // Negative indices would address another sub-mesh's record.
    if (subMesh < 0 || uint32_t(subMesh) >= m_SubMeshes.size())
    {
        LogMeshError("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        LogMeshError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    if (!reserveOnly)
    {
        // Stored in 16 bits, an index above 65535 would name another vertex.
        const uint32_t limit = std::min<uint32_t>(GetVertexCount(), 65536);
        const bool sixteenBit = (flags & kIndices16Bit) != 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            // With 100 vertices the last accepted index is 99. With 70000 vertices the limit is
            // 65536, so 65535 passes and 65536 is refused. One bad index refuses the whole call.
            if (SourceIndex(indices, i, sixteenBit) >= limit)
            {
                ErrorStringObjectMsg(GetInstanceID(),
                                     "Failed setting triangles. Some indices are referencing out of bounds vertices. "
                                     "IndexCount: %d, VertexCount: %d",
                                     int(count), int(GetVertexCount()));
                return false;
            }
        }
    }
    SetSubMeshIndexData(subMesh, count, indices, topology, flags);
    // Reserved indices are not written yet: the caller fills them and then asks for the range.
    if (reserveOnly)
    {
        SubMesh& record = m_SubMeshes[size_t(subMesh)];
        record.firstVertex = 0;
        record.vertexCount = 0;
    }
    else if (flags & kIndicesWholeMeshRange)
    {
        // Saves a scan of the indices: sub-mesh 0 takes all vertices and the mesh's bounds as they
        // stand, so m_LocalAABB has to be current.
        SubMesh& first = m_SubMeshes[0];
        first.firstVertex = 0;
        first.vertexCount = GetVertexCount();
        first.localAABB = m_LocalAABB;
    }
    else
    {
        RecalculateSubMeshVertexRange(subMesh);
        if (!(flags & kIndicesRangeOnly))
        {
            RecalculateSubMeshBounds(subMesh);
            NotifyBoundsChanged();
        }
    }
    if (flags & kIndicesMarkCollisionStale)
        m_CollisionCache.MarkDirty();
    // Channel mask 0 adds no vertex upload; the second argument marks the indices and drops what
    // was derived from the old triangles.
    SetChannelsDirty(0, true);
    return true;
}

bool Mesh::SetIndices16(const uint16_t* indices, uint32_t count, int subMesh, int topology)
{
    return SetIndices(indices, count, subMesh, topology, kIndices16Bit | kIndicesMarkCollisionStale);
}

// Resizes the sub-mesh's slice of the index buffer in place, then fills it. Slices lie back to
// back as 16-bit indices, so a new size moves the later ones. With counts 6 and 3 the slices start
// at bytes 0 and 12; growing the first to 9 inserts 6 bytes at 12, and the second then starts at
// 18.
void Mesh::SetSubMeshIndexData(int subMesh, uint32_t count, const void* indices, int topology, int flags)
{
    dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    SubMesh& record = m_SubMeshes[size_t(subMesh)];
    const size_t oldBytes = 2 * size_t(record.indexCount);
    const size_t newBytes = 2 * size_t(count);
    if (newBytes > oldBytes)
    {
        // The clamp keeps the insertion point inside the buffer when the record claims more bytes
        // than the buffer holds.
        const size_t end = std::min<size_t>(record.firstByte + oldBytes, bytes.size());
        const std::vector<uint8_t> zeros(newBytes - oldBytes, 0);
        bytes.insert(bytes.begin() + end, zeros.data(), zeros.data() + zeros.size());
    }
    else if (newBytes < oldBytes)
    {
        // The bytes go from the front of the slice. Which ones go does not matter, as the rest are
        // overwritten below or, after a reservation, by the caller.
        const size_t start = std::min<size_t>(record.firstByte, bytes.size());
        const size_t removed = std::min(oldBytes - newBytes, bytes.size() - start);
        bytes.erase(bytes.begin() + start, bytes.begin() + start + removed);
    }
    record.indexCount = count;
    record.topology = topology;
    // Runs front to back because each start derives from the record before it, and needs the new
    // indexCount stored above.
    for (size_t j = size_t(subMesh) + 1; j < m_SubMeshes.size(); ++j)
        m_SubMeshes[j].firstByte = m_SubMeshes[j - 1].firstByte + 2 * m_SubMeshes[j - 1].indexCount;
    if (flags & kIndicesReserveOnly)
        return;
    // Taken after the insert or erase, which may have moved the buffer's storage.
    uint16_t* out = reinterpret_cast<uint16_t*>(bytes.data() + record.firstByte);
    const bool sixteenBit = (flags & kIndices16Bit) != 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The narrowing loses nothing, since SetIndices has refused indices of 65536 and above.
        const uint16_t index = uint16_t(SourceIndex(indices, i, sixteenBit));
        memcpy(out + i, &index, 2);
    }
}

// Shrinking cuts records and their indices off the end, growing appends records without indices.
// recomputeBounds has an effect only when the count does not shrink.
void Mesh::SetSubMeshCount(uint32_t count, bool recomputeBounds)
{
    UnshareMeshData();
    dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    // Leaves no record at all, unlike Clear, which keeps a placeholder. SetIndices then refuses
    // any sub-mesh until the count is raised again.
    if (count == 0)
    {
        bytes.clear();
        m_SubMeshes.clear();
        return;
    }
    if (count < m_SubMeshes.size())
    {
        // Everything from the first dropped slice on goes: with slices at bytes 0, 12 and 18 and a
        // count of 1, the buffer is cut at 12. The start has to be read before the records are
        // resized.
        bytes.resize(std::min<size_t>(m_SubMeshes[count].firstByte, bytes.size()));
        m_SubMeshes.resize(count);
        return;
    }
    while (m_SubMeshes.size() < count)
    {
        SubMesh subMesh;
        // New records all start at the end of the buffer; SetSubMeshIndexData moves the later ones
        // once an earlier one grows.
        subMesh.firstByte = uint32_t(bytes.size());
        m_SubMeshes.push_back(subMesh);
    }
    if (recomputeBounds)
    {
        RecalculateBounds();
        NotifyBoundsChanged();
    }
}

int Mesh::GetPrimitiveCount() const
{
    int primitives = 0;
    for (const SubMesh& subMesh : m_SubMeshes)
        primitives += PrimitiveCount(subMesh.topology, subMesh.indexCount);
    return primitives;
}

// The result of each append is ignored, so a sub-mesh of lines or points logs an error and the
// triangles of the others are still collected.
void Mesh::GetAllTriangles(std::vector<int32_t>& triangles) const
{
    triangles.clear();
    for (int subMesh = 0; subMesh < GetSubMeshCount(); ++subMesh)
        AppendTriangles(triangles, subMesh);
}

bool Mesh::AppendTriangles(std::vector<int32_t>& triangles, int subMesh) const
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        LogMeshError("Failed getting triangles. Submesh index is out of bounds.");
        return false;
    }
    const SubMesh& record = m_SubMeshes[size_t(subMesh)];
    if (record.topology != kPrimitiveTriangles && record.topology != kPrimitiveTriangleStrip &&
        record.topology != kPrimitiveQuads)
    {
        LogMeshError("Failed getting triangles. Submesh topology is lines or points.");
        return false;
    }
    const uint16_t* indices = GetSubMeshIndexData(subMesh);
    // A sub-mesh without index data is a success that adds nothing; false is kept for a bad index
    // or topology.
    if (indices == nullptr)
        return true;
    const uint32_t count = record.indexCount;
    if (record.topology == kPrimitiveTriangles)
        triangles.insert(triangles.end(), indices, indices + count);
    else if (record.topology == kPrimitiveTriangleStrip)
        DestripifyAppend(indices, count, triangles);
    else
    {
        for (uint32_t quad = 0; quad < count / 4; ++quad)
        {
            const uint16_t* q = indices + 4 * quad;
            // Splits along the diagonal from the first to the third corner, keeping the winding:
            // 4, 5, 6, 7 becomes 4, 5, 6 and 4, 6, 7.
            triangles.insert(triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        }
    }
    return true;
}

// Nothing is marked dirty here, so whoever writes through the pointer has to report the change
// afterwards. The pointer holds until the buffer is next resized or replaced.
uint16_t* Mesh::GetIndexBufferForWrite()
{
    UnshareMeshData();
    dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    return bytes.empty() ? nullptr : reinterpret_cast<uint16_t*>(bytes.data());
}

void Mesh::SwapIndexBytes()
{
    dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    // The bound i + 1 leaves an odd last byte alone. Running the swap twice restores the buffer.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// Vertex data.

void Mesh::GetStreamsLayout(uint32_t* streamMasks) const
{
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.vertices.empty())
    {
        const uint32_t skinned[kMaxVertexStreams] = {kSkinnedStream0, kSkinnedStream1, 0, 0};
        std::copy(skinned, skinned + kMaxVertexStreams, streamMasks);
        return;
    }
    m_SharedData->m_VertexData.GetStreamChannelMasks(streamMasks);
    // Stream 0 takes each channel the other streams do not claim, present or not, so a channel
    // added later has a stream to go to. If stream 1 holds bit 2 and the others nothing, stream 0
    // gets everything but bit 2.
    streamMasks[0] = kAllVertexChannelsMask & ~(streamMasks[1] | streamMasks[2] | streamMasks[3]);
}

void Mesh::ResizeVertices(uint32_t count, uint32_t channelMask)
{
    uint32_t layout[kMaxVertexStreams];
    GetStreamsLayout(layout);
    // A format change mask of 0 means that channels already present are not asked to change
    // format.
    ResizeVerticesImpl(count, channelMask, 0, kDefaultVertexChannelFormats, layout);
}

void Mesh::ResizeVerticesWithFormats(uint32_t count, uint32_t channelMask, uint32_t formatChangeMask,
                                     const VertexChannelFormatAndDimension* formats)
{
    uint32_t layout[kMaxVertexStreams];
    GetStreamsLayout(layout);
    ResizeVerticesImpl(count, channelMask, formatChangeMask, formats, layout);
}

void Mesh::ResizeVerticesImpl(uint32_t count, uint32_t channelMask, uint32_t formatChangeMask,
                              const VertexChannelFormatAndDimension* formats, const uint32_t* streamMasks)
{
    const uint32_t current = GetChannelMask();
    // A channel whose format changes counts as added even when present. With channels 0x03 and a
    // request for 0x05, add is 0x04 and remove is 0x02.
    const uint32_t add = (channelMask & ~current) | formatChangeMask;
    const uint32_t remove = current & ~channelMask;
    // Leaves before unsharing, so a resize that changes nothing copies no data and causes no
    // upload.
    if (count == GetVertexCount() && add == 0 && remove == 0)
        return;
    UnshareMeshData();
    // The device-order flag speaks of packed colours, so existing colours that are about to leave
    // that format drop it before the conversion.
    if ((current & add & kColorBit) && formats[kShaderChannelColor].format != kChannelFormatColor)
        UnswizzleColors(true);
    m_SharedData->m_VertexData.Resize(count, add, remove, streamMasks, formats);
    // The skin holds one entry per vertex and follows the new count, with zeroed influences for
    // added vertices. An empty skin means an unskinned mesh and stays empty.
    if (!m_SharedData->m_Skin.empty() && m_SharedData->m_Skin.size() != count)
    {
        m_SharedData->m_Skin.resize(count, BoneInfluence4{});
        ClearSkinCaches();
    }
    m_VerticesDirty = true;
}

// Wraps the caller's array as a vertex buffer of one channel, so the channel copy does the work,
// conversion to the view's format included. The array needs room for GetVertexCount() elements;
// the getters below work the same way.
void Mesh::GetVertices(Vector3f* out) const
{
    VertexData view;
    view.InitSingleChannelView(out, GetVertexCount(), kShaderChannelVertex, kChannelFormatFloat, 3);
    CopyVertexChannels(GetVertexCount(), kPositionBit, m_SharedData->m_VertexData, view);
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    VertexData view;
    view.InitSingleChannelView(out, GetVertexCount(), kShaderChannelColor, kChannelFormatColor, 4);
    CopyVertexChannels(GetVertexCount(), kColorBit, m_SharedData->m_VertexData, view);
}

void Mesh::GetColors(ColorRGBA* out) const
{
    VertexData view;
    view.InitSingleChannelView(out, GetVertexCount(), kShaderChannelColor, kChannelFormatFloat, 4);
    CopyVertexChannels(GetVertexCount(), kColorBit, m_SharedData->m_VertexData, view);
}

void Mesh::GetUVs(int set, float* out, int dimension) const
{
    const int channel = kShaderChannelTexCoord0 + set;
    VertexData view;
    // The caller provides dimension floats per vertex: 100 vertices at dimension 2 need 200
    // floats.
    view.InitSingleChannelView(out, GetVertexCount(), channel, kChannelFormatFloat, uint8_t(dimension));
    CopyVertexChannels(GetVertexCount(), 1u << channel, m_SharedData->m_VertexData, view);
}

void Mesh::SetBoneWeights(const BoneInfluence4* weights, uint32_t count)
{
    UnshareMeshData();
    m_SharedData->m_Skin.assign(weights, weights + count);
    ClearSkinCaches();
    // Reports each present channel although just the weights changed, so the vertices are uploaded
    // again and, through the position channel, the bone bounds are dropped.
    SetChannelsDirty(GetChannelMask(), false);
}

void Mesh::SetBindPoses(const Matrix4x4f* poses, uint32_t count)
{
    UnshareMeshData();
    m_SharedData->m_BindPose.assign(poses, poses + count);
    ClearSkinCaches();
}

void Mesh::SetBoneNameHashes(const uint32_t* hashes, uint32_t count, uint32_t rootHash)
{
    // The hashes live in the mesh itself, not in the shared data, so nothing has to be unshared.
    m_BoneNameHashes.assign(hashes, hashes + count);
    m_RootBoneNameHash = rootHash;
}

bool BlendShapeData::IsConsistent(uint32_t vertexCount) const
{
    for (const MeshBlendShapeChannel& channel : channels)
    {
        // A channel's frames index shapes and fullWeights in parallel, so the range has to fit
        // both: frameIndex 4 with frameCount 3 needs 7 entries in each. The 64-bit sum cannot
        // overflow.
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            int64_t(channel.frameIndex) + channel.frameCount > int64_t(shapes.size()) ||
            int64_t(channel.frameIndex) + channel.frameCount > int64_t(fullWeights.size()))
            return false;
    }
    for (const MeshBlendShape& shape : shapes)
    {
        // Widened before adding, as a 32-bit sum could wrap to a small number and pass.
        if (uint64_t(shape.firstVertex) + shape.vertexCount > vertices.size())
            return false;
    }
    // Each shape vertex has to name a vertex of the mesh. Empty blend shape data passes all three
    // tests.
    return std::all_of(vertices.begin(), vertices.end(),
                       [vertexCount](const BlendShapeVertex& vertex) { return vertex.index < vertexCount; });
}

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
}

// Change tracking and bounds.

void Mesh::SetChannelsDirty(uint32_t channels, bool indicesChanged)
{
    // The flags are only raised here, so several edits add up until the next upload.
    m_VerticesDirty = m_VerticesDirty || channels != 0;
    m_IndicesDirty = m_IndicesDirty || indicesChanged;
    // Collision data and bone bounds derive from positions and triangles; a change of colours or
    // texture coordinates leaves them valid.
    if ((channels & kPositionBit) || indicesChanged)
    {
        m_CollisionCache.MarkDirty();
        m_BonesBounds = dynamic_array<MinMaxAABB>(kMemGeometry);
    }
    // Sent last, so receivers find the flags and caches already updated.
    NotifyObjectUsers(kDidModifyMesh);
}

// Encloses the vertices, including those no index names, and each blend shape vertex at full
// offset: a vertex at x 1 with offset 2 adds a point at 3. Offsets of several shapes on one vertex
// are not summed. Users of the bounds are not told.
void Mesh::RecalculateBounds()
{
    BoundsBuilder bounds;
    const StridedChannel<const Vector3f> positions =
        GetStridedChannelConst<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    // Without position data the count is 0, which also makes each index test in the blend shape
    // loop fail, and the bounds become zero.
    const uint32_t count = positions.data != nullptr ? GetVertexCount() : 0;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(positions.data);
    for (uint32_t v = 0; v < count; ++v)
        bounds.Add(ReadVector3(base + size_t(v) * positions.stride));
    for (const BlendShapeVertex& shape : m_Shapes.vertices)
    {
        if (shape.index < count)
            bounds.Add(ReadVector3(base + size_t(shape.index) * positions.stride) + shape.vertex);
    }
    m_LocalAABB = bounds.Get();
    for (int subMesh = 0; subMesh < GetSubMeshCount(); ++subMesh)
        RecalculateSubMeshBounds(subMesh);
}

void Mesh::RecalculateBoundsAndNotify()
{
    RecalculateBounds();
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubMeshBounds(int subMesh)
{
    BoundsBuilder bounds;
    const StridedChannel<const Vector3f> positions =
        GetStridedChannelConst<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    const uint16_t* indices = GetSubMeshIndexData(subMesh);
    SubMesh& record = m_SubMeshes[size_t(subMesh)];
    if (positions.data != nullptr && indices != nullptr)
    {
        const uint8_t* base = reinterpret_cast<const uint8_t*>(positions.data);
        for (uint32_t i = 0; i < record.indexCount; ++i)
        {
            // The vertex count may have shrunk since the indices were set; an index beyond it is
            // skipped instead of read past the data.
            if (indices[i] < GetVertexCount())
                bounds.Add(ReadVector3(base + size_t(indices[i]) * positions.stride));
        }
    }
    record.localAABB = bounds.Get();
}

void Mesh::RecalculateSubMeshVertexRange(int subMesh)
{
    SubMesh& record = m_SubMeshes[size_t(subMesh)];
    const uint16_t* indices = GetSubMeshIndexData(subMesh);
    // An empty range has no smallest element to dereference below, so it is answered here.
    if (indices == nullptr || record.indexCount == 0)
    {
        record.firstVertex = 0;
        record.vertexCount = 0;
        return;
    }
    const auto [low, high] = std::minmax_element(indices, indices + record.indexCount);
    record.firstVertex = *low;
    // Both ends count: indices 7, 4 and 9 give firstVertex 4 and vertexCount 6, including vertices
    // in between that no index names.
    record.vertexCount = uint32_t(*high) - *low + 1;
}

// subMesh has to be a valid index. Unlike SetBounds, this notifies nobody.
void Mesh::SetSubMeshBounds(int subMesh, const AABB& bounds)
{
    m_SubMeshes[size_t(subMesh)].localAABB = bounds;
}

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    // Read before the vertex data goes, because the change report at the end still needs the
    // channels the mesh had.
    const uint32_t channels = GetChannelMask();
    m_SubMeshes.clear();
    // One empty record remains, so sub-mesh 0 exists and SetIndices can fill it without a call to
    // SetSubMeshCount.
    SubMesh placeholder;
    placeholder.topology = kSubMeshTopologyNone;
    m_SubMeshes.push_back(placeholder);
    m_Shapes.Clear();
    m_SharedData->m_IndexBuffer.clear();
    if (GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            // The skin is dropped further down, so a skinned mesh still gets its two-stream layout
            // here. The channel mask is unchanged, so just the vertices go.
            uint32_t layout[kMaxVertexStreams];
            GetStreamsLayout(layout);
            ResizeVerticesImpl(0, channels, 0, kDefaultVertexChannelFormats, layout);
        }
        else
        {
            // The swap leaves the old data in the local, which frees it at the end of the block.
            VertexData empty;
            m_SharedData->m_VertexData.Swap(empty);
            m_VerticesDirty = true;
        }
    }
    m_SharedData->m_Skin = dynamic_array<BoneInfluence4>(GetMemoryLabel());
    m_ColorsInDeviceOrder = 0;
    ClearSkinCaches();
    SetChannelsDirty(channels, true);
}

// Device adaptation.

void Mesh::ConvertUnsupportedChannelFormats()
{
    VertexChannelFormatAndDimension formats[kShaderChannelCount];
    m_SharedData->m_VertexData.GetChannelFormatsAndDimensions(formats);
    uint32_t converted = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        // Half floats are the one format converted, and only on a device that cannot read them.
        if (!m_SharedData->m_VertexData.HasChannel(channel) || formats[channel].format != kChannelFormatFloat16 ||
            GetGraphicsCaps().hasHalfVertexFormat)
            continue;
        formats[channel].format = kChannelFormatFloat;
        // Normals come out as three full floats, whatever their dimension was.
        if (channel == kShaderChannelNormal)
            formats[channel].dimension = 3;
        converted |= 1u << channel;
    }
    if (converted != 0)
    {
        // Done only once a channel needs converting, so a mesh the device can read as it is stays
        // shared.
        UnshareMeshData();
        uint32_t layout[kMaxVertexStreams];
        GetStreamsLayout(layout);
        // The converted channels go in as added ones, the way ResizeVerticesImpl passes a format
        // change; the vertex count stays.
        m_SharedData->m_VertexData.Resize(GetVertexCount(), converted, 0, layout, formats);
        m_VerticesDirty = true;
    }
    // Runs after the conversion because it reads the final colour format: half-float colours have
    // just become floats and do not count as packed.
    SwizzleColorsForDevice(true);
}

// Both colour orders store the same bytes on this platform: only the flag changes.
void Mesh::SwizzleColorsForDevice(bool)
{
    const ChannelInfo& color = m_SharedData->m_VertexData.GetChannel(kShaderChannelColor);
    m_ColorsInDeviceOrder = color.dimension != 0 && color.format == kChannelFormatColor ? 1 : 0;
}

void Mesh::UnswizzleColors(bool)
{
    m_ColorsInDeviceOrder = 0;
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    UnshareMeshData();
    // Both references are taken after unsharing, which may have given this mesh another
    // m_SharedData.
    const VertexData& from = source.m_SharedData->m_VertexData;
    VertexData& to = m_SharedData->m_VertexData;
    // When the mesh is its own source, the data is already in place and is transformed where it
    // lies.
    if (&from != &to)
    {
        VertexData copy(from, from.GetChannelMask());
        to.Swap(copy);
    }
    const uint32_t count = to.GetVertexCount();
    if (to.GetDataPtr() != nullptr)
    {
        Matrix3x3f normalMatrix(matrix);
        // Normals need the inverse transpose to stay perpendicular to the surface: a scale of 2
        // along x halves their x before normalising. Tangents lie in the surface and take the
        // plain upper matrix.
        normalMatrix.InvertTranspose();
        const Matrix3x3f upper(matrix);
        const VertexData::StridedPointer positions = to.GetStridedChannelAt(kShaderChannelVertex, 0);
        const VertexData::StridedPointer normals = to.GetStridedChannelAt(kShaderChannelNormal, 0);
        const VertexData::StridedPointer tangents = to.GetStridedChannelAt(kShaderChannelTangent, 0);
        // ReadVector3 and WriteVector3 handle three raw floats, so a channel in another format or
        // with fewer components is copied but not transformed.
        const bool floatPositions = to.GetChannel(kShaderChannelVertex).format == kChannelFormatFloat &&
                                    to.GetChannel(kShaderChannelVertex).dimension >= 3;
        const bool floatNormals = to.GetChannel(kShaderChannelNormal).format == kChannelFormatFloat &&
                                  to.GetChannel(kShaderChannelNormal).dimension >= 3;
        const bool floatTangents = to.GetChannel(kShaderChannelTangent).format == kChannelFormatFloat &&
                                   to.GetChannel(kShaderChannelTangent).dimension >= 3;
        for (uint32_t v = 0; v < count; ++v)
        {
            if (positions.data != nullptr && floatPositions)
            {
                uint8_t* p = positions.data + size_t(v) * positions.stride;
                WriteVector3(p, matrix.MultiplyPoint3(ReadVector3(p)));
            }
            if (normals.data != nullptr && floatNormals)
            {
                uint8_t* n = normals.data + size_t(v) * normals.stride;
                WriteVector3(n, NormalizedOrZero(normalMatrix.MultiplyVector3(ReadVector3(n))));
            }
            if (tangents.data != nullptr && floatTangents)
            {
                uint8_t* t = tangents.data + size_t(v) * tangents.stride;
                // Writes three components, so a fourth one in the tangent keeps the source's
                // value.
                WriteVector3(t, NormalizedOrZero(upper.MultiplyVector3(ReadVector3(t))));
            }
        }
    }
    if (source.m_SharedData != m_SharedData)
    {
        m_SharedData->m_IndexBuffer = source.m_SharedData->m_IndexBuffer;
        m_SharedData->m_Skin = source.m_SharedData->m_Skin;
    }
    if (&source != this)
        m_SubMeshes = source.m_SubMeshes;
    // The colour bytes were copied as they were, so the flag describing their order goes with
    // them.
    m_ColorsInDeviceOrder = source.m_ColorsInDeviceOrder;
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionCache.MarkDirty();
    SetChannelsDirty(from.GetChannelMask(), true);
    ClearSkinCaches();
}
