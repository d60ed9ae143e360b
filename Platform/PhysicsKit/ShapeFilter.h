#pragma once

// How the kit's shapes carry their filter data into a scene's filter shader: a collision object
// added to a scene's world points (user pointer) at its ShapeFilter. Objects without one collide
// with everything and never reach the filter shader.

#include "Platform/PhysicsKit/PhysicsKit.h"

class btCollisionObject;

namespace PhysicsKit
{
struct ShapeFilter
{
    FilterObjectAttributes attributes = 0;
    FilterData data;
    // Changes with every new filter data, so the scene's cached answers for this shape go stale.
    uint64_t stamp = 0;
};

// Gives object (pointing at filter) new filter data; when the object is in scene's world its pairs
// are dropped, so the next step asks the filter shader again. Refused during a step.
bool SetShapeFilter(Scene& scene, btCollisionObject& object, ShapeFilter& filter,
                    FilterObjectAttributes attributes, const FilterData& data);
} // namespace PhysicsKit
