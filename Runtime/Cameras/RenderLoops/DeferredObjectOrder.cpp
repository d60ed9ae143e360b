#include "Runtime/Cameras/RenderLoops/DeferredObjectOrder.h"

#include <cstring>

#include "Runtime/Shaders/Material.h"

namespace
{
uint32_t DistanceBucket(float distance)
{
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}
} // namespace

bool CompareLegacyDeferredObjects(bool useDistanceBuckets, const RenderObjectData& a, const RenderObjectData& b)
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
    const int materialA = a.material != nullptr ? a.material->GetInstanceID() : 0;
    const int materialB = b.material != nullptr ? b.material->GetInstanceID() : 0;
    if (materialA != materialB)
        return materialA < materialB;
    if (a.distance != b.distance)
        return a.distance > b.distance;
    if (a.sortingDistanceOrder != b.sortingDistanceOrder)
        return a.sortingDistanceOrder > b.sortingDistanceOrder;
    return a.distance > b.distance;
}
