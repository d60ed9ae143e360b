#pragma once

// How the kit's shapes carry their filter data into a scene's filter shader: a collision object
// added to a scene's world points (user pointer) at its ShapeFilter. Objects without one collide
// with everything and never reach the filter shader.

#include "Platform/PhysicsKit/PhysicsKit.h"

class btCollisionObject;

namespace PhysicsKit
{
enum ActorKind : uint8_t
{
    kActorKindStatic = 0,
    kActorKindKinematic = 1,
    kActorKindDynamic = 2
};

struct ShapeFilter
{
    FilterObjectAttributes attributes = 0;
    FilterData data;
    // The kit shape the object stands for; null for objects the kit does not own. Objects of one
    // actor never pair.
    Shape* shape = nullptr;
    // Pairs of two static or kinematic actors are dropped, except a trigger with a kinematic actor.
    ActorKind actorKind = kActorKindDynamic;
    // False for query-only shapes, which never pair.
    bool pairs = true;
    // Changes with every new filter data, so the scene's cached answers for this shape go stale.
    uint64_t stamp = 0;
};

// Gives object (pointing at filter) new filter data; when the object is in scene's world its pairs
// are dropped, so the next step asks the filter shader again. Refused during a step.
bool SetShapeFilter(Scene& scene, btCollisionObject& object, ShapeFilter& filter,
                    FilterObjectAttributes attributes, const FilterData& data);
} // namespace PhysicsKit
