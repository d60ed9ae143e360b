#pragma once

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Rigidbody2D;

// A rigid body's poses for write-back, interpolation and the recognition of moves made by scripts.
struct Physics2DInterpolationRecord
{
    // Pose before the last fixed step.
    Vector3f previousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf previousRotation = Quaternionf::identity();
    // Pose the module (or the body's creation) last put on the transform.
    Vector3f lastWrittenPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf lastWrittenRotation = Quaternionf::identity();
    // Pose written after the last fixed step.
    Vector3f currentPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf currentRotation = Quaternionf::identity();
    // True while the module writes this body's transform.
    bool writingTransform = false;
    // The previous pose may be used.
    bool previousValid = false;
};

// Writes a body's simulated pose to its transform after a step (nothing for a missing, inactive
// or sleeping body). A pose that is not finite puts the body back at the origin at rest first.
void WriteBackBodyPose(Rigidbody2D& body);
// Writes the blended (interpolate) or predicted (extrapolate) pose of one body; elapsed is the
// time since the last fixed step and weight the clamped fraction of a step it makes.
void WriteInterpolatedBodyPose(Rigidbody2D& body, float elapsed, float weight);
