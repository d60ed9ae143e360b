#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Runtime/Serialization/InstanceIDRemapper.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
FileIdentifier Location(int32_t fileIndex, int64_t pathID)
{
    FileIdentifier identifier;
    identifier.fileIndex = fileIndex;
    identifier.pathID = pathID;
    return identifier;
}

// Hands out n new ordinary IDs.
void HandOut(InstanceIDRemapper& remapper, int count, int32_t fileIndex = 7)
{
    for (int i = 0; i < count; ++i)
        remapper.FileIdentifierToInstanceID(Location(fileIndex, 100000 + i));
}
} // namespace

TEST(InstanceIDRemapper, FirstLocationsGetTwoAndFourAndRepeatNothing)
{
    InstanceIDRemapper remapper;
    EXPECT_EQ(remapper.FileIdentifierToInstanceID(Location(0, 5)), 2);
    EXPECT_EQ(remapper.FileIdentifierToInstanceID(Location(1, 5)), 4);
    EXPECT_EQ(remapper.FileIdentifierToInstanceID(Location(0, 5)), 2);
    EXPECT_EQ(remapper.GetMappedCount(), 2u);
    EXPECT_EQ(remapper.FileIdentifierToInstanceID(Location(-1, 5)), 0) << "no file gives no ID";
    EXPECT_EQ(remapper.GetMappedCount(), 2u);

    FileIdentifier back;
    EXPECT_TRUE(remapper.InstanceIDToFileIdentifier(4, back));
    EXPECT_EQ(back, Location(1, 5));
    EXPECT_FALSE(remapper.InstanceIDToFileIdentifier(6, back));
    EXPECT_EQ(back, Location(-1, 0));
}

TEST(InstanceIDRemapper, RaisingTheFloor)
{
    struct Case
    {
        int handedOut;
        InstanceID expectedNext;
    };
    const Case cases[] = {{20, 10002}, {6000, 12002}};
    for (const Case& c : cases)
    {
        InstanceIDRemapper remapper;
        HandOut(remapper, c.handedOut);
        remapper.RaiseHighestID(10000);
        EXPECT_EQ(remapper.FileIdentifierToInstanceID(Location(3, 1)), c.expectedNext) << "after " << c.handedOut;
    }
}

TEST(InstanceIDRemapper, ReservedRangeNumbering)
{
    InstanceIDRemapper remapper;
    remapper.RaiseHighestID(10000);
    HandOut(remapper, 5);
    ASSERT_EQ(remapper.GetHighestID(), 10010);

    const int64_t pathIDs[] = {1, 2, 3, 4, 5};
    InstanceID ids[5];
    remapper.ReserveRange(9, pathIDs, 5, ids);
    EXPECT_EQ(ids[0], 10014);
    EXPECT_EQ(ids[4], 10022);
    EXPECT_EQ(remapper.GetHighestID(), 10022);
    EXPECT_EQ(remapper.FileIdentifierToInstanceID(Location(9, 3)), 10018) << "computed, not recorded";

    FileIdentifier back;
    ASSERT_TRUE(remapper.InstanceIDToFileIdentifier(10015, back));
    EXPECT_EQ(back, Location(9, 1));
    const size_t mapped = remapper.GetMappedCount();

    remapper.ClearReservedRange();
    EXPECT_FALSE(remapper.InstanceIDToFileIdentifier(10014, back));
    EXPECT_EQ(remapper.GetMappedCount(), mapped);
    EXPECT_EQ(remapper.FileIdentifierToInstanceID(Location(4, 1)), 10024);
}

TEST(InstanceIDRemapper, RemovedIDIsNeverHandedOutAgain)
{
    InstanceIDRemapper remapper;
    InstanceID first = remapper.FileIdentifierToInstanceID(Location(0, 1));
    remapper.FileIdentifierToInstanceID(Location(0, 2));
    remapper.RemoveInstanceID(first);
    FileIdentifier back;
    EXPECT_FALSE(remapper.InstanceIDToFileIdentifier(first, back));
    EXPECT_EQ(remapper.FileIdentifierToInstanceID(Location(0, 1)), 6);
    remapper.RemoveInstanceID(12345);
    EXPECT_EQ(remapper.GetMappedCount(), 2u);
}

// IDs are bounded in 64 bits: nothing wraps onto a negative or already used ID.
TEST(InstanceIDRemapper, PathIDsBeyondTheIDSpaceAreRefused)
{
    const int64_t kLargest = std::numeric_limits<InstanceID>::max();
    InstanceIDRemapper remapper;
    HandOut(remapper, 1);
    const int64_t first = 4;
    const int64_t fitting = (kLargest - first) / 2;
    const int64_t pathIDs[] = {3, std::numeric_limits<int64_t>::max(), fitting + 1, -8, fitting};
    InstanceID ids[5];
    {
        StdoutCapture log;
        remapper.ReserveRange(2, pathIDs, 5, ids);
        std::string text = log.Take();
        EXPECT_EQ(CountOccurrences(text, "No instance ID is left for path ID"), 3u) << text;
    }
    EXPECT_EQ(ids[0], 10);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], 0);
    EXPECT_EQ(ids[3], 0) << "a negative path ID would land on IDs already in use";
    EXPECT_EQ(int64_t(ids[4]), first + 2 * fitting);
    EXPECT_EQ(remapper.FileIdentifierToInstanceID(Location(2, fitting + 1)), 0) << "outside the range";
    EXPECT_EQ(remapper.FileIdentifierToInstanceID(Location(2, -1)), 0);
    remapper.ClearReservedRange();

    // The range took the IDs up to the top: the next ordinary location finds none left.
    StdoutCapture log;
    EXPECT_EQ(remapper.FileIdentifierToInstanceID(Location(5, 1)), 0);
    EXPECT_NE(log.Take().find("No instance ID is left for path ID 1 of file index 5"), std::string::npos);
    FileIdentifier back;
    EXPECT_FALSE(remapper.InstanceIDToFileIdentifier(std::numeric_limits<InstanceID>::min(), back));
}
