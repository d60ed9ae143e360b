/*
 * Checks how mesh descriptions become MeshSource data: generated primitives, skinning and blend
 * shapes, and half-float texture coordinates. In the table tests a block is parsed first, which
 * must succeed, and then ReadMeshSource accepts or refuses it, so a refusal comes from the mesh
 * rules and not from the syntax. The half-float test goes on to ApplyMeshSource, because the
 * storage format shows in the finished Mesh.
 */
#include <gtest/gtest.h>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Object.h"
#include "Tools/BundleBuilder/MeshSource.h"

namespace
{
// Every triangle's front face looks away from the centre of the shape, or up for the plane.
void ExpectOutwardFronts(const MeshSource& source, const Vector3f& outwardOfPlane)
{
    const std::vector<uint16_t>& indices = source.subMeshes.at(0).indices;
    // In a helper, a failed ASSERT ends the helper only; the calling test goes on.
    ASSERT_EQ(0u, indices.size() % 3);
    for (size_t t = 0; t < indices.size(); t += 3)
    {
        const Vector3f& a = source.positions[indices[t]];
        const Vector3f& b = source.positions[indices[t + 1]];
        const Vector3f& c = source.positions[indices[t + 2]];
        // The direction follows the winding a, b, c, and the length is twice the triangle's area.
        // A triangle with two corners at one place has no facing to test, so it is skipped.
        const Vector3f facing = Cross(b - a, c - a);
        if (SqrMagnitude(facing) < 1e-12f)
            continue; // the sphere's poles
        // The cube and the sphere are centred on the origin, so the mean of a triangle's corners
        // points outwards. The plane's means lie in the plane itself and would give a dot product
        // of 0, so its caller passes a direction. A zero vector selects the mean.
        const Vector3f outward = SqrMagnitude(outwardOfPlane) > 0.0f ? outwardOfPlane : (a + b + c) * (1.0f / 3.0f);
        EXPECT_GT(Dot(facing, outward), 0.0f) << "triangle " << t / 3;
    }
}
} // namespace

TEST(MeshPrimitives, CubeSphereAndPlaneFaceOutwards)
{
    MeshSource cube, sphere, plane;
    std::string error;
    ASSERT_TRUE(MakePrimitiveSource("cube", 2.0f, 0.0f, 0, cube, error)) << error;
    // Each of the 6 faces has its own 4 corners, and two triangles of 3 indices. The size is the
    // full edge, so a cube of 2 reaches 1 from the centre; the first corner may lie on either
    // side.
    EXPECT_EQ(24u, cube.positions.size());
    EXPECT_EQ(36u, cube.subMeshes[0].indices.size());
    EXPECT_EQ(1.0f, cube.positions[0].x > 0.0f ? cube.positions[0].x : -cube.positions[0].x);
    ExpectOutwardFronts(cube, Vector3f(0, 0, 0));

    ASSERT_TRUE(MakePrimitiveSource("sphere", 0.0f, 2.0f, 8, sphere, error)) << error;
    // For 8 segments that is 8 + 1 columns by 8 / 2 + 1 rows.
    EXPECT_EQ(9u * 5u, sphere.positions.size());
    for (const Vector3f& position : sphere.positions)
        EXPECT_NEAR(2.0f, Magnitude(position), 1e-5f);
    ExpectOutwardFronts(sphere, Vector3f(0, 0, 0));

    ASSERT_TRUE(MakePrimitiveSource("plane", 4.0f, 0.0f, 2, plane, error)) << error;
    // Two segments a side give 3 * 3 positions, and a side of 4 starts at -4 / 2.
    EXPECT_EQ(9u, plane.positions.size());
    EXPECT_EQ(-2.0f, plane.positions[0].x);
    ExpectOutwardFronts(plane, Vector3f(0, 1, 0));
    EXPECT_EQ(plane.positions.size(), plane.normals.size());
    EXPECT_EQ(plane.positions.size(), plane.uvs.size());
}

