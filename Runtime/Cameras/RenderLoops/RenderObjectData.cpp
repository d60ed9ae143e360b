#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The sign and high exponent bits of the distance: coarse buckets that grow with the distance. A
// distance that is not a number has a bucket above all others.
uint32_t DistanceBucket(float distance)
{
    if (distance != distance)
        return 0x100;
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

// The distance order, nearest first when ascending, farthest first otherwise; a distance that is
// not a number (a renderer with broken bounds) comes after every other either way, so the order
// stays strict and weak and the other records keep theirs. -1 when a comes first, 1 when b does.
int CompareDistances(float a, float b, bool ascending)
{
    const bool aIsNaN = a != a;
    const bool bIsNaN = b != b;
    if (aIsNaN || bIsNaN)
        return aIsNaN == bIsNaN ? 0 : (aIsNaN ? 1 : -1);
    if (a == b)
        return 0;
    return (a < b) == ascending ? -1 : 1;
}

// -1 when a is ordered first, 1 when b is, 0 when the instance IDs do not decide (same object).
template<class T>
int CompareByInstanceID(const T* a, const T* b)
{
    if (a == b)
        return 0;
    const int idA = a != nullptr ? a->GetInstanceID() : 0;
    const int idB = b != nullptr ? b->GetInstanceID() : 0;
    return idA < idB ? -1 : (idA > idB ? 1 : 0);
}

// The keys both orders start with: sorting layer and order, then queue.
int CompareSortingKeyAndQueue(const RenderObjectData& ra, const RenderObjectData& rb)
{
    if (ra.sortingKey != rb.sortingKey)
        return ra.sortingKey < rb.sortingKey ? -1 : 1;
    if (ra.queueIndex != rb.queueIndex)
        return ra.queueIndex < rb.queueIndex ? -1 : 1;
    return 0;
}

// Shared tail of both orders: lightmaps, static batch, shader, material, then pass index.
// -1/1 when decided, 0 when still equal.
int CompareBatchingKeys(const RenderObjectData& ra, const RenderObjectData& rb, RenderPassData a, RenderPassData b)
{
    if (ra.lightmapIndices != rb.lightmapIndices)
        return ra.lightmapIndices < rb.lightmapIndices ? -1 : 1;
    if (ra.staticBatchIndex != rb.staticBatchIndex)
        return ra.staticBatchIndex > rb.staticBatchIndex ? -1 : 1;
    if (const int shader = CompareByInstanceID(ra.shader, rb.shader))
        return shader;
    if (const int material = CompareByInstanceID(ra.material, rb.material))
        return material;
    if (GetRenderPassIndex(a) != GetRenderPassIndex(b))
        return GetRenderPassIndex(a) < GetRenderPassIndex(b) ? -1 : 1;
    return 0;
}

// Shared tail of both vertex-lit orders: the static lightmap only, the static batch ascending, no
// shader, then material and pass index. -1/1 when decided, 0 when still equal.
int CompareVertexLitBatchingKeys(const RenderObjectData& ra, const RenderObjectData& rb, RenderPassData a,
                                 RenderPassData b)
{
    const uint16_t lightmapA = uint16_t(ra.lightmapIndices);
    const uint16_t lightmapB = uint16_t(rb.lightmapIndices);
    if (lightmapA != lightmapB)
        return lightmapA < lightmapB ? -1 : 1;
    if (ra.staticBatchIndex != rb.staticBatchIndex)
        return ra.staticBatchIndex < rb.staticBatchIndex ? -1 : 1;
    if (const int material = CompareByInstanceID(ra.material, rb.material))
        return material;
    if (GetRenderPassIndex(a) != GetRenderPassIndex(b))
        return GetRenderPassIndex(a) < GetRenderPassIndex(b) ? -1 : 1;
    return 0;
}

// The forward orders' pass bits and batching keys.
struct ForwardKeys
{
    static bool IsFirstPass(RenderPassData data) { return IsFirstRenderPass(data); }
    static int CompareBatching(const RenderObjectData& ra, const RenderObjectData& rb, RenderPassData a, RenderPassData b)
    {
        return CompareBatchingKeys(ra, rb, a, b);
    }
};

// The vertex-lit orders' pass bits and batching keys.
struct VertexLitKeys
{
    static bool IsFirstPass(RenderPassData data) { return IsFirstVertexLitPass(data); }
    static int CompareBatching(const RenderObjectData& ra, const RenderObjectData& rb, RenderPassData a, RenderPassData b)
    {
        return CompareVertexLitBatchingKeys(ra, rb, a, b);
    }
};

template<class Keys>
bool CompareOpaque(const RenderObjectSortContext& context, RenderPassData a, RenderPassData b)
{
    const RenderObjectData& ra = context.objects[GetRenderPassObjectIndex(a)];
    const RenderObjectData& rb = context.objects[GetRenderPassObjectIndex(b)];
    if (const int group = CompareSortingKeyAndQueue(ra, rb))
        return group < 0;
    if (Keys::IsFirstPass(a) != Keys::IsFirstPass(b))
        return Keys::IsFirstPass(a);
    if (context.distanceBuckets && DistanceBucket(ra.distance) != DistanceBucket(rb.distance))
        return DistanceBucket(ra.distance) < DistanceBucket(rb.distance);
    if (const int keys = Keys::CompareBatching(ra, rb, a, b))
        return keys < 0;
    if (const int distance = CompareDistances(ra.distance, rb.distance, false))
        return distance < 0;
    if (ra.sortingDistanceOrder != rb.sortingDistanceOrder)
        return ra.sortingDistanceOrder > rb.sortingDistanceOrder;
    return GetRenderPassObjectIndex(a) < GetRenderPassObjectIndex(b);
}

template<class Keys>
bool CompareTransparent(const RenderObjectSortContext& context, RenderPassData a, RenderPassData b)
{
    const RenderObjectData& ra = context.objects[GetRenderPassObjectIndex(a)];
    const RenderObjectData& rb = context.objects[GetRenderPassObjectIndex(b)];
    if (const int group = CompareSortingKeyAndQueue(ra, rb))
        return group < 0;
    if (const int distance = CompareDistances(ra.distance, rb.distance, true))
        return distance < 0;
    if (ra.sortingDistanceOrder != rb.sortingDistanceOrder)
        return ra.sortingDistanceOrder < rb.sortingDistanceOrder;
    if (ra.sourceMaterialIndex != rb.sourceMaterialIndex)
        return ra.sourceMaterialIndex < rb.sourceMaterialIndex;
    if (Keys::IsFirstPass(a) != Keys::IsFirstPass(b))
        return Keys::IsFirstPass(a);
    if (context.distanceBuckets && DistanceBucket(ra.distance) != DistanceBucket(rb.distance))
        return DistanceBucket(ra.distance) < DistanceBucket(rb.distance);
    if (const int keys = Keys::CompareBatching(ra, rb, a, b))
        return keys < 0;
    return GetRenderPassObjectIndex(a) < GetRenderPassObjectIndex(b);
}
} // namespace

