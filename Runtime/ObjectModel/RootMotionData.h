#pragma once

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"

// The record of "OnAnimatorMoveBuiltin": the root motion of one animation step. A receiver that
// applies the motion sets handled, and the animator then leaves the transform alone.
struct RootMotionData
{
    Vector3f deltaPosition{0.0f, 0.0f, 0.0f};
    // The target world rotation of the root.
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    // 0 to 1: how much gravity still acts on the body.
    float gravityWeight = 1.0f;
    bool handled = false;
};
