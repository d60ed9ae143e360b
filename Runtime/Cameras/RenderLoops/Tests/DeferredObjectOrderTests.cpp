/*
 * Checks the comparisons that order opaque objects for the two deferred paths, and the sort built
 * on them. Distances are negative keys, so the larger value is the nearer object. Records start
 * out equal in every field but distance, and each test changes just the fields it is about, so the
 * field that decided the order is known.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Cameras/RenderLoops/DeferredObjectOrder.h"

namespace
{
// Zeroing the whole record makes the other keys tie, so a comparison falls through to the distance
// unless a test sets something.
RenderObjectData DeferredOrderRecord(float distance)
{
    RenderObjectData record;
    std::memset(&record, 0, sizeof(record));
    record.distance = distance;
    return record;
}

TEST(DeferredObjectOrder, FirstDifferenceDecides)
{
    struct Case
    {
        const char* what;
        void (*change)(RenderObjectData& first, RenderObjectData& second);
    };
    // Each case makes its first record go first although it is the farther one (-16 against -1).
    const Case cases[] = {
        {"sorting key", [](RenderObjectData& a, RenderObjectData& b) { a.sortingKey = 1; b.sortingKey = 2; }},
        {"queue", [](RenderObjectData& a, RenderObjectData& b) { a.queueIndex = 1000; b.queueIndex = 2000; }},
        {"lightmaps", [](RenderObjectData& a, RenderObjectData& b) { a.lightmapIndices = 1; b.lightmapIndices = 2; }},
        {"static batch, descending", [](RenderObjectData& a, RenderObjectData& b) { a.staticBatchIndex = 5; b.staticBatchIndex = 3; }},
    };
    for (const Case& c : cases)
    {
        RenderObjectData far = DeferredOrderRecord(-16.0f);
        RenderObjectData near = DeferredOrderRecord(-1.0f);
        c.change(far, near);
        // Checked in both directions, since a comparison that returned true for any pair would
        // pass the first check alone.
        EXPECT_TRUE(CompareLegacyDeferredObjects(false, far, near)) << c.what;
        EXPECT_FALSE(CompareLegacyDeferredObjects(false, near, far)) << c.what;
    }
}

TEST(DeferredObjectOrder, DistanceBucketsPutNearerBucketsFirstAndOtherwiseNearerGoesFirst)
{
    // Squared-distance keys: -1 and -1.5 share a bucket, -16 is a farther one.
    RenderObjectData nearest = DeferredOrderRecord(-1.0f);
    RenderObjectData near = DeferredOrderRecord(-1.5f);
    RenderObjectData far = DeferredOrderRecord(-16.0f);
    // The nearest record gets the higher lightmap index, so lightmaps and distance pull in
    // opposite directions and the result tells which is compared first.
    near.lightmapIndices = 0;
    nearest.lightmapIndices = 1;
    far.lightmapIndices = 0;
    // With buckets, the nearer bucket wins before the lightmaps are compared.
    EXPECT_TRUE(CompareLegacyDeferredObjects(true, near, far));
    EXPECT_TRUE(CompareLegacyDeferredObjects(true, nearest, far));
    // Without them the lightmaps decide first.
    EXPECT_TRUE(CompareLegacyDeferredObjects(false, far, nearest));
    // Inside one bucket the lightmaps still come before the distance.
    EXPECT_TRUE(CompareLegacyDeferredObjects(true, near, nearest));

    std::vector<RenderObjectData> equal = {DeferredOrderRecord(-9.0f), DeferredOrderRecord(-4.0f), DeferredOrderRecord(-1.0f)};
    std::sort(equal.begin(), equal.end(),
              [](const RenderObjectData& a, const RenderObjectData& b) { return CompareLegacyDeferredObjects(false, a, b); });
    EXPECT_EQ(-1.0f, equal[0].distance) << "nearer first";
    EXPECT_EQ(-9.0f, equal[2].distance);
    // std::sort needs a strict weak ordering; a comparison that put an element before itself would
    // make the sort undefined.
    EXPECT_FALSE(CompareLegacyDeferredObjects(true, equal[0], equal[0])) << "irreflexive";
}

TEST(DeferredObjectOrder, DeferredShadingOrdersNearerFirstWithoutTheDistanceOrderStep)
{
    RenderObjectData near = DeferredOrderRecord(-1.0f);
    RenderObjectData far = DeferredOrderRecord(-4.0f);
    // The farther record gets the nonzero distance order, yet the nearer one still goes first in
    // the checks below.
    far.sortingDistanceOrder = 7;
    EXPECT_TRUE(CompareDeferredShadingObjects(false, near, far)) << "equal up to the material: nearer first";
    EXPECT_FALSE(CompareDeferredShadingObjects(false, far, near));

    // At one distance only the legacy order looks at the distance order.
    RenderObjectData ordered = DeferredOrderRecord(-1.0f);
    // At equal distance the legacy comparison puts the record with order 7 ahead of the one with
    // 0, while deferred shading sees a tie in both directions.
    ordered.sortingDistanceOrder = 7;
    EXPECT_TRUE(CompareLegacyDeferredObjects(false, ordered, near));
    EXPECT_FALSE(CompareDeferredShadingObjects(false, ordered, near));
    EXPECT_FALSE(CompareDeferredShadingObjects(false, near, ordered)) << "equal for deferred shading";

    const RenderObjectData records[] = {far, near, ordered};
    dynamic_array<RenderObjectData> objects(kMemRenderer);
    objects.assign(records, records + 3);
    dynamic_array<int32_t> order(kMemRenderer);
    SortDeferredObjects(objects, order, true, false);
    // The sort delivers indices into the records. Index 2 and index 1 are equally near and the
    // distance order puts 2 first, which is the legacy rule; index 0 is farther and goes last
    // although its distance order is also 7.
    EXPECT_EQ((std::vector<int32_t>{2, 1, 0}), std::vector<int32_t>(order.begin(), order.end()));
}
} // namespace
