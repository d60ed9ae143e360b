/*
 * Checks immediate-mode batching, the built-in shapes and the device's growing helper buffers on
 * MemoryGfxDevice, which keeps draws and buffer contents in memory. A test issues vertices between
 * ImmediateBegin and ImmediateEnd, or asks for a shape, and then reads device.draws, where a batch
 * appears once it is full or ended. VertexOf turns the stored bytes back into vertices, and
 * TriangleCorners follows the indices to list the triangles. The graphics capabilities are global,
 * so the fixture resets them around each test.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/ImmediateMode.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"

namespace
{
using Indices = std::vector<uint16_t>;

// Valid only for draws whose stream uses the ImmediateVertex layout. The index is not checked, and
// the reference points into the draw's own bytes, so it must not outlive the draw.
const ImmediateVertex& VertexOf(const MemoryGfxDevice::Draw& draw, size_t index)
{
    return reinterpret_cast<const ImmediateVertex*>(draw.vertices.data())[index];
}

// The triangles of a draw as vertex positions.
std::vector<Vector3f> TriangleCorners(const MemoryGfxDevice::Draw& draw)
{
    std::vector<Vector3f> corners;
    // Goes through the indices, so a draw without any yields an empty list.
    for (uint16_t index : draw.indices)
    {
        const float* p = VertexOf(draw, index).position;
        corners.emplace_back(p[0], p[1], p[2]);
    }
    return corners;
}

class ImmediateModeTest : public testing::Test
{
protected:
    // Default capabilities put the quad test on the path without native quads, whatever an earlier
    // test had set.
    void SetUp() override { GetGraphicsCaps() = GraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = GraphicsCaps(); }
};
}

TEST_F(ImmediateModeTest, FullBatchesAreDrawnAndContinued)
{
    struct Row
    {
        GfxPrimitiveType type;
        std::vector<uint32_t> drawnVertexCounts;
    };
    // 769 strip vertices: a strip of 768, then one of 3 that repeats the last two; 769 list
    // vertices: 256 triangles, and one vertex that makes no triangle and is not drawn.
    const Row rows[] = {{kPrimitiveTriangleStrip, {768, 3}}, {kPrimitiveTriangles, {768}}};
    for (const Row& row : rows)
    {
        MemoryGfxDevice device;
        device.ImmediateBegin(row.type, nullptr);
        // One vertex more than a batch of 768 holds, which forces exactly one split. Each x equals
        // the vertex number, so a position identifies its vertex.
        for (int i = 0; i < 769; ++i)
            device.ImmediateVertex(float(i), 0, 0);
        device.ImmediateEnd();
        ASSERT_EQ(row.drawnVertexCounts.size(), device.draws.size()) << row.type;
        for (size_t d = 0; d < device.draws.size(); ++d)
        {
            EXPECT_EQ(row.drawnVertexCounts[d], device.draws[d].range.vertexCount) << row.type;
            EXPECT_EQ(uint32_t(row.type), device.draws[d].range.topology);
        }
        if (row.type == kPrimitiveTriangleStrip)
        {
            // The second strip holds vertices 766, 767 and 768. The two strips give 766 + 1 = 767
            // triangles, as many as one strip of 769, and starting at an even vertex keeps the
            // winding.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(float(766 + i), VertexOf(device.draws[1], size_t(i)).position[0]);
        }
    }
}

TEST_F(ImmediateModeTest, QuadsWithoutNativeQuadsUseTheQuadIndexBuffer)
{
    MemoryGfxDevice device;
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    device.ImmediateColor(0.5f, 0.25f, 1, 1);
    // Only units 0 to 3 exist, so unit 4 has to be ignored; the checks on units 0, 2 and 3 show
    // that its values did not spill into them.
    device.ImmediateTexCoord(4, 9, 9, 9);
    device.ImmediateTexCoord(1, 0.5f, 0.75f, 0);
    for (int i = 0; i < 8; ++i)
        device.ImmediateVertex(float(i), 0, 0);
    device.ImmediateEnd();
    ASSERT_EQ(1u, device.draws.size());
    const MemoryGfxDevice::Draw& draw = device.draws[0];
    EXPECT_EQ(uint32_t(kPrimitiveTriangles), draw.range.topology);
    // Eight vertices make two quads of six indices each, the second being the first plus 4.
    EXPECT_EQ(Indices({1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}), draw.indices);
    EXPECT_EQ(88u, draw.stream.stride);
    // Colour and texture coordinates were set once, before the first vertex; finding them on the
    // last one shows that they persist.
    const ImmediateVertex& last = VertexOf(draw, 7);
    EXPECT_EQ(0.25f, last.color[1]);
    EXPECT_EQ(0.75f, last.texCoords[1][1]);
    for (int unit : {0, 2, 3})
        EXPECT_EQ(0.0f, last.texCoords[unit][0]) << unit;
    // The declaration covers the default channels: position to texture coordinate 3.
    ASSERT_FALSE(device.declaredLayouts.empty());
    const VertexChannelsLayout& layout = device.declaredLayouts.back();
    // Offset 76 plus 12 bytes for three floats reaches the stride of 88, so this channel is the
    // last in the vertex.
    EXPECT_EQ(76, layout.channels[kShaderChannelTexCoord3].offset);
    EXPECT_FALSE(layout.channels[kShaderChannelTangent].IsValid());

    // Through the dynamic vertex buffer the chunk turns its quads into triangles itself.
    MemoryGfxDevice dynamic(1, 0, 0, true);
    dynamic.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int i = 0; i < 4; ++i)
        dynamic.ImmediateVertex(float(i), 0, 0);
    dynamic.ImmediateEnd();
    ASSERT_EQ(1u, dynamic.draws.size());
    // The same two triangles with the same winding as the shared index buffer gives, only starting
    // from another corner.
    EXPECT_EQ(Indices({0, 1, 2, 0, 2, 3}), dynamic.draws[0].indices);
}

TEST_F(ImmediateModeTest, ShapesFaceOutwards)
{
    struct Row
    {
        int shape;
        size_t corners;
        float distance; // of every corner from the centre; 0 to skip
    };
    // Corners are three per triangle, so 36 means 12 triangles and 108 means 36. The distance is
    // scaled by the size of 2 passed below, giving about 2.517.
    const Row rows[] = {{0, 36, 0.0f}, {1, 108, 2.0f * 1.258408f}};
    for (const Row& row : rows)
    {
        MemoryGfxDevice device;
        const Vector3f centre(1, 2, 3);
        device.ImmediateShape(row.shape, centre.x, centre.y, centre.z, 2.0f);
        ASSERT_EQ(1u, device.draws.size()) << row.shape;
        const MemoryGfxDevice::Draw& draw = device.draws[0];
        std::vector<Vector3f> corners = TriangleCorners(draw);
        if (row.shape == 1)
        {
            // For shape 1 the vertices are read in drawing order, three to a triangle, instead of
            // through indices.
            corners.clear();
            for (uint32_t i = 0; i < draw.range.vertexCount; ++i)
            {
                const float* p = VertexOf(draw, i).position;
                corners.emplace_back(p[0], p[1], p[2]);
            }
        }
        ASSERT_EQ(row.corners, corners.size()) << row.shape;
        for (size_t t = 0; t + 2 < corners.size(); t += 3)
        {
            const Vector3f a = corners[t], b = corners[t + 1], c = corners[t + 2];
            const Vector3f e1(b.x - a.x, b.y - a.y, b.z - a.z), e2(c.x - a.x, c.y - a.y, c.z - a.z);
            const Vector3f n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
            // The sum of the corners minus three times the centre is three times the centroid's
            // offset. Only the sign of the dot product counts, so it is not divided.
            const Vector3f out(a.x + b.x + c.x - 3 * centre.x, a.y + b.y + c.y - 3 * centre.y,
                               a.z + b.z + c.z - 3 * centre.z);
            // Clockwise seen from outside: the right-hand normal points inwards.
            EXPECT_LT(n.x * out.x + n.y * out.y + n.z * out.z, 0.0f) << "shape " << row.shape << " triangle " << t / 3;
        }
        if (row.distance > 0.0f)
        {
            for (const Vector3f& p : corners)
            {
                const float d = std::sqrt((p.x - centre.x) * (p.x - centre.x) + (p.y - centre.y) * (p.y - centre.y) +
                                          (p.z - centre.z) * (p.z - centre.z));
                EXPECT_NEAR(row.distance, d, 0.01f);
            }
        }
    }

    MemoryGfxDevice device;
    LogCapture log;
    // An unknown shape number is reported in the log and must not leave an empty draw behind.
    device.ImmediateShape(2, 0, 0, 0, 1);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_NE(std::string::npos, log.Text().find("Unknown ImmediateShape"));
}

TEST_F(ImmediateModeTest, HelperBuffersGrowInPowersOfTwo)
{
    MemoryGfxDevice device;
    const uint16_t indices[5] = {0, 1, 2, 2, 1};
    VertexBuffer* vertices = device.CreateVertexBuffer();
    // 36 bytes hold three vertices at the stride of 12 used by the stream below.
    device.UpdateVertexBuffer(vertices, 0, 0, 36, nullptr);
    const VertexStreamSource stream{vertices, 12};
    device.DrawCustomIndexed(indices, 3, &stream, 1, 0, 3, nullptr, ChannelAssigns());
    // Three 16-bit indices need 6 bytes, which rounds up to 8; the five below need 10 and round up
    // to 16.
    EXPECT_EQ(8u, MemoryGfxDevice::SizeOf(device.GetCustomIndexBuffer(1)));
    device.DrawCustomIndexed(indices, 5, &stream, 1, 0, 3, nullptr, ChannelAssigns());
    EXPECT_EQ(16u, MemoryGfxDevice::SizeOf(device.GetCustomIndexBuffer(1)));
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(Indices({0, 1, 2, 2, 1}), device.draws[1].indices);

    struct Row
    {
        int kind;
        int vertices;
        size_t bytes;
        uint8_t pattern[8];
    };
    // An element is 8 bytes. Asking for 0 vertices still gives one element, and 5 vertices need 40
    // bytes, which round up to 64.
    const Row rows[] = {{0, 0, 8, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}, {1, 5, 64, {0xFF, 0, 0, 0, 0, 0, 0xFF, 0}}};
    for (const Row& row : rows)
    {
        VertexBuffer* buffer = device.GetDefaultVertexBuffer(row.kind, row.vertices);
        ASSERT_NE(nullptr, buffer);
        const std::vector<uint8_t>& data = static_cast<MemoryGfxDevice::MemoryVertexBuffer*>(buffer)->data;
        ASSERT_EQ(row.bytes, data.size()) << row.kind;
        // Walks the whole buffer, so the spare elements from rounding up must hold the pattern
        // too.
        for (size_t at = 0; at < data.size(); at += 8)
            EXPECT_EQ(0, memcmp(row.pattern, &data[at], 8)) << row.kind << " element " << at / 8;
        // A smaller request returns the existing buffer, so asking for less neither shrinks nor
        // recreates it.
        EXPECT_EQ(buffer, device.GetDefaultVertexBuffer(row.kind, 1));
    }
    EXPECT_EQ(nullptr, device.GetDefaultVertexBuffer(2, 1));
    device.DeleteVertexBuffer(vertices);
}
