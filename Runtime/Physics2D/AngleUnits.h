#pragma once

// The engine stores angles in degrees; the physics library works in radians.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
