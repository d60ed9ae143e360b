#include "Runtime/ObjectModel/Modules/SegmentBoxes.h"

#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Math/Intersection.h"

MinMaxAABB ComputeEnclosingMinMax(const SegmentRecord* segments, size_t count)
{
    const float infinity = std::numeric_limits<float>::infinity();
    MinMaxAABB box(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
    for (size_t i = 0; i < count; ++i)
    {
        box.Encapsulate(segments[i].start);
        box.Encapsulate(segments[i].end);
    }
    return box;
}

bool BoxIntersectsAny(const SegmentRecord& segment, const AABB* boxes, size_t count)
{
    const Vector3f half = (segment.end - segment.start) * 0.5f;
    const AABB segmentBox((segment.start + segment.end) * 0.5f,
                          Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)));
    for (size_t i = 0; i < count; ++i)
    {
        if (IntersectAABBAABB(segmentBox, boxes[i]))
            return true;
    }
    return false;
}
