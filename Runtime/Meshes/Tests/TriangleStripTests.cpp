/*
 * Checks conversion between triangle lists and strips in both directions, then the stable radix
 * sort. The strip builder may emit triangles in another order and start them at another corner, so
 * results are expanded back to a list and compared as sorted, rotated triangles, which still tells
 * the two windings apart. Small tables pin exact strips, generated grids cover larger meshes, and
 * a last table covers input that must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "Runtime/Meshes/VertexData/StripBuilder.h"
#include "Runtime/Meshes/VertexData/TriangleStrips.h"

namespace
{
using Triangle = std::array<uint32_t, 3>;

// The triangle rotated so its smallest index leads: equal for equal triangles of equal winding.
Triangle Canonical(Triangle t)
{
    // Rotation keeps the winding, which sorting the three indices would lose: {2, 1, 3} becomes
    // {1, 3, 2}, while the opposite face {1, 2, 3} stays as it is.
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

std::vector<Triangle> SortedTriangles(const std::vector<uint32_t>& list)
{
    std::vector<Triangle> triangles;
    // Steps by whole triangles, so one or two leftover indices are dropped.
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        triangles.push_back(Canonical({list[i], list[i + 1], list[i + 2]}));
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// The triangles a 32-bit strip draws.
std::vector<uint32_t> Expand(const std::vector<uint32_t>& strip)
{
    // The destripifier reads 16-bit strips, so indices must stay below 65536 or they would wrap
    // here. The largest grid below has 9 x 7 = 63 vertices.
    const std::vector<uint16_t> narrow(strip.begin(), strip.end());
    std::vector<uint32_t> list;
    DestripifyAppend(narrow.data(), uint32_t(narrow.size()), list);
    return list;
}

// Two triangles per cell of a width x height grid of vertices, all wound the same way.
std::vector<uint32_t> Grid(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> list;
    // Written as y + 1 < height because height - 1 would wrap around for a height of 0.
    for (uint32_t y = 0; y + 1 < height; ++y)
    {
        for (uint32_t x = 0; x + 1 < width; ++x)
        {
            // The two triangles run along their shared edge b-c in opposite directions, which is
            // what equal winding means. A 2 x 2 grid gives {0, 1, 2, 2, 1, 3}.
            const uint32_t a = y * width + x, b = a + 1, c = a + width, d = c + 1;
            list.insert(list.end(), {a, b, c, c, b, d});
        }
    }
    return list;
}
}

TEST(TriangleStripTest, DestripifySkipsDegenerateWindowsAndSwapsOddOnes)
{
    struct Row
    {
        std::vector<uint16_t> strip;
        std::vector<uint16_t> triangles;
    };
    // In the second row windows (1, 2, 2) and (2, 2, 3) draw nothing but still count for parity:
    // (2, 3, 4) is window 3, odd, and comes out as (3, 2, 4).
    const Row rows[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1}, {}},
        {{}, {}},
        {{5, 5, 5, 5}, {}},
    };
    for (const Row& row : rows)
    {
        const uint32_t count = uint32_t(row.strip.size());
        EXPECT_EQ(row.triangles.size() / 3, CountTrianglesInStrip(row.strip.data(), count));
        std::vector<uint16_t> out(row.triangles.size());
        Destripify(row.strip.data(), count, out.data());
        EXPECT_EQ(row.triangles, out);
        std::vector<uint32_t> wide(row.triangles.size());
        DestripifyUInt32(row.strip.data(), count, wide.data());
        EXPECT_EQ(std::vector<uint32_t>(row.triangles.begin(), row.triangles.end()), wide);
    }

    // Appending keeps what the vector held.
    std::vector<uint16_t> appended = {9, 9, 9};
    const uint16_t strip[] = {0, 1, 2, 3};
    DestripifyAppend(strip, 4, appended);
    EXPECT_EQ((std::vector<uint16_t>{9, 9, 9, 0, 1, 2, 2, 1, 3}), appended);
}

TEST(TriangleStripTest, StripifyKeepsWindingsAndJoinsStrips)
{
    struct Row
    {
        const char* name;
        std::vector<uint32_t> list;
        std::vector<uint32_t> strip;
    };
    // In the third row the repeated indices put the second strip at position 6. An even start
    // leaves its winding alone, so (3, 1, 2) is drawn as listed.
    const Row rows[] = {
        {"one triangle", {0, 1, 2}, {2, 0, 1}},
        {"shared edge, same winding", {0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        {"shared edge, opposite windings", {0, 1, 2, 1, 2, 3}, {2, 0, 1, 1, 3, 3, 3, 1, 2}},
        {"trailing indices ignored", {0, 1, 2, 7}, {2, 0, 1}},
    };
    for (const Row& row : rows)
    {
        // Starts non-empty to show that the result replaces earlier contents instead of being
        // appended.
        std::vector<uint32_t> strip = {42};
        ASSERT_TRUE(Stripify(row.list.data(), uint32_t(row.list.size()), strip)) << row.name;
        EXPECT_EQ(row.strip, strip) << row.name;
        const std::vector<uint32_t> whole(row.list.begin(), row.list.begin() + row.list.size() / 3 * 3);
        EXPECT_EQ(SortedTriangles(whole), SortedTriangles(Expand(strip))) << row.name;
    }
}

TEST(TriangleStripTest, StripifyDrawsEveryTriangleOfALargerMeshOnce)
{
    for (const auto& size : {std::array<uint32_t, 2>{2, 2}, {5, 4}, {9, 7}, {17, 3}})
    {
        const std::vector<uint32_t> list = Grid(size[0], size[1]);
        std::vector<uint32_t> strip;
        ASSERT_TRUE(Stripify(list.data(), uint32_t(list.size()), strip)) << size[0] << "x" << size[1];
        EXPECT_EQ(SortedTriangles(list), SortedTriangles(Expand(strip))) << size[0] << "x" << size[1];
        // The result must come back without spare capacity.
        EXPECT_EQ(strip.size(), strip.capacity());
    }
}

TEST(TriangleStripTest, StripifyFailsEmpty)
{
    struct Row
    {
        const char* name;
        std::vector<uint32_t> list;
    };
    // The last row fails because edge 0-1 belongs to three triangles; the tables above succeed
    // with at most two on an edge.
    const Row rows[] = {
        {"no indices", {}},
        {"no whole triangle", {0, 1}},
        {"three faces on one edge", {0, 1, 2, 1, 0, 3, 0, 1, 4}},
    };
    for (const Row& row : rows)
    {
        // Old contents must be cleared on failure too, so a caller cannot draw a stale strip.
        std::vector<uint32_t> strip = {1, 2, 3};
        EXPECT_FALSE(Stripify(row.list.data(), uint32_t(row.list.size()), strip)) << row.name;
        EXPECT_TRUE(strip.empty()) << row.name;
    }
    StripBuilder builder;
    EXPECT_FALSE(builder.Build());
}

TEST(RankRadixSortTest, SuccessiveSortsComposeStably)
{
    const uint32_t primary[] = {3, 1, 3, 0, 1};
    const uint32_t secondary[] = {0, 9, 1, 5, 2};
    RankRadixSort sort;
    sort.Sort(secondary, 5, false);
    // The second sort starts from the order the first one left. Elements 1 and 4 tie on primary
    // key 1, and their secondary keys 9 and 2 put 4 first.
    const uint32_t* order = sort.Sort(primary, 5, false);
    EXPECT_EQ((std::vector<uint32_t>{3, 4, 1, 0, 2}), std::vector<uint32_t>(order, order + 5));

    const int32_t signedKeys[] = {5, -1, 0x40000000, -70000, 0};
    RankRadixSort signedSort;
    // The last argument selects signed order. Compared as unsigned bits, -1 and -70000 would land
    // after 0x40000000.
    const uint32_t* signedOrder = signedSort.Sort(reinterpret_cast<const uint32_t*>(signedKeys), 5, true);
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 4, 0, 2}), std::vector<uint32_t>(signedOrder, signedOrder + 5));
}
