/*
 * Checks the index lists that draw a 16 x 16 quad terrain patch for the 16 edge masks, where a
 * clear mask bit means that edge is stitched to a coarser neighbour. The triangle lists are tested
 * as geometry: winding, area, coverage and the vertices they use. The cached strips are then
 * unpacked and compared with those lists, so the strip tests lean on the list tests. The last test
 * tears the shared cache down and has to start it up again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Meshes/VertexData/TriangleStrips.h"
#include "Runtime/Terrain/PatchIndexLists.h"

namespace
{
struct Point
{
    double x, z;
};

Point VertexPoint(uint32_t index)
{
    // Indices run along z first: 56 = 3 * 17 + 5 is vertex (3, 5).
    return {double(index / 17), double(index % 17)};
}

double Cross(const Point& a, const Point& b, const Point& c)
{
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

std::vector<uint32_t> ListOf(uint32_t mask)
{
    uint32_t count = 0;
    // The caller owns this array, so it is copied and then freed under the label kMemVertexData.
    uint32_t* list = BuildPatchIndexList(mask, count);
    std::vector<uint32_t> indices(list, list + count);
    FreeWithLabel(list, kMemVertexData);
    return indices;
}

// Each triangle rotated to start at its smallest index, then all sorted: the same set of
// triangles with the same windings gives the same answer.
std::vector<std::array<uint32_t, 3>> Canonical(const std::vector<uint32_t>& indices)
{
    std::vector<std::array<uint32_t, 3>> triangles;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        std::array<uint32_t, 3> t = {indices[i], indices[i + 1], indices[i + 2]};
        // Rotating keeps the cyclic order: (5, 2, 9) becomes (2, 9, 5), while the reversed (9, 2,
        // 5) becomes (2, 5, 9) and still differs.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        triangles.push_back(t);
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}
} // namespace

TEST(PatchIndexLists, EveryMaskCoversThePatchOnceWithOneWindingAndStitchesItsEdges)
{
    for (uint32_t mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        const std::vector<uint32_t> indices = ListOf(mask);
        // A full patch has 16 * 16 * 2 = 512 triangles. Each stitched edge drops its 8 odd
        // vertices and one triangle with each, so mask 0 leaves 480.
        ASSERT_EQ(3u * (480u + 8u * uint32_t(std::bitset<4>(mask).count())), indices.size());
        double area = 0;
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const Point a = VertexPoint(indices[i]), b = VertexPoint(indices[i + 1]), c = VertexPoint(indices[i + 2]);
            // (x, z), (x, z + 1), (x + 1, z + 1) has a negative cross product.
            const double cross = Cross(a, b, c);
            ASSERT_LT(cross, 0.0) << "triangle " << i / 3;
            area -= cross / 2;
            // A stitched edge uses only its even vertices.
            for (uint32_t index : {indices[i], indices[i + 1], indices[i + 2]})
            {
                const int x = int(index / 17), z = int(index % 17);
                // In bit order: -x, +x, +z, -z. Corners have even coordinates and belong to no
                // entry.
                const bool odd[4] = {x == 0 && z % 2 == 1, x == 16 && z % 2 == 1, z == 16 && x % 2 == 1, z == 0 && x % 2 == 1};
                for (int bit = 0; bit < 4; ++bit)
                    EXPECT_FALSE((mask & (1u << bit)) == 0 && odd[bit]) << "vertex " << x << ", " << z;
            }
        }
        // The sum alone would miss an overlap that makes up for a gap of the same size; the points
        // below catch that.
        EXPECT_DOUBLE_EQ(256.0, area);
        // Points off every edge of the grid lie in exactly one triangle.
        for (double px = 0.13; px < 16; px += 0.5)
        {
            for (double pz = 0.29; pz < 16; pz += 0.5)
            {
                int inside = 0;
                for (size_t i = 0; i < indices.size(); i += 3)
                {
                    const Point a = VertexPoint(indices[i]), b = VertexPoint(indices[i + 1]), c = VertexPoint(indices[i + 2]);
                    const Point p{px, pz};
                    // The comparisons are strict, so a point on a shared edge would count for
                    // neither triangle.
                    inside += Cross(a, b, p) < 0 && Cross(b, c, p) < 0 && Cross(c, a, p) < 0;
                }
                ASSERT_EQ(1, inside) << px << ", " << pz;
            }
        }
    }
}

TEST(PatchIndexLists, FullEdgesAreThePlainGridAndStitchedOnesSkipTheOddVertices)
{
    EXPECT_EQ(3u * 512u, ListOf(15).size());
    const std::vector<uint32_t> stitched = ListOf(0);
    // One odd vertex from each edge: (0, 1), (1, 0), (15, 16) and (16, 15).
    for (uint32_t odd : {17u * 0 + 1, 17u * 1 + 0, 17u * 15 + 16, 17u * 16 + 15})
        EXPECT_EQ(stitched.end(), std::find(stitched.begin(), stitched.end(), odd)) << odd;
}

TEST(PatchIndexLists, TheCachedStripIsTheListAndComesBackTheSame)
{
    for (uint32_t mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        uint32_t count = 0;
        const uint16_t* strip = GetPatchIndexList(mask, count);
        ASSERT_NE(nullptr, strip);
        std::vector<uint32_t> triangles;
        DestripifyAppend(strip, count, triangles);
        // A strip yields its triangles in another order than the list, so both sides are made
        // canonical first.
        EXPECT_EQ(Canonical(ListOf(mask)), Canonical(triangles));
        uint32_t again = 0, folded = 0;
        EXPECT_EQ(strip, GetPatchIndexList(mask, again));
        EXPECT_EQ(count, again);
        // Only the low four bits count.
        EXPECT_EQ(strip, GetPatchIndexList(mask | 0x30, folded));
        EXPECT_EQ(count, folded);
    }
}

TEST(PatchIndexLists, CleanUpFreesTheCacheAndStartUpMakesItAnew)
{
    uint32_t count = 0;
    // Copied out because the clean-up frees the strip; afterwards contents are compared, not
    // addresses.
    const std::vector<uint16_t> before = [&] {
        const uint16_t* strip = GetPatchIndexList(6, count);
        return std::vector<uint16_t>(strip, strip + count);
    }();
    // The sanitizers' leak check sees anything the clean-up left behind.
    CleanupPatchIndexLists(nullptr);
    // The cache is shared by the process, so it must be running again before another test asks for
    // a strip.
    InitializePatchIndexLists(nullptr);
    uint32_t rebuilt = 0;
    const uint16_t* strip = GetPatchIndexList(6, rebuilt);
    EXPECT_EQ(before, std::vector<uint16_t>(strip, strip + rebuilt));
}
