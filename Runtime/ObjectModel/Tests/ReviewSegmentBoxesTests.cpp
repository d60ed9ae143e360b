/*
 * Checks the enclosing box of a list of segments, the byte layout of a segment record, and the
 * overlap test between a segment's box and a list of boxes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/ObjectModel/Modules/SegmentBoxes.h"

namespace
{
// Both ends count on every axis: x takes the smallest and largest of 1, 3, -4 and 0, giving -4 and
// 3. With no segments the box stays inverted, +infinity to -infinity, so growing it by a point
// would give just that point.
TEST(SegmentBoxes, EnclosingBoxCoversBothEndsOfEverySegment)
{
    const SegmentRecord segments[] = {{7, Vector3f(1, 5, -2), Vector3f(3, -1, 0)},
                                      {9, Vector3f(-4, 2, 6), Vector3f(0, 0, 1)}};
    const MinMaxAABB box = ComputeEnclosingMinMax(segments, 2);
    EXPECT_EQ(box.m_Min, Vector3f(-4, -1, -2));
    EXPECT_EQ(box.m_Max, Vector3f(3, 5, 6));

    const MinMaxAABB empty = ComputeEnclosingMinMax(nullptr, 0);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_TRUE(std::isinf(empty.m_Min[axis]) && empty.m_Min[axis] > 0) << axis;
        EXPECT_TRUE(std::isinf(empty.m_Max[axis]) && empty.m_Max[axis] < 0) << axis;
    }
}

// 4 bytes of value plus 6 floats of 4 bytes make 28, with no padding between them.
TEST(SegmentBoxes, RecordsAreTwentyEightBytesWithTheCallersValueFirst)
{
    unsigned char bytes[28];
    const int32_t value = 0x11223344;
    const float points[6] = {1, 2, 3, 4, 5, 6};
    memcpy(bytes, &value, 4);
    memcpy(bytes + 4, points, sizeof(points));
    SegmentRecord record;
    memcpy(&record, bytes, sizeof(record));
    EXPECT_EQ(record.userValue, value);
    EXPECT_EQ(record.start, Vector3f(1, 2, 3));
    EXPECT_EQ(record.end, Vector3f(4, 5, 6));
}

// Overlap is strict. A box centred at x = 5 with half extent 1.5 starts at 3.5, inside the
// segment's end at 4, and hits; with half extent 1 it starts at exactly 4 and misses.
TEST(SegmentBoxes, SegmentBoxMeetsTheFirstIntersectingBox)
{
    // The segment from (4, 2, 0) to (0, 0, 0): box centre (2, 1, 0), half extents (2, 1, 0).
    const SegmentRecord segment{0, Vector3f(4, 2, 0), Vector3f(0, 0, 0)};
    struct Case
    {
        AABB box;
        bool expected;
    };
    const Case cases[] = {
        {AABB(Vector3f(2, 1, 0), Vector3f(0.1f, 0.1f, 0.1f)), true}, // inside
        {AABB(Vector3f(5, 1, 0), Vector3f(1.5f, 0.5f, 0.5f)), true}, // overlaps past the start
        {AABB(Vector3f(5, 1, 0), Vector3f(1.0f, 0.5f, 0.5f)), false}, // touches at x = 4 only
        {AABB(Vector3f(2, 1, 3), Vector3f(5.0f, 5.0f, 1.0f)), false}, // above the flat box
        {AABB(Vector3f(-3, -3, 0), Vector3f(1.0f, 1.0f, 1.0f)), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "box at " << c.box.m_Center.x << ", " << c.box.m_Center.y << ", "
                                        << c.box.m_Center.z);
        EXPECT_EQ(BoxIntersectsAny(segment, &c.box, 1), c.expected);
    }

    // These pick rows by index, so reordering the table changes their meaning. The second list
    // puts its only hit last, so stopping at the first miss would fail. An empty list never hits.
    const AABB misses[] = {cases[2].box, cases[3].box, cases[4].box};
    EXPECT_FALSE(BoxIntersectsAny(segment, misses, 3));
    const AABB lastHits[] = {cases[2].box, cases[3].box, cases[1].box};
    EXPECT_TRUE(BoxIntersectsAny(segment, lastHits, 3));
    EXPECT_FALSE(BoxIntersectsAny(segment, nullptr, 0));
}
} // namespace
