/*
 * Checks the orders that render passes are sorted in, and the small helpers that pack pass data,
 * clamp queues and choose distance buckets. The two table tests hand rows to Check, which builds
 * two records alike except for the row's changes and calls a comparator both ways round. The list
 * tests run SortRenderPasses on longer lists and read back the object indices. A pass refers to
 * its record by index into the array named in the sort context, so that array must outlive the
 * sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
using Change = void (*)(RenderObjectData&);

// One row of a comparator test. The changes are plain function pointers, so a lambda used here
// cannot capture anything. A row must have a strict winner, since Check expects exactly one of the
// two orders to hold.
struct ComparisonCase
{
    const char* what;
    Change changeA;
    Change changeB;
    // Several rows set the first-pass flags against the key under test. In "sorting key" the flag
    // would put b first, so a winning shows that the key outranks it.
    bool firstPassA;
    bool firstPassB;
    bool distanceBuckets;
    bool aFirst;
};

void Same(RenderObjectData&) {}

// Two materials and two shaders whose instance IDs are ordered, the lower one first.
class RenderObjectSortingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (auto& material : materials)
            material = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemShader, kCreateObjectDefault));
        for (auto& shader : shaders)
            shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        // The rows' captureless lambdas cannot reach fixture members, so these statics carry them.
        // They point into the current fixture object, and the next SetUp replaces them.
        s_Materials = materials;
        s_Shaders = shaders;
    }
    void TearDown() override
    {
        for (Object* object : {static_cast<Object*>(materials[0]), static_cast<Object*>(materials[1]),
                               static_cast<Object*>(shaders[0]), static_cast<Object*>(shaders[1])})
            DestroySingleObject(object);
    }

    static RenderObjectData Record()
    {
        // Both records of a row start from these same values, so they tie until the row changes
        // one. Distances are negative: -1 is nearer than -20.
        RenderObjectData record = {};
        record.material = s_Materials[0];
        record.shader = s_Shaders[0];
        record.queueIndex = 2000;
        record.distance = -10.0f;
        return record;
    }

    void Check(const ComparisonCase* cases, size_t count, bool opaque)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const ComparisonCase& c = cases[i];
            RenderObjectData records[2] = {Record(), Record()};
            c.changeA(records[0]);
            c.changeB(records[1]);
            const RenderObjectSortContext context = {records, c.distanceBuckets};
            // The object index is the position in records, 0 for a and 1 for b, so a wins when all
            // other keys tie.
            const RenderPassData a = MakeRenderPassData(0, 0, 4, c.firstPassA, false);
            const RenderPassData b = MakeRenderPassData(1, 0, 4, c.firstPassB, false);
            auto less = opaque ? &CompareRenderObjectsOpaque : &CompareRenderObjectsTransparent;
            EXPECT_EQ(c.aFirst, less(context, a, b)) << c.what;
            // Asking the other way round catches a comparator that answers the same for both
            // orders, which a sort cannot work with.
            EXPECT_EQ(!c.aFirst, less(context, b, a)) << c.what;
        }
    }

    Material* materials[2] = {};
    Shader* shaders[2] = {};
    static Material** s_Materials;
    static Shader** s_Shaders;
};
Material** RenderObjectSortingTest::s_Materials = nullptr;
Shader** RenderObjectSortingTest::s_Shaders = nullptr;
} // namespace

TEST_F(RenderObjectSortingTest, OpaqueOrderTakesEachKeyInTurn)
{
    // In the bucket pair, a has lightmap value 5 and b has distance -1000. With buckets a's nearer
    // bucket wins; without them b's lightmap value 0 is lower than 5 and decides before distance
    // does. The shader and material rows take their expectation from the instance IDs, so they
    // hold whichever object got the lower one.
    const ComparisonCase cases[] = {
        {"sorting key", [](RenderObjectData& r) { r.sortingKey = 1; }, [](RenderObjectData& r) { r.sortingKey = 2; },
         false, true, false, true},
        {"queue", [](RenderObjectData& r) { r.queueIndex = 2450; }, [](RenderObjectData& r) { r.queueIndex = 2460; },
         false, true, false, true},
        {"first pass", Same, Same, true, false, false, true},
        {"bucket before lightmaps", [](RenderObjectData& r) { r.lightmapIndices = 5; },
         [](RenderObjectData& r) { r.distance = -1000.0f; }, false, false, true, true},
        {"no buckets: lightmaps before distance", [](RenderObjectData& r) { r.lightmapIndices = 5; },
         [](RenderObjectData& r) { r.distance = -1000.0f; }, false, false, false, false},
        {"static batch, higher first", [](RenderObjectData& r) { r.staticBatchIndex = 9; },
         [](RenderObjectData& r) { r.staticBatchIndex = 3; }, false, false, false, true},
        {"shader instance ID", Same, [](RenderObjectData& r) { r.shader = s_Shaders[1]; }, false, false, false,
         s_Shaders[0]->GetInstanceID() < s_Shaders[1]->GetInstanceID()},
        {"material instance ID", [](RenderObjectData& r) { r.material = s_Materials[1]; }, Same, false, false, false,
         s_Materials[1]->GetInstanceID() < s_Materials[0]->GetInstanceID()},
        {"nearer first", [](RenderObjectData& r) { r.distance = -1.0f; }, [](RenderObjectData& r) { r.distance = -2.0f; },
         false, false, false, true},
        {"higher distance order first", [](RenderObjectData& r) { r.sortingDistanceOrder = 2; },
         [](RenderObjectData& r) { r.sortingDistanceOrder = 1; }, false, false, false, true},
        {"object index last", Same, Same, false, false, true, true},
    };
    Check(cases, std::size(cases), true);
}

TEST_F(RenderObjectSortingTest, TransparentOrderDrawsBackToFrontBeforeBatchingKeys)
{
    // Distance outranks the first-pass flag and the batching keys here, because blending needs
    // what lies behind to be drawn already. The distance order runs opposite to the opaque one: 1
    // comes before 2 here, 2 before 1 there. In the material slot row b's slot 1 wins although a
    // has the first-pass flag.
    const ComparisonCase cases[] = {
        {"sorting key", [](RenderObjectData& r) { r.sortingKey = 1; }, [](RenderObjectData& r) { r.sortingKey = 2; },
         false, true, false, true},
        {"queue", [](RenderObjectData& r) { r.queueIndex = 2999; }, [](RenderObjectData& r) { r.queueIndex = 3000; },
         false, true, false, true},
        {"farther first", [](RenderObjectData& r) { r.distance = -20.0f; }, [](RenderObjectData& r) { r.distance = -5.0f; },
         true, false, false, true},
        {"lower distance order first", [](RenderObjectData& r) { r.sortingDistanceOrder = 1; },
         [](RenderObjectData& r) { r.sortingDistanceOrder = 2; }, false, true, false, true},
        {"material slot", [](RenderObjectData& r) { r.sourceMaterialIndex = 2; },
         [](RenderObjectData& r) { r.sourceMaterialIndex = 1; }, true, false, false, false},
        {"first pass", Same, Same, false, true, false, false},
        {"lightmaps", [](RenderObjectData& r) { r.lightmapIndices = 1; }, Same, false, false, false, false},
        {"static batch, higher first", Same, [](RenderObjectData& r) { r.staticBatchIndex = 1; }, false, false, false,
         false},
        {"shader instance ID", Same, [](RenderObjectData& r) { r.shader = s_Shaders[1]; }, false, false, false,
         s_Shaders[0]->GetInstanceID() < s_Shaders[1]->GetInstanceID()},
        {"object index last", Same, Same, false, false, true, true},
    };
    Check(cases, std::size(cases), false);
}

TEST_F(RenderObjectSortingTest, TransparentObjectsAtOneDistanceGoBySlotThenKeepListOrder)
{
    RenderObjectData records[4] = {Record(), Record(), Record(), Record()};
    // Objects 0 and 3 use slot 1, objects 1 and 2 slot 0. With distances equal, the slot splits
    // the list into 1, 2 and then 0, 3, and the object index keeps the order inside each pair.
    records[0].sourceMaterialIndex = 1;
    records[3].sourceMaterialIndex = 1;
    dynamic_array<RenderPassData> passes;
    for (int i = 0; i < 4; ++i)
        passes.push_back(MakeRenderPassData(i, 0, 0, true, false));
    SortRenderPasses(passes, RenderObjectSortContext{records, true}, false);
    const int expected[4] = {1, 2, 0, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], GetRenderPassObjectIndex(passes[i])) << i;
}

// One record whose distance is not a number among many: the order stays strict and weak, the other
// records keep their distance order and the odd one comes last, in either order and with or without
// distance buckets.
TEST_F(RenderObjectSortingTest, ADistanceThatIsNotANumberSortsLastAndLeavesTheOthersInOrder)
{
    // The seed is fixed, so the distances and the odd index repeat from run to run.
    std::mt19937 random(173);
    for (const bool opaque : {true, false})
    {
        for (const bool buckets : {false, true})
        {
            for (const size_t count : {20u, 57u, 130u, 220u})
            {
                SCOPED_TRACE(testing::Message() << "opaque " << opaque << ", buckets " << buckets << ", " << count);
                std::vector<RenderObjectData> records(count, Record());
                // Whole numbers from -1 down to -1000, so two records can share a distance.
                for (size_t i = 0; i < count; ++i)
                    records[i].distance = -1.0f - float(random() % 1000);
                const size_t odd = random() % count;
                // Both < and > are false against NaN. A bare comparison would make it equal to all
                // the distances while those differ among themselves, which is no strict weak
                // order.
                records[odd].distance = std::numeric_limits<float>::quiet_NaN();
                dynamic_array<RenderPassData> passes;
                for (size_t i = 0; i < count; ++i)
                    passes.push_back(MakeRenderPassData(int(i), 0, 0, true, false));
                std::shuffle(passes.begin(), passes.end(), random);
                SortRenderPasses(passes, RenderObjectSortContext{records.data(), buckets}, opaque);
                ASSERT_EQ(count, passes.size());
                EXPECT_EQ(int(odd), GetRenderPassObjectIndex(passes[count - 1]));
                // Stops one short of the end, because the last slot holds the NaN and either test
                // below would fail against it. For 20 passes i runs from 1 to 18.
                for (size_t i = 1; i + 1 < count; ++i)
                {
                    const float before = records[size_t(GetRenderPassObjectIndex(passes[i - 1]))].distance;
                    const float after = records[size_t(GetRenderPassObjectIndex(passes[i]))].distance;
                    // Opaque distances fall from near to far and transparent ones rise. Equality
                    // is allowed because distances can repeat.
                    EXPECT_TRUE(opaque ? before >= after : before <= after) << i;
                }
            }
        }
    }
}

TEST(RenderPassData, PacksObjectPassTypeAndFlags)
{
    // 123456 does not fit in 16 bits, so the object index needs a wider field. Reading all five
    // values back shows that the fields do not overlap.
    const RenderPassData data = MakeRenderPassData(123456, 7, 5, true, true);
    EXPECT_EQ(123456, GetRenderPassObjectIndex(data));
    EXPECT_EQ(7, GetRenderPassIndex(data));
    EXPECT_EQ(5, GetRenderPassType(data));
    EXPECT_TRUE(IsFirstRenderPass(data));
    EXPECT_TRUE(IsMultiRenderPass(data));
    const RenderPassData plain = MakeRenderPassData(0, 1, 0, false, false);
    EXPECT_FALSE(IsFirstRenderPass(plain));
    EXPECT_FALSE(IsMultiRenderPass(plain));
}

TEST(RenderQueue, QueuesOutsideTheRecordFieldAreClampedNeverWrapped)
{
    // The limits are those of a signed 16-bit field. Cutting 40000 down to 16 bits would give
    // -25536, which would sort it first instead of last.
    const struct
    {
        int queue;
        int stored;
    } cases[] = {{2500, 2500}, {2501, 2501}, {32767, 32767}, {40000, 32767}, {70000, 32767}, {-1, -1}, {-40000, -32768}};
    for (const auto& c : cases)
        EXPECT_EQ(c.stored, ClampRenderQueue(c.queue)) << c.queue;
}

TEST(DistanceBuckets, ModeOneAlwaysModeZeroWithoutHiddenSurfaceRemoval)
{
    // Mode 0 uses buckets when hidden surface removal is off; mode 2 gives none even then.
    const struct
    {
        int mode;
        bool hiddenSurfaceRemoval;
        bool buckets;
    } cases[] = {{0, false, true}, {0, true, false}, {1, true, true}, {1, false, true}, {2, false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.buckets, UseDistanceBuckets(c.mode, c.hiddenSurfaceRemoval)) << c.mode << c.hiddenSurfaceRemoval;
}
