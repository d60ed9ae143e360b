/*
 * Checks the heights that HeightMeshQuery gives back from height meshes and terrain heightmaps.
 * Each test hands over data with AddData under a handle, then calls GetHeight on a point whose y
 * is both the question and the answer. Flat meshes keep the expected heights plain, and
 * FlatTerrainManager answers for heightmaps once it is set as the global terrain manager.
 */
#include "Runtime/Navigation/Tests/NavObjectTestSupport.h"

#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
// A terrain manager whose every terrain is flat at the origin's height plus a fixed height, over
// a 10 x 10 square from the origin.
class FlatTerrainManager final : public ITerrainManager
{
public:
    AABB GetTerrainBounds(Object&) override { return AABB(); }
    // Both edges count as inside: x = origin.x + 10 still gets a height. On a miss height is left
    // as it was, so only the return value tells.
    bool SampleHeight(Object* terrainData, const Vector3f& origin, const Vector3f& position, float& height) override
    {
        ++calls;
        if (terrainData == nullptr || position.x < origin.x || position.x > origin.x + 10 || position.z < origin.z || position.z > origin.z + 10)
            return false;
        height = origin.y + terrainHeight;
        return true;
    }
    float terrainHeight = 0.0f;
    int calls = 0;
};

// Two triangles covering x and z from -5 to 5 at height y, with a tree of one leaf under a root.
HeightMeshData FlatMesh(float y, bool tree = true)
{
    HeightMeshData mesh;
    for (const Vector3f& v : {Vector3f(-5, y, -5), Vector3f(-5, y, 5), Vector3f(5, y, 5), Vector3f(5, y, -5)})
        mesh.m_Vertices.push_back(v);
    // The two triangles share the diagonal from (-5, -5) to (5, 5). The point (1, 2) that several
    // tests ask about has z above x and so lies on the first one.
    for (int32_t index : {0, 1, 2, 0, 2, 3})
        mesh.m_Indices.push_back(index);
    mesh.m_Bounds = AABB(Vector3f(0, y, 0), Vector3f(5, 0, 5));
    if (tree)
    {
        HeightMeshBVNode root;
        root.min = Vector3f(-5, y, -5);
        root.max = Vector3f(5, y, 5);
        // A negative i is a skip, here over 3 nodes: the root and both leaves, up to the end of
        // the list. A leaf holds its first triangle in i and its triangle count in n.
        root.i = -3;
        HeightMeshBVNode left = root;
        left.i = 0;
        left.n = 1;
        HeightMeshBVNode right = root;
        right.i = 1;
        right.n = 1;
        mesh.m_Nodes.push_back(root);
        mesh.m_Nodes.push_back(left);
        mesh.m_Nodes.push_back(right);
    }
    return mesh;
}

class HeightMeshQueryTest : public testing::Test
{
protected:
    void SetUp() override { m_Query.Init(0.42f, 0.1f); }
    // A test may set a manager that lives on its own stack, so the global must not keep pointing
    // at it once the body has returned.
    void TearDown() override { SetITerrainManager(nullptr); }

    HeightMeshQuery m_Query;
    ObjectScope m_Objects;
};
}

TEST_F(HeightMeshQueryTest, APointJustBelowAFlatMeshRisesOntoIt)
{
    std::vector<HeightMeshData> meshes = {FlatMesh(0.0f)};
    m_Query.AddData(1, &meshes, nullptr, "Level");
    struct Case
    {
        float y;
        bool found;
        float result;
    };
    // A rise of 0.1 is within the vertical range of 0.42, a rise of 0.5 is not and leaves y alone.
    // From above the point comes down to the mesh.
    for (const Case& c : {Case{-0.1f, true, 0.0f}, Case{-0.5f, false, -0.5f}, Case{0.3f, true, 0.0f}})
    {
        Vector3f point(1.0f, c.y, 2.0f);
        EXPECT_EQ(m_Query.GetHeight(point), c.found) << c.y;
        EXPECT_FLOAT_EQ(point.y, c.result) << c.y;
    }
    m_Query.RemoveData(1);
    std::vector<HeightMeshData> withoutTree = {FlatMesh(0.0f, false)};
    m_Query.AddData(1, &withoutTree, nullptr, "Level");
    Vector3f point(1.0f, -0.1f, 2.0f);
    EXPECT_TRUE(m_Query.GetHeight(point)) << "without a tree every triangle is tested";
    EXPECT_FLOAT_EQ(point.y, 0.0f);
}

TEST_F(HeightMeshQueryTest, TheHigherOfMeshAndTerrainWins)
{
    FlatTerrainManager terrains;
    SetITerrainManager(&terrains);
    NavMeshData* terrainData = m_Objects.Produce<NavMeshData>(kNavMeshDataClassID);
    dynamic_array<HeightmapData> heightmaps;
    HeightmapData heightmap;
    heightmap.position = Vector3f(0, 0, 0);
    // The fake only checks that the terrain object is not null, so a NavMeshData object serves
    // here.
    heightmap.terrainData.SetInstanceID(terrainData->GetInstanceID());
    heightmaps.push_back(heightmap);
    std::vector<HeightMeshData> meshes = {FlatMesh(0.0f)};
    m_Query.AddData(1, &meshes, &heightmaps, "Level");
    struct Case
    {
        float terrainHeight;
        float expected;
    };
    for (const Case& c : {Case{0.2f, 0.2f}, Case{-0.2f, 0.0f}, Case{0.0f, 0.0f}})
    {
        terrains.terrainHeight = c.terrainHeight;
        Vector3f point(1.0f, 0.0f, 2.0f);
        EXPECT_TRUE(m_Query.GetHeight(point)) << c.terrainHeight;
        EXPECT_FLOAT_EQ(point.y, c.expected) << c.terrainHeight;
    }
    // Off the mesh but on the terrain.
    terrains.terrainHeight = -0.2f;
    Vector3f point(8.0f, 0.0f, 8.0f);
    EXPECT_TRUE(m_Query.GetHeight(point));
    EXPECT_FLOAT_EQ(point.y, -0.2f);
    SetITerrainManager(nullptr);
    point = Vector3f(8.0f, 0.0f, 8.0f);
    EXPECT_FALSE(m_Query.GetHeight(point)) << "without the terrain module heightmaps answer nothing";
}

