/*
 * Pins down how shader property names map to 32-bit indices and back. The fixture empties and
 * restarts the process-wide registry before its tests, so user indices count from 0 in each of
 * them. Built-in names don't use that count: their top two bits pick a vector, matrix or texture
 * table and the low bits pick the row. A name requested while the registry is down keeps index -1
 * until InitializeFastPropertyNames() fills it in. Tests that call CleanupFastPropertyNames()
 * themselves must therefore start the registry again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tests/StaticNames.h"

namespace
{
// Each test starts from an empty, live registry.
class FastPropertyNameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Cleanup comes first because the registry may still hold names from static start-up or an
        // earlier test; the exact indices expected below depend on a count from 0.
        CleanupFastPropertyNames();
        InitializeFastPropertyNames();
    }
};

int32_t Intern(const char* name)
{
    // The handle is local, so call this only while the registry is live, when Init() sets the
    // index at once.
    FastPropertyName property;
    property.Init(name);
    return property.index;
}
}

// Uses plain TEST because it compares values recorded around start-up, not the registry's present
// state, so earlier tests can't disturb it.
TEST(FastPropertyNameStartup, StaticNamesResolveAtStartupInRequestOrder)
{
    EXPECT_EQ(g_StaticFirstBeforeStartup, -1);
    EXPECT_EQ(g_StaticSecondBeforeStartup, -1);
    EXPECT_EQ(g_StaticFirstAfterStartup, 0);
    EXPECT_EQ(g_StaticSecondAfterStartup, 1);
    EXPECT_EQ(g_StaticFirstNameAfterStartup, "_ZolvaStaticFirst");
}

TEST_F(FastPropertyNameTest, UserNamesAreNumberedInOrderOfFirstRegistration)
{
    EXPECT_EQ(Intern("a"), 0);
    EXPECT_EQ(Intern("b"), 1);
    EXPECT_EQ(Intern("a"), 0);
    EXPECT_EQ(FastPropertyName::FindOrInit("b"), 1);
    EXPECT_EQ(FastPropertyName::FindOrInit("c"), 2);
    // Names differ by case.
    EXPECT_EQ(Intern("White"), 3);

    FastPropertyName name;
    // Setting the index by hand shows that GetName() needs only the index, not the text the name
    // was made from.
    name.index = 2;
    EXPECT_STREQ(name.GetName(), "c");
}

TEST_F(FastPropertyNameTest, ProgramParametersAreNamedThroughTheRegistryWhileItLives)
{
    EXPECT_EQ(InternShaderPropertyName("_Tint"), 0);
    EXPECT_EQ(Intern("_Tint"), 0);
    CleanupFastPropertyNames();
    EXPECT_EQ(InternShaderPropertyName("_Tint"), -1);
    // Leaves a live registry behind for tests outside this fixture.
    InitializeFastPropertyNames();
}

TEST_F(FastPropertyNameTest, BuiltinNamesEncodeTheirTableAndReadBackThePrimaryName)
{
    struct Row
    {
        const char* name;
        uint32_t expected;
        const char* readBack;
    };
    // The rows include aliases. "glstate_light2_position" gets vector row 10 and reads back as
    // "zolva_LightPosition2", so text doesn't always survive the round trip.
    const Row rows[] = {
        {"white", 0xC0000000u, "white"},
        {"_PlanarReflectionTex2", 0xC0000000u | 23, "_PlanarReflectionTex2"},
        {"_Time", 0x40000000u | 68, "_Time"},
        {"_glesLightColor7", 0x40000000u | 179, "_glesLightColor7"},
        {"glstate_light2_position", 0x40000000u | 10, "zolva_LightPosition2"},
        {"glstate_light3_spotDirection", 0x40000000u | 19, "zolva_SpotDirection3"},
        {"_World2Shadow", 0x80000000u | 5, "_World2Shadow"},
        {"zolva_World2Shadow0", 0x80000000u | 5, "_World2Shadow"},
        {"zolva_CameraInvProjection", 0x80000000u | 16, "zolva_CameraInvProjection"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        FastPropertyName name;
        name.Init(row.name);
        EXPECT_EQ(uint32_t(name.index), row.expected);
        EXPECT_STREQ(name.GetName(), row.readBack);
        EXPECT_TRUE(name.IsBuiltin());
    }
    // Built-ins take no user index.
    EXPECT_EQ(Intern("_MainTex"), 0);
}

TEST_F(FastPropertyNameTest, UnknownIndicesReadAsNoninit)
{
    Intern("a");
    // "a" holds user index 0, so 1 is the first free one. The table rows sit one past the last
    // valid entries: 179 for vectors, 16 for matrices and 23 for textures.
    const uint32_t indices[] = {
        0xFFFFFFFFu, // unset
        1u, // user index not yet given
        0x40000000u | 180, // past the vector table
        0x80000000u | 17, // past the matrix table
        0xC0000000u | 24, // past the texture table
        0xFFFFFFFEu,
    };
    for (uint32_t index : indices)
    {
        SCOPED_TRACE(index);
        FastPropertyName name;
        name.index = int32_t(index);
        EXPECT_STREQ(name.GetName(), "<noninit>");
    }
}

TEST_F(FastPropertyNameTest, RequestsBeforeStartupWaitAndResolveInOrderPastTheQueueSize)
{
    CleanupFastPropertyNames();
    // More requests than the fixed start-up queue holds.
    const int kCount = 620;
    std::vector<std::string> texts;
    for (int i = 0; i < kCount; ++i)
        texts.push_back("_Queued" + std::to_string(i));
    // Sized up front and never grown: start-up later writes the indices into these same objects,
    // so they must not move while they wait.
    std::vector<FastPropertyName> names(kCount);
    for (int i = 0; i < kCount; ++i)
        names[i].Init(texts[i].c_str());
    FastPropertyName builtin;
    builtin.Init("black");
    for (const FastPropertyName& name : names)
        EXPECT_EQ(name.index, -1);
    EXPECT_EQ(builtin.index, -1);

    InitializeFastPropertyNames();
    for (int i = 0; i < kCount; ++i)
    {
        ASSERT_EQ(names[i].index, i);
        ASSERT_STREQ(names[i].GetName(), texts[i].c_str());
    }
    EXPECT_EQ(uint32_t(builtin.index), 0xC0000001u);
    EXPECT_EQ(Intern("_Queued7"), 7);
}

TEST(FastPropertyNameHash, IsZlibCrc32WithTheTopFourBitsCleared)
{
    // The mask keeps 28 bits: 0xCBF43926 becomes 0x0BF43926.
    EXPECT_EQ(ComputePropertyNameHash(""), 0u);
    EXPECT_EQ(ComputePropertyNameHash("a"), 0xE8B7BE43u & 0x0FFFFFFFu);
    // zlib's check value of "123456789" is 0xCBF43926.
    EXPECT_EQ(ComputePropertyNameHash("123456789"), 0x0BF43926u);
    EXPECT_EQ(ComputePropertyNameHash("_MainTex"), 0x0D6A83C9u);
}

TEST_F(FastPropertyNameTest, InitFromHashFindsRegisteredNamesAndKeepsTheLastInNameOrder)
{
    FastPropertyName name;
    // Starts from 5 to show that a failed lookup overwrites the old index with -1.
    name.index = 5;
    name.InitFromHash(ComputePropertyNameHash("_MainTex"));
    EXPECT_EQ(name.index, -1);

    Intern("_MainTex");
    Intern("_Time");
    name.InitFromHash(ComputePropertyNameHash("_MainTex"));
    EXPECT_EQ(name.index, 0);
    name.InitFromHash(ComputePropertyNameHash("_Time"));
    EXPECT_EQ(uint32_t(name.index), 0x40000000u | 68);

    // Both names hash to 0x1BE4023; the later one in strcmp order wins, not the later registered.
    ASSERT_EQ(ComputePropertyNameHash("_P3985819"), ComputePropertyNameHash("_P4420602"));
    // Registered first, yet "_P4420602" sorts after "_P3985819" because '4' follows '3', so its
    // index is the one the shared hash finds.
    int32_t later = Intern("_P4420602");
    Intern("_P3985819");
    name.InitFromHash(ComputePropertyNameHash("_P3985819"));
    EXPECT_EQ(name.index, later);
}

TEST(FastPropertyNameOrder, ComparesIndicesAsSignedNumbers)
{
    FastPropertyName user, vector, matrix, texture;
    // As signed numbers these are 3, 1073741824, -2147483643 and -1073741824, which gives the
    // order matrix, texture, user, vector.
    user.index = 3;
    vector.index = int32_t(0x40000000u);
    matrix.index = int32_t(0x80000005u);
    texture.index = int32_t(0xC0000000u);
    EXPECT_TRUE(matrix < texture);
    EXPECT_TRUE(texture < user);
    EXPECT_TRUE(user < vector);
    EXPECT_FALSE(user.IsBuiltin());
    // An unset name is -1, with both table bits set, so IsBuiltin() has to rule it out separately.
    EXPECT_FALSE(FastPropertyName().IsBuiltin());
}

TEST_F(FastPropertyNameTest, FindAnswersWithoutRegistering)
{
    EXPECT_EQ(-1, FastPropertyName::Find("_NotYetNamed"));
    EXPECT_EQ(0x40000000 | 68, FastPropertyName::Find("_Time"));
    const int32_t color = Intern("_Color");
    EXPECT_EQ(color, FastPropertyName::Find("_Color"));
    // Nothing was registered by the lookups: the next user name takes the next index.
    EXPECT_EQ(color + 1, Intern("_NotYetNamed"));
}
