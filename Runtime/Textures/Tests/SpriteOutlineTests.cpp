/*
 * Follows a sprite's shape from opaque pixels to outline paths and triangles. The fixture tests
 * draw a mask with a predicate and run the whole path through GenerateSpriteShape or a loaded
 * sprite; the later tests feed hand-made points to the generator and contour classes to pin down
 * single steps. Direction carries meaning throughout: outer paths run counter-clockwise, holes and
 * mesh triangles clockwise, so many checks rest on the sign of an area.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Textures/Tests/SpriteTestSupport.h"

namespace
{
// Compares false with everything, so a range test written only as "too small or too large" would
// let it through.
const float kNaN = std::nanf("");

// Shoelace sum over the closed path: positive when it runs counter-clockwise with y upwards,
// negative when clockwise. The square (0, 0), (1, 0), (1, 1), (0, 1) gives 0 + 0.5 + 0.5 + 0 = 1.
// The modulo joins the last point to the first; an empty path never reaches it and gives 0.
double SignedArea(const std::vector<Vector2f>& path)
{
    double area = 0.0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        area += (double(a.x) * b.y - double(a.y) * b.x) / 2.0;
    }
    return area;
}

bool SquareWithHole(int x, int y, int size, int hole)
{
    // The hole is centred only if size and hole differ by an even number. 15 and 9 give a border
    // of 3, so the hole covers pixels 3 to 11.
    const int border = (size - hole) / 2;
    const bool inHole = x >= border && x < border + hole && y >= border && y < border + hole;
    return x >= 0 && y >= 0 && x < size && y < size && !inHole;
}

// Paths of the texture's rectangle with the collider's settings (tolerance 200, holes, no extrusion,
// detail 0.25), in units of 1 / 100.
SpriteOutlinePaths Outline(Texture2D* texture, const Rectf& rect, int holes = 1, float detail = 0.25f)
{
    // Starts with one path holding a single marker point. A refused call leaves it there, while a
    // call that runs and finds nothing leaves an empty list, and the tests tell the two apart.
    SpriteOutlinePaths paths = {{Vector2f(-7.0f, -7.0f)}};
    GenerateSpriteShape(texture, rect, Vector2f(0.0f, 0.0f), 200, holes, 0, 1, &paths, 100.0f, detail, nullptr, nullptr, nullptr,
                        nullptr);
    return paths;
}

// True only while the marker path set up by Outline is still the whole content.
bool Untouched(const SpriteOutlinePaths& paths)
{
    return paths.size() == 1 && paths[0].size() == 1 && paths[0][0].x == -7.0f;
}

// A regular polygon of n points around (cx, cy), counter-clockwise or clockwise.
std::vector<Vector2f> RegularPolygon(int n, float cx, float cy, float radius, bool clockwise)
{
    std::vector<Vector2f> points;
    for (int i = 0; i < n; ++i)
    {
        // Clockwise runs i backwards from n. Both directions start at the same point, because a
        // full turn equals angle 0, and neither repeats a point.
        const float angle = 6.2831853f * float(clockwise ? n - i : i) / float(n);
        points.push_back(Vector2f(cx + radius * std::cos(angle), cy + radius * std::sin(angle)));
    }
    return points;
}
} // namespace

TEST_F(SpriteTest, TransparentAndSinglePixelRectanglesGiveNoOutline)
{
    Texture2D* empty = MakeMask(8, 8, [](int, int) { return false; });
    // Empty, not untouched: a rectangle without opaque pixels is a valid input whose result
    // replaces the old paths.
    EXPECT_TRUE(Outline(empty, Rectf(0.0f, 0.0f, 8.0f, 8.0f)).empty());

    // The growth cannot leave a 1 x 1 block: the contour's area is 1.
    Texture2D* single = MakeMask(1, 1, [](int, int) { return true; });
    EXPECT_TRUE(Outline(single, Rectf(0.0f, 0.0f, 1.0f, 1.0f)).empty());
}

TEST_F(SpriteTest, ASquareWithAHoleGivesACounterClockwiseOuterAndAClockwiseHolePath)
{
    Texture2D* texture = MakeMask(15, 15, [](int x, int y) { return SquareWithHole(x, y, 15, 9); });
    const Rectf rect(0.0f, 0.0f, 15.0f, 15.0f);
    SpriteOutlinePaths paths = Outline(texture, rect);
    ASSERT_EQ(2u, paths.size());
    // The order matters to the checks here: the outer path comes first, its hole after it.
    EXPECT_GT(SignedArea(paths[0]), 0.0) << "outer";
    EXPECT_LT(SignedArea(paths[1]), 0.0) << "hole";
    for (const auto& path : paths)
    {
        // Undoes the conversion to units: times 100 gives pixels from the centre, plus 7.5 gives
        // pixels from the lower left corner. The limit of 0.075 is half of 15 pixels, so growing
        // the outline must not push it outside the rectangle.
        for (const Vector2f& p : path)
        {
            // Whole pixels from the pivot at the rectangle's centre (7.5, 7.5).
            EXPECT_NEAR(std::round(p.x * 100.0f + 7.5f), p.x * 100.0f + 7.5f, 1e-4f);
            EXPECT_NEAR(std::round(p.y * 100.0f + 7.5f), p.y * 100.0f + 7.5f, 1e-4f);
            EXPECT_LE(std::fabs(p.x), 0.075f + 1e-6f);
            EXPECT_LE(std::fabs(p.y), 0.075f + 1e-6f);
        }
    }
    // The grown hole is 7 x 7 pixels: its lattice contour lies inside it.
    for (const Vector2f& p : paths[1])
        EXPECT_LE(std::fabs(p.x), 0.035f + 1e-6f);

    EXPECT_EQ(1u, Outline(texture, rect, 0).size()) << "hole detection off";
    EXPECT_EQ(1u, Outline(texture, rect, 1, -1.0f).size()) << "automatic detail drops holes under a quarter of the area";

    Texture2D* smallHole = MakeMask(15, 15, [](int x, int y) { return SquareWithHole(x, y, 15, 5); });
    EXPECT_EQ(1u, Outline(smallHole, rect).size()) << "a 5 x 5 hole grows to a lattice contour of area 1";
}

TEST_F(SpriteTest, OnePixelOfOverhangIsAcceptedAndNoMore)
{
    Texture2D* texture = MakeMask(15, 15, [](int x, int y) { return x > 3 && y > 3 && x < 11 && y < 11; });
    struct Row
    {
        const char* name;
        Rectf rect;
        bool produces;
    };
    // The far edge may lie up to one pixel outside the 15 x 15 texture: 0.5 + 15.2 = 15.7 passes,
    // 17 does not. A negative origin is refused even though the rest of that rectangle lies
    // inside. The mask leaves a transparent border, so each accepted rectangle sees one whole
    // square.
    const Row rows[] = {
        {"inside", Rectf(0.0f, 0.0f, 15.0f, 15.0f), true},
        {"one pixel over", Rectf(0.0f, 0.0f, 16.0f, 16.0f), true},
        {"fraction over", Rectf(0.5f, 0.0f, 15.2f, 15.0f), true},
        {"two pixels over", Rectf(0.0f, 0.0f, 17.0f, 15.0f), false},
        {"negative origin", Rectf(-1.0f, 0.0f, 10.0f, 10.0f), false},
        {"not finite", Rectf(0.0f, 0.0f, kNaN, 15.0f), false},
        {"infinite", Rectf(0.0f, 0.0f, 15.0f, INFINITY), false},
        {"negative size", Rectf(10.0f, 0.0f, -5.0f, 15.0f), false},
    };
    for (const Row& row : rows)
    {
        const SpriteOutlinePaths paths = Outline(texture, row.rect);
        EXPECT_EQ(row.produces, !Untouched(paths)) << row.name;
        if (row.produces)
        {
            EXPECT_EQ(1u, paths.size()) << row.name;
        }
    }
    EXPECT_TRUE(Untouched(Outline(nullptr, Rectf(0.0f, 0.0f, 15.0f, 15.0f)))) << "no texture";
}

TEST_F(SpriteTest, UnreadablePixelsAreReportedAndLeaveTheOutputs)
{
    Texture2D* texture = MakeMask(8, 8, [](int, int) { return true; });
    // The second flag gives up the pixels in main memory; the assertion below confirms that
    // nothing is left to read.
    texture->Apply(false, true);
    ASSERT_EQ(nullptr, texture->GetTextureData());
    // Has to exist before the call, so that the message is logged while the capture is active.
    LogCapture capture;
    EXPECT_TRUE(Untouched(Outline(texture, Rectf(0.0f, 0.0f, 8.0f, 8.0f))));
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Sprite outline generation failed - could not read texture pixel data. "
                                                         "Did you forget to make the texture readable?"));
}

TEST_F(SpriteTest, TheMeshCoversTheOutlineWithClockwiseTriangles)
{
    // A bar with a shorter, taller part at its left end. The shape is concave, so triangles that
    // filled its notches would make the mesh larger than the outline.
    Texture2D* texture = MakeMask(20, 12, [](int x, int y) { return (x >= 2 && x < 18 && y >= 2 && y < 6) || (x >= 2 && x < 6 && y < 10); });
    const Rectf rect(0.0f, 0.0f, 20.0f, 12.0f);
    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;
    SpriteOutlinePaths paths;
    Rectf tight;
    Vector4f uvTransform;
    // The pivot lies one pixel right of the centre, and 10 pixels make one unit.
    GenerateSpriteShape(texture, rect, Vector2f(1.0f, 0.0f), 200, 1, 0, 1, &paths, 10.0f, 0.0f, &vertices, &indices, &tight,
                        &uvTransform);
    ASSERT_EQ(1u, paths.size());
    ASSERT_FALSE(indices.empty());
    ASSERT_EQ(0u, indices.size() % 3);
    double meshArea = 0.0;
    for (size_t t = 0; t < indices.size(); t += 3)
    {
        for (size_t k = 0; k < 3; ++k)
            ASSERT_LT(indices[t + k], vertices.size());
        const Vector3f& a = vertices[indices[t]].pos;
        const Vector3f& b = vertices[indices[t + 1]].pos;
        const Vector3f& c = vertices[indices[t + 2]].pos;
        // Twice the signed area of the triangle, negative when its corners run clockwise. The
        // first operand is widened so that the subtraction is done in double.
        const double twice = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        EXPECT_LT(twice, 0.0) << "triangle " << t / 3 << " is clockwise";
        // The area is negative here, so subtracting it adds the triangle's size.
        meshArea -= twice / 2.0;
    }
    // The outline runs the other way round and has a positive area. Equal totals mean that the
    // triangles neither leave gaps nor spill over, as either alone would change the sum.
    EXPECT_NEAR(SignedArea(paths[0]), meshArea, 1e-4);
    // The vertices carry no texture coordinates of their own; the transform holds the scale and
    // pivot for both axes instead. Position (0, 0) maps to pixel (11, 6), and one unit to the
    // right to pixel (21, 6).
    for (const SpriteVertex& v : vertices)
        EXPECT_EQ(Vector2f(0.0f, 0.0f), v.uv);
    // The pivot sits at (10 + 1, 6) in the window.
    EXPECT_EQ(Vector4f(10.0f, 11.0f, 10.0f, 6.0f), uvTransform);
    // The opaque columns are 2 to 17, so the tight rectangle must start at 2 or before and end at
    // 18 or after, without leaving the window of 20.
    EXPECT_GE(tight.x, 0.0f);
    EXPECT_LE(tight.x, 2.0f);
    EXPECT_LE(tight.x + tight.width, 20.0f);
    EXPECT_GE(tight.x + tight.width, 18.0f);

    // Nothing opaque: no triangles, so the mesh outputs keep what they held; the tight rectangle is
    // the window.
    Texture2D* empty = MakeMask(20, 12, [](int, int) { return false; });
    // Outputs that are not wanted may be null. The vertices and indices passed in still hold the
    // mesh of the first shape, which is what the next check relies on.
    GenerateSpriteShape(empty, rect, Vector2f(0.0f, 0.0f), 200, 1, 0, 1, nullptr, 10.0f, 0.0f, &vertices, &indices, &tight, nullptr);
    EXPECT_FALSE(indices.empty());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 20.0f, 12.0f), tight);
}

TEST_F(SpriteTest, GenerateOutlineUsesTheSpritesRectanglePivotAndScale)
{
    // Columns 18 to 29 of the texture are columns 2 to 13 of the sprite, whose rectangle starts at
    // 16.
    Texture2D* texture = MakeMask(32, 16, [](int x, int y) { return x >= 18 && x < 30 && y >= 2 && y < 14; });
    StoredSprite stored;
    stored.texture = texture;
    stored.rect = Rectf(16.0f, 0.0f, 16.0f, 16.0f);
    // The offset is measured from the centre, (8, 8) in this rectangle, so -8 on both axes reaches
    // the corner.
    stored.offset = Vector2f(-8.0f, -8.0f); // pivot at the rectangle's lower left
    // As many pixels to the unit as the rectangle is wide, so its full width comes out as exactly
    // 1.
    stored.pixelsToUnits = 16.0f;
    Sprite* sprite = LoadSprite(stored);
    SpriteOutlinePaths paths;
    sprite->GenerateOutline(200, 1, paths, 0, 0.25f);
    ASSERT_EQ(1u, paths.size());
    float minX = 1e9f, maxX = -1e9f;
    for (const Vector2f& p : paths[0])
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    // Opaque columns 2..13 of the window, grown by one pixel to lattice columns 1..15, pushed out
    // by one and rounded: 0..16, from the pivot at the window's left edge.
    EXPECT_FLOAT_EQ(0.0f, minX);
    EXPECT_FLOAT_EQ(1.0f, maxX);
}

TEST(OutlineGenerator, ASinglePixelGrowsIntoADiamondWithAnOctagonContour)
{
    std::vector<uint8_t> pixels(5 * 5 * 4, 0);
    // Only the alpha byte of pixel (2, 2) is set: pixel 12, byte 51. The colour stays zero because
    // the tolerance of 200 is compared with alpha.
    pixels[(2 * 5 + 2) * 4 + 3] = 255;
    OutlineGenerator generator;
    generator.Build(pixels.data(), 5, 5, 200, 1, 1, 1, 0.0f, 0.0f);
    ASSERT_EQ(1, generator.GetContourCount());
    // A 3 x 3 square has an area of 9, and cutting four corner triangles of 0.5 leaves 7.
    EXPECT_EQ(7.0f, generator.GetContourRecord(0).GetArea());
    EXPECT_EQ(OutlineContour::kOuter, generator.GetContourRecord(0).GetKind());
}

TEST(OutlineContour, ARectangleStraightensToItsCornersPushedOutDiagonally)
{
    // Lists every lattice point around the rectangle from (1, 1) to (6, 4), counter-clockwise.
    // Each loop stops one short of its corner, which the next loop adds, so none of the 16 points
    // appears twice.
    std::vector<Vector2f> traced;
    for (int x = 1; x < 6; ++x)
        traced.push_back(Vector2f(float(x), 1.0f));
    for (int y = 1; y < 4; ++y)
        traced.push_back(Vector2f(6.0f, float(y)));
    for (int x = 6; x > 1; --x)
        traced.push_back(Vector2f(float(x), 4.0f));
    for (int y = 4; y > 1; --y)
        traced.push_back(Vector2f(1.0f, float(y)));
    // The area of 15 is 5 * 3, and the last argument is the distance by which points are pushed
    // out.
    OutlineContour contour(traced, 8, 8, OutlineContour::kOuter, 15.0f, 1.0f);
    const std::vector<OutlinePoint>& points = contour.GetPoints();
    ASSERT_EQ(4u, points.size());
    // A push of 1 along the diagonal moves a corner by the square root of 0.5 on each axis, so (6,
    // 1) goes to about (6.71, 0.29). The starting corner (1, 1) comes last in the result.
    const float d = std::sqrt(0.5f);
    const Vector2f expected[] = {{6.0f + d, 1.0f - d}, {6.0f + d, 4.0f + d}, {1.0f - d, 4.0f + d}, {1.0f - d, 1.0f - d}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(expected[i].x, points[i].x, 1e-5f) << i;
        EXPECT_NEAR(expected[i].y, points[i].y, 1e-5f) << i;
    }
}

TEST(OutlineContour, OuterContoursAreClippedToTheirBoundsAndHolesAreNot)
{
    const std::vector<Vector2f> square = {{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 4.0f}, {0.0f, 4.0f}};
    OutlineContour outer(square, 4, 4, OutlineContour::kOuter, 16.0f, 1.0f);
    // The square fills its bounds, so the push would carry each corner to about -0.71 or 4.71;
    // clipping brings it back to exactly 0 or 4.
    outer.Simplify(1, 0.0f);
    for (const OutlinePoint& p : outer.GetPoints())
    {
        EXPECT_TRUE(p.x == 0.0f || p.x == 4.0f) << p.x;
        EXPECT_TRUE(p.y == 0.0f || p.y == 4.0f) << p.y;
    }
    OutlineContour hole(square, 4, 4, OutlineContour::kHole, 16.0f, 1.0f);
    hole.Simplify(1, 0.0f);
    ASSERT_EQ(4u, hole.GetPoints().size());
    // A hole may pass its bounds, so the pushed corners keep their place outside 0 to 4.
    for (const OutlinePoint& p : hole.GetPoints())
        EXPECT_TRUE(p.x < 0.0f || p.x > 4.0f) << p.x;
}

TEST(OutlineContour, OutwardOnlySimplificationReachesItsTargetForEachDetail)
{
    // A clockwise ring is a hole: every point can be cut without moving the outline into the solid.
    struct Row
    {
        float detail;
        int expected; // -1: one point fewer than the start
    };
    // A detail of 0.75 keeps a quarter of the points but not fewer than 5: 40 points would give
    // 10. Zero still removes one point, and 1 goes all the way down to 5.
    const Row rows[] = {{0.75f, 0}, {0.0f, -1}, {1.0f, 5}};
    for (const Row& row : rows)
    {
        OutlineContour contour(RegularPolygon(40, 50.0f, 50.0f, 40.0f, true), 100, 100, OutlineContour::kHole, 5000.0f, 0.0f);
        // Counted after construction, because straightening may already have dropped some of the
        // 40 points; the targets are fractions of this number.
        const int n = int(contour.GetPoints().size());
        ASSERT_GT(n, 20);
        contour.Simplify(1, row.detail);
        const int expected = row.expected == 0 ? std::max(5, n / 4) : row.expected < 0 ? n - 1
                                                                                       : row.expected;
        EXPECT_EQ(expected, int(contour.GetPoints().size())) << "detail " << row.detail << " from " << n;
    }
}

TEST(OutlineContour, APointWhoseChordCrossesTheOutlineIsNeverRemoved)
{
    // An arch, clockwise (a hole): the chord that would cut its top right corner (4, 4) crosses the
    // inner walls.
    const std::vector<Vector2f> arch = {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {3, 0}, {3, 3}, {1, 3}, {1, 0}};
    // Nothing is pushed out here, so the points keep the whole coordinates that the search below
    // compares exactly.
    OutlineContour contour(arch, 8, 8, OutlineContour::kHole, 10.0f, 0.0f);
    std::vector<OutlinePoint>& points = contour.GetPoints();
    ASSERT_EQ(8u, points.size());
    int corner = -1;
    // The normal and convexity of every point are set before any cost is asked for. The corner is
    // found by its coordinates because the contour need not start where the list did.
    for (int i = 0; i < 8; ++i)
    {
        contour.ComputeNormal(i);
        contour.ComputeConvexity(i);
        if (points[size_t(i)].x == 4.0f && points[size_t(i)].y == 4.0f)
            corner = i;
    }
    ASSERT_GE(corner, 0);
    // A cost of -1 marks a point as not available. With all others marked, the corner is the only
    // candidate for removal.
    for (int i = 0; i < 8; ++i)
        points[size_t(i)].cost = -1.0f;
    contour.CutCost(corner);
    // The neighbours are (0, 4) and (4, 0); the triangle cut off has an area of 8, and the cost is
    // twice that. The chord between them passes through (3, 1), in the middle of the arch's right
    // inner wall.
    ASSERT_EQ(16.0f, points[size_t(corner)].cost);
    // The refusal also marks the corner as unavailable, so later rounds do not pick the same
    // impossible cut again.
    EXPECT_FALSE(contour.RemoveCheapestPoint());
    EXPECT_EQ(8u, points.size());
    EXPECT_EQ(-1.0f, points[size_t(corner)].cost);

    // The whole simplification keeps that corner too.
    contour.Simplify(1, 1.0f);
    bool kept = false;
    // Looks the corner up by value, since removing other points shifts the indices.
    for (const OutlinePoint& p : contour.GetPoints())
        kept = kept || (p.x == 4.0f && p.y == 4.0f);
    EXPECT_TRUE(kept);
}

TEST(OutlineContour, FarthestPointRefinementKeepsTheExtremes)
{
    OutlineContour contour(RegularPolygon(40, 50.0f, 50.0f, 40.0f, false), 100, 100, OutlineContour::kOuter, 5000.0f, 0.0f);
    const int n = int(contour.GetPoints().size());
    contour.Simplify(0, 0.9f);
    // A detail of 0.9 keeps a tenth of the points. From 40 that is 4, and whenever the target
    // falls under 5 the four extreme points remain as the smallest result.
    const int target = int(float(n) * 0.1f);
    EXPECT_EQ(target < 5 ? 4 : target, int(contour.GetPoints().size()));
}
