#pragma once

#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"

// The order the legacy deferred loop draws its opaque objects in, the first difference deciding:
// sorting key, queue, distance bucket (when useDistanceBuckets: the top 8 bits of the distance
// key's bit pattern, so nearer buckets first, each a factor of two in distance), lightmaps, static
// batch (descending), material, then nearer first. A strict weak order: true when a goes first.
bool CompareLegacyDeferredObjects(bool useDistanceBuckets, const RenderObjectData& a, const RenderObjectData& b);
