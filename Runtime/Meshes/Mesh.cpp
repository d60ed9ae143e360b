// The mesh's data model: copy-on-write of its shared block, the GPU copy, its life cycle, its
// users and the draw-time buffer record. The editing operations are in MeshOperations.cpp.
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Handles/HandleManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/VertexData/TriangleStrips.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
// Ties three things together: the reference-counted block with the CPU vertices and indices, the
// device buffers built from it, and the objects that depend on the mesh. Changes reach the device
// through two dirty flags, which UploadToGpu reads and clears. Awaking uploads first and may then
// free the CPU bytes; drawing refreshes the buffers on demand and lists them in a record.
// CleanupBeforeDestroy gives up the block and leaves its pointer null, so after it only the
// destructor may run. The pointer below is shared by all meshes and may be null, so its users test
// it.
HandleManager* s_MeshHandles = nullptr;

void CreateMeshHandles(void*)
{
    if (s_MeshHandles == nullptr)
        s_MeshHandles = ZOLVA_NEW(HandleManager, kMemResource)(kMemDynamicArray);
}

void DestroyMeshHandles(void*)
{
    if (s_MeshHandles != nullptr)
        ZOLVA_DELETE(s_MeshHandles, kMemResource);
    // A null pointer makes meshes skip the handle calls from here on and lets CreateMeshHandles
    // build a new manager later.
    s_MeshHandles = nullptr;
}

RuntimeInitCallbacks::Registration s_MeshHandlesInit(CreateMeshHandles, DestroyMeshHandles, 0);

SubMesh PlaceholderSubMesh()
{
    // A default record has topology 0, which is a real primitive type, so the placeholder must
    // overwrite it with -1.
    SubMesh subMesh;
    subMesh.topology = kSubMeshTopologyNone;
    return subMesh;
}

// One such sub-mesh is enough to make the upload append triangle lists to the index buffer.
bool HasStripOrQuads(const dynamic_array<SubMesh>& subMeshes)
{
    return std::any_of(subMeshes.begin(), subMeshes.end(), [](const SubMesh& subMesh) {
        return subMesh.topology == kPrimitiveTriangleStrip || subMesh.topology == kPrimitiveQuads;
    });
}

void* CreateCollisionMesh(Mesh& mesh, int kind)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return nullptr;
    Matrix4x4f identity;
    identity.SetIdentity();
    return physics->CreateMeshShape(mesh, kind, identity, 0);
}
}

void CollisionMeshCache::MarkDirty()
{
    // With nothing cached there is nothing to go stale: the next getter builds from the current
    // data.
    if (triangleMesh != nullptr || convexMesh != nullptr)
        stale = true;
}

void CollisionMeshCache::Release()
{
    IPhysics* physics = GetIPhysics();
    if (physics != nullptr && triangleMesh != nullptr)
        physics->ReleaseTriangleMesh(triangleMesh);
    if (physics != nullptr && convexMesh != nullptr)
        physics->ReleaseConvexMesh(convexMesh);
    // Clearing both pointers makes a second call do nothing; CleanupBeforeDestroy and the
    // destructor both call this.
    triangleMesh = nullptr;
    convexMesh = nullptr;
}

Mesh::Mesh(MemLabelId label) : NamedObject(label),
                               m_SharedData(ZOLVA_NEW(SharedMeshData, kMemVertexData)(label))
{
    // The list head is itself a node with a null user. It must be set up as an empty ring before a
    // loop follows its next pointer.
    m_ObjectUsers.MakeEmptyHead();
    m_SubMeshes.push_back(PlaceholderSubMesh());
}

// After CleanupBeforeDestroy these steps find nothing left to do. Device buffers and the mesh
// handle are given back there, not here.
Mesh::~Mesh()
{
    m_CollisionCache.Release();
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    // The nodes belong to their users, so they are only unlinked. Each Unlink moves the head's
    // next pointer on, which ends the loop.
    while (!m_ObjectUsers.IsEmptyHead())
        m_ObjectUsers.next->Unlink();
}

void Mesh::RegisterClass()
{
    // The parent class record has to exist before this class names it as its base, and the test
    // avoids registering it twice.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(Mesh::kClassID, kNamedObjectClassID, "Mesh", sizeof(Mesh), &Object::ProduceHelper<Mesh>, false);
}

