#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"

// One segment of a batched bounds query: a 32-bit value owned by the caller (never read here),
// then the start and end points.
struct SegmentRecord
{
    int32_t userValue;
    Vector3f start;
    Vector3f end;
};
static_assert(sizeof(SegmentRecord) == 28, "segment records are passed between modules as 28-byte records");

// The smallest box holding both end points of every segment; no segments give the inverted box
// (+inf) to (-inf), which any point encapsulated into it replaces.
MinMaxAABB ComputeEnclosingMinMax(const SegmentRecord* segments, size_t count);

// True when the segment's box (centre the midpoint, half extents half the absolute difference of
// the end points) intersects any of the count boxes; stops at the first one.
bool BoxIntersectsAny(const SegmentRecord& segment, const AABB* boxes, size_t count);
