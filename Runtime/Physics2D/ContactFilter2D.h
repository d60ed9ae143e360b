#pragma once

#include <box2d/box2d.h>

// Decides which fixture pairs may touch: never two non-dynamic bodies unless a trigger is among
// them, never a disabled collider, then the collider mask of an effector that uses one, else the
// layer-collision matrix of the 2D settings (asked with fixture A's layer first, and the other way
// round).
class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};
