#pragma once

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"

// The rotation looking along forward with the given up for scripts. When the look rotation is
// degenerate (a zero forward, or an up parallel to it) and forward is longer than 1e-5, the
// rotation turning (0, 0, 1) onto the normalised forward; false when forward is too short, with
// rotation left untouched.
bool ScriptLookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf& rotation);
