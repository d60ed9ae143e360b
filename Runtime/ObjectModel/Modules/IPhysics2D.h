#pragma once

// The 2D physics module's interface. The module registers its one implementation with
// SetIPhysics2D when it starts and clears it when it shuts down; callers test GetIPhysics2D for
// null. Main thread only.
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // One fixed step of the 2D world; called once per fixed step the player loop grants.
    virtual void FixedUpdate() = 0;
    // Writes the interpolated poses of the interpolating bodies; called once per frame after the
    // fixed steps.
    virtual void Interpolate() = 0;
};
