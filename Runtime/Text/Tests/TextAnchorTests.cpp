/*
 * Checks where a text 11 high starts in a rectangle 101 wide and 50 high. Anchors run across and
 * then down, so anchor 4 gives x = 10 + 101 / 2 = 60.5 and y = 20 + (50 - 11) / 2 = 39.5, which
 * pixel correction turns into 61 and 40. Anchors 9 and -1 give the origin.
 */
#include <gtest/gtest.h>

#include "Runtime/Text/TextMeshGenerator.h"

TEST(TextAnchor, EachAnchorStartsTheTextAtItsEdgeOrCentreOfTheRect)
{
    struct Row
    {
        int anchor;
        bool pixelCorrect;
        Vector2f expected;
    };
    // A text 11 high in (10, 20, 101, 50).
    const Row rows[] = {
        {0, false, {10.0f, 20.0f}},
        {1, false, {60.5f, 20.0f}},
        {2, false, {111.0f, 20.0f}},
        {3, false, {10.0f, 39.5f}},
        {4, false, {60.5f, 39.5f}},
        {5, false, {111.0f, 39.5f}},
        {6, false, {10.0f, 59.0f}},
        {7, false, {60.5f, 59.0f}},
        {8, false, {111.0f, 59.0f}},
        {4, true, {61.0f, 40.0f}},
        {9, false, {0.0f, 0.0f}},
        {-1, true, {0.0f, 0.0f}},
    };
    for (const Row& row : rows)
    {
        const Vector2f point = TextRendering::GetAnchorPointInRect(Rectf(10.0f, 20.0f, 101.0f, 50.0f), row.anchor, 11.0f, row.pixelCorrect);
        EXPECT_FLOAT_EQ(row.expected.x, point.x) << row.anchor;
        EXPECT_FLOAT_EQ(row.expected.y, point.y) << row.anchor;
    }
}
