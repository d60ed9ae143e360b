/*
 * Checks line strips at two levels. The LineStrip tests call BuildLineStrip and SampleColorTable
 * on plain arrays and compare positions, widths, colours and raw bits. The LineRendererTest tests
 * put a LineRenderer on a game object, set the scene's camera, call Render and read back the
 * vertices, matrix and draw count that the memory device recorded. The fixture shares one device
 * and one scene across all the lines of a test, so draws add up within it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Tests/LineTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
using LineRendererTest = LineTest;

// Builds the strip of points straight into a vector, as a draw would.
std::vector<LineStripVertex> BuildStrip(LineParameters parameters, const std::vector<Vector3f>& points, MinMaxAABB* bounds = nullptr)
{
    // Each point gives two vertices, one on either side of the line: vertices 2i and 2i + 1 belong
    // to point i.
    std::vector<LineStripVertex> vertices(points.size() * 2);
    // The box starts inside out, so the first point that is added replaces both its minimum and
    // its maximum.
    MinMaxAABB box(Vector3f(1e30f, 1e30f, 1e30f), Vector3f(-1e30f, -1e30f, -1e30f));
    // parameters is the function's own copy, so these pointers to local storage never reach the
    // caller's object.
    parameters.vertexOutput = vertices.data();
    parameters.boundsOutput = &box;
    BuildLineStrip(parameters, points.data(), points.size());
    if (bounds != nullptr)
        *bounds = box;
    return vertices;
}
} // namespace

// The camera at z -10 maps a point at z 0 to -(0 + 10) = -10, which is the depth expected of all
// four vertices. The default width of 1 puts them half a unit below and above the line. In the
// UVs, u runs from 0 to 1 along the line, and v is 1 on the lower side and 0 on the upper.
TEST(LineStrip, TheUnitLineSeenFromTenAwayGivesFourVerticesAndUVs)
{
    LineParameters parameters;
    parameters.cameraMatrix = CameraAt(Vector3f(0.0f, 0.0f, -10.0f));
    const std::vector<LineStripVertex> v = BuildStrip(parameters, {Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    const Vector3f positions[4] = {{0, -0.5f, -10}, {0, 0.5f, -10}, {1, -0.5f, -10}, {1, 0.5f, -10}};
    const Vector2f uvs[4] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear(positions[i], v[size_t(i)].position, i);
        EXPECT_FLOAT_EQ(uvs[i].x, v[size_t(i)].uv.x) << i;
        EXPECT_FLOAT_EQ(uvs[i].y, v[size_t(i)].uv.y) << i;
    }
}

// Three evenly spaced points put the middle one exactly half way, so it gets width (1 + 3) / 2 = 2
// and an even mix of red and blue.
TEST(LineStrip, WidthsAndColoursRunFromTheFirstPointToTheLast)
{
    LineParameters parameters;
    parameters.cameraMatrix = CameraAt(Vector3f(0.0f, 0.0f, -10.0f));
    parameters.startWidth = 1.0f;
    parameters.endWidth = 3.0f;
    parameters.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    parameters.m_EndColor = ColorRGBA32(0, 0, 255, 255);
    const std::vector<LineStripVertex> v = BuildStrip(parameters, {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)});
    // Point i's upper vertex is 2i + 1, and since the line lies at y 0 its y is half the width
    // there: 1, 2 and 3 give 0.5, 1 and 1.5.
    const float halfWidths[3] = {0.5f, 1.0f, 1.5f};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(halfWidths[i], v[size_t(2 * i + 1)].position.y, 1e-5f) << i;
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), v[0].color);
    // Half of 255 is 127.5, and both the falling red and the rising blue are expected as 128.
    EXPECT_EQ(ColorRGBA32(128, 0, 128, 255), v[2].color);
    EXPECT_EQ(v[2].color, v[3].color);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), v[4].color);
}

// The segment lies on the camera's own axis, so it has no sideways direction on screen. Both
// vertices of a point must then fall on the point itself, with finite zeros and not the NaNs that
// normalising a zero-length side vector would give.
TEST(LineStrip, ASegmentPointingAtTheCameraHasNoWidth)
{
    LineParameters parameters;
    parameters.cameraMatrix = CameraAt(Vector3f(0.0f, 0.0f, -10.0f));
    const std::vector<LineStripVertex> v = BuildStrip(parameters, {Vector3f(0, 0, 0), Vector3f(0, 0, 5)});
    for (const LineStripVertex& vertex : v)
    {
        EXPECT_FLOAT_EQ(0.0f, vertex.position.x);
        EXPECT_FLOAT_EQ(0.0f, vertex.position.y);
    }
}

// A position holds the entry index from bit 16 up and the fraction towards the next entry in bits
// 8 to 15. Five entries make four intervals, so 262143, which is (3 << 16) | 65535, is the last
// position used: index 3, fraction 255. Sampling reads the entry after the index as well, so index
// 4 would need a sixth entry.
TEST(LineStrip, TheColourTableIsExactLaneArithmeticThatNeverReachesTheLastEntry)
{
    const ColorRGBA32 table[5] = {ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(0, 100, 200, 255),
                                  ColorRGBA32(10, 20, 30, 40), ColorRGBA32(200, 200, 200, 0)};
    struct Row
    {
        uint32_t position;
        ColorRGBA32 expected;
    };
    // Falling lanes round down, not towards zero: from 100 below 255, half of -155 is -77.5, which
    // becomes -78 and gives 177. In the last row alpha falls from 40 by 39.84, which becomes 40
    // and gives 0.
    const Row rows[] = {
        {0, ColorRGBA32(0, 0, 0, 0)},
        {1u << 16, ColorRGBA32(255, 255, 255, 255)},
        // Half way between entries 0 and 1: 255 × 128 / 256, truncated.
        {(0u << 16) | (128u << 8), ColorRGBA32(127, 127, 127, 127)},
        // Going down between entries 1 and 2 wraps per lane and masks back.
        {(1u << 16) | (128u << 8), ColorRGBA32(127, 177, 227, 255)},
        // The last interval at its end: 255/256 of the way to entry 4.
        {262143, ColorRGBA32(199, 199, 199, 0)},
    };
    for (const Row& row : rows)
    {
        // The comparison is on whole words, so a carry from one lane into its neighbour fails the
        // row too.
        const ColorRGBA32 c = SampleColorTable(table, row.position);
        EXPECT_EQ(row.expected.AsWord(), c.AsWord())
            << row.position << ": " << int(c.r) << " " << int(c.g) << " " << int(c.b) << " " << int(c.a);
    }
}

namespace
{
// Bytes equal, except that any two NaNs match: which NaN an operation on two NaNs returns
// depends on the operand order the compiler picks.
bool SameBitsOrBothNaN(const void* a, const void* b, size_t bytes)
{
    // Steps by one 32-bit word, so bytes must be a multiple of four.
    for (size_t i = 0; i < bytes; i += 4)
    {
        float x, y;
        std::memcpy(&x, static_cast<const char*>(a) + i, 4);
        std::memcpy(&y, static_cast<const char*>(b) + i, 4);
        // Comparing bytes and not floats keeps 0.0 and -0.0 apart, which == would treat as equal.
        if (std::memcmp(&x, &y, 4) != 0 && !(std::isnan(x) && std::isnan(y)))
            return false;
    }
    return true;
}
} // namespace

// Builds the same strip twice from identical inputs, once with the wide code off and once with it
// on, and requires the same vertices and bounds. A change to one of the two paths has to be
// matched in the other, down to rounding and the sign of zero.
TEST(LineStrip, TheWideCodeGivesThePortableBitsOverRandomStrips)
{
    // Lengths around the blocks and groups, plain and degenerate points (repeats, zeros of both
    // signs, infinities, NaNs), both colour sources, random cameras, widths and starting bounds.
    std::mt19937 random(83);
    const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    // Gives a whole number from 0 to count - 1, so count must be at least 1 and can be an array's
    // length.
    const auto pick = [&](uint32_t count) { return std::uniform_int_distribution<uint32_t>(0, count - 1)(random); };
    const float inf = std::numeric_limits<float>::infinity();
    // pick(8) below depends on there being eight entries, and pick(2) on the two zeros coming
    // first. 1e-40f is a denormal, which code that flushes denormals to zero would turn into a
    // different result.
    const float specials[] = {0.0f, -0.0f, std::nanf(""), inf, -inf, 1.0f, -1.0f, 1e-40f};
    const size_t lengths[] = {2, 3, 7, 8, 9, 16, 17, 63, 64, 65, 66, 100, 127, 128, 129, 130, 256, 257, 301};
    for (int strip = 0; strip < 3000; ++strip)
    {
        const size_t count = lengths[pick(uint32_t(std::size(lengths)))];
        // One kind holds for the whole strip: 0 is widely scattered points, 1 a small grid with
        // many repeats, 2 the special values, 3 a straight run along z, and 4 points close to the
        // camera's range.
        const int kind = int(pick(5));
        std::vector<Vector3f> points(count);
        for (size_t i = 0; i < count; ++i)
        {
            if (kind == 0)
                points[i] = Vector3f(uniform(-1e3f, 1e3f), uniform(-1e3f, 1e3f), uniform(-1e3f, 1e3f));
            else if (kind == 1)
                points[i] = i > 0 && pick(3) == 0 ? points[i - 1] : Vector3f(float(pick(3)), float(pick(3)), 0.0f);
            else if (kind == 2)
                points[i] = Vector3f(specials[pick(8)], specials[pick(2)], specials[pick(8)]);
            else if (kind == 3)
                points[i] = Vector3f(0.0f, 0.0f, float(i));
            else
                points[i] = Vector3f(uniform(-5, 5), uniform(-5, 5), uniform(0, 10));
        }
        LineParameters parameters;
        // About a quarter of the entries are zero, so products with infinities also produce NaNs
        // inside the transform.
        for (float& value : parameters.cameraMatrix.m_Data)
            value = pick(4) == 0 ? 0.0f : uniform(-2.0f, 2.0f);
        if (pick(3) == 0)
            parameters.cameraMatrix = CameraAt(Vector3f(uniform(-5, 5), 0.0f, -10.0f));
        // Widths can be zero or negative, which swaps the sides of the ribbon; both paths must
        // agree on that as well.
        parameters.startWidth = pick(5) == 0 ? 0.0f : uniform(-2.0f, 4.0f);
        parameters.endWidth = pick(5) == 0 ? 0.0f : uniform(-2.0f, 4.0f);
        const auto randomColor = [&] { return ColorRGBA32(uint8_t(pick(256)), uint8_t(pick(256)), uint8_t(pick(256)), uint8_t(pick(256))); };
        ColorRGBA32 table[5];
        for (ColorRGBA32& entry : table)
            entry = randomColor();
        // With a null table the colours come from the start and end colours, which are filled in
        // either way.
        parameters.colorTable = pick(2) == 0 ? table : nullptr;
        parameters.m_StartColor = randomColor();
        parameters.m_EndColor = randomColor();
        // The corners are drawn independently, so the minimum may exceed the maximum on some axes.
        // Both paths have to extend such a box in the same way.
        MinMaxAABB start(Vector3f(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)), Vector3f(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
        if (pick(5) == 0)
            start = MinMaxAABB(Vector3f(specials[pick(8)], -0.0f, 0.0f), Vector3f(0.0f, specials[pick(8)], specials[pick(8)]));

        std::vector<LineStripVertex> built[2];
        // Index 0 is the portable result and 1 the wide one. Each run extends its own copy of the
        // same starting box.
        MinMaxAABB bounds[2] = {start, start};
        for (int wide = 0; wide < 2; ++wide)
        {
            // One vertex more than the strip, to see that nothing is written past it.
            built[wide].assign(2 * count + 1, LineStripVertex{Vector3f(7, 7, 7), ColorRGBA32(1, 2, 3, 4), Vector2f(7, 7)});
            parameters.vertexOutput = built[wide].data();
            parameters.boundsOutput = &bounds[wide];
            SetLineStripWideCode(wide == 1);
            BuildLineStrip(parameters, points.data(), count);
        }
        // The switch stays set after a call, so it is put to on before the asserts, which leave
        // the test at the first mismatch.
        SetLineStripWideCode(true);
        // The size includes the spare vertex at 2 * count, so that one is compared too.
        for (size_t v = 0; v < built[0].size(); ++v)
            ASSERT_TRUE(SameBitsOrBothNaN(&built[0][v], &built[1][v], sizeof(LineStripVertex)))
                << "strip " << strip << " of " << count << " points, vertex " << v;
        ASSERT_TRUE(SameBitsOrBothNaN(&bounds[0], &bounds[1], sizeof(MinMaxAABB))) << "strip " << strip;
    }
}

// The vertices stay in camera space and the world matrix set for the draw carries them back. A
// point at camera z -10 therefore still lands at world z 0, because the inverse maps z to -z - 10.
TEST_F(LineRendererTest, TheDrawWritesCameraSpaceVerticesAndPlacesThemByTheCamera)
{
    scene.hasCamera = true;
    scene.worldToCamera = CameraAt(Vector3f(0.0f, 0.0f, -10.0f));
    // Both matrices have to describe the same camera: one goes into the vertices, the other places
    // them.
    Matrix4x4f::Invert_Full(scene.worldToCamera, scene.cameraToWorld);
    LineRenderer& line = MakeLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    ASSERT_TRUE(line.Render(0, ChannelAssigns()));
    ASSERT_EQ(1u, device.draws.size());
    const MemoryGfxDevice::Draw& draw = device.draws[0];
    EXPECT_EQ(uint32_t(kPrimitiveTriangleStrip), draw.range.topology);
    EXPECT_EQ(4u, draw.range.vertexCount);
    const std::vector<LineStripVertex> v = Vertices(draw);
    ExpectNear(Vector3f(1, 0.5f, -10), v[3].position, 3);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), v[0].color);
    // The inverse's translation is the camera's own position, z -10.
    EXPECT_FLOAT_EQ(-10.0f, device.GetWorldMatrix().GetPosition().z) << "drawn at the camera";

    // Without a current camera nothing is drawn.
    scene.hasCamera = false;
    // The draw count below must stay at 1, so a refused draw leaves no record.
    EXPECT_FALSE(line.Render(0, ChannelAssigns()));
    EXPECT_EQ(1u, device.draws.size());
}

// Bounds come from the points alone, so a width of 4 or 10 must not enlarge them.
TEST_F(LineRendererTest, LocalPointsMoveWithTheObjectAndBoundsIgnoreTheWidth)
{
    scene.hasCamera = true;
    LineRenderer& local = MakeLine({Vector3f(0, 0, 0), Vector3f(0, 1, 0)}, false);
    local.GetGameObject().GetTransform()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    local.GetParameters().startWidth = 4.0f;
    // The bounds below are read after these two calls, which the test makes itself because it
    // moved the object and edited the line directly.
    local.TransformChanged();
    local.UpdateTransformInfo();
    ExpectNear(Vector3f(0, 0.5f, 0), local.GetLocalAABB().m_Center, 0);
    ExpectNear(Vector3f(0, 0.5f, 0), local.GetLocalAABB().m_Extent, 1);
    AABB world;
    local.GetWorldAABB(world);
    ExpectNear(Vector3f(5, 0.5f, 0), world.m_Center, 2);
    ASSERT_TRUE(local.Render(0, ChannelAssigns()));
    // The two vertices of a point lie evenly on either side of it, so their average gives the
    // point back whatever the width.
    const std::vector<LineStripVertex> v = Vertices(device.draws.back());
    // The identity camera: camera space is world space.
    EXPECT_NEAR(5.0f, (v[0].position.x + v[1].position.x) * 0.5f, 1e-5f);
    EXPECT_NEAR(1.0f, (v[2].position.y + v[3].position.y) * 0.5f, 1e-5f);

    // World-space points ignore the object's position, so the world box stays centred on (1, 2,
    // 3). The local box is that box seen from the object at x -3, hence x 1 + 3 = 4.
    LineRenderer& worldLine = MakeLine({Vector3f(0, 0, 0), Vector3f(2, 4, 6)});
    worldLine.GetParameters().endWidth = 10.0f;
    worldLine.GetGameObject().GetTransform()->SetPosition(Vector3f(-3.0f, 0.0f, 0.0f));
    worldLine.TransformChanged();
    worldLine.UpdateTransformInfo();
    worldLine.GetWorldAABB(world);
    ExpectNear(Vector3f(1, 2, 3), world.m_Center, 3);
    ExpectNear(Vector3f(1, 2, 3), world.m_Extent, 4);
    ExpectNear(Vector3f(4, 2, 3), worldLine.GetLocalAABB().m_Center, 5);
}

// A line needs two points to have a segment. With one it is not visible, gets no scene handle (-1)
// and refuses to draw.
TEST_F(LineRendererTest, FewerThanTwoPointsKeepTheRendererOutOfTheScene)
{
    LineRenderer& line = MakeLine({Vector3f(0, 0, 0)});
    line.AwakeAfterLoad(kDefaultAwakeFromLoad);
    Renderer::ProcessPendingUpdates();
    EXPECT_FALSE(line.GetVisible());
    EXPECT_EQ(-1, line.GetSceneHandle());
    EXPECT_FALSE(line.Render(0, ChannelAssigns()));

    // A new line renderer's defaults put it in the scene with its two points.
    LineRenderer& fresh = MakeLine({});
    // The line was made with no points, so the two found below come from Reset.
    fresh.Reset();
    Renderer::ProcessPendingUpdates();
    EXPECT_TRUE(fresh.GetVisible());
    EXPECT_NE(-1, fresh.GetSceneHandle());
    EXPECT_EQ(2u, fresh.GetPositions().size());
    EXPECT_TRUE(fresh.GetUseWorldSpace());
}

// 165 points is the longest line that leaves the temporary allocator untouched, and 166 the
// shortest that uses it. If the limit in the renderer moves, both rows must move with it.
TEST_F(LineRendererTest, LongLinesCopyTheirPointsIntoTheTemporaryAllocator)
{
    scene.hasCamera = true;
    // Notes the temporary allocator's live bytes while a draw holds its scratch points.
    struct Row
    {
        size_t points;
        bool onStack;
    };
    for (const Row row : {Row{165, true}, Row{166, false}})
    {
        std::vector<Vector3f> points;
        for (size_t i = 0; i < row.points; ++i)
            points.push_back(Vector3f(float(i), 0.0f, 0.0f));
        LineRenderer& line = MakeLine(points);
        // Measured after the line is made, so that the difference comes from Render alone.
        const size_t before = TempBytes();
        // The hook runs inside Render, while the scratch points are still held; a measurement
        // after the call would miss them.
        device.onSetWorldMatrix = [&] { device.tempBytesDuringDraw = TempBytes(); };
        ASSERT_TRUE(line.Render(0, ChannelAssigns()));
        EXPECT_EQ(row.onStack, device.tempBytesDuringDraw == before) << row.points;
    }
}

// The helper writes the object with the flag false, sets it to true and then reads the bytes back.
// Ending at false therefore proves that the renamed field was matched and not skipped.
TEST_F(LineRendererTest, TheOlderWorldSpaceNameFillsTheField)
{
    LineRenderer& line = MakeLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    line.SetUseWorldSpace(true);
    EXPECT_TRUE(ReadsOlderWorldSpaceName(line));
    EXPECT_FALSE(line.GetUseWorldSpace());
}
