#pragma once

#include "Runtime/CoreServices/Math/Vector4.h"

// How shaders decode a texture's texel values: the vector for a usage mode, the colour space the
// device samples in (the stored one in a linear project, else 0) and an intensity (1 for plain
// texture properties).
Vector4f GetTextureDecodeValues(int usageMode, int colorSpace, float intensity);