TEST(MeshPrimitives, UnknownNamesAndRangesAreRefused)
{
    MeshSource source;
    std::string error;
    EXPECT_FALSE(MakePrimitiveSource("torus", 1.0f, 0.0f, 0, source, error));
    EXPECT_NE(std::string::npos, error.find("'primitive' takes"));
    // Two segments are too few for a sphere, while the 8 used above are accepted.
    EXPECT_FALSE(MakePrimitiveSource("sphere", 0.0f, 1.0f, 2, source, error));
}

// The third case shows that size belongs to primitives: beside explicit positions it is refused,
// not ignored.
TEST(MeshPrimitives, ABlockGivesAPrimitiveOrItsPositionsNotBoth)
{
    const struct
    {
        const char* fields;
        bool read;
    } cases[] = {
        {"  primitive = \"cube\"\n  size = 2\n", true},
        {"  primitive = \"cube\"\n  positions = [(0, 0, 0)]\n", false},
        {"  positions = [(0, 0, 0)]\n  subMeshes = [{ topology = 5, indices = [0] }]\n  size = 2\n", false},
        {"  primitive = 3\n", false},
    };
    for (const auto& entry : cases)
    {
        SourceDocument document;
        std::string error;
        ASSERT_TRUE(ParseSourceDocument("Meshes.txt", std::string("asset Mesh \"Shape\"\n") + entry.fields + "end\n", document, error))
            << error;
        MeshSource source;
        SourceBlock rest;
        int line = 0;
        EXPECT_EQ(entry.read, ReadMeshSource(document.blocks.at(0), source, rest, error, line)) << entry.fields << error;
    }
}

TEST(MeshSkinSource, BoneWeightsBindPosesAndBlendShapesAreReadAndChecked)
{
    const char kTriangle[] = "  positions = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n"
                             "  subMeshes = [{ topology = 0, indices = [0, 1, 2] }]\n";
    // Each matrix is 16 numbers, row by row. The -2 has index 7, the end of the second row, so the
    // second pose moves y by -2.
    const char kPoses[] = "  bindPoses = [(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), (1, 0, 0, 0, 0, 1, 0, -2, 0, 0, 1, 0, 0, 0, 0, 1)]\n";
    // A weight tuple reads bone, weight, bone, weight: (0, 0.5, 1, 0.5) shares a vertex equally
    // between bones 0 and 1. With two poses, bone 2 is out of range. A null error marks the case
    // that must be read.
    const struct
    {
        std::string fields;
        const char* error;
    } cases[] = {
        {std::string(kPoses) + "  boneWeights = [(0, 1, 0, 0), (0, 0.5, 1, 0.5), (1, 1, 0, 0)]\n"
                               "  blendShapes = [{ name = \"Up\", indices = [2], offsets = [(0, 1, 0)] }]\n",
         nullptr},
        {"  boneWeights = [(0, 1, 0, 0), (0, 1, 0, 0), (0, 1, 0, 0)]\n", "both 'boneWeights' and 'bindPoses'"},
        {std::string(kPoses) + "  boneWeights = [(0, 1, 0, 0), (0, 1, 0, 0)]\n", "'boneWeights' gives one value per position"},
        {std::string(kPoses) + "  boneWeights = [(0, 1, 0, 0), (2, 1, 0, 0), (0, 1, 0, 0)]\n", "names bones 0 to 1"},
        {std::string(kPoses) + "  boneWeights = [(0, 1, 0, 0), (0.5, 1, 0, 0), (0, -1, 0, 0)]\n", "names bones 0 to 1"},
        {"  bindPoses = [(1, 0, 0, 1)]\n", "tuples of 16 numbers"},
        {"  blendShapes = [{ name = \"Up\", indices = [3], offsets = [(0, 1, 0)] }]\n", "names a vertex past the positions"},
        {"  blendShapes = [{ name = \"Up\", indices = [0, 1], offsets = [(0, 1, 0)] }]\n", "'blendShapes' takes"},
        {"  blendShapes = [{ indices = [0], offsets = [(0, 1, 0)] }]\n", "'blendShapes' takes"},
    };
    for (const auto& entry : cases)
    {
        SourceDocument document;
        std::string error;
        ASSERT_TRUE(ParseSourceDocument("Meshes.txt", "asset Mesh \"Bar\"\n" + std::string(kTriangle) + entry.fields + "end\n", document, error))
            << error;
        MeshSource source;
        SourceBlock rest;
        int line = 0;
        const bool read = ReadMeshSource(document.blocks.at(0), source, rest, error, line);
        if (entry.error == nullptr)
        {
            ASSERT_TRUE(read) << error;
            ASSERT_EQ(3u, source.boneWeights.size());
            EXPECT_EQ((std::array<float, 4>{0, 0.5f, 1, 0.5f}), source.boneWeights[1]);
            ASSERT_EQ(2u, source.bindPoses.size());
            EXPECT_EQ(-2.0f, source.bindPoses[1][7]);
            ASSERT_EQ(1u, source.blendShapes.size());
            EXPECT_EQ("Up", source.blendShapes[0].name);
            EXPECT_EQ(std::vector<uint32_t>{2}, source.blendShapes[0].indices);
            // No field of the accepted block may be left over for the caller to handle.
            EXPECT_TRUE(rest.fields.empty());
        }
        else
        {
            EXPECT_FALSE(read) << entry.fields;
            EXPECT_NE(std::string::npos, error.find(entry.error)) << entry.fields << ": " << error;
        }
    }
}