void Mesh::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
}

Mesh* CreateMeshObject(AwakeFromLoadMode mode, MemLabelId label)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, label, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->SetDefaults();
    // Awaking runs the first upload and takes a handle if the manager exists, so the caller gets a
    // mesh that has been through both.
    mesh->AwakeAfterLoad(mode);
    return mesh;
}

void Mesh::LogMeshError(const char* message) const
{
    ErrorStringObject(message, GetInstanceID());
}

void Mesh::UnshareMeshData()
{
    // A count of 1 means this mesh is the sole holder and may write in place.
    if (m_SharedData->GetRefCount() == 1)
        return;
    // The copy is made while this mesh still holds its reference; after Release another holder
    // could drop the last one and free the source. With three references, two stay on the old
    // block and the mesh moves to the copy. Pointers into the data taken before this call still
    // refer to the old block, so fetch them afterwards.
    SharedMeshData* copy = ZOLVA_NEW(SharedMeshData, kMemVertexData)(*m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

SharedMeshData* Mesh::AcquireSharedMeshData()
{
    // The extra reference makes a later UnshareMeshData copy the block, so the reader's bytes do
    // not change under it.
    m_SharedData->Retain();
    return m_SharedData;
}

void Mesh::AddObjectUser(MeshUserNode& node)
{
    // A node can be in one list at a time, so adding it again moves it. Inserting before the head
    // puts it at the tail, and users are told in the order they were added.
    node.Unlink();
    node.InsertBefore(m_ObjectUsers);
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    MessageArgument argument(this, Mesh::kClassID);
    for (MeshUserNode* node = m_ObjectUsers.next; node != &m_ObjectUsers;)
    {
        // A user may unlink itself while it is told.
        MeshUserNode* next = node->next;
        if (node->GetUser() != nullptr)
            MessageHandler::SendMessageToObject(*node->GetUser(), message, argument);
        node = next;
    }
}

void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kDidModifyMeshBounds);
    m_IntermediateRenderers.Notify(RendererListNode::kChanged);
}

void* Mesh::GetSharedTriangleCollisionMesh()
{
    // A null result is not remembered, so a failed attempt is repeated on the next call.
    if (m_CollisionCache.triangleMesh == nullptr)
        m_CollisionCache.triangleMesh = CreateCollisionMesh(*this, 0);
    return m_CollisionCache.triangleMesh;
}

void* Mesh::GetSharedConvexCollisionMesh()
{
    if (m_CollisionCache.convexMesh == nullptr)
        m_CollisionCache.convexMesh = CreateCollisionMesh(*this, 1);
    return m_CollisionCache.convexMesh;
}

// Builds the requested shapes ahead of time so that the getters find them cached. Shapes already
// present are kept, and the bits are independent: flags of 6 ask for both.
void Mesh::AwakeOnLoadingThread()
{
    if ((m_MeshUsageFlags & kBuildTriangleCollisionMesh) && m_CollisionCache.triangleMesh == nullptr)
        m_CollisionCache.triangleMesh = CreateCollisionMesh(*this, 0);
    if ((m_MeshUsageFlags & kBuildConvexCollisionMesh) && m_CollisionCache.convexMesh == nullptr)
        m_CollisionCache.convexMesh = CreateCollisionMesh(*this, 1);
}

void Mesh::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    UploadMeshData(!m_IsReadable);
    // Handle 0 means none, so a mesh that is awakened again keeps the one it has.
    if (m_MeshHandle == 0 && s_MeshHandles != nullptr)
        m_MeshHandle = s_MeshHandles->AllocateIndex();
}

void Mesh::DeleteGpuBuffers()
{
    // Returning early means a mesh that never got buffers does not touch the device at all.
    if (m_IndexBufferGpu == nullptr && std::none_of(std::begin(m_VertexStreamsGpu), std::end(m_VertexStreamsGpu),
                                                    [](const VertexStreamSource& s) { return s.buffer != nullptr; }))
        return;
    GfxDevice& device = GetGfxDevice();
    if (m_IndexBufferGpu != nullptr)
        device.DeleteIndexBuffer(m_IndexBufferGpu);
    m_IndexBufferGpu = nullptr;
    for (VertexStreamSource& stream : m_VertexStreamsGpu)
    {
        if (stream.buffer != nullptr)
            device.DeleteVertexBuffer(stream.buffer);
        stream = VertexStreamSource();
    }
}

