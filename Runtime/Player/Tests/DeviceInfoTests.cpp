#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/Player/iOS/DeviceInfo.h"

TEST(DeviceInfo, GenerationTable)
{
    struct Row
    {
        const char* model;
        uint32_t generation;
    };
    const Row rows[] = {
        {"iPhone2,1", 3},  {"iPhone3,3", 8},   {"iPhone4,1", 11},   {"iPhone5,2", 13}, {"iPhone5,3", 17},
        {"iPhone6,1", 18}, {"iPhone7,2", 21},  {"iPhone7,1", 22},   {"iPod4,1", 9},    {"iPod5,1", 14},
        {"iPad2,4", 10},   {"iPad2,5", 15},    {"iPad3,3", 12},     {"iPad3,4", 16},   {"iPad4,3", 19},
        {"iPad4,6", 20},   {"iPad4,7", 23},    {"iPad5,1", 10002},  {"iPad5,4", 24},   {"iPhone8,1", 10001},
        {"iPod7,1", 10003}, {"AppleTV5,3", 0}, {"x86_64", 0},       {"iPhone2,2", 10001},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.generation, DeviceGenerationForModel(row.model)) << row.model;
}

TEST(DeviceInfo, DensityTable)
{
    struct Row
    {
        uint32_t generation;
        float dpi;
    };
    const Row rows[] = {{3, 163},  {15, 163},    {8, 326},  {10003, 326}, {10, 132}, {12, 264},
                        {10002, 264}, {22, 401}, {0, -1},   {5, -1},      {10004, -1}};
    for (const Row& row : rows)
        EXPECT_EQ(row.dpi, ScreenDPIForGeneration(row.generation)) << row.generation;
    // This platform's machine names are not in the table.
    EXPECT_EQ(-1, ZolvaGetScreenDPI());
    EXPECT_EQ(-1, ZolvaGetScreenDPI());
}

TEST(DeviceInfo, TargetScreenSize)
{
    struct Row
    {
        int setting;
        uint32_t generation;
        int width, height;
    };
    const Row rows[] = {{3, 8, 384, 576}, {3, 11, 480, 720}, {4, 8, 512, 768}, {4, 11, 640, 960},
                        {5, 8, 320, 480}, {6, 0, 640, 960},  {7, 8, 768, 1024}, {0, 8, 640, 960}};
    for (const Row& row : rows)
    {
        int w = 0, h = 0;
        TargetScreenSizeFor(row.setting, row.generation, 640, 960, w, h);
        EXPECT_EQ(row.width, w) << row.setting << " on " << row.generation;
        EXPECT_EQ(row.height, h) << row.setting << " on " << row.generation;
    }
}

TEST(DeviceInfo, ReachabilityFlags)
{
    EXPECT_EQ(0, ReachabilityFromFlags(0));
    EXPECT_EQ(0, ReachabilityFromFlags(0x2 | 0x4));
    EXPECT_EQ(1, ReachabilityFromFlags(0x2 | 0x4 | 0x40000));
    EXPECT_EQ(2, ReachabilityFromFlags(0x2));
    const int32_t live = GetInternetReachability();
    EXPECT_TRUE(live >= 0 && live <= 2);
}

TEST(DeviceInfo, SystemAndPaths)
{
    EXPECT_STREQ("Linux", GetSystemName());
    EXPECT_EQ(std::string("Linux ") + GetSystemVersion(), GetOperatingSystemText());
    EXPECT_GT(GetProcessorCount(), 0);
    EXPECT_GT(GetSystemMemorySize(), 0u);
    EXPECT_NE("UNKNOWN", GetProcessorName());
    const std::string documents = GetDocumentsPathString();
    EXPECT_EQ(GetPlatformFolder(kPlatformFolderDocuments), documents);
    EXPECT_EQ(documents + "/Library", ZolvaLibraryPath());
    EXPECT_FALSE(GetCachesPathString().empty());
    // Cached: the same text every time.
    EXPECT_EQ(ZolvaCachesPath(), ZolvaCachesPath());
    EXPECT_TRUE(SetFileBackupFlag("/nonexistent/file", 0x2, 0x1));
    EXPECT_FALSE(SetFileBackupFlag("/nonexistent/file", 0x1, 0x1));
}
