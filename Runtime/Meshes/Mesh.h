#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/ObjectModel/ConstantString.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Textures/Sprites/RendererList.h"

class VertexFormat;
struct MessageIdentifier;

// PrimitiveTopology of a sub-mesh; -1 marks the placeholder of a new or cleared mesh.
enum
{
    kSubMeshTopologyNone = -1
};

// One range of the mesh's index buffer. The first seven fields are the device's draw range.
struct SubMesh
{
    int32_t topology = 0;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t reserved = 0;
    // Strip and quad sub-meshes: their triangle list in the GPU index buffer, placed by the upload.
    uint32_t triangleFirstByte = 0;
    uint32_t triangleIndexCount = 0;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    // Stored without the draw-only fields; a version-1 record names its topology by "isTriStrip"
    // (a record without it is triangles).
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        if (transfer.IsOldVersion(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            topology = isTriStrip != 0 ? 1 : 0;
        }
    }
};

// A blend-shape vertex: offsets from the mesh vertex `index`.
struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

// One frame of a blend shape: vertexCount records of the shared vertex array from firstVertex.
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};

// A named blend-shape channel: frameCount shapes (and full weights) from frameIndex.
struct MeshBlendShapeChannel
{
    ConstantString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::string text = name.c_str();
        transfer.Transfer(text, "name");
        if (transfer.IsReading())
            name.Assign(text.c_str(), kMemGeometry);
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kMemDynamicArray};
    dynamic_array<MeshBlendShape> shapes{kMemDynamicArray};
    std::vector<MeshBlendShapeChannel> channels;
    // One weight per shape: the channel weight at which that frame applies fully.
    dynamic_array<float> fullWeights{kMemDynamicArray};

    // Whether every channel's frames lie inside the shapes and weights, and every shape's vertex
    // records inside the vertex array, naming vertices below vertexCount.
    bool IsConsistent(uint32_t vertexCount) const;
    void Clear();

    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }
};

// A user of a mesh links one of these into the mesh's user list; the mesh sends it
// "OnDidModifyMesh", "OnDidModifyMeshBounds" and "OnDidModifyMeshDelete". Owned by the user;
// unlinks itself when destroyed.
class MeshUserNode : public IntrusiveListLink<MeshUserNode>
{
public:
    explicit MeshUserNode(Object* user = nullptr) : m_User(user) {}
    ~MeshUserNode() { Unlink(); }
    MeshUserNode(const MeshUserNode&) = delete;
    MeshUserNode& operator=(const MeshUserNode&) = delete;
    Object* GetUser() const { return m_User; }

private:
    Object* m_User;
};

// The physics meshes cooked from a mesh, through the physics module (null without one).
struct CollisionMeshCache
{
    void* triangleMesh = nullptr;
    void* convexMesh = nullptr;
    bool stale = false;

    void MarkDirty();
    void Release();
    // The physics module's mesh of kind (1 convex, 0 triangle) from cooked bytes replaces the
    // cached one; nothing happens for no bytes or without a physics module.
    void AdoptCookedData(int kind, const uint8_t* bytes, size_t byteCount);
};

// {pointer to a channel in one vertex, stride}. A null pointer: the channel cannot be read as
// asked (stride 0: wrong format or dimension; stride 1: absent channel or no vertex bytes).
template<class T>
struct StridedChannel
{
    T* data;
    uint32_t stride;

    T& At(uint32_t vertex) const
    {
        using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
        return *reinterpret_cast<T*>(reinterpret_cast<Byte*>(data) + size_t(vertex) * stride);
    }
};

// The engine's geometry asset: vertex channels, 16-bit indices cut into sub-meshes, bone
// influences, blend-shape vertices and bounds, with its GPU copy. The CPU data lives in a
// SharedMeshData that the mesh copies before writing while other holders read it. Created by the
// class factory, destroyed through the engine's destroy path; main thread only, except
// AwakeOnLoadingThread.
class Mesh : public NamedObject, public IBatchMesh
{
public:
    enum
    {
        kClassID = 43
    };
    // SetIndices flags.
    enum
    {
        kIndices16Bit = 1,
        kIndicesMarkCollisionStale = 4,
        kIndicesReserveOnly = 8,
        kIndicesWholeMeshRange = 0x10,
        kIndicesRangeOnly = 0x20
    };
    // m_MeshUsageFlags bits.
    enum
    {
        kBuildConvexCollisionMesh = 2,
        kBuildTriangleCollisionMesh = 4
    };

