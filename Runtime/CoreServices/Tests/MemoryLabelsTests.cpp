/*
 * Pins the numeric values of selected memory labels and the names looked up for them, so that
 * inserting or reordering labels shows up as a failure.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

TEST(MemoryLabels, FixedLabelsHaveTheirNumbers)
{
    EXPECT_EQ(0, kMemDefault);
    EXPECT_EQ(2, kMemNewDelete);
    EXPECT_EQ(43, kMemBaseObject);
    EXPECT_EQ(94, kMemTempAlloc);
    EXPECT_EQ(96, kMemTempJobAlloc);
    EXPECT_EQ(97, kMemTempOverflow);
    EXPECT_EQ(110, kMemLabelCount);
}

TEST(MemoryLabels, NamesFollowTheTableAndCustomLabelsPrintAsCustom)
{
    EXPECT_STREQ("Default", GetMemLabelName(kMemDefault));
    EXPECT_STREQ("TempAlloc", GetMemLabelName(kMemTempAlloc));
    // 109 is the last number below kMemLabelCount; from 110 upwards the name is "Custom".
    EXPECT_STREQ("SketchUp", GetMemLabelName(MemLabelId(109)));
    EXPECT_STREQ("Custom", GetMemLabelName(MemLabelId(110)));
    EXPECT_STREQ("Custom", GetMemLabelName(MemLabelId(4000)));
}