void Mesh::CleanupBeforeDestroy()
{
    // Users are told first, while the data and buffers still exist, and are unlinked only
    // afterwards.
    NotifyObjectUsers(kDidModifyMeshDelete);
    while (!m_ObjectUsers.IsEmptyHead())
        m_ObjectUsers.next->Unlink();
    m_IntermediateRenderers.Clear(RendererListNode::kGone);
    m_CollisionCache.Release();
    DeleteGpuBuffers();
    DeleteSkinBuffers();
    m_VertexFormat = nullptr;
    m_VerticesDirty = true;
    m_IndicesDirty = true;
    m_SharedData->Release();
    // Null tells the destructor that this reference is already dropped. Accessors such as
    // GetVertexCount dereference the pointer without a test.
    m_SharedData = nullptr;
    if (m_MeshHandle != 0 && s_MeshHandles != nullptr)
        s_MeshHandles->FreeIndex(m_MeshHandle);
    m_MeshHandle = 0;
    NamedObject::CleanupBeforeDestroy();
}

// Adds the triangle lists behind the original indices, so the sub-meshes' own byte ranges stay
// valid. Triangle sub-meshes, and strips or quads too short for one primitive, are passed over.
void Mesh::AppendTriangleForms(dynamic_array<uint16_t>& indices)
{
    for (SubMesh& subMesh : m_SubMeshes)
    {
        const size_t first = subMesh.firstByte / 2;
        const uint32_t count = subMesh.indexCount;
        const size_t start = indices.size();
        if (subMesh.topology == kPrimitiveTriangleStrip && count > 2)
        {
            const uint32_t triangles = CountTrianglesInStrip(indices.data() + first, count);
            indices.resize(start + 3 * size_t(triangles));
            // Both pointers are taken after the resize, which may have moved the array.
            Destripify(indices.data() + first, count, indices.data() + start);
        }
        else if (subMesh.topology == kPrimitiveQuads && count > 3)
        {
            // Ten quad indices give two whole quads and twelve new indices; the two left over are
            // ignored.
            indices.resize(start + size_t(count / 4) * 6);
            for (uint32_t quad = 0; quad < count / 4; ++quad)
            {
                const uint16_t* q = indices.data() + first + 4 * quad;
                uint16_t* out = indices.data() + start + 6 * quad;
                const uint16_t a = q[0], b = q[1], c = q[2], d = q[3];
                // Splits along the diagonal from the first to the third corner: 0 1 2 3 becomes 0
                // 1 2 and 0 2 3, keeping the winding.
                out[0] = a, out[1] = b, out[2] = c, out[3] = a, out[4] = c, out[5] = d;
            }
        }
        else
            continue;
        // The start counts 16-bit indices while the field counts bytes: a list placed after 8
        // indices begins at byte 16.
        subMesh.triangleFirstByte = uint32_t(2 * start);
        subMesh.triangleIndexCount = uint32_t(indices.size() - start);
    }
}