    explicit Mesh(MemLabelId label);
    ~Mesh() override;

    int GetClassIDVirtual() const override { return kClassID; }
    static const char* GetTypeString() { return "Mesh"; }
    bool IsBulkDataObject() const override { return true; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;
    void CleanupBeforeDestroy() override;

    static void RegisterClass();
    static void InstallClassCallbacks();

    // The six serialization passes over one field list (MeshTransfer.cpp). A read replaces the
    // mesh's data, plain or unpacked from its compressed record; a clone always carries the plain
    // data. A read whose sub-meshes, skin or blend shapes do not fit the vertices and indices read
    // logs the mesh's name and drops (or empties) the parts that do not fit.
    ZOLVA_TRANSFER_SLOTS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // 0 plain; 1 to 3 the compression presets the write pass packs with.
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }

    // Copy-on-write: a block other holders reference is copied before any change.
    void UnshareMeshData();
    // One more reference for a reader on another thread; it drops it with Release.
    SharedMeshData* AcquireSharedMeshData();
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    // Brings the GPU copy up to date when something changed.
    void UploadToGpu();
    // Uploads, then frees the CPU copy of a mesh that is not readable and has no bone influences,
    // keeping the vertices or indices when asked to.
    void UploadMeshData(bool markNoLongerReadable);
    void MarkDynamic() { m_IsDynamic = 1; }
    void SetBufferMode(uint8_t mode) { m_BufferMode = mode; }

    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    uint32_t GetMeshHandle() const { return m_MeshHandle; }
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }

    // Users and intermediate renderers.
    void AddObjectUser(MeshUserNode& node);
    void NotifyObjectUsers(const MessageIdentifier& message);
    RendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    // Physics meshes: cached, else made by the physics module; null without one.
    void* GetSharedTriangleCollisionMesh();
    void* GetSharedConvexCollisionMesh();

    // Indices and sub-meshes. SetIndices refuses (logs, returns false, changes nothing) a null
    // source, a sub-mesh out of range, a triangle count not a multiple of 3, and an index at or
    // above the vertex count or above 65535. With kIndicesReserveOnly the indices are left for the
    // caller to write (GetIndexBufferForWrite) and the sub-mesh's range stays empty until it asks
    // for it (RecalculateSubMeshVertexRange).
    bool SetIndices(const void* indices, uint32_t count, int subMesh, int topology, int flags);
    bool SetIndices16(const uint16_t* indices, uint32_t count, int subMesh, int topology);
    void SetSubMeshCount(uint32_t count, bool recomputeBounds);
    uint32_t GetSubMeshCountUnsigned() const { return uint32_t(m_SubMeshes.size()); }
    const SubMesh& GetSubMeshRecord(int subMesh) const { return m_SubMeshes[size_t(subMesh)]; }
    uint32_t GetIndexCount() const { return uint32_t(m_SharedData->m_IndexBuffer.size() / 2); }
    // The whole index buffer, every sub-mesh's indices one after another, for a caller that fills
    // indices it reserved (SetIndices with kIndicesReserveOnly); unshared first, null when empty.
    uint16_t* GetIndexBufferForWrite();
    // The mesh's primitives: two per quad.
    int GetPrimitiveCount() const;
    void GetAllTriangles(std::vector<int32_t>& triangles) const;
    bool AppendTriangles(std::vector<int32_t>& triangles, int subMesh) const;
    void SwapIndexBytes();

    // Vertex data.
    uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
    uint32_t GetChannelMask() const { return m_SharedData->m_VertexData.GetChannelMask(); }
    void ResizeVertices(uint32_t count, uint32_t channelMask);
    void ResizeVerticesWithFormats(uint32_t count, uint32_t channelMask, uint32_t formatChangeMask,
                                   const VertexChannelFormatAndDimension* formats);
    void GetStreamsLayout(uint32_t* streamMasks) const;
    void GetVertices(Vector3f* out) const;
    void GetColors32(ColorRGBA32* out) const;
    void GetColors(ColorRGBA* out) const;
    void GetUVs(int set, float* out, int dimension) const;
    // The channel as (format, at least minimumDimension); see StridedChannel. The end variant
    // points one vertex past the last. Writable access unshares the data first.
    template<class T>
    StridedChannel<T> GetStridedChannel(int channel, int format, int minimumDimension);
    template<class T>
    StridedChannel<const T> GetStridedChannelConst(int channel, int format, int minimumDimension) const;
    template<class T>
    StridedChannel<const T> GetStridedChannelEnd(int channel, int format, int minimumDimension) const;

    // Change tracking and bounds.
    void SetChannelsDirty(uint32_t channels, bool indicesChanged);
    void RecalculateBounds();
    void RecalculateBoundsAndNotify();
    void RecalculateSubMeshBounds(int subMesh);
    void RecalculateSubMeshVertexRange(int subMesh);
    // Stores a sub-mesh's bounds as given, without notifying users: the caller sets the mesh
    // bounds afterwards (SetBounds), which notifies once.
    void SetSubMeshBounds(int subMesh, const AABB& bounds);
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }
    void Clear(bool keepVertexLayout);
    BlendShapeData& GetBlendShapes() { return m_Shapes; }
    // Bone influences, one per vertex (or none).
    void SetBoneWeights(const BoneInfluence4* weights, uint32_t count);
    void SetBindPoses(const Matrix4x4f* poses, uint32_t count);
    const dynamic_array<Matrix4x4f>& GetBindPoses() const { return m_SharedData->m_BindPose; }
    // The skeleton's bone-name hashes, one per bind pose, and the root bone's (0 for none).
    void SetBoneNameHashes(const uint32_t* hashes, uint32_t count, uint32_t rootHash);
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    // The physics meshes cached for this mesh (read from baked data or cooked on demand).
    const CollisionMeshCache& GetCollisionMeshCache() const { return m_CollisionCache; }

    // Skinning data derived from the bone influences, cached until the mesh changes
    // (MeshSkinning.cpp). The influences for 1, 2 or 4 bones per vertex (int32 bone indices,
    // BoneInfluence2 or BoneInfluence4 records, one per vertex); null without influences or for
    // another count. The pointer stays valid until the caches are cleared.
    const void* GetBoneWeights(int bonesPerVertex);
    // The same influences in a device vertex buffer (32, 16 or 4 bytes per vertex), owned by the
    // mesh; null without influences, without a GPU index buffer or without device buffers.
    VertexBuffer* GetSkinBuffer(int bonesPerVertex);
    // Whether every bone index of every influence is >= 0 and below boneCount. A negative index
    // is remembered: the answer stays false until the caches are cleared.
    bool VerifyBoneIndices(int boneCount);
    // One box per bind pose around the vertices that bone weighs, in that bone's bind space;
    // empty (after logging) when the influences name a bone outside the bind poses.
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();
    void ClearSkinCaches();

    // Device adaptation.
    void ConvertUnsupportedChannelFormats();
    void SwizzleColorsForDevice(bool convert);
    void UnswizzleColors(bool convert);

    // This mesh becomes source transformed by matrix (normals and tangents renormalised).
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // Drawing. flags bit 1: append to a record the caller filled (no index buffer, count reset,
    // default streams or declaration). At most four streams are bound.
    bool GetVertexBufferData(MeshBuffers& buffers, uint32_t channelMask, const Mesh* additionalStreams, int flags);
    const VertexFormat* GetVertexFormat() const { return m_VertexFormat; }

    // IBatchMesh.
    int GetSubMeshCount() const override { return int(m_SubMeshes.size()); }
    DrawBuffersRange GetSubMesh(int subMesh) const override;
    DrawBuffersRange GetSubMeshDrawRange(int subMesh, bool tessellationActive) const override;
    const uint16_t* GetSubMeshIndexData(int subMesh) const override;
    bool GetVertexBufferData(MeshBuffers& buffers, uint32_t channelMask, IBatchMesh* additionalStreams) override;
    uint32_t GetAvailableChannels() const override { return GetChannelMask(); }
    bool GetVertexStreamInfo(BatchVertexSource& source) const override;

