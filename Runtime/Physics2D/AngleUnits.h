#pragma once

#include <cmath>

#include "Runtime/CoreServices/Math/Quaternion.h"

// The engine stores angles in degrees; the physics library works in radians.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// A rotation's angle about z, in radians.
inline float ZAngle(const Quaternionf& rotation)
{
    return 2.0f * std::atan2(rotation.z, rotation.w);
}