void Mesh::UploadToGpu()
{
    // Without a device the flags stay set, so a later call still uploads.
    if ((!m_VerticesDirty && !m_IndicesDirty) || !IsGfxDevice())
        return;
    // The device may read the bytes after this returns: it holds the block until it is done.
    SharedMeshData* shared = AcquireSharedMeshData();
    GfxDevice& device = GetGfxDevice();
    const int usage = m_IsDynamic;
    if (m_VerticesDirty)
    {
        const VertexData& vertices = shared->m_VertexData;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vertices.GetStream(s);
            VertexStreamSource& slot = m_VertexStreamsGpu[s];
            // A stream needs channels, vertices and bytes to get a buffer. Otherwise its old
            // buffer is deleted and its slot emptied, which is also what happens to a dirty mesh
            // whose CPU vertices were freed.
            if (stream.channelMask != 0 && vertices.GetVertexCount() >= 1 && vertices.GetDataPtr() != nullptr)
            {
                if (slot.buffer == nullptr)
                    slot.buffer = device.CreateVertexBuffer();
                if (slot.buffer == nullptr)
                    continue;
                // The size is stride times vertex count: 100 vertices of 32 bytes send 3200 bytes,
                // starting at the stream's offset in the block.
                device.UpdateVertexBuffer(slot.buffer, usage, m_BufferMode, int(stream.stride * vertices.GetVertexCount()),
                                          vertices.GetDataPtr() + stream.offset);
                device.SetVertexBufferName(slot.buffer, GetName());
                slot.stride = stream.stride;
            }
            else
            {
                if (slot.buffer != nullptr)
                    device.DeleteVertexBuffer(slot.buffer);
                slot = VertexStreamSource();
            }
        }
        MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
        // A null format makes GetVertexBufferData report that there is nothing to draw.
        m_VertexFormat = formats != nullptr ? formats->GetVertexFormatForLayout(vertices.GetChannelLayout()) : nullptr;
    }
    if (m_IndicesDirty)
    {
        const dynamic_array<uint8_t>& bytes = shared->m_IndexBuffer;
        const size_t count = bytes.size() / 2;
        if (count < 1)
        {
            if (m_IndexBufferGpu != nullptr)
                device.DeleteIndexBuffer(m_IndexBufferGpu);
            m_IndexBufferGpu = nullptr;
        }
        else
        {
            if (m_IndexBufferGpu == nullptr)
                m_IndexBufferGpu = device.CreateIndexBuffer();
            if (m_IndexBufferGpu != nullptr)
            {
                if (!HasStripOrQuads(m_SubMeshes))
                    device.UpdateIndexBuffer(m_IndexBufferGpu, usage, m_BufferMode, int(2 * count), bytes.data());
                else
                {
                    // The lists are built in a temporary copy, so the CPU index buffer keeps only
                    // the original indices and GetIndexCount does not change.
                    dynamic_array<uint16_t> indices(count, kMemTempAlloc);
                    memcpy(indices.data(), bytes.data(), 2 * count);
                    AppendTriangleForms(indices);
                    device.UpdateIndexBuffer(m_IndexBufferGpu, usage, m_BufferMode, int(2 * indices.size()),
                                             indices.data());
                }
                device.SetIndexBufferName(m_IndexBufferGpu, GetName());
            }
        }
    }
    // This hands over the reference taken above, so there is no Release here.
    device.ReleaseSharedMeshData(shared);
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    // Rebuilt from the data just uploaded when next asked for.
    DeleteSkinBuffers();
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    // Passing false leaves the flag as it is; it does not make a mesh readable again.
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCaches();
    // Conversion comes before the upload so that the buffers and the vertex format describe the
    // converted data.
    ConvertUnsupportedChannelFormats();
    UploadToGpu();
    // Skinning deforms from the CPU copy.
    if (m_IsReadable || !m_SharedData->m_Skin.empty())
        return;
    // The device may still hold the block just uploaded. Unsharing first means the bytes freed
    // below are this mesh's own.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->m_VertexData.Deallocate();
    // GetIndexCount returns 0 from here on, but the sub-mesh records keep their ranges, so the
    // device buffer can still be drawn.
    if (!m_KeepIndices)
        m_SharedData->m_IndexBuffer = dynamic_array<uint8_t>(kMemVertexData);
}