int16_t ClampRenderQueue(int queue)
{
    return int16_t(std::clamp(queue, int(std::numeric_limits<int16_t>::min()), int(std::numeric_limits<int16_t>::max())));
}

void SortRenderPasses(dynamic_array<RenderPassData>& passes, const RenderObjectSortContext& context, bool opaque)
{
    // Passes are made in object order, which is the last key: where every other key ties (a 2D
    // scene at one depth, one material) they are in order already, and checking that costs n
    // comparisons against the sort's n log n.
    const auto less = [&context, opaque](RenderPassData a, RenderPassData b) {
        return opaque ? CompareRenderObjectsOpaque(context, a, b) : CompareRenderObjectsTransparent(context, a, b);
    };
    if (std::is_sorted(passes.begin(), passes.end(), less))
        return;
    if (opaque)
        std::sort(passes.begin(), passes.end(),
                  [&context](RenderPassData a, RenderPassData b) { return CompareRenderObjectsOpaque(context, a, b); });
    else
        std::sort(passes.begin(), passes.end(), [&context](RenderPassData a, RenderPassData b) {
            return CompareRenderObjectsTransparent(context, a, b);
        });
}

bool UseDistanceBuckets(int opaqueSortMode, bool hiddenSurfaceRemoval)
{
    return opaqueSortMode == 1 || (opaqueSortMode == 0 && !hiddenSurfaceRemoval);
}

bool CompareRenderObjectsOpaque(const RenderObjectSortContext& context, RenderPassData a, RenderPassData b)
{
    return CompareOpaque<ForwardKeys>(context, a, b);
}

bool CompareRenderObjectsTransparent(const RenderObjectSortContext& context, RenderPassData a, RenderPassData b)
{
    return CompareTransparent<ForwardKeys>(context, a, b);
}

bool CompareVertexLitOpaque(const RenderObjectSortContext& context, RenderPassData a, RenderPassData b)
{
    return CompareOpaque<VertexLitKeys>(context, a, b);
}

bool CompareVertexLitTransparent(const RenderObjectSortContext& context, RenderPassData a, RenderPassData b)
{
    return CompareTransparent<VertexLitKeys>(context, a, b);
}
