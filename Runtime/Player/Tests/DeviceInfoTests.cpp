/*
 * Checks the device queries on a Linux host. The table functions take literal models, generation
 * numbers and flag words, so exact answers can be listed; answers that depend on the machine are
 * checked for range, shape or agreement with a second query. Several results are kept for the life
 * of the process, so these tests ask twice, and the storyboard test has to set its bundle value
 * before the first query.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Runtime/Player/iOS/DeviceInfo.h"

// Lookup goes by the full model string, not the part before the comma: "iPhone5,2" gives 13 but
// "iPhone5,3" gives 17. Models of other families give 0, while "iPhone2,2", a neighbour of a
// listed model, gives 10001 just as "iPhone8,1" does.
TEST(DeviceInfo, GenerationTable)
{
    struct Row
    {
        const char* model;
        uint32_t generation;
    };
    const Row rows[] = {
        {"iPhone2,1", 3},
        {"iPhone3,3", 8},
        {"iPhone4,1", 11},
        {"iPhone5,2", 13},
        {"iPhone5,3", 17},
        {"iPhone6,1", 18},
        {"iPhone7,2", 21},
        {"iPhone7,1", 22},
        {"iPod4,1", 9},
        {"iPod5,1", 14},
        {"iPad2,4", 10},
        {"iPad2,5", 15},
        {"iPad3,3", 12},
        {"iPad3,4", 16},
        {"iPad4,3", 19},
        {"iPad4,6", 20},
        {"iPad4,7", 23},
        {"iPad5,1", 10002},
        {"iPad5,4", 24},
        {"iPhone8,1", 10001},
        {"iPod7,1", 10003},
        {"AppleTV5,3", 0},
        {"x86_64", 0},
        {"iPhone2,2", 10001},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.generation, DeviceGenerationForModel(row.model)) << row.model;
}

// Several generations share a density, and a number without an entry gives -1, inside the range
// (5) as well as past its end (10004).
TEST(DeviceInfo, DensityTable)
{
    struct Row
    {
        uint32_t generation;
        float dpi;
    };
    const Row rows[] = {{3, 163}, {15, 163}, {8, 326}, {10003, 326}, {10, 132}, {12, 264}, {10002, 264}, {22, 401}, {0, -1}, {5, -1}, {10004, -1}};
    for (const Row& row : rows)
        EXPECT_EQ(row.dpi, ScreenDPIForGeneration(row.generation)) << row.generation;
    // This platform's machine names are not in the table.
    EXPECT_EQ(-1, ZolvaGetScreenDPI());
    // The repeated call must still answer -1, whatever state the first one left behind.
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
    // All rows start from a 640 x 960 screen. Settings 3 and 4 scale by generation: setting 3
    // gives 0.6 on generation 8 (384 x 576) and 0.75 on 11 (480 x 720). Setting 5 halves, 0 and 6
    // keep the size, and 7 gives 768 x 1024, which has another aspect ratio.
    const Row rows[] = {{3, 8, 384, 576}, {3, 11, 480, 720}, {4, 8, 512, 768}, {4, 11, 640, 960}, {5, 8, 320, 480}, {6, 0, 640, 960}, {7, 8, 768, 1024}, {0, 8, 640, 960}};
    for (const Row& row : rows)
    {
        // Zero matches no expected size, so an output left unwritten fails the row.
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
    // Adding 0x40000 turns the 0 of the line before into 1, so this bit outranks 0x4, which
    // otherwise cancels 0x2.
    EXPECT_EQ(1, ReachabilityFromFlags(0x2 | 0x4 | 0x40000));
    EXPECT_EQ(2, ReachabilityFromFlags(0x2));
    // The live answer depends on the host's network, so only its range can be checked.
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
    // Neither path exists. With 0x2 the call still reports success, so true is no proof that the
    // file is there; with 0x1 the missing file makes it fail.
    EXPECT_TRUE(SetFileBackupFlag("/nonexistent/file", 0x2, 0x1));
    EXPECT_FALSE(SetFileBackupFlag("/nonexistent/file", 0x1, 0x1));
}

// The identifier is derived from two inputs, and changing either one must change it. An empty
// first input gives an empty text, not a UUID of nothing.
TEST(DeviceInfo, VendorIdentifierIsAStableUuidPerVendor)
{
    const std::string a = UIDevice::IdentifierForVendor("0123456789abcdef0123456789abcdef", "com.example");
    // Fatal on failure, because the checks below index up to position 35.
    ASSERT_EQ(36u, a.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Groups of 8-4-4-4-12 digits put the hyphens at 8, 13, 18 and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ('-', a[i]) << a;
        else
            EXPECT_TRUE(isdigit(a[i]) || (a[i] >= 'A' && a[i] <= 'F')) << a;
    }
    EXPECT_EQ('8', a[14]) << "version";
    // The variant occupies the top two bits (binary 10) of this digit, which leaves 8, 9, A or B.
    EXPECT_NE(std::string::npos, std::string("89AB").find(a[19])) << "variant";
    EXPECT_EQ(a, UIDevice::IdentifierForVendor("0123456789abcdef0123456789abcdef", "com.example"));
    EXPECT_NE(a, UIDevice::IdentifierForVendor("0123456789abcdef0123456789abcdef", "org.other"));
    EXPECT_NE(a, UIDevice::IdentifierForVendor("fedcba9876543210fedcba9876543210", "com.example"));
    EXPECT_EQ("", UIDevice::IdentifierForVendor("", "com.example"));

    // The process answer is cached: the same text every time.
    const char* identifier = GetDeviceUniqueIdentifier();
    // On char pointers this compares addresses: the same buffer must come back, not just equal
    // text.
    EXPECT_EQ(identifier, GetDeviceUniqueIdentifier());
    // A null answer is accepted for a host that yields no identifier, and strlen must not receive
    // it.
    if (identifier != nullptr)
    {
        EXPECT_EQ(36u, strlen(identifier));
    }
}

TEST(DeviceInfo, SystemFontsAndFontFiles)
{
    const char* const expected[] = {"Hiragino Kaku Gothic ProN", ".Hiragino Kaku Gothic Interface", "Heiti TC",
                                    ".Sukhumvit Set UI", "AppleGothic", ".LastResort"};
    const char* const* names = GetSystemFontNames();
    for (size_t i = 0; i < 6; ++i)
        EXPECT_STREQ(expected[i], names[i]);
    // The null after the sixth name ends the list, so callers can walk it without a count.
    EXPECT_EQ(nullptr, names[6]);

    // fonts-dejavu-core is a build dependency; any letter case of its family name matches, and
    // the family's name gives its regular face, a full name the face of that style.
    const std::string path = GetFontFilePath("DejaVu Sans");
    // Only the end of the path is matched, since the font directory differs between systems.
    EXPECT_NE(std::string::npos, path.find("/DejaVuSans.ttf")) << path;
    EXPECT_NE(std::string::npos, GetFontFilePath("DejaVu Sans Bold").find("/DejaVuSans-Bold.ttf"));
    EXPECT_NE(std::string::npos, GetFontFilePath("Liberation Sans").find("/LiberationSans-Regular.ttf"));
    EXPECT_EQ(path, GetFontFilePath("dejavu sans"));
    EXPECT_EQ(0, access(path.c_str(), R_OK));
    EXPECT_EQ("", GetFontFilePath("No Such Font Zolva"));
    EXPECT_EQ("", GetFontFilePath(nullptr));
}

TEST(DeviceInfo, IdleTimerAndLaunchStoryboard)
{
    // The two interfaces have opposite polarity: enabled here means not disabled in UIApplication.
    // The setting belongs to the process, so the test turns it back on before it leaves.
    EXPECT_TRUE(IsIdleTimerEnabled());
    SetIdleTimerEnabled(false);
    EXPECT_FALSE(IsIdleTimerEnabled());
    EXPECT_TRUE(UIApplication::shared().isIdleTimerDisabled());
    SetIdleTimerEnabled(true);
    EXPECT_TRUE(IsIdleTimerEnabled());

    // Asked once: a later change of the bundle is not seen.
    Bundle::Main().SetInfoValue("UILaunchStoryboardName", "LaunchScreen");
    // This has to be the first query in the process; an earlier one would have fixed its answer
    // before the bundle value was set.
    ASSERT_NE(nullptr, GetLaunchStoryboardName());
    EXPECT_STREQ("LaunchScreen", GetLaunchStoryboardName());
    Bundle::Main().ClearInfo();
    EXPECT_STREQ("LaunchScreen", GetLaunchStoryboardName());
}