bool Mesh::GetVertexBufferData(MeshBuffers& buffers, uint32_t channelMask, const Mesh* additionalStreams, int flags)
{
    // Once the vertex bytes are freed, an upload with the vertices marked dirty would delete the
    // buffers, so such a mesh draws with what it already has.
    if (m_IsReadable || m_KeepVertices)
        UploadToGpu();
    if (m_VertexFormat == nullptr || GetVertexCount() == 0)
    {
        // The whole record is reset here, in append mode too, so what the caller had filled in is
        // lost.
        buffers = MeshBuffers();
        return false;
    }
    const bool append = (flags & 1) != 0;
    if (!append)
    {
        buffers.indexBuffer = m_IndexBufferGpu;
        buffers.streamCount = 0;
    }
    uint32_t available = GetChannelMask();
    auto appendStreams = [&buffers](const VertexStreamSource* streams) {
        int added = 0;
        // Stops at the first empty slot, so streams behind a gap are not bound.
        for (int s = 0; s < kMaxVertexStreams && streams[s].buffer != nullptr; ++s)
        {
            // The record binds four streams at most.
            if (buffers.streamCount >= kMaxVertexStreams)
                break;
            buffers.streams[buffers.streamCount++] = streams[s];
            ++added;
        }
        return added;
    };
    appendStreams(m_VertexStreamsGpu);
    const VertexFormat* secondFormat = nullptr;
    // The other mesh is not uploaded here; its buffers must already exist. Its format and channels
    // count only if at least one of its streams found room: with four streams already bound it
    // adds nothing.
    if (additionalStreams != nullptr && additionalStreams->m_VertexFormat != nullptr &&
        appendStreams(additionalStreams->m_VertexStreamsGpu) > 0)
    {
        secondFormat = additionalStreams->m_VertexFormat;
        available |= additionalStreams->GetChannelMask();
    }
    if (!append)
    {
        // This runs last so that channels supplied by the other mesh count as available.
        VertexBufferData::AddVertexStreams(buffers, GetVertexCount(), channelMask, available);
        buffers.declaration = m_VertexFormat->GetVertexDeclaration(channelMask, secondFormat);
    }
    return buffers.indexBuffer != nullptr || buffers.streamCount > 0;
}

bool Mesh::GetVertexBufferData(MeshBuffers& buffers, uint32_t channelMask, IBatchMesh* additionalStreams)
{
    // A batch mesh that is not a Mesh casts to null and is treated as no additional streams.
    return GetVertexBufferData(buffers, channelMask, dynamic_cast<const Mesh*>(additionalStreams), 0);
}

DrawBuffersRange Mesh::GetSubMesh(int subMesh) const
{
    const SubMesh& record = m_SubMeshes[size_t(subMesh)];
    DrawBuffersRange range;
    // The placeholder's -1 becomes 0xFFFFFFFF in this unsigned field. The sub-mesh index is not
    // checked, so the caller must pass one below the count.
    range.topology = uint32_t(record.topology);
    range.firstIndexByte = record.firstByte;
    range.indexCount = record.indexCount;
    range.baseVertex = record.baseVertex;
    range.firstVertex = record.firstVertex;
    range.vertexCount = record.vertexCount;
    range.instanceCount = record.reserved;
    return range;
}

DrawBuffersRange Mesh::GetSubMeshDrawRange(int subMesh, bool tessellationActive) const
{
    DrawBuffersRange range = GetSubMesh(subMesh);
    const int topology = m_SubMeshes[size_t(subMesh)].topology;
    // Strips are replaced while tessellation is active and quads while it is not; other cases keep
    // their original range. The lists use the same vertices, so the base vertex and vertex range
    // still hold. Their offsets are set during the index upload, so that has to come first.
    if ((tessellationActive && topology == kPrimitiveTriangleStrip) || (!tessellationActive && topology == kPrimitiveQuads))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = m_SubMeshes[size_t(subMesh)].triangleFirstByte;
        range.indexCount = m_SubMeshes[size_t(subMesh)].triangleIndexCount;
    }
    return range;
}

const uint16_t* Mesh::GetSubMeshIndexData(int subMesh) const
{
    const dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    const uint32_t first = m_SubMeshes[size_t(subMesh)].firstByte;
    // Null covers freed CPU indices and a range that starts at the end, such as an empty last
    // sub-mesh at byte 12 of a 12-byte buffer.
    if (bytes.empty() || first >= bytes.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(bytes.data() + first);
}

bool Mesh::GetVertexStreamInfo(BatchVertexSource& source) const
{
    // Batching reads one interleaved stream.
    const VertexData& data = m_SharedData->m_VertexData;
    // Fails as well once the CPU vertices are freed, and leaves the caller's record untouched.
    if (data.GetDataPtr() == nullptr || data.GetStreamCount() != 1)
        return false;
    // The pointer is borrowed without a reference, so it must not outlive the block or a change to
    // its vertices.
    source.data = data.GetDataPtr() + data.GetStream(0).offset;
    source.stride = data.GetStream(0).stride;
    source.layout = data.GetChannelLayout();
    return true;
}
