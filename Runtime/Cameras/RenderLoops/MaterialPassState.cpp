#include "Runtime/Cameras/RenderLoops/MaterialPassState.h"

#include <cmath>

namespace
{
int Sign(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

bool LODFadesDiffer(float a, float b)
{
    if (Sign(a) != Sign(b))
        return true;
    if (a < 0.0f)
        return std::fabs(a - b) > 1e-6f;
    return std::floor(a * 16.0f) != std::floor(b * 16.0f);
}
} // namespace

bool MaterialPassStatesDiffer(const MaterialPassState& a, const MaterialPassState& b)
{
    if (a.material != b.material || a.shader != b.shader || a.subShaderIndex != b.subShaderIndex ||
        a.propertyBlockID != b.propertyBlockID || a.oddNegativeScale != b.oddNegativeScale)
        return true;
    if (LODFadesDiffer(a.lodFade, b.lodFade))
        return true;
    return a.lightmapIndices != b.lightmapIndices;
}
