/*
 * Checks the physics module through its published interface, along with the path from a mesh to
 * cooked bytes and back to a kit mesh. Extraction welds positions and turns strips into triangles,
 * cooking writes the result as bytes, and loading must refuse bytes that do not add up. The
 * fixture needs no scene: it makes meshes and destroys them at the end, while kit meshes and
 * height fields are released by the tests through the module. Log counts show that a failure is
 * reported once, or that nothing is said.
 */
#include <cstring>

#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Physics3D/MemoryStream.h"
#include "Runtime/Physics3D/MeshCooking.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"
#include "Runtime/Physics3D/WheelCollider.h"

// The module interface and mesh cooking.
namespace
{
constexpr uint32_t kPositionChannel = 1u << kShaderChannelVertex;

// Meshes are held here by plain pointer, so a test must not destroy one itself or the teardown
// would destroy it again.
class ModuleTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
    }

    // A mesh of the given positions and one sub-mesh of the given indices and topology.
    Mesh* MakeMesh(std::vector<Vector3f> positions, std::vector<uint16_t> indices, int topology = kPrimitiveTriangles)
    {
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Meshes.push_back(mesh);
        mesh->SetName("Shape");
        mesh->ResizeVertices(uint32_t(positions.size()), kPositionChannel);
        for (size_t i = 0; i < positions.size(); ++i)
            mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).At(uint32_t(i)) = positions[i];
        mesh->SetChannelsDirty(kPositionChannel, false);
        mesh->SetSubMeshCount(1, false);
        mesh->SetIndices16(indices.data(), uint32_t(indices.size()), 0, topology);
        return mesh;
    }

    // Two triangles of a unit square in the xy-plane, the shared corners given twice.
    Mesh* MakeSquare()
    {
        // Six positions hold four distinct ones: 0 and 3 are the same corner, as are 2 and 4.
        // Welding should therefore leave 4 vertices and still 6 indices.
        return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3, 4, 5});
    }

    // The cast is unchecked and relies on the published interface being a PhysicsModule. It
    // reaches the cooking calls that the tests make on the concrete class.
    static PhysicsModule& Module() { return *static_cast<PhysicsModule*>(GetIPhysics()); }

    std::vector<Mesh*> m_Meshes;
};

// How messages name a mesh made in memory: the asset path is empty and the name is the one
// MakeMesh sets.
const char* const kMeshName = "Mesh asset path \"\" Mesh name \"Shape\"";
} // namespace

TEST_F(ModuleTest, TheModuleIsPublishedWithItsClasses)
{
    ASSERT_NE(nullptr, GetIPhysics());
    // A class that was not registered would have no name for its ID, so a null name points to the
    // missing one.
    for (int classID : std::initializer_list<int>{kRigidbodyClassID, kPhysicsManagerClassID, kColliderClassID, kMeshColliderClassID, kBoxColliderClassID, kConstantForceClassID,
                                                  kPhysicMaterialClassID, kSphereColliderClassID, kCapsuleColliderClassID, kJointClassID, kHingeJointClassID,
                                                  kFixedJointClassID, kCharacterControllerClassID, kCharacterJointClassID, kSpringJointClassID, kWheelColliderClassID,
                                                  kConfigurableJointClassID, kClothClassID})
        EXPECT_NE(nullptr, Object::ClassIDToString(classID)) << classID;
    // Reading gravity both ways shows that the interface answers from the same manager.
    EXPECT_EQ(GetPhysicsManager()->GetGravity().y, GetIPhysics()->GetGravity().y);
}

TEST_F(ModuleTest, ExtractionFailuresNameTheSubMeshAndTheMesh)
{
    LogRecorder log;
    CollisionMeshData data;
    Mesh* hidden = MakeSquare();
    // The flag is checked even though the mesh has valid data, so extraction fails on access
    // alone.
    hidden->SetIsReadable(false);
    EXPECT_FALSE(ExtractCollisionData(*hidden, data));
    EXPECT_EQ(1, log.Count((std::string("CollisionMeshData couldn't be created because the mesh has been marked as "
                                        "non-accessible. ") +
                            kMeshName)
                               .c_str()));

    EXPECT_FALSE(ExtractCollisionData(*MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3}, kPrimitiveQuads), data));
    EXPECT_EQ(1, log.Count((std::string("Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". "
                                        "Please use either \"TriangleStrip\" or \"Triangles\". Please make sure you have "
                                        "unchecked \"Keep Quads\" on your model's Import Settings. ") +
                            kMeshName)
                               .c_str()));
    EXPECT_FALSE(ExtractCollisionData(*MakeMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1}, kPrimitiveLines), data));
    // The text runs straight from the advice to "Mesh", which shows that the hint about keeping
    // quads is given for quads and left out for lines.
    EXPECT_EQ(1, log.Count("uses unsupported primitive type \"Lines\". Please use either \"TriangleStrip\" or \"Triangles\". Mesh"));

    // No vertices: no data and nothing said.
    auto* empty = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Meshes.push_back(empty);
    // Earlier failures have already filled the log, so the size is noted here and compared after
    // the call.
    const size_t said = log.entries.size();
    EXPECT_FALSE(ExtractCollisionData(*empty, data));
    EXPECT_EQ(said, log.entries.size());
}

