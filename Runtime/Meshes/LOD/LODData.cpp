/*
 * Turns one group's visible LOD mask and fade into the value that one renderer is drawn with.
 */
#include "Runtime/Meshes/LOD/LODData.h"

#include <algorithm>

float CalculateLODFade(int groupIndex, uint32_t rendererMask, const uint8_t* masks, const float* fades)
{
    if (rendererMask == 0)
        return 0.0f;
    const uint32_t visible = masks[groupIndex];
    const float fade = fades[groupIndex];
    if (visible != 0 && (visible & (visible - 1)) == 0)
        return fade < 0.0f ? 0.0f : -fade;
    if ((visible & ~rendererMask) == 0)
        return 0.0f;
    // A pair {i, i + 1}: the fade is the finer LOD's weight.
    const uint32_t finer = visible & (~visible + 1);
    // Visible mask 6 with fade 0.3: finer is 2, so mask 2 gets 0.3 and mask 4 gets 0.7.
    const float weight = (rendererMask & finer) != 0 ? fade : 1.0f - fade;
    return weight <= 0.5f ? std::clamp(weight, 0.0001f, 0.4999f) : std::clamp(weight, 0.5001f, 0.9999f);
}
