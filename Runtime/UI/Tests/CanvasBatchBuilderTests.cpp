/*
 * Checks how canvas element records are sorted by overlap, grouped into batches and written into
 * meshes. The fixture builds records by hand, then either calls the sorting and grouping steps
 * alone or runs a complete build into a mesh list that it keeps between builds, which lets tests
 * observe rebuilds. Expected values cover drawing order, the 16-bit vertex limit, colour and
 * matrix maths, mesh layout and texture property blocks. Records hold bare pointers to vertices,
 * so the vertex storage has to outlive the build. Meshes are released before the base fixture, or
 * a texture they refer to, is taken down.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ObjectModelHooks.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/CanvasBatchBuilder.h"
#include "Runtime/UI/Tests/UITestSupport.h"

namespace
{
// Searched for as a substring of the captured log, so it must stay identical to the text the
// builder logs.
const char kTooManyVertices[] = "Canvas element contains more than 65535 vertices. This is not supported";

// Records built directly, as a canvas's renderers would leave them; the vertex lists live in the
// fixture.
class CanvasBatchBuilderTest : public UIObjectsTest
{
protected:
    // The meshes go first, while the object system set up by the base fixture is still there to
    // release them.
    void TearDown() override
    {
        m_Meshes.clear();
        UIObjectsTest::TearDown();
    }

    // A quad per rectangle, counter-clockwise from the bottom left, in element space.
    const UIVertex* Quads(const std::vector<Rectf>& rects, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
    {
        // Each call gets a list of its own, and the pointer is taken only after the last
        // push_back, when the list can no longer move its storage.
        std::vector<UIVertex>& vertices = m_Vertices.emplace_back();
        for (const Rectf& r : rects)
        {
            // Corners run bottom left, top left, top right, bottom right; the index pattern
            // checked further down depends on four vertices per quad in sequence.
            for (const Vector2f& corner : {Vector2f(r.x, r.y), Vector2f(r.x, r.GetYMax()), Vector2f(r.GetXMax(), r.GetYMax()),
                                           Vector2f(r.GetXMax(), r.y)})
            {
                UIVertex vertex;
                vertex.position = Vector3f(corner.x, corner.y, 0.0f);
                vertex.color = color;
                // Makes the coordinate traceable to its corner: x = 20 becomes 0.2, which the mesh
                // layout test looks for.
                vertex.uv0 = Vector2f(corner.x / 100.0f, corner.y / 100.0f);
                vertices.push_back(vertex);
            }
        }
        return vertices.data();
    }
    // Default-constructed vertices for tests where only the number matters.
    const UIVertex* Vertices(size_t count) { return m_Vertices.emplace_back(count).data(); }

    // A one-quad record whose vertices match its canvas rectangle. The order index serves as a
    // label by which tests recognise the record after sorting. Tests that replace the vertices
    // must also set the count if it is no longer 4.
    CanvasElementRecord Element(InstanceID material, InstanceID texture, const Rectf& rect, int orderIndex)
    {
        CanvasElementRecord record;
        record.material = material;
        record.texture = texture;
        record.canvasRect = rect;
        record.orderIndex = orderIndex;
        record.vertices = Quads({rect});
        record.vertexCount = 4;
        return record;
    }
    // Stands for a nested canvas: it has a place in the order but is given no vertices or
    // material.
    static CanvasElementRecord Placeholder(const Rectf& rect)
    {
        CanvasElementRecord record;
        record.isNestedCanvas = true;
        record.canvasRect = rect;
        return record;
    }

    // Sorting may drop records but never needs more room than the input, so the output starts at
    // full size and is cut to the returned count.
    std::vector<CanvasElementRecord> Sort(const std::vector<CanvasElementRecord>& records)
    {
        std::vector<CanvasElementRecord> sorted(records.size());
        sorted.resize(size_t(CanvasBatchBuilder::SortElements(records.data(), int(records.size()), sorted.data())));
        return sorted;
    }
    static std::vector<int> OrderIndices(const std::vector<CanvasElementRecord>& records)
    {
        // Reduces the sorted records to their labels, so a test can compare the whole order in one
        // expectation.
        std::vector<int> order;
        for (const CanvasElementRecord& record : records)
            order.push_back(record.orderIndex);
        return order;
    }
    // Element count of each batch.
    static std::vector<int> BatchSizes(const std::vector<CanvasElementRecord>& sorted)
    {
        // At worst every element is a batch of its own, so one slot per element is enough; the
        // returned count trims the rest.
        std::vector<CanvasBatch> batches(sorted.size());
        batches.resize(size_t(CanvasBatchBuilder::GroupBatches(sorted.data(), int(sorted.size()), batches.data())));
        std::vector<int> sizes;
        for (const CanvasBatch& batch : batches)
            sizes.push_back(batch.elementCount);
        return sizes;
    }

    // Builds into the same mesh list each time, so a second call within one test is a rebuild over
    // the earlier result.
    void Build(const std::vector<CanvasElementRecord>& records, float canvasAlpha = 1.0f)
    {
        CanvasBatchBuilder::BuildBatches(records.data(), int(records.size()), m_Meshes, canvasAlpha);
    }
    // Reads the vertex buffer back as UIVertex, starting from the position channel. This works
    // only while the mesh keeps one interleaved stream with position at the front and a stride of
    // sizeof(UIVertex).
    const UIVertex* MeshVertices(uint32_t meshIndex) const
    {
        const Mesh& mesh = *m_Meshes.at(meshIndex).mesh;
        return reinterpret_cast<const UIVertex*>(
            mesh.GetStridedChannelConst<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).data);
    }
    // Resumes one character after each hit, so a message logged twice counts as 2 and the tests
    // can demand exactly one.
    static int CountOccurrences(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    // Outlives a single Build on purpose: the rebuild tests check what happens to entries left
    // from a larger build.
    CanvasBatchMeshes m_Meshes;

private:
    // A deque, because adding a list at the end does not move the existing ones; pointers already
    // stored in records stay valid as more lists are added.
    std::deque<std::vector<UIVertex>> m_Vertices;
};

// Allows a small tolerance per component, as matrix products and divisions rarely land exactly on
// the written decimals.
void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}
} // namespace

// A is drawn first (material 1, texture 20); B comes later in the list with material 1.
TEST_F(CanvasBatchBuilderTest, OverlapKeepsTheDrawingOrderAndSharedMaterialsShareABatch)
{
    struct Row
    {
        const char* name;
        Rectf rectB;
        InstanceID textureB;
        // Expected labels from first drawn to last, where 0 is A and 1 is B.
        std::vector<int> order;
        std::vector<int> batchSizes;
    };
    // Texture 10 would sort ahead of A's 20 if nothing else decided. Where the rectangles overlap
    // or merely touch, B has to stay above A, so the order remains 0, 1. At x = 10.5 there is a
    // gap after A's right edge at 10, both are at the same depth, and B moves to the front. Only
    // the row with equal textures merges into one batch of 2.
    const Row rows[] = {
        {"overlapping, same texture", Rectf(5, 5, 10, 10), 20, {0, 1}, {2}},
        {"overlapping, another texture", Rectf(5, 5, 10, 10), 10, {0, 1}, {1, 1}},
        {"touching at an edge", Rectf(10, 0, 10, 10), 10, {0, 1}, {1, 1}},
        {"touching at a corner", Rectf(10, 10, 10, 10), 10, {0, 1}, {1, 1}},
        {"apart: the lower texture first", Rectf(10.5f, 0, 10, 10), 10, {1, 0}, {1, 1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::vector<CanvasElementRecord> sorted =
            Sort({Element(1, 20, Rectf(0, 0, 10, 10), 0), Element(1, row.textureB, row.rectB, 1)});
        EXPECT_EQ(OrderIndices(sorted), row.order);
        EXPECT_EQ(BatchSizes(sorted), row.batchSizes);
    }
}

// The overlap search reaches back into earlier groups of 16 records.
TEST_F(CanvasBatchBuilderTest, DepthsSpanGroupsOfSixteenRecords)
{
    std::vector<CanvasElementRecord> records;
    // Seventeen rectangles, 10 wide and 20 apart, so none touches another and all share depth 0,
    // material and texture.
    for (int i = 0; i < 17; ++i)
        records.push_back(Element(1, 20, Rectf(20.0f * float(i), 0, 10, 10), i));
    // Spans x 5 to 15, so it meets record 0 (0 to 10) but not record 1, which starts at 20. As
    // index 17 it lies in the second group of 16 while record 0 is in the first, which forces the
    // search to cross groups.
    records.push_back(Element(1, 10, Rectf(5, 5, 10, 10), 17));
    // Same material and texture as the record before, but at y = 500 it covers nothing, so the two
    // end up at opposite ends of the order.
    records.push_back(Element(1, 10, Rectf(5, 500, 10, 10), 18));
    const std::vector<CanvasElementRecord> sorted = Sort(records);
    ASSERT_EQ(sorted.size(), 19u);
    EXPECT_EQ(sorted.front().orderIndex, 18) << "apart from everything: depth 0, lowest texture";
    EXPECT_EQ(sorted.back().orderIndex, 17) << "over record 0: depth 1";
    // The lone texture 10 record, the seventeen merged ones, then the raised record. The first and
    // last share a material and texture, yet cannot merge because the others lie between them.
    EXPECT_EQ(BatchSizes(sorted), (std::vector<int>{1, 17, 1}));
}

// Of four records two survive: the one with a count of 0 and the one with material 0 are dropped,
// while the placeholder, which lacks both, is kept because it marks a nested canvas.
TEST_F(CanvasBatchBuilderTest, RecordsWithoutVerticesOrMaterialAreLeftOutAndNestedCanvasesKept)
{
    CanvasElementRecord noVertices = Element(1, 20, Rectf(0, 0, 10, 10), 0);
    noVertices.vertexCount = 0;
    const std::vector<CanvasElementRecord> records = {noVertices, Element(0, 20, Rectf(0, 0, 10, 10), 1),
                                                      Placeholder(Rectf(100, 100, 0, 0)), Element(7, 20, Rectf(0, 0, 10, 10), 3)};
    const std::vector<CanvasElementRecord> sorted = Sort(records);
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_TRUE(sorted[0].isNestedCanvas);
    EXPECT_EQ(sorted[1].orderIndex, 3);

    // The full build must agree with the sort: the nested canvas takes a batch slot with material
    // 0 and no indices, so batch numbers still line up with sub-mesh numbers, and the 4 vertices
    // come from the remaining quad alone.
    Build(records);
    const CanvasBatchMesh& batches = m_Meshes.at(0);
    ASSERT_EQ(batches.GetBatchCount(), 2u);
    EXPECT_TRUE(batches.isNested[0]);
    EXPECT_EQ(batches.materialIds[0], 0);
    EXPECT_FALSE(batches.isNested[1]);
    EXPECT_EQ(batches.materialIds[1], 7);
    EXPECT_EQ(batches.mesh->GetVertexCount(), 4u);
    EXPECT_EQ(batches.mesh->GetSubMeshRecord(0).indexCount, 0u);
}

// 70000 vertices in batches of 4000: the first mesh takes 16 batches (64000 vertices), the rest
// go to a second mesh. A later, smaller rebuild keeps both entries, the unused one empty.
TEST_F(CanvasBatchBuilderTest, RunsOfBatchesSplitAtTheVertexLimit)
{
    // One list serves every record, as only the counts matter; the last record uses just its first
    // 2000 vertices.
    const UIVertex* vertices = Vertices(4000);
    std::vector<CanvasElementRecord> records;
    for (int i = 0; i < 18; ++i)
    {
        // A different material for each record keeps them from merging, so every record becomes
        // one batch.
        CanvasElementRecord record = Element(i + 1, 0, Rectf(20.0f * float(i), 0, 10, 10), i);
        record.vertices = vertices;
        record.vertexCount = i < 17 ? 4000 : 2000;
        records.push_back(record);
    }
    Build(records);
    ASSERT_EQ(m_Meshes.size(), 2u);
    // A seventeenth batch would bring the total to 68000, over 65535, so the run closes after 16
    // and the next mesh starts with 4000 + 2000 vertices.
    EXPECT_EQ(m_Meshes.at(0).GetBatchCount(), 16u);
    EXPECT_EQ(m_Meshes.at(0).mesh->GetVertexCount(), 64000u);
    EXPECT_EQ(m_Meshes.at(0).mesh->GetSubMeshCountUnsigned(), 16u);
    EXPECT_EQ(m_Meshes.at(1).GetBatchCount(), 2u);
    EXPECT_EQ(m_Meshes.at(1).mesh->GetVertexCount(), 6000u);
    EXPECT_EQ(m_Meshes.at(1).materialIds[1], 18);
    // Six indices per quad: 2000 vertices are 500 quads and 3000 indices.
    EXPECT_EQ(m_Meshes.at(1).mesh->GetSubMeshRecord(1).indexCount, 2000u / 4 * 6);

    // Shrinks the canvas to its first record, so a single mesh is now enough.
    records.resize(1);
    Build(records);
    ASSERT_EQ(m_Meshes.size(), 2u);
    EXPECT_EQ(m_Meshes.at(0).GetBatchCount(), 1u);
    EXPECT_EQ(m_Meshes.at(1).GetBatchCount(), 0u);
    // The surplus entry stays in the list but gives up its mesh, so code walking the entries must
    // expect a null mesh where the batch count is 0.
    EXPECT_EQ(m_Meshes.at(1).mesh, nullptr);
}

TEST_F(CanvasBatchBuilderTest, ABatchOverTheVertexLimitLogsOncePerRebuildAndDrawsNothing)
{
    // Same rectangle as the small element but another material, so it is drawn after it and cannot
    // join its batch. With 70000 vertices it exceeds the limit by itself, and starting a new mesh
    // cannot help.
    CanvasElementRecord huge = Element(2, 0, Rectf(0, 0, 10, 10), 1);
    huge.vertices = Vertices(70000);
    huge.vertexCount = 70000;
    const std::vector<CanvasElementRecord> records = {Element(1, 0, Rectf(0, 0, 10, 10), 0), huge};
    // Two rounds show that the refusal is repeated on a rebuild and leaves the same result. The
    // capture is created inside the loop, so each round counts its own messages.
    for (int rebuild = 0; rebuild < 2; ++rebuild)
    {
        LogCapture capture;
        Build(records);
        EXPECT_EQ(CountOccurrences(LogCapture::Text(), kTooManyVertices), 1) << "rebuild " << rebuild;
        ASSERT_EQ(m_Meshes.size(), 2u);
        EXPECT_EQ(m_Meshes.at(0).GetBatchCount(), 1u);
        EXPECT_EQ(m_Meshes.at(0).mesh->GetVertexCount(), 4u) << "the batch before it still draws";
        // The refused batch keeps its entry and material but gets an empty mesh, so the batch is
        // still accounted for while nothing is drawn.
        const CanvasBatchMesh& refused = m_Meshes.at(1);
        ASSERT_EQ(refused.GetBatchCount(), 1u);
        EXPECT_EQ(refused.materialIds[0], 2);
        EXPECT_EQ(refused.mesh->GetVertexCount(), 0u);
        EXPECT_EQ(refused.mesh->GetIndexCount(), 0u);
    }

    // Alone, the oversized batch is the first: mesh 0 is built from an empty run.
    LogCapture capture;
    Build({huge});
    EXPECT_EQ(CountOccurrences(LogCapture::Text(), kTooManyVertices), 1);
    // The run before the oversized batch is closed even though it holds nothing, so the refused
    // batch sits in entry 1 here too.
    EXPECT_EQ(m_Meshes.at(0).GetBatchCount(), 0u);
    EXPECT_EQ(m_Meshes.at(0).mesh->GetSubMeshCountUnsigned(), 0u);
    EXPECT_EQ(m_Meshes.at(1).GetBatchCount(), 1u);
}

// vertex colour x element colour, alpha x group alpha x the canvas alpha in steps of 1/255; in
// linear colour space the colour bytes and the element colour go from gamma to linear first.
TEST_F(CanvasBatchBuilderTest, ColoursCombineIntoTheVertexBytes)
{
    struct Row
    {
        const char* name;
        // Passed to ColorSpaceScope: the rows use 0 for gamma and 1 for linear.
        int colorSpace;
        float canvasAlpha;
        ColorRGBA32 vertexColor;
        ColorRGBA elementColor;
        float elementAlpha;
        ColorRGBA32 expected;
    };
    // Worked values: 0.5 x 255 = 127.5 rounds to 128, and 0.501 x 255 = 127.8 lands on the same
    // step. Group alpha multiplies the element's own, 0.5 x 0.5 x 255 = 63.75, giving 64. In
    // linear space byte 188 becomes about 0.503, so 128, and an element colour of 0.5 becomes
    // about 0.214, so 55. Alpha is not converted.
    const Row rows[] = {
        {"canvas alpha 0.5", 0, 0.5f, {255, 255, 255, 255}, {1, 1, 1, 1}, 1.0f, {255, 255, 255, 128}},
        {"canvas alpha quantised", 0, 0.501f, {255, 255, 255, 255}, {1, 1, 1, 1}, 1.0f, {255, 255, 255, 128}},
        {"gamma byte kept", 0, 1.0f, {188, 188, 188, 255}, {1, 1, 1, 1}, 1.0f, {188, 188, 188, 255}},
        {"linear byte", 1, 1.0f, {188, 188, 188, 255}, {1, 1, 1, 1}, 1.0f, {128, 128, 128, 255}},
        {"element colour and group alpha", 0, 1.0f, {255, 255, 255, 255}, {0.5f, 1, 1, 0.5f}, 0.5f, {128, 255, 255, 64}},
        {"linear element colour", 1, 1.0f, {255, 255, 255, 255}, {0.5f, 1, 1, 1}, 1.0f, {55, 255, 255, 255}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Lives for one pass of the loop, so each row builds under its own colour space.
        ColorSpaceScope colorSpace(row.colorSpace);
        CanvasElementRecord record = Element(1, 0, Rectf(0, 0, 10, 10), 0);
        record.vertices = Quads({Rectf(0, 0, 10, 10)}, row.vertexColor);
        record.color = row.elementColor;
        record.alpha = row.elementAlpha;
        Build({record}, row.canvasAlpha);
        // Comparing the packed word checks all four bytes at once; the quad has one colour, so its
        // first vertex is enough.
        EXPECT_EQ(MeshVertices(0)[0].color.AsWord(), row.expected.AsWord());
    }
}

// Positions take the whole matrix; normals and tangents its 3x3 divided by the length of its
// first column (not renormalised), or undivided when that length is about 0.
TEST_F(CanvasBatchBuilderTest, VerticesNormalsAndTangentsMoveIntoCanvasSpace)
{
    struct Row
    {
        const char* name;
        // The three axes are the matrix columns, that is, where the element's x, y and z
        // directions end up.
        Vector3f axisX, axisY, axisZ, translation;
        Vector3f position, normal, tangent;
    };
    // The input is position (1, 2, 0), normal (0, 1, 0), tangent (1, 0, 0). Row one: 1 x (0, 2, 0)
    // + 2 x (-2, 0, 0) + (10, 20, 0) = (6, 22, 0), and the normal (-2, 0, 0) over 2 is (-1, 0, 0).
    // Row two: the normal (0, 3, 0) over 2 stays at length 1.5. Row three: the first column has
    // length 0, so the normal keeps its 3 and the tangent vanishes.
    const Row rows[] = {
        {"rotated a quarter turn and scaled by 2", {0, 2, 0}, {-2, 0, 0}, {0, 0, 2}, {10, 20, 0}, {6, 22, 0}, {-1, 0, 0}, {0, 1, 0}},
        {"scaled by (2, 3, 1)", {2, 0, 0}, {0, 3, 0}, {0, 0, 1}, {0, 0, 0}, {2, 6, 0}, {0, 1.5f, 0}, {1, 0, 0}},
        {"first axis collapsed", {0, 0, 0}, {0, 3, 0}, {0, 0, 1}, {0, 0, 0}, {0, 6, 0}, {0, 3, 0}, {0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CanvasElementRecord record = Element(1, 0, Rectf(0, 0, 10, 10), 0);
        record.matrix.SetPositionAndAxes(row.translation, row.axisX, row.axisY, row.axisZ);
        // Four vertices complete the quad the record announces, but only the first is filled in
        // and checked. The vector is local to the loop, which suffices because the mesh has its
        // own vertices once Build returns.
        std::vector<UIVertex> vertex(4);
        vertex[0].position = Vector3f(1, 2, 0);
        vertex[0].normal = Vector3f(0, 1, 0);
        vertex[0].tangent = Vector4f(1, 0, 0, -1);
        vertex[0].uv1 = Vector2f(0.25f, 0.75f);
        record.vertices = vertex.data();
        Build({record});
        const UIVertex& out = MeshVertices(0)[0];
        ExpectVector(out.position, row.position);
        ExpectVector(out.normal, row.normal);
        ExpectVector(Vector3f(out.tangent.x, out.tangent.y, out.tangent.z), row.tangent);
        // The tangent's w is a sign and not a direction, so the matrix must leave it alone; the
        // second texture coordinate likewise passes through unchanged.
        EXPECT_EQ(out.tangent.w, -1.0f);
        EXPECT_EQ(out.uv1, Vector2f(0.25f, 0.75f));
    }
}

TEST_F(CanvasBatchBuilderTest, TheMeshHoldsOneSubMeshPerBatchWithItsBoundsRangeAndTexture)
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // A live object of the wrong type. With the real texture and the id 987654, which stands for
    // no object, it covers the three outcomes of resolving a texture id.
    GameObject& notATexture = MakeGameObject("not a texture");
    CanvasElementRecord twoQuads = Element(1, texture->GetInstanceID(), Rectf(0, 0, 10, 10), 0);
    // Two stacked quads in one record, so the first drawn batch has 8 vertices and its bounds must
    // cover both halves.
    twoQuads.vertices = Quads({Rectf(0, 0, 10, 5), Rectf(0, 5, 10, 5)});
    twoQuads.vertexCount = 8;
    Build({twoQuads, Element(2, notATexture.GetInstanceID(), Rectf(20, 0, 10, 10), 1),
           Element(3, 987654, Rectf(40, 0, 10, 10), 2), Placeholder(Rectf(100, 100, 0, 0))});

    ASSERT_EQ(m_Meshes.size(), 1u);
    const CanvasBatchMesh& batches = m_Meshes.at(0);
    const Mesh& mesh = *batches.mesh;
    EXPECT_STREQ(mesh.GetName(), "BatchedMesh");
    EXPECT_EQ(mesh.GetHideFlags(), 61);
    EXPECT_EQ(mesh.GetChannelMask(), 159u);
    // One stream with the offsets of UIVertex means the mesh memory can be read as an array of
    // UIVertex, which MeshVertices relies on.
    const VertexData& data = mesh.GetVertexData();
    EXPECT_EQ(data.GetStreamCount(), 1u);
    EXPECT_EQ(data.GetChannelStride(kShaderChannelVertex), sizeof(UIVertex));
    EXPECT_EQ(data.GetChannel(kShaderChannelNormal).offset, offsetof(UIVertex, normal));
    EXPECT_EQ(data.GetChannel(kShaderChannelColor).offset, offsetof(UIVertex, color));
    EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord0).offset, offsetof(UIVertex, uv0));
    EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord1).offset, offsetof(UIVertex, uv1));
    EXPECT_EQ(data.GetChannel(kShaderChannelTangent).offset, offsetof(UIVertex, tangent));
    // 8 + 4 + 4; the placeholder adds none. Vertex 8 is therefore the first corner of the second
    // element, at x = 20.
    EXPECT_EQ(mesh.GetVertexCount(), 16u);
    EXPECT_EQ(MeshVertices(0)[8].position, Vector3f(20, 0, 0));
    EXPECT_EQ(MeshVertices(0)[8].uv0, Vector2f(0.2f, 0.0f));

    // The nested canvas (material 0) sorts first and has an empty sub-mesh.
    EXPECT_EQ(std::vector<bool>(batches.isNested.begin(), batches.isNested.end()),
              (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(std::vector<InstanceID>(batches.materialIds.begin(), batches.materialIds.end()),
              (std::vector<InstanceID>{0, 1, 2, 3}));
    ASSERT_EQ(mesh.GetSubMeshCountUnsigned(), 4u);
    // Each quad is two triangles, 0 1 2 and 2 3 0, shifted by its first vertex. The shift counts
    // from the start of the mesh, not of the sub-mesh, so the quad at vertex 8 gives 8 9 10 10 11
    // 8.
    const std::vector<uint16_t> expectedIndices = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8, 12, 13, 14, 14, 15, 12};
    // Sub-mesh 0 is empty, so the data of sub-mesh 1 begins the index buffer and the total index
    // count can be read from here.
    const uint16_t* indices = mesh.GetSubMeshIndexData(1);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + mesh.GetIndexCount()), expectedIndices);
    struct Range
    {
        uint32_t indexCount, firstVertex, vertexCount;
        Vector3f center, extent;
    };
    // The two stacked quads reach from (0, 0) to (10, 10), hence centre 5 and extent 5; the others
    // keep their own 10 by 10 squares. The nested canvas has an all-zero range.
    const Range ranges[] = {{0, 0, 0, {0, 0, 0}, {0, 0, 0}},
                            {12, 0, 8, {5, 5, 0}, {5, 5, 0}},
                            {6, 8, 4, {25, 5, 0}, {5, 5, 0}},
                            {6, 12, 4, {45, 5, 0}, {5, 5, 0}}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const SubMesh& subMesh = mesh.GetSubMeshRecord(i);
        EXPECT_EQ(subMesh.indexCount, ranges[i].indexCount);
        EXPECT_EQ(subMesh.firstVertex, ranges[i].firstVertex);
        EXPECT_EQ(subMesh.vertexCount, ranges[i].vertexCount);
        ExpectVector(subMesh.localAABB.m_Center, ranges[i].center);
        ExpectVector(subMesh.localAABB.m_Extent, ranges[i].extent);
    }
    // The drawn elements span x 0 to 50 and y 0 to 10. The placeholder at (100, 100) does not
    // stretch the bounds.
    ExpectVector(mesh.GetBounds().m_Center, Vector3f(25, 5, 0));
    ExpectVector(mesh.GetBounds().m_Extent, Vector3f(25, 5, 0));

    // Only the texture that resolves to a texture gets a property block.
    ASSERT_NE(batches.propertyBlocks[1], nullptr);
    EXPECT_EQ(batches.propertyBlocks[0], nullptr);
    EXPECT_EQ(batches.propertyBlocks[2], nullptr);
    EXPECT_EQ(batches.propertyBlocks[3], nullptr);
    const ShaderPropertyBlock& block = *batches.propertyBlocks[1];
    ASSERT_EQ(block.GetEntries().size(), 1u);
    EXPECT_EQ(block.GetEntries()[0].name, FastPropertyName("_MainTex").index);
    EXPECT_EQ(block.GetEntries()[0].textureDimension, texture->GetDimension());
    // An entry stores an offset into the block's value array, and the value found there is the
    // texture's id for rendering, not its instance id.
    EXPECT_EQ(block.GetValues()[size_t(block.GetEntries()[0].offset)], texture->GetTextureID());
    // The property block refers to this texture, so the meshes are dropped before the texture is
    // destroyed.
    m_Meshes.clear();
    DestroySingleObject(texture);
}

namespace
{
// File-level state, because the loader hook is a plain function and has no fixture to keep its
// data in.
Texture2D* s_StoredTexture = nullptr;
InstanceID s_LoadRequested = 0;
// Stands in for loading from a file: it notes which id was requested and returns the prepared
// texture whatever the id.
Object* LoadStoredTexture(InstanceID instanceID)
{
    s_LoadRequested = instanceID;
    return s_StoredTexture;
}
} // namespace

// A batch's texture that lies in a file and is not in memory yet is loaded for its property block.
TEST_F(CanvasBatchBuilderTest, ABatchTextureNotYetLoadedIsLoaded)
{
    s_StoredTexture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s_LoadRequested = 0;
    // Only the load function is replaced in a copy, so the remaining hooks keep working during the
    // build.
    const PersistentManagerHooks saved = GetPersistentManagerHooks();
    PersistentManagerHooks hooks = saved;
    hooks.loadObjectChecked = &LoadStoredTexture;
    SetPersistentManagerHooks(hooks);
    // An id not taken from the texture itself, so the texture can be reached only through the
    // hook.
    const InstanceID stored = 424242;
    Build({Element(1, stored, Rectf(0, 0, 10, 10), 0)});
    // Restored before the checks, because a failing ASSERT leaves the test at once and would
    // otherwise pass the fake loader on to later tests.
    SetPersistentManagerHooks(saved);

    EXPECT_EQ(s_LoadRequested, stored);
    ASSERT_EQ(m_Meshes.size(), 1u);
    ASSERT_NE(m_Meshes.at(0).propertyBlocks[0], nullptr);
    const ShaderPropertyBlock& block = *m_Meshes.at(0).propertyBlocks[0];
    // The block must carry the texture the loader returned, which shows the result was used and
    // not merely requested.
    EXPECT_EQ(block.GetValues()[size_t(block.GetEntries()[0].offset)], s_StoredTexture->GetTextureID());
    m_Meshes.clear();
    DestroySingleObject(s_StoredTexture);
    // Cleared so the hook function cannot hand out a destroyed texture later.
    s_StoredTexture = nullptr;
}