TEST_F(HeightMeshQueryTest, ATriangleOutsideTheSquareGivesNoHeight)
{
    HeightMeshData mesh = FlatMesh(0.0f, false);
    // One triangle is left, but m_Bounds still runs from -5 to 5. The origin is inside those
    // bounds, so only the test against the triangle itself can turn it down.
    mesh.m_Indices.resize(3);
    mesh.m_Vertices[0] = Vector3f(2, 0, 2);
    mesh.m_Vertices[1] = Vector3f(2, 0, 3);
    mesh.m_Vertices[2] = Vector3f(3, 0, 3);
    std::vector<HeightMeshData> meshes = {mesh};
    m_Query.AddData(1, &meshes, nullptr, "Level");
    Vector3f point(0.0f, -0.1f, 0.0f);
    EXPECT_FALSE(m_Query.GetHeight(point));
    EXPECT_EQ(point.y, -0.1f);
    point = Vector3f(2.6f, -0.1f, 2.75f);
    EXPECT_TRUE(m_Query.GetHeight(point));
}

TEST_F(HeightMeshQueryTest, AnAssetWithoutHeightDataAddsNoEntry)
{
    std::vector<HeightMeshData> none;
    dynamic_array<HeightmapData> noHeightmaps;
    m_Query.AddData(3, &none, &noHeightmaps, "Empty");
    EXPECT_FALSE(m_Query.HasData(3));
    Vector3f point(0, 0, 0);
    EXPECT_FALSE(m_Query.GetHeight(point));
    std::vector<HeightMeshData> meshes = {FlatMesh(0.0f)};
    m_Query.AddData(3, &meshes, nullptr, "Level");
    EXPECT_TRUE(m_Query.HasData(3));
    m_Query.RemoveData(3);
    EXPECT_FALSE(m_Query.HasData(3));
}

TEST_F(HeightMeshQueryTest, TheCellSizeIsHeldAtAThousandth)
{
    struct Case
    {
        float given, kept;
    };
    // NaN compares false with everything, so a check of the form size < 0.001 alone would let it
    // through.
    for (const Case& c : {Case{0.0f, 0.001f}, Case{-1.0f, 0.001f}, Case{0.001f, 0.001f}, Case{NAN, 0.001f}, Case{0.25f, 0.25f}})
    {
        m_Query.Init(1.0f, c.given);
        EXPECT_EQ(m_Query.GetCellSize(), c.kept) << c.given;
    }
    EXPECT_EQ(m_Query.GetVerticalRange(), 1.0f);
}

TEST_F(HeightMeshQueryTest, DamagedHeightMeshesAreLeftOutWithTheirMessage)
{
    struct Case
    {
        const char* name;
        void (*damage)(HeightMeshData&);
    };
    // The mesh has 4 vertices, 6 indices, 2 triangles and 3 nodes. The cases past a limit go just
    // over it: index 4, a leaf from triangle 1 holding 2, a skip of 4 nodes. The lowest int has no
    // positive counterpart, so negating it for a skip length would overflow.
    const Case cases[] = {
        {"an index count not a multiple of 3", [](HeightMeshData& mesh) { mesh.m_Indices.push_back(0); }},
        {"an index past the vertices", [](HeightMeshData& mesh) { mesh.m_Indices[4] = 4; }},
        {"a negative index", [](HeightMeshData& mesh) { mesh.m_Indices[0] = -1; }},
        {"a leaf past the triangles", [](HeightMeshData& mesh) { mesh.m_Nodes[2].n = 2; }},
        {"a negative leaf size", [](HeightMeshData& mesh) { mesh.m_Nodes[2].n = -1; }},
        {"a skip past the nodes", [](HeightMeshData& mesh) { mesh.m_Nodes[0].i = -4; }},
        {"the lowest skip", [](HeightMeshData& mesh) { mesh.m_Nodes[0].i = -2147483647 - 1; }},
    };
    for (const Case& c : cases)
    {
        HeightMeshQuery query;
        query.Init(0.42f, 0.1f);
        std::vector<HeightMeshData> meshes = {FlatMesh(0.0f), FlatMesh(1.0f)};
        c.damage(meshes[1]);
        NavLogRecorder log;
        query.AddData(1, &meshes, nullptr, "Level");
        EXPECT_EQ(log.Count("Height mesh 1 of NavMeshData 'Level' is damaged; its heights are not used."), 1) << c.name;
        // The damaged mesh lies at 1, just 0.1 above the point, and as the higher one it would win
        // if it were used. The answer 0 also shows that a drop may be longer than the 0.42 that
        // limits a rise.
        Vector3f point(1.0f, 0.9f, 2.0f);
        EXPECT_TRUE(query.GetHeight(point)) << c.name;
        EXPECT_FLOAT_EQ(point.y, 0.0f) << "only the sound mesh answers: " << c.name;
    }
}