private:
    // Rebuilds the index buffer and bone influences in place.
    friend struct CompressedMesh;

    void SetSubMeshIndexData(int subMesh, uint32_t count, const void* indices, int topology, int flags);
    void ResizeVerticesImpl(uint32_t count, uint32_t channelMask, uint32_t formatChangeMask,
                            const VertexChannelFormatAndDimension* formats, const uint32_t* streamMasks);
    void NotifyBoundsChanged();
    void AppendTriangleForms(dynamic_array<uint16_t>& indices);
    void DeleteGpuBuffers();
    void DeleteSkinBuffers();
    void LogMeshError(const char* message) const;
    // Read passes: the pieces of MeshTransfer.cpp's field list that differ by form or pass.
    template<class TransferFunction>
    void TransferPlainData(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferCompressedData(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferOldVertexArrays(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferBakedCollisionMeshes(TransferFunction& transfer);
    // After a read: drops what does not fit the data read (see Transfer).
    void CheckReadData();
    // Whether the compressed form's reader takes this mesh's vertex and index counts.
    bool FitsCompressedForm() const;

    SharedMeshData* m_SharedData;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint32_t m_MeshHandle = 0;
    int32_t m_MeshUsageFlags = 0;
    dynamic_array<SubMesh> m_SubMeshes{kMemGeometry};
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes{kMemGeometry};
    uint32_t m_RootBoneNameHash = 0;
    AABB m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    CollisionMeshCache m_CollisionCache;
    MeshUserNode m_ObjectUsers; // list head
    RendererList m_IntermediateRenderers;
    IndexBuffer* m_IndexBufferGpu = nullptr;
    // Influences for 4, 2 and 1 bones per vertex on the device.
    VertexBuffer* m_SkinBuffers[3] = {nullptr, nullptr, nullptr};
    // -1 not computed, -2 a negative bone index exists, else the highest bone index.
    int32_t m_MaxBoneIndex = -1;
    dynamic_array<MinMaxAABB> m_BonesBounds{kMemGeometry};
    VertexStreamSource m_VertexStreamsGpu[kMaxVertexStreams];
    VertexFormat* m_VertexFormat = nullptr;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    uint8_t m_IsDynamic = 0;
    uint8_t m_BufferMode = 0;
    uint8_t m_ColorsInDeviceOrder = 0;
};

template<class T>
StridedChannel<T> Mesh::GetStridedChannel(int channel, int format, int minimumDimension)
{
    UnshareMeshData();
    const StridedChannel<const T> channelData = GetStridedChannelConst<T>(channel, format, minimumDimension);
    return StridedChannel<T>{const_cast<T*>(channelData.data), channelData.stride};
}

template<class T>
StridedChannel<const T> Mesh::GetStridedChannelConst(int channel, int format, int minimumDimension) const
{
    const VertexData& data = m_SharedData->m_VertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.format != format || info.dimension < minimumDimension)
        return {nullptr, 0};
    const VertexData::StridedPointer at = data.GetStridedChannelAt(channel, 0);
    return {reinterpret_cast<const T*>(at.data), at.stride};
}

template<class T>
StridedChannel<const T> Mesh::GetStridedChannelEnd(int channel, int format, int minimumDimension) const
{
    const VertexData& data = m_SharedData->m_VertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.format != format || info.dimension < minimumDimension)
        return {nullptr, 0};
    const VertexData::StridedPointer at = data.GetStridedChannelAt(channel, data.GetVertexCount());
    return {reinterpret_cast<const T*>(at.data), at.stride};
}

// Grows bounds[b] (one box per bind pose, in bone b's bind space) by every vertex that bone b
// weighs with a weight above 0. With blend-shape vertices each vertex contributes the low and
// high corners of its rest position and every shape target it can move to. Bone indices are
// trusted: the caller has checked them against the bind-pose count.
void ComputeBoneBounds(const Matrix4x4f* bindPoses, const uint8_t* positions, uint32_t positionStride,
                       const BoneInfluence4* influences, uint32_t vertexCount, const BlendShapeData& shapes,
                       MinMaxAABB* bounds);

// Produces an empty mesh with its defaults and awakes it with mode; the caller names it and sets
// its hide flags. Null when the class is not registered.
Mesh* CreateMeshObject(AwakeFromLoadMode mode, MemLabelId label);
