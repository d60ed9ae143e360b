/*
 * Writes meshes to byte streams and reads them back through the native, swapped and checked
 * readers, then compares bytes, type trees, log text and mesh fields. MakeRichMesh supplies the
 * usual source mesh, TreeOf derives its type tree, WriteObject gives the stream, and StoredLayout
 * locates fields in it by path. Read feeds such bytes to a chosen reader; big-endian input comes
 * from BigEndianBytes, and hand-written older layouts go through ReadOldLayout. Several tests
 * patch bytes at fixed offsets, so they depend on the field order and padding that the layout
 * tests pin down. The installed physics module is state shared between tests, and TearDown clears
 * it.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Fuzz/OldSubMesh.h"
#include "Runtime/Meshes/Tests/ChannelMasks.h"
#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/Tests/StoredLayout.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// The stored layout of a mesh; swapped, it is the big-endian file the same mesh would be: the index
// buffer as big-endian pairs and the vertex bytes replaced by swappedVertices.
StoredLayout MeshStoredLayout(const TypeTree& tree, std::vector<uint8_t> bytes, bool swap = false,
                              const std::vector<uint8_t>* swappedVertices = nullptr)
{
    // The callback takes over two arrays whose swap can't be worked out from the type tree, and
    // returns true for them whether or not swapping is on. Other paths return false.
    return StoredLayout(tree, std::move(bytes), swap,
                        [swappedVertices](const std::string& path, int32_t count, std::vector<uint8_t>& data, size_t position, bool swapped) {
                            // The tree describes the index buffer as single UInt8 elements, so an
                            // element-wise swap would leave it unchanged although it holds 16-bit
                            // indices.
                            if (path == "m_IndexBuffer.Array")
                            {
                                // The i + 1 < count bound leaves a trailing odd byte alone instead
                                // of pairing it with the next field. The rich mesh's 18 bytes make
                                // nine pairs.
                                if (swapped)
                                    for (int32_t i = 0; i + 1 < count; i += 2)
                                        std::swap(data[position + size_t(i)], data[position + size_t(i) + 1]);
                                return true;
                            }
                            if (path == "m_VertexData.m_DataSize")
                            {
                                // The copy overwrites in place, so swappedVertices must be exactly
                                // as long as the stored vertex bytes; a longer one would run over
                                // the fields behind them.
                                if (swapped && swappedVertices != nullptr)
                                    std::copy(swappedVertices->begin(), swappedVertices->end(), data.begin() + long(position));
                                return true;
                            }
                            return false;
                        });
}

// Records the cooked meshes it is asked for; each answer is a distinct non-null pointer.
class CookingPhysics : public IPhysics
{
public:
    Vector3f GetRigidbodyVelocity(const Component&) override { return Vector3f(0, 0, 0); }
    Vector3f GetGravity() override { return Vector3f(0, 0, 0); }
    // Copies the bytes, because a test inspects them after the buffer that Read used is gone. The
    // returned address serves only as an identity to compare: call n gets &answers[n - 1].
    void* CreateMeshFromCookedData(int kind, const void* bytes, size_t byteCount) override
    {
        const uint8_t* first = static_cast<const uint8_t*>(bytes);
        calls.push_back({kind, std::vector<uint8_t>(first, first + byteCount)});
        return &answers[calls.size() - 1];
    }
    // Both kinds of release share one counter, so a test sees how many meshes were given back but
    // not of which kind.
    void ReleaseConvexMesh(void*) override { ++released; }
    void ReleaseTriangleMesh(void*) override { ++released; }

    struct Call
    {
        int kind;
        std::vector<uint8_t> bytes;
    };
    std::vector<Call> calls;
    // One slot per recorded call, so an instance can answer at most eight calls.
    int answers[8] = {};
    int released = 0;
};

// Fixture with the source mesh, its type tree and the byte-level reading that the tests combine.
// The helpers keep no state between calls.
class MeshTransferTest : public MeshTest
{
protected:
    void TearDown() override
    {
        // The module a test installs is a local of its body and is gone by now, so the pointer is
        // cleared before the base teardown can touch any mesh that might call it.
        SetIPhysics(nullptr);
        MeshTest::TearDown();
    }

    // Four vertices with position, normal, colour and uv; two sub-meshes, a skin, two bind poses
    // with their bone names, and a blend-shape channel of two frames.
    Mesh* MakeRichMesh()
    {
        // Sub-mesh 0 gets the indices 0, 1, 2. The positions span x -1 to 3, y -4 to 2 and z -2 to
        // 2, which the bounds cases later rely on.
        Mesh* mesh = MakeMesh({{-1, 0, 2}, {3, 0.5f, 2}, {0.25f, -4, 1}, {2, 2, -2}}, {0, 1, 2});
        mesh->SetName("rich");
        // Adds the extra channels, so it has to come before the channel accessors below ask for
        // them.
        mesh->ResizeVertices(4, kPosition | kNormal | kColor | kUV0);
        const StridedChannel<float> n = mesh->GetStridedChannel<float>(kShaderChannelNormal, kChannelFormatFloat, 3);
        const StridedChannel<ColorRGBA32> c = mesh->GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
        const StridedChannel<float> uv = mesh->GetStridedChannel<float>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
        // Values differ from vertex to vertex so that a shifted or swapped channel shows. Vertex 3
        // gets normal (0, 0.75, 1), colour (30, 20, 197, 255) and uv (1.5, 0.625).
        for (uint32_t v = 0; v < 4; ++v)
        {
            (&n.At(v))[0] = 0, (&n.At(v))[1] = float(v) * 0.25f, (&n.At(v))[2] = 1;
            c.At(v) = ColorRGBA32(uint8_t(10 * v), 20, uint8_t(200 - v), 255);
            (&uv.At(v))[0] = 0.5f * float(v), (&uv.At(v))[1] = 1.0f - 0.125f * float(v);
        }
        // The second sub-mesh must exist before SetIndices16 can fill it. With its six indices the
        // mesh holds nine, which is 18 bytes of index buffer.
        mesh->SetSubMeshCount(2, false);
        const uint16_t second[] = {1, 2, 3, 3, 2, 0};
        EXPECT_TRUE(mesh->SetIndices16(second, 6, 1, kPrimitiveTriangles));
        // Each entry holds four weights, then four bone indices. The weights sum to one, and the
        // indices stay below 2, the number of bind poses.
        const BoneInfluence4 skin[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                        {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                                        {{0.25f, 0.75f, 0, 0}, {1, 0, 0, 0}},
                                        {{1, 0, 0, 0}, {1, 0, 0, 0}}};
        mesh->SetBoneWeights(skin, 4);
        Matrix4x4f poses[2];
        poses[0].SetIdentity();
        poses[1].SetIdentity();
        // Elements 12 to 14 hold the translation in memory; the stream stores the matrix in
        // another order, which the encoding test checks.
        poses[1][12] = 1, poses[1][13] = 2, poses[1][14] = 3;
        mesh->SetBindPoses(poses, 2);
        const uint32_t hashes[] = {0x1234, 0xBEEF};
        mesh->SetBoneNameHashes(hashes, 2, 0x1234);
        BlendShapeData& shapes = mesh->GetBlendShapes();
        // The last member is the index of the mesh vertex to move. The first record lifts vertex 1
        // from z 2 to z 6, the second moves vertex 3 from x 2 to x 3.
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 4), Vector3f(0, 1, 0), Vector3f(), 1});
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(1, 0, 0), Vector3f(), Vector3f(), 3});
        // The two frames overlap in the vertex records: the first uses record 0, the second uses
        // records 0 and 1. The flags also differ, so that the stored flag bytes can be told apart.
        shapes.shapes.push_back(MeshBlendShape{0, 1, true, false});
        shapes.shapes.push_back(MeshBlendShape{0, 2, false, false});
        shapes.channels.emplace_back();
        shapes.channels.back().name.Assign("smile", kMemGeometry);
        shapes.channels.back().nameHash = 77;
        // The channel's frames are shapes 0 and 1, and fullWeights gets one entry for each of
        // them, 50 and 100. A frameCount of 3 would already reach outside.
        shapes.channels.back().frameIndex = 0;
        shapes.channels.back().frameCount = 2;
        shapes.fullWeights.push_back(50.0f);
        shapes.fullWeights.push_back(100.0f);
        // Comes last, once positions and blend shapes are both in place.
        mesh->RecalculateBounds();
        return mesh;
    }

    // Builds the type tree by running the mesh's own transfer code against a builder, so the tree
    // follows whatever that code declares.
    static TypeTree TreeOf(Mesh& mesh)
    {
        TypeTree tree;
        TypeTreeBuilder builder(0, tree, &mesh, sizeof(Mesh));
        // The root is named "Base" with type "Mesh"; Read opens the checked reader with the same
        // pair.
        builder.BeginTransfer("Base", "Mesh", &mesh, 0);
        mesh.TransferTypeTree(builder);
        builder.EndTransfer();
        return tree;
    }

    // Reads bytes into mesh with the reader kind; the checked reader takes its layout from tree.
    template<class Reader>
    static void Read(Mesh& mesh, const std::vector<uint8_t>& bytes, uint32_t flags = 0, const TypeTree* tree = nullptr)
    {
        // The block is 16 zero bytes longer than the data, and the cacher is told both sizes. The
        // reader's end stays at bytes.size(), so the padding does not count as stored data.
        std::vector<uint8_t> block(bytes);
        block.resize(bytes.size() + 16, 0);
        uint8_t* blocks[] = {block.data()};
        MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
        // The readers differ in constructor and in the Mesh method that accepts them, so the
        // choice is made at compile time and only the matching branch is instantiated.
        if constexpr (std::is_same_v<Reader, CheckedReader>)
        {
            // Dereferences tree, so a caller that picks CheckedReader must pass one. The other two
            // readers ignore it.
            CheckedReader reader(tree->Root(), 0, bytes.size(), flags, kMemBaseObject);
            reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
            reader.BeginTransfer("Base", "Mesh", nullptr, true);
            mesh.TransferChecked(reader);
            reader.EndTransfer();
        }
        else
        {
            // These readers get no description of the layout, so the bytes must be in the mesh's
            // current one. SwappedStreamReader also needs its input in big-endian order.
            Reader reader(flags, kMemBaseObject);
            reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
            if constexpr (std::is_same_v<Reader, NativeStreamReader>)
                mesh.TransferRead(reader);
            else
                mesh.TransferReadSwapped(reader);
        }
    }

    // The big-endian file of mesh's plain form.
    static std::vector<uint8_t> BigEndianBytes(Mesh& mesh)
    {
        // The vertex bytes are swapped through VertexData, which is given the channel mask. The
        // mesh must not be set to compress: its stored vertex data would then be empty, and the
        // replacement bytes would not fit.
        VertexData swapped(mesh.GetVertexData(), mesh.GetChannelMask());
        swapped.SwapByteOrder();
        const std::vector<uint8_t> vertices(swapped.GetDataPtr(), swapped.GetDataPtr() + swapped.GetDataSize());
        return MeshStoredLayout(TreeOf(mesh), WriteObject(mesh), true, &vertices).bytes;
    }
};

// Stored layouts of older versions, written by hand: a mesh of version 5 with the old vertex
// arrays, and one whose sub-meshes are of version 1.
struct OldArraysMesh
{
    std::string name = "old";
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;

    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        // Makes the root version 5, which tells the mesh reader to look for separate vertex
        // arrays. The same Transfer feeds the tree builder and the writer, so layout and bytes
        // agree.
        transfer.SetVersion(5);
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(normals, "m_Normals");
    }
};

// The parameter selects whether the old sub-mesh record carries isTriStrip, so both stored
// variants can be read.
template<bool kHasStripFlag>
struct OldSubMeshesMesh
{
    std::string name = "strips";
    std::vector<OldSubMesh<kHasStripFlag>> subMeshes;

    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        // The mesh itself has the current version, 8. Only the sub-mesh records are old, which
        // shows that their version is judged separately from the root's.
        transfer.SetVersion(8);
        transfer.Transfer(subMeshes, "m_SubMeshes");
    }
};

// Writes stored with its own layout and reads the bytes into mesh. Only the checked reader fits
// here, since it is handed the stored tree while the others assume the current layout.
template<class Stored>
void ReadOldLayout(Stored& stored, Mesh& mesh)
{
    TypeTree tree;
    {
        // The inner scope ends the builder's life before the finished tree is handed to the
        // reader.
        TypeTreeBuilder builder(0, tree, &stored, sizeof(Stored));
        builder.BeginTransfer("Base", "Mesh", &stored, 0);
        stored.Transfer(builder);
        builder.EndTransfer();
    }
    const std::vector<uint8_t> bytes = WriteFields(stored);
    std::vector<uint8_t> block(bytes);
    block.resize(bytes.size() + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", "Mesh", nullptr, true);
    mesh.TransferChecked(reader);
    reader.EndTransfer();
}
} // namespace

TEST_F(MeshTransferTest, EveryReaderGivesBackTheMeshWritten)
{
    Mesh* source = MakeRichMesh();
    const std::vector<uint8_t> bytes = WriteObject(*source);
    const TypeTree tree = TreeOf(*source);
    const std::vector<uint8_t> bigEndian = BigEndianBytes(*source);
    // If the swap did nothing, the two swapped cases below would merely repeat the native ones.
    ASSERT_NE(bytes, bigEndian);

    // The byte order and the SwapEndian flag must go together: bigEndian is passed with the flag,
    // bytes without it.
    const struct
    {
        const char* name;
        std::function<void(Mesh&)> read;
    } readers[] = {
        {"native", [&](Mesh& mesh) { Read<NativeStreamReader>(mesh, bytes); }},
        {"swapped", [&](Mesh& mesh) { Read<SwappedStreamReader>(mesh, bigEndian, TransferFlags::SwapEndian); }},
        {"checked", [&](Mesh& mesh) { Read<CheckedReader>(mesh, bytes, 0, &tree); }},
        {"checked swapped", [&](Mesh& mesh) { Read<CheckedReader>(mesh, bigEndian, TransferFlags::SwapEndian, &tree); }},
    };
    for (const auto& reader : readers)
    {
        SCOPED_TRACE(reader.name);
        LogCapture log;
        Mesh* target = Make<Mesh>(Mesh::kClassID);
        reader.read(*target);
        // An empty log shows that the reader had nothing to drop or repair, so the equality below
        // is not the result of a fallback.
        EXPECT_EQ("", LogCapture::Text());
        // Writing the target again compares the stored fields in one step. The checks after it
        // look at single values directly, which would catch an error that reading and writing both
        // make and so cancel out.
        EXPECT_EQ(bytes, WriteObject(*target));
        EXPECT_STREQ("rich", target->GetName());
        ASSERT_EQ(2, target->GetSubMeshCount());
        // Sub-mesh 1 was given 1, 2, 3, 3, 2, 0, so a start offset that ignored sub-mesh 0 would
        // give 0 here.
        EXPECT_EQ(1u, target->GetSubMeshIndexData(1)[0]);
        EXPECT_EQ(3.0f, target->GetBindPoses()[1][14]);
        EXPECT_EQ(0xBEEFu, target->GetBoneNameHashes()[1]);
        EXPECT_STREQ("smile", target->GetBlendShapes().channels[0].name.c_str());
        ColorRGBA32 colors[4];
        target->GetColors32(colors);
        // Vertex 3 is 10 * 3, 20, 200 - 3 and 255. Four different bytes reveal a colour that was
        // swapped as one 32-bit value.
        EXPECT_EQ(ColorRGBA32(30, 20, 197, 255), colors[3]);
    }
}

// Pins names, types, sizes, versions and flags of the type tree, since stored files depend on
// them. A failure here means the file format has changed.
TEST_F(MeshTransferTest, StoredLayoutMatchesTheFileFormat)
{
    Mesh* mesh = MakeRichMesh();
    const TypeTree tree = TreeOf(*mesh);
    EXPECT_EQ(8, tree.Root().GetNode()->m_Version);
    // The table is in stored order, because the loop below walks it in step with the root's
    // children. A size of -1 marks a field of variable length.
    const struct
    {
        const char* name;
        const char* type;
        int32_t size;
        uint32_t flags;
    } fields[] = {
        {"m_Name", "string", -1, 0x8001},
        {"m_SubMeshes", "vector", -1, 0x1},
        {"m_Shapes", "BlendShapeData", -1, 0x8001},
        {"m_BindPose", "vector", -1, 0x1},
        {"m_BoneNameHashes", "vector", -1, 0x1},
        {"m_RootBoneNameHash", "unsigned int", 4, 0x1},
        {"m_MeshCompression", "UInt8", 1, 0x1},
        {"m_IsReadable", "bool", 1, 0x1},
        {"m_KeepVertices", "bool", 1, 0x1},
        {"m_KeepIndices", "bool", 1, 0x4001},
        {"m_IndexBuffer", "vector", -1, 0x8001},
        {"m_Skin", "vector", -1, 0x1},
        {"m_VertexData", "VertexData", -1, 0xC001},
        {"m_CompressedMesh", "CompressedMesh", -1, 0x8001},
        {"m_LocalAABB", "AABB", 24, 0x1},
        {"m_MeshUsageFlags", "int", 4, 0x1},
        {"m_BakedConvexCollisionMesh", "vector", -1, 0x8001},
        {"m_BakedTriangleCollisionMesh", "vector", -1, 0x8001},
    };
    TypeTreeIterator child = tree.Root().FirstChild();
    for (const auto& field : fields)
    {
        // Stops at the first missing child, because the lines below would otherwise read through a
        // null iterator.
        ASSERT_FALSE(child.IsNull()) << field.name;
        EXPECT_STREQ(field.name, child.GetName());
        EXPECT_STREQ(field.type, child.GetTypeName()) << field.name;
        EXPECT_EQ(field.size, child.GetNode()->m_ByteSize) << field.name;
        EXPECT_EQ(field.flags, child.GetNode()->m_MetaFlag) << field.name;
        child = child.NextSibling();
    }
    // The walk must end together with the table, so a field added at the end of the mesh fails
    // too.
    EXPECT_TRUE(child.IsNull());

    // Nested nodes are looked up by path. Sizes are sums of the members: SubMesh is five 4-byte
    // fields and a 24-byte AABB, 44 in total; MeshBlendShape is 4 + 4 + 1 + 1, so 10 without the
    // padding that the stream adds.
    const struct
    {
        const char* path;
        const char* type;
        int32_t size;
        int version;
        uint32_t flags;
    } records[] = {
        {"m_SubMeshes.Array.data", "SubMesh", 44, 2, 0x1},
        {"m_SubMeshes.Array.data.topology", "int", 4, 1, 0x1},
        {"m_SubMeshes.Array.data.localAABB.m_Center", "Vector3f", 12, 1, 0x200001},
        {"m_Shapes.vertices.Array.data", "BlendShapeVertex", 40, 1, 0x1},
        {"m_Shapes.vertices.Array.data.tangent", "Vector3f", 12, 1, 0x200001},
        {"m_Shapes.shapes.Array.data", "MeshBlendShape", 10, 1, 0x8001},
        {"m_Shapes.shapes.Array.data.hasTangents", "bool", 1, 1, 0x4001},
        {"m_Shapes.channels.Array.data.name", "string", -1, 1, 0x8001},
        {"m_Shapes.fullWeights.Array.data", "float", 4, 1, 0x1},
        {"m_BindPose.Array.data", "Matrix4x4f", 64, 1, 0x1},
        {"m_BindPose.Array.data.e03", "float", 4, 1, 0x1},
        {"m_IndexBuffer.Array", "Array", -1, 1, 0x4001},
        {"m_IndexBuffer.Array.data", "UInt8", 1, 1, 0x1},
        {"m_Skin.Array.data", "BoneInfluence", 32, 1, 0x1},
        {"m_Skin.Array.data.boneIndex[3]", "int", 4, 1, 0x1},
        {"m_CompressedMesh.m_Vertices", "PackedBitVector", -1, 1, 0x8001},
        {"m_CompressedMesh.m_Vertices.m_Start", "float", 4, 1, 0x1},
        {"m_CompressedMesh.m_Vertices.m_Data.Array", "Array", -1, 1, 0x4001},
        {"m_CompressedMesh.m_Vertices.m_BitSize", "UInt8", 1, 1, 0x4001},
        {"m_CompressedMesh.m_Weights.m_BitSize", "UInt8", 1, 1, 0x4001},
        {"m_CompressedMesh.m_UVInfo", "unsigned int", 4, 1, 0x1},
        {"m_LocalAABB.m_Extent", "Vector3f", 12, 1, 0x200001},
        {"m_BakedTriangleCollisionMesh.Array", "Array", -1, 1, 0x4001},
    };
    for (const auto& record : records)
    {
        const TypeTreeIterator node = tree.Root().FindChildByPath(record.path);
        ASSERT_FALSE(node.IsNull()) << record.path;
        EXPECT_STREQ(record.type, node.GetTypeName()) << record.path;
        EXPECT_EQ(record.size, node.GetNode()->m_ByteSize) << record.path;
        EXPECT_EQ(record.version, node.GetNode()->m_Version) << record.path;
        EXPECT_EQ(record.flags, node.GetNode()->m_MetaFlag) << record.path;
    }
    // The Part's stored order of the sub-mesh and of the compressed mesh.
    std::vector<std::string> names;
    // This order gives the offsets used to patch sub-meshes elsewhere: indexCount at 4,
    // firstVertex at 12 and vertexCount at 16.
    for (TypeTreeIterator n = tree.Root().FindChildByPath("m_SubMeshes.Array.data").FirstChild(); !n.IsNull(); n = n.NextSibling())
        names.push_back(n.GetName());
    EXPECT_EQ((std::vector<std::string>{"firstByte", "indexCount", "topology", "firstVertex", "vertexCount", "localAABB"}), names);
    names.clear();
    for (TypeTreeIterator n = tree.Root().FindChildByPath("m_CompressedMesh").FirstChild(); !n.IsNull(); n = n.NextSibling())
        names.push_back(n.GetName());
    EXPECT_EQ((std::vector<std::string>{"m_Vertices", "m_UV", "m_Normals", "m_Tangents", "m_Weights", "m_NormalSigns",
                                        "m_TangentSigns", "m_FloatColors", "m_BoneIndices", "m_Triangles", "m_UVInfo"}),
              names);
}

TEST_F(MeshTransferTest, StreamEncodingOfNamesMatricesAndShapes)
{
    Mesh* mesh = MakeRichMesh();
    mesh->SetName("abc");
    const StoredLayout layout(TreeOf(*mesh), WriteObject(*mesh));
    // Int gives the length stored in front of the characters. The name is the first field, so its
    // text starts at byte 4 and a zero fills it up to eight bytes.
    EXPECT_EQ(3, layout.Int("m_Name"));
    EXPECT_EQ(0, memcmp("abc\0", &layout.bytes[4], 4));
    // Bind pose 1 is a translation (1, 2, 3): stored row by row, so as floats 3, 7 and 11.
    const size_t pose = layout.offsets.at("m_BindPose") + 4 + 64;
    float stored[16];
    // The offset skips the 4-byte count and the 64 bytes of pose 0. Copying avoids reading floats
    // through a byte pointer that may not be aligned for them.
    memcpy(stored, &layout.bytes[pose], sizeof(stored));
    EXPECT_EQ(1.0f, stored[3]);
    EXPECT_EQ(2.0f, stored[7]);
    EXPECT_EQ(3.0f, stored[11]);
    EXPECT_EQ(1.0f, stored[15]);
    // Each shape takes 12 bytes, its two flags followed by two zero bytes.
    EXPECT_EQ(4u + 2 * 12, layout.offsets.at("m_Shapes.channels") - layout.offsets.at("m_Shapes.shapes"));
    // Skips the count. Within a shape, two 4-byte fields come before the flags, hence the + 8
    // below; the first shape has normals but no tangents.
    const size_t firstShape = layout.offsets.at("m_Shapes.shapes") + 4;
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0}), std::vector<uint8_t>(&layout.bytes[firstShape + 8], &layout.bytes[firstShape + 12]));
    EXPECT_EQ(0, layout.Int("m_BakedConvexCollisionMesh"));
    EXPECT_EQ(0, layout.Int("m_BakedTriangleCollisionMesh"));
    // The layout walk must end exactly at the last byte, so no stored data is left undescribed.
    EXPECT_EQ(layout.bytes.size(), layout.end);
}

// A compressing mesh stores its geometry in just one of two places: the packed record normally,
// the plain fields when cloning. The other place is still written, but empty, so the layout stays
// the same.
TEST_F(MeshTransferTest, CompressedWritesEmptyPlainFieldsAndItsCloneTheReverse)
{
    Mesh* mesh = MakeRichMesh();
    mesh->SetMeshCompression(2);
    // One tree serves both streams below, because compression and the clone flag change the
    // contents and not the fields.
    const TypeTree tree = TreeOf(*mesh);

    const StoredLayout compressed(tree, WriteObject(*mesh));
    EXPECT_EQ(0, compressed.Int("m_IndexBuffer"));
    EXPECT_EQ(0, compressed.Int("m_Skin"));
    // All-zero vertex data: no channels, no vertices, eight zero channel records, no bytes.
    EXPECT_EQ(0, compressed.Int("m_VertexData.m_CurrentChannels"));
    EXPECT_EQ(0, compressed.Int("m_VertexData.m_VertexCount"));
    EXPECT_EQ(8, compressed.Int("m_VertexData.m_Channels"));
    // Starts behind the channel count and runs up to the next field, so it covers the channel
    // records and the size of the vertex bytes.
    for (size_t at = compressed.offsets.at("m_VertexData.m_Channels") + 4; at < compressed.offsets.at("m_CompressedMesh"); ++at)
        ASSERT_EQ(0, compressed.bytes[at]) << at;
    // Items are single numbers: 4 vertices of 3 coordinates give 12, and 3 + 6 indices give 9.
    EXPECT_EQ(12, compressed.Int("m_CompressedMesh.m_Vertices.m_NumItems"));
    EXPECT_EQ(9, compressed.Int("m_CompressedMesh.m_Triangles.m_NumItems"));
    EXPECT_GT(compressed.Int("m_CompressedMesh.m_Weights.m_NumItems"), 0);

    const StoredLayout clone(tree, WriteObject(*mesh, TransferFlags::CloneObject));
    // The index buffer is counted in bytes, nine indices of two bytes, while the skin is counted
    // in influences, one per vertex.
    EXPECT_EQ(18, clone.Int("m_IndexBuffer"));
    EXPECT_EQ(4, clone.Int("m_Skin"));
    EXPECT_EQ(4, clone.Int("m_VertexData.m_VertexCount"));
    for (size_t at = clone.offsets.at("m_CompressedMesh"); at < clone.offsets.at("m_LocalAABB"); ++at)
        ASSERT_EQ(0, clone.bytes[at]) << at;

    // The compressed form reads back within its quantisation.
    Mesh* target = Make<Mesh>(Mesh::kClassID);
    Read<NativeStreamReader>(*target, compressed.bytes);
    // Must hold before GetVertices fills an array of four.
    ASSERT_EQ(4u, target->GetVertexCount());
    EXPECT_EQ(2, target->GetMeshCompression());
    Vector3f positions[4];
    target->GetVertices(positions);
    EXPECT_NEAR(0.25f, positions[2].x, 0.01f);
    EXPECT_NEAR(-4.0f, positions[2].y, 0.01f);
    // Indices are compared exactly, since only the vertex values may lose precision. The third
    // index of sub-mesh 1 is 3.
    EXPECT_EQ(3u, target->GetSubMeshIndexData(1)[2]);
}

// Past the compressed reader's limits a mesh set to compress is written plain and stored as
// uncompressed, so it reads back whole instead of as "Corrupt compressed mesh".
TEST_F(MeshTransferTest, MeshesPastTheCompressedLimitsAreWrittenPlain)
{
    // One vertex more than the limit is the smallest mesh that must fall back to plain storage.
    const uint32_t vertexCount = CompressedMesh::kMaxVertices + 1;
    std::vector<Vector3f> positions(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v)
        positions[v] = Vector3f(float(v % 256), float(v / 256), 0);
    Mesh* mesh = MakeMesh(positions, {0, 1, 2});
    mesh->SetMeshCompression(2);
    const StoredLayout stored(TreeOf(*mesh), WriteObject(*mesh));
    // The field is one byte wide but Int reads four, so the mask removes the three bool fields
    // stored right after it.
    EXPECT_EQ(0, stored.Int("m_MeshCompression") & 0xFF);
    EXPECT_EQ(int(vertexCount), stored.Int("m_VertexData.m_VertexCount"));
    EXPECT_EQ(0, stored.Int("m_CompressedMesh.m_Vertices.m_NumItems"));

    LogCapture log;
    Mesh* target = Make<Mesh>(Mesh::kClassID);
    Read<NativeStreamReader>(*target, stored.bytes);
    EXPECT_EQ(std::string::npos, LogCapture::Text().find("Corrupt compressed mesh")) << LogCapture::Text();
    EXPECT_EQ(vertexCount, target->GetVertexCount());
    EXPECT_EQ(3u, target->GetIndexCount());
    EXPECT_EQ(0, target->GetMeshCompression());
    // Within the limits the setting stays.
    EXPECT_EQ(2, mesh->GetMeshCompression());
}

// When the stored layout lacks the compressed record, the reader has no geometry to take. It must
// then leave the target's own vertices and indices in place rather than clear them.
TEST_F(MeshTransferTest, CheckedCompressedReadWithoutTheRecordKeepsTheData)
{
    Mesh* mesh = MakeRichMesh();
    mesh->SetMeshCompression(1);
    TypeTree tree = TreeOf(*mesh);
    // A stored layout that calls the record something else: the reader finds no "m_CompressedMesh".
    tree.SetNodeName(tree.Root().FindChildByPath("m_CompressedMesh"), "m_Renamed");
    // Filled with values unlike the source's, so that kept data can be told from data that was
    // read.
    Mesh* target = MakeMesh({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {2, 1, 0});
    LogCapture log;
    Read<CheckedReader>(*target, WriteObject(*mesh), 0, &tree);
    // The sub-meshes read name vertices the kept data lacks.
    EXPECT_NE(std::string::npos, LogCapture::Text().find("sub-meshes reach past")) << LogCapture::Text();
    // Guards the three-element array below against a larger vertex count.
    ASSERT_EQ(3u, target->GetVertexCount());
    Vector3f positions[3];
    target->GetVertices(positions);
    EXPECT_EQ(Vector3f(7, 8, 9), positions[2]);
    EXPECT_EQ(3u, target->GetIndexCount());
}

TEST_F(MeshTransferTest, VersionFiveTakesTheOldVertexArrays)
{
    OldArraysMesh stored;
    for (int v = 0; v < 10; ++v)
    {
        stored.vertices.push_back(Vector3f(float(v), 0, 0));
        stored.normals.push_back(Vector3f(0, 1, 0));
    }
    // The uv array is shorter than the vertex array on purpose: the channel still spans ten
    // vertices, but only the first five have stored values.
    for (int v = 0; v < 5; ++v)
        stored.uv.push_back(Vector2f(0.5f, float(v)));
    Mesh* mesh = Make<Mesh>(Mesh::kClassID);
    ReadOldLayout(stored, *mesh);
    EXPECT_EQ(10u, mesh->GetVertexCount());
    // Three bits are set, matching the three arrays stored, so no channel was added that the old
    // file did not have.
    EXPECT_EQ(0x0Bu, mesh->GetChannelMask());
    Vector3f positions[10];
    mesh->GetVertices(positions);
    EXPECT_EQ(Vector3f(9, 0, 0), positions[9]);
    float uv[20];
    mesh->GetUVs(0, uv, 2);
    // Entry 9 is the second coordinate of vertex 4, the last one that had a stored uv.
    EXPECT_EQ(4.0f, uv[9]);
    const StridedChannel<const float> normals = mesh->GetStridedChannelConst<float>(kShaderChannelNormal, kChannelFormatFloat, 3);
    EXPECT_EQ(1.0f, (&normals.At(9))[1]);
}

TEST_F(MeshTransferTest, VersionOneSubMeshesTakeTheirTopologyFromTheStripFlag)
{
    OldSubMeshesMesh<true> stored;
    stored.subMeshes.resize(2);
    // A value other than 1 shows that the flag is not compared with exactly 1. The second record
    // keeps its default and must come out as triangles.
    stored.subMeshes[0].isTriStrip = 7;
    Mesh* mesh = Make<Mesh>(Mesh::kClassID);
    ReadOldLayout(stored, *mesh);
    ASSERT_EQ(2, mesh->GetSubMeshCount());
    EXPECT_EQ(kPrimitiveTriangleStrip, mesh->GetSubMeshRecord(0).topology);
    EXPECT_EQ(kPrimitiveTriangles, mesh->GetSubMeshRecord(1).topology);

    // Without the flag in the stored layout there is nothing to convert, and the topology must be
    // triangles.
    OldSubMeshesMesh<false> withoutFlag;
    withoutFlag.subMeshes.resize(1);
    Mesh* other = Make<Mesh>(Mesh::kClassID);
    ReadOldLayout(withoutFlag, *other);
    EXPECT_EQ(kPrimitiveTriangles, other->GetSubMeshRecord(0).topology);
}

TEST_F(MeshTransferTest, BakedCollisionBytesReachThePhysicsModuleOnlyWhenPresent)
{
    Mesh* mesh = MakeRichMesh();
    std::vector<uint8_t> bytes = WriteObject(*mesh);
    // The two empty baked arrays close the stream: give the convex one three bytes.
    bytes.resize(bytes.size() - 8);
    const std::vector<uint8_t> baked = {3, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), baked.begin(), baked.end());

    // Read before a module is installed: the baked bytes are passed over and no collision mesh is
    // created.
    Mesh* withoutModule = Make<Mesh>(Mesh::kClassID);
    Read<NativeStreamReader>(*withoutModule, bytes);
    EXPECT_EQ(nullptr, withoutModule->GetCollisionMeshCache().convexMesh);

    CookingPhysics physics;
    SetIPhysics(&physics);
    Mesh* target = Make<Mesh>(Mesh::kClassID);
    Read<NativeStreamReader>(*target, bytes);
    // One call only, for the convex array; the empty triangle array must not reach the module. It
    // also guards the calls[0] accesses below.
    ASSERT_EQ(1u, physics.calls.size());
    EXPECT_EQ(1, physics.calls[0].kind);
    EXPECT_EQ((std::vector<uint8_t>{0xA1, 0xA2, 0xA3}), physics.calls[0].bytes);
    EXPECT_EQ(&physics.answers[0], target->GetCollisionMeshCache().convexMesh);
    EXPECT_EQ(nullptr, target->GetCollisionMeshCache().triangleMesh);

    // Reading again with both arrays empty must not ask the module for another mesh.
    Read<NativeStreamReader>(*target, WriteObject(*mesh));
    EXPECT_EQ(1u, physics.calls.size());
    // Destroyed by hand while physics still exists, so that its count can be checked. The one
    // convex mesh must be released exactly once over the second read and the destruction together.
    DestroySingleObject(target);
    EXPECT_EQ(1, physics.released);
}

TEST_F(MeshTransferTest, ReadDataThatDoesNotFitIsDroppedWithTheMeshName)
{
    // A case damages the source through spoil before it is written, or the stream through patch
    // afterwards, for values the mesh setters might not accept. Either may be null; a null check
    // means that the blend shapes must be gone.
    struct Case
    {
        const char* name;
        std::function<void(Mesh&)> spoil;
        std::function<void(std::vector<uint8_t>&)> patch;
        const char* message;
        std::function<void(const Mesh&)> check;
    };
    // The patches count from the name: "spoilt" takes 4 bytes of length, 6 characters and 2 of
    // padding, 12 in all. Then come the 4-byte sub-mesh count and records of 44 bytes. Only the
    // low byte of a field is changed.
    const Case cases[] = {
        {"indices past the buffer", nullptr,
         [](std::vector<uint8_t>& bytes) { bytes[12 + 4 + 4] = 200; }, // the first sub-mesh's index count
         "sub-meshes reach past",
         [](const Mesh& mesh) {
             // Only the sub-mesh that reaches too far is emptied; the other keeps its six indices.
             EXPECT_EQ(0u, mesh.GetSubMeshRecord(0).indexCount);
             EXPECT_EQ(6u, mesh.GetSubMeshRecord(1).indexCount);
         }},
        {"vertices past the count", nullptr,
         [](std::vector<uint8_t>& bytes) { bytes[12 + 4 + 44 + 16] = 9; }, // the second sub-mesh's vertex count
         "sub-meshes reach past", [](const Mesh& mesh) { EXPECT_EQ(0u, mesh.GetSubMeshRecord(1).indexCount); }},
        {"indices outside their vertex range", nullptr,
         [](std::vector<uint8_t>& bytes) {
             // The range 2 to 3 lies within the four vertices, so the mesh is not rejected for
             // reaching past the data, yet indices 0 and 1 fall outside it.
             bytes[12 + 4 + 12] = 2; // the first sub-mesh's first vertex, below its indices 0, 1, 2
             bytes[12 + 4 + 16] = 2; // and its vertex count
         },
         "vertex ranges that miss some of their indices",
         [](const Mesh& mesh) {
             // Here the range is recomputed from the indices instead of the sub-mesh being
             // emptied: 0, 1, 2 give first vertex 0 and count 3.
             EXPECT_EQ(0u, mesh.GetSubMeshRecord(0).firstVertex);
             EXPECT_EQ(3u, mesh.GetSubMeshRecord(0).vertexCount);
             EXPECT_EQ(3u, mesh.GetSubMeshRecord(0).indexCount);
         }},
        {"bounds that are not numbers",
         [](Mesh& mesh) { mesh.SetBounds(AABB(Vector3f(std::nanf(""), 0, 0), Vector3f(1, 1, 1))); }, nullptr,
         "bounds that are not numbers or not finite",
         [](const Mesh& mesh) {
             // The positions and the blend shapes' offset vertices.
             EXPECT_EQ(Vector3f(1, -1, 2), mesh.GetBounds().m_Center);
             // The box runs over x -1 to 3, y -4 to 2 and z -2 to 6, so its half sizes are 2, 3
             // and 4. Without the blend shape that lifts vertex 1 to z 6, the last would be 2.
             EXPECT_EQ(Vector3f(2, 3, 4), mesh.GetBounds().m_Extent);
         }},
        {"infinite bounds",
         [](Mesh& mesh) {
             mesh.SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(std::numeric_limits<float>::infinity(), 1, 1)));
         },
         nullptr, "bounds that are not numbers or not finite",
         [](const Mesh& mesh) { EXPECT_EQ(Vector3f(2, 3, 4), mesh.GetBounds().m_Extent); }},
        {"short skin",
         [](Mesh& mesh) {
             // One influence too few makes the whole skin go, since the remaining vertex would
             // have no bones.
             const BoneInfluence4 skin[3] = {};
             mesh.SetBoneWeights(skin, 3);
         },
         nullptr, "3 bone influences for 4 vertices", [](const Mesh& mesh) { EXPECT_TRUE(mesh.GetSharedMeshData().m_Skin.empty()); }},
        {"channel past its frames", [](Mesh& mesh) { mesh.GetBlendShapes().channels[0].frameCount = 3; }, nullptr,
         "blend shapes reaching outside", nullptr},
        {"shape past the vertex records", [](Mesh& mesh) { mesh.GetBlendShapes().shapes[1].vertexCount = 3; }, nullptr,
         "blend shapes reaching outside", nullptr},
        {"shape vertex past the mesh", [](Mesh& mesh) { mesh.GetBlendShapes().vertices[1].index = 4; }, nullptr,
         "blend shapes reaching outside", nullptr},
    };
    // The three blend-shape cases each go one past the end: three frames with two shapes, three
    // records where two exist, and vertex 4 in a mesh whose last vertex is 3.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* source = MakeRichMesh();
        // The patch offsets depend on the padded length of this name, and the log check looks for
        // it, so the three must change together.
        source->SetName("spoilt");
        if (c.spoil)
            c.spoil(*source);
        std::vector<uint8_t> bytes = WriteObject(*source);
        if (c.patch)
            c.patch(bytes);
        LogCapture log;
        Mesh* target = Make<Mesh>(Mesh::kClassID);
        Read<NativeStreamReader>(*target, bytes);
        // The message must name the mesh as well as the problem, which requires the name to be
        // read before the data is checked.
        EXPECT_NE(std::string::npos, LogCapture::Text().find("Mesh 'spoilt'")) << LogCapture::Text();
        EXPECT_NE(std::string::npos, LogCapture::Text().find(c.message)) << LogCapture::Text();
        if (c.check)
            c.check(*target);
        else
            EXPECT_TRUE(target->GetBlendShapes().channels.empty() && target->GetBlendShapes().vertices.empty());
    }
}
