/*
 * Checks the fixed name lists of the human rig, the binding IDs and the plugs against known
 * entries, and the string hash behind them against zlib. ZlibCRC is the independent reference:
 * TorvaneCRC32 is compared with it directly, and so are the plug table's stored hashes. The
 * binding table is searched with TorvaneCRC32 values instead, so its lookups rest on the hash
 * being right as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <zlib.h>

#include "Runtime/Animation/Torvane/HumanNames.h"
#include "Runtime/Animation/Torvane/NameTables.h"

using namespace torvane;

namespace
{
uint32_t ZlibCRC(const char* text)
{
    // The inner call with Z_NULL yields zlib's starting value, and strlen ends the input at the
    // first zero byte, the same end TorvaneCRC32 is expected to use.
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text), uInt(strlen(text))));
}
} // namespace

TEST(HumanNameTests, TheFiveGettersIndexTheirGroups)
{
    EXPECT_STREQ(GetHumanFingerName(0), "Thumb");
    EXPECT_STREQ(GetHumanFingerName(4), "Little");
    EXPECT_STREQ(GetHumanPhalanxName(2), "Distal");
    EXPECT_STREQ(GetHumanFingerMuscleName(1), "Spread");
    EXPECT_STREQ(GetHumanBoneName(0), "Hips");
    EXPECT_STREQ(GetHumanBoneName(8), "Chest");
    EXPECT_STREQ(GetHumanBoneName(23), "Jaw");
    EXPECT_STREQ(GetHumanMuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(GetHumanMuscleName(16), "Jaw Close");
    EXPECT_STREQ(GetHumanMuscleName(51), "Right Hand In-Out");
    // Hand bone 5 is the index finger's distal phalanx, finger muscle 9 the middle finger's spread.
    EXPECT_STREQ(GetHumanFingerName(5 / kHumanPhalanxCount), "Index");
    EXPECT_STREQ(GetHumanPhalanxName(5 % kHumanPhalanxCount), "Distal");
    EXPECT_STREQ(GetHumanFingerName(9 / kHumanFingerMuscleCount), "Middle");
    EXPECT_STREQ(GetHumanFingerMuscleName(9 % kHumanFingerMuscleCount), "Spread");
    // Bone names hold no space and muscle names hold at least one, so no string can belong to both
    // groups.
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
        EXPECT_EQ(strchr(GetHumanBoneName(bone), ' '), nullptr) << bone;
    for (int muscle = 0; muscle < kHumanMuscleCount; ++muscle)
        EXPECT_NE(strchr(GetHumanMuscleName(muscle), ' '), nullptr) << muscle;
}

TEST(NameTableTests, CRC32EqualsZlibsOverATableOfNames)
{
    BuildTorvaneCRCTable();
    EXPECT_TRUE(IsTorvaneCRCTableBuilt());
    const char* const names[] = {"m_IsActive", "Root/Hips/Spine", "GravityWeight", "a", "Layer.State", "LeftHand.Thumb.Spread"};
    for (const char* name : names)
        EXPECT_EQ(TorvaneCRC32(name), ZlibCRC(name)) << name;
    EXPECT_EQ(TorvaneCRC32(""), 0u);
    // A name ends at its first zero byte.
    const std::string embedded("Jump\0Tail", 9);
    // The explicit length of 9 keeps the bytes after the zero in the string, yet the hash must
    // cover the four letters of Jump alone.
    EXPECT_EQ(TorvaneCRC32(embedded.c_str()), ZlibCRC("Jump"));
    // A second build must leave the table giving the same hashes.
    BuildTorvaneCRCTable();
    EXPECT_EQ(TorvaneCRC32("m_IsActive"), ZlibCRC("m_IsActive"));
}

TEST(NameTableTests, TheBindingTableIsFoundByHash)
{
    TorvaneBindingIDTable::Build();
    struct Case
    {
        const char* name;
        int32_t id;
    };
    // The IDs run in blocks: seven channels per transform, T.x to Q.w, fill 0 to 41, the 52 body
    // muscles 42 to 93, then come 20 finger muscles per hand. RightHand.Index.2 Stretched is 114 +
    // 1 * 4 + 2 = 120: the right hand's first ID, finger 1 of four muscles each, muscle 2. The
    // last two names are not in the table and give -1.
    const Case cases[] = {
        {"MotionT.x", 0},
        {"RootQ.w", 13},
        {"LeftFootT.x", 14},
        {"RightHandQ.w", 41},
        {"Spine Front-Back", 42},
        {"Right Hand In-Out", 93},
        {"LeftHand.Thumb.1 Stretched", 94},
        {"LeftHand.Thumb.Spread", 95},
        {"LeftHand.Little.3 Stretched", 113},
        {"RightHand.Index.2 Stretched", 120},
        {"RightHand.Little.3 Stretched", 133},
        {"Hips", -1},
        {"RootT.w", -1},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(TorvaneBindingIDTable::Find(TorvaneCRC32(entry.name)), entry.id) << entry.name;
    // The round trip also proves the hashes distinct: two names sharing a hash could not both be
    // found under their own ID.
    for (int32_t id = 0; id < TorvaneBindingIDTable::kCount; ++id)
        EXPECT_EQ(TorvaneBindingIDTable::Find(TorvaneCRC32(TorvaneBindingIDTable::GetName(id))), id) << id;
    EXPECT_STREQ(TorvaneBindingIDTable::GetName(28), "LeftHandT.x");
}

TEST(NameTableTests, ThePlugTableHashesItsNames)
{
    EXPECT_STREQ(TorvanePlugNameTable::GetName(0), "T");
    EXPECT_STREQ(TorvanePlugNameTable::GetName(TorvanePlugNameTable::kGravityWeight), "GravityWeight");
    EXPECT_STREQ(TorvanePlugNameTable::GetName(102), "DynamicCurve");
    EXPECT_EQ(TorvanePlugNameTable::GetHash(TorvanePlugNameTable::kGravityWeight), ZlibCRC("GravityWeight"));
    EXPECT_EQ(TorvanePlugNameTable::GetHash(TorvanePlugNameTable::kPositionX), ZlibCRC("PositionX"));
    EXPECT_EQ(TorvanePlugNameTable::GetHash(TorvanePlugNameTable::kQuaternionX), ZlibCRC("QuaternionX"));
    EXPECT_EQ(TorvanePlugNameTable::GetHash(TorvanePlugNameTable::kScaleX), ZlibCRC("ScaleX"));
    for (int i = 0; i < TorvanePlugNameTable::kCount; ++i)
        EXPECT_EQ(TorvanePlugNameTable::GetHash(i), ZlibCRC(TorvanePlugNameTable::GetName(i))) << i;
}
