#pragma once

#include <cstdint>

#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

// The order the legacy deferred loop draws its opaque objects in, the first difference deciding:
// sorting key, queue, distance bucket (when useDistanceBuckets: the top 8 bits of the distance
// key's bit pattern, so nearer buckets first, each a factor of two in distance), lightmaps, static
// batch (descending), material, then nearer first. A strict weak order: true when a goes first.
bool CompareLegacyDeferredObjects(bool useDistanceBuckets, const RenderObjectData& a, const RenderObjectData& b);
// The deferred shading order: the legacy one without the distance-order step, so objects equal up
// to the material go nearer first.
bool CompareDeferredShadingObjects(bool useDistanceBuckets, const RenderObjectData& a, const RenderObjectData& b);
// Fills order with the indices of objects in the legacy (else the deferred shading) order.
void SortDeferredObjects(const dynamic_array<RenderObjectData>& objects, dynamic_array<int32_t>& order, bool legacy,
                         bool useDistanceBuckets);