TEST_F(ModuleTest, EqualPositionsAreWeldedAndStripsBecomeTriangles)
{
    CollisionMeshData data;
    ASSERT_TRUE(ExtractCollisionData(*MakeSquare(), data));
    EXPECT_EQ(4u, data.vertices.size());
    ASSERT_EQ(6u, data.indices.size());
    // Corners given twice now share an index: source indices 0 and 3 become equal, and so do 2 and
    // 4.
    EXPECT_EQ(data.indices[0], data.indices[3]);
    EXPECT_EQ(data.indices[2], data.indices[4]);

    // A strip of four corners is two triangles of one winding.
    ASSERT_TRUE(ExtractCollisionData(*MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 3}, kPrimitiveTriangleStrip), data));
    // The second triangle of a strip runs the other way round, so 1, 2, 3 is written as 2, 1, 3 to
    // keep the winding of the first.
    const std::vector<uint16_t> expected = {0, 1, 2, 2, 1, 3};
    // Copied into a vector of 16-bit values so that the comparison does not depend on how the data
    // stores its indices.
    EXPECT_EQ(expected, std::vector<uint16_t>(data.indices.begin(), data.indices.end()));
}

// A mirroring transform turns triangles inside out, so a triangle mesh needs two corners of each
// triangle exchanged. A convex mesh is a hull around its points, and here it just has to keep its
// vertices.
TEST_F(ModuleTest, MirroringFlipsTriangleMeshesButNotConvexOnes)
{
    Mesh* square = MakeSquare();
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(-1.0f, 1.0f, 1.0f));
    // Same mesh and matrix as the next call but with transform type 0, which gives the untouched
    // mesh to compare against.
    auto* plain = static_cast<PhysicsKit::TriangleMesh*>(Module().CreateMeshShape(*square, 0, mirror, 0));
    auto* flipped = static_cast<PhysicsKit::TriangleMesh*>(Module().CreateMeshShape(*square, 0, mirror, 0x4 | 0x1));
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, flipped);
    ASSERT_EQ(2u, flipped->getNbTriangles());
    const uint32_t* a = plain->getTriangles();
    const uint32_t* b = flipped->getTriangles();
    // The flip keeps the first corner and exchanges the other two, so (a, b, c) becomes (a, c, b).
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[2]);
    EXPECT_EQ(a[2], b[1]);
    // Vertex 1 of the square is (1, 0, 0), which the scale of -1 on x moves to (-1, 0, 0).
    EXPECT_EQ(-1.0f, flipped->getVertices()[1].x) << "the transform scales the vertices";
    EXPECT_EQ(1.0f, plain->getVertices()[1].x) << "transform type 0 leaves them";
    Module().ReleaseTriangleMesh(plain);
    Module().ReleaseTriangleMesh(flipped);

    // The point (1, 1, 1) lies beyond the plane through the three unit points, so all five points
    // are corners of the hull and none is dropped, mirrored or not.
    Mesh* cube = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}, {0, 1, 2, 0, 1, 3, 0, 2, 3, 1, 2, 4});
    std::vector<uint8_t> straight;
    Module().CookMesh(*cube, true, 3, straight);
    auto* convex = static_cast<PhysicsKit::ConvexMesh*>(Module().CreateMeshShape(*cube, 1, mirror, 0x4));
    ASSERT_NE(nullptr, convex);
    EXPECT_EQ(5u, convex->getNbVertices());
    Module().ReleaseConvexMesh(convex);
    EXPECT_FALSE(straight.empty());
    EXPECT_EQ(3u, GetPxCooking()->getParams().targetPlatform) << "the cooking parameters come back";
}

TEST(MemoryStreamTest, GrowsInStepsAndNeverReadsPastItsBytes)
{
    MemoryStream stream(nullptr, 0);
    std::vector<uint8_t> bytes(5000, 7);
    // Writing 5000 bytes leaves room for twice as many, so the extra byte below fits without
    // growing. The 10-byte write further down gets 4096, a floor for small streams.
    EXPECT_EQ(5000u, stream.write(bytes.data(), 5000));
    EXPECT_EQ(10000u, stream.GetCapacity());
    EXPECT_EQ(1u, stream.write(bytes.data(), 1));
    EXPECT_EQ(10000u, stream.GetCapacity());
    std::vector<uint8_t> back(20000, 0);
    // Reading starts at the first byte even after writes, and a request beyond the end returns the
    // count that was there: 5000 + 1. The next read finds nothing left and returns 0.
    EXPECT_EQ(5001u, stream.read(back.data(), 20000)) << "only what was written";
    EXPECT_EQ(0u, stream.read(back.data(), 1));

    MemoryStream small(nullptr, 0);
    EXPECT_EQ(10u, small.write(bytes.data(), 10));
    EXPECT_EQ(4096u, small.GetCapacity());

    const uint8_t wrapped[4] = {1, 2, 3, 4};
    // The stream points at the caller's array, so that array must outlive it.
    MemoryStream reader(wrapped, 4);
    EXPECT_EQ(4u, reader.read(back.data(), 100));
    EXPECT_EQ(wrapped, reader.GetData()) << "wrapped bytes are not copied";
}

