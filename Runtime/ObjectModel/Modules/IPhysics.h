#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"

class Component;

// The 3D physics module as other modules read it (GetIPhysics, null while the module is absent;
// every caller tests it). No virtual destructor: the module deletes its own object.
class IPhysics
{
public:
    // The linear velocity of a Rigidbody (class 54) component.
    virtual Vector3f GetRigidbodyVelocity(const Component& rigidbody) = 0;

protected:
    ~IPhysics() = default;
};
