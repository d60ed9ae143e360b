/*
 * Exercises the mesh itself: index checks and storage, sub-mesh ranges, layout changes, bounds,
 * copies, uploads and the freeing of memory. Most tests build a small mesh through the fixture,
 * make one edit and compare the stored bytes, the sub-mesh records or the buffers on the in-memory
 * device. Probes show which messages an edit sends, and log captures show why a call was refused.
 * Indices are stored as 16-bit values, so byte offsets in the expectations are twice the index
 * counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Handles/HandleManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Tests/ChannelMasks.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"

namespace
{
using Indices = std::vector<uint16_t>;

// Point i is (i, i * i / 2, -i), for example (3, 4.5, -3) for i = 3. No two points are equal, so a
// misplaced vertex shows up in a comparison.
std::vector<Vector3f> Points(int count)
{
    std::vector<Vector3f> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(float(i), float(i) * float(i) * 0.5f, -float(i));
    return points;
}

// Reads the mesh's own index bytes, two per index and across all sub-meshes, so 6 bytes come back
// as 3 values.
Indices IndexBytes(const Mesh& mesh)
{
    const dynamic_array<uint8_t>& bytes = mesh.GetSharedMeshData().m_IndexBuffer;
    Indices indices(bytes.size() / 2);
    memcpy(indices.data(), bytes.data(), bytes.size());
    return indices;
}

// The cast is valid only for buffers made by a MemoryGfxDevice.
const MemoryGfxDevice::MemoryIndexBuffer* GpuIndices(const MeshBuffers& buffers)
{
    return static_cast<const MemoryGfxDevice::MemoryIndexBuffer*>(buffers.indexBuffer);
}

// Reads the device's copy, which also holds the triangle forms that the upload appends after the
// stored indices.
Indices GpuIndexValues(const MeshBuffers& buffers)
{
    const std::vector<uint8_t>& bytes = GpuIndices(buffers)->data;
    Indices indices(bytes.size() / 2);
    memcpy(indices.data(), bytes.data(), bytes.size());
    return indices;
}
}

TEST_F(MeshTest, NewMeshHasOnePlaceholderSubMesh)
{
    Mesh* mesh = Make<Mesh>(Mesh::kClassID);
    ASSERT_EQ(1, mesh->GetSubMeshCount());
    EXPECT_EQ(kSubMeshTopologyNone, mesh->GetSubMeshRecord(0).topology);
    EXPECT_EQ(0, mesh->GetPrimitiveCount());
    LogCapture log;
    std::vector<int32_t> triangles;
    mesh->GetAllTriangles(triangles);
    // A sub-mesh without a topology is reported in the same words as one of lines or points.
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Submesh topology is lines or points."));
}

TEST_F(MeshTest, RefusedIndicesLeaveTheMeshUnchanged)
{
    Mesh* mesh = MakeMesh(Points(3), {0, 1, 2});
    // With three vertices the highest valid index is 2, so 3 is just past the end.
    const uint16_t outOfRange[] = {0, 1, 3};
    const uint16_t four[] = {0, 1, 2, 1};
    struct Row
    {
        const char* name;
        const void* indices;
        uint32_t count;
        int subMesh;
        int topology;
        int flags;
        const char* message;
    };
    // The "sub-mesh" row breaks two rules, a missing sub-mesh and an index out of range. Its
    // expected message shows that the sub-mesh is checked first.
    const Row rows[] = {
        {"null", nullptr, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit, "triangles is NULL"},
        {"sub-mesh", outOfRange, 3, 1, kPrimitiveTriangles, Mesh::kIndices16Bit, "Submesh index is out of bounds."},
        {"negative sub-mesh", four, 3, -1, kPrimitiveTriangles, Mesh::kIndices16Bit, "Submesh index is out of bounds."},
        {"multiple of 3", four, 4, 0, kPrimitiveTriangles, Mesh::kIndices16Bit, "must be a multiple of 3."},
        {"out of bounds", outOfRange, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit,
         "out of bounds vertices. IndexCount: 3, VertexCount: 3"},
    };
    // Linked after the mesh is set up, so it hears only what the calls below cause.
    MeshUserProbe* probe = Make<MeshUserProbe>(MeshUserProbe::kClassID);
    mesh->AddObjectUser(probe->node);
    for (const Row& row : rows)
    {
        LogCapture log;
        EXPECT_FALSE(mesh->SetIndices(row.indices, row.count, row.subMesh, row.topology, row.flags)) << row.name;
        EXPECT_NE(std::string::npos, LogCapture::Text().find(row.message)) << row.name << ": " << LogCapture::Text();
        // The earlier indices, sub-mesh count and record must all survive, so the checks have to
        // finish before the first byte is written.
        EXPECT_EQ(Indices({0, 1, 2}), IndexBytes(*mesh)) << row.name;
        EXPECT_EQ(1, mesh->GetSubMeshCount()) << row.name;
        EXPECT_EQ(3u, mesh->GetSubMeshRecord(0).indexCount) << row.name;
    }
    EXPECT_TRUE(probe->messages.empty());

    // Stored in 16 bits, a 32-bit index above 65535 would name another vertex.
    Mesh* large = MakeMesh(Points(70000));
    // 65536 is below the vertex count of 70000, so comparing with the count alone would let it
    // through. Cut to 16 bits it would become 0.
    const uint32_t wide[] = {0, 1, 65536};
    {
        LogCapture log;
        EXPECT_FALSE(large->SetIndices(wide, 3, 0, kPrimitiveTriangles, 0));
        EXPECT_NE(std::string::npos, LogCapture::Text().find("IndexCount: 3, VertexCount: 70000"));
        EXPECT_EQ(0u, large->GetIndexCount());
    }

    // Four indices are one quad.
    EXPECT_TRUE(mesh->SetIndices16(four, 4, 0, kPrimitiveQuads));
    EXPECT_EQ(Indices({0, 1, 2, 1}), IndexBytes(*mesh));
    // A quad counts as two triangles.
    EXPECT_EQ(2, mesh->GetPrimitiveCount());
    // The bounds message comes before the mesh message, and the refused calls left nothing in the
    // list.
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshBounds", "OnDidModifyMesh"}), probe->messages);
}

TEST_F(MeshTest, LaterSubMeshesFollowTheirPredecessorsRange)
{
    Mesh* mesh = MakeMesh(Points(8));
    mesh->SetSubMeshCount(2, false);
    const Indices a = {0, 1, 2}, b = {3, 4, 5}, six = {0, 1, 2, 2, 1, 6};
    ASSERT_TRUE(mesh->SetIndices16(a.data(), 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh->SetIndices16(b.data(), 3, 1, kPrimitiveTriangles));
    // Sub-mesh 1 starts after three indices of two bytes each.
    EXPECT_EQ(6u, mesh->GetSubMeshRecord(1).firstByte);
    // Sub-mesh 0 grows from 6 to 12 bytes, so the bytes of sub-mesh 1 have to move up and its
    // record has to follow. Its index values stay 3, 4, 5.
    ASSERT_TRUE(mesh->SetIndices16(six.data(), 6, 0, kPrimitiveTriangles));
    EXPECT_EQ(12u, mesh->GetSubMeshRecord(1).firstByte);
    EXPECT_EQ(Indices({0, 1, 2, 2, 1, 6, 3, 4, 5}), IndexBytes(*mesh));
    EXPECT_EQ(0u, mesh->GetSubMeshRecord(0).firstVertex);
    // The range runs from the lowest to the highest index used, 0 to 6, and so counts seven
    // vertices although 3, 4 and 5 are not referenced.
    EXPECT_EQ(7u, mesh->GetSubMeshRecord(0).vertexCount);
    // Shrinking works the same way in reverse: sub-mesh 1 moves back to byte 6 with no gap left.
    ASSERT_TRUE(mesh->SetIndices16(a.data(), 3, 0, kPrimitiveTriangles));
    EXPECT_EQ(6u, mesh->GetSubMeshRecord(1).firstByte);
    EXPECT_EQ(Indices({0, 1, 2, 3, 4, 5}), IndexBytes(*mesh));
    EXPECT_EQ(3u, mesh->GetSubMeshRecord(1).firstVertex);
    // Indices 3 to 5 give 5 - 3 + 1 = 3 vertices.
    EXPECT_EQ(3u, mesh->GetSubMeshRecord(1).vertexCount);

    // New sub-meshes start at the buffer's end; fewer cut the buffer.
    mesh->SetSubMeshCount(4, false);
    // Six indices are stored, so the end is at byte 12. Both new sub-meshes are empty and share
    // that offset.
    EXPECT_EQ(12u, mesh->GetSubMeshRecord(2).firstByte);
    EXPECT_EQ(12u, mesh->GetSubMeshRecord(3).firstByte);
    EXPECT_EQ(uint32_t(kPrimitiveTriangles), uint32_t(mesh->GetSubMeshRecord(3).topology));
    mesh->SetSubMeshCount(1, false);
    EXPECT_EQ(Indices({0, 1, 2}), IndexBytes(*mesh));
}

TEST_F(MeshTest, AllTrianglesExpandStripsAndQuadsAndSkipLines)
{
    Mesh* mesh = MakeMesh(Points(12));
    mesh->SetSubMeshCount(4, false);
    const Indices triangles = {0, 1, 2}, lines = {7, 8}, quad = {3, 4, 5, 6}, strip = {0, 1, 2, 2, 3, 4};
    ASSERT_TRUE(mesh->SetIndices16(triangles.data(), 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh->SetIndices16(lines.data(), 2, 1, kPrimitiveLines));
    ASSERT_TRUE(mesh->SetIndices16(quad.data(), 4, 2, kPrimitiveQuads));
    ASSERT_TRUE(mesh->SetIndices16(strip.data(), 6, 3, kPrimitiveTriangleStrip));
    LogCapture log;
    // Starts with a stray value to show that the result replaces the old content instead of being
    // appended.
    std::vector<int32_t> all = {99};
    mesh->GetAllTriangles(all);
    // The quad 3, 4, 5, 6 becomes 3 4 5 and 3 5 6. The strip 0, 1, 2, 2, 3, 4 has four windows of
    // three: 1 2 2 and 2 2 3 repeat a vertex and are dropped, and the last, at odd position 3, has
    // its first two indices swapped to keep the winding, giving 3 2 4. The line sub-mesh only
    // logs.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6, 0, 1, 2, 3, 2, 4}), all);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Failed getting triangles. Submesh topology is lines or points."));
    // One triangle, one line, two for the quad and 6 - 2 = 4 for the strip; here the strip's
    // degenerate triangles do count.
    EXPECT_EQ(1 + 1 + 2 + 4, mesh->GetPrimitiveCount());
}

TEST_F(MeshTest, ResizingToTheSameLayoutMarksNothing)
{
    Mesh* mesh = MakeMesh(Points(4), {0, 1, 2});
    // Clears the dirty mark that building the mesh left, so a later mark can come only from a
    // resize.
    mesh->UploadToGpu();
    ASSERT_FALSE(mesh->AreVerticesDirty());
    mesh->ResizeVertices(4, kPosition);
    EXPECT_FALSE(mesh->AreVerticesDirty());
    mesh->ResizeVertices(4, kPosition | kNormal);
    EXPECT_TRUE(mesh->AreVerticesDirty());
    Vector3f positions[4];
    mesh->GetVertices(positions);
    // Adding normals changes the vertex layout, so the old positions have to be carried over to
    // it.
    EXPECT_EQ(Points(4)[3], positions[3]);
}

TEST_F(MeshTest, ClearKeepsTheLayoutOnlyWhenAsked)
{
    for (bool keep : {true, false})
    {
        Mesh* mesh = MakeMesh(Points(4), {0, 1, 2}, kPrimitiveTriangles, kPosition | kUV0);
        mesh->Clear(keep);
        // Only the channel mask depends on the argument. Vertices and indices go either way, and a
        // single placeholder sub-mesh remains, as in a new mesh.
        EXPECT_EQ(keep ? kPosition | kUV0 : 0u, mesh->GetChannelMask()) << keep;
        EXPECT_EQ(0u, mesh->GetVertexCount()) << keep;
        EXPECT_EQ(0u, mesh->GetIndexCount()) << keep;
        ASSERT_EQ(1, mesh->GetSubMeshCount()) << keep;
        EXPECT_EQ(kSubMeshTopologyNone, mesh->GetSubMeshRecord(0).topology) << keep;
    }
}

TEST_F(MeshTest, BoundsIncludeBlendShapeOffsets)
{
    Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(2, 2, 2)});
    EXPECT_EQ(Vector3f(1, 1, 1), mesh->GetBounds().m_Center);
    // The final 1 names the vertex that the offset applies to, which moves from (2, 2, 2) to (2,
    // 2, 6).
    mesh->GetBlendShapes().vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 4), Vector3f(), Vector3f(), 1});
    MeshUserProbe* probe = Make<MeshUserProbe>(MeshUserProbe::kClassID);
    mesh->AddObjectUser(probe->node);
    mesh->RecalculateBoundsAndNotify();
    // The box now runs from (0, 0, 0) to (2, 2, 6), so centre and extent are both (1, 1, 3).
    EXPECT_EQ(Vector3f(1, 1, 3), mesh->GetBounds().m_Center);
    EXPECT_EQ(Vector3f(1, 1, 3), mesh->GetBounds().m_Extent);
    // Recalculating bounds sends only the bounds message, since the geometry itself did not
    // change.
    EXPECT_EQ(std::vector<std::string>{"OnDidModifyMeshBounds"}, probe->messages);
}

TEST_F(MeshTest, CopyTransformedRenormalisesNormalsAndTangents)
{
    Mesh* source = MakeMesh({Vector3f(1, 1, 1)}, {}, kPrimitiveTriangles, kPosition | kNormal | kTangent);
    StridedChannel<Vector3f> normal = source->GetStridedChannel<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
    normal.At(0) = Vector3f(1, 1, 0);
    StridedChannel<Vector4f> tangent = source->GetStridedChannel<Vector4f>(kShaderChannelTangent, kChannelFormatFloat, 4);
    // The w of -1 is the handedness of the tangent frame and has to come through the transform
    // unchanged.
    tangent.At(0) = Vector4f(1, 1, 0, -1);
    Matrix4x4f scale;
    // An uneven scale is needed here: under a uniform one, normals and tangents would keep their
    // directions and both rules would give the same result.
    scale.SetScale(Vector3f(2, 1, 1));
    Mesh* copy = Make<Mesh>(Mesh::kClassID);
    copy->CopyTransformed(*source, scale);
    // Both transformed vectors have lengths proportional to the square root of 5: (0.5, 1, 0)
    // normalises to (r, 2r, 0) and (2, 1, 0) to (2r, r, 0).
    const float r = 1.0f / std::sqrt(5.0f);
    const Vector3f p = copy->GetStridedChannelConst<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(0);
    const Vector3f n = copy->GetStridedChannelConst<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3).At(0);
    const Vector4f t = copy->GetStridedChannelConst<Vector4f>(kShaderChannelTangent, kChannelFormatFloat, 4).At(0);
    EXPECT_EQ(Vector3f(2, 1, 1), p);
    // The normal goes through the inverse transpose (0.5, 1, 0), the tangent through the matrix (2, 1, 0).
    EXPECT_NEAR(r, n.x, 1e-6f);
    EXPECT_NEAR(2 * r, n.y, 1e-6f);
    EXPECT_NEAR(2 * r, t.x, 1e-6f);
    EXPECT_NEAR(r, t.y, 1e-6f);
    EXPECT_EQ(-1.0f, t.w);
}

TEST_F(MeshTest, EditingWhileAReferenceIsHeldCopiesTheBlock)
{
    Mesh* mesh = MakeMesh(Points(3), {0, 1, 2});
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    const Vector3f before = *reinterpret_cast<const Vector3f*>(held->m_VertexData.GetChannelDataPtr(0));
    // Asking for a writable channel is what separates the mesh from the held block. The pointer
    // therefore leads to the new copy, and the write below cannot reach the old bytes.
    StridedChannel<Vector3f> positions = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    positions.At(0) = Vector3f(9, 9, 9);
    EXPECT_NE(held, &mesh->GetSharedMeshData());
    EXPECT_EQ(before, *reinterpret_cast<const Vector3f*>(held->m_VertexData.GetChannelDataPtr(0)));
    EXPECT_EQ(Vector3f(9, 9, 9), mesh->GetStridedChannelConst<Vector3f>(0, kChannelFormatFloat, 3).At(0));
    // The mesh gave up its reference when it copied, which leaves the test as the block's only
    // holder. The release that follows frees it.
    EXPECT_EQ(1, held->GetRefCount());
    held->Release();
}

TEST_F(MeshTest, UploadPlacesTriangleFormsAndDropsEmptyBuffers)
{
    Mesh* mesh = MakeMesh(Points(8), {}, kPrimitiveTriangles, kPosition | kUV0);
    mesh->SetSubMeshCount(3, false);
    // Six quad indices make one whole quad; the trailing 1 and 2 are stored but have no triangles.
    const Indices triangles = {0, 1, 2}, strip = {0, 1, 2, 2, 3, 4}, quads = {4, 5, 6, 7, 1, 2};
    ASSERT_TRUE(mesh->SetIndices16(triangles.data(), 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh->SetIndices16(strip.data(), 6, 1, kPrimitiveTriangleStrip));
    ASSERT_TRUE(mesh->SetIndices16(quads.data(), 6, 2, kPrimitiveQuads));
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetVertexBufferData(buffers, kPosition | kUV0, nullptr, 0));
    EXPECT_EQ(1, buffers.streamCount);
    // A position of 12 bytes and a texture coordinate of 8 share one stream.
    EXPECT_EQ(20u, buffers.streams[0].stride);
    EXPECT_EQ(8u * 20, MemoryGfxDevice::SizeOf(buffers.streams[0].buffer));
    // The stored indices, then the strip's and the quad's triangle forms.
    EXPECT_EQ(Indices({0, 1, 2, 0, 1, 2, 2, 3, 4, 4, 5, 6, 7, 1, 2, 0, 1, 2, 3, 2, 4, 4, 5, 6, 4, 6, 7}),
              GpuIndexValues(buffers));
    // The stored indices number 3 + 6 + 6 = 15 and take 30 bytes, so the strip's triangle form
    // starts at byte 30. Its six indices take 12 bytes, which puts the quad's form at byte 42.
    EXPECT_EQ(30u, mesh->GetSubMeshRecord(1).triangleFirstByte);
    EXPECT_EQ(6u, mesh->GetSubMeshRecord(1).triangleIndexCount);
    EXPECT_EQ(42u, mesh->GetSubMeshRecord(2).triangleFirstByte);
    EXPECT_EQ(6u, mesh->GetSubMeshRecord(2).triangleIndexCount);
    // Quads are drawn from their triangle form even when it is not asked for. A strip is drawn as
    // stored unless the last argument asks for triangles.
    const DrawBuffersRange quadRange = mesh->GetSubMeshDrawRange(2, false);
    EXPECT_EQ(uint32_t(kPrimitiveTriangles), quadRange.topology);
    EXPECT_EQ(42u, quadRange.firstIndexByte);
    EXPECT_EQ(uint32_t(kPrimitiveTriangleStrip), mesh->GetSubMeshDrawRange(1, false).topology);
    EXPECT_EQ(30u, mesh->GetSubMeshDrawRange(1, true).firstIndexByte);

    // Only the stream that holds channels has a buffer.
    EXPECT_EQ(1, device.CountVertexBuffers());
    EXPECT_EQ(1, device.CountIndexBuffers());

    // No indices: no index buffer; no vertices: no vertex stream.
    mesh->SetSubMeshCount(0, false);
    // Marks the indices alone, with no vertex channel, so that the next request for buffers looks
    // at the now empty index data.
    mesh->SetChannelsDirty(0, true);
    mesh->ResizeVertices(0, kPosition | kUV0);
    // The request fails for lack of vertices, yet it must still release the buffers of the earlier
    // upload.
    EXPECT_FALSE(mesh->GetVertexBufferData(buffers, kPosition, nullptr, 0));
    EXPECT_EQ(0, device.CountVertexBuffers());
    EXPECT_EQ(0, device.CountIndexBuffers());
}

TEST_F(MeshTest, NonReadableMeshesFreeTheirBytesUnlessKeptOrSkinned)
{
    struct Row
    {
        const char* name;
        bool keepVertices, keepIndices, skinned;
        bool vertices, indices;
    };
    // The last two columns are the expected outcome: whether the mesh still has its vertex and
    // index bytes. Each keep flag covers only its own kind, while influences keep both.
    const Row rows[] = {
        {"plain", false, false, false, false, false},
        {"keep vertices", true, false, false, true, false},
        {"keep indices", false, true, false, false, true},
        {"skinned", false, false, true, true, true},
    };
    for (const Row& row : rows)
    {
        Mesh* mesh = MakeMesh(Points(3), {0, 1, 2});
        mesh->SetKeepVertices(row.keepVertices);
        mesh->SetKeepIndices(row.keepIndices);
        if (row.skinned)
        {
            // The weights are all zero; having influences is enough to count as skinned.
            const BoneInfluence4 weights[3] = {};
            mesh->SetBoneWeights(weights, 3);
        }
        // Has to be set before AwakeAfterLoad, the step that uploads the mesh and then decides
        // what to free.
        mesh->SetIsReadable(false);
        mesh->AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(row.vertices, mesh->GetVertexData().GetDataPtr() != nullptr) << row.name;
        EXPECT_EQ(row.indices, mesh->GetIndexCount() != 0) << row.name;
        // The GPU copy was made before the bytes went.
        MeshBuffers buffers;
        EXPECT_TRUE(mesh->GetVertexBufferData(buffers, kPosition, nullptr, 0)) << row.name;
        // Three 16-bit indices, still on the device even in the rows where the mesh's own index
        // count is now 0.
        EXPECT_EQ(6u, MemoryGfxDevice::SizeOf(buffers.indexBuffer)) << row.name;
    }
}

TEST_F(MeshTest, DestroyedMeshFreesItsHandleForTheNext)
{
    Mesh* first = Make<Mesh>(Mesh::kClassID);
    first->AwakeAfterLoad(kDefaultAwakeFromLoad);
    const uint32_t handle = first->GetMeshHandle();
    EXPECT_NE(0u, handle);
    MeshUserProbe* probe = Make<MeshUserProbe>(MeshUserProbe::kClassID);
    first->AddObjectUser(probe->node);
    DestroySingleObject(first);
    // The message is sent while the probe is still linked. Afterwards the node is unlinked, so it
    // does not point into the destroyed mesh.
    EXPECT_EQ(std::vector<std::string>{"OnDidModifyMeshDelete"}, probe->messages);
    EXPECT_FALSE(probe->node.IsLinked());
    Mesh* second = Make<Mesh>(Mesh::kClassID);
    second->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // The freed handle is given out again, so a handle kept after its mesh is destroyed can come
    // to name another mesh.
    EXPECT_EQ(handle, second->GetMeshHandle());
}

TEST_F(MeshTest, StridedChannelsRefuseWrongFormatsAndAbsentChannels)
{
    Mesh* mesh = MakeMesh(Points(2));
    // Positions are three floats, so a request for four does not match and gives a null pointer
    // with stride 0. The wrong format below fails the same way.
    const StridedChannel<const Vector4f> wide = mesh->GetStridedChannelConst<Vector4f>(0, kChannelFormatFloat, 4);
    EXPECT_EQ(nullptr, wide.data);
    EXPECT_EQ(0u, wide.stride);
    const StridedChannel<const uint8_t> bytes = mesh->GetStridedChannelConst<uint8_t>(0, kChannelFormatColor, 1);
    EXPECT_EQ(nullptr, bytes.data);
    EXPECT_EQ(0u, bytes.stride);
    // An absent channel has no format either: asked as what absence looks like, it is {null, 1}.
    const StridedChannel<const float> absent = mesh->GetStridedChannelConst<float>(kShaderChannelTexCoord1, 0, 0);
    EXPECT_EQ(nullptr, absent.data);
    EXPECT_EQ(1u, absent.stride);

    // The end pointer is one stride past the last vertex, two strides from the start for this
    // mesh, so a loop can run from begin until it equals end.
    const auto begin = mesh->GetStridedChannelConst<Vector3f>(0, kChannelFormatFloat, 3);
    const auto end = mesh->GetStridedChannelEnd<Vector3f>(0, kChannelFormatFloat, 3);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(begin.data) + 2 * begin.stride,
              reinterpret_cast<const uint8_t*>(end.data));

    // A data block of no vertices: the loop over it is empty.
    float none[1];
    VertexData empty;
    // The view points at a real array but has no vertices. Begin and end are then the same
    // non-null pointer, which shows that an empty channel differs from an absent one.
    empty.InitSingleChannelView(none, 0, kShaderChannelVertex, kChannelFormatFloat, 3);
    EXPECT_EQ(empty.GetStridedChannelAt(0, 0).data, empty.GetStridedChannelAt(0, empty.GetVertexCount()).data);
    EXPECT_NE(nullptr, empty.GetStridedChannelAt(0, 0).data);
}

TEST_F(MeshTest, FilterKeepsItsMesh)
{
    Mesh* mesh = Make<Mesh>(Mesh::kClassID);
    MeshFilter* filter = Make<MeshFilter>(kMeshFilterClassID);
    // The filter is given a reference built from the instance ID, so the comparison below is by ID
    // as well.
    filter->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
    EXPECT_EQ(mesh->GetInstanceID(), filter->GetSharedMesh().GetInstanceID());
}