TEST_F(ModuleTest, CookedBytesReadBackAndAreRefusedWhenCutOrAltered)
{
    Mesh* square = MakeSquare();
    std::vector<uint8_t> bytes;
    Module().CookMesh(*square, false, 0, bytes);
    ASSERT_FALSE(bytes.empty());
    auto* mesh = static_cast<PhysicsKit::TriangleMesh*>(Module().CreateMeshFromCookedData(0, bytes.data(), bytes.size()));
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(4u, mesh->getNbVertices());
    EXPECT_EQ(2u, mesh->getNbTriangles());
    // The remap leads from a cooked triangle back to its source triangle. Nothing was reordered
    // here, so triangle 1 maps to 1.
    EXPECT_EQ(1u, mesh->getTrianglesRemap()[1]);
    Module().ReleaseTriangleMesh(mesh);

    const size_t headerBytes = 20;
    // Vertices follow the 20-byte header. Four welded ones of 12 bytes take 48, so the first index
    // is at byte 68.
    const size_t firstIndex = headerBytes + 4 * sizeof(Vector3f);
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    std::vector<uint8_t> badIndex = bytes;
    // With 4 vertices the valid indices are 0 to 3, so 9 is out of range while the byte count
    // stays right.
    const uint32_t outside = 9;
    std::memcpy(badIndex.data() + firstIndex, &outside, sizeof(outside));
    std::vector<uint8_t> hugeCount = bytes;
    // The vertex count sits at byte 12. At 12 bytes a vertex this one needs more than 32 bits to
    // hold its size, so a loader has to refuse it rather than trust a product that could wrap.
    const uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(hugeCount.data() + 12, &huge, sizeof(huge));
    std::vector<uint8_t> moreVertices = bytes;
    // A believable count, but 1000 vertices need 12000 bytes, far more than this small mesh has.
    const uint32_t thousand = 1000;
    std::memcpy(moreVertices.data() + 12, &thousand, sizeof(thousand));
    // Kind 0 asks for a triangle mesh and kind 1 for a convex one. The last entry has intact bytes
    // and fails on the kind alone.
    const struct
    {
        const char* name;
        std::vector<uint8_t> data;
        int kind;
    } refused[] = {
        {"cut in the header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10), 0},
        {"cut in the triangles", std::vector<uint8_t>(bytes.begin(), bytes.end() - 5), 0},
        {"a byte too many", longer, 0},
        {"an index past the vertices", badIndex, 0},
        {"a vertex count beyond any mesh", hugeCount, 0},
        {"a vertex count beyond the bytes", moreVertices, 0},
        {"a triangle mesh read as convex", bytes, 1},
    };
    for (const auto& entry : refused)
    {
        // A new recorder for each entry keeps the expected count at one message per refusal.
        LogRecorder log;
        EXPECT_EQ(nullptr, Module().CreateMeshFromCookedData(entry.kind, entry.data.data(), entry.data.size())) << entry.name;
        EXPECT_EQ(1u, log.entries.size()) << entry.name;
    }
}

TEST_F(ModuleTest, HeightFieldsAreMadeFromTheTerrainsDescriptionAndRefusedWithoutSamples)
{
    // The terrain's layout: 32-bit samples, a 16-bit height with the tessellation flag set.
    std::vector<uint32_t> samples(4 * 3);
    // Sample i has the height i * 100 in its low 16 bits, and the flag lies above them. The
    // largest height, 1100, stays well clear of it.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint32_t(i * 100) | 0x00800000u;
    PhysicsHeightFieldDesc desc;
    desc.rows = 4;
    desc.columns = 3;
    // The stride is in bytes, the size of one 32-bit sample.
    desc.sampleStride = 4;
    desc.samples = samples.data();
    desc.thickness = -1.0f;
    desc.convexEdgeThreshold = 4.0f;
    void* made = GetIPhysics()->CreateHeightField(desc);
    ASSERT_NE(nullptr, made);
    const auto* field = static_cast<PhysicsKit::HeightField*>(made);
    EXPECT_EQ(field->getNbRows(), 4u);
    // Samples run row by row, so row 3, column 2 is sample 3 * 3 + 2 = 11, with height 1100. Its
    // material index holds the flag and nothing else.
    EXPECT_EQ(field->getSample(3, 2).height, 1100);
    EXPECT_EQ(field->getSample(3, 2).materialIndex0, PhysicsKit::kHeightFieldTessellationFlag);
    GetIPhysics()->ReleaseHeightField(made);

    // The rest of the description stays valid, so the missing samples alone cause the null result.
    desc.samples = nullptr;
    EXPECT_EQ(nullptr, GetIPhysics()->CreateHeightField(desc));
}