// Half-float texture coordinates are stored as 16-bit floats and read back as the values given;
// the flag needs the coordinates it stores.
TEST(MeshSource, HalfUVsAreStoredAsSixteenBitFloats)
{
    const char kQuad[] = "  positions = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]\n"
                         "  subMeshes = [{ topology = 2, indices = [0, 1, 2, 3] }]\n";
    const struct
    {
        const char* fields;
        const char* error;
    } cases[] = {
        {"  uvs = [(0, 0), (1, 0), (0.5, 0.25), (0, 2)]\n  halfUVs = true\n", nullptr},
        {"  halfUVs = true\n", "give 'uvs'"},
        {"  uvs = [(0, 0), (1, 0), (1, 1), (0, 1)]\n  halfUVs = 1\n", "takes true or false"},
    };
    for (const auto& entry : cases)
    {
        SourceDocument document;
        std::string error;
        ASSERT_TRUE(ParseSourceDocument("Meshes.txt", std::string("asset Mesh \"Quad\"\n") + kQuad + entry.fields + "end\n", document, error))
            << error;
        MeshSource source;
        SourceBlock rest;
        int line = 0;
        const bool read = ReadMeshSource(document.blocks.at(0), source, rest, error, line);
        if (entry.error != nullptr)
        {
            EXPECT_FALSE(read) << entry.fields;
            EXPECT_NE(std::string::npos, error.find(entry.error)) << entry.fields << ": " << error;
            continue;
        }
        ASSERT_TRUE(read) << error;
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(ApplyMeshSource(source, *mesh, error, line)) << error;
        const ChannelInfo& uv = mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0);
        EXPECT_EQ(kChannelFormatFloat16, uv.format);
        EXPECT_EQ(2, uv.dimension);
        // Positions stay full floats; the flag changes the texture coordinates only.
        EXPECT_EQ(kChannelFormatFloat, mesh->GetVertexData().GetChannel(kShaderChannelVertex).format);
        float uvs[8] = {};
        mesh->GetUVs(0, uvs, 2);
        // The values, such as 0.25 and 2, are exact in 16 bits, so they can be compared exactly. A
        // value like 0.1 would come back rounded.
        EXPECT_EQ((std::vector<float>{0, 0, 1, 0, 0.5f, 0.25f, 0, 2}), std::vector<float>(uvs, uvs + 8));
        // The mesh came from Object::Produce and is held by a raw pointer, so it is destroyed by
        // hand.
        DestroySingleObject(mesh);
    }
}
