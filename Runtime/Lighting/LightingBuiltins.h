#pragma once

#include "Runtime/CoreServices/Math/Vector4.h"

// Sets the current device's built-in vector of that name; an unknown name sets nothing.
void SetBuiltinVector(const char* name, const Vector4f& value);
