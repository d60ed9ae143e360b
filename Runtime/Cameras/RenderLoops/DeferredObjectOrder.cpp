/*
 * Sorts render objects for the deferred loops by comparing one property after another until two
 * differ. Both public comparisons and the sort share one comparison function, so they differ only
 * in whether the distance order breaks ties. The sort permutes indices and leaves the objects
 * where they are.
 */
#include "Runtime/Cameras/RenderLoops/DeferredObjectOrder.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Shaders/Material.h"

namespace
{
// The top 8 bits hold the sign and all but the lowest exponent bit, so a bucket spans a factor of
// four: keys from -2 to just short of -8 share 0xC0, and -8 starts 0xC1. Among negative keys the
// lower bucket is the one closer to zero, which agrees with the descending distance tests below.
uint32_t DistanceBucket(float distance)
{
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

bool CompareDeferredObjects(bool useDistanceBuckets, bool useDistanceOrder, const RenderObjectData& a,
                            const RenderObjectData& b)
{
    if (a.sortingKey != b.sortingKey)
        return a.sortingKey < b.sortingKey;
    if (a.queueIndex != b.queueIndex)
        return a.queueIndex < b.queueIndex;
    if (useDistanceBuckets)
    {
        const uint32_t bucketA = DistanceBucket(a.distance);
        const uint32_t bucketB = DistanceBucket(b.distance);
        if (bucketA != bucketB)
            return bucketA < bucketB;
    }
    if (a.lightmapIndices != b.lightmapIndices)
        return a.lightmapIndices < b.lightmapIndices;
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex;
    // Objects without a material compare as ID 0, so they group together instead of being
    // dereferenced.
    const int materialA = a.material != nullptr ? a.material->GetInstanceID() : 0;
    const int materialB = b.material != nullptr ? b.material->GetInstanceID() : 0;
    if (materialA != materialB)
        return materialA < materialB;
    if (a.distance != b.distance)
        return a.distance > b.distance;
    if (useDistanceOrder && a.sortingDistanceOrder != b.sortingDistanceOrder)
        return a.sortingDistanceOrder > b.sortingDistanceOrder;
    // The distances are equal here, so this yields false, as a strict weak order requires for
    // ties.
    return a.distance > b.distance;
}
} // namespace

bool CompareLegacyDeferredObjects(bool useDistanceBuckets, const RenderObjectData& a, const RenderObjectData& b)
{
    return CompareDeferredObjects(useDistanceBuckets, true, a, b);
}

bool CompareDeferredShadingObjects(bool useDistanceBuckets, const RenderObjectData& a, const RenderObjectData& b)
{
    return CompareDeferredObjects(useDistanceBuckets, false, a, b);
}

void SortDeferredObjects(const dynamic_array<RenderObjectData>& objects, dynamic_array<int32_t>& order, bool legacy,
                         bool useDistanceBuckets)
{
    order.resize(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        order[i] = int32_t(i);
    // std::sort is not stable, so objects that tie on every test may come out in any relative
    // order.
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return CompareDeferredObjects(useDistanceBuckets, legacy, objects[size_t(a)], objects[size_t(b)]);
    });
}
