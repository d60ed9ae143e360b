/*
 * Checks how the fade value of a renderer is worked out from its own LOD bits and the mask and
 * fade of its group. With two LODs visible the finer one takes the group's fade and the coarser
 * one the rest of 1. With one visible the result is the negated fade.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Meshes/LOD/LODData.h"

TEST(LODFade, FadesFollowTheGroupsVisibleMaskAndTheRenderersLevels)
{
    struct Row
    {
        const char* name;
        uint32_t rendererMask;
        uint8_t groupMask;
        float groupFade;
        float expected;
    } rows[] = {
        {"outside any group", 0x0, 0x3, 0.25f, 0.0f},
        {"LOD 1 while LODs 0 and 1 cross-fade", 0x2, 0x3, 0.25f, 0.75f},
        {"LOD 0 at the fade's middle is kept below a half", 0x1, 0x3, 0.5f, 0.4999f},
        {"LOD 0 nearly gone keeps a sliver", 0x1, 0x3, 0.0f, 0.0001f},
        {"LOD 1 nearly alone stays below one", 0x2, 0x3, 0.0f, 0.9999f},
        {"LOD 0 just past the middle", 0x1, 0x3, 0.55f, 0.55f},
        {"a renderer in both fading LODs", 0x3, 0x3, 0.25f, 0.0f},
        {"a percentage LOD reports its negated progress", 0x1, 0x1, 0.3f, -0.3f},
        {"no LOD visible", 0x1, 0x0, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        // Entry 0 stays empty and the group sits at index 1, so reading the wrong entry would give
        // 0.
        const uint8_t masks[] = {0, row.groupMask};
        const float fades[] = {0.0f, row.groupFade};
        EXPECT_FLOAT_EQ(CalculateLODFade(1, row.rendererMask, masks, fades), row.expected) << row.name;
    }
}

// Negative zero compares equal to 0.0f, so the sign bit needs a check of its own.
TEST(LODFade, ASettledLODGivesNegativeZero)
{
    const uint8_t masks[] = {0x2};
    const float fades[] = {0.0f};
    const float fade = CalculateLODFade(0, 0x2, masks, fades);
    EXPECT_EQ(fade, 0.0f);
    EXPECT_TRUE(std::signbit(fade));
}

TEST(LODFade, APairNeverGivesZeroHalfOrOne)
{
    const uint8_t masks[] = {0x3};
    // Steps 0, 50 and 100 land exactly on 0, 0.5 and 1, the values that must be nudged away.
    for (int step = 0; step <= 100; ++step)
    {
        const float fades[] = {float(step) / 100.0f};
        for (uint32_t rendererMask : {0x1u, 0x2u})
        {
            const float fade = CalculateLODFade(0, rendererMask, masks, fades);
            EXPECT_GT(fade, 0.0f) << step;
            EXPECT_LT(fade, 1.0f) << step;
            EXPECT_NE(fade, 0.5f) << step;
        }
    }
}
